#pragma once
// One writer per project. A window or a run that has a project open holds an
// advisory lock (flock) on a lock file beside the project file
// ("Qmark.qmk.lock"); a second program that tries to open the same project
// finds it taken and opens nothing, so its edits and rescans cannot go into a
// scan the first one has replaced, and neither deletes the other's scan.
//
// The lock lives as long as the object (or until Release): the kernel drops
// it when the process ends however it ends, so a killed program leaves
// nothing stale; the lock file itself stays and is reused. The file holds the
// holder's process id for people to read; who holds the project is asked of
// the kernel, which knows it from the moment the lock is taken. A
// separate file is locked, not the project database, because closing any
// descriptor of the database would drop SQLite's own locks on it.
//
// Taking it never waits. The same project is one lock whatever path names it
// (the lock file's device and inode decide), and two takes in one process
// exclude each other too, so a process must keep the one it has.
#include <string>

namespace store {

class ProjectLock {
public:
    enum class Status {
        None,      // nothing taken (default, released, or moved from)
        Held,      // this object holds the project's lock
        InUse,     // another window or run holds it: open nothing
        NoFolder,  // the project's folder does not exist: there is no project to guard
        ReadOnly,  // the folder cannot be written, so no lock file can be made; nor can
                   // the project be written from here (its journal needs the folder)
        Failed,    // the lock file could not be used (a folder in its place, ...)
    };

    ProjectLock() = default;
    ~ProjectLock();
    ProjectLock(ProjectLock&& other) noexcept;
    ProjectLock& operator=(ProjectLock&& other) noexcept;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Tries once to take the lock of the project file `sProjectFile`.
    static ProjectLock Take(const std::string& sProjectFile);

    // The lock file of a project file.
    static std::string LockFileOf(const std::string& sProjectFile);

    Status GetStatus() const { return status_; }
    bool Held() const { return status_ == Status::Held; }
    // Whether the project may be opened: held, or no lock can exist for it
    // (read-only folder, no folder yet).
    bool MayOpen() const {
        return status_ == Status::Held || status_ == Status::ReadOnly || status_ == Status::NoFolder;
    }
    const std::string& ProjectFile() const { return sProjectFile_; }
    // What stands in the way, in words for the user; empty when held.
    const std::string& Problem() const { return sProblem_; }
    // The process that holds the project when InUse and it could be found,
    // else 0 (the refusal then names "another program").
    long Holder() const { return lHolder_; }

    // True when this object holds the lock of `sProjectFile` (however spelt).
    bool Guards(const std::string& sProjectFile) const;

    void Release();

private:
    int fd_ = -1;
    Status status_ = Status::None;
    long lHolder_ = 0;
    std::string sProjectFile_;
    std::string sProblem_;
};

}  // namespace store
