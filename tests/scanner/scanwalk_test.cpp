// The folder walk over real temporary trees.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/scanner/scanwalk.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/scanstate.h"
#include "tests/scanner/scannertesthelpers.h"

namespace fs = std::filesystem;
using scantest::Project;

namespace {

// Removes a folder as soon as the walk has recorded it, so the walk finds it
// gone when it comes to list it (as when a folder vanishes during a scan).
class RemovingProgress : public zvtest::RecordingProgress {
public:
    std::string victimLabel, victimPath;
    void SetItemGroup(const std::string& f) override {
        RecordingProgress::SetItemGroup(f);
        if (f == victimLabel) fs::remove_all(victimPath);
    }
};

}  // namespace

TEST(ScannerWalk, EmptySiteGivesSiteRootAndDefaultTypes) {
    Project p;
    zvtest::MessageRecorder boxes;
    zvtest::RecordingProgress progress;
    std::string doc = p.doc.substr(0, p.doc.size() - 1), site = p.site.substr(0, p.site.size() - 1);
    const long id = modScanning::AddNewSite(p.File(), "My 'Site'", doc, site, progress);
    ASSERT_GT(id, 0);
    EXPECT_EQ(p.Count("SELECT ScanComplete FROM Sites WHERE PKID=?", {id}), 0);
    EXPECT_EQ(doc, p.doc);  // both folders come back with their "/"
    EXPECT_EQ(site, p.site);
    EXPECT_EQ(p.Column("SELECT SiteIdentifier || '|' || SiteFolder || '|' || DocumentationFolder FROM Sites"),
              std::vector<std::string>{"My 'Site'|" + p.site + "|" + p.doc});
    EXPECT_EQ(
        p.Column("SELECT FileName || '|' || ParentID || '|' || IsFolder || '|' || FolderLevel || '|' || "
                 "FullURL || '|' || RelationalURL FROM FileStructure WHERE SiteID=?",
                 {id}),
        std::vector<std::string>{"My 'Site'|0|-1|0|" + p.site + "|"});
    EXPECT_EQ(
        p.Column("SELECT FileExt || '=' || AnalyzeAsType FROM FileExt WHERE SiteID=? ORDER BY PKID", {id}),
        (std::vector<std::string>{"=0", "ASP=1", "INC=1", "JS=1", "HTM=2", "HTML=2", "GIF=3", "JPG=3",
                                  "BMP=3", "MDB=4"}));
    EXPECT_TRUE(boxes.messages.empty());
    EXPECT_EQ(progress.calls.front(), "progress line hidden");
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "progress: Filestructure scanned..."),
              progress.calls.end());
}

TEST(ScannerWalk, TreeOrderNamesAndWhatIsPassedOver) {
    Project p;
    zvtest::MessageRecorder boxes;
    const std::string s = p.site;
    p.dir.Write("site/b.asp", "12345");
    p.dir.Write("site/A.htm", "");
    p.dir.Write("site/noext", "");
    p.dir.Write("site/O'Neil.asp", "");
    p.dir.Write("site/ lead .asp", "");  // blanks kept
    p.dir.Write("site/sub/x.asp", "");
    p.dir.Write("site/sub/deeper/y.inc", "");
    p.dir.Write("site/sub/_vti_cnf", "");  // a file of that name is kept
    p.dir.Write("site/.hidden/z.asp", "");
    p.dir.Write("site/.dotfile", "");
    p.dir.Write("site/_vti_cnf/k.asp", "");
    p.dir.Write("site/sub/_vti_cnf2/m.asp", "");
    p.dir.Write("site/_VTI_CNF/v.asp", "");  // other letter case is kept
    p.dir.Write("site/gone/lost.asp", "");
    p.dir.Write("site/zz/after.asp", "");
    p.dir.Write("site/a." + std::string(60, 'x'), "");  // extension too long for its column
    ASSERT_EQ(::mkfifo((s + "fifo").c_str(), 0600), 0);
    fs::create_directory_symlink(s, s + "loop");  // a link back up: never followed
    fs::create_symlink(s + "nowhere", s + "broken");
    fs::create_symlink(s + "b.asp", s + "filelink");
    p.dir.Write("outside.asp", "secret");
    fs::create_symlink(p.dir.Path() + "outside.asp", s + "outlink");  // leaves the site: not followed
    p.dir.Write("site/" + std::string("docs/Qmark.qmk"), "");  // the documentation folder inside the site
    p.dir.Write("site/docs/Qmark.qmk-journal", "");

    RemovingProgress progress;
    progress.victimLabel = "gone";
    progress.victimPath = s + "gone";
    std::string doc = s + "docs", site = s;
    const long id = modScanning::AddNewSite(p.File(), "P", doc, site, progress);
    ASSERT_GT(id, 0);

    // Every entry of a folder before those of its sub-folders, names compared
    // in upper case ("_" after the letters), depth first.
    EXPECT_EQ(p.Column("SELECT RelationalURL || FileName || CASE IsFolder WHEN -1 THEN '/' ELSE '' END "
                       "FROM FileStructure WHERE SiteID=? AND FolderLevel>0 ORDER BY PKID",
                       {id}),
              (std::vector<std::string>{" lead .asp", "A.htm", "b.asp", "filelink", "gone/", "noext",
                                        "O'Neil.asp", "sub/", "zz/", "_VTI_CNF/", "sub/deeper/", "sub/x.asp",
                                        "sub/_vti_cnf", "sub/_vti_cnf2/", "sub/deeper/y.inc",
                                        "sub/_vti_cnf2/m.asp", "zz/after.asp", "_VTI_CNF/v.asp"}));
    // Levels, parents, paths, sizes and extensions.
    EXPECT_EQ(
        p.Column(
            "SELECT f.FolderLevel || '|' || d.FileName || '|' || f.FullURL || '|' || f.FileExt || '|' || "
            "f.FileSize FROM FileStructure f JOIN FileStructure d ON d.PKID=f.ParentID "
            "WHERE f.SiteID=? AND f.FileName IN ('b.asp','y.inc','filelink') ORDER BY f.PKID",
            {id}),
        (std::vector<std::string>{"1|P|" + s + "b.asp|ASP|5.0", "1|P|" + s + "filelink||5.0",
                                  "3|deeper|" + s + "sub/deeper/y.inc|INC|0.0"}));
    EXPECT_EQ(p.Column("SELECT FullURL || '|' || RelationalURL || '|' || FolderLevel FROM FileStructure "
                       "WHERE SiteID=? AND FileName='deeper'",
                       {id}),
              std::vector<std::string>{s + "sub/deeper/|sub/|2"});
    // The vanished folder: its listing failed (logged, and told once), the walk went on.
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(boxes.messages[0].text.find("1 folder of the site could not be read"), std::string::npos);
    const std::string log = scantest::ErrorLog();
    EXPECT_NE(log.find("ScanDirList (" + s + "gone/): 76 - Cannot list the folder"), std::string::npos);
    EXPECT_NE(log.find("ScanDirList (" + s + "outlink): 76 - Link to a file outside the site not followed"),
              std::string::npos);
    EXPECT_NE(log.find("ScanDirList (" + s + "docs): 76 - The documentation folder is no part of the site"),
              std::string::npos);
    EXPECT_NE(log.find("ScanDirList (" + s + "broken): 53 - Broken link skipped"), std::string::npos);
    EXPECT_NE(log.find("ScanDirList (" + s + "loop): 76 - Link to a folder not followed"), std::string::npos);
    EXPECT_NE(log.find("ScanDirList (" + s + "a.xxx"), std::string::npos);
}

// A folder the walk could not list is told once, with the file of the error
// log that names it; only a rescan speaks of descriptions kept for the next
// scan, a new project has none.
TEST(ScannerWalk, AnUnlistedFolderIsToldWithTheLogsFile) {
    Project p;
    zvtest::MessageRecorder boxes;
    const auto walk = [&] {
        p.dir.Write("site/gone/lost.asp", "");
        RemovingProgress progress;
        progress.victimLabel = "gone";
        progress.victimPath = p.site + "gone";
        std::string doc = p.doc, site = p.site;
        return modScanning::AddNewSite(p.File(), "P", doc, site, progress);
    };
    const long first = walk();
    ASSERT_GT(first, 0);
    modScans::MarkScanComplete(p.Db(), first);
    ASSERT_GT(walk(), first);
    ASSERT_EQ(boxes.messages.size(), 2u);
    const std::string named = "; the error log \"" + modMain::GetErrorLogFileName() + "\" names it.";
    const std::string kept = "\n\nTheir descriptions are kept for the next scan that reads them.";
    EXPECT_EQ(boxes.messages[0].text, "1 folder of the site could not be read and is missing from this scan" + named);
    EXPECT_EQ(boxes.messages[1].text, boxes.messages[0].text + kept);
    EXPECT_NE(zvtest::ReadFile(modMain::GetErrorLogFileName()).find("ScanDirList (" + p.site + "gone/)"),
              std::string::npos);
}

TEST(ScannerWalk, UnreadableFolderIsLoggedAndTheWalkGoesOn) {
    Project p;
    zvtest::MessageRecorder boxes;
    p.dir.Write("site/locked/in.asp", "");
    p.dir.Write("site/open/out.asp", "");
    fs::permissions(p.site + "locked", fs::perms::none);
    auto walk = [&] {
        zvtest::RecordingProgress progress;
        std::string doc = p.doc, site = p.site;
        const bool listed = modScanning::AddNewSite(p.File(), "P", doc, site, progress) > 0;
        return listed && boxes.messages.size() == 1;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(walk());
    } else {
        // Root opens every folder: walk as an ordinary user in a child process.
        for (auto& e : fs::recursive_directory_iterator(p.dir.Path()))
            if (e.path() != p.site + "locked")
                fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(p.dir.Path(), fs::perms::all, fs::perm_options::add);
        ::setenv("XDG_STATE_HOME", p.dir.Path().c_str(), 1);  // the log, where the child may write
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(3);
            ::_exit(walk() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::unsetenv("XDG_STATE_HOME");
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE FileName IN ('locked', 'open', 'out.asp')"),
              3);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE FileName='in.asp'"), 0);
}

TEST(ScannerWalk, MissingRootAndRescan) {
    Project p;
    zvtest::MessageRecorder boxes;
    zvtest::RecordingProgress progress;
    p.dir.Write("site/a.asp", "");
    std::string doc = p.doc, site = p.site;
    const long first = modScanning::AddNewSite(p.File(), "P", doc, site, progress);
    ASSERT_GT(first, 0);
    p.dir.Write("site/b.asp", "");
    const long second = modScanning::AddNewSite(p.File(), "P", doc, site, progress);
    EXPECT_GT(second, first);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE SiteID=?", {first}), 2);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE SiteID=?", {second}), 3);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileExt WHERE SiteID=?", {second}), 10);

    // A root that cannot be listed leaves nothing: the run tells the user.
    std::string missing = p.dir.Path() + "nosuchsite";
    EXPECT_EQ(modScanning::AddNewSite(p.File(), "P", doc, missing, progress), 0);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM Sites"), 2);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE SiteID>?", {second}), 0);
    EXPECT_TRUE(boxes.messages.empty());

    // Folders given relative to the working folder are stored whole, so the
    // project reads its site from wherever it is opened later.
    const fs::path here = fs::current_path();
    fs::current_path(p.dir.Path());
    std::string relativeDoc = "./doc", relativeSite = "site";
    const long third = modScanning::AddNewSite(p.File(), "P", relativeDoc, relativeSite, progress);
    fs::current_path(here);
    ASSERT_GT(third, 0);
    EXPECT_EQ(relativeSite, p.site);
    EXPECT_EQ(relativeDoc, p.doc);
    EXPECT_EQ(p.Column("SELECT SiteFolder || '|' || DocumentationFolder FROM Sites WHERE PKID=?", {third}),
              std::vector<std::string>{p.site + "|" + p.doc});
    EXPECT_EQ(p.Column("SELECT FullURL FROM FileStructure WHERE SiteID=? AND FileName='b.asp'", {third}),
              std::vector<std::string>{p.site + "b.asp"});
}

TEST(ScannerWalk, NoDatabaseIsLoggedAndMakesNoFile) {
    zvtest::MessageRecorder boxes;
    zvtest::TempDir dir;
    const store::Project missing(dir.Path() + "missing.qmk", 42);
    zvtest::RecordingProgress progress;
    std::string doc = dir.Path(), site = dir.Path();
    EXPECT_EQ(modScanning::AddNewSite(missing, "P", doc, site, progress), 0);
    EXPECT_TRUE(boxes.messages.empty());  // logged: the scan run tells the user
    EXPECT_NE(scantest::ErrorLog().find("AddNewSite"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.Path() + "missing.qmk"));
}
