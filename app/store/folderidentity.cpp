/*
 * Tells by device and inode whether one folder lies inside another, and turns stored site paths
 * and picture addresses into files of the site. FolderWithin compares paths as text when the outer
 * folder is absent. Otherwise it walks up from the nearest existing folder of `inner`, along its
 * canonical path, comparing each folder's identity with that of `outer`. ResolvedFolder gives a
 * real root ending in "/", which ResolveSiteFile uses as a prefix. SiteFileOfAddress only builds a
 * path; whether it lies in the site is ResolveSiteFile's test.
 */
#include "app/store/folderidentity.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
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
    // When the path cannot be made absolute, it is cleaned as given.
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
        // The '/' check keeps "/site2/x" out of "/site": the prefix matches, but the next
        // character is '2'.
        return i == out || out == "/" ||
               (i.size() > out.size() && i.compare(0, out.size(), out) == 0 && i[out.size()] == '/');
    }
    // From the nearest existing folder of `inner` up to the file system's
    // root, through the resolved path, each folder by its identity.
    fs::path p = Absolute(inner);
    std::error_code ec;
    while (!fs::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
    fs::path real = fs::canonical(p, ec);
    // If the path cannot be resolved, its lexical form is walked instead.
    if (ec) real = p;
    while (true) {
        struct stat st {};
        // The device and inode match even when a link or a second mount reaches the folder.
        if (::stat(real.c_str(), &st) == 0 && st.st_dev == o.st_dev && st.st_ino == o.st_ino) return true;
        // The parent of "/" is "/" itself, which ends the walk.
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
    // The trailing "/" makes the prefix test in ResolveSiteFile compare whole folder names:
    // "/srv/site/" is no prefix of "/srv/site2/a.gif".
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
        // An empty path is reported as ENOENT without calling realpath; otherwise errno is the one
        // realpath set.
        sWhy = "Cannot read " + sPath + ": " + std::strerror(sPath.empty() ? ENOENT : errno);
        return false;
    }
    if (sSiteRealRoot.empty() || real.compare(0, sSiteRealRoot.size(), sSiteRealRoot) != 0) {
        sWhy = "The file " + sPath + " lies outside the site's folder " + sSiteRealRoot + " and is not read.";
        return false;
    }
    struct stat st {};
    // A folder, device or link to one below the site is refused as well.
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        sWhy = "The file " + sPath + " is not a regular file and is not read.";
        return false;
    }
    sReal = std::move(real);
    return true;
}

bool HasAddressScheme(const std::string& sAddress) {
    const std::size_t colon = sAddress.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(sAddress[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(sAddress[i]);
        // "a.gif?x:1" has no scheme, because '?' comes before the colon.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool IsLocalAddress(const std::string& sAddress) {
    // Without a scheme, the address is local unless it starts with "//", which names a host.
    if (!HasAddressScheme(sAddress)) return sAddress.rfind("//", 0) != 0;
    return ::strncasecmp(sAddress.c_str(), "file:", 5) == 0;
}

std::string SiteFileOfAddress(const std::string& sAddress, const std::string& sSiteRealRoot) {
    // The query and fragment are cut before decoding, so an escaped "%3F" stays part of the file
    // name.
    std::string a = sAddress.substr(0, sAddress.find_first_of("?#"));
    // A file: address of this computer names its path from the root of the
    // file system; one of another host names no file of the site.
    bool absolute = false;
    if (IsLocalAddress(a) && HasAddressScheme(a)) {
        a.erase(0, 5);
        if (a.rfind("//", 0) == 0) {
            const std::size_t slash = a.find('/', 2);
            const std::string host = a.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && ::strcasecmp(host.c_str(), "localhost") != 0) return {};
            a = slash == std::string::npos ? std::string() : a.substr(slash);
        }
        if (a.empty() || a[0] != '/') return {};
        absolute = true;
    }
    // A scheme or a host ("//host/x") names no file of the site.
    if (!IsLocalAddress(a) || sSiteRealRoot.empty()) return {};
    std::string path;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // Only a well-formed %XX is decoded ("a%20b.gif" gives "a b.gif"); a lone "%" or "%zz"
        // stays as written.
        if (a[i] == '%' && i + 2 < a.size() && hex(a[i + 1]) >= 0 && hex(a[i + 2]) >= 0) {
            path += static_cast<char>(hex(a[i + 1]) * 16 + hex(a[i + 2]));
            i += 2;
        } else {
            path += a[i];
        }
    }
    // A NUL would end the path early: no such file.
    if (path.find('\0') != std::string::npos) return {};
    // A file: address keeps its own path, without the site's root.
    if (absolute) return path;
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    if (path.empty()) return {};
    return sSiteRealRoot + path;
}

}  // namespace store
