#include "platform/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace zv::reg {

namespace {
char32_t FoldPoint(char32_t c);
}  // namespace

std::string FoldCase(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            r += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            ++i;
            continue;
        }
        // Two-byte sequences cover every code point folded here; anything
        // else, valid or not, is kept byte for byte.
        if ((b & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            if (c >= 0x80) {
                c = FoldPoint(c);
                r += static_cast<char>(0xC0 | (c >> 6));
                r += static_cast<char>(0x80 | (c & 0x3F));
                i += 2;
                continue;
            }
        }
        r += s[i++];
    }
    return r;
}

namespace {

// ---------------------------------------------------------------- model ---

struct Value {
    std::string name;  // as first written
    DWORD type = REG_NONE;
    std::string data;  // raw bytes
};

struct Key {
    std::string path;  // as first created, components joined by "\"
    std::vector<Value> values;  // in the order first written
};

// Keys by their folded path; the hive's root is "".
using Hive = std::map<std::string, Key>;

constexpr const char* kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                      "HKEY_CURRENT_CONFIG"};
constexpr int kHiveCount = 5;

std::string Fold(const std::string& s) { return FoldCase(s); }

// Lower case of one code point, for the scripts whose names are most likely:
// Latin (with its first extensions), Greek and Cyrillic.
char32_t FoldPoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return Fold(a) == Fold(b);
}

Value* FindValue(Key& k, const std::string& name) {
    for (auto& v : k.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

// Splits a key path into components; a trailing "\" is ignored, other empty
// components (a leading "\", "\\") make the path invalid.
bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    if (p.empty()) return true;
    size_t start = 0;
    while (true) {
        size_t pos = p.find('\\', start);
        std::string part = p.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (part.empty()) return false;
        parts.push_back(part);
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return true;
}

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    return a + "\\" + b;
}

// ----------------------------------------------------------- file format ---
// Text lines, each field percent-escaped so no field holds a blank, a line
// break or a "%" of its own; NUL and every other byte survive:
//   ZVREG 1
//   K <key path>
//   V <type> <value name> <data>
//   END <keys> <values>
// The END line with its counts tells a complete file from a cut-off one.

constexpr const char* kHeader = "ZVREG 1";

void Escape(const std::string& in, std::string& out) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : in) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        int h = HexDigit(in[i + 1]), l = HexDigit(in[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

bool ParseNumber(const std::string& s, unsigned long long& n) {
    if (s.empty() || s.size() > 19) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t pos = line.find(' ', start);
        f.push_back(line.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return f;
}

void EnsureKeyChain(Hive& h, const std::string& path) {
    std::vector<std::string> parts;
    SplitPath(path, parts);
    std::string display, folded;
    h.try_emplace("", Key{});
    for (const auto& part : parts) {
        display = Join(display, part);
        folded = Fold(display);
        auto it = h.find(folded);
        if (it == h.end()) {
            h.emplace(folded, Key{display, {}});
        } else {
            display = it->second.path;  // keep the stored case
        }
    }
}

// Parses a whole store file; false with `why` when it is damaged.
bool ParseHive(const std::string& text, Hive& h, std::string& why) {
    h.clear();
    h.emplace("", Key{});
    if (text.empty()) return true;  // an empty file holds nothing to lose
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t pos = text.find('\n', start);
        if (pos == std::string::npos) {
            why = "the last line is incomplete";
            return false;
        }
        std::string line = text.substr(start, pos - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = pos + 1;
    }
    if (lines.empty() || lines[0] != kHeader) {
        why = "the first line is not \"" + std::string(kHeader) + "\"";
        return false;
    }
    Key* current = nullptr;
    unsigned long long keys = 0, values = 0;
    bool ended = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string where = "line " + std::to_string(i + 1);
        if (ended) {
            why = where + " follows the end mark";
            return false;
        }
        auto f = SplitFields(line);
        if (f[0] == "K" && f.size() <= 2) {  // the root's line may lose its blank to an editor
            std::string path;
            std::vector<std::string> parts;
            if ((f.size() == 2 && !Unescape(f[1], path)) || !SplitPath(path, parts)) {
                why = where + " holds a bad key name";
                return false;
            }
            EnsureKeyChain(h, path);
            std::string display;
            for (const auto& p : parts) display = Join(display, p);
            current = &h[Fold(display)];
            ++keys;
        } else if (f[0] == "V" && (f.size() == 3 || f.size() == 4)) {
            unsigned long long type;
            Value v;
            if (!current || !ParseNumber(f[1], type) || type > 0xFFFFFFFFull ||
                !Unescape(f[2], v.name) || (f.size() == 4 && !Unescape(f[3], v.data))) {
                why = where + " holds a bad value";
                return false;
            }
            v.type = static_cast<DWORD>(type);
            if (Value* old = FindValue(*current, v.name)) {
                *old = v;
            } else {
                current->values.push_back(std::move(v));
            }
            ++values;
        } else if (f[0] == "END" && f.size() == 3) {
            unsigned long long k, n;
            if (!ParseNumber(f[1], k) || !ParseNumber(f[2], n) || k != keys || n != values) {
                why = where + ": the counts of the end mark do not match";
                return false;
            }
            ended = true;
        } else {
            why = where + " is not understood";
            return false;
        }
    }
    if (!ended) {
        why = "the end mark is missing";
        return false;
    }
    return true;
}

std::string FormatHive(const Hive& h) {
    std::string out = std::string(kHeader) + "\n";
    size_t keys = 0, values = 0;
    for (const auto& [folded, key] : h) {
        (void)folded;
        out += "K ";
        Escape(key.path, out);
        out += '\n';
        ++keys;
        for (const auto& v : key.values) {
            out += "V " + std::to_string(v.type) + " ";
            Escape(v.name, out);
            out += ' ';
            Escape(v.data, out);
            out += '\n';
            ++values;
        }
    }
    out += "END " + std::to_string(keys) + " " + std::to_string(values) + "\n";
    return out;
}

// ---------------------------------------------------------------- files ---

std::mutex gMutex;  // guards the handle table and the reporter
ProblemReporter gReporter;
std::atomic<bool> gFailBeforeRename{false};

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

std::string HivePath(int hive) { return StoreFolder() + kHiveNames[hive] + ".zvreg"; }

// Reads a whole file; false with errno set on failure (ENOENT included).
bool ReadWhole(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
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

// Keeps a damaged store file for the user under a new name and reports it.
// False when it could not be moved: then it must not be written over.
bool SetAside(const std::string& path, const std::string& why) {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    std::string target = path + ".damaged-" + stamp;
    for (int n = 1; ::access(target.c_str(), F_OK) == 0; ++n)
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) == 0) {
        Report("Registry store \"" + path + "\" is damaged (" + why + "); it was kept as \"" +
               target + "\" and the hive starts empty.");
        return true;
    }
    Report("Registry store \"" + path + "\" is damaged (" + why +
           ") and could not be set aside (" + std::strerror(errno) + "); it is left unchanged.");
    return false;
}

class HiveLock {
public:
    explicit HiveLock(int hive) {
        std::string folder = StoreFolder();
        if (!MakeFolders(folder)) {
            code_ = CodeOfErrno(errno);
            return;
        }
        std::string path = folder + kHiveNames[hive] + ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            code_ = CodeOfErrno(errno);
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                code_ = CodeOfErrno(errno);
                return;
            }
        }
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
LONG LoadHive(int hive, Hive& h, bool locked) {
    std::string path = HivePath(hive);
    std::string text;
    h.clear();
    h.emplace("", Key{});
    if (!ReadWhole(path, text)) return errno == ENOENT ? ERROR_SUCCESS : CodeOfErrno(errno);
    std::string why;
    if (ParseHive(text, h, why)) return ERROR_SUCCESS;
    h.clear();
    h.emplace("", Key{});
    if (locked) return SetAside(path, why) ? ERROR_SUCCESS : kDamagedKept;
    HiveLock lock(hive);
    if (lock.Code() != ERROR_SUCCESS) {
        Report("Registry store \"" + path + "\" is damaged (" + why + ") and is read as empty.");
        return ERROR_SUCCESS;
    }
    // Look again under the lock: another process may have replaced it meanwhile.
    LONG rc = LoadHive(hive, h, true);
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

LONG WriteHive(int hive, const Hive& h) {
    std::string folder = StoreFolder();
    std::string path = HivePath(hive);
    RemoveStaleTemporaryFiles(folder, hive);
    std::string tmpl = folder + "." + kHiveNames[hive] + ".zvreg.XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return CodeOfErrno(errno);
    std::string text = FormatHive(h);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            return CodeOfErrno(e);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        return CodeOfErrno(e);
    }
    if (gFailBeforeRename.load()) {
        ::unlink(tmpl.c_str());
        return ERROR_REGISTRY_IO_FAILED;
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        return CodeOfErrno(e);
    }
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
LONG Modify(int hive, F change) {
    HiveLock lock(hive);
    if (lock.Code() != ERROR_SUCCESS) return lock.Code();
    Hive h;
    LONG rc = LoadHive(hive, h, true);
    if (rc != ERROR_SUCCESS) return rc;
    bool changed = false;
    rc = change(h, changed);
    if (rc != ERROR_SUCCESS || !changed) return rc;
    return WriteHive(hive, h);
}

// -------------------------------------------------------------- handles ---

struct Handle {
    int hive;
    std::string folded;  // folded key path
    DWORD access;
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
        out = Handle{hive, "", KEY_ALL_ACCESS};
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

namespace test_hooks {
void SetFailBeforeRename(bool fail) { gFailBeforeRename = fail; }
}  // namespace test_hooks

LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    Handle base;
    if (!Resolve(root, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    std::string folded;
    if (!SubPath(base, subKey, parts, folded)) return ERROR_INVALID_PARAMETER;
    Hive h;
    LONG rc = LoadHive(base.hive, h, false);
    if (rc != ERROR_SUCCESS) return rc;
    if (!h.count(base.folded)) return ERROR_KEY_DELETED;
    if (!h.count(folded)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(Handle{base.hive, folded, access});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result,
                    bool* created) {
    if (!result) return ERROR_INVALID_PARAMETER;
    Handle base;
    if (!Resolve(root, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    std::string folded;
    if (!SubPath(base, subKey, parts, folded)) return ERROR_INVALID_PARAMETER;
    bool isNew = false;
    LONG rc = Modify(base.hive, [&](Hive& h, bool& changed) -> LONG {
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
    *result = NewHandle(Handle{base.hive, folded, access});
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (RootHive(key) >= 0) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> g(gMutex);
    return gHandles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const std::string& valueName, DWORD* type, std::uint8_t* data,
                     DWORD* size) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    Hive h;
    LONG rc = LoadHive(hd.hive, h, false);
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

LONG RegSetValueEx(HKEY key, const std::string& valueName, DWORD type, const std::uint8_t* data,
                   DWORD size) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    return Modify(hd.hive, [&](Hive& h, bool& changed) -> LONG {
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

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type,
                  DWORD* dataSize) {
    Handle hd;
    if (!Resolve(key, hd)) return ERROR_INVALID_HANDLE;
    if (!(hd.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    Hive h;
    LONG rc = LoadHive(hd.hive, h, false);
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
    return Modify(hd.hive, [&](Hive& h, bool& changed) -> LONG {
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
    return Modify(hd.hive, [&](Hive& h, bool& changed) -> LONG {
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
