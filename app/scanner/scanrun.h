#pragma once
// The two scan runs the scan dialog starts once it shows: a new project (its
// database and first scan) and a rescan of the open project (a new scan that
// carries over the file types and descriptions of the previous one). Each is
// a fixed sequence of steps reported on the dialog's step rows.
#include <functional>
#include <string>

#include "app/store/progress.h"

namespace modScanRun {

// The last step of a run: the main window rebuilds its project tree from the
// new scan (reporting on the same progress surface) and leaves its no-project
// state. May be empty (benchmarks).
using TreeStep = std::function<void(long lSiteID, store::IProgress& progress)>;

// Creates the project database in the documentation folder and the first
// scan of the site. The two folders come back ending in "/". Returns true
// when the project is complete; on success the run ends with FinishRun().
// On failure the user is told why (through the message sink), the partial
// scan is removed, the current site id is what it was, and the caller makes
// the dialog closable.
bool CreateProject(store::IProgress& progress, const std::string& sProjectName, std::string& sDocumentationFolder,
                   std::string& sRootFolder, const TreeStep& buildTree);

// Adds a new scan to the current project database, carrying over from the
// previous scan. Same ending as CreateProject; a failed rescan leaves the
// project with its earlier scans exactly as they were.
bool RescanProject(store::IProgress& progress, const std::string& sProjectName, std::string& sDocumentationFolder,
                   std::string& sRootFolder, const TreeStep& buildTree);

// Deletes every row of one scan (used to take back a scan that failed while
// it was being made). Returns false when that failed (logged).
bool RemoveScan(long lSiteID);

}  // namespace modScanRun
