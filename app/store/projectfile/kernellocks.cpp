#include "app/store/projectfile/kernellocks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace store::kernellocks {

namespace {

// A file of /proc read whole; false when it cannot be read. Large reads:
// the lock list changes between two reads of it (see KernelHolder), and
// each read takes at most a page of it.
bool ReadWhole(const std::string& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        text.append(buf, static_cast<size_t>(n));
    }
}

// Calls fn on each line of text until it returns true.
template <class Fn>
void EachLine(const std::string& text, Fn fn) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (fn(text.substr(at, end - at))) return;
        at = end + 1;
    }
}

// The number after "key:" at the start of a line of an fdinfo text.
bool FdInfoNumber(const std::string& fdinfo, const char* key, unsigned long long& value) {
    bool found = false;
    const size_t n = std::strlen(key);
    EachLine(fdinfo, [&](const std::string& line) {
        if (line.compare(0, n, key) != 0 || line.size() <= n || line[n] != ':') return false;
        char* end = nullptr;
        const char* from = line.c_str() + n + 1;
        errno = 0;
        value = std::strtoull(from, &end, 10);
        found = end != from && errno == 0;
        return true;
    });
    return found;
}

enum class Shown { Yes, No, Unknown };

// Whether process pid holds a flock on the file st through a descriptor of
// its own: Unknown when its descriptors cannot be looked at.
Shown HoldsThroughItsOwn(long pid, const struct stat& st) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) return errno == ENOENT ? Shown::No : Shown::Unknown;  // gone: it holds nothing now
    Shown shown = Shown::No;
    std::string fdinfo;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat its {};
        if (::stat((fds + e->d_name).c_str(), &its) != 0 || its.st_dev != st.st_dev ||
            its.st_ino != st.st_ino)
            continue;
        if (ReadWhole("/proc/" + std::to_string(pid) + "/fdinfo/" + e->d_name, fdinfo) &&
            ShowsFlock(fdinfo)) {
            shown = Shown::Yes;
            break;
        }
    }
    ::closedir(dir);
    return shown;
}

// The live process that holds a flock on the file st through a descriptor
// of its own, looked for among all processes this one may look into; 0
// when none is found.
long HolderByDescriptors(const struct stat& st) {
    DIR* dir = ::opendir("/proc");
    if (!dir) return 0;
    long holder = 0;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        if (HoldsThroughItsOwn(pid, st) == Shown::Yes) {
            holder = pid;
            break;
        }
    }
    ::closedir(dir);
    return holder;
}

}  // namespace

ListedFile AsListed(const struct stat& st, const std::string& fdinfo, const std::string& mountinfo) {
    ListedFile file{::major(st.st_dev), ::minor(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    unsigned long long inode = 0, mount = 0;
    if (FdInfoNumber(fdinfo, "ino", inode)) file.inode = inode;
    if (!FdInfoNumber(fdinfo, "mnt_id", mount)) return file;
    // "46 27 0:40 / /mnt rw,relatime - btrfs /dev/loop0 rw": its id, its
    // parent's, the superblock's device.
    EachLine(mountinfo, [&](const std::string& line) {
        unsigned long long id = 0;
        unsigned major = 0, minor = 0;
        if (std::sscanf(line.c_str(), "%llu %*u %u:%u", &id, &major, &minor) != 3 || id != mount)
            return false;
        file.major = major;
        file.minor = minor;
        return true;
    });
    return file;
}

namespace {

// "4: FLOCK  ADVISORY  WRITE 3313 00:28:257 0 EOF": the device in hex, the
// inode in decimal; a waiter reads "4: -> FLOCK ...". A byte-range lock
// reads "POSIX" where this reads "FLOCK".
std::vector<long> HoldersOfKind(const std::string& list, const ListedFile& file, const char* wanted) {
    std::vector<long> holders;
    EachLine(list, [&](const std::string& line) {
        if (line.find("->") != std::string::npos) return false;
        char kind[16], mode[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %*s %15s %ld %x:%x:%llu", kind, mode, &pid, &major, &minor,
                        &inode) == 6 &&
            std::strcmp(kind, wanted) == 0 && major == file.major && minor == file.minor &&
            inode == file.inode) {
            // A process the list cannot name (it ended, seen from another pid
            // namespace) as 0.
            if (pid < 0) pid = 0;
            if (std::find(holders.begin(), holders.end(), pid) == holders.end()) holders.push_back(pid);
        }
        return false;
    });
    return holders;
}

}  // namespace

std::vector<long> FlockHolders(const std::string& list, const ListedFile& file) {
    return HoldersOfKind(list, file, "FLOCK");
}

std::vector<long> PosixHolders(const std::string& list, const ListedFile& file) {
    return HoldersOfKind(list, file, "POSIX");
}

bool ShowsFlock(const std::string& fdinfo) {
    bool shown = false;
    EachLine(fdinfo, [&](const std::string& line) {
        shown = line.compare(0, 5, "lock:") == 0 && line.find(" FLOCK ") != std::string::npos;
        return shown;
    });
    return shown;
}

long KernelHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    std::string fdinfo, mountinfo;
    ReadWhole("/proc/self/fdinfo/" + std::to_string(fd), fdinfo);
    ReadWhole("/proc/self/mountinfo", mountinfo);
    const ListedFile file = AsListed(st, fdinfo, mountinfo);
    const bool oneFilePerInode = file.major == ::major(st.st_dev) && file.minor == ::minor(st.st_dev);
    // The kernel hands the list out a page at a time and finds its place
    // again by counting lines: a lock let go meanwhile above that place (any
    // process's, on any file) moves the lines up, and one line is never
    // handed out. A holder missing from a reading is looked for in another;
    // a lock that was just found taken is there while it is held.
    constexpr int kReadings = 50;
    long unconfirmed = 0;
    bool several = false, listedNotHolding = false;
    std::string list;
    for (int reading = 0; reading < kReadings; ++reading) {
        if (!ReadWhole("/proc/locks", list)) return -1;
        for (const long pid : FlockHolders(list, file)) {
            switch (HoldsThroughItsOwn(pid, st)) {
                case Shown::Yes:
                    return pid;
                case Shown::No:
                    // The list names the process that took the lock: it may
                    // have ended, or closed its descriptor, while a process
                    // it started keeps the lock through the one it inherited.
                    listedNotHolding = true;
                    break;
                case Shown::Unknown:
                    // Another user's process, which the list names rightly
                    // where one inode number names one file.
                    if (oneFilePerInode) return pid;
                    several = several || (unconfirmed != 0 && unconfirmed != pid);
                    unconfirmed = pid;
                    break;
            }
        }
    }
    if (listedNotHolding && unconfirmed == 0)
        if (const long holder = HolderByDescriptors(st)) return holder;
    // A process this one may not look into (another user's) is named only
    // when it is the one left.
    return several ? 0 : unconfirmed;
}

long OtherPosixHolder(const std::string& path) {
    // Closing a descriptor opened with O_PATH drops none of this process's
    // byte-range locks on the file, where closing any other would.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    std::string fdinfo, mountinfo, list;
    long holder = 0;
    if (::fstat(fd, &st) == 0 && ReadWhole("/proc/locks", list)) {
        ReadWhole("/proc/self/fdinfo/" + std::to_string(fd), fdinfo);
        ReadWhole("/proc/self/mountinfo", mountinfo);
        for (const long pid : PosixHolders(list, AsListed(st, fdinfo, mountinfo)))
            if (pid > 0 && pid != ::getpid()) {
                holder = pid;
                break;
            }
    }
    ::close(fd);
    return holder;
}

}  // namespace store::kernellocks
