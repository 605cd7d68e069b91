// Whole scan runs through the core: a new project and rescans of a small
// site, with the user's descriptions carried from scan to scan.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/pages/descriptions.h"
#include "app/scanner/carryover/carryover.h"
#include "app/scanner/scanrun.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "app/store/projectfile/scanstate.h"
#include "platform/core/systemerror.h"
#ifdef ZV_HAVE_SITEGEN
#include "bench/sitegenlib.h"
#endif
#include "tests/scanner/projectfixture.h"
#include "tests/support/childprocess.h"
#include "tests/support/damagedpages.h"
#include "tests/support/failingvfs.h"
#include "tests/support/heldproject.h"
#include "tests/support/smallfilesystem.h"

namespace {

namespace fs = std::filesystem;

// Every kind of element the scan records, with the expression that tells
// one row from another within its scan.
struct Kind {
    const char* table;
    const char* key;
    bool hasShort;
};
const Kind kKinds[] = {
    {"FileStructure", "FileName", true},
    {"FileHRefs", "HRef || '?' || HRefParams", true},
    {"FilePosts", "FormName", true},
    {"FileProcedures", "ProcedureName", true},
    {"FileProcedureParams", "Parametername", false},
    {"FileRedirects", "RelationalURL", true},
    {"Databasetables", "TableName", true},
    {"DatabaseFields", "FieldName", true},
};

class ScanRunTest : public zvtest::ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        cn_.Close();
        newDocs_.Mkdir("docs");
        WriteSite(site_);
    }

    void WriteSite(const zvtest::TempDir& dir) {
        dir.Write("index.asp",
                  "<!--#include file=\"inc/header.inc\"-->\n"
                  "<%\n"
                  "Function Calc(a, b)\n"
                  "End Function\n"
                  "Sub DoIt(x)\n"
                  "End Sub\n"
                  "Response.Redirect(\"next.asp?id=1\")\n"
                  "%>\n"
                  "<form name=\"f1\" id=\"fid\" action=\"post.asp?x=1\" method=\"post\"></form>\n"
                  "<a href=\"other.htm?q=2\">other</a>\n"
                  "<a href=\"javascript:Calc(1,2)\">calc</a>\n");
        dir.Write("inc/header.inc", "<a href=\"index.asp\">home</a>\n<% Sub Head()\nEnd Sub %>\n");
        dir.Write("other.htm", "<html><body><a href=\"index.asp\">back</a></body></html>\n");
        dir.Write("data/dates.mdb", zvtest::ReadFile(zvtest::TestDataFile("DateTestDatabase.mdb")));
    }

    bool Create() {
        return modScanRun::CreateProject(
            progress_, project_, "Proj", docFolder_, rootFolder_,
            [this](const store::Project& p, store::IProgress&) { treeSites_.push_back(p.SiteID()); });
    }
    bool Rescan() {
        return modScanRun::RescanProject(
            progress_, project_, "Proj", docFolder_, rootFolder_,
            [this](const store::Project& p, store::IProgress&) { treeSites_.push_back(p.SiteID()); });
    }

    // Gives every element of a scan texts made from its own key.
    void Describe(long site) {
        db::Connection cn;
        project_.Open(cn);
        for (const auto& k : kKinds) {
            std::string set = std::string("Description='D:' || ") + k.key;
            if (k.hasShort) set += std::string(", ShortDescription='S:' || ") + k.key;
            cn.Execute(std::string("UPDATE ") + k.table + " SET " + set + " WHERE SiteID=?", {site});
        }
    }
    // Rows of a scan per kind, and how many of them carry the texts of Describe.
    struct Tally {
        long rows = 0, described = 0;
    };
    Tally Count(const Kind& k, long site, const std::string& extra = "1=1") {
        db::Connection cn;
        project_.Open(cn);
        std::string ok = std::string("Description='D:' || ") + k.key;
        if (k.hasShort) ok += std::string(" AND ShortDescription='S:' || ") + k.key;
        auto rs = cn.OpenRecordset(std::string("SELECT Count(*), Sum(CASE WHEN ") + ok +
                                       " THEN 1 ELSE 0 END) FROM " + k.table + " WHERE SiteID=? AND " + extra,
                                   {site});
        return {static_cast<long>(rs.Field(0).LongOrZero()), static_cast<long>(rs.Field(1).LongOrZero())};
    }
    long long Value(const std::string& sql, const db::Params& p = {}) {
        db::Connection cn;
        project_.Open(cn);
        auto rs = cn.OpenRecordset(sql, p);
        return rs.EOF_() ? 0 : rs.Field(0).LongOrZero();
    }
    std::vector<long> Complete() {
        db::Connection cn;
        project_.Open(cn);
        return modScans::CompleteScans(cn, modFileAnalysis::RescanPairing());
    }
    // Every row of every complete scan, to show them unchanged.
    std::string Dump() {
        db::Connection cn;
        project_.Open(cn);
        std::string out;
        for (const char* t : {"Sites", "FileStructure", "FileExt", "FileHRefs", "FileIncludes", "FilePosts",
                              "FileProcedures", "FileProcedureParams", "FileRedirects",
                              "FileHRefProcedureRelations", "Databasetables", "DatabaseFields"}) {
            const std::string site = std::string(t) == "Sites" ? "PKID" : "SiteID";
            auto rs = cn.OpenRecordset(std::string("SELECT * FROM ") + t + " WHERE " + site +
                                       " IN (SELECT PKID FROM Sites WHERE ScanComplete<>0) ORDER BY PKID");
            for (; !rs.EOF_(); rs.MoveNext()) {
                out += t;
                for (int i = 0; i < rs.FieldCount(); ++i) out += "|" + rs.Field(i).AsText();
                out += "\n";
            }
        }
        return out;
    }
    // What the passes found and resolved in one scan, row by row in place
    // order and without keys, so that two scans of one site compare equal.
    std::string Findings(long site) {
        static const char* const kQueries[] = {
            "SELECT f.RelationalURL, f.FileName, f.IsFolder, f.FolderLevel, f.FileSize, f.NumberOfLines, "
            "f.AnalyzeAsType, f.ImagePixelsX, f.ImagePixelsY FROM FileStructure f WHERE f.SiteID=?1",
            "SELECT f.RelationalURL, f.FileName, i.RelationalURL, t.RelationalURL, t.FileName, "
            "i.AnalyzeContainerFileAs, i.AnalyzeRelationalFileAs FROM FileIncludes i "
            "JOIN FileStructure f ON f.PKID=i.tblFileStructureID LEFT JOIN FileStructure t ON "
            "t.PKID=i.IncludeFileID "
            "WHERE i.SiteID=?1",
            "SELECT f.RelationalURL, f.FileName, h.HRef, h.HRefParams, h.HRefType, h.AnalyzeContainerFileAs, "
            "CASE WHEN h.HRefProcedureID>0 THEN (SELECT ProcedureName FROM FileProcedures p "
            "WHERE p.PKID=h.HRefProcedureID) ELSE h.HRefProcedureID END, "
            "(SELECT Count(*) FROM FileHRefProcedureRelations r WHERE r.tblFileHRefsID=h.PKID) FROM "
            "FileHRefs h "
            "JOIN FileStructure f ON f.PKID=h.tblFileStructureID WHERE h.SiteID=?1",
            "SELECT f.RelationalURL, f.FileName, p.ProcedureName, p.ProcedureType, p.AnalyzeContainerFileAs, "
            "(SELECT group_concat(ParameterName || ':' || AnalyzeContainerFileAs) FROM FileProcedureParams x "
            "WHERE x.tblFileProceduresID=p.PKID) FROM FileProcedures p "
            "JOIN FileStructure f ON f.PKID=p.tblFileStructureID WHERE p.SiteID=?1",
            "SELECT f.RelationalURL, f.FileName, d.TableName, d.AnalyzeContainerFileAs, (SELECT Count(*) "
            "FROM DatabaseFields x WHERE x.tblDatabaseTablesID=d.PKID AND x.AnalyzeContainerFileAs IS "
            "d.AnalyzeContainerFileAs) FROM Databasetables d JOIN FileStructure f ON "
            "f.PKID=d.tblFileStructureID "
            "WHERE d.SiteID=?1",
        };
        db::Connection cn;
        project_.Open(cn);
        std::string out;
        for (const char* q : kQueries) {
            std::vector<std::string> rows;
            for (auto rs = cn.OpenRecordset(q, {site}); !rs.EOF_(); rs.MoveNext()) {
                std::string row;
                for (int i = 0; i < rs.FieldCount(); ++i) row += rs.Field(i).AsText() + "|";
                rows.push_back(row);
            }
            std::sort(rows.begin(), rows.end());
            for (const auto& r : rows) out += r + "\n";
            out += "--\n";
        }
        return out;
    }
    // Every element of the scan carries the texts Describe gave it.
    void ExpectEveryText(long site, const std::string& when) {
        for (const auto& k : kKinds) {
            auto t = Count(k, site);
            EXPECT_GT(t.rows, 0) << k.table << " " << when;
            EXPECT_EQ(t.described, t.rows) << k.table << " " << when;
        }
    }
    // Runs a rescan in a child process that `prepare` sets up first; returns
    // its wait status.
    int RescanInChild(const std::function<void(zvtest::RecordingProgress*&)>& prepare) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            zvtest::RecordingProgress* progress = &progress_;
            prepare(progress);
            const bool ok = modScanRun::RescanProject(*progress, project_, "Proj", docFolder_, rootFolder_, {});
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    zvtest::TempDir newDocs_;
    std::string docFolder_ = newDocs_.Path() + "docs";
    std::string rootFolder_ = site_.Path();
    zvtest::RecordingProgress progress_;
    std::vector<long> treeSites_;
};

TEST_F(ScanRunTest, NewProjectAndTwoRescansKeepEveryDescription) {
    project_ = project_.AtScan(1);  // the scan of the project open before, whose key the new one repeats
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    ASSERT_GT(first, 0);
    EXPECT_EQ(treeSites_, std::vector<long>{first});
    EXPECT_EQ(project_.DatabasePath(), newDocs_.Path() + "docs/Qmark.qmk");
    EXPECT_EQ(progress_.calls.back(), "finish");
    std::vector<std::string> steps;
    for (const auto& c : progress_.calls)
        if (c.rfind("begin", 0) == 0 || c.rfind("end", 0) == 0) steps.push_back(c);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin 0 NEWDATABASE", "end 0", "begin 1 SCANNING", "end 1",
                                               "begin 2 ANALYZING", "end 2", "begin 3 LINK", "end 3",
                                               "begin 4 SITESTRUCTURE", "end 4"}));
    for (const auto& k : kKinds) {
        EXPECT_GT(Count(k, first).rows, 0) << k.table << " has no rows to carry";
    }
    // The reference pass ran on the new project.
    EXPECT_GT(Value("SELECT IncludeFileID FROM FileIncludes WHERE SiteID=?", {first}), 0);
    EXPECT_EQ(Value("SELECT HRefProcedureID FROM FileHRefs WHERE SiteID=? AND HRefType=1", {first}),
              Value("SELECT PKID FROM FileProcedures WHERE SiteID=? AND ProcedureName='Calc'", {first}));
    Describe(first);

    long previous = first;
    for (int round = 0; round < 2; ++round) {
        progress_.calls.clear();
        ASSERT_TRUE(Rescan()) << Log();
        const long site = project_.SiteID();
        EXPECT_GT(site, previous);
        EXPECT_EQ(progress_.calls.front(), "step 0 text: Projectdatabase exists.");
        for (const auto& k : kKinds) {
            auto before = Count(k, previous), after = Count(k, site);
            EXPECT_EQ(after.rows, before.rows) << k.table;
            EXPECT_EQ(after.described, after.rows) << k.table << " in rescan " << round;
        }
        // The earlier scan is untouched.
        for (const auto& k : kKinds) EXPECT_EQ(Count(k, first).described, Count(k, first).rows) << k.table;
        previous = site;
    }
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 3);
    EXPECT_TRUE(messages_.messages.empty());
}

#ifdef ZV_HAVE_SITEGEN
TEST_F(ScanRunTest, AGeneratedSiteKeepsEveryDescriptionAndFindingOverTwoRescans) {
    zvtest::TempDir generated;
    const zvbench::SiteCounts counts = zvbench::GenerateSite(300, generated.Path(), zvtest::TestDataFolder());
    rootFolder_ = generated.Path();
    ASSERT_TRUE(Create()) << Log();
    long site = project_.SiteID();
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND IsFolder=0", {site}),
              counts.files);
    EXPECT_EQ(Value("SELECT Count(*) FROM FileIncludes WHERE SiteID=?", {site}), counts.includes);
    Describe(site);
    std::vector<long> rows;
    for (const auto& k : kKinds) rows.push_back(Count(k, site).rows);
    // Rescans read only their own rows: each must find and resolve exactly
    // what the first scan did.
    const std::string found = Findings(site);
    EXPECT_NE(found.find("javascript:"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Rescan()) << Log();
        site = project_.SiteID();
        EXPECT_EQ(Findings(site), found) << "rescan " << round;
        for (std::size_t i = 0; i < std::size(kKinds); ++i) {
            auto t = Count(kKinds[i], site);
            EXPECT_EQ(t.rows, rows[i]) << kKinds[i].table;
            EXPECT_EQ(t.described, t.rows) << kKinds[i].table << " in rescan " << round;
        }
    }
    EXPECT_TRUE(messages_.messages.empty());
}
#endif

// A project of two scans of a generated site, every row described, and in
// a copy of its own the leaf before the last of each element table flipped:
// the shown scan's rows, where a rescan's rows come to lie beside them. The
// rescan stops at that page. Where it says nothing of the new scan was kept,
// nothing was; where a damaged page kept its part from being taken back,
// the words say that part stays, and it does: the next open removes nothing
// and shows no box, and a second rescan does not begin beside it but says
// why, in one box, so no second unfinished scan is added. The shown scan
// keeps every text the copy gave.
TEST_F(ScanRunTest, ARescanStoppedByADamagedPageLeavesThePartItsWordsSay) {
    zvtest::TempDir generated;
    zvbench::GenerateSite(92, generated.Path(), "");
    rootFolder_ = generated.Path();
    ASSERT_TRUE(Create()) << Log();
    {
        db::Connection cn;
        project_.Open(cn);
        zvtest::DescribeEveryRow(cn);
    }
    ASSERT_TRUE(Rescan()) << Log();
    const long shown = project_.SiteID();
    const std::string path = project_.DatabasePath();
    const std::string pristine = newDocs_.Path() + "pristine.qmk";
    fs::copy_file(path, pristine);
    // The leaf before the last of each element table, by key.
    std::map<std::string, std::map<std::int64_t, long>> leaves;
    for (const zvtest::ProjectPage& page : zvtest::ProjectPages(pristine))
        if (!page.index && page.kind == zvtest::PageKind::Leaf && !page.keys.empty())
            leaves[page.object][*page.keys.begin()] = page.page;
    auto scans = [&] {
        std::vector<std::string> out;
        db::Connection cn;
        project_.Open(cn);
        for (auto rs = cn.OpenRecordset("SELECT PKID || '|' || ScanComplete FROM Sites ORDER BY PKID");
             !rs.EOF_(); rs.MoveNext())
            out.push_back(rs.Field(0).AsText());
        return out;
    };
    // The shown scan's described rows, and their texts as a copy gives
    // them, each read by its key; none where it cannot be read.
    std::vector<std::pair<std::string, long long>> described;
    {
        db::Connection cn;
        cn.OpenFile(pristine, true);
        for (const Kind& k : kKinds)
            for (auto rs = cn.OpenRecordset(std::string("SELECT PKID FROM ") + k.table +
                                                " WHERE SiteID=? AND COALESCE(Description, '')<>''",
                                            {shown});
                 !rs.EOF_(); rs.MoveNext())
                described.emplace_back(k.table, rs.Field(0).AsLong());
    }
    ASSERT_GT(described.size(), 500u);
    auto texts = [&] {
        std::map<std::pair<std::string, long long>, std::string> out;
        db::Connection cn;
        project_.Open(cn);
        for (const auto& [table, key] : described) {
            try {
                auto rs = cn.OpenRecordset("SELECT Description FROM " + table + " WHERE PKID=?", {key});
                if (!rs.EOF_()) out[{table, key}] = rs.Field(0).AsText();
            } catch (const std::exception&) {
            }
        }
        return out;
    };
    auto boxes = [this] {
        std::string out;
        for (const auto& m : messages_.messages) out += m.text + "\n";
        return out;
    };
    std::map<std::string, int> outcomes;
    for (const Kind& k : kKinds) {
        // A damaged page of the shown scan's folders and files refuses the project.
        const auto& byKey = leaves[k.table];
        if (std::string(k.table) == "FileStructure" || byKey.size() < 3) continue;
        const long page = std::next(byKey.rbegin())->second;
        SCOPED_TRACE(std::string(k.table) + ", page " + std::to_string(page));
        fs::remove(path + "-journal");
        fs::copy_file(pristine, path, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(zvtest::DamagePage(path, page, zvtest::PageDamage::Flipped, 0));
        project_ = store::OpenAtShownScan(path, modFileAnalysis::RescanPairing());
        ASSERT_EQ(project_.SiteID(), shown);
        const std::vector<std::string> before = scans();
        const auto given = texts();
        messages_.messages.clear();
        ASSERT_FALSE(Rescan()) << Log();
        ASSERT_EQ(messages_.messages.size(), 1u) << boxes();
        const std::string box = messages_.messages[0].text;
        const std::vector<std::string> after = scans();

        messages_.messages.clear();
        EXPECT_EQ(store::OpenAtShownScan(path, modFileAnalysis::RescanPairing()).SiteID(), shown);
        EXPECT_TRUE(messages_.messages.empty()) << boxes();
        const std::vector<std::string> reopened = scans();
        EXPECT_EQ(texts(), given);
        if (box.find("Nothing of the new scan was kept; the project is as it was.") != std::string::npos) {
            ++outcomes["nothing kept"];
            EXPECT_EQ(after, before) << box;
            EXPECT_EQ(reopened, before) << box;
            continue;
        }
        ++outcomes["a part that stays"];
        const std::string part = std::to_string(shown + 1);
        EXPECT_NE(box.find("The part of the new scan written so far could not be taken back: its table "),
                  std::string::npos)
            << box;
        EXPECT_NE(
            box.find(" cannot be changed (database disk image is malformed). It does not count: the project "
                     "shows the scan it showed before, with every description. That part stays in the "
                     "file, not shown, and a rescan does not begin while it is there."),
            std::string::npos)
            << box;
        std::vector<std::string> withPart = before;
        withPart.push_back(part + "|0");
        EXPECT_EQ(after, withPart) << box;
        EXPECT_EQ(reopened, withPart) << box;
        // A second rescan does not begin beside it.
        messages_.messages.clear();
        ASSERT_FALSE(Rescan());
        ASSERT_EQ(messages_.messages.size(), 1u) << boxes();
        EXPECT_EQ(messages_.messages[0].text.find("The rescan could not begin: the project file '" + path +
                                                  "' still holds scan " + part +
                                                  ", left by a rescan that was stopped, which could not be "
                                                  "removed: its table "),
                  0u)
            << boxes();
        EXPECT_NE(messages_.messages[0].text.find("No new scan was begun beside it; the project is as it was "
                                                  "and shows its scan " +
                                                  std::to_string(shown) + ", with every description."),
                  std::string::npos)
            << boxes();
        EXPECT_EQ(scans(), withPart);
        EXPECT_EQ(texts(), given);
    }
    for (const auto& [what, n] : outcomes) std::printf("%s: %d\n", what.c_str(), n);
    // The page where the rows meet keeps a part in at least one table.
    EXPECT_GT(outcomes["a part that stays"], 0);
}

TEST_F(ScanRunTest, ARootFolderChangeKeepsDescriptionsAndARenameDropsOnlyThatFilesTexts) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);

    // The site moves: the project's properties name the new root.
    zvtest::TempDir moved;
    fs::copy(site_.Path(), moved.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    rootFolder_ = moved.Path();
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    for (const auto& k : kKinds) {
        auto t = Count(k, second);
        EXPECT_EQ(t.described, t.rows) << k.table;
    }

    // index.asp becomes home.asp: its own texts and those of what it holds go.
    fs::rename(moved.Path() + "index.asp", moved.Path() + "home.asp");
    ASSERT_TRUE(Rescan()) << Log();
    const long third = project_.SiteID();
    const long home = static_cast<long>(
        Value("SELECT PKID FROM FileStructure WHERE SiteID=? AND FileName='home.asp'", {third}));
    ASSERT_GT(home, 0);
    const std::string inHome = "tblFileStructureID=" + std::to_string(home);
    const std::string notInHome = "tblFileStructureID<>" + std::to_string(home);
    for (const char* table : {"FileHRefs", "FilePosts", "FileProcedures", "FileRedirects"}) {
        const Kind& k = *std::find_if(std::begin(kKinds), std::end(kKinds),
                                      [&](const Kind& x) { return std::string(x.table) == table; });
        EXPECT_EQ(Count(k, third, inHome).described, 0) << table;
        auto others = Count(k, third, notInHome);
        EXPECT_EQ(others.described, others.rows) << table;
    }
    EXPECT_EQ(Count(kKinds[0], third, "FileName='home.asp'").described, 0);
    auto files = Count(kKinds[0], third, "FileName<>'home.asp'");
    EXPECT_GT(files.rows, 3);
    EXPECT_EQ(files.described, files.rows);  // the root, the folders and the other files
    EXPECT_EQ(Count(kKinds[4], third,
                    "tblFileProceduresID IN (SELECT PKID FROM FileProcedures WHERE " + inHome + ")")
                  .described,
              0);
    const auto fields = Count(kKinds[7], third);
    EXPECT_EQ(fields.described, fields.rows);
}

TEST_F(ScanRunTest, ARescanOfAnUnreadableRootStopsAndKeepsTheProject) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    rootFolder_ = site_.Path() + "gone/";
    EXPECT_FALSE(Rescan());
    EXPECT_EQ(project_.SiteID(), first);
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 1);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].icon, zv::MsgIcon::Critical);
    EXPECT_NE(messages_.messages[0].text.find("gone"), std::string::npos);
    EXPECT_EQ(progress_.calls.back().rfind("finish", 0), std::string::npos);

    // A Sites row that cannot be written stops the run as well.
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute(
            "CREATE TRIGGER zv_full BEFORE INSERT ON Sites BEGIN SELECT RAISE(ABORT, 'database full'); END");
    }
    rootFolder_ = site_.Path();
    messages_.messages.clear();
    EXPECT_FALSE(Rescan());
    EXPECT_EQ(project_.SiteID(), first);
    ASSERT_FALSE(messages_.messages.empty());
    EXPECT_NE(messages_.messages.back().text.find("could not be recorded"), std::string::npos);
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("DROP TRIGGER zv_full");
    }

    // The next good rescan still finds the described scan.
    ASSERT_TRUE(Rescan());
    auto files = Count(kKinds[0], project_.SiteID());
    EXPECT_EQ(files.described, files.rows);
}

// A rescan of a site folder that holds nothing where the last scan found
// files (the empty mount point of a share that is not mounted) stops before
// it records a scan: one box says so, with the count, what was kept and what
// to do, the dialog ends as other stops end, and the project file is byte
// for byte as it was. Once the files are back, a rescan carries every
// description. A site that was empty at its last scan as well is rescanned.
TEST_F(ScanRunTest, ARescanOfAnEmptySiteFolderStopsAndKeepsTheProject) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    long files = 0;
    for (const auto& e : fs::recursive_directory_iterator(site_.Path())) files += e.is_regular_file() ? 1 : 0;
    ASSERT_GT(files, 1);
    const std::string before = zvtest::ReadFile(project_.DatabasePath());
    const zvtest::TempDir away;
    for (const auto& e : fs::directory_iterator(site_.Path()))
        fs::rename(e.path(), away.Path() + e.path().filename().string());

    progress_.calls.clear();
    EXPECT_FALSE(Rescan());
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].icon, zv::MsgIcon::Critical);
    EXPECT_EQ(messages_.messages[0].text,
              "The site folder \"" + rootFolder_ + "\" holds no file, where the last scan found " +
                  std::to_string(files) +
                  " files, so the site was not scanned.\n\nNothing of the new scan was kept; the project is as "
                  "it was. If the site lies on another disk or a share, make it available, then rescan the "
                  "project.");
    const auto [running, descr] = progress_.EndWords();
    EXPECT_EQ(running, "The rescan was stopped.");
    EXPECT_EQ(descr, "Nothing of the new scan was kept; the project is as it was.");
    EXPECT_EQ(std::count(progress_.calls.begin(), progress_.calls.end(), "finish"), 0);
    EXPECT_EQ(project_.SiteID(), first);
    EXPECT_EQ(zvtest::ReadFile(project_.DatabasePath()), before);

    for (const auto& e : fs::directory_iterator(away.Path()))
        fs::rename(e.path(), site_.Path() + e.path().filename().string());
    messages_.messages.clear();
    ASSERT_TRUE(Rescan()) << Log();
    EXPECT_NE(project_.SiteID(), first);
    ExpectEveryText(project_.SiteID(), "after the files came back");

    // A site with no file at its last scan: nothing is lost by a scan of it.
    const zvtest::TempDir empty, emptyDocs;
    rootFolder_ = empty.Path();
    docFolder_ = emptyDocs.Path();
    ASSERT_TRUE(Create()) << Log();
    messages_.messages.clear();
    EXPECT_TRUE(Rescan()) << Log();
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ScanRunTest, APassThatFailsHalfWayLeavesNoTraceOfItsScan) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute(
            "CREATE TRIGGER zv_fail BEFORE INSERT ON DatabaseFields BEGIN SELECT RAISE(ABORT, 'disk "
            "trouble'); END");
    }
    EXPECT_FALSE(Rescan());
    EXPECT_EQ(project_.SiteID(), first);
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 1);
    for (const auto& k : kKinds) {
        EXPECT_EQ(Value(std::string("SELECT Count(*) FROM ") + k.table + " WHERE SiteID<>?", {first}), 0)
            << k.table;
        auto t = Count(k, first);
        EXPECT_EQ(t.described, t.rows) << k.table;
    }
    EXPECT_EQ(Value("SELECT Count(*) FROM FileExt WHERE SiteID<>?", {first}), 0);
    ASSERT_FALSE(messages_.messages.empty());
    EXPECT_NE(Log().find("disk trouble"), std::string::npos);
    // The run's last word sends the user to the file that holds the entry.
    EXPECT_NE(messages_.messages.back().text.find("; the error log \"" + modMain::GetErrorLogFileName() + "\" has"),
              std::string::npos)
        << messages_.messages.back().text;
}

TEST_F(ScanRunTest, ParametersAndFieldsKeepTheirTextsWhenTheirParentsHaveNone) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("UPDATE FileProcedureParams SET Description='D:' || Parametername WHERE SiteID=?",
                   {first});
        cn.Execute(
            "UPDATE DatabaseFields SET ShortDescription='S:' || FieldName, Description='D:' || FieldName "
            "WHERE SiteID=?",
            {first});
    }
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    for (const Kind* k : {&kKinds[4], &kKinds[7]}) {
        auto t = Count(*k, second);
        EXPECT_EQ(t.described, t.rows) << k->table;
    }
    EXPECT_GT(Count(kKinds[4], second).rows, 0);
    EXPECT_EQ(Count(kKinds[3], second).described, 0);  // the procedures themselves had none
}

TEST_F(ScanRunTest, AFileTypeChangedBeforeARescanRulesItsAnalysis) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("UPDATE FileExt SET AnalyzeAsType=0 WHERE SiteID=? AND FileExt='HTM'", {first});
    }
    auto linksInOther = [&](long site) {
        return Value(
            "SELECT Count(*) FROM FileHRefs h JOIN FileStructure f ON f.PKID=h.tblFileStructureID "
            "WHERE h.SiteID=? AND f.FileName='other.htm'",
            {site});
    };
    EXPECT_EQ(linksInOther(first), 1);
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    EXPECT_EQ(linksInOther(second), 0);
    EXPECT_EQ(Value("SELECT AnalyzeAsType FROM FileExt WHERE SiteID=? AND FileExt='HTM'", {second}), 0);
    EXPECT_EQ(Value("SELECT AnalyzeAsType FROM FileExt WHERE SiteID=? AND FileExt='ASP'", {second}), 1);
    EXPECT_EQ(Value("SELECT Count(*) FROM FileExt WHERE SiteID=?", {second}),
              Value("SELECT Count(*) FROM FileExt WHERE SiteID=?", {first}));
}

TEST_F(ScanRunTest, AlikeElementsAndNamesDifferingInCaseKeepTheirOwnTexts) {
    // Two links to the same page in one file (menu and footer), two calls of
    // the same procedure, and two files whose names differ only in case.
    site_.Write("nav.htm",
                "<a href=\"index.asp\">menu</a>\n<a href=\"javascript:Calc(1,2)\">a</a>\n"
                "<a href=\"index.asp\">footer</a>\n<a href=\"javascript:Calc(1,2)\">b</a>\n");
    site_.Write("Case.htm", "<html></html>\n");
    site_.Write("case.htm", "<html></html>\n");
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute(
            "UPDATE FileHRefs SET ShortDescription='S' || PKID, Description='D' || PKID WHERE SiteID=?",
            {first});
        cn.Execute(
            "UPDATE FileStructure SET ShortDescription='S' || PKID, Description='D' || PKID WHERE SiteID=?",
            {first});
    }
    auto navLinks = [&](long site) {
        db::Connection cn;
        project_.Open(cn);
        std::vector<std::string> out;
        for (auto rs = cn.OpenRecordset("SELECT h.ShortDescription || '/' || h.Description FROM FileHRefs h "
                                        "JOIN FileStructure f ON f.PKID=h.tblFileStructureID "
                                        "WHERE h.SiteID=? AND f.FileName='nav.htm' ORDER BY h.PKID",
                                        {site});
             !rs.EOF_(); rs.MoveNext())
            out.push_back(rs.Field(0).AsText());
        return out;
    };
    auto fileText = [&](long site, const char* name) {
        db::Connection cn;
        project_.Open(cn);
        auto rs = cn.OpenRecordset(
            "SELECT Description FROM FileStructure WHERE SiteID=? AND FileName=? COLLATE BINARY",
            {site, name});
        return rs.EOF_() ? std::string("<none>") : rs.Field(0).AsText();
    };
    const auto before = navLinks(first);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_NE(fileText(first, "Case.htm"), fileText(first, "case.htm"));

    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    EXPECT_EQ(navLinks(second), before);
    for (const char* name : {"Case.htm", "case.htm"})
        EXPECT_EQ(fileText(second, name), fileText(first, name)) << name;

    // When one of two alike links goes, a described one is kept before one
    // without texts.
    {
        db::Connection cn;
        project_.Open(cn);
        auto rs = cn.OpenRecordset(
            "SELECT Min(h.PKID) FROM FileHRefs h JOIN FileStructure f ON f.PKID=h.tblFileStructureID "
            "WHERE h.SiteID=? AND f.FileName='nav.htm' AND h.HRef='index.asp'",
            {second});
        cn.Execute("UPDATE FileHRefs SET ShortDescription='', Description='' WHERE PKID=?",
                   {rs.Field(0).AsLong()});
    }
    site_.Write("nav.htm",
                "<a href=\"index.asp\">menu</a>\n<a href=\"javascript:Calc(1,2)\">a</a>\n"
                "<a href=\"javascript:Calc(1,2)\">b</a>\n");
    // A name that changes only in case keeps its texts.
    fs::rename(site_.Path() + "Case.htm", site_.Path() + "CASE.htm");
    ASSERT_TRUE(Rescan()) << Log();
    const auto after = navLinks(project_.SiteID());
    EXPECT_EQ(after, (std::vector<std::string>{before[2], before[1], before[3]}));
    EXPECT_EQ(fileText(project_.SiteID(), "CASE.htm"), fileText(first, "Case.htm"));
    EXPECT_EQ(fileText(project_.SiteID(), "case.htm"), fileText(first, "case.htm"));
}

TEST_F(ScanRunTest, AFileFullOfAlikeLinksKeepsEachLinksOwnText) {
    std::string page;
    for (int i = 0; i < 3000; ++i) page += "<a href=\"#\">x</a>\n";
    site_.Write("long.htm", page);
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    const std::string links =
        "SELECT h.Description FROM FileHRefs h JOIN FileStructure f ON f.PKID=h.tblFileStructureID "
        "WHERE h.SiteID=? AND f.FileName='long.htm' ORDER BY h.PKID";
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("UPDATE FileHRefs SET Description='D' || PKID WHERE SiteID=?", {first});
    }
    ASSERT_TRUE(Rescan()) << Log();
    db::Connection cn;
    project_.Open(cn);
    std::vector<std::string> before, after;
    for (auto rs = cn.OpenRecordset(links, {first}); !rs.EOF_(); rs.MoveNext())
        before.push_back(rs.Field(0).AsText());
    for (auto rs = cn.OpenRecordset(links, {project_.SiteID()}); !rs.EOF_(); rs.MoveNext())
        after.push_back(rs.Field(0).AsText());
    ASSERT_EQ(before.size(), 3000u);
    EXPECT_EQ(after, before);
}

// A progress surface that kills its process at its n-th turn.
struct KillingProgress : zvtest::RecordingProgress {
    long killAt = 0, turns = 0;
    void Yield() override {
        if (++turns == killAt) ::raise(SIGKILL);
        RecordingProgress::Yield();
    }
};

TEST_F(ScanRunTest, AFailureInAnyPassLeavesTheProjectAsItWas) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    const std::string before = Dump();
    // A fault in each step of a rescan, the last write included.
    const char* const kFaults[] = {
        "BEFORE INSERT ON FileStructure WHEN NEW.FileName='other.htm'",  // folder walk
        "BEFORE DELETE ON FileExt",                                      // file types copied
        "BEFORE INSERT ON DatabaseFields",                               // file pass
        "BEFORE UPDATE OF Description ON FileHRefs",                     // carry-over
        "BEFORE UPDATE OF IncludeFileID ON FileIncludes",                // reference pass
        "BEFORE UPDATE OF ScanComplete ON Sites",                        // marking the scan complete
    };
    for (const char* fault : kFaults) {
        {
            db::Connection cn;
            project_.Open(cn);
            cn.Execute(std::string("CREATE TRIGGER zv_fault ") + fault +
                       " BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
        }
        messages_.messages.clear();
        EXPECT_FALSE(Rescan()) << fault;
        EXPECT_EQ(project_.SiteID(), first) << fault;
        EXPECT_EQ(Complete(), std::vector<long>{first}) << fault;
        EXPECT_EQ(Dump(), before) << fault;
        EXPECT_EQ(messages_.messages.size(), 1u) << fault;
        {
            db::Connection cn;
            project_.Open(cn);
            cn.Execute("DROP TRIGGER zv_fault");
        }
    }
    EXPECT_NE(Log().find("disk trouble"), std::string::npos);
    ASSERT_TRUE(Rescan()) << Log();
    ExpectEveryText(project_.SiteID(), "after the failures");
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 2);  // nothing of the failed scans is left
}

TEST_F(ScanRunTest, AFullDiskAtAnyPointOfARescanLosesNothing) {
    // Enough rows that a rescan needs new pages in every pass.
    for (int i = 0; i < 40; ++i)
        site_.Write("many/p" + std::to_string(i) + ".asp",
                    "<% Sub S" + std::to_string(i) + "(a, b)\nEnd Sub %>\n<a href=\"index.asp?n=" +
                        std::to_string(i) + "\">x</a>\n<form name=\"f\" action=\"post.asp\"></form>\n");
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    const std::string before = Dump();
    // The bytes in use: free pages at the end of the file lie past the limit too.
    const auto size = static_cast<rlim_t>((Value("PRAGMA page_count") - Value("PRAGMA freelist_count")) *
                                          Value("PRAGMA page_size"));
    // The project file may grow by `room` bytes, then writes fail (EFBIG).
    int failed = 0;
    for (rlim_t room = 0;; room += 2048) {
        ASSERT_LT(room, 4u << 20) << "the rescan never finished";
        const int status = RescanInChild([&](zvtest::RecordingProgress*&) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{size + room, size + room};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        ASSERT_TRUE(WIFEXITED(status)) << room;
        const std::vector<long> complete = Complete();
        ASSERT_FALSE(complete.empty());
        if (WEXITSTATUS(status) == 0) break;  // enough room: the rescan was made
        ++failed;
        EXPECT_EQ(complete, std::vector<long>{first}) << room;
        EXPECT_EQ(Dump(), before) << room;
    }
    EXPECT_GT(failed, 3);  // failing in the walk, the file pass and the carry-over at least
    // The write refused by the file-size limit, in the system's words for
    // it (not SQLite's bare I/O error, nor a full disk the disk is not).
    EXPECT_NE(Log().find(": 27 - "), std::string::npos);
    EXPECT_NE(Log().find(std::strerror(EFBIG)), std::string::npos);
    EXPECT_EQ(Log().find("disk I/O error"), std::string::npos);
    EXPECT_EQ(Log().find("database or disk is full"), std::string::npos);
    // A rescan with room enough carries every text; the partial scans are gone.
    ASSERT_TRUE(Rescan()) << Log();
    ExpectEveryText(project_.SiteID(), "after a full disk");
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites WHERE ScanComplete=0"), 0);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != ".filler") out.push_back(e.path().filename().string());
    return out;
}

// A new project on a disk that fills, wherever it fills (at once, before
// its first step is done, or once the empty project is written and the
// scan runs): one box names the full disk, the dialog ends saying no
// project was made and why, in the words of the step that stopped (no scan
// is said stopped that never ran), and nothing is left behind.
TEST_F(ScanRunTest, ANewProjectOnAFullDiskSaysSoOnceAndLeavesNothing) {
    zvtest::TempDir empty;
    const auto emptyProject = fs::file_size(modDBFunctions::CreateProjectDatabase(empty.Path()));
    struct Case {
        std::size_t room;
        const char* stopped;  // the dialog's last line begins so
        bool bFirstStepDone;
    } const cases[] = {{0, "The project could not be created: ", false},
                       {emptyProject + 8192, "The scan was stopped: ", true}};
    for (const Case& c : cases) {
        const std::size_t room = c.room;
        SCOPED_TRACE(room);
        zvtest::TempDir mount;
        const std::string folder = mount.Path();
        const std::string why = zvtest::OnSmallFilesystem(folder, room, [&] {
            docFolder_ = folder;
            EXPECT_FALSE(Create());
            const std::string full = "the disk that holds \"" + folder + "\" is full";
            ASSERT_EQ(messages_.messages.size(), 1u);
            EXPECT_NE(messages_.messages[0].text.find(full), std::string::npos) << messages_.messages[0].text;
            const auto [running, descr] = progress_.EndWords();
            EXPECT_EQ(running, "The project was not created.");
            EXPECT_EQ(descr, c.stopped + full +
                                 ". No project was made; nothing of it was left in the documentation folder. "
                                 "Make room on the disk and create the project again.");
            EXPECT_EQ(std::count(progress_.calls.begin(), progress_.calls.end(), "end 0"),
                      c.bFirstStepDone ? 1 : 0);
            EXPECT_EQ(std::count(progress_.calls.begin(), progress_.calls.end(), "finish"), 0);
            EXPECT_TRUE(Entries(folder).empty()) << ::testing::PrintToString(Entries(folder));
        });
        if (!why.empty()) GTEST_SKIP() << why;
    }
}

// A rescan on a disk that fills: one box names the full disk, the dialog
// ends saying so, and the project is as it was.
TEST_F(ScanRunTest, ARescanOnAFullDiskSaysSoOnceAndKeepsTheProject) {
    for (int i = 0; i < 40; ++i)
        site_.Write("many/p" + std::to_string(i) + ".asp",
                    "<% Sub S" + std::to_string(i) +
                        "(a, b)\nEnd Sub %>\n<a href=\"index.asp?n=" + std::to_string(i) + "\">x</a>\n");
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    const std::string before = Dump();
    zvtest::TempDir mount;
    const std::string folder = mount.Path();
    const std::string made = project_.DatabasePath();
    const std::string why = zvtest::OnSmallFilesystem(folder, fs::file_size(made) + 16384, [&] {
        fs::copy_file(made, folder + modDBFunctions::kProjectFileName);
        project_ = store::Project(folder + modDBFunctions::kProjectFileName, first);
        EXPECT_FALSE(Rescan());
        const std::string full = "the disk that holds \"" + folder + "\" is full";
        // Told where the disk filled: by the run itself, or by the error
        // log under the failure's number.
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_NE(messages_.messages[0].text.find(
                      "The scan was stopped: " + full +
                      ".\n\nNothing of the new scan was kept; the project is as it was."),
                  std::string::npos)
            << messages_.messages[0].text;
        const auto [running, descr] = progress_.EndWords();
        EXPECT_EQ(running, "The rescan was stopped.");
        EXPECT_EQ(descr, "The scan was stopped: " + full +
                             ". Nothing of the new scan was kept; the project is as it was. Make room on the "
                             "disk and rescan the project.");
        EXPECT_EQ(project_.SiteID(), first);
        EXPECT_EQ(Complete(), std::vector<long>{first});
        EXPECT_EQ(Dump(), before);
    });
    if (!why.empty()) GTEST_SKIP() << why;
}

// A new project in a documentation folder on a read-only file system: one
// box says so in the words every run uses for it, with what to do (its
// number kept), the dialog ends saying no project was made and why, and the
// folder is as it was.
TEST_F(ScanRunTest, ANewProjectInAFolderThatCannotBeWrittenSaysNoProjectWasMade) {
    zvtest::TempDir mount;
    const std::string folder = mount.Path();
    const std::string why = zvtest::OnSmallFilesystem(
        folder, 65536,
        [&] {
            docFolder_ = folder;
            EXPECT_FALSE(Create());
            const std::string readOnly = "the file system that holds \"" + folder + "\" is read-only";
            ASSERT_EQ(messages_.messages.size(), 1u);
            EXPECT_EQ(messages_.messages[0].text,
                      "3027 - The project could not be created: " + readOnly +
                          ". Nothing of it was left in the documentation folder. Make it writable and create "
                          "the project again.");
            const auto [running, descr] = progress_.EndWords();
            EXPECT_EQ(running, "The project was not created.");
            EXPECT_EQ(descr, "The project could not be created: " + readOnly +
                                 ". No project was made; nothing of it was left in the documentation folder. "
                                 "Make it writable and create the project again.");
            EXPECT_TRUE(Entries(folder).empty()) << ::testing::PrintToString(Entries(folder));
        },
        /*bReadOnly=*/true);
    if (!why.empty()) GTEST_SKIP() << why;
}

TEST_F(ScanRunTest, ARescanKilledAtAnyPointLosesNothing) {
    ASSERT_TRUE(Create()) << Log();
    Describe(project_.SiteID());
    // How many turns a whole rescan gives its window.
    KillingProgress counter;
    ASSERT_TRUE(modScanRun::RescanProject(counter, project_, "Proj", docFolder_, rootFolder_, {}));
    ASSERT_GT(counter.turns, 10);
    const long total = counter.turns;
    for (long k = 1; k <= 9; ++k) {
        const int status = RescanInChild([&](zvtest::RecordingProgress*& progress) {
            auto* killing = new KillingProgress;
            killing->killAt = std::max(1L, total * k / 10);
            progress = killing;
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << k;
        // Whatever the kill left, the newest complete scan holds every text;
        // every second time the project is opened in between.
        if (k % 2 == 0) {
            ASSERT_TRUE(modDBFunctions::IsThisAValidProjectDatabase(project_.DatabasePath(),
                                                                    modFileAnalysis::RescanPairing()));
        }
        const std::vector<long> complete = Complete();
        ASSERT_FALSE(complete.empty());
        ExpectEveryText(complete.front(), "after kill " + std::to_string(k));
    }
    ASSERT_TRUE(Rescan()) << Log();
    ExpectEveryText(project_.SiteID(), "after the kills");
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites WHERE ScanComplete=0"), 0);
}

TEST_F(ScanRunTest, AFolderMissingFromOneRescanGetsItsTextsBack) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    zvtest::TempDir aside;
    fs::rename(site_.Path() + "inc", aside.Path() + "inc");  // unmounted, say
    ASSERT_TRUE(Rescan()) << Log();
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName='header.inc'",
                    {project_.SiteID()}),
              0);
    fs::rename(aside.Path() + "inc", site_.Path() + "inc");
    ASSERT_TRUE(Rescan()) << Log();
    ExpectEveryText(project_.SiteID(), "after the folder came back");
}

TEST_F(ScanRunTest, ANewProjectThatDoesNotFinishLeavesNoProjectBehind) {
    const std::string project = newDocs_.Path() + "docs/Qmark.qmk";
    auto folderEntries = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(newDocs_.Path() + "docs"))
            out.push_back(e.path().filename().string());
        return out;
    };
    // A failing pass, and a kill half-way.
    {
        db::Connection cn;  // the template carries the fault into the new file
        cn.Open(modDBFunctions::ConnectionStringFor(program_.Path() + modDBFunctions::kTemplateFileName));
        cn.Execute("CREATE TABLE FileIncludes (x)");  // the schema cannot be made: 3010
    }
    EXPECT_FALSE(Create());
    EXPECT_FALSE(fs::exists(project));
    EXPECT_TRUE(folderEntries().empty());
    {
        db::Connection cn;
        cn.Open(modDBFunctions::ConnectionStringFor(program_.Path() + modDBFunctions::kTemplateFileName));
        cn.Execute("DROP TABLE FileIncludes");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        KillingProgress killing;
        killing.killAt = 3;
        modScanRun::CreateProject(killing, project_, "Proj", docFolder_, rootFolder_, {});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(fs::exists(project));
    EXPECT_FALSE(folderEntries().empty());  // the killed run's temporary file
    // The folder is not blocked: the next new project there is made, and the
    // killed run's file is gone.
    project_ = {};
    ASSERT_TRUE(Create()) << Log();
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"Qmark.qmk"});
    ASSERT_TRUE(modDBFunctions::IsThisAValidProjectDatabase(project, modFileAnalysis::RescanPairing()));
    ASSERT_TRUE(Rescan()) << Log();
}

// Every entry below a folder with its kind, size, bytes and times.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string v = std::to_string(st.st_mode) + "|" + std::to_string(st.st_size) + "|" +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) v += "|" + zvtest::ReadFile(e.path().string());
        out[e.path().string()] = v;
    }
    return out;
}

TEST_F(ScanRunTest, AScanLeavesTheSiteByteForByteAsItWas) {
    // A SQLite file in WAL mode, as a live site keeps it, beside the pages
    // and the Access file.
    site_.Mkdir("data");
    sqlite3* live = nullptr;
    ASSERT_EQ(sqlite3_open((site_.Path() + "data/live.db").c_str(), &live), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(live, "PRAGMA journal_mode=WAL; CREATE TABLE t (a TEXT)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(live);
    const auto before = Tree(site_.Path());
    ASSERT_TRUE(Create()) << Log();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (?, 'DB', 4)",
                   {project_.SiteID()});
    }
    ASSERT_TRUE(Rescan()) << Log();
    EXPECT_EQ(Value("SELECT Count(*) FROM Databasetables WHERE TableName='t' AND SiteID=?",
                    {project_.SiteID()}),
              1);
    EXPECT_EQ(Tree(site_.Path()), before);
}

TEST_F(ScanRunTest, NamesAreStoredAsShownAndTheirFilesReadByTheirOwnBytes) {
    // A folder and a page named in Windows-1252 bytes, as a site copied from
    // Windows keeps them, and a page of that code page that includes it.
    const std::string rawFolder = "\xDCmlaut", rawFile = "Pr\xE4sentation.asp";
    site_.Write(rawFolder + "/" + rawFile, "<%\nSub Zeigen(\xE4)\nEnd Sub\n%>\n");
    site_.Write("windows.asp", "<!--#include file=\"" + rawFolder + "/" + rawFile + "\"-->\n");
    // A right-to-left override would make this name read "rtlpsa.jpg".
    const std::string rawRtl = "rtl\xE2\x80\xAEgpj.asp", rtl = "rtl\\u202egpj.asp";
    site_.Write(rawRtl, "<% Sub Hidden() %>\n");
    ASSERT_TRUE(Create()) << Log();
    db::Connection cn;
    project_.Open(cn);
    auto text = [&](const std::string& sql, db::Params more = {}) {
        more.insert(more.begin(), project_.SiteID());
        auto rs = cn.OpenRecordset(sql, more);
        std::vector<std::string> out;
        for (; !rs.EOF_(); rs.MoveNext()) out.push_back(rs.Field(0).AsText());
        return out;
    };
    const std::string folder = "\xC3\x9Cmlaut", file = "Pr\xC3\xA4sentation.asp";
    // Shown as the names read; the path that opens them keeps the bytes.
    EXPECT_EQ(text("SELECT FileName || '|' || IFNULL(FileExt, '') || '|' || RelationalURL || '|' || FullURL FROM "
                   "FileStructure WHERE SiteID=? AND FileName IN (?, ?, ?) ORDER BY PKID",
                   {folder, file, rtl}),
              (std::vector<std::string>{
                  rtl + "|ASP||" + site_.Path() + rawRtl, folder + "|||" + site_.Path() + rawFolder + "/",
                  file + "|ASP|" + folder + "/|" + site_.Path() + rawFolder + "/" + rawFile}));
    // The page was read: its procedure and parameter are there, and the
    // include written in the same code page finds it.
    EXPECT_EQ(text("SELECT p.ProcedureName || '(' || a.Parametername || ')' FROM FileProcedures p JOIN "
                   "FileProcedureParams a ON a.tblFileProceduresID=p.PKID WHERE p.SiteID=? AND "
                   "p.ProcedureName='Zeigen'"),
              std::vector<std::string>{"Zeigen(\xC3\xA4)"});
    EXPECT_EQ(text("SELECT t.RelationalURL || t.FileName FROM FileIncludes i JOIN FileStructure t ON "
                   "t.PKID=i.IncludeFileID WHERE i.SiteID=?"),
              (std::vector<std::string>{"inc/header.inc", folder + "/" + file}));

    // A project whose scan kept the bytes (an earlier version of the walk):
    // the texts of those rows come to the decoded ones at the next rescan.
    cn.Execute("UPDATE FileStructure SET FileName=?, ShortDescription='S', Description='D' WHERE SiteID=? AND "
               "FileName=?",
               {rawFile, project_.SiteID(), file});
    cn.Execute("UPDATE FileStructure SET RelationalURL=? WHERE SiteID=? AND RelationalURL=?",
               {rawFolder + "/", project_.SiteID(), folder + "/"});
    cn.Execute("UPDATE FileStructure SET FileName=?, Description='F' WHERE SiteID=? AND FileName=?",
               {rawFolder, project_.SiteID(), folder});
    cn.Execute("UPDATE FileStructure SET FileName=?, Description='R' WHERE SiteID=? AND FileName=?",
               {rawRtl, project_.SiteID(), rtl});
    cn.Close();
    ASSERT_TRUE(Rescan()) << Log();
    project_.Open(cn);
    EXPECT_EQ(text("SELECT RelationalURL || FileName || '|' || IFNULL(ShortDescription, '') || '|' || "
                   "Description FROM FileStructure WHERE SiteID=? AND Description<>'' ORDER BY PKID"),
              (std::vector<std::string>{rtl + "||R", folder + "||F", folder + "/" + file + "|S|D"}));
}

TEST_F(ScanRunTest, ADocumentationFolderInsideTheSiteIsNoPartOfIt) {
    docFolder_ = site_.Path() + "doc";
    site_.Mkdir("doc");
    ASSERT_TRUE(Create()) << Log();
    ASSERT_TRUE(Rescan()) << Log();
    EXPECT_TRUE(fs::exists(site_.Path() + "doc/Qmark.qmk"));
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE FileName IN ('doc', 'Qmark.qmk') OR FileName "
                    "LIKE 'Qmark.qmk%'"),
              0);
    EXPECT_GT(Value("SELECT Count(*) FROM FileStructure WHERE FileName='index.asp' AND SiteID=?",
                    {project_.SiteID()}),
              0);
    // The properties name another folder; the project file stays where it is
    // and is still no part of the site.
    site_.Mkdir("other");
    docFolder_ = site_.Path() + "other";
    ASSERT_TRUE(Rescan()) << Log();
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE (FileName IN ('doc', 'other', 'Qmark.qmk') OR "
                    "FileName LIKE 'Qmark.qmk%') AND SiteID=?",
                    {project_.SiteID()}),
              0);
}

TEST_F(ScanRunTest, DocumentationFoldersNamedLikeConnectionSettingsHoldAProject) {
    for (const char* name : {"a;Mode=Read", "b;Provider=x", "c;Persist Security Info=True"}) {
        newDocs_.Mkdir(name);
        docFolder_ = newDocs_.Path() + name;
        project_ = {};
        ASSERT_TRUE(Create()) << name << Log();
        EXPECT_EQ(project_.DatabasePath(), newDocs_.Path() + name + "/Qmark.qmk");
        Describe(project_.SiteID());
        ASSERT_TRUE(Rescan()) << name << Log();
        ExpectEveryText(project_.SiteID(), name);
    }
}

TEST_F(ScanRunTest, AnOlderProjectFileLearnsWhichScansAreComplete) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    {
        // As an older program left it: no completion column, and a rescan
        // killed after its file pass (its root has no folder size yet).
        db::Connection cn;
        project_.Open(cn);
        cn.Execute(
            "UPDATE FileStructure SET FileSize=NULL, Description='', ShortDescription='' WHERE SiteID=? AND "
            "ParentID=0",
            {second});
        for (const auto& k : kKinds) {
            std::string clear = std::string("UPDATE ") + k.table + " SET Description=''";
            if (k.hasShort) clear += ", ShortDescription=''";
            cn.Execute(clear + " WHERE SiteID=?", {second});
        }
        cn.Execute("ALTER TABLE Sites DROP COLUMN ScanComplete");
    }
    ASSERT_TRUE(modDBFunctions::IsThisAValidProjectDatabase(project_.DatabasePath(),
                                                            modFileAnalysis::RescanPairing()));
    EXPECT_EQ(Complete(), std::vector<long>{first});
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 1);  // the half-made scan is gone
    ASSERT_TRUE(Rescan()) << Log();
    ExpectEveryText(project_.SiteID(), "after the upgrade");
}

// A damaged file that lost the end of its newest scan, which holds the
// user's texts: that scan still counts (it looks complete), so it is the one
// shown and a rescan carries its texts.
TEST_F(ScanRunTest, AScanOfUnknownEndHoldingTextsIsShownAndItsTextsCarried) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    Describe(second);
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("UPDATE Sites SET ScanComplete=NULL WHERE PKID=?", {second});
    }
    project_ = store::OpenAtShownScan(project_.DatabasePath(), modFileAnalysis::RescanPairing());
    EXPECT_EQ(project_.SiteID(), second);
    EXPECT_EQ(Complete(), (std::vector<long>{second, first}));
    ASSERT_TRUE(Rescan()) << Log();
    ExpectEveryText(project_.SiteID(), "carried from the scan of unknown end");
}

// Scans marked unfinished (ScanComplete 0), as a killed rescan leaves one
// or a damaged file holds one. Opening the file removes a scan so marked
// only where it is a copy of a complete scan before it: every text it holds
// one of them holds for the same file. Any other is kept and judged as a
// scan whose end is not known: one that holds a text no complete scan holds
// so (one the user wrote, or one moved to another file's element) counts and
// is shown, and the user is told so. Whatever opening removes the log names, with its
// count; a rescan then carries every text.
TEST_F(ScanRunTest, OpeningRemovesAScanMarkedUnfinishedOnlyWhenItIsACopy) {
    struct Case {
        const char* what;
        int scans;                // made, each rescan carrying the texts of the one before
        const char* newest;       // the description the newest scan's other.htm takes, or none
        const char* newestShort;  // and its short description, or its own
        std::vector<int> marked;  // the scans (1 the first) marked unfinished
        std::vector<int> kept;    // the scans that count after opening, newest first
        bool told;                // the user is told the scan shown is marked unfinished
        int removed;              // scans removed, named in the log
    };
    const std::vector<Case> cases = {
        {"the only scan of a described project", 1, nullptr, nullptr, {1}, {1}, true, 0},
        {"a killed rescan, its texts carried", 2, nullptr, nullptr, {2}, {1}, false, 1},
        {"a newer scan holding a text of its own", 2, "edited", nullptr, {2}, {2, 1}, true, 0},
        {"a newer scan where a file took another file's texts", 2, "D:index.asp", "S:index.asp", {2}, {2, 1},
         true, 0},
        {"every scan, the newest a copy", 2, nullptr, nullptr, {1, 2}, {1}, true, 1},
        {"every scan, the newest with a text of its own", 3, "edited", nullptr, {1, 2, 3}, {3, 1}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir docs;
        docs.Mkdir("docs");
        docFolder_ = docs.Path() + "docs";
        ASSERT_TRUE(Create()) << Log();
        std::vector<long> scans{project_.SiteID()};
        Describe(scans[0]);
        while (static_cast<int>(scans.size()) < c.scans) {
            ASSERT_TRUE(Rescan()) << Log();
            scans.push_back(project_.SiteID());
        }
        auto scan = [&](int i) { return scans[static_cast<size_t>(i - 1)]; };
        {
            db::Connection cn;
            project_.Open(cn);
            if (c.newest)
                cn.Execute(
                    "UPDATE FileStructure SET Description=?, ShortDescription=COALESCE(?, ShortDescription) "
                    "WHERE SiteID=? AND FileName='other.htm'",
                    {c.newest, c.newestShort ? db::Value(c.newestShort) : db::Value(), scans.back()});
            for (int i : c.marked) cn.Execute("UPDATE Sites SET ScanComplete=0 WHERE PKID=?", {scan(i)});
        }
        const size_t logged = Log().size();
        project_ = store::OpenAtShownScan(project_.DatabasePath(), modFileAnalysis::RescanPairing());
        std::vector<long> kept;
        for (int i : c.kept) kept.push_back(scan(i));
        EXPECT_EQ(project_.SiteID(), kept.front());
        EXPECT_EQ(Complete(), kept);
        EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), static_cast<long long>(kept.size()));
        const std::string log = Log().substr(logged);
        EXPECT_EQ(log.find("The run of scan " + std::to_string(kept.front()) + " of the project '" +
                           project_.DatabasePath() + "' is recorded as not ended") != std::string::npos,
                  c.told)
            << log;
        EXPECT_EQ(
            log.find(c.removed == 1 ? "Removed 1 scan of the project '" : "Removed ") != std::string::npos,
            c.removed > 0)
            << log;
        // Every text the user wrote is in the scan shown, and carried on.
        const std::string own =
            c.newest ? "COALESCE(Description,'')<>'" + std::string(c.newest) + "'" : std::string("1=1");
        auto expectTexts = [&](const char* when) {
            for (const auto& k : kKinds) {
                const Tally t = Count(k, project_.SiteID(), own);
                EXPECT_GT(t.rows, 0) << k.table << " " << when;
                EXPECT_EQ(t.described, t.rows) << k.table << " " << when;
            }
        };
        expectTexts("shown");
        ASSERT_TRUE(Rescan()) << Log();
        expectTexts("after a rescan");
        if (c.newest) {
            EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName='other.htm' AND "
                            "Description=?",
                            {project_.SiteID(), c.newest}),
                      1);
        }
    }
}

// A scan marked unfinished is judged element by element, each element
// paired as a rescan pairs it: the same text on another element of its file
// is the user's own text, while an element that moved within its file, or a
// file whose name an earlier version stored as read, is still the same
// element. The log names which scans hold a removed scan's texts; the box
// (logged too) says how many texts a kept one holds of its own. Opening
// deletes no text that the same element of a scan kept does not hold.
TEST_F(ScanRunTest, OpeningJudgesAnUnfinishedScanElementByElement) {
    struct Case {
        const char* what;
        const char* first;        // SQL on scan 1 ({1}) before the rescan that makes scan 2
        const char* page;         // index.asp as the rescan reads it, or as it was
        const char* second;       // SQL on scan 2 ({2}) once it is made
        std::vector<int> marked;  // the scans marked unfinished
        std::vector<int> kept;    // the scans that count after opening, newest first
        const char* removed;      // how the log tells of scan 2's texts as it removes it, or not removed
        const char* told;         // why the scan shown is kept, as the box and the log say, or not told
        const char* own;          // counts a text of the user's in scan {s}, which opening must keep
    };
    const char* const todoCalc =
        "UPDATE FileProcedures SET ShortDescription='', Description='<P>TODO</P>' WHERE SiteID={1} AND "
        "ProcedureName='Calc'";
    const char* const held = "each held for the same element by a complete scan before it";
    const char* const ofItsOwn =
        "it holds 1 description that no complete scan before it holds for the same element. It is kept";
    const std::vector<Case> cases = {
        {"a rescan stopped once its texts were carried", "", nullptr, "", {2}, {1}, held, nullptr, nullptr},
        {"the text of a procedure written on another procedure of its file",
         todoCalc,
         nullptr,
         "UPDATE FileProcedures SET ShortDescription='', Description='<P>TODO</P>' WHERE SiteID={2} AND "
         "ProcedureName='DoIt'",
         {2},
         {2, 1},
         nullptr,
         ofItsOwn,
         "SELECT Count(*) FROM FileProcedures WHERE SiteID={s} AND ProcedureName='DoIt' AND "
         "Description='<P>TODO</P>'"},
        {"the text of a link written on the second link of its file",
         "UPDATE FileHRefs SET ShortDescription='', Description='<P>TODO</P>' WHERE SiteID={1} AND "
         "HRef='other.htm'",
         nullptr,
         "UPDATE FileHRefs SET ShortDescription='', Description='<P>TODO</P>' WHERE SiteID={2} AND HRef LIKE "
         "'javascript:%'",
         {2},
         {2, 1},
         nullptr,
         ofItsOwn,
         "SELECT Count(*) FROM FileHRefs WHERE SiteID={s} AND HRef LIKE 'javascript:%' AND "
         "Description='<P>TODO</P>'"},
        {"a text changed in its letter case only",
         "",
         nullptr,
         "UPDATE FileProcedures SET Description='D:CALC' WHERE SiteID={2} AND ProcedureName='Calc'",
         {2},
         {2, 1},
         nullptr,
         ofItsOwn,
         "SELECT Count(*) FROM FileProcedures WHERE SiteID={s} AND ProcedureName='Calc' AND "
         "Description='D:CALC'"},
        {"procedures that moved within their file",
         todoCalc,
         "<% Sub DoIt(x)\nEnd Sub\nFunction Calc(a, b)\nEnd Function\n"
         "Response.Redirect(\"next.asp?id=1\") %>\n<a href=\"other.htm?q=2\">other</a>\n",
         "",
         {2},
         {1},
         held,
         nullptr,
         nullptr},
        {"a file whose name an earlier version stored as read",
         "UPDATE FileStructure SET FileName=CAST(x'636166e92e617370' AS TEXT) WHERE SiteID={1} AND "
         "FileName='caf\xC3\xA9.asp'",
         nullptr,
         "",
         {2},
         {1},
         held,
         nullptr,
         nullptr},
        {"a link whose file is named by a key of text, which no rescan pairs",
         "",
         nullptr,
         "UPDATE FileHRefs SET tblFileStructureID='abc' WHERE SiteID={2} AND HRef='other.htm'",
         {2},
         {2, 1},
         nullptr,
         ofItsOwn,
         nullptr},
        {"a text cleared in the stopped rescan",
         "",
         nullptr,
         "UPDATE FileProcedures SET ShortDescription=NULL, Description=NULL WHERE SiteID={2} AND "
         "ProcedureName='Calc'",
         {2},
         {1},
         held,
         nullptr,
         nullptr},
        {"both scans marked unfinished",
         "",
         nullptr,
         "",
         {1, 2},
         {1},
         "each held for the same element by scan {1}, kept before it",
         "it holds {texts} descriptions that no complete scan before it holds. It is kept",
         nullptr},
    };
    // A page whose name is not UTF-8, which this build stores decoded.
    site_.Write("caf\xE9.asp", "<% Sub Order(n)\nEnd Sub %>\n");
    const std::string index = zvtest::ReadFile(site_.Path() + "index.asp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir docs;
        docs.Mkdir("docs");
        docFolder_ = docs.Path() + "docs";
        site_.Write("index.asp", index);
        ASSERT_TRUE(Create()) << Log();
        const long first = project_.SiteID();
        Describe(first);
        // The text with the scans' keys in place of {1}, and {2} and {s}: `site`.
        auto fill = [&](std::string text, long site) {
            for (const auto& [at, to] :
                 {std::pair<std::string, long>{"{1}", first}, {"{2}", site}, {"{s}", site}})
                for (size_t p = text.find(at); p != std::string::npos; p = text.find(at))
                    text.replace(p, at.size(), std::to_string(to));
            return text;
        };
        auto change = [&](const char* sql, long site) {
            db::Connection cn;
            project_.Open(cn);
            if (*sql) cn.Execute(fill(sql, site));
        };
        change(c.first, 0);
        if (c.page) site_.Write("index.asp", c.page);
        ASSERT_TRUE(Rescan()) << Log();
        const long second = project_.SiteID();
        const auto scan = [&](int i) { return i == 1 ? first : second; };
        change(c.second, second);
        for (int i : c.marked) {
            db::Connection cn;
            project_.Open(cn);
            cn.Execute("UPDATE Sites SET ScanComplete=0 WHERE PKID=?", {scan(i)});
        }
        const size_t logged = Log().size();
        messages_.messages.clear();
        project_ = store::OpenAtShownScan(project_.DatabasePath(), modFileAnalysis::RescanPairing());
        const std::string log = Log().substr(logged);
        EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
        std::vector<long> kept;
        for (int i : c.kept) kept.push_back(scan(i));
        EXPECT_EQ(project_.SiteID(), kept.front());
        EXPECT_EQ(Complete(), kept);
        EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), static_cast<long long>(kept.size()));
        const std::string removal = "Removed 1 scan of the project '" + project_.DatabasePath() +
                                    "' whose run did not end and that held nothing of its own (a rescan that "
                                    "was stopped): scan " +
                                    std::to_string(second) + " (";
        if (c.removed) {
            const size_t at = log.find(removal);
            ASSERT_NE(at, std::string::npos) << log;
            const size_t from = at + removal.size();
            const std::string what =
                log.substr(from, log.find(").", from) - from);  // rows, descriptions, holders
            const size_t texts = what.find(" descriptions, ");
            ASSERT_NE(texts, std::string::npos) << log;
            EXPECT_EQ(what.substr(texts + 15), fill(c.removed, second)) << log;
        } else {
            EXPECT_EQ(log.find("Removed "), std::string::npos) << log;
        }
        const std::string notice = "The run of scan " + std::to_string(kept.front()) + " of the project '" +
                                   project_.DatabasePath() +
                                   "' is recorded as not ended, but the scan is no copy of a complete scan: ";
        if (c.told) {
            // {texts}: every described row of the scan shown.
            std::string told = c.told;
            if (const size_t at = told.find("{texts}"); at != std::string::npos) {
                long long texts = 0;
                for (const auto& k : kKinds)
                    texts += Value(std::string("SELECT Count(*) FROM ") + k.table +
                                       " WHERE SiteID=? AND (COALESCE(Description,'')<>''" +
                                       (k.hasShort ? " OR COALESCE(ShortDescription,'')<>''" : "") + ")",
                                   {project_.SiteID()});
                told.replace(at, 7, std::to_string(texts));
            }
            EXPECT_NE(log.find(notice + told), std::string::npos) << log;
        } else
            EXPECT_EQ(log.find("is recorded as not ended"), std::string::npos) << log;
        if (c.own) {
            EXPECT_EQ(Value(fill(c.own, project_.SiteID())), 1) << "shown";
            ASSERT_TRUE(Rescan()) << Log();
            EXPECT_EQ(Value(fill(c.own, project_.SiteID())), 1) << "after a rescan";
        }
    }
}

// The pairing a judge asks, counted.
class CountedPairing : public modScans::TextPairing {
public:
    long long TextsHeldBefore(db::Connection& cn, long lSiteID,
                              const std::vector<long>& earlier) const override {
        ++asked;
        return modFileAnalysis::RescanPairing().TextsHeldBefore(cn, lSiteID, earlier);
    }
    mutable int asked = 0;
};

// A scan kept for texts of its own is paired while it is the newest that
// counts; once a rescan made a complete scan after it, it is kept as it
// is, counted by the texts it holds, and opening pairs it no more.
TEST_F(ScanRunTest, AKeptScanWithACompleteScanAfterItIsNotPairedAgain) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute(
            "UPDATE FileProcedures SET Description='<P>TODO</P>' WHERE SiteID=? AND ProcedureName='DoIt'",
            {second});
        cn.Execute("UPDATE Sites SET ScanComplete=0 WHERE PKID=?", {second});
    }
    auto choose = [&](const CountedPairing& pairing) {
        db::Connection cn;
        project_.Open(cn);
        return modScans::ChooseScan(cn, project_.DatabasePath(), pairing);
    };
    CountedPairing before;
    EXPECT_EQ(choose(before).lSiteID, second);
    EXPECT_GT(before.asked, 0);
    project_ = store::OpenAtShownScan(project_.DatabasePath(), modFileAnalysis::RescanPairing());
    ASSERT_TRUE(Rescan()) << Log();
    const long third = project_.SiteID();
    CountedPairing after;
    const modScans::ScanChoice choice = choose(after);
    EXPECT_EQ(choice.lSiteID, third);
    EXPECT_EQ(choice.sNotice, "");
    EXPECT_EQ(after.asked, 0);
    EXPECT_EQ(Complete(), (std::vector<long>{third, second, first}));
    EXPECT_EQ(Value("SELECT Count(*) FROM FileProcedures WHERE SiteID=? AND ProcedureName='DoIt' AND "
                    "Description='<P>TODO</P>'",
                    {third}),
              1);
}

// Opening removes the stopped rescans and then chooses the scan shown; both
// judge the kept scan marked unfinished, and pairing it re-reads the site's
// pages. One open pairs it once; the next open pairs it afresh, since its
// texts may have changed in between.
TEST_F(ScanRunTest, OneOpenPairsAKeptUnfinishedScanOnce) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    ASSERT_TRUE(Rescan()) << Log();
    const long second = project_.SiteID();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute(
            "UPDATE FileProcedures SET Description='<P>TODO</P>' WHERE SiteID=? AND ProcedureName='DoIt'",
            {second});
        cn.Execute("UPDATE Sites SET ScanComplete=0 WHERE PKID=?", {second});
    }
    const std::string path = project_.DatabasePath();
    project_ = store::Project();
    for (int open = 1; open <= 2; ++open) {
        CountedPairing counted;
        project_ = store::OpenAtShownScan(path, counted);
        EXPECT_EQ(project_.SiteID(), second) << "open " << open;
        EXPECT_EQ(counted.asked, 1) << "open " << open;
        project_ = store::Project();
    }
    project_ = store::OpenAtShownScan(path, modFileAnalysis::RescanPairing());
    EXPECT_EQ(Complete(), (std::vector<long>{second, first}));
}

TEST_F(ScanRunTest, ThePreviousScanIsTheNewestOlderOneThatRecordedFiles) {
    db::Connection cn;
    project_.Open(cn);
    auto site = [&]() {
        cn.Execute("INSERT INTO Sites (SiteIdentifier) VALUES ('p')");
        return static_cast<long>(cn.LastInsertId());
    };
    auto root = [&](long s, bool withFile) {
        cn.Execute(
            "INSERT INTO FileStructure (SiteID, FileName, ParentID, IsFolder, FolderLevel, RelationalURL) "
            "VALUES (?, 'p', 0, -1, 0, '')",
            {s});
        if (withFile)
            cn.Execute(
                "INSERT INTO FileStructure (SiteID, FileName, ParentID, IsFolder, FolderLevel, "
                "RelationalURL) VALUES (?, 'a', 1, 0, 1, '')",
                {s});
    };
    const long a = site();
    root(a, true);
    const long gap = site();
    cn.Execute("DELETE FROM Sites WHERE PKID=?", {gap});
    const long b = site();
    root(b, true);
    const long empty = site();
    root(empty, false);
    const long fresh = site();
    EXPECT_EQ(modFileAnalysis::PreviousSiteID(cn, fresh), b);  // not fresh - 1, which recorded nothing
    EXPECT_EQ(modFileAnalysis::PreviousSiteID(cn, b), a);      // across a gap in the keys
    EXPECT_EQ(modFileAnalysis::PreviousSiteID(cn, a), 0);
}

// Asks an outside SQLite writer (another program) to try a write at every
// turn the analysing step yields, all inside the step's transaction.
class OutsideWriterProbe : public zvtest::RecordingProgress {
public:
    explicit OutsideWriterProbe(zvtest::ChildProcess& writer) : writer_(writer) {}
    void BeginStep(int step, const std::string& picture) override {
        RecordingProgress::BeginStep(step, picture);
        analysing_ = step == 2;
    }
    void EndStep(int step) override {
        if (step == 2) analysing_ = false;
        RecordingProgress::EndStep(step);
    }
    void Yield() override {
        RecordingProgress::Yield();
        if (!analysing_) return;
        writer_.WriteLine("try");
        answers.push_back(writer_.ReadLine());
    }
    std::vector<std::string> answers;

private:
    zvtest::ChildProcess& writer_;
    bool analysing_ = false;
};

// The project file hard-linked into the site under a page's, a picture's
// and a database's name is no file of the site: the rescan records none of
// them and opens none (closing one would drop the database locks the scan
// holds, mid-transaction), so an outside SQLite writer stays locked out all
// through its analysis, and the rescan finishes. The log names each link
// once.
TEST_F(ScanRunTest, TheProjectFileLinkedIntoTheSiteIsNeverOpenedAndAnOutsideWriterStaysOut) {
    ASSERT_TRUE(Create()) << Log();
    const std::string project = project_.DatabasePath();
    const char* const links[] = {"x.asp", "x.gif", "x.mdb"};
    for (const char* name : links)
        ASSERT_EQ(::link(project.c_str(), (site_.Path() + name).c_str()), 0) << name;
    // Pages after the links, so the writer is asked again once they would
    // have been read.
    for (int i = 0; i < 20; ++i) site_.Write("z" + std::to_string(i) + ".htm", "<a href=\"x.asp\">x</a>\n");

    zvtest::ChildProcess writer({ZV_OUTSIDE_WRITER, project});
    OutsideWriterProbe probe(writer);
    ASSERT_TRUE(modScanRun::RescanProject(probe, project_, "Proj", docFolder_, rootFolder_, {})) << Log();
    EXPECT_GE(probe.answers.size(), 20u);
    for (std::size_t i = 0; i < probe.answers.size(); ++i)
        EXPECT_EQ(probe.answers[i], "busy") << "turn " << i;
    writer.WriteLine("try");
    EXPECT_EQ(writer.ReadLine(), "in") << "the writer gets in once the rescan is done";

    const long scan = project_.SiteID();
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName LIKE 'x.%'", {scan}), 0);
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName LIKE 'z%.htm' AND "
                    "NumberOfLines=1",
                    {scan}),
              20);
    EXPECT_GT(Value("SELECT Count(*) FROM Databasetables WHERE SiteID=?", {scan}), 0) << "dates.mdb was read";
    const std::string log = Log();
    for (const char* name : links) {
        const std::string said =
            site_.Path() + name + "): 75 - The project file itself, linked into the site";
        const std::size_t at = log.find(said);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(said, at + 1), std::string::npos) << "said once: " << name;
    }
}

// Files the walk recorded that are swapped for hard links to the project
// file before the analysing step reads them (a page, a picture, a database
// file): the rescan's own process holds the project, so each is refused
// unread; its descriptor is never one whose closing drops the database
// locks the rescan holds. An outside SQLite writer asked at every turn of the
// step stays out, the rescan finishes and keeps the project whole, and the
// log names each such file once.
TEST_F(ScanRunTest, AFileSwappedForTheProjectFileAfterTheWalkIsNeverReadAndAnOutsideWriterStaysOut) {
    ASSERT_TRUE(Create()) << Log();
    const std::string project = project_.DatabasePath();
    store::ProjectLock lock = store::ProjectLock::Take(project);
    ASSERT_TRUE(lock.Held()) << lock.Problem();
    project_ = project_.WithLock(std::move(lock));
    std::vector<std::string> swapped = {"x.gif", "data/dates.mdb"};
    site_.Write("x.gif", zvtest::WholeGif(2, 3));
    for (int i = 0; i < 20; ++i) {
        swapped.push_back("z" + std::to_string(i) + ".htm");
        site_.Write(swapped.back(), "<a href=\"other.htm\">x</a>\n");
    }
    // Pages after them, so the writer is asked again once they would have
    // been read.
    for (int i = 0; i < 5; ++i)
        site_.Write("zz" + std::to_string(i) + ".htm", "<a href=\"other.htm\">x</a>\n");

    class SwappingProbe : public OutsideWriterProbe {
    public:
        SwappingProbe(zvtest::ChildProcess& writer, std::function<void()> swap)
            : OutsideWriterProbe(writer), swap_(std::move(swap)) {}
        void BeginStep(int step, const std::string& picture) override {
            if (step == 2) swap_();
            OutsideWriterProbe::BeginStep(step, picture);
        }

    private:
        std::function<void()> swap_;
    };
    zvtest::ChildProcess writer({ZV_OUTSIDE_WRITER, project});
    SwappingProbe probe(writer, [&] {
        for (const std::string& name : swapped) {
            const std::string path = site_.Path() + name;
            ASSERT_EQ(::unlink(path.c_str()), 0) << name;
            ASSERT_EQ(::link(project.c_str(), path.c_str()), 0) << name;
        }
    });
    ASSERT_TRUE(modScanRun::RescanProject(probe, project_, "Proj", docFolder_, rootFolder_, {})) << Log();
    EXPECT_GE(probe.answers.size(), 25u);
    for (std::size_t i = 0; i < probe.answers.size(); ++i)
        EXPECT_EQ(probe.answers[i], "busy") << "turn " << i;
    writer.WriteLine("try");
    EXPECT_EQ(writer.ReadLine(), "in") << "the writer gets in once the rescan is done";

    const long scan = project_.SiteID();
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName LIKE 'zz%.htm' AND "
                    "NumberOfLines=1",
                    {scan}),
              5)
        << "the pages after them are read";
    EXPECT_EQ(Value("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName LIKE 'z%.htm' AND "
                    "FileName NOT LIKE 'zz%' AND NumberOfLines>0",
                    {scan}),
              0);
    EXPECT_EQ(Value("SELECT Count(*) FROM Databasetables WHERE SiteID=?", {scan}), 0);
    {
        db::Connection cn;
        project_.Open(cn);
        EXPECT_EQ(cn.OpenRecordset("PRAGMA integrity_check").Field(0).AsText(), "ok");
    }
    const std::string log = Log();
    for (const std::string& name : swapped) {
        const std::string said =
            "The file " + site_.Path() + name +
            " is the project file itself, linked into the site: it is no part of the site "
            "and is never read.";
        const std::size_t at = log.find(said);
        EXPECT_NE(at, std::string::npos) << name << "\n" << log;
        EXPECT_EQ(log.find(said, at + 1), std::string::npos) << "said once: " << name;
    }
}

// Another program holding the project file (an exclusive write transaction)
// through a rescan: held for longer than a statement waits, the rescan says
// that program is writing the project, and the project is as it was, every
// scan and description in it; held for less, the rescan waits and completes.
TEST_F(ScanRunTest, ARescanWaitsForAShortHoldAndNamesTheWriterOfALongOne) {
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    const std::string path = project_.DatabasePath();
    for (const bool longer : {true, false}) {
        SCOPED_TRACE(longer ? "held longer than the wait" : "held shorter than the wait");
        messages_.messages.clear();
        const std::string before = zvtest::ReadFile(path);
        const std::string logBefore = Log();
        const bool ok = zvtest::WhileProjectHeld(ZV_OUTSIDE_WRITER, path, longer, [&] { return Rescan(); });
        const std::string log = Log().substr(logBefore.size());
        EXPECT_EQ(log.find("could not be read"), std::string::npos) << log;
        if (longer) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(messages_.messages.size(), 1u) << log;
            EXPECT_NE(
                messages_.messages[0].text.find("another program is writing the project file '" + path + "'"),
                std::string::npos)
                << messages_.messages[0].text;
            EXPECT_NE(messages_.messages[0].text.find("the project is as it was"), std::string::npos)
                << messages_.messages[0].text;
            EXPECT_EQ(progress_.EndWords().first, "The rescan was stopped.");
            EXPECT_TRUE(zvtest::ReadFile(path) == before) << "the project is as it was";
            EXPECT_EQ(project_.SiteID(), first);
        } else {
            EXPECT_TRUE(ok) << log;
            EXPECT_TRUE(messages_.messages.empty()) << messages_.messages[0].text;
            EXPECT_EQ(log.find("database is locked"), std::string::npos) << log;
            EXPECT_GT(project_.SiteID(), first);
            ExpectEveryText(project_.SiteID(), "after the rescan that waited");
        }
    }
}

// A new project whose file its lock cannot cover is refused in words, as
// the window refuses a project in use, and leaves no project file behind.
TEST_F(ScanRunTest, ANewProjectWhoseFileCannotBeLockedIsRefusedInWords) {
    const std::string path = docFolder_ + "/" + modDBFunctions::kProjectFileName;
    zvtest::ChildProcess holder({ZV_LOCK_HOLDER, path});
    ASSERT_EQ(holder.ReadLine(), "held");
    store::ProjectLock lock = store::ProjectLock::Take(path);
    ASSERT_EQ(lock.GetStatus(), store::ProjectLock::Status::InUse);
    const store::Project before = project_;
    EXPECT_FALSE(modScanRun::CreateProject(progress_, project_, "Proj", docFolder_, rootFolder_, {}, &lock));
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].caption, "Project in Use");
    EXPECT_EQ(messages_.messages[0].text.rfind(
                  "The project '" + path + "' is open in another Zorvik Quillmark window or run (process " +
                      std::to_string(holder.Pid()) + ").",
                  0),
              0u)
        << messages_.messages[0].text;
    EXPECT_EQ(project_.DatabasePath(), before.DatabasePath());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(docFolder_)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Qmark.qmk.lock"}) << "the holder's lock file alone";
}

// A new project in a folder whose project never finished its first run (no
// scan counts, no text) replaces it: the lock taken for the folder's project
// file held the file being replaced, and holds the new one from its first
// moment, by its path and through a hard link.
TEST_F(ScanRunTest, ANewProjectReplacesAnUnfinishedOneAndItsLockHoldsTheNewFile) {
    ASSERT_TRUE(Create()) << Log();
    const std::string path = project_.DatabasePath();
    {
        db::Connection cn;
        project_.Open(cn);
        cn.Execute("UPDATE Sites SET ScanComplete=0");
        cn.Execute("UPDATE FileStructure SET FileSize=NULL WHERE ParentID=0");
    }
    store::ProjectLock lock = store::ProjectLock::Take(path);
    ASSERT_TRUE(lock.Held()) << lock.Problem();
    messages_.messages.clear();
    ASSERT_TRUE(modScanRun::CreateProject(progress_, project_, "Again", docFolder_, rootFolder_, {}, &lock))
        << Log();
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
    EXPECT_EQ(project_.DatabasePath(), path);
    EXPECT_EQ(Complete(), std::vector<long>{project_.SiteID()});
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites WHERE SiteIdentifier='Again'"), 1);
    EXPECT_TRUE(lock.Guards(path));
    const std::string linked = newDocs_.Path() + "Linked.qmk";
    ASSERT_EQ(::link(path.c_str(), linked.c_str()), 0);
    for (const std::string& p : {path, linked}) {
        zvtest::ChildProcess other({ZV_LOCK_HOLDER, p});
        EXPECT_EQ(other.ReadLine().rfind("refused The project '" + p + "' is open in another Zorvik Quillmark "
                                         "window or run (process " + std::to_string(::getpid()) + ").",
                                         0),
                  0u)
            << p;
    }
}

#ifdef ZV_SCANBENCH
// Two programs on one project: a rescan run by another program while this
// project is held is refused and changes nothing; two rescans started at
// once never take each other's scan away, whichever runs and whichever is
// refused, and every description comes through.
TEST_F(ScanRunTest, ASecondProgramsRescanIsRefusedAndTwoAtOnceNeverDeleteEachOthersScan) {
    ASSERT_TRUE(Create()) << Log();
    const std::string project = project_.DatabasePath();
    const long first = project_.SiteID();
    Describe(first);
    auto rescan = [&] {
        return std::make_unique<zvtest::ChildProcess>(
            std::vector<std::string>{ZV_SCANBENCH, "--rescan", docFolder_});
    };
    {
        zvtest::ChildProcess holder({ZV_LOCK_HOLDER, project});
        ASSERT_EQ(holder.ReadLine(), "held");
        auto refused = rescan();
        const std::string said = refused->ReadAll();
        EXPECT_EQ(refused->ExitCode(), 3) << said;
        EXPECT_NE(said.find("scanbench: The project '" + project + "' is open in another Zorvik Quillmark"),
                  std::string::npos)
            << said;
        EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 1);
    }
    int ran = 0;
    for (int round = 0; round < 3; ++round) {
        auto a = rescan();
        auto b = rescan();
        for (auto* run : {a.get(), b.get()}) {
            const std::string said = run->ReadAll();
            const int code = run->ExitCode();
            EXPECT_TRUE(code == 0 || code == 3) << said;
            if (code == 3) {
                EXPECT_NE(said.find("is open in another"), std::string::npos) << said;
            }
            ran += code == 0;
        }
    }
    EXPECT_GE(ran, 3);
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites"), 1 + ran) << "no scan was deleted by another run";
    EXPECT_EQ(Value("SELECT Count(*) FROM Sites WHERE ScanComplete=0"), 0);
    const long newest = static_cast<long>(Value("SELECT Max(PKID) FROM Sites"));
    for (const auto& k : kKinds) {
        // The root is named after the run ("scanbench") and keeps its texts under that name.
        const std::string extra = std::string(k.table) == "FileStructure" ? "FolderLevel>0" : "1=1";
        const Tally t = Count(k, newest, extra);
        EXPECT_EQ(t.described, t.rows) << k.table;
        EXPECT_EQ(t.rows, Count(k, first, extra).rows) << k.table;
    }
}
#endif

// A disk that refuses a write, at every write of a run in turn: File > New,
// a rescan and a description save, each with each cause of a refused write.
// The failing layer counts the run's writes first, then fails them from the
// first to the last; each case is told by its cause (what the user can do
// included) and by what was kept, the log keeps the system's words, and the
// project holds what the words say.
struct RefusedWrite {
    const char* name;
    int error;
    const char* cause;     // in the box and the dialog's last line
    const char* remedy;    // what to do, in the box
    const char* logWords;  // the system's words, in the log
};
const RefusedWrite kRefusedWrites[] = {
    {"FullDisk", ENOSPC, "\" is full", "Make room on the disk and ", "database or disk is full"},
    // Without a limit of the process's own the file system's largest file was reached.
    {"FileTooLarge", EFBIG, "\" allows no larger file", "Choose a folder on another file system and ",
     "File too large"},
    {"ReadOnly", EROFS, "\" is read-only", "Make it writable and ", "Read-only file system"},
    {"IOError", EIO, "\" failed a write (an I/O error)", "Check the disk and ", "Input/output error"},
};

void PrintTo(const RefusedWrite& r, std::ostream* os) {
    *os << r.name;
}

class RefusedWriteTest : public ScanRunTest {
protected:
    void SetUp() override {
        ScanRunTest::SetUp();
        docFolder_ += "/";
        // The database file's schema is read in a process of its own: a
        // tiny site without one keeps thousands of runs quick.
        fs::remove(site_.Path() + "data/dates.mdb");
    }
    // Every row of every table, to show a project as it was.
    std::string Everything() {
        db::Connection cn;
        project_.Open(cn);
        std::string out;
        for (const std::string& t : Tables(cn)) {
            for (auto rs = cn.OpenRecordset("SELECT * FROM [" + t + "] ORDER BY 1"); !rs.EOF_();
                 rs.MoveNext()) {
                out += t;
                for (int i = 0; i < rs.FieldCount(); ++i) out += "|" + rs.Field(i).AsText();
                out += "\n";
            }
        }
        return out;
    }
    static std::vector<std::string> Tables(db::Connection& cn) {
        std::vector<std::string> out;
        for (auto rs = cn.OpenRecordset("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                        "'sqlite_%' ORDER BY name");
             !rs.EOF_(); rs.MoveNext())
            out.push_back(rs.Field(0).AsText());
        return out;
    }
    // The engine's own check of the file, first thing after the run (a
    // journal the run left is rolled back by it, as by any next open).
    static std::string Integrity(const std::string& path) {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        } else {
            out = sqlite3_errmsg(db);
        }
        sqlite3_close(db);
        return out;
    }
    // Each element of the scan holds the texts Describe gave it.
    void ExpectTextsOf(long site, const std::string& when) {
        for (const auto& k : kKinds) {
            const Tally t = Count(k, site);
            EXPECT_EQ(t.described, t.rows) << k.table << " " << when;
        }
    }
    // What the log gained since `from` bytes: the system's words of the
    // refusal, and no count that sums up entries of other kinds or a
    // failure's consequences in its place.
    void ExpectLogged(std::size_t from, const RefusedWrite& r, const std::string& when) {
        const std::string all = Log();
        const std::string added = all.size() > from ? all.substr(from) : std::string();
        EXPECT_NE(added.find(r.logWords), std::string::npos) << when << "\n" << added;
        for (const char* never :
             {"The entry above was repeated", "more entries like the one above",
              "The transaction was ended by an earlier failure", "without first beginning a transaction"})
            EXPECT_EQ(added.find(never), std::string::npos) << never << " " << when << "\n" << added;
    }
    // A case begins: its own entry in the log, so that no count of the
    // case before sums up this one's entries; where its entries begin.
    std::size_t Begin(const std::string& when) {
        modMain::LogErrorOnly("test", "case", 0, when);
        messages_.messages.clear();
        return Log().size();
    }
    std::string Messages() const {
        std::string out;
        for (const auto& m : messages_.messages) out += m.text + "\n";
        return out;
    }
    // A project of one described scan, kept aside as it was, and the writes
    // of a rescan of it: each case of a rescan begins with the file kept.
    struct Rescanned {
        long first = 0, writes = 0;
        std::string path, kept;
        std::string before, complete;  // every row, and every complete scan's
    };
    void DescribeAndRescan(Rescanned& out) {
        ASSERT_TRUE(Create()) << Log();
        out.first = project_.SiteID();
        Describe(out.first);
        out.path = project_.DatabasePath();
        out.kept = newDocs_.Path() + "kept.qmk";
        fs::copy_file(out.path, out.kept);
        out.before = Everything();
        out.complete = Dump();
        layer_.FailFrom(0, 0);
        ASSERT_TRUE(Rescan()) << Log();
        out.writes = layer_.Writes();
        ASSERT_GT(out.writes, 10);
    }
    void Restore(const Rescanned& r) {
        fs::remove(r.path + "-journal");
        fs::copy_file(r.kept, r.path, fs::copy_options::overwrite_existing);
        project_ = store::Project(r.path, r.first);
    }

    zvtest::FailingVfs layer_;
};

// Each run, with each cause in a test of its own.
class RefusedWrites : public RefusedWriteTest, public ::testing::WithParamInterface<RefusedWrite> {};
INSTANTIATE_TEST_SUITE_P(EachCause, RefusedWrites, ::testing::ValuesIn(kRefusedWrites),
                         [](const ::testing::TestParamInfo<RefusedWrite>& info) { return info.param.name; });

TEST_P(RefusedWrites, ANewProjectStoppedAtAnyWriteLeavesNothingAndSaysWhy) {
    const RefusedWrite& r = GetParam();
    const std::string project = docFolder_ + modDBFunctions::kProjectFileName;
    // Made as the window makes it: under the new project's lock.
    auto create = [&] {
        store::ProjectLock lock = store::ProjectLock::Take(project);
        EXPECT_TRUE(lock.MayOpen()) << lock.Problem();
        const bool made =
            modScanRun::CreateProject(progress_, project_, "Proj", docFolder_, rootFolder_, {}, &lock);
        if (!made && !fs::exists(project)) lock.Withdraw();
        return made;
    };
    layer_.FailFrom(0, 0);
    ASSERT_TRUE(create()) << Log();
    const long writes = layer_.Writes();
    ASSERT_GT(writes, 10);
    int cases = 0;
    {
        for (long n = 1; n <= writes; ++n) {
            const std::string when = std::string(std::strerror(r.error)) + ", write " + std::to_string(n);
            SCOPED_TRACE(when);
            fs::remove_all(docFolder_);
            fs::create_directories(docFolder_);
            progress_.calls.clear();
            const std::size_t logged = Begin(when);
            layer_.FailFrom(n, r.error);
            const bool made = create();
            layer_.FailFrom(0, 0);
            ++cases;
            ASSERT_FALSE(made);
            // One box, naming the cause and what the user can do, and the
            // dialog's end in the same words.
            ASSERT_EQ(messages_.messages.size(), 1u) << Messages();
            const std::string& box = messages_.messages[0].text;
            EXPECT_NE(box.find(r.cause), std::string::npos) << box;
            EXPECT_NE(box.find(r.remedy), std::string::npos) << box;
            // "Nothing of it was left ..." before the scan, "No project was made; nothing of it ..." in it.
            EXPECT_NE(box.find("othing of it was left in the documentation folder."), std::string::npos)
                << box;
            const auto [running, descr] = progress_.EndWords();
            EXPECT_EQ(running, "The project was not created.");
            EXPECT_NE(descr.find(r.cause), std::string::npos) << descr;
            ExpectLogged(logged, r, when);
            // Nothing of it is left: no project, no work file, no journal, no lock file.
            EXPECT_TRUE(Entries(docFolder_).empty()) << ::testing::PrintToString(Entries(docFolder_));
        }
    }
    std::printf("File > New, %s: %ld writes, %d cases\n", r.logWords, writes, cases);
}

TEST_P(RefusedWrites, ARescanStoppedAtAnyWriteKeepsWhatItSaysAndEveryText) {
    const RefusedWrite& r = GetParam();
    Rescanned made;
    ASSERT_NO_FATAL_FAILURE(DescribeAndRescan(made));
    const long first = made.first, writes = made.writes;
    const std::string &path = made.path, &before = made.before, &complete = made.complete;
    int cases = 0, undone = 0, left = 0;
    {
        for (long n = 1; n <= writes; ++n) {
            const std::string when = std::string(std::strerror(r.error)) + ", write " + std::to_string(n);
            SCOPED_TRACE(when);
            Restore(made);
            progress_.calls.clear();
            const std::size_t logged = Begin(when);
            layer_.FailFrom(n, r.error);
            const bool made = Rescan();
            layer_.FailFrom(0, 0);
            ++cases;
            ASSERT_FALSE(made);
            EXPECT_EQ(project_.SiteID(), first);
            ASSERT_EQ(messages_.messages.size(), 1u) << Messages();
            const std::string& box = messages_.messages[0].text;
            EXPECT_NE(box.find(r.cause), std::string::npos) << box;
            EXPECT_NE(box.find(r.remedy), std::string::npos) << box;
            const auto [running, descr] = progress_.EndWords();
            EXPECT_EQ(running, "The rescan was stopped.");
            EXPECT_NE(descr.find(r.cause), std::string::npos) << descr;
            ExpectLogged(logged, r, when);
            EXPECT_EQ(Integrity(path), "ok");
            EXPECT_EQ(Dump(), complete);
            EXPECT_EQ(Complete(), std::vector<long>{first});
            ExpectTextsOf(first, when);
            if (box.find("Nothing of the new scan was kept; the project is as it was.") !=
                std::string::npos) {
                ++undone;
                EXPECT_EQ(Everything(), before) << box;
            } else {
                ++left;
                EXPECT_NE(box.find("The part of the new scan written so far could not be taken back; it does "
                                   "not count"),
                          std::string::npos)
                    << box;
                // The next open removes it, as the words say.
                store::Project opened = store::OpenAtShownScan(path, modFileAnalysis::RescanPairing());
                EXPECT_EQ(opened.SiteID(), first);
                EXPECT_EQ(Everything(), before) << box;
            }
        }
    }
    std::printf("Rescan, %s: %ld writes, %d cases: %d said undone, %d said left until the next open\n",
                r.logWords, writes, cases, undone, left);
    EXPECT_GT(undone, 0);
}

// A rescan whose taking back the disk refused too leaves its part in the
// file; the next open, with the disk still refusing, cannot remove it
// either. That open says so in words, in one box: what stays, until when,
// and which scan is shown; it opens that scan with every text, and changes
// nothing. The open after it, with room, removes the part.
TEST_P(RefusedWrites, TheNextOpenOfAPartTheDiskKeptSaysWhatStaysUntilWhenAndWhatIsShown) {
    const RefusedWrite& r = GetParam();
    Rescanned made;
    ASSERT_NO_FATAL_FAILURE(DescribeAndRescan(made));
    const long first = made.first;
    const std::string &path = made.path, &before = made.before, &complete = made.complete;
    // The first write whose refusal leaves the new scan's part in the file.
    bool left = false;
    for (long n = 1; n <= made.writes && !left; ++n) {
        Restore(made);
        Begin("write " + std::to_string(n));
        layer_.FailFrom(n, r.error);
        ASSERT_FALSE(Rescan());
        layer_.FailFrom(0, 0);
        left = Messages().find("could not be taken back") != std::string::npos;
    }
    ASSERT_TRUE(left);
    const std::string stopped = Everything();
    ASSERT_NE(stopped, before);

    Begin("the next open, the disk still refusing");
    layer_.FailFrom(1, r.error);
    const long shown = store::OpenAtShownScan(path, modFileAnalysis::RescanPairing()).SiteID();
    layer_.FailFrom(0, 0);
    EXPECT_EQ(shown, first);
    ASSERT_EQ(messages_.messages.size(), 1u) << Messages();
    const zv::Message& box = messages_.messages[0];
    EXPECT_EQ(box.caption, "Unfinished Scan Kept");
    EXPECT_EQ(box.text.find("The project file '" + path + "' still holds scan " + std::to_string(first + 1) +
                            ", left by a rescan that was stopped, which could not be removed: "),
              0u)
        << box.text;
    EXPECT_NE(box.text.find(r.cause), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(std::string(". It stays in the file, not shown, until ") +
                            (r.error == ENOSPC ? "the disk has room" : "the file can be written") +
                            "; the project opens at its scan " + std::to_string(first) +
                            ", with every description. " + r.remedy + "open the project again."),
              std::string::npos)
        << box.text;
    EXPECT_EQ(Integrity(path), "ok");
    EXPECT_EQ(Everything(), stopped);
    EXPECT_EQ(Dump(), complete);
    ExpectTextsOf(first, "the open that could not remove the part");

    Begin("the open with room");
    EXPECT_EQ(store::OpenAtShownScan(path, modFileAnalysis::RescanPairing()).SiteID(), first);
    EXPECT_TRUE(messages_.messages.empty()) << Messages();
    EXPECT_EQ(Everything(), before);
}

TEST_P(RefusedWrites, ADescriptionSaveRefusedAtAnyWriteKeepsTheTextAsItWas) {
    const RefusedWrite& r = GetParam();
    ASSERT_TRUE(Create()) << Log();
    const long first = project_.SiteID();
    Describe(first);
    const std::string path = project_.DatabasePath();
    const long file = static_cast<long>(Value("SELECT PKID FROM FileStructure WHERE FileName='index.asp'"));
    // As the editor saves: one connection, the texts, the words of a failure.
    auto save = [&](const std::string& text) {
        db::Connection cn;
        project_.Open(cn);
        try {
            pages::SaveDescriptions(cn, 1, file, {std::string("short " + text), std::string("full " + text)});
            return true;
        } catch (const std::exception& e) {
            modMain::LogError("frmEditHTML", "SaveText", e, pages::SaveFailedText(e, path));
            return false;
        }
    };
    layer_.FailFrom(0, 0);
    ASSERT_TRUE(save("counted"));
    const long writes = layer_.Writes();
    ASSERT_GT(writes, 1);
    const std::string before = Everything();
    int cases = 0;
    {
        for (long n = 1; n <= writes; ++n) {
            const std::string when = std::string(std::strerror(r.error)) + ", write " + std::to_string(n);
            SCOPED_TRACE(when);
            const std::size_t logged = Begin(when);
            layer_.FailFrom(n, r.error);
            const bool saved = save("refused");
            layer_.FailFrom(0, 0);
            ++cases;
            ASSERT_FALSE(saved);
            ASSERT_EQ(messages_.messages.size(), 1u) << Messages();
            const std::string& box = messages_.messages[0].text;
            EXPECT_NE(box.find("The description could not be saved: "), std::string::npos) << box;
            EXPECT_NE(box.find(r.cause), std::string::npos) << box;
            EXPECT_NE(
                box.find("Your text is still in the editor. " + std::string(r.remedy) + "save it again."),
                std::string::npos)
                << box;
            ExpectLogged(logged, r, when);
            EXPECT_EQ(Integrity(path), "ok");
            EXPECT_EQ(Everything(), before);
        }
    }
    std::printf("Description save, %s: %ld writes, %d cases\n", r.logWords, writes, cases);
}

// The file-size limit itself (ulimit -f), in a child process as a user runs
// the program under one: writes past it raise SIGXFSZ, which the program
// turns into the write's failure, told as the limit with its remedy.
TEST_F(RefusedWriteTest, ANewProjectUnderAFileSizeLimitSaysRaiseTheLimit) {
    const std::string project = docFolder_ + modDBFunctions::kProjectFileName;
    const std::string said = newDocs_.Path() + "said.txt";
    int told = 0;
    for (rlim_t limit : {rlim_t(8192), rlim_t(65536), rlim_t(98304), rlim_t(131072)}) {
        SCOPED_TRACE(limit);
        fs::remove_all(docFolder_);
        fs::create_directories(docFolder_);
        const pid_t pid = ::fork();
        if (pid == 0) {
            zv::IgnoreFileSizeSignal();
            const rlimit l{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &l);
            messages_.messages.clear();
            progress_.calls.clear();
            store::ProjectLock lock = store::ProjectLock::Take(project);
            const bool made =
                modScanRun::CreateProject(progress_, project_, "Proj", docFolder_, rootFolder_, {}, &lock);
            if (!made && !fs::exists(project)) lock.Withdraw();
            std::string out = Messages() + "end: " + progress_.EndWords().second + "\n";
            std::ofstream(said) << out;
            ::_exit(made ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string text = zvtest::ReadFile(said);
        if (WEXITSTATUS(status) == 0) continue;  // room enough under this limit
        ++told;
        EXPECT_NE(
            text.find("the file-size limit of this process (ulimit -f) stopped a write to \"" + docFolder_),
            std::string::npos)
            << text;
        EXPECT_NE(
            text.find("No project was made; nothing of it was left in the documentation folder. Raise the "
                      "file-size limit and create the project again."),
            std::string::npos)
            << text;
        EXPECT_EQ(text.find("disk I/O error"), std::string::npos) << text;
        EXPECT_TRUE(Entries(docFolder_).empty()) << ::testing::PrintToString(Entries(docFolder_));
    }
    EXPECT_GE(told, 2);
    EXPECT_NE(Log().find("File too large"), std::string::npos);
}

}  // namespace
