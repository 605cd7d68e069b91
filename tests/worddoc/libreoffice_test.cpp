// The document as LibreOffice reads it: converted to text headlessly, it
// holds the title, the headings, the contents with page numbers and the
// index; laid out, before and after updating every field, each index entry
// reads "name …… pages" in its column, and on a generated site with pictures
// the contents as written give the pages the update gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <regex>

#include "tests/worddoc/wordfixture.h"
#ifdef ZV_WITH_SITEGEN
#include "app/scanner/filepass.h"
#include "app/scanner/references.h"
#include "app/scanner/scanwalk.h"
#include "bench/describegen.h"
#include "bench/sitegenlib.h"
#endif

extern char** environ;

namespace {

// Runs soffice without a shell, with a profile and a home of its own so
// parallel runs do not meet.
int Soffice(const std::string& home, std::vector<std::string> args) {
    args.insert(args.begin(), {"soffice", "-env:UserInstallation=file://" + home + "profile", "--headless",
                               "--norestore", "--nolockcheck"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HOME=" + home, "PATH=/usr/bin:/bin:/usr/local/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "soffice", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct LibreOffice : zvtest::WordProject {};

TEST_F(LibreOffice, ConvertsToTextWithTitleHeadingsContentsAndIndex) {
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    zvtest::TempDir lo;
    ASSERT_EQ(
        Soffice(lo.Path(), {"--convert-to", "txt:Text (encoded):UTF8", "--outdir", lo.Path(), DocFile()}), 0)
        << "soffice is part of the test dependencies (libreoffice-writer-nogui)";
    const std::string text = zvtest::ReadFile(lo.Path() + "Documentation.txt");
    ASSERT_FALSE(text.empty());
    for (const char* s : {"Documentation for website", "Shop", "Folder: inc", "Function Main",
                          "Table: Orders", "Dimensions: 640*480 pixels", "TEXT (50)", "Index"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
    // Contents entries: the heading, a tab, its page number.
    for (const char* s : {"Folder: inc", "default.asp", "Sub alpha", "notes.txt", "Index"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("(^|\\n)") + s + "\\t[0-9]+"))) << s;
    // The index: letter headings and entries with their pages.
    for (const char* s : {"alpha", "Main", "noArgs"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\\n") + s + "\\t[0-9]+"))) << s;
    EXPECT_TRUE(std::regex_search(text, std::regex("\\nM\\n")));
}

// How long the layout check may run before it is taken for hung and ended:
// a guard against a LibreOffice that never answers, far beyond what it
// takes on a busy machine (the check waits for LibreOffice, not a time).
constexpr int kLayoutCheckHangs = 1200;

// Runs the layout check (tests/worddoc/lo_layout.py, python3-uno) on the
// document with a LibreOffice profile of its own under the build tree; kills
// it and everything it started when it runs longer than `seconds`, and
// gives LibreOffice until a minute before then to answer. Returns its exit
// status (-1: it did not end) and leaves its report in `report`.
int LayoutCheck(const std::string& docx, const std::string& profile, int seconds, std::string& report,
                const std::vector<std::string>& options = {}) {
    const std::string out = profile + ".out";
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile);
    std::vector<std::string> args = {"/usr/bin/python3", ZV_SOURCE_DIR "/tests/worddoc/lo_layout.py", docx,
                                     profile, std::to_string(seconds - 60)};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HOME=" + profile, "PATH=/usr/bin:/bin:/usr/local/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        report = "cannot start /usr/bin/python3";
        return -1;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            report = zvtest::ReadFile(out) + "\n(killed after " + std::to_string(seconds) + " s)";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // soffice and its helpers, should any outlive the check.
    kill(-pid, SIGKILL);
    report = zvtest::ReadFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LibreOffice, IndexEntriesKeepNameAndPagesOnOneLineOfTheirColumnBeforeAndAfterUpdateAll) {
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    std::string report;
    const int rc = LayoutCheck(DocFile(), ZV_BINARY_DIR "/lo-profile-layout", kLayoutCheckHangs, report);
    EXPECT_EQ(rc, 0)
        << report
        << "\n(soffice, python3-uno and pdftotext (poppler-utils) are part of the test dependencies)";
    // It saw the index: every procedure name with its page.
    for (const char* name : {"'alpha', [", "'Main', [", "'noArgs', ["})
        EXPECT_NE(report.find(name), std::string::npos) << name << "\n" << report;
}

// Laid out by LibreOffice: a picture taller than a page and one wider than
// the text stand whole inside their pages; a description's table of more
// than a page repeats its header row on each; and a name declared five times
// in one file (as VBScript classes declare one method) and once more in
// another is listed once for each page it stands on, before and after
// Update All.
TEST_F(LibreOffice, PicturesStandWholeTablesRepeatTheirHeaderAndIndexPagesStandOnce) {
    const std::string tall = site.Write("tall.gif", zvtest::WholeGif(10, 3000));
    const std::string lying = site.Write("lying.gif", zvtest::WholeGif(3000, 10));
    Row(13, 1, false, 1, "tall.gif", "GIF", "", 9000, "", "", 10, 3000, tall);
    Row(14, 1, false, 1, "lying.gif", "GIF", "", 900, "", "", 3000, 10, lying);
    std::string table = "<table border=\"1\"><tr><th>HEADCELL</th><th>Use</th></tr>";
    for (int i = 0; i < 70; ++i)
        table += "<tr><td>row " + std::to_string(i) + "</td><td>what the page does with it</td></tr>";
    cn.Execute("UPDATE FileStructure SET Description=? WHERE PKID=3", {table + "</table>"});
    for (int k = 0; k < 5; ++k)
        cn.Execute(
            "INSERT INTO FileProcedures (PKID, SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
            "AnalyzeContainerFileAs) VALUES (?, 1, 12, ?, 'Sub', 1)",
            {30 + 2 * k, std::string("Draw")});
    for (int k = 0; k < 5; ++k)
        cn.Execute(
            "INSERT INTO FileProcedures (PKID, SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
            "AnalyzeContainerFileAs) VALUES (?, 1, 12, ?, 'Sub', 1)",
            {31 + 2 * k, "Class_Initialize"});
    cn.Execute(
        "INSERT INTO FileProcedures (PKID, SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
        "AnalyzeContainerFileAs) VALUES (50, 1, 4, 'Draw', 'Function', 2)");
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    std::string report;
    const int rc = LayoutCheck(DocFile(), ZV_BINARY_DIR "/lo-profile-pictures", kLayoutCheckHangs, report,
                               {"--pictures-whole", "--repeated-header=HEADCELL"});
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("pictures: 3,"), std::string::npos) << report;
    EXPECT_NE(report.find("table 'HEADCELL': pages"), std::string::npos) << report;
    for (const char* name : {"'Draw', [", "'Class_Initialize', ["})
        EXPECT_NE(report.find(name), std::string::npos) << name << "\n" << report;
}

#ifdef ZV_WITH_SITEGEN
// A site scanned as the program scans it into a project of its own; each
// test writes its files, scans them (Scan) and writes the document.
struct ScannedSite : zvtest::StoreTest {
    zvtest::TempDir site, logs;
    std::string doc;
    long siteId = 0;
    db::Connection cn;

    void SetUp() override {
        zvtest::StoreTest::SetUp();
        doc = dir_.Path();
    }
    void Scan() {
        const std::string file = modDBFunctions::CreateProjectDatabase(doc);
        ASSERT_FALSE(file.empty());
        zv::SetProgramFolder(logs.Path());
        store::NullProgress progress;
        std::string docFolder = doc, siteFolder = site.Path();
        siteId =
            modScanning::AddNewSite(store::Project(file, 0), "Generated", docFolder, siteFolder, progress);
        ASSERT_GT(siteId, 0);
        cn.OpenFile(file);
        modFileAnalysis::ProcessFolderLevel(cn, siteId, 1, progress);
        // Each file's type into its row, as the scan's reference pass writes it.
        ASSERT_TRUE(modFileAnalysis::UpdateFileStructureExtensionTypes(cn, siteId));
    }
    void TearDown() override {
        cn.Close();
        zv::SetProgramFolder("");
        zvtest::StoreTest::TearDown();
    }

    // Writes the site's document; its file, or "" when the run failed.
    std::string WriteDocument() {
        store::NullProgress progress;
        std::atomic<bool> cancel{false};
        const worddoc::RunResult r = worddoc::DocumentSite(cn, siteId, doc, progress, cancel);
        return r.outcome == worddoc::Outcome::Created ? r.sDocFile : std::string();
    }
};

// What the layout check says of the contents as written: entries, how many
// of them exact, and the worst offset in pages.
struct ContentsFigures {
    int entries = -1, exact = -1, worst = 0;
};
ContentsFigures ContentsOf(const std::string& report) {
    ContentsFigures f;
    std::smatch m;
    if (std::regex_search(report, m,
                          std::regex("contents: ([0-9]+) entries, ([0-9]+) exact as written, worst offset "
                                     "([-+]?[0-9]+) pages")))
        f = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
    return f;
}

// A generated site: pages, include files and
// pictures of many sizes, a picture taller than a page and one wider than
// the text, thirty pages whose procedures have one-letter names, names of
// more than forty characters and one name on every page; where a test asks
// for them, six pages of VBScript classes that each declare the same five
// methods. Each test scans it (Scan).
struct GeneratedSite : ScannedSite {
    void SetUp() override {
        ScannedSite::SetUp();
        zvbench::GenerateSite(240, site.Path(), "", -1, 120);
        const char* names[] = {"A",
                               "W",
                               "x",
                               "i",
                               "iif",
                               "Class_Terminate",
                               "GetCustomerInvoiceSummaryReportForArchiveWindow",
                               "calcalphareportcustomerorderarchivegardenwindowticketX",
                               "zzz_last_function_of_the_site_with_a_long_name_too"};
        for (int i = 0; i < 30; ++i) {
            std::string page = "<%\nSub buildXml(node)\nEnd Sub\n";
            for (int k : {i % 9, (i + 4) % 9})
                page += std::string("Function ") + names[k] + "(a, b)\nEnd Function\n";
            page += "%>\n<html><body><p>Odd names " + std::to_string(i) + "</p></body></html>\n";
            site.Write("odd_" + std::to_string(100 + i) + ".asp", page);
        }
        site.Write("tall.gif", zvtest::WholeGif(10, 3000));
        site.Write("lying.gif", zvtest::WholeGif(3000, 10));
    }
    void WriteClasses() {
        for (int i = 0; i < 6; ++i) {
            std::string page = "<%\n";
            for (const char* cls : {"Shape", "Circle", "Square", "Thumb", "Gallery"}) {
                page += std::string("Class ") + cls + std::to_string(i) + "\n";
                for (const char* method : {"Class_Initialize", "Class_Terminate", "Draw", "createThumb", "n"})
                    page += std::string("  Public Sub ") + method + "(a)\n  End Sub\n";
                page += "End Class\n";
            }
            site.Write("classes_" + std::to_string(i) + ".asp", page + "%>\n");
        }
    }
};

TEST_F(GeneratedSite, ReadsRightFromTheFirstContentsLineToTheLastIndexEntry) {
    WriteClasses();
    ASSERT_NO_FATAL_FAILURE(Scan());
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    std::string report;
    // The contents as written within a page of the updated ones, nine in ten
    // of them exact; every index entry on its leader, before and after.
    const int rc = LayoutCheck(file, ZV_BINARY_DIR "/lo-profile-generated", kLayoutCheckHangs, report,
                               {"--contents-within=1", "--contents-exact=0.9", "--pictures-whole"});
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("contents: "), std::string::npos) << report;
    // The methods every class declares, each page of theirs once.
    for (const char* name : {"'Draw', [", "'n', [", "'createThumb', ["})
        EXPECT_NE(report.find(name), std::string::npos) << name;
    // The name on thirty pages wraps its long list of pages under itself.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex("\\('buildXml', \\[([0-9, ]+)\\]\\)"))) << report;
    const std::string pages = m[1];
    EXPECT_GE(std::count(pages.begin(), pages.end(), ',') + 1, 20) << pages;
    for (const char* name :
         {"'A', [", "'W', [", "'iif', [", "'calcalphareportcustomerorderarchivegardenwindowticketX', ["})
        EXPECT_NE(report.find(name), std::string::npos) << name;
}

// Where the estimate and the reader break pages apart, every later entry is
// a page off: pictures almost a page tall alone in a procedure's short
// description (a cell of its file's table of procedures, a line a reader
// never splits from its row, and the description in the procedure's own
// section) and in procedures' long descriptions; the first body page, whose
// first heading starts it after the contents; headings of one line and of
// two (long page names) with their first lines at the foot of pages over
// some three hundred pages; the index's
// heading, before the section break of its columns. Every contents entry as
// written gives the page the update gives.
TEST_F(GeneratedSite, PicturesAPageTallInCellsAndDescriptionsLeaveEveryContentsEntryExact) {
    site.Write("tall1.gif", zvtest::WholeGif(20, 2000));
    site.Write("tall2.gif", zvtest::WholeGif(16, 1295));
    // Pages whose names make headings of two lines, some at a page's foot.
    for (int i = 0; i < 24; ++i) {
        std::string page = "<%\n";
        for (int k = 0; k <= i % 5; ++k) page += "Sub step" + std::to_string(k) + "(a)\nEnd Sub\n";
        site.Write("a page with a name long enough to make its heading run onto a second line " +
                       std::to_string(i) + std::string(i % 7, 'x') + ".asp",
                   page + "%>\n");
    }
    ASSERT_NO_FATAL_FAILURE(Scan());
    cn.Execute(
        "UPDATE FileProcedures SET ShortDescription='<img src=\"/tall' || (1 + (PKID / 25) % 2) || '.gif\">' "
        "WHERE PKID % 25 = 3");
    cn.Execute("UPDATE FileProcedures SET Description='<img src=\"/tall.gif\">' WHERE PKID % 60 = 10");
    ASSERT_GE(cn.OpenRecordset("SELECT COUNT(*) AS n FROM FileProcedures WHERE ShortDescription LIKE '<img%'")["n"]
                  .LongOrZero(),
              10);
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    std::string report;
    const int rc = LayoutCheck(file, ZV_BINARY_DIR "/lo-profile-tallcells", kLayoutCheckHangs, report,
                               {"--contents-exact=1", "--pictures-whole", "--no-index"});
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("contents: "), std::string::npos) << report;
}

// The same site with two in five of its elements described as the editor
// writes descriptions: long paragraphs, lists, font sizes and faces,
// centred and indented blocks, tables of long words, in the sections and in
// the cells of their tables. The contents as written still give the pages
// the update gives, or a page off; a second Update All moves no entry (a
// table row split between pages in one layout and kept whole in the next
// moved entries back and forth with each update).
TEST_F(GeneratedSite, WithDescriptionsTheContentsAsWrittenGiveTheUpdatedPages) {
    ASSERT_NO_FATAL_FAILURE(Scan());
    const zvbench::DescribeCounts described = zvbench::DescribeScan(cn, siteId, 0.4);
    ASSERT_GT(described.described, described.rows / 4);
    ASSERT_GT(described.tables, 10);
    ASSERT_GT(described.lists, 10);
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    std::string report;
    const int rc = LayoutCheck(file, ZV_BINARY_DIR "/lo-profile-described", kLayoutCheckHangs, report,
                               {"--contents-within=1", "--contents-exact=0.8", "--pictures-whole", "--updates=2"});
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("contents: "), std::string::npos) << report;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex("update 2: moves ([0-9]+) of ([0-9]+) contents entries")))
        << report;
    EXPECT_EQ(m[1], "0") << report;
    EXPECT_GT(std::stoi(m[2]), 100) << report;
    EXPECT_TRUE(std::regex_search(report, std::regex("update 2: ([0-9]+) of \\1 contents entries give the page")))
        << report;
}

// Sites of a few shapes where the estimate and the reader once broke pages
// apart. Each is laid out by LibreOffice; `options` say how near the
// contents as written must come to the updated ones.
std::string LayoutReport(const std::string& file, const char* profile, std::vector<std::string> options) {
    std::string report;
    options.push_back("--pictures-whole");
    options.push_back("--updates=2");
    const int rc = LayoutCheck(file, std::string(ZV_BINARY_DIR "/") + profile, kLayoutCheckHangs, report, options);
    EXPECT_EQ(rc, 0) << report;
    return report;
}

// The generated site of the benchmarks with three in five elements
// described: addresses and paths start many of the description tables'
// cells, where a reader breaks them after their slashes. The estimate once
// broke them only where they ran over, and its rows fell short of the
// reader's until entries were four pages off. Every entry as written is
// within a page of the updated one, nine in ten exact.
TEST_F(ScannedSite, GeneratedSiteMoreDescribedIsWithinAPage) {
    zvbench::GenerateSite(240, site.Path(), ZV_SOURCE_DIR "/tests/data");
    ASSERT_NO_FATAL_FAILURE(Scan());
    const zvbench::DescribeCounts described = zvbench::DescribeScan(cn, siteId, 0.6);
    ASSERT_GT(described.tables, 20);
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    const std::string report =
        LayoutReport(file, "lo-profile-described-more", {"--contents-within=1", "--contents-exact=0.9"});
    const ContentsFigures f = ContentsOf(report);
    EXPECT_GT(f.entries, 400) << report;
}

// Seven files in the site's root and nothing else: small pages, one of
// 150 KB (an include, procedures, sixty links and much HTML around them),
// and files of no known type (global.asa, readme.md, sitemap.xml,
// web.config). Every contents entry as written is exact.
TEST_F(ScannedSite, SevenRootFilesAreExactAsWritten) {
    for (const char* name : {"contact.asp", "news.asp", "search.asp"})
        site.Write(name, std::string("<%\nSub Show_") + name[0] + "()\nEnd Sub\n%>\n<html><body><p>" + name +
                             "</p></body></html>\n");
    std::string big = "<!--#include file=\"news.asp\"-->\n<%\n";
    for (const char* proc : {"OpenData", "CloseData", "ShowList", "ShowItem", "SaveItem"})
        big += std::string("Sub ") + proc + "(id)\n  Response.Write \"<p>\" & id & \"</p>\"\nEnd Sub\n";
    big += "%>\n<html><head><title>Main</title></head><body>\n";
    for (int i = 0; big.size() < 150000; ++i) {
        if (i < 60) big += "<a href=\"page" + std::to_string(i) + ".asp\">Page " + std::to_string(i) + "</a>\n";
        big += "<div class=\"row\"><p>Text of the main page, a paragraph that says what the site offers, "
               "row " + std::to_string(i) + ".</p><table><tr><td>cell</td><td>cell</td></tr></table></div>\n";
    }
    site.Write("default.asp", big + "</body></html>\n");
    site.Write("global.asa", "<script language=\"vbscript\" runat=\"server\">\nSub Application_OnStart\n"
                             "End Sub\n</script>\n");
    site.Write("readme.md", "# The site\n\nWhat it is.\n");
    site.Write("sitemap.xml", "<?xml version=\"1.0\"?>\n<urlset><url><loc>/</loc></url></urlset>\n");
    site.Write("web.config", "<?xml version=\"1.0\"?>\n<configuration></configuration>\n");
    ASSERT_NO_FATAL_FAILURE(Scan());
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    const std::string report = LayoutReport(file, "lo-profile-rootfiles", {"--contents-exact=1"});
    const ContentsFigures f = ContentsOf(report);
    EXPECT_GE(f.entries, 8) << report;
    EXPECT_EQ(f.exact, f.entries) << report;
}

// A database file alone, of a few tables with many fields, two in five of
// its elements described: tables of four columns whose rows hold lists,
// tables and long remarks, rows that run over pages (no procedures, so no
// index). Every contents entry as written is exact: a row split between
// pages leaves room for its cell's padding below its last line on each.
TEST_F(ScannedSite, DatabaseFileOfManyFieldsDescribedIsExactAsWritten) {
    site.Write("data.mdb", zvtest::ReadFile(ZV_SOURCE_DIR "/tests/data/DateTestDatabase.mdb"));
    ASSERT_NO_FATAL_FAILURE(Scan());
    const long fileKey =
        cn.OpenRecordset("SELECT PKID FROM FileStructure WHERE FileName='data.mdb'")["PKID"].LongOrZero();
    ASSERT_GT(fileKey, 0);
    for (int t = 0; t < 6; ++t) {
        cn.Execute("INSERT INTO Databasetables (SiteID, tblFileStructureID, TableName, AnalyzeContainerFileAs) "
                   "VALUES (?, ?, ?, 4)",
                   {static_cast<long long>(siteId), static_cast<long long>(fileKey),
                    std::string("tblTable") + std::to_string(t)});
        const long tableKey = cn.OpenRecordset("SELECT MAX(PKID) AS k FROM Databasetables")["k"].LongOrZero();
        for (int k = 0; k < 25; ++k)
            cn.Execute("INSERT INTO DatabaseFields (SiteID, tblDatabaseTablesID, FieldName, FieldType, FieldSize, "
                       "AnalyzeContainerFileAs) VALUES (?, ?, ?, 'TEXT', '50', 4)",
                       {static_cast<long long>(siteId), static_cast<long long>(tableKey),
                        "field" + std::to_string(k)});
    }
    zvbench::DescribeScan(cn, siteId, 0.4);
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    const std::string report = LayoutReport(file, "lo-profile-database", {"--contents-within=1", "--no-index"});
    const ContentsFigures f = ContentsOf(report);
    EXPECT_GE(f.entries, 7) << report;
    EXPECT_EQ(f.exact, f.entries) << report;
}

// A description's table whose ten rows each hold a picture almost a page
// tall, in a procedure's short description (a cell of its file's table of
// procedures, and its own section), and one of three such rows in a file's
// description. Every contents entry as written is within a page.
TEST_F(ScannedSite, DescriptionTablesOfTallPicturesAreWithinAPage) {
    site.Write("tall.gif", zvtest::WholeGif(20, 2000));
    for (int i = 0; i < 8; ++i) {
        std::string page = "<%\n";
        for (int k = 0; k < 4; ++k) page += "Sub step" + std::to_string(i) + std::to_string(k) + "(a)\nEnd Sub\n";
        site.Write("page" + std::to_string(i) + ".asp", page + "%>\n");
    }
    ASSERT_NO_FATAL_FAILURE(Scan());
    auto table = [](int rows) {
        std::string t = "<table border=\"1\"><tr><th>Step</th><th>Picture</th></tr>";
        for (int r = 0; r < rows; ++r) t += "<tr><td>step " + std::to_string(r) + "</td><td><img src=\"/tall.gif\"></td></tr>";
        return t + "</table>";
    };
    cn.Execute("UPDATE FileProcedures SET ShortDescription=? WHERE ProcedureName='step21'", {table(10)});
    cn.Execute("UPDATE FileStructure SET Description=? WHERE FileName='page5.asp'", {table(3)});
    const std::string file = WriteDocument();
    ASSERT_FALSE(file.empty());
    const std::string report = LayoutReport(file, "lo-profile-picturetable", {"--contents-within=1"});
    EXPECT_GE(ContentsOf(report).entries, 40) << report;
}

#endif

}  // namespace
