#include "app/store/projectlock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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

// The process that holds the lock on the file open as fd, as the kernel
// lists it in /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0
// EOF"); 0 when no holder is listed, -1 when the list cannot be read.
long KernelHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return -1;
    long holder = 0;
    char line[512];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16], mode[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // A waiter's line reads "1: -> FLOCK ...": it holds nothing.
        if (std::strstr(line, "->")) continue;
        if (std::sscanf(line, "%*d: %15s %*s %15s %ld %x:%x:%llu", kind, mode, &pid, &major, &minor, &inode) !=
            6)
            continue;
        if (std::strcmp(kind, "FLOCK") == 0 && pid > 0 && major == ::major(st.st_dev) &&
            minor == ::minor(st.st_dev) && inode == st.st_ino)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

// Who holds the lock a take has just found taken. The kernel's list comes
// first: a new holder writes its id into the file only after it has the
// lock, so the file may still name the holder before it, or nobody. Without
// the list, the id in the file counts while that process lives. 0: unknown.
long FindHolder(int fd) {
    const long listed = KernelHolder(fd);
    if (listed >= 0) return listed;
    const long written = WrittenHolder(fd);
    return written > 0 && (::kill(static_cast<pid_t>(written), 0) == 0 || errno == EPERM) ? written : 0;
}

void WriteHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

}  // namespace

std::string ProjectLock::LockFileOf(const std::string& sProjectFile) {
    return sProjectFile + ".lock";
}

ProjectLock ProjectLock::Take(const std::string& sProjectFile) {
    ProjectLock lock;
    lock.sProjectFile_ = sProjectFile;
    const std::string path = LockFileOf(sProjectFile);
    auto fail = [&](Status status, const std::string& why) {
        lock.status_ = status;
        lock.sProblem_ = why;
        return std::move(lock);
    };
    // Without blocking and without following a link: a named pipe or a link
    // put in its place must not hold the program up or lock something else.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    bool writable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);  // another user's lock file
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return fail(Status::NoFolder,
                        "The folder of the project " + Quoted(sProjectFile) + " does not exist.");
        if (e == EACCES || e == EROFS)
            return fail(Status::ReadOnly,
                        "The folder of the project " + Quoted(sProjectFile) +
                            " cannot be written, so the project cannot be changed from here.");
        return fail(Status::Failed, "The lock file " + Quoted(path) + " of the project cannot be used (" +
                                        std::strerror(e) + "); remove it, then open the project again.");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Status::Failed,
                    "The lock file " + Quoted(path) +
                        " of the project is not a file; remove it, then open the project again.");
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        if (e == EWOULDBLOCK) {
            lock.lHolder_ = FindHolder(fd);
            ::close(fd);
            const std::string who =
                lock.lHolder_ > 0
                    ? "another Zorvik Quillmark window or run (process " + std::to_string(lock.lHolder_) + ")"
                    : std::string("another program");
            return fail(Status::InUse, "The project " + Quoted(sProjectFile) + " is open in " + who +
                                           ". Only one program at a time can work on a project, so it is "
                                           "not opened here; close it there first.");
        }
        ::close(fd);
        return fail(Status::Failed, "The lock file " + Quoted(path) + " of the project cannot be locked (" +
                                        std::strerror(e) + ").");
    }
    if (writable) WriteHolder(fd);
    lock.fd_ = fd;
    lock.status_ = Status::Held;
    return lock;
}

ProjectLock::~ProjectLock() {
    Release();
}

ProjectLock::ProjectLock(ProjectLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      status_(std::exchange(other.status_, Status::None)),
      lHolder_(other.lHolder_),
      sProjectFile_(std::move(other.sProjectFile_)),
      sProblem_(std::move(other.sProblem_)) {}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        status_ = std::exchange(other.status_, Status::None);
        lHolder_ = other.lHolder_;
        sProjectFile_ = std::move(other.sProjectFile_);
        sProblem_ = std::move(other.sProblem_);
    }
    return *this;
}

bool ProjectLock::Guards(const std::string& sProjectFile) const {
    if (fd_ < 0) return false;
    struct stat mine {
    }, theirs{};
    if (::fstat(fd_, &mine) != 0 || ::stat(LockFileOf(sProjectFile).c_str(), &theirs) != 0) return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

void ProjectLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock; the file stays for the next holder
    fd_ = -1;
    status_ = Status::None;
    lHolder_ = 0;
    sProblem_.clear();
}

}  // namespace store
