#pragma once
// The open project: its database file, its current scan, connections to it
// on demand, and the lock that makes this process its one writer. The main
// window owns the one on show and hands it to the dialogs, the runs, the
// editor and the page render; a run that makes a new scan hands back a new
// project, and a failed open or scan leaves the old one as it was. A
// default-made project is "no project".
#include <memory>
#include <string>

#include "app/store/projectfile/projectlock.h"
#include "platform/db/db.h"

namespace modScans {
class TextPairing;
}

namespace store {

// The one spelling of a project file that its lock, its database and the
// settings all use, whichever way the path arrives (the command line, the
// last project, Open, New, a run): a relative path is made absolute against
// the working folder, and "." parts and doubled "/" go. ".." and links stay
// as written: a link's ".." is not its folder's. Nothing else is taken out:
// quotes around a path are part of the name they give. "" stays "".
std::string NormalProjectPath(const std::string& sGiven);

class Project;

// The project file as the window opens it, for a program without a window
// (the benchmarks): validated as the window validates it (upgraded; a
// damaged file told of, and mended where it can be) and at the scan the
// window shows (modScans::ChooseScan), holding `lock`. Throws zv::Error in
// words when the file is no project, holds no scan to show, or its scan
// cannot be shown as the window's tree would not show it (no folder to begin
// with, or a damaged page of its folders and files), the lock then withdrawn
// so no lock file is left beside it. A scan shown that is marked unfinished
// (kept for the descriptions it holds) is named in the log.
// `pairing` judges scans marked unfinished (modScans::TextPairing).
Project OpenAtShownScan(const std::string& sProjectFile, const modScans::TextPairing& pairing,
                        ProjectLock lock = {});

class Project {
public:
    Project() = default;
    // The project file at sDatabasePath showing its scan lSiteID.
    Project(std::string sDatabasePath, long lSiteID);

    bool IsOpen() const { return !path_.empty(); }
    const std::string& DatabasePath() const { return path_; }
    // The key of the scan on show (the newest complete one when opened).
    long SiteID() const { return siteId_; }
    // The same file at another of its scans (holding the same lock).
    Project AtScan(long lSiteID) const;

    // The same project holding `lock` (taken on its file). Copies share it;
    // it goes when the last of them does.
    Project WithLock(ProjectLock lock) const;
    // The same project sharing the lock `other` holds, when that lock guards
    // this project's file; otherwise the project as it is.
    Project SharingLockOf(const Project& other) const;
    // The lock this project holds; nullptr when none was given it.
    const ProjectLock* Lock() const { return lock_.get(); }
    // For a project that was not opened after all: lets go of its lock, and
    // removes the lock file where its take made it (ProjectLock::Withdraw),
    // for every copy that shares it.
    void WithdrawLock() const;
    // True when this project holds the lock of the project file sProjectFile.
    bool Guards(const std::string& sProjectFile) const { return lock_ && lock_->Guards(sProjectFile); }
    // True when the file at sProjectFile is the project file this project's
    // lock holds.
    bool HoldsFile(const std::string& sProjectFile) const { return lock_ && lock_->HoldsFile(sProjectFile); }

    // The connection string of the project file, built at each call.
    std::string ConnectionString() const;
    // Opens cn on the project file, the very file the lock guards. Throws
    // zv::Error as db::Connection::Open does (no project: the file is not
    // found). A value of the wrong type in a row read on it (a crafted or
    // damaged project) is logged with its table, key and column and read as
    // empty, so it costs its row no more than that.
    void Open(db::Connection& cn) const;
    // The handler Open gives its connections: logs each bad value once.
    static db::BadValueHandler BadValueLogger();
    // The folder that holds the project file, ending in "/"; "" for no project.
    // The documentation folder: the website (HTML/) and the Word document
    // (Word/) are written here, by the window and the tools alike, whatever
    // folder the scan's row recorded when the project was made elsewhere.
    std::string Folder() const;

private:
    std::string path_;
    long siteId_ = 0;
    std::shared_ptr<ProjectLock> lock_;
};

}  // namespace store
