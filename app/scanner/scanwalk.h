#pragma once
// The folder tree scan: a new Sites row, the root row, one FileStructure row
// per folder and file of the site, and the default file types. Rows are
// written in a fixed order: all entries of a folder (sorted by name compared in
// upper case) before the entries of its sub-folders, depth first.
//
// What is recorded: regular files and folders, a link to a regular file inside
// the site as a file. Hidden entries (name starting with "."), folders named
// "_vti_cnf", FIFOs, sockets and devices are passed over. A folder link, a
// link to a file outside the site and the documentation folder (with the
// project file and everything the program writes there) are not followed;
// the project file reached from the site (a hard or symbolic link to it,
// told by device and inode) is no file of the site either: it gets no row.
// A file the walk recorded may still become a link to it before a pass
// reads it; the passes read through zv::SiteFile, which refuses the project
// file its lock holds unread (closing a descriptor opened to read it would
// drop the database locks the scan holds on it, in the middle of its
// transaction). A broken link or a name too long for its column is skipped,
// and a folder that cannot be listed ends there; each of these is logged
// (never a message box per entry) and the walk goes on.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "app/store/progress.h"
#include "app/store/projectfile/project.h"
#include "platform/db/db.h"

namespace modScanning {

// What a walk leaves out beyond the fixed rules.
struct WalkLimits {
    // Folders (device, inode) that are no part of the site.
    std::vector<std::pair<dev_t, ino_t>> excludedFolders;
    // The project file (device, inode), when it is there.
    std::vector<std::pair<dev_t, ino_t>> projectFile;
    // The site root as the file system resolves it, ending in "/"; a link to
    // a file whose target is not below it is not followed. Empty: no check.
    std::string rootRealPath;
    // Out: folders below the root that could not be listed.
    long unlistedFolders = 0;

    // The limits of a walk of sRootFolder that documents into
    // sDocumentationFolder, for the project in `project`'s file.
    static WalkLimits For(const std::string& sRootFolder, const std::string& sDocumentationFolder,
                          const store::Project& project);
};

// Records a new scan of the site in the project file, in one
// transaction, and returns its key. The scan does not count yet (see
// app/store/scanstate.h): the run marks it complete once its last pass is
// kept. The current site id is not changed. The two folders come back whole
// (a relative one taken from the working folder) and ending in "/". Returns 0, with nothing written, when the scan could not be
// recorded or its root folder could not be listed. Folders below the root
// that could not be listed are logged one by one and told once. `pairing`
// judges the earlier scans for that message: a rescan's own (see
// modScans::RememberedPairing), the rescan pairing without one.
long AddNewSite(const store::Project& project, const std::string& sProjectName,
                std::string& sDocumentationFolder, std::string& sRootFolder, store::IProgress& progress,
                const modScans::TextPairing* pairing = nullptr);

// Walks the tree below the root row lRootID; sRootFolder ends in "/".
// Returns false when the root folder could not be listed.
bool ScanFileStructure(db::Connection& cn, long lSiteID, const std::string& sRootFolder, long lRootID,
                       store::IProgress& progress, WalkLimits& limits);

// One folder (ending in "/") and everything below it; lLevel is the level of
// its entries, lParentID the key of its own row, lRootLength the length of
// the site root folder text. Returns false when that folder could not be listed.
bool ScanDirList(db::Connection& cn, long lSiteID, const std::string& sFolder, int lLevel, long lParentID,
                 long lRootLength, store::IProgress& progress, WalkLimits& limits);

// The ten default FileExt rows of a scan.
void InsertFiletypesToBeAnalyzed(db::Connection& cn, long lSiteID);

}  // namespace modScanning
