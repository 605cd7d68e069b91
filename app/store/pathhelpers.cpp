#include "app/store/pathhelpers.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/store/modMain.h"

namespace modScanning {

std::string EnsureFolder(const std::string& path) {
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

std::string ReturnRelationalURL(const std::string& folder, long rootLength) {
    if (rootLength < 0) {
        modMain::LogError("modScanning", "ReturnRelationalURL", 5, "Invalid procedure call or argument");
        return {};
    }
    if (static_cast<size_t>(rootLength) >= folder.size()) return {};
    return folder.substr(static_cast<size_t>(rootLength));
}

std::string GetFileExtention(std::string& name) {
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

}  // namespace modScanning

namespace store {

namespace {

namespace fs = std::filesystem;

fs::path Resolved(const std::string& p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(fs::path(p), ec), ec);
    if (ec) r = fs::absolute(fs::path(p)).lexically_normal();
    std::string s = r.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

bool PathInside(const fs::path& inner, const fs::path& outer) {
    const std::string i = inner.string(), o = outer.string();
    if (i == o || o == "/") return true;
    return i.size() > o.size() && i.compare(0, o.size(), o) == 0 && i[o.size()] == '/';
}

// Whether `outer` is `inner` or one of its existing parents, by identity.
bool SameFolderAbove(const fs::path& inner, const fs::path& outer) {
    struct stat so {};
    if (::stat(outer.c_str(), &so) != 0 || !S_ISDIR(so.st_mode)) return false;
    for (fs::path p = inner;; p = p.parent_path()) {
        struct stat sp {};
        if (::stat(p.c_str(), &sp) == 0 && sp.st_dev == so.st_dev && sp.st_ino == so.st_ino) return true;
        if (p == p.parent_path() || p.empty()) return false;
    }
}

}  // namespace

bool FoldersOverlap(const std::string& a, const std::string& b) {
    const fs::path ra = Resolved(a), rb = Resolved(b);
    return PathInside(ra, rb) || PathInside(rb, ra) || SameFolderAbove(ra, rb) || SameFolderAbove(rb, ra);
}

}  // namespace store
