#include "app/store/projectfile/project.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/scanstate.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace store {

std::string NormalProjectPath(const std::string& sGiven) {
    if (sGiven.empty()) return {};
    std::string whole = sGiven;
    if (whole[0] != '/') {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        if (!ec) whole = here + "/" + whole;
    }
    std::string out;
    out.reserve(whole.size());
    size_t at = 0;
    while (at < whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        const std::string_view part(whole.data() + at, end - at);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        at = end + 1;
    }
    if (out.empty()) return std::string(1, '/');
    if (whole[0] != '/') out.erase(0, 1);  // still relative: no working folder to be had
    return out;
}

Project OpenAtShownScan(const std::string& sProjectFile, const modScans::TextPairing& pairing,
                        ProjectLock lock) {
    // The removal of stopped rescans and the choice of the scan shown pair
    // the same kept scans: once for both.
    const modScans::RememberedPairing once(pairing);
    bool toldWhy = false;
    const unsigned long busyBefore = db::BusyFailures();
    if (!modDBFunctions::IsThisAValidProjectDatabase(sProjectFile, once, modDBFunctions::FileAccess::AsPermitted,
                                                     &toldWhy)) {
        lock.Withdraw();  // no project there: no lock file left beside it, as the window leaves none
        if (db::BusyFailures() != busyBefore)
            throw zv::Error(zv::err::kFileInUse, "The project '" + sProjectFile +
                                                     "' is not opened: " + db::BusyWords(sProjectFile) + ".");
        // A damaged file was told of in its own words already.
        throw zv::Error(zv::err::kNotADatabase,
                        toldWhy ? "The project file '" + sProjectFile + "' is damaged, so it is not opened."
                                : "The file '" + sProjectFile + "' is not a valid Quillmark database.");
    }
    const Project file = Project(sProjectFile, 0).WithLock(std::move(lock));
    modScans::ScanChoice choice;
    std::string refused;  // why the scan chosen cannot be shown, in the window's words
    long number = zv::err::kNotADatabase;
    try {
        db::Connection cn;
        file.Open(cn);
        choice = modScans::ChooseScan(cn, sProjectFile, once);
        if (choice.lSiteID == 0) throw zv::Error(zv::err::kElementNotFound, choice.sProblem);
        // The scan's folders and files as the window's tree reads them, by
        // their keys: a damaged page of them that the tree cannot read past
        // is told as the window tells it, and the project is not opened (a
        // row the tree reads but a run cannot read whole is the run's to
        // count; a page of another scan is not read).
        bool rooted = false;
        try {
            rooted = store::FindSiteRoot(cn, choice.lSiteID).Found();
            const modScans::ScanRows bounds = modScans::ScanRows::Of(cn, choice.lSiteID);
            store::ReadScanFiles(cn, "[PKID], [ParentID], [IsFolder], [FileName], [FileExt], [AnalyzeAsType]",
                                 "[IsFolder], [FileName]", choice.lSiteID, bounds.After("FileStructure"),
                                 [](const db::Recordset&) {});
        } catch (const std::exception& e) {
            if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
            refused = "The project file '" + sProjectFile + "' is damaged: " +
                      modDBFunctions::UnreadableTableWords("FileStructure", zv::ErrorDescription(e),
                                                           choice.lSiteID);
        }
        if (refused.empty() && !rooted) {
            refused = modDBFunctions::NoFolderToShowWords(sProjectFile, choice.lSiteID);
            number = zv::err::kElementNotFound;
        }
    } catch (...) {
        // Not opened: no lock file this open made is left beside it.
        file.WithdrawLock();
        throw;
    }
    if (!refused.empty()) {
        file.WithdrawLock();
        // Said once, by the tool that asked, in the window's words.
        modMain::LogErrorOnly("Project", "OpenAtShownScan", number, refused);
        throw zv::Error(number, refused);
    }
    // No one to tell here (a tool): the log says which scan is shown, and why.
    if (!choice.sNotice.empty())
        modMain::LogErrorOnly("Project", "OpenAtShownScan", zv::err::kNoCurrentRecord, choice.sNotice);
    return file.AtScan(choice.lSiteID);
}

Project::Project(std::string sDatabasePath, long lSiteID) : path_(std::move(sDatabasePath)), siteId_(lSiteID) {}

Project Project::AtScan(long lSiteID) const {
    Project p = *this;
    p.siteId_ = lSiteID;
    return p;
}

Project Project::WithLock(ProjectLock lock) const {
    Project p = *this;
    p.lock_ = std::make_shared<ProjectLock>(std::move(lock));
    return p;
}

void Project::WithdrawLock() const {
    if (lock_) lock_->Withdraw();
}

Project Project::SharingLockOf(const Project& other) const {
    if (!other.Guards(path_)) return *this;
    Project p = *this;
    p.lock_ = other.lock_;
    return p;
}

std::string Project::ConnectionString() const {
    return modDBFunctions::ConnectionStringFor(path_);
}

void Project::Open(db::Connection& cn) const {
    cn.OpenFile(path_);
    cn.SetBadValueHandler(BadValueLogger());
}

db::BadValueHandler Project::BadValueLogger() {
    // Each value is logged once per connection (and the copies made of its
    // handler), and a file full of them stops adding lines after a while.
    constexpr std::size_t kMostLogged = 1000;
    struct Told {
        std::mutex m;
        std::set<std::string> seen;
    };
    auto told = std::make_shared<Told>();
    return [told](const db::BadValue& bad) {
        std::string where = bad.table + " row " + (bad.key.empty() ? std::string("(key not read)") : bad.key) +
                            ", column " + bad.column;
        {
            std::lock_guard<std::mutex> lock(told->m);
            if (told->seen.size() > kMostLogged || !told->seen.insert(where).second) return;
            if (told->seen.size() > kMostLogged) {
                modMain::LogErrorOnly("Project", "ReadRow", zv::err::kTypeMismatch,
                                      "More values of the wrong type in the project are read as empty without "
                                      "being logged.");
                return;
            }
        }
        std::string text = bad.text.size() > 40 ? bad.text.substr(0, 40) + "..." : bad.text;
        modMain::LogErrorOnly("Project", "ReadRow", zv::err::kTypeMismatch,
                              where + ": the value '" + text +
                                  "' is not a number the column can hold; it is read as empty.");
    };
}

std::string Project::Folder() const {
    const auto slash = path_.rfind('/');
    return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

}  // namespace store
