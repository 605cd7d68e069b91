#pragma once
// The project database: its one connection string, the quoting of text for
// SQL written as text, the creation of a new project file from the template
// beside the program, and the tests that decide whether a file can be opened
// as a project (with its upgrade).
#include <functional>
#include <string>

#include "app/store/errorlog.h"
#include "app/store/progress.h"

namespace db {
class Connection;
}
namespace modScans {
class TextPairing;
}
namespace store {
class ProjectLock;
}

namespace modDBFunctions {

// The project file's name in the documentation folder and the template's
// name beside the program.
inline constexpr const char* kProjectFileName = "Qmark.qmk";
inline constexpr const char* kTemplateFileName = "quillmark.dat";

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + sPath +
// ";Persist Security Info=False". The open project's is
// store::Project::ConnectionString().
std::string ConnectionStringFor(const std::string& sPath);

// Doubles every apostrophe and trims blanks (spaces only) at both ends. Only
// for the fixed texts the program writes into SQL itself; values from outside
// are bound as parameters.
std::string DoQuotes(const std::string& sText);
// DoQuotes' trim without the quoting, for values bound as parameters, so they
// are stored as DoQuotes would have stored them.
std::string TrimBlanks(const std::string& sText);

// The template beside the program.
std::string TemplateDatabasePath();
// Copies the template to sTargetPath, never over an existing file. Throws
// zv::Error on failure (53 when the template is missing, 58 when the target
// exists).
void CopyTemplateDatabase(const std::string& sTargetPath);

// Creates the project database "Qmark.qmk" in the documentation folder with
// the whole schema and this program's Version row, then records the project
// in the registry ("data" under its own key, "Last Project"); the caller then
// opens it. sDocumentationFolder comes back ending in "/".
// Returns false when it stopped: a folder that already holds a project
// database is left alone (and the user told), and any other failure is
// reported once; in both cases nothing is recorded and no half-made file
// stays. sRootFolder is not used. The caller opens the new project.
bool PopulateDefaultDatabase(const std::string& sProjectName, std::string& sDocumentationFolder,
                             const std::string& sRootFolder, store::IProgress& progress);

// PopulateDefaultDatabase in two halves, so a new project's first scan is
// made before the project exists under its name: a run that does not end
// leaves no "Qmark.qmk". BuildNewProjectFile checks the folder as
// PopulateDefaultDatabase does (also replacing a project file whose first run
// never ended and that holds no text), removes temporary files of runs that
// were killed, and builds the complete empty project file at a temporary name
// in the folder; it returns that name, or "" when it stopped (the user was
// told). CommitNewProjectFile moves it into place (never over a project) and
// records the project; the caller then opens it. On failure nothing is
// recorded and the temporary file is removed. DiscardNewProjectFile removes
// the temporary file and its journal. `lock`, when given, is the new
// project's lock: it locks the file right after the template is copied,
// before anything is written into it, and a file it cannot lock is removed
// and the refusal told (TellRefusal).
std::string BuildNewProjectFile(std::string& sDocumentationFolder, store::IProgress& progress,
                                store::ProjectLock* lock = nullptr);
bool CommitNewProjectFile(const std::string& sProjectName, const std::string& sDocumentationFolder,
                          const std::string& sTempPath, store::IProgress& progress);
void DiscardNewProjectFile(const std::string& sTempPath) noexcept;

// For tests and benchmarks: makes a complete, empty project database
// "Qmark.qmk" in the folder (created when missing) without touching the
// registry or the current path. Returns its path; throws zv::Error.
std::string CreateProjectDatabase(const std::string& sFolder);

// True when the template beside the program opens as a database. Otherwise
// shows the engine-missing window (see SetEngineMissingWindow) and returns false.
bool IsJetInstalled();
// How the engine-missing window is shown; it returns when the user closed
// it. Without one, a critical message goes through the message sink.
void SetEngineMissingWindow(std::function<void()> show);

// True when sPath is a project database of this program (its Version row
// rewritten to this version when it names another, older or newer, and rid
// of the scans stopped rescans left, copies of the scans before them, judged
// element by element by `pairing`: see modScans::RemoveIncompleteScans); the
// caller may then open it as its
// project, whose current scan is modScans::ChooseScan's. Nothing of the
// open project changes here. Refusals are silent except a database without
// a Version table, which is logged. A project file whose version cannot be
// read, or that lost tables, is told of once in words naming the damage; its
// version is written anew and the lost tables are made anew, empty (a file
// that cannot be written and lost a table is refused).
// A file that lost the list of its scans (Sites) or their folders and files
// (FileStructure), or whose list of scans cannot be read (a damaged page),
// has no scan to show: it is told of once and refused, left as it was.
// `access` ReadOnly opens the file read-only whatever its permissions (as the
// engine opens a file the process may not write; root may write anything).
// A file another program kept locked (writing it) for longer than a read
// waits is told of as such (TellBusyProject) and refused, never taken for
// a damaged file or no project.
// `pToldWhy`, when given, is set when a refusal was told in a box of its own
// (a damaged or busy project), so the caller adds none.
enum class FileAccess { AsPermitted, ReadOnly };
bool IsThisAValidProjectDatabase(const std::string& sPath, const modScans::TextPairing& pairing,
                                 FileAccess access = FileAccess::AsPermitted, bool* pToldWhy = nullptr);

// Tells once, in the one box titled "Damaged Project" (and the log), that the
// project file sPath is damaged: "The project file '<sPath>' is damaged:
// <what>".
void TellDamagedProject(const std::string& sPath, const std::string& what);

// The words a project that cannot be shown for a damaged page of its table
// `table` is refused with, after "is damaged: " (`why`: what the engine
// said): "its table Sites cannot be read (database disk image is malformed),
// so none of its scans can be shown (its scan N cannot be shown) and it is
// not opened. ..."
std::string UnreadableTableWords(const std::string& table, const std::string& why, long lSiteID = 0);
// Tells the user, in a box captioned "Project Busy", that the project at
// sPath is not opened because another program kept it locked (writing it)
// for longer than a read waits, or the user stopped waiting for it.
void TellBusyProject(const std::string& sPath);

// Tells the user, in a box captioned "Project Busy" (and the log), that
// what they asked for was not done because another program kept the
// project file sPath locked: "<sNotDone>: <the busy words>. <sKept>".
void TellBusy(const std::string& sPath, const std::string& sNotDone, const std::string& sKept);

// One command of the window on the project (a page, the open, the editor,
// a rescan) while another program may keep the project file locked: the
// failures it meets for that are logged without a box of their own, and
// the command tells them once, in its own words. A wait the user stopped,
// or one that ran out, leaves the rest of the command to give up at once
// (db::StopBusyWaits); the next command waits again.
class BusyCommand {
public:
    // A stop of the waits (StopWaits) holds until the innermost command
    // running when it came ends; one that came outside every command, until
    // the next command begins.
    BusyCommand();
    ~BusyCommand();
    BusyCommand(const BusyCommand&) = delete;
    BusyCommand& operator=(const BusyCommand&) = delete;
    // A statement of the command failed for the busy file (whoever caught it).
    bool MetBusyFile() const;
    // Tells it as TellBusy does, unless the command told the user something
    // already (its own refusal in words).
    void Tell(const std::string& sPath, const std::string& sNotDone, const std::string& sKept) const;
    // TellBusyProject, the same way.
    void TellNotOpened(const std::string& sPath) const;
    // Stops the waits of this thread's command (db::StopBusyWaits): the
    // user stopped one (`byUser`), or one ran out.
    static void StopWaits(bool byUser);

private:
    modMain::BusyToldOnce quiet_;
    unsigned long busyBefore_, shownBefore_;
};

// The words a project is not opened with whose scan lSiteID, the one it would
// show, has no folder the tree can begin with (no root: a Sites row keyed to
// a number its rows do not name).
std::string NoFolderToShowWords(const std::string& sPath, long lSiteID);

// Writes this program's Version row and adds the tables the file lacks (the
// option tables of older files; the tables a damaged file lost, empty), the
// scans' completion column (see scanstate.h) and the indexes when they are missing,
// all in one transaction on the open connection, whatever version the row
// named before. Returns true when the file is at this version afterwards.
bool ReviseDatabase(db::Connection& cn);

// Whether the file holds every index of store::ProjectIndexes() and none of
// store::RetiredIndexes().
bool HasProjectIndexes(db::Connection& cn);
// Adds the indexes of store::ProjectIndexes() the file lacks and drops the
// retired ones it holds, in one transaction (nested in the caller's, if
// any). A read-only file is left as it is. Returns true when the file's
// indexes are the project's afterwards; a failure is logged and gives false
// (reads still work, only slower). Cheap when they are: one read of the
// schema.
bool EnsureProjectIndexes(db::Connection& cn);

// The registry writes of a new project, through ZVRegistry.
// key under HKEY_LOCAL_MACHINE, value name, text; throws on failure.
void SaveProjectSetting(const std::string& sKey, const std::string& sValueName, const std::string& sValue);
void DeleteProjectSetting(const std::string& sKey, const std::string& sValueName) noexcept;

}  // namespace modDBFunctions
