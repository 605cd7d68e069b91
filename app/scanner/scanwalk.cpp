#include "app/scanner/scanwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/scanner/analysers/textread.h"
#include "app/scanner/carryover/carryover.h"
#include "app/store/errorlog.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/scanstate.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"

namespace modScanning {

using modFileAnalysis::CharCount;

namespace {
constexpr std::size_t kMaxNameChars = 255;  // FileStructure.FileName
constexpr std::size_t kMaxExtChars = 50;    // FileStructure.FileExt

// Logged only, under the file analyser: the scan run tells the user once that
// its walk failed.
constexpr const char* kModule = "modFileAnalysis";

// An entry passed over is only logged: a site with many broken links must not
// bring up a message box for each.
void LogSkippedEntry(const std::string& path, long number, const std::string& why) {
    modMain::LogError(kModule, "ScanDirList (" + path + ")", number, why);
}

long ErrnoNumber(int e) {
    switch (e) {
        case ENOENT:
            return zv::err::kPathNotFound;
        case EACCES:
        case EPERM:
            return zv::err::kPermissionDenied;
        default:
            return zv::err::kPathNotFound;
    }
}

// The order in which Windows' file system lists a folder: names
// compared letter by letter in upper case (so "_" sorts after the letters).
bool NameLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

class Walker {
public:
    Walker(db::Connection& cn, long siteId, long rootLength, store::IProgress& progress,
           const WalkLimits& limits)
        : siteId_(siteId),
          rootLength_(rootLength),
          progress_(progress),
          limits_(limits),
          folderRow_(cn.Prepare("INSERT INTO [FileStructure] ([SiteID], [Filename], [ParentID], [FullURL], "
                                "[IsFolder], [FolderLevel], [RelationalURL], [Description]) "
                                "VALUES (?, ?, ?, ?, -1, ?, ?, '')")),
          fileRow_(
              cn.Prepare("INSERT INTO [FileStructure] ([SiteID], [Filename], [FileExt], [FileSize], "
                         "[ParentID], [FullURL], [IsFolder], [FolderLevel], [RelationalURL], [Description]) "
                         "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, '')")),
          cn_(cn) {}

    // The folder and its sub-folders, depth first; false when the folder
    // itself could not be listed.
    bool Walk(const std::string& folder, int level, long parentId) {
        std::vector<Folder> stack{{folder, ShownRelative(folder), level, parentId}};
        bool first = true, firstListed = true;
        while (!stack.empty()) {
            Folder p = std::move(stack.back());
            stack.pop_back();
            std::vector<Folder> subs;
            bool listed = ListFolder(p, subs);
            if (first)
                firstListed = listed;
            else if (!listed)
                ++unlisted_;
            first = false;
            for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(std::move(*it));
        }
        return firstListed;
    }

    // Folders below the first one that could not be listed.
    long Unlisted() const { return unlisted_; }

private:
    // A folder to list: its path in the file system's bytes, and its place
    // below the root as it is stored and shown.
    struct Folder {
        std::string path, relative;
        int level;
        long parentId;
    };
    // A name as it is stored and shown: a Windows-1252 name decoded, and
    // control and bidirectional characters written visibly, so that no name
    // reads as another.
    static std::string ShownName(const std::string& raw) {
        return modMain::EscapeControls(modFileAnalysis::DecodeName(raw));
    }
    // The place below the root of a folder the walk starts from.
    std::string ShownRelative(const std::string& folder) const {
        return ShownName(store::ReturnRelationalURL(folder, rootLength_));
    }

    static bool IsOneOf(const struct stat& st, const std::vector<std::pair<dev_t, ino_t>>& files) {
        for (const auto& [dev, ino] : files)
            if (st.st_dev == dev && st.st_ino == ino) return true;
        return false;
    }
    // The program's own folder (the documentation folder) is no part of the
    // site, wherever it lies.
    bool IsExcluded(const struct stat& st) const { return IsOneOf(st, limits_.excludedFolders); }
    // A link whose target lies outside the site root.
    bool LeavesSite(const std::string& full) const {
        if (limits_.rootRealPath.empty()) return false;
        char* real = ::realpath(full.c_str(), nullptr);
        if (!real) return true;
        const std::string target(real);
        std::free(real);
        return target.compare(0, limits_.rootRealPath.size(), limits_.rootRealPath) != 0;
    }

    bool ListFolder(const Folder& at, std::vector<Folder>& subs) {
        const std::string& folder = at.path;
        const int level = at.level;
        const long parentId = at.parentId;
        std::vector<std::string> names;
        // The folder stays open while its entries are looked at: looking an
        // entry up by its name in it spares resolving the whole path each time.
        struct Closer {
            DIR* d = nullptr;
            ~Closer() {
                if (d) ::closedir(d);
            }
        } listing;
        {
            DIR* dir = ::opendir(folder.c_str());
            if (!dir) {
                int e = errno;
                LogSkippedEntry(folder, ErrnoNumber(e),
                                std::string("Cannot list the folder: ") + std::strerror(e));
                return false;
            }
            errno = 0;
            while (dirent* d = ::readdir(dir)) {
                if (d->d_name[0] == '.') continue;  // hidden, "." and ".."
                names.emplace_back(d->d_name);
            }
            int e = errno;
            listing.d = dir;
            if (e != 0) {
                LogSkippedEntry(folder, ErrnoNumber(e),
                                std::string("Cannot list the folder: ") + std::strerror(e));
                return false;
            }
        }
        std::sort(names.begin(), names.end(), NameLess);
        const int dirFd = ::dirfd(listing.d);
        const std::string& relative = at.relative;
        // Log entries show the path as its rows do.
        const std::string shownFolder = folder.substr(0, static_cast<size_t>(rootLength_)) + relative;

        for (const std::string& rawName : names) {
            // The file system's bytes open the entry; its rows hold the name
            // as it is shown.
            const std::string full = folder + rawName;
            const std::string name = ShownName(rawName);
            const std::string shown = shownFolder + name;
            const char* const entry = rawName.c_str();
            struct stat st {};
            if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                LogSkippedEntry(shown, ErrnoNumber(errno),
                                std::string("Entry skipped: ") + std::strerror(errno));
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                if (::fstatat(dirFd, entry, &st, 0) != 0) {
                    LogSkippedEntry(shown, zv::err::kFileNotFound, "Broken link skipped");
                    continue;
                }
                if (S_ISDIR(st.st_mode)) {
                    LogSkippedEntry(shown, zv::err::kPathNotFound, "Link to a folder not followed");
                    continue;
                }
                if (S_ISREG(st.st_mode) && LeavesSite(full)) {
                    LogSkippedEntry(shown, zv::err::kPathNotFound,
                                    "Link to a file outside the site not followed");
                    continue;
                }
            }
            if (S_ISREG(st.st_mode) && IsOneOf(st, limits_.projectFile)) {
                LogSkippedEntry(
                    shown, zv::err::kPathFileAccessError,
                    "The project file itself, linked into the site: it is no part of the site, is "
                    "not recorded and is never read");
                continue;
            }
            if (S_ISDIR(st.st_mode) && IsExcluded(st)) {
                LogSkippedEntry(shown, zv::err::kPathNotFound,
                                "The documentation folder is no part of the site");
                continue;
            }
            const bool isFolder = S_ISDIR(st.st_mode);
            if (!isFolder && !S_ISREG(st.st_mode)) continue;  // FIFO, socket, device
            if (isFolder && rawName == "_vti_cnf") continue;
            if (CharCount(name) > kMaxNameChars) {
                LogSkippedEntry(shown, zv::err::kFieldTooSmall,
                                "Name longer than " + std::to_string(kMaxNameChars) + " characters skipped");
                continue;
            }
            try {
                if (isFolder) {
                    progress_.SetItemGroup(relative + name);
                    progress_.Yield();
                    const std::string path = full + "/";
                    folderRow_.Execute({siteId_, name, parentId, path, level, relative});
                    subs.push_back({path, relative + name + "/", level + 1,
                                    static_cast<long>(cn_.LastInsertId())});
                } else {
                    progress_.SetCurrentItem(name);
                    progress_.Yield();
                    std::string bare = name;
                    const std::string ext = store::GetFileExtention(bare);
                    if (CharCount(ext) > kMaxExtChars) {
                        LogSkippedEntry(
                            full, zv::err::kFieldTooSmall,
                            "Extension longer than " + std::to_string(kMaxExtChars) + " characters skipped");
                        continue;
                    }
                    fileRow_.Execute({siteId_, name, ext, static_cast<double>(st.st_size), parentId, full,
                                      level, relative});
                }
            } catch (const std::exception& e) {
                // A value its column refuses costs only this entry; any other
                // failure of the project database ends the walk.
                if (zv::ErrorNumber(e) != zv::err::kFieldTooSmall) throw;
                LogSkippedEntry(shown, zv::ErrorNumber(e), zv::ErrorDescription(e));
            }
        }
        return true;
    }

    long siteId_;
    long rootLength_;
    store::IProgress& progress_;
    const WalkLimits& limits_;
    long unlisted_ = 0;
    db::Statement folderRow_, fileRow_;
    db::Connection& cn_;
};

}  // namespace

WalkLimits WalkLimits::For(const std::string& sRootFolder, const std::string& sDocumentationFolder,
                           const store::Project& project) {
    WalkLimits limits;
    // The recorded documentation folder, and the folder that holds the open
    // project file: a folder changed in the project's properties leaves the
    // file where it was, and the program's own files are never site files.
    std::vector<std::string> own{sDocumentationFolder, project.Folder()};
    for (const auto& folder : own) {
        struct stat st {};
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            limits.excludedFolders.emplace_back(st.st_dev, st.st_ino);
    }
    const std::string& projectFile = project.DatabasePath();
    struct stat file {};
    if (!projectFile.empty() && ::stat(projectFile.c_str(), &file) == 0 && S_ISREG(file.st_mode))
        limits.projectFile.emplace_back(file.st_dev, file.st_ino);
    if (char* real = ::realpath(sRootFolder.c_str(), nullptr)) {
        limits.rootRealPath = real;
        std::free(real);
        if (limits.rootRealPath.empty() || limits.rootRealPath.back() != '/') limits.rootRealPath += '/';
    }
    return limits;
}

bool ScanDirList(db::Connection& cn, long lSiteID, const std::string& sFolder, int lLevel, long lParentID,
                 long lRootLength, store::IProgress& progress, WalkLimits& limits) {
    try {
        Walker walker(cn, lSiteID, lRootLength, progress, limits);
        const bool listed = walker.Walk(sFolder, lLevel, lParentID);
        limits.unlistedFolders += walker.Unlisted();
        return listed;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "ScanDirList", e);
        return false;
    }
}

bool ScanFileStructure(db::Connection& cn, long lSiteID, const std::string& sRootFolder, long lRootID,
                       store::IProgress& progress, WalkLimits& limits) {
    bool listed = false;
    try {
        progress.SetProgressDescriptionVisible(false);
        progress.SetProgressVisible(false);
        progress.SetItemTextsVisible(true);
        progress.SetDescription("Please wait while the filestructure of your website is being scanned.");
        listed = ScanDirList(cn, lSiteID, sRootFolder, 1, lRootID, static_cast<long>(sRootFolder.size()),
                             progress, limits);
        progress.SetItemTextsVisible(false);
        progress.SetProgressDescription("Filestructure scanned...");
        progress.SetProgressDescriptionVisible(true);
        progress.SetProgressVisible(true);
        progress.Yield();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "ScanFileStructure", e);
    }
    return listed;
}

void InsertFiletypesToBeAnalyzed(db::Connection& cn, long lSiteID) {
    static const std::pair<const char*, long> kDefaults[] = {
        {"", 0},     {"ASP", 1}, {"INC", 1}, {"JS", 1},  {"HTM", 2},
        {"HTML", 2}, {"GIF", 3}, {"JPG", 3}, {"BMP", 3}, {"MDB", 4},
    };
    try {
        db::Statement ins =
            cn.Prepare("INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) VALUES (?, ?, ?)");
        for (const auto& [ext, type] : kDefaults) ins.Execute({lSiteID, ext, type});
    } catch (const std::exception& e) {
        if (db::WritingStopped(cn, e)) throw;  // the walk ends; its caller tells why
        modMain::LogError(kModule, "InsertFiletypesToBeAnalyzed", e);
    }
}

namespace {

// Tells once of the folders a walk could not list. Their descriptions stay
// in the earlier scans of a rescan, for the next scan that reads them; a new
// project has none to keep.
void TellUnlistedFolders(db::Connection& cn, long lSiteID, long count, const modScans::TextPairing& pairing) {
    bool bEarlierScans = false;
    try {
        bEarlierScans = !modScans::CompleteScans(cn, pairing, lSiteID).empty();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AddNewSite", e);
    }
    const bool one = count == 1;
    zv::ShowMessage(std::to_string(count) + (one ? " folder" : " folders") + " of the site could not be read and " +
                        (one ? "is" : "are") + " missing from this scan; " +
                        modMain::SendToErrorLog("", one ? " names it" : " names them") + "." +
                        (bEarlierScans ? "\n\nTheir descriptions are kept for the next scan that reads them." : ""),
                    zv::MsgIcon::Exclamation);
}

}  // namespace

long AddNewSite(const store::Project& project, const std::string& sProjectName,
                std::string& sDocumentationFolder, std::string& sRootFolder, store::IProgress& progress,
                const modScans::TextPairing* pairing) {
    try {
        // Stored whole: the project is read later from any working folder.
        sDocumentationFolder = store::EnsureFolder(store::NormalProjectPath(sDocumentationFolder));
        sRootFolder = store::EnsureFolder(store::NormalProjectPath(sRootFolder));
        WalkLimits limits = WalkLimits::For(sRootFolder, sDocumentationFolder, project);
        db::Connection cn;
        project.Open(cn);
        db::Transaction tx(cn);
        const double lastScanned = modMain::GetTimeStamp();
        const double created = modMain::GetTimeStamp();
        cn.Execute(
            "INSERT INTO [Sites] ([SiteIdentifier], [DocumentationFolder], [SiteFolder], [LastScanned], "
            "[Created], [ScanComplete]) VALUES (?, ?, ?, ?, ?, 0)",
            {sProjectName, sDocumentationFolder, sRootFolder, lastScanned, created});
        const long site = static_cast<long>(cn.LastInsertId());
        cn.Execute(
            "INSERT INTO [Filestructure] ([SiteID], [FileName], [ParentID], [IsFolder], [FolderLevel], "
            "[FullURL], [RelationalURL], [Description]) VALUES (?, ?, 0, -1, 0, ?, '', '')",
            {site, sProjectName, sRootFolder});
        const long rootId = static_cast<long>(cn.LastInsertId());
        if (!ScanFileStructure(cn, site, sRootFolder, rootId, progress, limits)) return 0;  // rolled back
        InsertFiletypesToBeAnalyzed(cn, site);
        tx.Commit();
        if (limits.unlistedFolders > 0)
            TellUnlistedFolders(cn, site, limits.unlistedFolders,
                                pairing ? *pairing : modFileAnalysis::RescanPairing());
        return site;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AddNewSite", e);
        return 0;
    }
}

}  // namespace modScanning
