#include "app/website/sitefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/pages/pagenames.h"
#include "app/store/pathhelpers.h"

namespace fs = std::filesystem;

namespace website {

std::string GetRootRelation(long lFolderLevel) {
    std::string out;
    for (long i = 2; i <= lFolderLevel; ++i) out += "../";
    return out;
}

std::string OutputFolderOf(std::string_view sRelationalURL) {
    return pages::CleanRelFolder(sRelationalURL);
}

const std::vector<std::string>& ResourcePictures() {
    static const std::vector<std::string> pics = {
        "search.gif",    "index.gif",      "space.gif",     "includes.gif", "redirect.gif",
        "procedure.gif", "closedbook.gif", "openbook.gif",  "folder.gif",   "closedfolder.gif",
        "asp.gif",       "htm.gif",        "gif.gif",       "unknown.gif",  "site.gif",
        "css.gif",       "links.gif",      "form.gif",      "vjp.gif",      "vip.gif",
        "asa.gif",       "image.gif",      "js.gif",        "html.gif",     "sln.gif",
        "mdb.gif",       "function.gif",   "sub.gif",       "tables.gif",   "field.gif",
        "print.gif",     "plus.gif",       "end.gif",       "minus.gif",    "noplusminus.gif",
        "vline.gif",     "pluslast.gif",   "minuslast.gif", "expanded.gif", "collapsed.gif"};
    return pics;
}

namespace {

std::string ErrnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Whether the file holds exactly these bytes.
bool SameContent(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == text.size();
    if (same) {
        std::string buf(text.size(), '\0');
        size_t got = 0;
        while (got < buf.size()) {
            const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        same = got == buf.size() && buf == text;
    }
    ::close(fd);
    return same;
}

}  // namespace

bool FoldersOverlap(const std::string& a, const std::string& b) {
    return store::FoldersOverlap(a, b);
}

bool IsPlainRelativePath(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.back() == '/') return false;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view part = p.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (part.find('\0') != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

bool WriteSiteFile(const std::string& sHtmlRoot, const std::string& sRelPath, std::string_view text,
                   std::string& sError) {
    if (!IsPlainRelativePath(sRelPath)) {
        sError = "The page name " + sRelPath + " would lie outside the documentation site.";
        return false;
    }
    const std::string target = sHtmlRoot + sRelPath;
    auto writeAll = [&](int fd, const std::string& path) {
        const char* data = text.data();
        size_t left = text.size();
        bool ok = true;
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            data += n;
            left -= size_t(n);
        }
        if (!ok) sError = ErrnoText("Cannot write", path);
        if (::close(fd) != 0 && ok) {
            ok = false;
            sError = ErrnoText("Cannot write", path);
        }
        return ok;
    };
    // A page that is not there yet is written in place: there is no old
    // page to keep, and a failed write leaves nothing behind.
    const int direct = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (direct >= 0) {
        if (writeAll(direct, target)) return true;
        ::unlink(target.c_str());
        return false;
    }
    if (errno != EEXIST) {
        sError = ErrnoText("Cannot write", target);
        return false;
    }
    // An old page that already reads exactly so stays as it is: a re-run
    // rewrites only what changed.
    if (SameContent(target, text)) return true;
    // An old page: the new one goes to a temporary name beside it and
    // replaces it whole, so a failed write keeps the old page.
    const size_t slash = target.rfind('/');
    const std::string temp = target.substr(0, slash + 1) + ".zvtmp-" + target.substr(slash + 1);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        sError = ErrnoText("Cannot write", target);
        return false;
    }
    bool ok = writeAll(fd, target);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        sError = ErrnoText("Cannot replace", target);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool MakeSiteFolder(const std::string& sHtmlRoot, const std::string& sRelFolder, std::string& sError) {
    std::string rel = sRelFolder;
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    if (rel.empty()) return true;
    if (!IsPlainRelativePath(rel)) {
        sError = "The folder " + sRelFolder + " would lie outside the documentation site.";
        return false;
    }
    size_t pos = 0;
    while (true) {
        const size_t end = rel.find('/', pos);
        const std::string path = sHtmlRoot + rel.substr(0, end);
        if (::mkdir(path.c_str(), 0755) != 0) {
            const int e = errno;
            struct stat st {};
            // Only a real folder that is already there is harmless.
            if (e != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                errno = e == EEXIST ? ENOTDIR : e;
                sError = ErrnoText("Cannot make the folder", path);
                return false;
            }
        }
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return true;
}

}  // namespace website
