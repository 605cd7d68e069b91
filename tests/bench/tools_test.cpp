// The tools (benchmarks that open a project) as a user runs them: a path
// that is no project is left as it was, without a lock file, and a project
// another program holds is refused with the window's words and exit code 3,
// one the system will not lock with the lock's words and exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"
#include "tests/support/childprocess.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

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
// exception: a key no row can hold (-1, 0, 2^31) as damage, whatever its
// run recorded; another key (1001), which no rows name, as a scan with
// nothing to show.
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
    const std::vector<std::string> checked = {"sitebench", "docbench", "treebench"};
    const struct {
        long long key;
        std::map<std::string, std::string> said;  // by tool
    } cases[] = {
        {-1, {}},
        {0, {}},
        {2147483648LL, {}},
        {1001,
         {{"sitebench",
           "end text: Nothing was documented: scan 1001 holds no site folder the documentation can begin "
           "with, so nothing was written.\n"},
          {"docbench",
           "end text: Nothing was documented: the scan holds no folder or file below the site's root folder, "
           "so no document was written.\n"},
          {"treebench",
           "holds no scan that can be shown: its scan 1001 has no folder the tree can begin with."}}},
    };
    for (const auto& c : cases) {
        zvtest::TempDir docs;
        {
            const std::string project = docs.Path() + modDBFunctions::kProjectFileName;
            fs::copy_file(pristine, project);
            db::Connection cn;
            cn.OpenFile(project);
            ASSERT_EQ(cn.Execute("UPDATE Sites SET PKID=?", {c.key}), 1);
        }
        for (const Tool& tool : kTools) {
            if (std::find(checked.begin(), checked.end(), tool.name) == checked.end()) continue;
            SCOPED_TRACE(std::string(tool.name) + " on a scan keyed " + std::to_string(c.key));
            zvtest::ChildProcess run(Arguments(tool, docs.Path()));
            const std::string said = run.ReadAll();
            EXPECT_EQ(run.ExitCode(), 1) << said;
            const auto it = c.said.find(tool.name);
            const std::string words =
                it != c.said.end() ? it->second
                                   : "holds no scan that can be shown: its scan " + std::to_string(c.key) +
                                         " has a key no row can hold (the file is damaged).";
            EXPECT_NE(said.find(words), std::string::npos) << said;
            EXPECT_EQ(said.find("filesystem error"), std::string::npos) << said;
            EXPECT_EQ(said.find("ended is not recorded"), std::string::npos) << said;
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

}  // namespace
