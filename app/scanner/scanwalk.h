#pragma once
// The folder tree scan: a new Sites row, the root row, one FileStructure row
// per folder and file of the site, and the default file types. Rows are
// written in a fixed order: all entries of a folder (sorted by name compared in
// upper case) before the entries of its sub-folders, depth first.
//
// What is recorded: regular files and folders, a link to a regular file as a
// file. Hidden entries (name starting with "."), folders named "_vti_cnf",
// FIFOs, sockets and devices are passed over. A folder link is not followed,
// a broken link or a name too long for its column is skipped, and a folder
// that cannot be listed ends there; each of these is logged and the walk
// goes on.
#include <string>

#include "app/store/progress.h"
#include "platform/db/db.h"

namespace modScanning {

// Records a new scan of the site in the current project database and makes
// it the current site id. The two folders come back ending in "/". Runs in
// one transaction. Returns false when the scan could not be recorded (the
// current site id is then unchanged) or its root folder could not be listed
// (the scan then holds its Sites row, root row and default file types).
bool AddNewSite(const std::string& sProjectName, std::string& sDocumentationFolder,
                std::string& sRootFolder, store::IProgress& progress);

// Walks the tree below the root row lRootID; sRootFolder ends in "/".
// Returns false when the root folder could not be listed.
bool ScanFileStructure(db::Connection& cn, long lSiteID, const std::string& sRootFolder, long lRootID,
                       store::IProgress& progress);

// One folder (ending in "/") and everything below it; lLevel is the level of
// its entries, lParentID the key of its own row, lRootLength the length of
// the site root folder text. Returns false when that folder could not be listed.
bool ScanDirList(db::Connection& cn, long lSiteID, const std::string& sFolder, int lLevel, long lParentID,
                 long lRootLength, store::IProgress& progress);

// The ten default FileExt rows of a scan.
void InsertFiletypesToBeAnalyzed(db::Connection& cn, long lSiteID);

}  // namespace modScanning
