#include "app/store/projectfile/modDBFunctions.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "app/store/projectfile/scanstate.h"
#include "app/store/projectfile/schema.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"

namespace fs = std::filesystem;

namespace modDBFunctions {

namespace {

constexpr const char* kModule = "modDBFunctions";
constexpr const char* kRegistryRoot = "SOFTWARE\\Zorvik\\Quillmark\\";
constexpr const char* kCreatingText =
    "Please wait while a database for containing the information of your website are being "
    "created.";

std::function<void()>& EngineMissingWindow() {
    static std::function<void()> show;
    return show;
}

std::string StampDigits(double stamp) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::floor(stamp));
    return buf;
}

// The statement that writes this program's Version row.
std::string VersionInsertSql() {
    return "INSERT INTO [Version] ([Application], [Major], [Minor], [Revision], "
           "[LastUpdated]) VALUES ('" +
           DoQuotes(zv::kProgramFileName) + "', " + std::to_string(zv::kVersionMajor) + ", " +
           std::to_string(zv::kVersionMinor) + ", " + std::to_string(zv::kVersionRevision) + ", " +
           StampDigits(modMain::GetTimeStamp()) + ")";
}

using VersionTriple = std::tuple<long, long, long>;

VersionTriple RunningVersion() {
    return {zv::kVersionMajor, zv::kVersionMinor, zv::kVersionRevision};
}

// Moves the finished file into place, never over a file that is there.
void MoveIntoPlace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int e = errno;
    if (e == EEXIST) throw zv::Error(zv::err::kFileAlreadyExists, "File already exists: '" + to + "'.");
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        // A file system without the no-replace rename.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec)))
            throw zv::Error(zv::err::kFileAlreadyExists, "File already exists: '" + to + "'.");
        if (std::rename(from.c_str(), to.c_str()) == 0) return;
        e = errno;
    }
    throw zv::Error(zv::IsNoRoom(e) ? zv::NoRoomNumber(e) : zv::err::kPermissionDenied,
                    "Cannot write '" + to + "': " + zv::SystemErrorText(e) + ".");
}

void CreateSchema(db::Connection& cn, store::IProgress* progress) {
    int n = 0;
    for (const store::TableDef& table : store::ProjectTables()) {
        cn.Execute(store::CreateTableSql(table));
        if (++n <= 12 && progress) progress->SetProgressValue(progress->ProgressValue() + 1);
    }
    for (const store::IndexDef& index : store::ProjectIndexes()) cn.Execute(store::CreateIndexSql(index));
    cn.Execute(VersionInsertSql());
    if (progress) progress->SetProgressValue(progress->ProgressValue() + 1);
}

// What the file's indexes lack: the project's indexes it does not hold, and
// the retired ones it still holds (names compared without regard to case, as
// the engine compares them).
struct IndexWork {
    std::vector<const store::IndexDef*> missing;
    std::vector<std::string> retired;
    bool Empty() const { return missing.empty() && retired.empty(); }
};

IndexWork IndexesToChange(db::Connection& cn) {
    std::vector<std::string> have;
    for (auto rs = cn.OpenRecordset("SELECT name FROM sqlite_master WHERE type='index'"); !rs.EOF_();
         rs.MoveNext())
        have.push_back(rs.Field(0).AsText());
    auto held = [&](const char* name) {
        for (const std::string& h : have)
            if (strcasecmp(h.c_str(), name) == 0) return true;
        return false;
    };
    IndexWork work;
    for (const store::IndexDef& index : store::ProjectIndexes())
        if (!held(index.name)) work.missing.push_back(&index);
    for (const char* name : store::RetiredIndexes())
        if (held(name)) work.retired.push_back(name);
    return work;
}

// Brings the file's indexes to the project's, inside the caller's
// transaction; throws.
void ReviseIndexes(db::Connection& cn) {
    const IndexWork work = IndexesToChange(cn);
    for (const std::string& name : work.retired) cn.Execute("DROP INDEX IF EXISTS [" + name + "]");
    for (const store::IndexDef* index : work.missing) cn.Execute(store::CreateIndexSql(*index));
}

// Why a new project could not be made in `folder`, in words: a write the
// disk refused (a full disk, the file-size limit, ...) with what to do about
// it, a folder that cannot be written, else the failure's own description.
std::string NewProjectFailedText(const std::string& folder, const std::exception& e) {
    static const std::string kKept = ". Nothing of it was left in the documentation folder.";
    const long number = zv::ErrorNumber(e);
    if (zv::IsRefusedWrite(number))
        return "The project could not be created: " + modGenerel::RefusedWriteWords(folder, number) + kKept +
               " " + modGenerel::RefusedWriteRemedy(number) + " and create the project again.";
    std::string why;
    if (::access(folder.c_str(), W_OK) != 0) {
        why = "the documentation folder \"" + folder + "\" cannot be written (" + zv::SystemErrorText(errno) +
              ")";
    } else {
        why = zv::ErrorDescription(e);
        if (!why.empty() && why.back() == '.') why.pop_back();
    }
    return "The project could not be created: " + why + kKept;
}

// The temporary name a new project file is built at, beside its target.
std::string TemporaryNameFor(const std::string& target) {
    return target + ".new-" + std::to_string(::getpid());
}

// Builds a complete project file at `temp`, locked by `lock` (when given)
// from the moment it exists; removed again when that fails.
void WriteProjectFile(const std::string& temp, store::IProgress* progress,
                      store::ProjectLock* lock = nullptr) {
    std::error_code ec;
    fs::remove(temp, ec);
    try {
        CopyTemplateDatabase(temp);
        if (lock && !lock->CoverMadeFile(temp)) throw zv::Error(zv::err::kPermissionDenied, lock->Problem());
        db::Connection cn;
        cn.Open(ConnectionStringFor(temp));
        db::Transaction trans(cn);
        CreateSchema(cn, progress);
        trans.Commit();
        cn.Close();
    } catch (...) {
        fs::remove(temp, ec);
        fs::remove(temp + "-journal", ec);
        throw;
    }
}

// Builds a complete project file at a temporary name beside the target and
// moves it into place; the target never exists half-made.
void BuildProjectFile(const std::string& target, store::IProgress* progress) {
    const std::string temp = TemporaryNameFor(target);
    WriteProjectFile(temp, progress);
    try {
        MoveIntoPlace(temp, target);
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

}  // namespace

std::string ConnectionStringFor(const std::string& sPath) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + sPath + ";Persist Security Info=False";
}

std::string DoQuotes(const std::string& sText) {
    try {
        if (sText.empty()) return {};
        std::string out;
        out.reserve(sText.size() + 8);
        for (char c : sText) {
            out += c;
            if (c == '\'') out += '\'';
        }
        size_t first = out.find_first_not_of(' ');
        if (first == std::string::npos) return {};
        size_t last = out.find_last_not_of(' ');
        return out.substr(first, last - first + 1);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "DoQuotes", e);
        return {};
    }
}

std::string TrimBlanks(const std::string& sText) {
    size_t first = sText.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return sText.substr(first, sText.find_last_not_of(' ') - first + 1);
}

std::string TemplateDatabasePath() {
    return zv::ProgramFolder() + kTemplateFileName;
}

void CopyTemplateDatabase(const std::string& sTargetPath) {
    const std::string source = TemplateDatabasePath();
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw zv::Error(zv::err::kFileNotFound,
                        "File not found: the template database '" + source + "' is missing.");
    if (fs::exists(fs::symlink_status(sTargetPath, ec)))
        throw zv::Error(zv::err::kFileAlreadyExists, "File already exists: '" + sTargetPath + "'.");
    if (!fs::copy_file(source, sTargetPath, fs::copy_options::none, ec)) {
        if (ec == std::errc::no_such_file_or_directory)
            throw zv::Error(zv::err::kPathNotFound, "Path not found: '" + sTargetPath + "'.");
        if (ec == std::errc::file_exists)
            throw zv::Error(zv::err::kFileAlreadyExists, "File already exists: '" + sTargetPath + "'.");
        // A write the disk refuses (no room, a read-only file system, an I/O
        // error) is told by its cause, as every other run tells it.
        const long refused =
            ec.category() == std::generic_category() ? zv::StoppingWriteNumber(ec.value()) : 0;
        throw zv::Error(refused ? refused : zv::err::kPermissionDenied,
                        "Cannot write '" + sTargetPath + "': " + ec.message() + ".");
    }
    // The copy takes the template's mode; an installed template may be
    // read-only, the project made from it must not be.
    fs::permissions(sTargetPath, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec)
        throw zv::Error(zv::err::kPermissionDenied,
                        "Cannot write '" + sTargetPath + "': " + ec.message() + ".");
}

namespace {

// The folder holds a file of the project's name; it is called a project
// only when it is one (an empty file is none).
void TellProjectThere(const std::string& folder) {
    const std::string name = std::string("\"") + kProjectFileName + "\"";
    const std::string path = folder + kProjectFileName;
    std::error_code ec;
    std::string what = "a project database " + name, then = "open that project";
    if (!fs::is_regular_file(path, ec)) {
        what = name + ", which is not a file";
        then = "move it away";
    } else if (fs::file_size(path, ec) == 0) {
        what = "an empty file " + name + ", which is no project";
        then = "move that file away";
    }
    zv::ShowMessage("The folder \"" + folder + "\" already holds " + what +
                        ".\n\nChoose another documentation folder, or " + then + ".",
                    zv::MsgIcon::Information);
}

void RemoveWithJournal(const std::string& path) noexcept {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + "-journal", ec);
}

// Temporary project files ("Qmark.qmk.new-<process>") of processes that
// are gone: a new project killed part-way left them.
void RemoveStaleTemporaryFiles(const std::string& folder) noexcept {
    std::error_code ec;
    const std::string prefix = std::string(kProjectFileName) + ".new-";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || (digits != std::string::npos && rest.substr(digits) != "-journal")) continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

// A project file whose first run never ended (an older program, or a crash
// while its scan was moved into place): no scan counts, no text is in it.
bool IsUnfinishedProjectFile(const std::string& path) {
    try {
        db::Connection cn;
        cn.Open(ConnectionStringFor(path) + ";Mode=Read");
        if (!cn.TableExists("Version") ||
            cn.OpenRecordset("SELECT 1 FROM [Version] WHERE [Application]=?", {zv::kProgramFileName}).EOF_())
            return false;
        return modScans::IsUnfinishedProject(cn);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string BuildNewProjectFile(std::string& sDocumentationFolder, store::IProgress& progress,
                                store::ProjectLock* lock) {
    progress.SetProgressMax(14);
    progress.SetProgressValue(0);
    progress.SetDescription(kCreatingText);

    if (sDocumentationFolder.empty()) {
        zv::ShowMessage(
            "No documentation folder was given for the project.\n\n"
            "Choose the folder that is to hold the documentation.",
            zv::MsgIcon::Information);
        return {};
    }
    sDocumentationFolder = store::EnsureFolder(sDocumentationFolder);
    const std::string target = sDocumentationFolder + kProjectFileName;
    RemoveStaleTemporaryFiles(sDocumentationFolder);

    // An existing project in the folder is never replaced, unless its first
    // run never ended and it holds nothing of the user's.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (!fs::is_regular_file(fs::symlink_status(target, ec)) || !IsUnfinishedProjectFile(target)) {
            TellProjectThere(sDocumentationFolder);
            return {};
        }
        modMain::LogError("modFileAnalysis", "PopulateDefaultDatabase", 0,
                          "The unfinished project \"" + target + "\" is replaced by the new one.");
        RemoveWithJournal(target);
    }
    const std::string temp = TemporaryNameFor(target);
    try {
        WriteProjectFile(temp, &progress, lock);
        return temp;
    } catch (const std::exception& e) {
        if (lock && !lock->MayOpen())
            store::TellRefusal(*lock);  // in the window's words
        else
            modMain::LogError(kModule, "PopulateDefaultDatabase", e,
                              NewProjectFailedText(sDocumentationFolder, e));
        return {};
    }
}

bool CommitNewProjectFile(const std::string& sProjectName, const std::string& sDocumentationFolder,
                          const std::string& sTempPath, store::IProgress& progress) {
    const std::string target = sDocumentationFolder + kProjectFileName;
    bool bFileMade = false;
    bool bDataWritten = false;
    const std::string projectKey = kRegistryRoot + sProjectName;
    std::error_code ec;
    try {
        MoveIntoPlace(sTempPath, target);
        bFileMade = true;
        // The project is recorded only once its file is complete.
        SaveProjectSetting(projectKey, "data", target);
        bDataWritten = true;
        SaveProjectSetting(kRegistryRoot, "Last Project", sProjectName);
    } catch (const std::exception& e) {
        if (bDataWritten) DeleteProjectSetting(projectKey, "data");
        if (bFileMade) fs::remove(target, ec);
        DiscardNewProjectFile(sTempPath);
        if (const auto* ze = dynamic_cast<const zv::Error*>(&e);
            ze && ze->Number() == zv::err::kFileAlreadyExists && !bFileMade) {
            TellProjectThere(sDocumentationFolder);  // another process made the project meanwhile
        } else if (bFileMade) {
            // The settings could not record it; the store has said why.
            modMain::LogErrorOnly(kModule, "PopulateDefaultDatabase", zv::ErrorNumber(e), zv::ErrorDescription(e));
            zv::ShowMessage("The project \"" + sProjectName +
                                "\" could not be recorded in the program's settings, so it was not created. "
                                "Nothing of it was left in the documentation folder; create the project again "
                                "once the settings can be saved.",
                            zv::MsgIcon::Information);
        } else {
            modMain::LogError(kModule, "PopulateDefaultDatabase", e,
                              NewProjectFailedText(sDocumentationFolder, e));
        }
        return false;
    }
    progress.SetProgressValue(progress.ProgressMax());
    progress.Yield();
    return true;
}

void DiscardNewProjectFile(const std::string& sTempPath) noexcept {
    if (!sTempPath.empty()) RemoveWithJournal(sTempPath);
}

bool PopulateDefaultDatabase(const std::string& sProjectName, std::string& sDocumentationFolder,
                             const std::string& /*sRootFolder*/, store::IProgress& progress) {
    const std::string temp = BuildNewProjectFile(sDocumentationFolder, progress);
    if (temp.empty()) return false;
    return CommitNewProjectFile(sProjectName, sDocumentationFolder, temp, progress);
}

std::string CreateProjectDatabase(const std::string& sFolder) {
    const std::string folder = store::EnsureFolder(sFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string target = folder + kProjectFileName;
    BuildProjectFile(target, nullptr);
    return target;
}

void SetEngineMissingWindow(std::function<void()> show) {
    EngineMissingWindow() = std::move(show);
}

bool IsJetInstalled() {
    try {
        db::Connection cn;
        cn.Open(ConnectionStringFor(TemplateDatabasePath()) + ";Mode=Read");
        cn.Close();
        return true;
    } catch (const std::exception&) {
        if (EngineMissingWindow()) {
            EngineMissingWindow()();
        } else {
            zv::ShowMessage("The database engine cannot open the empty project database \"" +
                                TemplateDatabasePath() + "\".\n\n" + zv::kProgramTitle +
                                " cannot work without it. Please install the program again.",
                            zv::MsgIcon::Critical);
        }
        return false;
    }
}

namespace {

// The version a Version row records; nothing when one of its numbers is
// not a whole number (a damaged file), with what is wrong in `damage`.
std::optional<VersionTriple> RecordedVersion(db::Recordset& rs, std::string& damage) {
    long numbers[3] = {};
    const char* names[3] = {"Major", "Minor", "Revision"};
    for (int i = 0; i < 3; ++i) {
        const db::Value& v = rs[names[i]];
        bool whole = false;
        try {
            whole = !v.IsNull() && v.AsDouble() == static_cast<double>(v.AsLong()) &&
                    std::abs(v.AsLong()) <= 1000000000;
            if (whole) numbers[i] = static_cast<long>(v.AsLong());
        } catch (const std::exception&) {
        }
        if (!whole) {
            // Shown as the log writes it: bytes of a blob stay visible.
            std::string text = modMain::EscapeControls(v.AsText());
            if (text.size() > 40) text = text.substr(0, 40) + "...";
            text = v.IsNull() ? std::string("nothing") : "'" + text + "'";
            damage = std::string("its version is unreadable (Version.") + names[i] + " holds " + text + ")";
            return std::nullopt;
        }
    }
    return VersionTriple{numbers[0], numbers[1], numbers[2]};
}

// The option tables came with a later version: older files lack them.
bool IsOptionTable(const std::string& name) {
    return name == "Options" || name == "ExtendedOptions";
}

// The tables of the project the file lacks. A file of an older version
// gets the option tables without a word; one of this version that lacks
// them (or that lost its Version table) lost them, and they are named.
std::vector<std::string> LostTables(db::Connection& cn, bool bNameOptionTables) {
    std::vector<std::string> lost;
    for (const store::TableDef& table : store::ProjectTables())
        if ((bNameOptionTables || !IsOptionTable(table.name)) && !cn.TableExists(table.name))
            lost.push_back(table.name);
    return lost;
}

// A file without the Version table, or with one that holds no row at all,
// is a project that lost its version when it holds the tables of its scans;
// any other is no project.
bool IsProjectWithoutVersion(db::Connection& cn) {
    if (!cn.TableExists("Sites") || !cn.TableExists("FileStructure")) return false;
    return !cn.TableExists("Version") || cn.OpenRecordset("SELECT 1 FROM [Version] LIMIT 1").EOF_();
}

// Why the table cannot be read to its end (a damaged page of the file), in
// the engine's words; empty when it can. Every column of every row is read,
// as the choice of the scan shown reads them.
std::string UnreadableTable(db::Connection& cn, const std::string& table) {
    try {
        for (db::Recordset rs = cn.OpenRecordset("SELECT * FROM [" + table + "]"); !rs.EOF_(); rs.MoveNext()) {
        }
    } catch (const std::exception& e) {
        if (zv::ErrorNumber(e) == zv::err::kNotADatabase) return zv::ErrorDescription(e);
        throw;
    }
    return {};
}

// A stopped rescan's scan that the disk did not let the open remove (no
// room, a read-only file, an I/O error) is told in words: what stays, until
// when, and what is shown. One that a damaged page keeps is logged only
// (RemoveIncompleteScans): the project opens as it would without it.
void TellStoppedScansKept(const std::string& sPath, const modScans::StoppedScans& left) {
    if (left.left.empty() || left.shown == 0 || !zv::IsRefusedWrite(left.number)) return;
    const bool one = left.left.size() == 1;
    const std::string text =
        "The project file '" + sPath + "' still holds " + left.words + ". " +
        (one ? "It stays" : "They stay") + " in the file, not shown, until " +
        (zv::IsNoRoomNumber(left.number) && !zv::IsFileSizeLimit(left.number) ? "the disk has room"
                                                                                : "the file can be written") +
        "; the project opens at its scan " + std::to_string(left.shown) + ", with every description. " +
        modGenerel::RefusedWriteRemedy(left.number) + " and open the project again.";
    modMain::LogErrorOnly(kModule, "IsThisAValidProjectDatabase", left.number, text);
    zv::ShowMessage(text, zv::MsgIcon::Exclamation, zv::MsgButtons::Ok, "Unfinished Scan Kept");
}

}  // namespace

void TellDamagedProject(const std::string& sPath, const std::string& what) {
    const std::string text = "The project file '" + sPath + "' is damaged: " + what;
    modMain::LogErrorOnly(kModule, "IsThisAValidProjectDatabase", zv::err::kTypeMismatch, text);
    zv::ShowMessage(text, zv::MsgIcon::Exclamation, zv::MsgButtons::Ok, "Damaged Project");
}

void TellBusy(const std::string& sPath, const std::string& sNotDone, const std::string& sKept) {
    const std::string text = sNotDone + ": " + db::BusyWords(sPath) + ". " + sKept;
    modMain::LogErrorOnly(kModule, "ProjectBusy", zv::err::kFileInUse, text);
    zv::ShowMessage(text, zv::MsgIcon::Exclamation, zv::MsgButtons::Ok, "Project Busy");
}

void TellBusyProject(const std::string& sPath) {
    TellBusy(sPath, "The project '" + sPath + "' is not opened",
             "Nothing in it was found damaged, and the file is as it was; close the program that writes it, "
             "then open the project again.");
}

namespace {
thread_local int tl_commands = 0;
thread_local int tl_stoppedAt = -1;  // the depth of the command a stop came in; -1: none

void Resume() {
    tl_stoppedAt = -1;
    db::ResumeBusyWaits();
}
}  // namespace

BusyCommand::BusyCommand() : busyBefore_(db::BusyFailures()), shownBefore_(zv::MessagesShown()) {
    if (tl_commands == 0 && tl_stoppedAt == 0) Resume();
    ++tl_commands;
}

BusyCommand::~BusyCommand() {
    if (tl_stoppedAt == tl_commands) Resume();
    --tl_commands;
}

void BusyCommand::StopWaits(bool byUser) {
    if (tl_stoppedAt < 0 || tl_commands < tl_stoppedAt) tl_stoppedAt = tl_commands;
    db::StopBusyWaits(byUser);
}

bool BusyCommand::MetBusyFile() const {
    return db::BusyFailures() != busyBefore_;
}

void BusyCommand::Tell(const std::string& sPath, const std::string& sNotDone,
                       const std::string& sKept) const {
    if (zv::MessagesShown() == shownBefore_) TellBusy(sPath, sNotDone, sKept);
}

void BusyCommand::TellNotOpened(const std::string& sPath) const {
    if (zv::MessagesShown() == shownBefore_) TellBusyProject(sPath);
}

std::string UnreadableTableWords(const std::string& table, const std::string& why, long lSiteID) {
    return "its table " + table + " cannot be read" + (why.empty() ? std::string() : " (" + why + ")") +
           ", so " +
           (lSiteID == 0 ? std::string("none of its scans can be shown")
                         : "its scan " + std::to_string(lSiteID) + " cannot be shown") +
           " and it is not opened. The file is left as it was: what it holds stays in it.";
}

std::string NoFolderToShowWords(const std::string& sPath, long lSiteID) {
    return "The project '" + sPath + "' holds no scan that can be shown: its scan " + std::to_string(lSiteID) +
           " has no folder the tree can begin with.";
}

bool IsThisAValidProjectDatabase(const std::string& sPath, const modScans::TextPairing& pairing,
                                 FileAccess access, bool* pToldWhy) {
    if (pToldWhy) *pToldWhy = false;
    bool bResult = false;
    const unsigned long busyBefore = db::BusyFailures();
    try {
        // The file by its path as given, as the lock and every later open
        // name it: never a path read back out of a connection string.
        db::Connection cn;
        cn.OpenFile(sPath, access == FileAccess::ReadOnly);
        // A file without the Version table is refused as no project (the
        // caller says so, in one box), unless it is a project that lost it
        // (or every row of it).
        // A damaged page of the program's version table: which version
        // wrote the file, and how its tables are to be read, cannot be
        // known, and its version cannot be written anew without changing a
        // damaged file.
        if (cn.TableExists("Version") &&
            !cn.OpenRecordset("SELECT 1 FROM pragma_table_info('Version') WHERE [name]='Application' "
                              "COLLATE NOCASE")
                 .EOF_())
            if (const std::string why = UnreadableTable(cn, "Version"); !why.empty()) {
                TellDamagedProject(sPath, "its table Version cannot be read (" + why +
                                              "), so the version that wrote it cannot be known and it is not "
                                              "opened. The file is left as it was: what it holds stays in it.");
                if (pToldWhy) *pToldWhy = true;
                return false;
            }
        const bool versionLost = IsProjectWithoutVersion(cn);
        if (!versionLost && !cn.TableExists("Version")) return false;
        // Another program's database may hold a Version table of its own.
        if (!versionLost &&
            cn.OpenRecordset("SELECT 1 FROM pragma_table_info('Version') WHERE [name]='Application' "
                             "COLLATE NOCASE")
                .EOF_())
            return false;
        db::Recordset rs =
            versionLost ? db::Recordset()
                        : cn.OpenRecordset("SELECT * FROM [Version] WHERE [Application]=?", {zv::kProgramFileName});
        if (versionLost || !rs.EOF_()) {
            // A damaged file is told of once, in words naming the damage:
            // a version that cannot be read is written anew, lost tables
            // are made anew, empty; everything else the file holds opens.
            std::string damage;
            const std::optional<VersionTriple> stored =
                versionLost ? std::nullopt : RecordedVersion(rs, damage);
            if (versionLost && cn.TableExists("Version")) damage = "its version is missing (Version holds no row)";
            rs.Close();
            const std::vector<std::string> lost =
                LostTables(cn, versionLost || (stored && *stored == RunningVersion()));
            if (!lost.empty()) {
                if (!damage.empty()) damage += "; ";
                damage += std::string(lost.size() == 1 ? "its table " : "its tables ") +
                          modGenerel::ListInWords(lost) + (lost.size() == 1 ? " is missing" : " are missing");
            }
            if (!lost.empty() && cn.IsReadOnly()) {
                // A lost table can neither be made anew here nor be read.
                TellDamagedProject(sPath, damage + ", and the file cannot be written to make " +
                                      (lost.size() == 1 ? "it" : "them") + " anew, so it is not opened.");
                if (pToldWhy) *pToldWhy = true;
                return false;
            }
            if (std::find(lost.begin(), lost.end(), "Sites") != lost.end() ||
                std::find(lost.begin(), lost.end(), "FileStructure") != lost.end()) {
                // Without the list of its scans, or their folders and files,
                // no scan of it can be shown: made anew, empty, they would
                // only open a project that has nothing to show.
                TellDamagedProject(sPath, damage +
                                      ", so none of its scans can be shown and it is not opened. The file is "
                                      "left as it was: what it holds stays in it.");
                if (pToldWhy) *pToldWhy = true;
                return false;
            }
            // A damaged page of the list of scans: which scans the file
            // holds, and which of them ended, cannot be known.
            if (const std::string why = UnreadableTable(cn, "Sites"); !why.empty()) {
                TellDamagedProject(sPath, (damage.empty() ? std::string() : damage + "; ") +
                                      UnreadableTableWords("Sites", why));
                if (pToldWhy) *pToldWhy = true;
                return false;
            }
            // A file of another version, older or newer, gets this version's
            // row. A file that cannot be upgraded (read-only) is still opened,
            // as it was: ReviseDatabase has told the user. A file of this
            // version written before scans recorded their completion, or
            // before the project held its indexes, gets them too. A version
            // that cannot be read is written anew where the file can be.
            const bool otherVersion = stored ? *stored != RunningVersion() : !cn.IsReadOnly();
            if (otherVersion || (!cn.IsReadOnly() &&
                                 (!lost.empty() || !modScans::HasScanState(cn) || !HasProjectIndexes(cn)))) {
                if (!ReviseDatabase(cn) && !lost.empty()) {
                    if (pToldWhy) *pToldWhy = true;  // by ReviseDatabase
                    return false;
                }
            }
            if (!damage.empty())
                TellDamagedProject(sPath,
                           damage + ". " +
                               (!lost.empty() ? std::string("The missing tables are made anew, empty: what "
                                                            "they held is not in the file. ")
                                : cn.IsReadOnly() ? std::string()
                                                  : std::string("Its version is written anew. ")) +
                               "Everything else opens as it was.");
            // Scans a stopped rescan left half-made go now, so nothing can
            // take them for the current scan; a scan marked unfinished that
            // holds descriptions of its own stays. Its rows are read as every
            // reader of the project reads them (a value of the wrong type
            // read as empty and logged), so it is judged as the window then
            // judges it.
            cn.SetBadValueHandler(store::Project::BadValueLogger());
            TellStoppedScansKept(sPath, modScans::RemoveIncompleteScans(cn, kModule, pairing));
            bResult = true;
        }
        rs.Close();
        cn.Close();
    } catch (const std::exception& e) {
        const long number = zv::ErrorNumber(e);
        if (number != zv::err::kCouldNotFindFile && number != zv::err::kNotADatabase &&
            number != zv::err::kUnspecified && number != zv::err::kFileInUse)
            modMain::LogError(kModule, "IsThisAValidProjectDatabase", number, zv::ErrorDescription(e));
    }
    // Another program kept the file locked for longer than a read waits, at
    // any read of the check (whoever caught it): a busy file, not one that
    // is no project or damaged. Told once, in its own words.
    if (db::BusyFailures() != busyBefore) {
        TellBusyProject(sPath);
        if (pToldWhy) *pToldWhy = true;
        return false;
    }
    return bResult;
}

bool ReviseDatabase(db::Connection& cn) {
    try {
        db::Transaction trans(cn);
        // The option tables came with a later version; older files get them,
        // and a damaged file gets the tables it lost, empty (Version among
        // them, before its row is written).
        for (const store::TableDef& table : store::ProjectTables())
            if (!cn.TableExists(table.name)) cn.Execute(store::CreateTableSql(table));
        cn.Execute("DELETE FROM [Version] WHERE [Application]='" + DoQuotes(zv::kProgramFileName) + "'");
        cn.Execute(VersionInsertSql());
        // Scans record whether their run ended; older files learn it here.
        if (cn.TableExists("Sites")) modScans::AddScanState(cn);
        // Files written before the project held its indexes get them, and
        // lose the copies earlier runs made under other names.
        ReviseIndexes(cn);
        trans.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "ReviseDatabase", e);
        return false;
    }
}

bool HasProjectIndexes(db::Connection& cn) {
    return IndexesToChange(cn).Empty();
}

bool EnsureProjectIndexes(db::Connection& cn) {
    try {
        if (HasProjectIndexes(cn)) return true;
        if (cn.IsReadOnly()) return false;
        db::Transaction trans(cn);
        ReviseIndexes(cn);
        trans.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "EnsureProjectIndexes", e);
        return false;
    }
}

}  // namespace modDBFunctions
