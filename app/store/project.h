#pragma once
// The open project: its database file, its current scan, and connections to
// it on demand. The main window owns the one on show and hands it to the
// dialogs, the runs, the editor and the page render; a run that makes a new
// scan hands back a new project, and a failed open or scan leaves the old one
// as it was. A default-made project is "no project".
#include <string>

namespace db {
class Connection;
}

namespace store {

class Project {
public:
    Project() = default;
    // The project file at sDatabasePath showing its scan lSiteID.
    Project(std::string sDatabasePath, long lSiteID);

    bool IsOpen() const { return !path_.empty(); }
    const std::string& DatabasePath() const { return path_; }
    // The key of the scan on show (the newest complete one when opened).
    long SiteID() const { return siteId_; }
    // The same file at another of its scans.
    Project AtScan(long lSiteID) const;

    // The connection string of the project file, built at each call.
    std::string ConnectionString() const;
    // Opens cn on the project file. Throws zv::Error as db::Connection::Open
    // does (no project: the file is not found).
    void Open(db::Connection& cn) const;
    // The folder that holds the project file, ending in "/"; "" for no project.
    std::string Folder() const;

    friend bool operator==(const Project&, const Project&) = default;

private:
    std::string path_;
    long siteId_ = 0;
};

}  // namespace store
