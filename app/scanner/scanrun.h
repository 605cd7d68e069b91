#pragma once
// The two scan runs the scan dialog starts once it shows: a new project (its
// database and first scan) and a rescan of the open project (a new scan that
// carries over the file types and descriptions of the previous one). Each is
// a fixed sequence of steps reported on the dialog's step rows.
#include <functional>
#include <string>
#include <vector>

#include "app/store/progress.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/scanstate.h"

namespace modScanRun {

// The last step of a run: the main window takes the project at its new scan,
// rebuilds its project tree from it (reporting on the same progress surface)
// and leaves its no-project state. May be empty (benchmarks).
using TreeStep = std::function<void(const store::Project& project, store::IProgress& progress)>;

// Creates the project database in the documentation folder and the first
// scan of the site. The two folders come back ending in "/". Returns true
// when the project is complete; `project` then is the new project at its
// first scan, and the run ends with FinishRun(). The project file is made
// under a temporary name and becomes "Qmark.qmk" (and is recorded) only once
// its first scan is complete, so a run that does not end leaves no project
// behind. On failure the user is told why (through the message sink),
// `project` is what it was, and the caller makes the dialog closable.
// `lock`, when given, is the new project's lock, taken for its path: it
// locks the project file from the moment the file exists (CoverMadeFile),
// and a file it cannot lock refuses the project in words; the caller keeps
// it, and hands it to the project.
bool CreateProject(store::IProgress& progress, store::Project& project, const std::string& sProjectName,
                   std::string& sDocumentationFolder, std::string& sRootFolder, const TreeStep& buildTree,
                   store::ProjectLock* lock = nullptr);

// Adds a new scan to the project file, carrying over from the earlier
// complete scans (scans left by rescans that did not end, copies of the
// complete scans before them, are removed first and never carried from; one
// that cannot be removed keeps the rescan from beginning, told in words, so
// no second one is added beside it).
// The new scan counts, and `project` moves to it, only once every pass is
// kept. Same ending as CreateProject; a rescan that fails or is killed
// leaves the project with its earlier scans exactly as they were, and
// `project` as it was.
bool RescanProject(store::IProgress& progress, store::Project& project, const std::string& sProjectName,
                   std::string& sDocumentationFolder, std::string& sRootFolder, const TreeStep& buildTree);

// Deletes every row of one scan of the project file that a run added since
// `before` (modScans::ScanRows::Before as it began; used to take back a scan
// that failed while it was being made), reading no page of an earlier scan
// but where its rows meet the new ones. Returns false when that failed
// (logged only, and told in `why`: the scan does not count and stays marked
// unfinished).
bool RemoveScan(const store::Project& project, long lSiteID, const modScans::ScanRows& before,
                modScans::NotRemoved* why = nullptr);

}  // namespace modScanRun
