/*
 * Writes and copies the files of the documentation site below an HTML root, and admits only plain
 * relative names that cannot reach outside it. A new page is written in place. An old page whose
 * bytes already match is left alone. Any other old page, and every copied site file, goes to a
 * ".zvtmp-" file beside its target and is renamed over it. RemoveLeftovers deletes such
 * temporaries and "zvfolderindex.htm" files from the tree. StoppedWriteOf recognises, from the
 * error text ErrnoText builds, a failure that would stop the run.
 */
#include "app/website/sitefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/store/folderidentity.h"
#include "platform/core/sitefile.h"
#include "platform/core/systemerror.h"

namespace fs = std::filesystem;

namespace website {

// A fixed list of picture file names, built once on first call and returned by reference.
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

// Reads errno at call time, so callers call it straight after the failing call; the ": <system
// text>" ending is what StoppedWriteOf matches.
std::string ErrnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + zv::SystemErrorText(errno);
}

// Whether the file holds exactly these bytes: one of another size is not
// even read.
bool SameContent(const std::string& path, std::string_view text) {
    // Any failure to open, a size that differs, or a failed read counts as "not the same", so the
    // caller writes the page again.
    zv::SiteFile file(path, static_cast<long long>(text.size()), /*bNoFollow=*/true);
    std::string bytes;
    return file.Ok() && file.Size() == static_cast<long long>(text.size()) && file.ReadAll(bytes) &&
           bytes == text;
}

}  // namespace

// Matches the error's ending against the text of each of four codes. For example, "Cannot write
// /h/a.htm: " followed by ENOSPC's text gives StoppingWriteNumber(ENOSPC); any other ending gives
// 0.
long StoppedWriteOf(std::string_view sError) {
    for (const int err : {ENOSPC, EFBIG, EROFS, EIO}) {
        const std::string words = ": " + zv::SystemErrorText(err);
        if (sError.size() >= words.size() && sError.substr(sError.size() - words.size()) == words)
            return zv::StoppingWriteNumber(err);
    }
    return 0;
}

bool FoldersOverlap(const std::string& a, const std::string& b) {
    return store::FoldersOverlap(a, b);
}

// "a/b.htm" passes. "", "/a", "a/", "a//b", "./a", "a/../b" and any name holding a NUL fail. The
// loop ends once start passes the size after the last part.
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

namespace {

bool WriteAllText(int fd, std::string_view text, std::string& sError, const std::string& target) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only part of the buffer, so the loop advances by n; an interrupted call
        // is retried.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            sError = ErrnoText("Cannot write", target);
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

bool CopyAll(int to, int from, std::string& sError, const std::string& target, const std::string& source) {
    // A 64 KiB buffer on the stack; a read of 0 bytes ends the copy as success.
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            sError = ErrnoText("Cannot read", source);
            return false;
        }
        if (n == 0) return true;
        if (!WriteAllText(to, std::string_view(buf, size_t(n)), sError, target)) return false;
    }
}

// close always runs, but its failure becomes the error only when the write had succeeded, so the
// first error's text is kept.
bool CloseChecked(int fd, bool ok, std::string& sError, const std::string& target) {
    if (::close(fd) != 0 && ok) {
        sError = ErrnoText("Cannot write", target);
        return false;
    }
    return ok;
}

// Writes the target through ".zvtmp-" + its name beside it, renamed over it;
// the temporary file is gone again whatever failed.
template <class Write>
bool ReplaceThroughTemporary(const std::string& target, std::string& sError, Write write) {
    // "/h/HTML/a/p.htm" gives "/h/HTML/a/.zvtmp-p.htm", in the target's own folder, so the rename
    // stays in one folder.
    const size_t slash = target.rfind('/');
    const std::string temp = target.substr(0, slash + 1) + ".zvtmp-" + target.substr(slash + 1);
    // O_TRUNC clears a temporary left by an earlier failed run; O_NOFOLLOW refuses a link placed
    // under that name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        sError = ErrnoText("Cannot write", target);
        return false;
    }
    bool ok = CloseChecked(fd, write(fd), sError, target);
    // rename replaces the target in one step, so readers see the old file or the new one, never a
    // partial one.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        sError = ErrnoText("Cannot replace", target);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

bool WriteSiteFile(const std::string& sHtmlRoot, const std::string& sRelPath, std::string_view text,
                   std::string& sError) {
    if (!IsPlainRelativePath(sRelPath)) {
        sError = "The page name " + sRelPath + " would lie outside the documentation site.";
        return false;
    }
    const std::string target = sHtmlRoot + sRelPath;
    // A page that is not there yet is written in place: there is no old
    // page to keep, and a failed write leaves nothing behind.
    const int direct = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (direct >= 0) {
        if (CloseChecked(direct, WriteAllText(direct, text, sError, target), sError, target)) return true;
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
    return ReplaceThroughTemporary(target, sError,
                                   [&](int fd) { return WriteAllText(fd, text, sError, target); });
}

// Copies never compare contents and always go through the temporary, so an existing copy is
// replaced every time.
bool CopySiteFile(const std::string& sHtmlRoot, const std::string& sRelPath, const std::string& sSource,
                  const std::string& sSiteRealRoot, std::string& sError) {
    if (!IsPlainRelativePath(sRelPath)) {
        sError = "The file name " + sRelPath + " would lie outside the documentation site.";
        return false;
    }
    // Only a file of the site: neither "..", nor a link, nor a path of
    // another folder reaches past it.
    std::string real;
    if (!store::ResolveSiteFile(sSource, sSiteRealRoot, real, sError)) return false;
    zv::SiteFile from(real, zv::SiteFile::kAnySize, /*bNoFollow=*/true);
    if (!from.Ok()) {
        // A refusal for not being a regular file, or for being one of the run's own files, gets
        // its own words; any other failure reports the system error.
        if (from.Refused() == zv::SiteFile::Refusal::NotRegular)
            sError = "The file " + sSource + " is not a regular file and is not copied.";
        else if (from.Refused() == zv::SiteFile::Refusal::OwnFile)
            sError = from.Why();
        else
            sError = "Cannot read " + sSource + ": " + zv::SystemErrorText(from.Errno());
        return false;
    }
    const std::string target = sHtmlRoot + sRelPath;
    // The copy reads from the descriptor already opened and checked above, not from the path
    // again.
    return ReplaceThroughTemporary(
        target, sError, [&](int fd) { return CopyAll(fd, from.Descriptor(), sError, target, sSource); });
}

// Walks the whole tree and returns how many files it removed. A walk error ends the walk quietly,
// and a failed remove is only not counted.
long RemoveLeftovers(const std::string& sHtmlRoot) {
    long removed = 0;
    std::error_code ec;
    // Links to folders are not followed (the iterator's default).
    fs::recursive_directory_iterator it(sHtmlRoot, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind with position 0 is a prefix test for ".zvtmp-".
        if (name.rfind(".zvtmp-", 0) != 0 && name != "zvfolderindex.htm") continue;
        std::error_code kind;
        // is_directory follows links, so a link to a folder is not skipped here and only the link
        // itself is removed.
        if (it->is_directory(kind) && !it->is_symlink(kind)) continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

// Trailing slashes are dropped, and "" means the root itself. "a/b/" makes root+"a" and then
// root+"a/b", one level at a time.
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
        // No further slash means the last level has been made.
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return true;
}

}  // namespace website
