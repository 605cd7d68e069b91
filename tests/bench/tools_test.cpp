// The tools (benchmarks that open a project) as a user runs them: a path
// that is no project is left as it was, without a lock file, and a project
// another program holds is refused with the window's words and exit code 3,
// one the system will not lock with the lock's words and exit code 1. And
// the end states of the runs (a full disk, a file-size limit, a lock the
// system refuses, an empty site), each box and end line checked against
// what the run left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <fstream>
#include <functional>

#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/projectlock.h"
#include "platform/db/db.h"
#include "tests/support/childprocess.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

std::string Scans(const std::string& project);

struct Tool {
    const char* name;
    std::vector<std::string> before, after;  // the arguments around the documentation folder
};
const Tool kTools[] = {
    {"docbench", {ZV_DOCBENCH}, {}},
    {"sitebench", {ZV_SITEBENCH}, {}},
    {"pagebench", {ZV_PAGEBENCH}, {}},
    {"describe", {ZV_DESCRIBE}, {"0.5"}},
    {"scanbench", {ZV_SCANBENCH, "--rescan"}, {}},
    {"treebench", {ZV_TREEBENCH}, {}},
};

std::vector<std::string> Arguments(const Tool& tool, const std::string& folder) {
    std::vector<std::string> args = tool.before;
    args.push_back(folder);
    args.insert(args.end(), tool.after.begin(), tool.after.end());
    return args;
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The tools' settings and logs stay in the test's own folders.
class ToolsTest : public ::testing::Test {
protected:
    zvtest::TempDir registry_, logs_;
    zvtest::ScopedEnv registryEnv_{"ZV_REGISTRY_DIR", registry_.Path().c_str()};
    zvtest::ScopedEnv logEnv_{"ZV_LOG_DIR", logs_.Path().c_str()};
};

TEST_F(ToolsTest, APathThatIsNoProjectIsLeftAsItWasWithoutALockFile) {
    zvtest::TempDir dir;
    struct Case {
        const char* what;
        const char* content;  // of Qmark.qmk; nullptr: none
    } const cases[] = {{"an empty folder", nullptr}, {"a 0-byte file", ""}, {"a text file", "my notes\n"}};
    for (const Case& c : cases) {
        const std::string folder = dir.Mkdir(c.what);
        if (c.content) dir.Write(std::string(c.what) + "/" + modDBFunctions::kProjectFileName, c.content);
        const std::set<std::string> before = Listing(folder);
        for (const Tool& tool : kTools) {
            SCOPED_TRACE(std::string(tool.name) + " on " + c.what);
            zvtest::ChildProcess run(Arguments(tool, folder));
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 1) << said;
            EXPECT_EQ(Listing(folder), before) << said;
            if (c.content) {
                EXPECT_EQ(zvtest::ReadFile(folder + modDBFunctions::kProjectFileName), c.content);
            }
        }
    }
}

TEST_F(ToolsTest, AToolRefusedByTheLockExitsWithThreeAndTheWindowsWords) {
    zvtest::TempDir dir;
    const std::string project = modDBFunctions::CreateProjectDatabase(dir.Path());
    zvtest::ChildProcess holder({ZV_LOCK_HOLDER, project});
    ASSERT_EQ(holder.ReadLine(), "held");
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        zvtest::ChildProcess run(Arguments(tool, dir.Path()));
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 3) << said;
        EXPECT_NE(said.find(std::string(tool.name) + ": The project '" + project +
                            "' is open in another Zorvik Quillmark window or run (process " +
                            std::to_string(holder.Pid()) +
                            "). Only one program at a time can work on a project, so it is not opened here; "
                            "close it there first.\n"),
                  std::string::npos)
            << said;
    }
}

// A lock the system will not give (flock failing with ENOLCK, as the lock
// tests make it fail) is no program holding the project: each tool says so
// in the lock's words and ends with exit code 1, not 3.
TEST_F(ToolsTest, AToolTheSystemWillNotLockExitsWithOneAndTheLocksWords) {
    zvtest::TempDir dir;
    const std::string project = modDBFunctions::CreateProjectDatabase(dir.Path());
    zvtest::ScopedEnv preload("LD_PRELOAD", ZV_FLOCK_FAIL), failFrom("ZV_FLOCK_FAIL_FROM", "1");
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        zvtest::ChildProcess run(Arguments(tool, dir.Path()));
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 1) << said;
        EXPECT_NE(said.find(std::string(tool.name) + ": The lock file '"), std::string::npos) << said;
        EXPECT_NE(said.find(" cannot be locked (No locks available), so the project is not opened here."),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("is open in another"), std::string::npos) << said;
    }
}

// A project whose one scan's Sites row lost its key is told in words by the
// tools that show or document it, with exit code 1, never an uncaught
// exception, and no lock file is left beside it: a key no row can hold (-1,
// 0, 2^31) as damage, whatever its run recorded; another key (1001), which
// no rows name, as a scan with no folder to show, as the window tells it.
TEST_F(ToolsTest, AScanWhoseKeyIsChangedIsToldInWordsWithExitCodeOne) {
    zvtest::TempDir site, made;
    site.Write("a.htm", "<a href=\"b.htm\">b</a>\n");
    site.Write("b.htm", "<p>b</p>\n");
    {
        zvtest::ChildProcess scan({ZV_SCANBENCH, site.Path(), made.Path()});
        const std::string said = scan.ReadAll();
        ASSERT_EQ(scan.ExitCode(), 0) << said;
    }
    const std::string pristine = made.Path() + modDBFunctions::kProjectFileName;
    const std::vector<std::string> checked = {"sitebench", "docbench", "pagebench", "treebench"};
    for (const long long key : {-1LL, 0LL, 2147483648LL, 1001LL}) {
        zvtest::TempDir docs;
        const std::string project = docs.Path() + modDBFunctions::kProjectFileName;
        {
            fs::copy_file(pristine, project);
            db::Connection cn;
            cn.OpenFile(project);
            ASSERT_EQ(cn.Execute("UPDATE Sites SET PKID=?", {key}), 1);
        }
        for (const Tool& tool : kTools) {
            if (std::find(checked.begin(), checked.end(), tool.name) == checked.end()) continue;
            SCOPED_TRACE(std::string(tool.name) + " on a scan keyed " + std::to_string(key));
            zvtest::ChildProcess run(Arguments(tool, docs.Path()));
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 1) << said;
            const std::string words =
                "holds no scan that can be shown: its scan " + std::to_string(key) +
                (key == 1001 ? " has no folder the tree can begin with."
                             : " has a key no row can hold (the file is damaged).");
            EXPECT_NE(said.find(words), std::string::npos) << said;
            EXPECT_EQ(said.find("filesystem error"), std::string::npos) << said;
            EXPECT_EQ(said.find("ended is not recorded"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(store::ProjectLock::LockFileOf(project))) << said;
        }
    }
}

// windowscan makes a new project through the window: a folder that holds a
// project already is refused and its project stays byte for byte, also one
// another program holds; a folder another program is making a project in
// is refused with the window's words and exit code 3.
TEST_F(ToolsTest, WindowscanNeverReplacesAProject) {
    zvtest::TempDir dir, site;
    site.Write("a.htm", "<a href=\"b.htm\">b</a>\n");
    const std::string project = modDBFunctions::CreateProjectDatabase(dir.Path());
    const std::string bytes = zvtest::ReadFile(project);
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another program" : "not held");
        std::unique_ptr<zvtest::ChildProcess> holder;
        if (held) {
            holder =
                std::make_unique<zvtest::ChildProcess>(std::vector<std::string>{ZV_LOCK_HOLDER, project});
            ASSERT_EQ(holder->ReadLine(), "held");
        }
        zvtest::ChildProcess run({ZV_WINDOWSCAN, site.Path(), dir.Path()});
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 1) << said;
        EXPECT_NE(said.find("already holds a project database"), std::string::npos) << said;
        EXPECT_EQ(zvtest::ReadFile(project), bytes);
    }
    zvtest::TempDir making;
    const std::string coming = making.Path() + modDBFunctions::kProjectFileName;
    zvtest::ChildProcess holder({ZV_LOCK_HOLDER, coming});
    ASSERT_EQ(holder.ReadLine(), "held");
    zvtest::ChildProcess run({ZV_WINDOWSCAN, site.Path(), making.Path()});
    const std::string said = run.ReadAll();
    EXPECT_EQ(run.ExitCode(), 3) << said;
    EXPECT_NE(said.find("windowscan: The project '" + coming +
                        "' is open in another Zorvik Quillmark window or run (process " +
                        std::to_string(holder.Pid()) + ")."),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(coming));
}

// A new project's documentation folder inside the site's folder, or one
// that holds it, however it is spelled: each tool that makes a project
// refuses it as the new-project dialog does, in the dialog's words, with
// exit code 4, before anything is written; so does pagebench's page dump.
TEST_F(ToolsTest, AToolRefusesAFolderInsideTheSiteInTheDialogsWords) {
    zvtest::TempDir top;
    const std::string site = top.Mkdir("site");
    top.Write("site/a.htm", "<a href=\"b.htm\">b</a>\n");
    top.Mkdir("site/doc");
    fs::create_directory_symlink(site + "doc", top.Path() + "intosite");
    const std::string refused[] = {
        site + "doc/", site + "new/", site, top.Path(), top.Path() + "intosite/", site + "../site/doc"};
    const std::set<std::string> before = Listing(site);
    for (const std::string& doc : refused) {
        for (const char* tool : {ZV_SCANBENCH, ZV_COLDSCAN, ZV_WINDOWSCAN}) {
            SCOPED_TRACE(std::string(tool) + " into " + doc);
            zvtest::ChildProcess run({tool, site, doc});
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 4) << said;
            const std::string name = fs::path(tool).filename().string();
            EXPECT_NE(
                said.find(name + ": Folder Inside Website!\nThe folder which you wish to contain your "
                                 "documentation lies inside the folder of your website, or the website lies "
                                 "inside it!\n\nThe documentation must be kept apart from the website.\n\n"
                                 "Please select another folder.\n"),
                std::string::npos)
                << said;
            EXPECT_EQ(Listing(site), before);
            EXPECT_TRUE(Listing(site + "doc").empty());
            EXPECT_FALSE(fs::exists(top.Path() + modDBFunctions::kProjectFileName));
        }
    }
    // Beside the site, as the dialog allows it, the project is made.
    zvtest::ChildProcess made({ZV_SCANBENCH, site, top.Path() + "docs"});
    const std::string said = made.ReadAll();
    ASSERT_EQ(made.ExitCode(), 0) << said;
    EXPECT_EQ(Listing(site), before);
    // The pages pagebench dumps are never written into the site.
    zvtest::ChildProcess dump({ZV_PAGEBENCH, top.Path() + "docs", "--dump", site + "pages"});
    const std::string dumped = dump.ReadAll();
    EXPECT_EQ(dump.ExitCode(), 4) << dumped;
    EXPECT_NE(dumped.find("pagebench: Folder Inside Website!\n"), std::string::npos) << dumped;
    EXPECT_EQ(Listing(site), before);
}

// A project file copied into another folder is documented beside the copy,
// as the window documents it: the folder its scan recorded (the project it
// was copied from) is left as it was.
TEST_F(ToolsTest, AProjectCopiedToAnotherFolderIsDocumentedBesideTheCopy) {
    zvtest::TempDir site, made, copy;
    site.Write("a.htm", "<a href=\"b.htm\">b</a>\n");
    site.Write("b.htm", "<p>b</p>\n");
    zvtest::ChildProcess scan({ZV_SCANBENCH, site.Path(), made.Path()});
    const std::string scanned = scan.ReadAll();
    ASSERT_EQ(scan.ExitCode(), 0) << scanned;
    fs::copy_file(made.Path() + modDBFunctions::kProjectFileName,
                  copy.Path() + modDBFunctions::kProjectFileName);
    const std::set<std::string> before = Listing(made.Path());
    for (const char* tool : {ZV_SITEBENCH, ZV_DOCBENCH}) {
        SCOPED_TRACE(tool);
        zvtest::ChildProcess run({tool, copy.Path()});
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 0) << said;
        EXPECT_EQ(Listing(made.Path()), before) << said;
    }
    EXPECT_TRUE(fs::exists(copy.Path() + "HTML/default.htm"));
    EXPECT_TRUE(fs::exists(copy.Path() + "Word/Documentation.docx"));
    // A rescan of the copy keeps the folder the scans recorded, as the
    // window's rescan does, and writes nothing there either.
    zvtest::ChildProcess rescan({ZV_SCANBENCH, "--rescan", copy.Path()});
    const std::string rescanned = rescan.ReadAll();
    ASSERT_EQ(rescan.ExitCode(), 0) << rescanned;
    EXPECT_EQ(Listing(made.Path()), before);
    db::Connection cn;
    cn.OpenFile(copy.Path() + modDBFunctions::kProjectFileName);
    auto rs =
        cn.OpenRecordset("SELECT Count(*), Min(DocumentationFolder), Max(DocumentationFolder) FROM Sites");
    EXPECT_EQ(rs.Field(0).AsLong(), 2);
    EXPECT_EQ(rs.Field(1).AsText(), made.Path());
    EXPECT_EQ(rs.Field(2).AsText(), made.Path());
}

// A project whose list of scans, or whose scan's folders and files, cannot
// be read (the head of a page of the file flipped): every tool says so once
// in the window's words, naming the file and what cannot be read, ends with
// exit code 1, and leaves the file as it was, without a lock file.
TEST_F(ToolsTest, ADamagedPageOfSitesOrFileStructureIsToldInTheWindowsWords) {
    for (const char* table : {"Sites", "FileStructure"}) {
        zvtest::TempDir dir;
        const std::string project = modDBFunctions::CreateProjectDatabase(dir.Path());
        long page = 0, pageSize = 0;
        {
            db::Connection cn;
            cn.OpenFile(project);
            cn.Execute(
                "INSERT INTO [Sites] ([PKID], [SiteIdentifier], [DocumentationFolder], [SiteFolder], "
                "[ScanComplete]) VALUES (1, 'Damaged', ?, '/nowhere/', -1)",
                {dir.Path()});
            cn.Execute(
                "INSERT INTO [FileStructure] ([PKID], [SiteID], [FileName], [ParentID], [IsFolder], [FileSize], "
                "[FullURL], [RelationalURL], [AnalyzeAsType]) VALUES (1, 1, 'nowhere', 0, -1, 10, '/nowhere/', "
                "'', 0), (2, 1, 'a.htm', 1, 0, 10, '/nowhere/a.htm', '', 2)");
            page = long(cn.OpenRecordset("SELECT rootpage FROM sqlite_master WHERE name=?", {std::string(table)})
                            .Field(0)
                            .AsLong());
            pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
        }
        ASSERT_TRUE(zvtest::FlipPageHead(project, page, pageSize));
        const std::string told =
            "The project file '" + project + "' is damaged: its table " + table +
            " cannot be read (database disk image is malformed), so " +
            (std::string(table) == "Sites" ? "none of its scans can be shown" : "its scan 1 cannot be shown") +
            " and it is not opened. The file is left as it was: what it holds stays in it.";
        const std::string bytes = zvtest::ReadFile(project);
        const std::set<std::string> before = Listing(dir.Path());
        for (const Tool& tool : kTools) {
            SCOPED_TRACE(std::string(tool.name) + " on " + table);
            zvtest::ChildProcess run(Arguments(tool, dir.Path()));
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 1) << said;
            EXPECT_EQ(zvtest::Occurrences(said, told), 1u) << said;
            EXPECT_EQ(said.find("3343"), std::string::npos) << said;
            EXPECT_EQ(Listing(dir.Path()), before) << said;
            EXPECT_EQ(zvtest::ReadFile(project), bytes);
        }
    }
}

// A rescan whose site folder is gone is told in the run's words, naming
// the folder, with what was kept (nothing of a new scan; no library's
// text), and the project keeps its one scan. A folder of the site that
// cannot be listed (a failing disk) is logged and skipped: the rest of the
// site is scanned, and the run says so once.
TEST_F(ToolsTest, ASiteFolderGoneOrUnreadableIsToldInTheRunsWords) {
    zvtest::TempDir site, doc;
    site.Write("a.htm", "<a href=\"sub/b.htm\">b</a>\n");
    site.Write("sub/b.htm", "<p>b</p>\n");
    site.Write("sub/deeper/c.htm", "<p>c</p>\n");
    site.Write("other/d.htm", "<p>d</p>\n");
    {
        // The folder sub/ cannot be listed: its files are missing, the
        // others are there.
        zvtest::ScopedEnv preload("LD_PRELOAD", ZV_WRITE_FAIL);
        const std::string unlisted = site.Path() + "sub/";
        zvtest::ScopedEnv fails("ZV_LIST_FAIL", unlisted.c_str());
        zvtest::ChildProcess scan({ZV_SCANBENCH, site.Path(), doc.Path()});
        const std::string said = scan.ReadAll();
        EXPECT_EQ(scan.ExitCode(), 0) << said;
        EXPECT_NE(said.find("message: 1 folder of the site could not be read and is missing from this scan; "
                            "the error log \""),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("filesystem error"), std::string::npos) << said;
        std::string log;
        for (const auto& e : fs::directory_iterator(logs_.Path())) log += zvtest::ReadFile(e.path().string());
        EXPECT_NE(log.find("ScanDirList (" + unlisted + "): 76 - Cannot list the folder: Input/output error"),
                  std::string::npos)
            << log;
        db::Connection cn;
        cn.OpenFile(doc.Path() + modDBFunctions::kProjectFileName, true);
        std::set<std::string> names;
        for (db::Recordset rs = cn.OpenRecordset("SELECT FileName FROM FileStructure WHERE IsFolder=0");
             !rs.EOF_(); rs.MoveNext())
            names.insert(rs.Field(0).AsText());
        EXPECT_EQ(names, (std::set<std::string>{"a.htm", "d.htm"}));
    }
    const std::string project = doc.Path() + modDBFunctions::kProjectFileName;
    const std::string gone = site.Path() + "gone/";
    {
        db::Connection cn;
        cn.OpenFile(project);
        cn.Execute("UPDATE Sites SET SiteFolder=?", {gone});
    }
    const std::string scans = Scans(project);
    zvtest::ChildProcess run({ZV_SCANBENCH, "--rescan", doc.Path()});
    const std::string said = run.ReadAll();
    EXPECT_EQ(run.ExitCode(), 1) << said;
    EXPECT_NE(said.find("message: The site folder \"" + gone +
                        "\" is not there, so the site was not scanned.\n\nNothing of the new scan was kept; "
                        "the project is as it was.\n"),
              std::string::npos)
        << said;
    EXPECT_NE(
        said.find("end text: The rescan was stopped. Nothing of the new scan was kept; the project is as "
                  "it was."),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("filesystem error"), std::string::npos) << said;
    EXPECT_EQ(Scans(project), scans);
}

// ---- end states ---------------------------------------------------------

// The project's scans as "key:complete" pairs: what a rescan must leave.
std::string Scans(const std::string& project) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(project.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT PKID || ':' || ScanComplete FROM Sites ORDER BY PKID", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " ";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Every name in a folder but the small file system's filler.
std::set<std::string> Left(const std::string& folder) {
    std::set<std::string> names = Listing(folder);
    names.erase(".filler");
    return names;
}

// `text` with every "{doc}" replaced by `doc`.
std::string In(std::string text, const std::string& doc) {
    for (size_t at; (at = text.find("{doc}")) != std::string::npos;) text.replace(at, 5, doc);
    return text;
}

// A message that sends the user to the error log names a file that holds
// an entry.
void ExpectNamedLogsHoldEntries(const std::string& said) {
    const std::string named = "error log \"";
    for (size_t at = said.find(named); at != std::string::npos; at = said.find(named, at + 1)) {
        const size_t from = at + named.size(), to = said.find('"', from);
        ASSERT_NE(to, std::string::npos) << said;
        const std::string log = said.substr(from, to - from);
        EXPECT_NE(zvtest::ReadFile(log).find(" - "), std::string::npos)
            << "named, but holds no entry: " << log;
    }
}

enum class RunKind { NewProject, Rescan, Website, Word };
enum class Trouble {
    FullDisk,       // a small file system with `room` bytes left
    FileSizeLimit,  // the process's file-size limit, `room` bytes
    LockFails,      // flock fails (ENOLCK) from call `room` on
    None,           // an empty site
};

struct EndState {
    const char* what;
    RunKind run;
    Trouble trouble;
    long room;  // see Trouble; for a full disk or limit, < 0: the project's size and -room more
    int exitCode;
    std::vector<const char*> said;     // each in its output ({doc}: the documentation folder)
    std::vector<const char*> notSaid;  // none of these
    std::function<void(const std::string& doc, const std::string& said)> onDisk;
};

// What a new project that was not made leaves: nothing of it.
void NoProjectLeft(const std::string& doc, const std::string& said) {
    EXPECT_TRUE(Left(doc).empty()) << ::testing::PrintToString(Left(doc)) << said;
}

class EndStates : public ToolsTest {
protected:
    void SetUp() override {
        // Pages enough that every run writes past a few pages of room.
        for (int i = 0; i < 300; ++i)
            site_.Write("p" + std::to_string(i) + ".asp",
                        "<% Sub S" + std::to_string(i) + "(a, b)\nEnd Sub %>\n<a href=\"p" +
                            std::to_string((i + 1) % 300) + ".asp?n=" + std::to_string(i) +
                            "\">next</a>\n<form name=\"f\" action=\"post.asp\"></form>\n");
        zvtest::ChildProcess made({ZV_SCANBENCH, site_.Path(), made_.Path()});
        const std::string said = made.ReadAll();
        ASSERT_EQ(made.ExitCode(), 0) << said;
        project_ = made_.Path() + modDBFunctions::kProjectFileName;
        scans_ = Scans(project_);
        ASSERT_EQ(scans_, "1:-1 ");  // one complete scan
    }
    std::vector<std::string> Arguments(RunKind run, const std::string& doc) const {
        switch (run) {
            case RunKind::NewProject:
                return {ZV_SCANBENCH, site_.Path(), doc};
            case RunKind::Rescan:
                return {ZV_SCANBENCH, "--rescan", doc};
            case RunKind::Website:
                return {ZV_SITEBENCH, doc};
            case RunKind::Word:
                return {ZV_DOCBENCH, doc};
        }
        return {};
    }
    // Runs the row's tool on `doc` (the project copied there first, but for
    // a new project) and checks what it said and left.
    void Check(const EndState& c, const std::string& doc, std::vector<std::string> prefix = {}) {
        if (c.trouble == Trouble::None) {
            // A scan of an empty site folder: its one row is the folder.
            zvtest::TempDir empty;
            zvtest::ChildProcess made({ZV_SCANBENCH, empty.Path(), doc});
            const std::string said = made.ReadAll();
            ASSERT_EQ(made.ExitCode(), 0) << said;
        } else if (c.run != RunKind::NewProject) {
            std::ofstream(doc + modDBFunctions::kProjectFileName, std::ios::binary)
                << zvtest::ReadFile(project_);
            ASSERT_EQ(fs::file_size(doc + modDBFunctions::kProjectFileName), fs::file_size(project_));
        }
        std::vector<std::string> args = Arguments(c.run, doc);
        args.insert(args.begin(), prefix.begin(), prefix.end());
        zvtest::ChildProcess run(args);
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), c.exitCode) << said;
        for (const char* words : c.said)
            EXPECT_NE(said.find(In(words, doc)), std::string::npos) << words << "\n" << said;
        for (const char* words : c.notSaid)
            EXPECT_EQ(said.find(In(words, doc)), std::string::npos) << words << "\n" << said;
        ExpectNamedLogsHoldEntries(said);
        if (c.run == RunKind::Rescan && c.trouble != Trouble::None) {
            EXPECT_EQ(Scans(doc + modDBFunctions::kProjectFileName), scans_) << said;
        }
        if (c.onDisk) c.onDisk(doc, said);
    }

    // The row's room in bytes: one given below 0 is counted from the size
    // of the project the run starts from (an empty one for a new project).
    long Room(const EndState& c) const {
        if (c.room >= 0) return c.room;
        zvtest::TempDir empty;
        const auto base = c.run == RunKind::NewProject
                              ? fs::file_size(modDBFunctions::CreateProjectDatabase(empty.Path()))
                              : fs::file_size(project_);
        return static_cast<long>(base) - c.room;
    }

    zvtest::TempDir site_, made_;
    std::string project_, scans_;
};

// No start page over pages the run could not write; no document in the
// document's place, nor a work file beside it.
void NoSiteLeft(const std::string& doc, const std::string& said) {
    EXPECT_FALSE(fs::exists(doc + "HTML/default.htm")) << said;
}
void NoDocumentLeft(const std::string& doc, const std::string& said) {
    if (!fs::exists(doc + "Word")) return;
    EXPECT_TRUE(Listing(doc + "Word").empty()) << ::testing::PrintToString(Listing(doc + "Word")) << said;
}

// Every run's end, each row in its trouble.
std::vector<EndState> EndStateCases() {
    const char* const kNoProject = "No project was made; nothing of it was left in the documentation folder.";
    return {
        {"a new project into a full disk, before any step",
         RunKind::NewProject,
         Trouble::FullDisk,
         0,
         1,
         {"message: 61 - The project could not be created: the disk that holds \"{doc}\" is full. Nothing of "
          "it "
          "was left in the documentation folder.",
          "end text: The project was not created. The project could not be created: the disk that holds "
          "\"{doc}\" is full. No project was made;"},
         {"The scan was stopped", "No space left on device"},
         NoProjectLeft},
        {"a new project onto a disk that fills in its scan",
         RunKind::NewProject,
         Trouble::FullDisk,
         -32768,
         1,
         {"end text: The project was not created. The scan was stopped: the disk that holds \"{doc}\" is "
          "full. ",
          kNoProject},
         {"file-size limit"},
         NoProjectLeft},
        {"a new project under a file-size limit",
         RunKind::NewProject,
         Trouble::FileSizeLimit,
         -8192,
         1,
         {"end text: The project was not created. The scan was stopped: the file-size limit of this process "
          "(ulimit -f) stopped a write to \"{doc}\". ",
          kNoProject},
         {"is full", "Make room"},
         NoProjectLeft},
        {"a rescan on a disk that fills",
         RunKind::Rescan,
         Trouble::FullDisk,
         -8192,
         1,
         {"end text: The rescan was stopped. The scan was stopped: the disk that holds \"{doc}\" is full. "
          "Nothing of the new scan was kept; the project is as it was."},
         {"file-size limit"},
         nullptr},
        {"a rescan under a file-size limit",
         RunKind::Rescan,
         Trouble::FileSizeLimit,
         -8192,
         1,
         {"end text: The rescan was stopped. The scan was stopped: the file-size limit of this process "
          "(ulimit -f) stopped a write to \"{doc}\". Nothing of the new scan was kept; the project is as it "
          "was."},
         {"is full"},
         nullptr},
        {"a website onto a full disk",
         RunKind::Website,
         Trouble::FullDisk,
         -65536,
         1,
         {"61 - The documentation could not be written: the disk that holds \"{doc}HTML/\" is full.\n\nThe "
          "run was stopped. No start page was written, so there is no site to open; no page is left "
          "half-written. Make room on the disk and create the documentation again.",
          "end text: The documentation was stopped: the disk that holds \"{doc}HTML/\" is full. No start "
          "page "
          "was written, so there is no site to open; no page is left half-written. Make room on "
          "the disk and create the documentation again."},
         {"file-size limit"},
         NoSiteLeft},
        {"a website under a file-size limit",
         RunKind::Website,
         Trouble::FileSizeLimit,
         1000,
         1,
         {"27 - The documentation could not be written: the file-size limit of this process (ulimit -f) "
          "stopped a write to \"{doc}HTML/\".\n\nThe run was stopped. No start page was written, so there "
          "is no site to open; no page is left half-written. Raise the file-size limit and create the "
          "documentation again.",
          "end text: The documentation was stopped: the file-size limit of this process (ulimit -f) stopped "
          "a write to \"{doc}HTML/\". No start page was written, so there is no site to open; no page is "
          "left half-written. Raise the file-size limit and create the documentation again."},
         {"is full", "Make room", "No space left on device"},
         NoSiteLeft},
        {"a Word document onto a full disk",
         RunKind::Word,
         Trouble::FullDisk,
         -8192,
         1,
         {"message: 61 - The document could not be written: the disk that holds \"{doc}Word/\" is full. No "
          "document was written. Make room on the disk and create the document again.",
          "end text: The documentation could not be created: the disk that holds \"{doc}Word/\" is full."},
         {"file-size limit"},
         NoDocumentLeft},
        {"a Word document under a file-size limit",
         RunKind::Word,
         Trouble::FileSizeLimit,
         2048,
         1,
         {"message: 27 - The document could not be written: the file-size limit of this process (ulimit -f) "
          "stopped a write to \"{doc}Word/\". No document was written. Raise the file-size limit and create "
          "the document again.",
          "end text: The documentation could not be created: the file-size limit of this process (ulimit -f) "
          "stopped a write to \"{doc}Word/\"."},
         {"is full", "Make room", "No space left on device"},
         NoDocumentLeft},
        {"a new project whose lock file the system will not lock",
         RunKind::NewProject,
         Trouble::LockFails,
         1,
         1,
         {"scanbench: The lock file '{doc}Qmark.qmk.lock' of the project cannot be locked (No locks "
          "available), so the project was not created."},
         {"so the project is not opened here", "error log"},
         NoProjectLeft},
        {"a new project whose fresh file the system will not lock",
         RunKind::NewProject,
         Trouble::LockFails,
         2,
         1,
         {"message: The new project file '{doc}Qmark.qmk.new-",
          "' cannot be locked (No locks available), so the project was not created.",
          "end text: The project was not created. No project was made; nothing of it was left in the "
          "documentation folder.",
          "scanbench: the run failed; the message above says why"},
         {"so the project is not opened here", "error log"},
         NoProjectLeft},
        {"a new project whose settings store the system will not lock",
         RunKind::NewProject,
         Trouble::LockFails,
         3,
         1,
         {"message: The project \"scanbench\" could not be recorded in the program's settings, so it was not "
          "created. Nothing of it was left in the documentation folder; create the project again once the "
          "settings can be saved.",
          "end text: The project was not created. No project was made; nothing of it was left in the "
          "documentation folder.",
          "scanbench: the run failed (see the error log \""},
         {"so the project is not opened here", "Nothing was written"},
         NoProjectLeft},
        {"an empty site documented as a website",
         RunKind::Website,
         Trouble::None,
         0,
         0,
         {"end text: The documentation has now been generated."},
         {"error log", "message: "},
         [](const std::string& doc, const std::string& said) {
             EXPECT_TRUE(fs::exists(doc + "HTML/default.htm")) << said;
         }},
        {"an empty site documented as a Word document",
         RunKind::Word,
         Trouble::None,
         0,
         1,
         {"end text: Nothing was documented: the scan holds no folder or file below the site's root folder, "
          "so "
          "no document was written.",
          "document: none was written"},
         {"error log", "Documentation.docx"},
         [](const std::string& doc, const std::string& said) {
             EXPECT_FALSE(fs::exists(doc + "Word/Documentation.docx")) << said;
         }},
    };
}

TEST_F(EndStates, EveryRunEndsInWordsTrueToWhatItLeft) {
    for (const EndState& c : EndStateCases()) {
        if (c.trouble == Trouble::FullDisk) continue;  // below, where a small disk can be made
        SCOPED_TRACE(c.what);
        const long room = Room(c);
        zvtest::TempDir place;
        const std::string doc = place.Path();
        switch (c.trouble) {
            case Trouble::FileSizeLimit:
                Check(c, doc, {ZV_PRLIMIT, "--fsize=" + std::to_string(room)});
                break;
            case Trouble::LockFails: {
                zvtest::ScopedEnv preload("LD_PRELOAD", ZV_FLOCK_FAIL);
                const std::string from = std::to_string(room);
                zvtest::ScopedEnv failFrom("ZV_FLOCK_FAIL_FROM", from.c_str());
                Check(c, doc);
                break;
            }
            case Trouble::None:
            case Trouble::FullDisk:
                Check(c, doc);
                break;
        }
    }
}

// The rows of a full disk, each on a small file system of its own; where
// this system gives no process one, the test is skipped, saying why.
TEST_F(EndStates, EveryRunOntoAFullDiskEndsInWordsTrueToWhatItLeft) {
    for (const EndState& c : EndStateCases()) {
        if (c.trouble != Trouble::FullDisk) continue;
        SCOPED_TRACE(c.what);
        zvtest::TempDir place;
        const std::string doc = place.Path();
        const std::string why =
            zvtest::OnSmallFilesystem(doc, static_cast<std::size_t>(Room(c)), [&] { Check(c, doc); });
        if (!why.empty()) GTEST_SKIP() << why;
    }
}

}  // namespace
