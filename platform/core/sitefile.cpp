#include "platform/core/sitefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/core/systemerror.h"

namespace zv {

namespace {

std::atomic<long long> g_opened{0};

// The files kept out, each with how many times; few (one for each project
// this process holds).
struct KeptOut {
    dev_t device;
    ino_t inode;
    int times;
};
std::mutex g_keptOutLock;
std::vector<KeptOut> g_keptOut;

bool IsKeptOut(const struct stat& st) {
    const std::lock_guard<std::mutex> hold(g_keptOutLock);
    for (const KeptOut& k : g_keptOut)
        if (k.device == st.st_dev && k.inode == st.st_ino) return true;
    return false;
}

// Reads at `offset` (not moving the descriptor's own offset, which a
// streaming caller may rely on), resumed when interrupted; -1 on failure.
ssize_t ReadAt(int fd, char* to, std::size_t n, long long offset) {
    while (true) {
        const ssize_t r = ::pread(fd, to, n, static_cast<off_t>(offset));
        if (r >= 0 || errno != EINTR) return r;
    }
}

}  // namespace

SiteFile::SiteFile(std::string path, long long maxBytes, bool bNoFollow)
    : path_(std::move(path)), maxBytes_(maxBytes) {
    // First a descriptor that only names the file: opening it reads nothing
    // and wakes no device or pipe, and closing it drops no record lock
    // (closing any other descriptor of a file drops all this process holds
    // on it).
    const int at = ::open(path_.c_str(), O_PATH | O_CLOEXEC | (bNoFollow ? O_NOFOLLOW : 0));
    if (at < 0) {
        Refuse(Refusal::Open, errno);
        return;
    }
    g_opened.fetch_add(1, std::memory_order_relaxed);
    struct stat st {};
    if (::fstat(at, &st) != 0) {
        Refuse(Refusal::Open, errno);
    } else if (bNoFollow && S_ISLNK(st.st_mode)) {
        Refuse(Refusal::Open, ELOOP);  // as opening it not through a link says
    } else if (!S_ISREG(st.st_mode)) {
        Refuse(Refusal::NotRegular, 0);
    } else if (IsKeptOut(st)) {
        Refuse(Refusal::OwnFile, 0);
    } else if (size_ = static_cast<long long>(st.st_size); maxBytes_ != kAnySize && size_ > maxBytes_) {
        Refuse(Refusal::TooLarge, 0);
    } else {
        // The very file looked at, opened to be read through the system's
        // name of the descriptor: whatever lies at the path by now.
        fd_ = ::open(("/proc/self/fd/" + std::to_string(at)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) Refuse(Refusal::Open, errno);
    }
    ::close(at);
}

SiteFile::~SiteFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string SiteFile::Why() const {
    switch (refusal_) {
        case Refusal::None:
            return {};
        case Refusal::Open:
        case Refusal::Read:
            return "Cannot read " + path_ + ": " + SystemErrorText(errno_);
        case Refusal::NotRegular:
            return "The file " + path_ + " is not a regular file.";
        case Refusal::TooLarge:
            return "The file " + path_ + " is larger than " + std::to_string(maxBytes_) + " bytes.";
        case Refusal::OwnFile:
            return "The file " + path_ + " is the project file itself, linked into the site: " +
                   "it is no part of the site and is never read.";
    }
    return {};
}

void SiteFile::Refuse(Refusal refusal, int err) {
    refusal_ = refusal;
    errno_ = err;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SiteFile::ReadFailed(std::string& bytes) {
    Refuse(Refusal::Read, errno);
    bytes.clear();
    return false;
}

bool SiteFile::ReadAll(std::string& bytes) {
    bytes.clear();
    if (!Ok()) return false;
    bytes.resize(static_cast<std::size_t>(size_));
    std::size_t got = 0;
    const auto tooLarge = [&] { return maxBytes_ != kAnySize && static_cast<long long>(got) > maxBytes_; };
    while (true) {
        // Once the size fstat gave is read, a small read tells the end from
        // a file that grew meanwhile, without zeroing a large tail each time.
        if (got == bytes.size()) {
            char probe[512];
            const ssize_t r = ReadAt(fd_, probe, sizeof probe, static_cast<long long>(got));
            if (r < 0) return ReadFailed(bytes);
            if (r == 0) break;
            bytes.append(probe, static_cast<std::size_t>(r));
            got += static_cast<std::size_t>(r);
            if (tooLarge()) break;
            bytes.resize(got + 65536);
            continue;
        }
        const ssize_t r = ReadAt(fd_, bytes.data() + got, bytes.size() - got, static_cast<long long>(got));
        if (r < 0) return ReadFailed(bytes);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
        if (tooLarge()) break;
    }
    if (tooLarge()) {
        // Grown past the bound while it was read: refused as a file that
        // large would have been when it was opened.
        Refuse(Refusal::TooLarge, 0);
        size_ = static_cast<long long>(got);
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    return true;
}

bool SiteFile::ReadHead(std::size_t n, std::string& bytes) {
    bytes.clear();
    if (!Ok()) return false;
    bytes.resize(n);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ReadAt(fd_, bytes.data() + got, n - got, static_cast<long long>(got));
        if (r < 0) return ReadFailed(bytes);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return true;
}

long long SiteFile::Opened() {
    return g_opened.load(std::memory_order_relaxed);
}

void SiteFile::KeepOut(dev_t device, ino_t inode) {
    const std::lock_guard<std::mutex> hold(g_keptOutLock);
    for (KeptOut& k : g_keptOut)
        if (k.device == device && k.inode == inode) {
            ++k.times;
            return;
        }
    g_keptOut.push_back({device, inode, 1});
}

void SiteFile::LetIn(dev_t device, ino_t inode) {
    const std::lock_guard<std::mutex> hold(g_keptOutLock);
    for (auto k = g_keptOut.begin(); k != g_keptOut.end(); ++k)
        if (k->device == device && k->inode == inode) {
            if (--k->times == 0) g_keptOut.erase(k);
            return;
        }
}

bool ReadSiteFile(const std::string& path, long long maxBytes, std::string& bytes, std::string& why) {
    SiteFile file(path, maxBytes);
    if (file.ReadAll(bytes)) return true;
    why = file.Why();
    return false;
}

}  // namespace zv
