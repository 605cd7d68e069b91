#include "app/store/projectlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace store {

namespace {

// The holder's process id written in the lock file, or 0.
long ReadHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    long pid = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (buf[i] - '0');
    return pid;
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
            lock.lHolder_ = ReadHolder(fd);
            ::close(fd);
            std::string who = "another Zorvik Quillmark window or run";
            if (lock.lHolder_ > 0) who += " (process " + std::to_string(lock.lHolder_) + ")";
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
