#pragma once
// The two analysis passes of a scan. The file pass reads every file by its
// type, level by level, then the database files; the reference pass (see
// references.h) resolves what the file pass found.
#include "app/scanner/references.h"
#include "app/store/progress.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/scanstate.h"

namespace db {
class Connection;
}

namespace modFileAnalysis {

// The file pass in one transaction on the caller's connection. Returns false,
// with nothing of the pass kept, when the project database failed; files that
// cannot be read are logged and skipped.
bool AnalyseFiles(db::Connection& cn, long lSiteID, store::IProgress& progress,
                  const modScans::ScanRows& rows = {});
// The same on its own connection to the project file.
bool AnalyseFiles(const store::Project& project, long lSiteID, store::IProgress& progress,
                  const modScans::ScanRows& rows = {});

}  // namespace modFileAnalysis
