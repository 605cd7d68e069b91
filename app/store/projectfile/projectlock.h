#pragma once
// One writer per project. A window or a run that has a project open holds an
// advisory lock (flock) on the project file itself and on a lock file beside
// it ("Qmark.qmk.lock"); a second program that tries to open the same project
// finds it taken and opens nothing, so its edits and rescans cannot go into a
// scan the first one has replaced, and neither deletes the other's scan.
//
// The lock on the project file is what makes every path to it one lock: a
// symbolic link, a hard link in any folder, any spelling reaches the same
// file. The lock file serves where there is no project file yet (a new
// project is locked before its first byte), tells people who holds the
// project, and keeps the lock earlier versions of the program take. It lies
// beside the file the path reaches once symbolic links are followed.
//
// The lock lives as long as the object (or until Release): the kernel drops
// it when the process ends however it ends, so a killed program leaves
// nothing stale; the lock file itself stays and is reused. The file holds the
// holder's process id for people to read; who holds the project is asked of
// the kernel, which knows it from the moment the lock is taken. A file found
// there that holds anything else is not ours: it is left alone, and the lock
// on the project file is the one lock.
//
// Taking it never waits. Two takes in one process exclude each other too, so
// a process must keep the one it has, and hand it to a take of its own
// (Take's `mine`) that may reach the same lock file.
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

    // What the lock is taken for: a project to open, or a new one to make
    // there (a refusal then says the project was not created).
    enum class Purpose { Open, Create };

    ProjectLock() = default;
    ~ProjectLock();
    ProjectLock(ProjectLock&& other) noexcept;
    ProjectLock& operator=(ProjectLock&& other) noexcept;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Tries once to take the lock of the project file `sProjectFile`.
    // `mine`: a lock this process holds already (the open project's). Where
    // it holds the lock file beside the path, and the path reaches another
    // project file than the one it holds or none (its file replaced by a
    // copy, or removed), the take shares that lock file with it instead of
    // finding it taken by this very process, and locks what is there now.
    static ProjectLock Take(const std::string& sProjectFile, const ProjectLock* mine = nullptr,
                            Purpose purpose = Purpose::Open);

    // The lock file of a project file: beside the file the path reaches,
    // symbolic links followed.
    static std::string LockFileOf(const std::string& sProjectFile);

    // Takes the lock of a new project's file the moment this process has
    // made it at sMadeFile (built under a temporary name beside the project
    // file and moved into its place once complete): every path to that
    // file, the project's own once it is there, finds it held from then on.
    // A file held before (a project whose first run never ended, which the
    // new one replaces) is let go once the made file is held. False, with
    // the reason in Problem() and nothing held any more, when the lock
    // cannot be taken; the lock file goes too when this take made it.
    bool CoverMadeFile(const std::string& sMadeFile);

    Status GetStatus() const { return status_; }
    Purpose GetPurpose() const { return purpose_; }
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

    // True when this object holds the lock of `sProjectFile` (however it is
    // spelt or linked): its project file, or where there is none, its lock
    // file.
    bool Guards(const std::string& sProjectFile) const;
    // True when the file at `sProjectFile` is the project file this object
    // holds.
    bool HoldsFile(const std::string& sProjectFile) const;

    void Release();
    // Releases a lock taken for a path that is then refused (no project is
    // there): the lock file goes too when this take made it, so a refused
    // path leaves nothing behind.
    void Withdraw();

private:
    enum class Cover { Done, Refused, Moved };
    // One try of Take; status None when the path was moved meanwhile. Its
    // steps: the lock file opened and locked, let go of when it is not
    // ours, and the project file locked.
    static ProjectLock TakeOnce(const std::string& sProjectFile, const ProjectLock* mine, Purpose purpose);
    // The lock file opened and locked, or shared with `mine` when that holds
    // it; false when refused (status and reason set). `writable`: ours to
    // write the holder into.
    bool LockTheLockFile(bool& writable, const ProjectLock* mine);
    // Shares the lock file `mine` holds when it is the one at this lock's
    // name: true when shared.
    bool ShareLockFileOf(const ProjectLock& mine);
    // What no lock file to open means (`error` from opening it); false when
    // refused, true for a folder that cannot be written.
    bool NoLockFile(int error);
    // True when the lock file opened is another program's file: it is
    // closed unchanged.
    bool LetGoOfAForeignLockFile();
    // The project file locked when it is there; Refused as LockOrRefuse
    // refuses.
    Cover CoverNow();
    // Locks the open file fd, or closes it and refuses (false): InUse with
    // the holder named, or Failed with the system's reason for `what` and
    // `so`, what follows from it (nullptr: the project is not opened, or
    // not created, by the take's purpose).
    bool LockOrRefuse(int fd, const std::string& what, const char* so = nullptr);
    // Lets go of everything and says why, keeping the holder; false.
    bool Refuse(Status status, std::string why);
    // CoverMadeFile's work.
    bool CoverMade(const std::string& sMadeFile);

    int fd_ = -1;      // the lock file; -1 when it is another program's file
    int fileFd_ = -1;  // the project file, when it exists
    bool madeLockFile_ = false;
    bool withdrawOnRefusal_ = false;  // a refusal removes the lock file this take made
    std::string sLockFile_;
    Status status_ = Status::None;
    Purpose purpose_ = Purpose::Open;
    long lHolder_ = 0;
    std::string sProjectFile_;
    std::string sProblem_;
};

// Tells the user why the lock refused its project, as every window does:
// an information box captioned "Project in Use" or "Project Not Opened".
void TellRefusal(const ProjectLock& lock);

// The program that holds the project file's database locks while this one
// waits for it (another program writing it), in the words a refusal names
// a holder with ("another program (sqlite3, process 4242)"); empty when the
// system's list of locks names none.
std::string BusyWriterWords(const std::string& sProjectFile);

}  // namespace store
