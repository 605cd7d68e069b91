#include "tests/support/smallfilesystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zvtest {

namespace {

bool WriteWhole(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A mount namespace of this process's own: as root, or as root of a user
// namespace of its own. "" when made, else why not.
std::string OwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0) return {};
    if (errno != EPERM) return Failed("no mount namespace of its own");
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return Failed("no privilege to mount, and no user namespace of its own");
    if (!WriteWhole("/proc/self/setgroups", "deny") ||
        !WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return Failed("the user namespace's ids could not be set");
    return {};
}

// The tmpfs on `folder`, with `room` bytes left: its size less a filler.
std::string MountSmall(const std::string& folder, std::size_t room, bool bReadOnly) {
    if (std::string why = OwnMountNamespace(); !why.empty()) return why;
    // Mounts made here reach no other process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("mounts not private");
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    room = (room + page - 1) / page * page;
    const std::string size = "size=" + std::to_string(room + 16 * page) + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0)
        return Failed("no tmpfs could be mounted");
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return Failed("the tmpfs cannot be measured");
    const std::size_t free = static_cast<std::size_t>(fs.f_bavail) * fs.f_frsize;
    if (free > room) {
        const std::string filler = folder + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return Failed("no filler file");
        const std::string block(page, 'f');
        for (std::size_t left = free - room; left > 0; left -= page)
            if (::write(fd, block.data(), page) != static_cast<ssize_t>(page)) {
                ::close(fd);
                return Failed("the filler file could not be written");
            }
        ::close(fd);
    }
    if (bReadOnly && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                             nullptr) != 0)
        return Failed("the tmpfs could not be made read-only");
    return {};
}

}  // namespace

std::string OnSmallFilesystem(const std::string& folder, std::size_t room, const std::function<void()>& body,
                              bool bReadOnly) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Failed("no pipe");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return Failed("no child process");
    if (pid == 0) {
        ::close(fds[0]);
        const std::string why = MountSmall(folder, room, bReadOnly);
        const std::string said = why.empty() ? std::string("mounted") : why;
        if (::write(fds[1], said.data(), said.size()) < 0) ::_exit(3);
        ::close(fds[1]);
        if (!why.empty()) ::_exit(2);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(fds[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (said != "mounted") {
        if (said.empty()) said = "the child process ended before it could mount a file system";
        return "this system gives no process a small file system of its own (" + said + ")";
    }
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the work on the small file system ended with signal " << WTERMSIG(status);
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the work on the small file system failed (its failures are above)";
    return {};
}

}  // namespace zvtest
