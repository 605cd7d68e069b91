#include "app/store/projectfile/projectlock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/store/errorlog.h"
#include "app/store/projectfile/kernellocks.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/core/sitefile.h"

namespace store {

namespace {

// The process id written in the lock file, or 0.
long WrittenHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    long pid = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (buf[i] - '0');
    return pid;
}

// Whether the lock file holds only what this program writes there: nothing,
// or a process id and a newline (cut short, perhaps, by a killed write).
bool HoldsOnlyAHolder(int fd) {
    char buf[16];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n < 0) return false;
    ssize_t digits = 0;
    while (digits < n && buf[digits] >= '0' && buf[digits] <= '9') ++digits;
    if (digits > 10) return false;
    return digits == n || (digits > 0 && digits + 1 == n && buf[digits] == '\n');
}

// Who holds the lock a take has just found taken. The kernel's list comes
// first: a new holder writes its id into the file only after it has the
// lock, so the file may still name the holder before it, or nobody. Without
// the list, the id in the file counts while that process lives. 0: unknown.
long FindHolder(int fd) {
    const long listed = kernellocks::KernelHolder(fd);
    if (listed >= 0) return listed;
    const long written = WrittenHolder(fd);
    return written > 0 && (::kill(static_cast<pid_t>(written), 0) == 0 || errno == EPERM) ? written : 0;
}

void WriteHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
}

// The project file a lock holds is kept out of the files this process reads
// as the site's, while it holds it (zv::SiteFile::KeepOut).
void KeepOutOfTheSite(int fd, bool keep) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    if (keep)
        zv::SiteFile::KeepOut(st.st_dev, st.st_ino);
    else
        zv::SiteFile::LetIn(st.st_dev, st.st_ino);
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

}  // namespace

std::string ProjectLock::LockFileOf(const std::string& sProjectFile) {
    // The file the path reaches, or for a file not there yet its name in the
    // folder the path reaches: a link to the project and its target share
    // one lock file.
    std::string real;
    if (char* whole = ::realpath(sProjectFile.c_str(), nullptr)) {
        real = whole;
        std::free(whole);
    } else {
        const size_t slash = sProjectFile.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : sProjectFile.substr(0, slash + 1);
        if (char* where = ::realpath(folder.c_str(), nullptr)) {
            real = std::string(where) + (std::strcmp(where, "/") == 0 ? "" : "/") +
                   sProjectFile.substr(slash == std::string::npos ? 0 : slash + 1);
            std::free(where);
        } else {
            real = sProjectFile;
        }
    }
    return real + ".lock";
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the lock file at `path` names process `pid` as its holder.
bool NamedInLockFile(const std::string& path, long pid) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return false;
    const bool named = WrittenHolder(fd) == pid;
    ::close(fd);
    return named;
}

// The file a link in /proc leads to, or "".
std::string LinkTarget(const std::string& link) {
    char buf[4096];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Whether one of the descriptors process pid holds open is a lock file of
// this program that names it: every window and run writes itself into the
// lock file it holds, wherever the program was installed, and keeps it open
// while it holds the project.
bool HoldsALockFileNamingIt(long pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) return false;
    bool named = false;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string target = LinkTarget(fds + e->d_name);
        constexpr std::string_view kLock = ".lock";
        if (target.size() <= kLock.size() ||
            target.compare(target.size() - kLock.size(), kLock.size(), kLock) != 0)
            continue;
        // Through the process's own descriptor: the file it holds, even when
        // its name has changed since. Never a pipe or a device.
        const int fd = ::open((fds + e->d_name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st {};
        named =
            ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && HoldsOnlyAHolder(fd) && WrittenHolder(fd) == pid;
        ::close(fd);
        if (named) break;
    }
    ::closedir(dir);
    return named;
}

// The names of this program's executables: the window and the tools that
// open a project as it does.
bool IsOneOfOurNames(std::string exe) {
    constexpr std::string_view kDeleted = " (deleted)";  // a program rebuilt while it runs
    if (exe.size() > kDeleted.size() &&
        exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        exe.resize(exe.size() - kDeleted.size());
    const std::string name = exe.substr(exe.rfind('/') + 1);
    for (const char* ours : {"zvquill", "scanbench", "sitebench", "docbench", "pagebench", "treebench",
                             "describe", "windowscan", "coldscan"})
        if (name == ours) return true;
    return false;
}

// The holder of a project, in words. A window or run of this program
// writes itself into the lock file it holds once it holds the lock (the
// file beside this path, or beside another path to the same project),
// and runs one of the program's executables, from this install or
// another: any other process is another program, named by its own name as
// the system knows it.
std::string HolderWords(long pid, const std::string& sLockFile) {
    if (pid <= 0) return "another program";
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string exe = LinkTarget(proc + "/exe");
    const std::string ours = zv::ProgramFolder();
    if (pid == ::getpid() || NamedInLockFile(sLockFile, pid) || HoldsALockFileNamingIt(pid) ||
        (!exe.empty() && IsOneOfOurNames(exe)) ||
        (!exe.empty() && !ours.empty() && exe.compare(0, ours.size(), ours) == 0 &&
         exe.find('/', ours.size()) == std::string::npos))
        return "another Zorvik Quillmark window or run (process " + std::to_string(pid) + ")";
    std::string name;
    if (const int fd = ::open((proc + "/comm").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n > 0) name.assign(buf, static_cast<size_t>(n));
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    }
    // Any name a program gives itself, written so that it cannot disguise
    // the words around it.
    name = modMain::EscapeControls(name);
    return "another program (" + (name.empty() ? std::string() : name + ", ") + "process " +
           std::to_string(pid) + ")";
}

std::string InUseText(const std::string& sProjectFile, const std::string& sLockFile, long holder) {
    const std::string who = HolderWords(holder, sLockFile);
    return "The project " + Quoted(sProjectFile) + " is open in " + who +
           ". Only one program at a time can work on a project, so it is not opened here; close it there "
           "first.";
}

// A lock the system would not give for a reason of its own (no locks left,
// a file system without them): not a holder.
std::string CannotLockText(const std::string& what, int error,
                           const char* so = "so the project is not opened here") {
    return what + " cannot be locked (" + std::strerror(error) + "), " + so + ".";
}
constexpr const char* kNotCreated = "so the project was not created";

// Tries once to lock the open file fd: 0 when locked, else the errno.
int LockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// What the lock file's name led to.
struct LockFileOpened {
    int fd = -1;
    bool made = false;      // made by this take
    bool writable = false;  // false: another user's, opened to read (enough to lock it)
    int error = 0;          // why none was opened
};

// Opens the lock file, made when it is not there, without blocking and
// without following a link: a named pipe or a link put in its place must
// not hold the program up or lock something else. A folder that cannot be
// written may still hold one.
LockFileOpened OpenLockFile(const std::string& path) {
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
    LockFileOpened o;
    o.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0644);
    if (o.fd >= 0) {
        o.made = o.writable = true;
        return o;
    }
    const int createError = errno;
    const bool unwritable = createError == EACCES || createError == EROFS;
    if (createError != EEXIST && !unwritable) {
        o.error = createError;
        return o;
    }
    o.fd = ::open(path.c_str(), O_RDWR | flags);
    o.writable = o.fd >= 0;
    if (o.fd < 0 && (errno == EACCES || errno == EROFS)) o.fd = ::open(path.c_str(), O_RDONLY | flags);
    if (o.fd < 0) o.error = unwritable ? createError : errno;
    return o;
}

}  // namespace

ProjectLock ProjectLock::Take(const std::string& sProjectFile, const ProjectLock* mine, Purpose purpose) {
    // A link moved while the take runs leaves the path reaching another file
    // than the one its lock file was named for: the take begins again on
    // what the path reaches now.
    for (int attempt = 0; attempt < 10; ++attempt) {
        ProjectLock lock = TakeOnce(sProjectFile, mine, purpose);
        if (lock.status_ != Status::None) return lock;
    }
    ProjectLock lock;
    lock.sProjectFile_ = sProjectFile;
    lock.purpose_ = purpose;
    lock.status_ = Status::Failed;
    lock.sProblem_ = "The project " + Quoted(sProjectFile) +
                     " cannot be locked: the file its path leads to kept changing while it was opened. Open it "
                     "again.";
    return lock;
}

ProjectLock ProjectLock::TakeOnce(const std::string& sProjectFile, const ProjectLock* mine, Purpose purpose) {
    ProjectLock lock;
    lock.sProjectFile_ = sProjectFile;
    lock.purpose_ = purpose;
    lock.sLockFile_ = LockFileOf(sProjectFile);
    bool writable = false;
    if (!lock.LockTheLockFile(writable, mine)) return lock;
    const bool foreign = lock.LetGoOfAForeignLockFile();
    // The project file itself, however the path reaches it; a read-only
    // folder has no lock file, but its project can still be held so.
    switch (lock.CoverNow()) {
        case Cover::Done:
            break;
        case Cover::Refused:
            return lock;
        case Cover::Moved:
            lock.Withdraw();  // status None: taken again
            return lock;
    }
    if (foreign && lock.fileFd_ < 0) {  // no project file to lock: nothing would guard it
        lock.Refuse(Status::Failed, "The file " + Quoted(lock.sLockFile_) +
                                        " where the project's lock file belongs is not a lock file of Zorvik "
                                        "Quillmark, so it is left as it is and the project is not opened; "
                                        "move that file away, then open the project again.");
        return lock;
    }
    if (lock.fd_ < 0 && !foreign) {
        lock.status_ = Status::ReadOnly;
        lock.sProblem_ = "The folder of the project " + Quoted(sProjectFile) +
                         " cannot be written, so the project cannot be changed from here.";
        return lock;
    }
    if (writable && !foreign) WriteHolder(lock.fd_);
    lock.status_ = Status::Held;
    return lock;
}

bool ProjectLock::ShareLockFileOf(const ProjectLock& mine) {
    // The same open lock file, so the one lock: it stays taken while either
    // holds it. Neither ever unlocks it (they close it), so neither takes it
    // from the other; its content already names this process.
    struct stat held {
    }, there{};
    if (mine.fd_ < 0 || ::fstat(mine.fd_, &held) != 0 || ::lstat(sLockFile_.c_str(), &there) != 0 ||
        !SameFile(held, there))
        return false;
    fd_ = ::fcntl(mine.fd_, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

bool ProjectLock::LockTheLockFile(bool& writable, const ProjectLock* mine) {
    if (mine && ShareLockFileOf(*mine)) return true;
    // A refused take may remove the lock file it made (Withdraw): a lock
    // taken on a file no longer at its path is taken again on the one there.
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const LockFileOpened opened = OpenLockFile(sLockFile_);
        if (opened.fd < 0) return NoLockFile(opened.error);
        struct stat st {};
        if (::fstat(opened.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(opened.fd);
            return Refuse(Status::Failed,
                          "The lock file " + Quoted(sLockFile_) +
                              " of the project is not a file; remove it, then open the project "
                              "again.");
        }
        if (!LockOrRefuse(opened.fd, "The lock file " + Quoted(sLockFile_) + " of the project")) {
            // A lock file this take made and the system would not let it
            // lock guards nothing: it does not stay behind.
            if (opened.made && status_ != Status::InUse) ::unlink(sLockFile_.c_str());
            return false;
        }
        struct stat there {};
        if (::lstat(sLockFile_.c_str(), &there) == 0 && SameFile(st, there)) {
            fd_ = opened.fd;
            madeLockFile_ = opened.made;
            writable = opened.writable;
            return true;
        }
        ::close(opened.fd);
    }
    return Refuse(Status::Failed, "The lock file " + Quoted(sLockFile_) + " of the project was replaced " +
                                      std::to_string(kTries) +
                                      " times while it was being locked, so the project is not opened here; "
                                      "open it again.");
}

bool ProjectLock::NoLockFile(int error) {
    if (error == ENOENT || error == ENOTDIR)
        return Refuse(Status::NoFolder,
                      "The folder of the project " + Quoted(sProjectFile_) + " does not exist.");
    if (error != EACCES && error != EROFS)
        return Refuse(Status::Failed, "The lock file " + Quoted(sLockFile_) +
                                          " of the project cannot be used (" + std::strerror(error) +
                                          "); remove it, then open the project again.");
    return true;  // a folder that cannot be written holds none: the project file is the one lock
}

bool ProjectLock::LetGoOfAForeignLockFile() {
    // A lock file this take did not make is changed only when it holds what
    // ours hold. Anything else is another program's file that the name
    // happens to reach (a link to "Gemfile" finds "Gemfile.lock"): it is
    // left as it is, neither written nor locked, and the project file's own
    // lock is the one lock, as every path to the project takes it.
    if (fd_ < 0 || madeLockFile_ || HoldsOnlyAHolder(fd_)) return false;
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool ProjectLock::Refuse(Status status, std::string why) {
    const long holder = lHolder_;
    if (withdrawOnRefusal_ && fd_ >= 0 && madeLockFile_) ::unlink(sLockFile_.c_str());
    Release();
    lHolder_ = holder;
    status_ = status;
    sProblem_ = std::move(why);
    return false;
}

bool ProjectLock::CoverMadeFile(const std::string& sMadeFile) {
    if (!MayOpen()) return false;
    if (fileFd_ >= 0 && Guards(sMadeFile)) return true;
    // Refused, the new project is not made: the lock file this take made
    // for it goes too, while still locked, as Withdraw removes it.
    withdrawOnRefusal_ = true;
    const bool covered = CoverMade(sMadeFile);
    withdrawOnRefusal_ = false;
    return covered;
}

bool ProjectLock::CoverMade(const std::string& sMadeFile) {
    const std::string what = "The new project file " + Quoted(sMadeFile);
    const int fd = ::open(sMadeFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = fd < 0 ? errno : EINVAL;
        if (fd >= 0) ::close(fd);
        return Refuse(Status::Failed, CannotLockText(what, e, kNotCreated));
    }
    if (!LockOrRefuse(fd, what, kNotCreated)) return false;
    // The file held until now was the one the new project replaces (a
    // project whose first run never ended, removed from its path): the new
    // file is the project now.
    if (fileFd_ >= 0) {
        KeepOutOfTheSite(fileFd_, false);
        ::flock(fileFd_, LOCK_UN);
        ::close(fileFd_);
    }
    fileFd_ = fd;
    KeepOutOfTheSite(fileFd_, true);
    status_ = Status::Held;
    sProblem_.clear();
    return true;
}

ProjectLock::Cover ProjectLock::CoverNow() {
    if (fileFd_ >= 0) return Cover::Done;
    // Only a file is opened: a device or a named pipe is no project (it is
    // refused when the project is opened), and opening one may act on it.
    struct stat reached {};
    if (::stat(sProjectFile_.c_str(), &reached) != 0 || !S_ISREG(reached.st_mode)) return Cover::Done;
    // Read-only is enough to lock; a named pipe put in its place since must
    // not block the open.
    const int fd = ::open(sProjectFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Cover::Done;  // none this process may read: nothing to open either
    // The file opened is the one looked at, and the one the lock file is
    // named beside; a link moved in between would split the two locks.
    const std::string namedFor = sLockFile_.substr(0, sLockFile_.size() - std::strlen(".lock"));
    struct stat st {}, named{};
    if (::fstat(fd, &st) != 0 || !SameFile(st, reached) || ::lstat(namedFor.c_str(), &named) != 0 ||
        !SameFile(st, named)) {
        ::close(fd);
        return Cover::Moved;
    }
    if (!LockOrRefuse(fd, "The project file " + Quoted(sProjectFile_))) return Cover::Refused;
    fileFd_ = fd;
    KeepOutOfTheSite(fileFd_, true);
    return Cover::Done;
}

bool ProjectLock::LockOrRefuse(int fd, const std::string& what, const char* so) {
    const int e = LockNow(fd);
    if (e == 0) return true;
    // The holder is asked for while fd is open: the kernel lists it by the
    // file's device and inode.
    if (e == EWOULDBLOCK) lHolder_ = FindHolder(fd);
    ::close(fd);
    if (e == EWOULDBLOCK) return Refuse(Status::InUse, InUseText(sProjectFile_, sLockFile_, lHolder_));
    if (!so && purpose_ == Purpose::Create) so = kNotCreated;
    return Refuse(Status::Failed, so ? CannotLockText(what, e, so) : CannotLockText(what, e));
}

void TellRefusal(const ProjectLock& lock) {
    zv::ShowMessage(lock.Problem(), zv::MsgIcon::Information, zv::MsgButtons::Ok,
                    lock.GetStatus() == ProjectLock::Status::InUse      ? "Project in Use"
                    : lock.GetPurpose() == ProjectLock::Purpose::Create ? "Project Not Created"
                                                                        : "Project Not Opened");
}

ProjectLock::~ProjectLock() {
    Release();
}

ProjectLock::ProjectLock(ProjectLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      fileFd_(std::exchange(other.fileFd_, -1)),
      madeLockFile_(std::exchange(other.madeLockFile_, false)),
      sLockFile_(std::move(other.sLockFile_)),
      status_(std::exchange(other.status_, Status::None)),
      purpose_(other.purpose_),
      lHolder_(other.lHolder_),
      sProjectFile_(std::move(other.sProjectFile_)),
      sProblem_(std::move(other.sProblem_)) {}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        fileFd_ = std::exchange(other.fileFd_, -1);
        madeLockFile_ = std::exchange(other.madeLockFile_, false);
        sLockFile_ = std::move(other.sLockFile_);
        status_ = std::exchange(other.status_, Status::None);
        purpose_ = other.purpose_;
        lHolder_ = other.lHolder_;
        sProjectFile_ = std::move(other.sProjectFile_);
        sProblem_ = std::move(other.sProblem_);
    }
    return *this;
}

bool ProjectLock::HoldsFile(const std::string& sProjectFile) const {
    struct stat mine {
    }, theirs{};
    return fileFd_ >= 0 && ::stat(sProjectFile.c_str(), &theirs) == 0 && ::fstat(fileFd_, &mine) == 0 &&
           SameFile(mine, theirs);
}

bool ProjectLock::Guards(const std::string& sProjectFile) const {
    struct stat mine {
    }, theirs{};
    // The project file when it is there, else its lock file.
    if (::stat(sProjectFile.c_str(), &theirs) == 0) return HoldsFile(sProjectFile);
    if (fd_ < 0) return false;
    return ::fstat(fd_, &mine) == 0 && ::stat(LockFileOf(sProjectFile).c_str(), &theirs) == 0 &&
           SameFile(mine, theirs);
}

void ProjectLock::Release() {
    if (fileFd_ >= 0) {
        // Unlocked first, so the project is free the moment this returns.
        // Closing a descriptor of the database drops the engine's own locks
        // of this process on it; a project's connections are done with it
        // before its last owner lets the lock go, and hold no engine lock
        // between statements.
        KeepOutOfTheSite(fileFd_, false);
        ::flock(fileFd_, LOCK_UN);
        ::close(fileFd_);
    }
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock; the file stays for the next holder
    fd_ = -1;
    fileFd_ = -1;
    madeLockFile_ = false;
    status_ = Status::None;
    lHolder_ = 0;
    sProblem_.clear();
}

void ProjectLock::Withdraw() {
    // Removed while still locked: a program that opened it meanwhile finds
    // it gone once it has the lock, and takes the lock on a new file.
    if (fd_ >= 0 && madeLockFile_) ::unlink(sLockFile_.c_str());
    Release();
}

std::string BusyWriterWords(const std::string& sProjectFile) {
    const long pid = kernellocks::OtherPosixHolder(sProjectFile);
    return pid > 0 ? HolderWords(pid, ProjectLock::LockFileOf(sProjectFile)) : std::string();
}

}  // namespace store
