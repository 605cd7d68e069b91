#pragma once
// The reference pass: folder sizes, script links tied to the procedures they
// call, include directives tied to the files they include, and the file types
// carried from the extensions to every row of a scan.
#include <string>

#include "app/store/progress.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/scanstate.h"

namespace db {
class Connection;
}

namespace modFileAnalysis {

// Resolves an include path against the folder of the including file. On
// entry sRelationalURL is that folder ("" for the site root, else "a/b/") and
// sIncludeFile the path as written in the directive; on return they hold the
// included file's folder in the same form and its file name. "\" counts as
// "/", a leading "/" starts at the site root (virtual includes), ".." climbs
// (never above the root) and "." stays.
void ObtainNewRelationalURL(std::string& sRelationalURL, std::string& sIncludeFile);

// The sub-passes work inside the caller's transaction on the caller's
// connection. Each logs its own failure (module "modFileAnalysis", only
// logged) and then returns false. `rows`, where the scan's rows begin, only
// spares reading the rows of earlier scans; without it every row is read.

// Gives every folder of the scan the total size of what it holds, deepest
// level first; iLevel -1 starts at the deepest level of the scan.
bool CalculateFolderSizes(db::Connection& cn, long lSiteID, long iLevel, store::IProgress& progress,
                          const modScans::ScanRows& rows = {});
// Ties each script link ("javascript:name(...)") to the procedure it calls:
// that of its own file, else every procedure of that name in the scan
// (HRefProcedureID -1 and one FileHRefProcedureRelations row each).
bool UpdateProcedureRelations(db::Connection& cn, long lSiteID, store::IProgress& progress,
                              const modScans::ScanRows& rows = {});
// Sets IncludeFileID of every include of the scan: the key of the included
// file's row, 0 when the site holds no such file.
bool UpdateIncludeFileRelations(db::Connection& cn, long lSiteID, store::IProgress& progress,
                                const modScans::ScanRows& rows = {});
// Adds a FileExt row (type 0) for each extension of the scan that has none,
// then carries the types over with UpdateFileStructureExtensionTypes.
bool UpdateFileExtentions(db::Connection& cn, long lSiteID, const modScans::ScanRows& rows = {});
// Copies each extension's type to the scan's file rows and on to every
// element found in those files.
bool UpdateFileStructureExtensionTypes(db::Connection& cn, long lSiteID, const modScans::ScanRows& rows = {});
// The same for the project's scan, on its own connection and in one
// transaction; for the main window after the user changed file types.
bool UpdateFileStructureExtensionTypes(const store::Project& project);

// The whole reference pass in one transaction on the caller's connection:
// folder sizes, procedure relations, includes, file types. Returns false,
// with nothing of the pass kept, when a sub-pass failed.
bool CalculateReferences(db::Connection& cn, long lSiteID, store::IProgress& progress,
                         const modScans::ScanRows& rows = {});
// The same on its own connection to the project file.
bool CalculateReferences(const store::Project& project, long lSiteID, store::IProgress& progress,
                         const modScans::ScanRows& rows = {});

}  // namespace modFileAnalysis
