#include "app/store/folderidentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace store {

namespace {

// The path made absolute and lexically clean, without a trailing "/".
fs::path Absolute(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(fs::path(p), ec);
    if (ec) a = fs::path(p);
    a = a.lexically_normal();
    std::string s = a.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

}  // namespace

bool FolderWithin(const std::string& inner, const std::string& outer) {
    struct stat o {};
    if (inner.empty() || outer.empty() || ::stat(outer.c_str(), &o) != 0 || !S_ISDIR(o.st_mode)) {
        // Nothing lies inside a folder that is not there; compare the paths.
        const std::string i = Absolute(inner).string(), out = Absolute(outer).string();
        return i == out || out == "/" ||
               (i.size() > out.size() && i.compare(0, out.size(), out) == 0 && i[out.size()] == '/');
    }
    // From the nearest existing folder of `inner` up to the file system's
    // root, through the resolved path, each folder by its identity.
    fs::path p = Absolute(inner);
    std::error_code ec;
    while (!fs::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
    fs::path real = fs::canonical(p, ec);
    if (ec) real = p;
    while (true) {
        struct stat st {};
        if (::stat(real.c_str(), &st) == 0 && st.st_dev == o.st_dev && st.st_ino == o.st_ino) return true;
        if (!real.has_parent_path() || real.parent_path() == real) return false;
        real = real.parent_path();
    }
}

bool FoldersOverlap(const std::string& a, const std::string& b) {
    return FolderWithin(a, b) || FolderWithin(b, a);
}

std::string ResolvedFolder(const std::string& sFolder) {
    if (sFolder.empty()) return {};
    char* real = ::realpath(sFolder.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

bool ResolveSiteFile(const std::string& sPath, const std::string& sSiteRealRoot, std::string& sReal,
                     std::string& sWhy) {
    sReal.clear();
    std::string real;
    if (char* r = sPath.empty() ? nullptr : ::realpath(sPath.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    if (real.empty()) {
        sWhy = "Cannot read " + sPath + ": " + std::strerror(sPath.empty() ? ENOENT : errno);
        return false;
    }
    if (sSiteRealRoot.empty() || real.compare(0, sSiteRealRoot.size(), sSiteRealRoot) != 0) {
        sWhy = "The file " + sPath + " lies outside the site's folder " + sSiteRealRoot + " and is not read.";
        return false;
    }
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        sWhy = "The file " + sPath + " is not a regular file and is not read.";
        return false;
    }
    sReal = std::move(real);
    return true;
}

}  // namespace store
