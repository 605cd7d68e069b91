#include "app/scanner/scanwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/scanner/textread.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "app/store/pathhelpers.h"
#include "platform/core/error.h"

namespace modScanning {

using modFileAnalysis::CharCount;

namespace {
constexpr const char* kModule = "modScanning";
constexpr std::size_t kMaxNameChars = 255;  // FileStructure.FileName
constexpr std::size_t kMaxExtChars = 50;    // FileStructure.FileExt

void Log(const std::string& procedure, const std::exception& e) {
    modMain::LogError(kModule, procedure, zv::ErrorNumber(e), zv::ErrorDescription(e));
}

// An entry passed over is only logged: a site with many broken links must not
// bring up a message box for each.
void LogSkippedEntry(const std::string& path, long number, const std::string& why) {
    modMain::LogError("modFileAnalysis", "ScanDirList (" + path + ")", number, why);
}

long ErrnoNumber(int e) {
    switch (e) {
    case ENOENT: return zv::err::kPathNotFound;
    case EACCES:
    case EPERM: return zv::err::kPermissionDenied;
    default: return zv::err::kPathNotFound;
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
    Walker(db::Connection& cn, long siteId, long rootLength, store::IProgress& progress)
        : siteId_(siteId), rootLength_(rootLength), progress_(progress),
          folderRow_(cn.Prepare("INSERT INTO [FileStructure] ([SiteID], [Filename], [ParentID], [FullURL], "
                                "[IsFolder], [FolderLevel], [RelationalURL], [Description]) "
                                "VALUES (?, ?, ?, ?, -1, ?, ?, '')")),
          fileRow_(cn.Prepare("INSERT INTO [FileStructure] ([SiteID], [Filename], [FileExt], [FileSize], "
                              "[ParentID], [FullURL], [IsFolder], [FolderLevel], [RelationalURL], [Description]) "
                              "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, '')")),
          cn_(cn) {}

    // The folder and its sub-folders, depth first; false when the folder
    // itself could not be listed.
    bool Walk(const std::string& folder, int level, long parentId) {
        struct Pending {
            std::string folder;
            int level;
            long parentId;
        };
        std::vector<Pending> stack{{folder, level, parentId}};
        bool first = true, firstListed = true;
        while (!stack.empty()) {
            Pending p = std::move(stack.back());
            stack.pop_back();
            std::vector<std::pair<long, std::string>> subs;
            bool listed = ListFolder(p.folder, p.level, p.parentId, subs);
            if (first) firstListed = listed;
            first = false;
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
                stack.push_back({it->second, p.level + 1, it->first});
        }
        return firstListed;
    }

private:
    bool ListFolder(const std::string& folder, int level, long parentId,
                    std::vector<std::pair<long, std::string>>& subs) {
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
                modMain::LogError(kModule, "ScanDirList", ErrnoNumber(e),
                                  "Cannot list the folder " + folder + ": " + std::strerror(e));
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
                modMain::LogError(kModule, "ScanDirList", ErrnoNumber(e),
                                  "Cannot list the folder " + folder + ": " + std::strerror(e));
                return false;
            }
        }
        std::sort(names.begin(), names.end(), NameLess);
        const int dirFd = ::dirfd(listing.d);
        const std::string relative = ReturnRelationalURL(folder, rootLength_);

        for (const std::string& name : names) {
            const std::string full = folder + name;
            struct stat st{};
            if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                LogSkippedEntry(full, ErrnoNumber(errno), std::string("Entry skipped: ") + std::strerror(errno));
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                if (::fstatat(dirFd, name.c_str(), &st, 0) != 0) {
                    LogSkippedEntry(full, zv::err::kFileNotFound, "Broken link skipped");
                    continue;
                }
                if (S_ISDIR(st.st_mode)) {
                    LogSkippedEntry(full, zv::err::kPathNotFound, "Link to a folder not followed");
                    continue;
                }
            }
            const bool isFolder = S_ISDIR(st.st_mode);
            if (!isFolder && !S_ISREG(st.st_mode)) continue;  // FIFO, socket, device
            if (isFolder && name == "_vti_cnf") continue;
            if (CharCount(name) > kMaxNameChars) {
                LogSkippedEntry(full, db::code::kFieldTooSmall,
                                "Name longer than " + std::to_string(kMaxNameChars) + " characters skipped");
                continue;
            }
            try {
                if (isFolder) {
                    progress_.SetSearchInFolder(relative + name);
                    progress_.Yield();
                    const std::string path = full + "/";
                    folderRow_.Execute({siteId_, name, parentId, path, level, relative});
                    subs.emplace_back(static_cast<long>(cn_.LastInsertId()), path);
                } else {
                    progress_.SetFoundFile(name);
                    progress_.Yield();
                    std::string bare = name;
                    const std::string ext = GetFileExtention(bare);
                    if (CharCount(ext) > kMaxExtChars) {
                        LogSkippedEntry(full, db::code::kFieldTooSmall,
                                        "Extension longer than " + std::to_string(kMaxExtChars) +
                                            " characters skipped");
                        continue;
                    }
                    fileRow_.Execute({siteId_, name, ext, static_cast<double>(st.st_size), parentId, full, level,
                                      relative});
                }
            } catch (const std::exception& e) {
                LogSkippedEntry(full, zv::ErrorNumber(e), zv::ErrorDescription(e));
            }
        }
        return true;
    }

    long siteId_;
    long rootLength_;
    store::IProgress& progress_;
    db::Statement folderRow_, fileRow_;
    db::Connection& cn_;
};

}  // namespace

bool ScanDirList(db::Connection& cn, long lSiteID, const std::string& sFolder, int lLevel, long lParentID,
                 long lRootLength, store::IProgress& progress) {
    try {
        Walker walker(cn, lSiteID, lRootLength, progress);
        return walker.Walk(sFolder, lLevel, lParentID);
    } catch (const std::exception& e) {
        Log("ScanDirList", e);
        return false;
    }
}

bool ScanFileStructure(db::Connection& cn, long lSiteID, const std::string& sRootFolder, long lRootID,
                       store::IProgress& progress) {
    bool listed = false;
    try {
        progress.SetProgressDescriptionVisible(false);
        progress.SetProgressVisible(false);
        progress.SetWalkLabelsVisible(true);
        progress.SetDescription("Please wait while the filestructure of your website is being scanned.");
        listed = ScanDirList(cn, lSiteID, sRootFolder, 1, lRootID, static_cast<long>(sRootFolder.size()),
                             progress);
        progress.SetWalkLabelsVisible(false);
        progress.SetProgressDescription("Filestructure scanned...");
        progress.SetProgressDescriptionVisible(true);
        progress.SetProgressVisible(true);
        progress.Yield();
    } catch (const std::exception& e) {
        Log("ScanFileStructure", e);
    }
    return listed;
}

void InsertFiletypesToBeAnalyzed(db::Connection& cn, long lSiteID) {
    static const std::pair<const char*, long> kDefaults[] = {
        {"", 0},    {"ASP", 1},  {"INC", 1}, {"JS", 1},  {"HTM", 2},
        {"HTML", 2}, {"GIF", 3}, {"JPG", 3}, {"BMP", 3}, {"MDB", 4},
    };
    try {
        db::Statement ins = cn.Prepare("INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) VALUES (?, ?, ?)");
        for (const auto& [ext, type] : kDefaults) ins.Execute({lSiteID, ext, type});
    } catch (const std::exception& e) {
        Log("InsertFiletypesToBeAnalyzed", e);
    }
}

bool AddNewSite(const std::string& sProjectName, std::string& sDocumentationFolder, std::string& sRootFolder,
                store::IProgress& progress) {
    const long previousSite = modMain::lCurrentSiteID;
    try {
        sDocumentationFolder = EnsureFolder(sDocumentationFolder);
        sRootFolder = EnsureFolder(sRootFolder);
        db::Connection cn;
        cn.Open(modDBFunctions::GetConnectionString());
        db::Transaction tx(cn);
        bool listed = false;
        try {
            const double lastScanned = modMain::GetTimeStamp();
            const double created = modMain::GetTimeStamp();
            cn.Execute("INSERT INTO [Sites] ([SiteIdentifier], [DocumentationFolder], [SiteFolder], [LastScanned], "
                       "[Created]) VALUES (?, ?, ?, ?, ?)",
                       {sProjectName, sDocumentationFolder, sRootFolder, lastScanned, created});
            modMain::lCurrentSiteID = static_cast<long>(cn.LastInsertId());
            const long site = modMain::lCurrentSiteID;
            cn.Execute("INSERT INTO [Filestructure] ([SiteID], [FileName], [ParentID], [IsFolder], [FolderLevel], "
                       "[FullURL], [RelationalURL], [Description]) VALUES (?, ?, 0, -1, 0, ?, '', '')",
                       {site, sProjectName, sRootFolder});
            const long rootId = static_cast<long>(cn.LastInsertId());
            listed = ScanFileStructure(cn, site, sRootFolder, rootId, progress);
            InsertFiletypesToBeAnalyzed(cn, site);
            tx.Commit();
        } catch (...) {
            modMain::lCurrentSiteID = previousSite;  // the scan was rolled back
            throw;
        }
        return listed;
    } catch (const std::exception& e) {
        Log("AddNewSite", e);
        return false;
    }
}

}  // namespace modScanning
