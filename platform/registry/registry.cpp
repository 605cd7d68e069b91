// The registry calls over one store file per hive: reading under a lock,
// writing to a temporary file renamed into place, and the open handles.
#include "platform/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/systemerror.h"
#include "platform/registry/hive.h"

namespace zv::reg {

using namespace detail;

namespace {

std::mutex gMutex;  // guards the handle table and the reporter
ProblemReporter gReporter;
// How long a change waits for a hive's lock held by another process: a fixed
// number of tries a fixed pause apart (StoreAccess::lockTries), so start-up
// never hangs on it.
constexpr int kLockPauseMs = 50;
// Set once a wait for a lock has run out: later changes try only once each,
// so a lock held for long costs one wait, not one per setting.
std::atomic<bool> gLockBusy{false};
// Set once a failure to write, or to read, the store has been told: it is
// told again only after the store has worked in between.
std::atomic<bool> gWriteTold{false};
std::atomic<bool> gReadTold{false};

const std::shared_ptr<const StoreAccess>& DefaultAccess() {
    static const auto access = std::make_shared<const StoreAccess>();
    return access;
}

LONG CodeOfErrno(int e) {
    switch (e) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

void Report(const std::string& text) {
    ProblemReporter r;
    {
        std::lock_guard<std::mutex> g(gMutex);
        r = gReporter;
    }
    if (r) {
        r(text);
        return;
    }
    ::syslog(LOG_USER | LOG_WARNING, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string HivePath(int hive) {
    return StoreFolder() + kHiveNames[hive] + ".zvreg";
}

// What stands where a store file should be, in plain words; empty for a
// regular file.
std::string NotAFile(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is a device, not a file";
}

// Reads a whole store file. Opened without blocking, so a named pipe in its
// place cannot hold the program up; anything but a regular file, or a link
// that leads round in a loop, sets `notFile` (in words) and returns true with
// nothing read. False with errno set on a failure (ENOENT included).
bool ReadWhole(const std::string& path, std::string& out, std::string& notFile) {
    out.clear();
    notFile.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == ELOOP) {
        notFile = "it is a symbolic link that leads round in a loop, not to a file";
        return true;
    }
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notFile = NotAFile(st.st_mode);
        ::close(fd);
        return true;
    }
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool MakeFolders(const std::string& folder) {
    std::string p;
    for (size_t i = 0; i < folder.size(); ++i) {
        p += folder[i];
        if ((folder[i] == '/' && i > 0) || i + 1 == folder.size()) {
            if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

std::string Stamp() {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    return stamp;
}

// Renames `path` to a free "<path>.damaged-<time>" name; the new name, or ""
// with errno set.
std::string MoveAside(const std::string& path) {
    const std::string stamp = Stamp();
    std::string target = path + ".damaged-" + stamp;
    for (int n = 1; ::access(target.c_str(), F_OK) == 0; ++n)
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return ::rename(path.c_str(), target.c_str()) == 0 ? target : std::string();
}

// Makes the store folder. Something else in its place (a file) is kept
// aside under a new name and the folder made fresh, so the program works on
// with default settings.
bool MakeStoreFolder(const std::string& folder) {
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        const std::string what = S_ISREG(st.st_mode) ? "it is a file" : NotAFile(st.st_mode);
        const std::string target = MoveAside(dir);
        if (target.empty()) {
            if (errno != ENOENT) {  // ENOENT: another process moved it first
                Report("The settings folder \"" + dir + "\" is not a folder (" + what +
                       ") and could not be moved aside (" + SystemErrorText(errno) +
                       "); the program goes on with default settings and keeps none.");
                gWriteTold = true;
                errno = ENOTDIR;
                return false;
            }
        } else {
            Report("The settings folder \"" + dir + "\" is not a folder (" + what + "); it was kept as \"" +
                   target + "\" and the program goes on with default settings.");
        }
    }
    return MakeFolders(folder);
}

// Keeps a damaged store file for the user under a new name and reports it.
// False when it could not be moved: then it must not be written over.
bool SetAside(const std::string& path, const std::string& why) {
    const std::string target = MoveAside(path);
    if (!target.empty()) {
        Report("Registry store \"" + path + "\" is damaged (" + why + "); it was kept as \"" + target +
               "\" and the program goes on with default settings in its place.");
        return true;
    }
    Report("Registry store \"" + path + "\" is damaged (" + why + ") and could not be set aside (" +
           SystemErrorText(errno) + "); it is left unchanged and its settings are not read.");
    return false;
}

// Opens a hive's lock file: a regular file, opened without blocking. Anything
// else in its place (a folder, a named pipe) is kept aside and a new lock file
// made. -1 with errno set on failure.
int OpenLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        int e = errno;
        std::string what;
        if (fd >= 0) {
            ::close(fd);
            e = EISDIR;
            what = NotAFile(st.st_mode);
        } else if (e == ELOOP) {
            what = "it is a symbolic link that leads round in a loop, not to a file";
        } else if (e == EISDIR && ::stat(path.c_str(), &st) == 0) {
            what = NotAFile(st.st_mode);
        } else {
            return -1;
        }
        if (attempt == 1) break;
        const std::string target = MoveAside(path);
        if (target.empty() && errno != ENOENT) {
            Report("The settings lock file \"" + path + "\" is not a file (" + what +
                   ") and could not be moved aside (" + SystemErrorText(errno) +
                   "); settings cannot be saved until it is removed.");
            gWriteTold = true;
            errno = e;
            return -1;
        }
        if (!target.empty())
            Report("The settings lock file \"" + path + "\" was not a file (" + what + "); it was kept as \"" +
                   target + "\" and a new one made.");
    }
    errno = EISDIR;
    return -1;
}

std::string Duration(int ms) {
    return ms >= 1000 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
}

// A change that cannot write the store, told once until a write succeeds.
LONG WriteRefused(const std::string& folder, int e) {
    if (!gWriteTold.exchange(true))
        Report("The settings store \"" + folder + "\" cannot be written (" + SystemErrorText(e) +
               "); the program goes on with the settings it has and does not save changes to them while "
               "it cannot.");
    return CodeOfErrno(e);
}

// A store file that cannot be read, told once until a read succeeds.
LONG ReadRefused(const std::string& path, int e) {
    if (!gReadTold.exchange(true))
        Report("The settings file \"" + path + "\" cannot be read (" + SystemErrorText(e) +
               "); it is left as it is and the program goes on with default settings.");
    return CodeOfErrno(e);
}

class HiveLock {
public:
    HiveLock(int hive, const StoreAccess& access) {
        std::string folder = StoreFolder();
        if (!MakeStoreFolder(folder)) {
            code_ = WriteRefused(folder, errno);
            return;
        }
        std::string path = folder + kHiveNames[hive] + ".lock";
        fd_ = OpenLockFile(path);
        if (fd_ < 0) {
            code_ = WriteRefused(folder, errno);
            return;
        }
        // Waits a bounded time, never for ever: a fixed number of tries.
        const int tries = gLockBusy.load() ? 1 : std::max(1, access.lockTries);
        for (int i = 0; i < tries; ++i) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                gLockBusy = false;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                code_ = WriteRefused(folder, errno);
                return;
            }
            if (i + 1 < tries) ::usleep(kLockPauseMs * 1000);
        }
        code_ = ERROR_LOCK_VIOLATION;
        if (!gLockBusy.exchange(true))
            Report("The settings store \"" + folder + "\" is locked by another process (\"" + path +
                   "\" is held); after waiting " + Duration(tries * kLockPauseMs) +
                   " the program goes on without saving settings while it stays locked.");
    }
    ~HiveLock() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    LONG Code() const { return code_; }

private:
    int fd_ = -1;
    LONG code_ = ERROR_SUCCESS;
};

// Result of a load whose damaged file could not be set aside: nothing may
// be written over it.
constexpr LONG kDamagedKept = ERROR_REGISTRY_IO_FAILED;

// Loads a hive. A damaged file is set aside when `locked` (the caller holds
// the hive's lock); otherwise the lock is taken to look again and set aside.
// Reads go on with an empty hive in place of a damaged one.
LONG LoadHive(int hive, Hive& h, bool locked, const StoreAccess& access) {
    std::string path = HivePath(hive);
    std::string text;
    h.clear();
    h.emplace("", Key{});
    std::string why;
    if (!ReadWhole(path, text, why)) {
        if (errno == ENOENT) return ERROR_SUCCESS;
        // A file in the store folder's place: it is set aside when the lock
        // is taken, and the hive reads as empty.
        if (errno == ENOTDIR && !locked) {
            HiveLock lock(hive, access);
            return ERROR_SUCCESS;
        }
        return ReadRefused(path, errno);
    }
    gReadTold = false;
    if (why.empty() && ParseHive(text, h, why)) return ERROR_SUCCESS;
    h.clear();
    h.emplace("", Key{});
    if (locked) return SetAside(path, why) ? ERROR_SUCCESS : kDamagedKept;
    HiveLock lock(hive, access);
    if (lock.Code() != ERROR_SUCCESS) {
        Report("Registry store \"" + path + "\" is damaged (" + why +
               ") and the program goes on with default settings in its place.");
        return ERROR_SUCCESS;
    }
    // Look again under the lock: another process may have replaced it meanwhile.
    LONG rc = LoadHive(hive, h, true, access);
    return rc == kDamagedKept ? ERROR_SUCCESS : rc;
}

// Temporary files of this hive left by a writer that was killed or ran out
// of disk before its rename. Only called under the hive's lock, so no live
// writer owns one.
void RemoveStaleTemporaryFiles(const std::string& folder, int hive) {
    const std::string prefix = std::string(".") + kHiveNames[hive] + ".zvreg.";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) stale.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : stale) ::unlink((folder + name).c_str());
}

LONG WriteHive(int hive, const Hive& h, const StoreAccess& access) {
    std::string folder = StoreFolder();
    std::string path = HivePath(hive);
    RemoveStaleTemporaryFiles(folder, hive);
    std::string tmpl = folder + "." + kHiveNames[hive] + ".zvreg.XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return WriteRefused(folder, errno);
    std::string text = FormatHive(h);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            return WriteRefused(folder, e);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        return WriteRefused(folder, e);
    }
    const int replaced =
        access.replace ? access.replace(tmpl, path) : (::rename(tmpl.c_str(), path.c_str()) == 0 ? 0 : errno);
    if (replaced != 0) {
        ::unlink(tmpl.c_str());
        return WriteRefused(folder, replaced);
    }
    gWriteTold = false;
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ERROR_SUCCESS;
}

// Runs `change` on the freshly read hive under the lock and writes the hive
// back when it reports a change.
template <typename F>
LONG Modify(int hive, const StoreAccess& access, F change) {
    HiveLock lock(hive, access);
    if (lock.Code() != ERROR_SUCCESS) return lock.Code();
    Hive h;
    LONG rc = LoadHive(hive, h, true, access);
    if (rc != ERROR_SUCCESS) return rc;
    bool changed = false;
    rc = change(h, changed);
    if (rc != ERROR_SUCCESS || !changed) return rc;
    return WriteHive(hive, h, access);
}

// -------------------------------------------------------------- handles ---

struct Handle {
    int hive;
    std::string folded;  // folded key path
    DWORD access;
    std::shared_ptr<const StoreAccess> store;  // how the store is reached from this key
};

std::map<HKEY, Handle> gHandles;
HKEY gNextHandle = 0x100;

int RootHive(HKEY root) {
    if (root >= HKEY_CLASSES_ROOT && root <= HKEY_CURRENT_CONFIG)
        return static_cast<int>(root - HKEY_CLASSES_ROOT);
    return -1;
}

bool Resolve(HKEY key, Handle& out) {
    int hive = RootHive(key);
    if (hive >= 0) {
        out = Handle{hive, "", KEY_ALL_ACCESS, DefaultAccess()};
        return true;
    }
    std::lock_guard<std::mutex> g(gMutex);
    auto it = gHandles.find(key);
    if (it == gHandles.end()) return false;
    out = it->second;
    return true;
}

HKEY NewHandle(const Handle& h) {
    std::lock_guard<std::mutex> g(gMutex);
    do {
        ++gNextHandle;
        if (gNextHandle >= 0x7FFFFFFFu) gNextHandle = 0x100;
    } while (gHandles.count(gNextHandle));
    gHandles.emplace(gNextHandle, h);
    return gNextHandle;
}

// The folded full path of `sub` below the handle, or false when invalid.
bool SubPath(const Handle& base, const std::string& sub, std::vector<std::string>& parts,
             std::string& folded) {
    if (!SplitPath(sub, parts)) return false;
    folded = base.folded;
    for (const auto& p : parts) folded = Join(folded, Fold(p));
    return true;
}

}  // namespace

// ------------------------------------------------------------ interface ---

std::string StoreFolder() {
    std::string folder;
    if (const char* d = std::getenv("ZV_REGISTRY_DIR"); d && *d) {
        folder = d;
    } else {
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
            folder = x;
        } else {
            const char* home = std::getenv("HOME");
            std::string h = home && *home ? home : "";
            if (h.empty()) {
                if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
            }
            while (!h.empty() && h.back() == '/') h.pop_back();
            folder = h + "/.config";
        }
        if (folder.back() != '/') folder += '/';
        folder += "zorvik";
    }
    if (folder.back() != '/') folder += '/';
    return folder;
}

void SetProblemReporter(ProblemReporter reporter) {
    std::lock_guard<std::mutex> g(gMutex);
    gReporter = std::move(reporter);
}

LONG RegConnectStore(const StoreAccess& access, HKEY root, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    const int hive = RootHive(root);
    if (hive < 0) return ERROR_INVALID_HANDLE;
    *result = NewHandle(Handle{hive, "", KEY_ALL_ACCESS, std::make_shared<const StoreAccess>(access)});
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    Handle base;
    if (!Resolve(root, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    std::string folded;
    if (!SubPath(base, subKey, parts, folded)) return ERROR_INVALID_PARAMETER;
    Hive h;
    LONG rc = LoadHive(base.hive, h, false, *base.store);
    if (rc != ERROR_SUCCESS) return rc;
    if (!h.count(base.folded)) return ERROR_KEY_DELETED;
    if (!h.count(folded)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(Handle{base.hive, folded, access, base.store});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result, bool* created) {
    if (!result) return ERROR_INVALID_PARAMETER;
    Handle base;
    if (!Resolve(root, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    std::string folded;
    if (!SubPath(base, subKey, parts, folded)) return ERROR_INVALID_PARAMETER;
    bool isNew = false;
    LONG rc = Modify(base.hive, *base.store, [&](Hive& h, bool& changed) -> LONG {
        auto b = h.find(base.folded);
        if (b == h.end()) return ERROR_KEY_DELETED;
        if (h.count(folded)) return ERROR_SUCCESS;
        if (!parts.empty() && !(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        std::string display = b->second.path;
        for (const auto& p : parts) display = Join(display, p);
        EnsureKeyChain(h, display);
        isNew = changed = true;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (created) *created = isNew;
    *result = NewHandle(Handle{base.hive, folded, access, base.store});
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (RootHive(key) >= 0) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> g(gMutex);
    return gHandles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const std::string& valueName, DWORD* type, std::uint8_t* data, DWORD* size) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    Hive h;
    LONG rc = LoadHive(hd.hive, h, false, *hd.store);
    if (rc != ERROR_SUCCESS) return rc;
    auto it = h.find(hd.folded);
    if (it == h.end()) return ERROR_KEY_DELETED;
    Value* v = FindValue(it->second, valueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD needed = static_cast<DWORD>(v->data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, v->data.data(), needed);
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const std::string& valueName, DWORD type, const std::uint8_t* data, DWORD size) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    return Modify(hd.hive, *hd.store, [&](Hive& h, bool& changed) -> LONG {
        auto it = h.find(hd.folded);
        if (it == h.end()) return ERROR_KEY_DELETED;
        if (Value* v = FindValue(it->second, valueName)) {
            v->type = type;
            v->data = bytes;
        } else {
            it->second.values.push_back(Value{valueName, type, bytes});
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, DWORD* dataSize) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    Hive h;
    LONG rc = LoadHive(hd.hive, h, false, *hd.store);
    if (rc != ERROR_SUCCESS) return rc;
    auto it = h.find(hd.folded);
    if (it == h.end()) return ERROR_KEY_DELETED;
    if (index >= it->second.values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = it->second.values[index];
    if (v.name.size() + 1 > *nameSize) return ERROR_MORE_DATA;
    std::memcpy(name, v.name.data(), v.name.size());
    name[v.name.size()] = '\0';
    *nameSize = static_cast<DWORD>(v.name.size());
    if (type) *type = v.type;
    if (dataSize) *dataSize = static_cast<DWORD>(v.data.size());
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, const std::string& valueName) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return Modify(hd.hive, *hd.store, [&](Hive& h, bool& changed) -> LONG {
        auto it = h.find(hd.folded);
        if (it == h.end()) return ERROR_KEY_DELETED;
        auto& vals = it->second.values;
        for (auto v = vals.begin(); v != vals.end(); ++v) {
            if (SameName(v->name, valueName)) {
                vals.erase(v);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKey(HKEY key, const std::string& subKey) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    std::string folded;
    if (!SubPath(hd, subKey, parts, folded)) return ERROR_INVALID_PARAMETER;
    if (parts.empty()) return ERROR_INVALID_PARAMETER;  // the handle's own key or a root
    return Modify(hd.hive, *hd.store, [&](Hive& h, bool& changed) -> LONG {
        if (!h.count(hd.folded)) return ERROR_KEY_DELETED;
        auto it = h.find(folded);
        if (it == h.end()) return ERROR_FILE_NOT_FOUND;
        // Look for the first path at or after "<key>\": siblings such as
        // "<key> 2" or "<key>1" sort between the key and its subkeys.
        std::string prefix = folded + "\\";
        auto sub = h.lower_bound(prefix);
        if (sub != h.end() && sub->first.compare(0, prefix.size(), prefix) == 0)
            return ERROR_ACCESS_DENIED;  // still has subkeys
        h.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

std::string ExpandEnvironmentStrings(const std::string& source) {
    std::string out;
    size_t i = 0;
    while (i < source.size()) {
        if (source[i] == '%') {
            size_t end = source.find('%', i + 1);
            if (end != std::string::npos && end > i + 1) {
                std::string name = source.substr(i + 1, end - i - 1);
                if (const char* v = std::getenv(name.c_str())) {
                    out += v;
                    i = end + 1;
                    continue;
                }
                // Not set: keep the reference, both its "%" included, and go
                // on after it.
                out += source.substr(i, end - i + 1);
                i = end + 1;
                continue;
            }
        }
        out += source[i++];
    }
    return out;
}

}  // namespace zv::reg
