// The file pass over a walked site: which files are read, the rows they give,
// image sizes, element counts and the progress cap.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/scanner/filepass.h"
#include "app/scanner/scanwalk.h"
#include "app/store/errorlog.h"
#include "tests/scanner/scannertesthelpers.h"

namespace fs = std::filesystem;
using scantest::Project;
using namespace modFileAnalysis;

namespace {

// The low byte of v comes first, then the next: Le16(120) gives 0x78 then 0x00.
std::string Le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The high byte of v comes first, as PNG stores its numbers: Be32(13) gives 0, 0, 0, 13.
std::string Be32(long v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
// A minimal GIF for the size reader: the signature, width and height each low byte first, three
// more bytes, then the ';' that ends the file.
std::string Gif(int w, int h) {
    return "GIF89a" + Le16(w) + Le16(h) + std::string("\x00\x00\x00", 3) + ";";
}
// The PNG signature, then an IHDR chunk of length 13 holding width and height as big-endian 32-bit
// numbers, followed by a four-byte check field written as 0.
std::string Png(int w, int h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) +
           std::string("\x08\x02\x00\x00\x00", 5) + Be32(0);
}
std::string Jpeg(int w, int h) {
    // An APP1 segment before the frame header that holds the size.
    std::string s = std::string("\xFF\xD8\xFF\xE1\x00\x10", 6) + std::string(14, 'E');
    // The frame header stores height before width, each high byte first, so Jpeg(640, 480) writes
    // 0x01E0 and then 0x0280.
    s += std::string("\xFF\xC0\x00\x11\x08", 5) + static_cast<char>(h >> 8) + static_cast<char>(h & 0xFF) +
         static_cast<char>(w >> 8) + static_cast<char>(w & 0xFF) +
         std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    // The end marker closes the image.
    return s + std::string("\xFF\xD9", 2);
}
// A top-down bitmap stores its height negative.
std::string Bmp(int w, int h, bool topDown = false) {
    // Builds four little-endian bytes from two Le16 halves. A negative v keeps its
    // two's-complement bytes, so -4 becomes FC FF FF FF.
    auto le32 = [](long v) { return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16)); };
    // Each 24-bit pixel row is padded to a multiple of 4 bytes. For w=3 the 9 bytes round up to
    // 12, so Bmp(3, 2) holds 24 pixel bytes and records a file size of 54 + 24 = 78.
    const long row = ((w * 3 + 3) / 4) * 4;
    // 54 is where the pixels start, after the 14-byte file header and the 40-byte info header.
    std::string s = "BM" + le32(54 + row * h) + le32(0) + le32(54) + le32(40) + le32(w) +
                    le32(topDown ? -h : h) + Le16(1) + Le16(24) + le32(0) + le32(row * h) + le32(2835) +
                    le32(2835) + le32(0) + le32(0);
    return s + std::string(static_cast<size_t>(row * h), '\0');
}

// The id AddNewSite gave the scanned site.
struct Scanned {
    long site;
};

// Walks the project's site folder into a new site. An id of 0 or less fails the test but is still
// returned.
Scanned Scan(Project& p) {
    zvtest::RecordingProgress walk;
    std::string doc = p.doc, site = p.site;
    const long id = modScanning::AddNewSite(p.File(), "P", doc, site, walk);
    EXPECT_GT(id, 0);
    return {id};
}

}  // namespace

// Besides readable pages and pictures, the site holds files the pass must skip, and files it must
// log and then pass over.
TEST(ScannerFilePass, PagesImagesAndWhatIsNotRead) {
    Project p;
    zvtest::MessageRecorder boxes;
    p.dir.Write(
        "site/top.asp",
        "<!--#include file=\"inc/a.inc\"-->\r\n<%\r\nFunction Sum(a, b)\r\nEnd Function\r\n"
        "Sub Show(x)\r\nEnd Sub\r\nResponse.Redirect(\"login.asp\")\r\n%>\r\n"
        "<form name=\"f\" action=\"save.asp?m=1\" method=\"post\"><a href=\"javascript:go()\">x</a>\r\n");
    p.dir.Write("site/page.htm", "<a href=\"x.asp?id=1\">\nFunction Hidden(q)\n");  // HTM: same analysis
    p.dir.Write("site/other.php", "<a href=\"not-read.asp\">\n");                   // no rule: not read
    p.dir.Write("site/lvl2/lvl3/deep.inc", "Sub Deep()\n");  // level 2 holds only a folder
    p.dir.Write("site/pic.gif", Gif(120, 45));
    p.dir.Write("site/pic.jpg", Jpeg(640, 480));
    p.dir.Write("site/pic.bmp", Bmp(3, 2));
    p.dir.Write("site/pic2.bmp", Bmp(5, 4, true));
    p.dir.Write("site/pic.png", Png(7, 9));
    // Starts like a GIF but is too short to hold a size, so it must be logged rather than sized.
    p.dir.Write("site/broken.gif", "GIF8 damaged");
    p.dir.Write("site/text.jpg",
                std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\x18\x00", 18) +
                    std::string(800, 'x'));  // would pass as a headerless TGA
    // A page holding NUL bytes and other non-text bytes. Its link is still found: b.asp appears
    // below.
    p.dir.Write("site/bin.asp", std::string("\0\x01<a\0 href=\"b.asp\">\xFF\xFE", 22));
    p.dir.Write("site/vanishes.asp", "<a href=\"v.asp\">");
    Scanned s = Scan(p);
    // Added after the scan so the rule applies during the pass. This rule is what gives pic.png a
    // size.
    p.Db().Execute("INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (?, 'PNG', 3)", {s.site});
    fs::remove(p.site + "vanishes.asp");  // gone between the walk and the pass: logged, next file

    zvtest::RecordingProgress progress;
    // The maximum comes from the capped count of all the site's rows and is set before the pass
    // begins.
    progress.SetProgressMax(
        store::CappedProgressMax(store::GetNumberOfElementsInSite(p.Db(), s.site, store::kCountAllRows)));
    // Starting at level 1, the pass also reaches deep.inc, two folders further down.
    ProcessFolderLevel(p.Db(), s.site, 1, progress);

    // Files in name order: bin.asp, page.htm, top.asp, then lvl2/lvl3/deep.inc.
    auto col = [&](const std::string& sql) { return p.Column(sql, {s.site}); };
    EXPECT_EQ(col("SELECT f.FileName || ':' || i.RelationalURL FROM FileIncludes i JOIN FileStructure f ON "
                  "f.PKID=i.tblFileStructureID WHERE i.SiteID=?"),
              std::vector<std::string>{"top.asp:inc/a.inc"});
    // Procedures follow the file order: Hidden from page.htm, Sum and Show from top.asp, then
    // Deep.
    EXPECT_EQ(
        col("SELECT ProcedureName || ':' || ProcedureType || ':' || ProcedureLanguage FROM FileProcedures "
            "WHERE SiteID=? ORDER BY PKID"),
        (std::vector<std::string>{"Hidden:Function:Unknown", "Sum:Function:Unknown", "Show:Sub:Unknown",
                                  "Deep:Sub:Unknown"}));
    // Each parameter follows its own procedure, in the order the parameters were written.
    EXPECT_EQ(col("SELECT pr.ProcedureName || '.' || pa.ParameterName FROM FileProcedureParams pa JOIN "
                  "FileProcedures pr ON pr.PKID=pa.tblFileProceduresID WHERE pa.SiteID=? ORDER BY pa.PKID"),
              (std::vector<std::string>{"Hidden.q", "Sum.a", "Sum.b", "Show.x"}));
    EXPECT_EQ(col("SELECT RelationalURL || '|' || RedirectParams FROM FileRedirects WHERE SiteID=?"),
              std::vector<std::string>{"login.asp|"});
    EXPECT_EQ(col("SELECT RelationalURL || '|' || PostParams || '|' || FormName || '|' || FormID || '|' || "
                  "FormMethod FROM FilePosts WHERE SiteID=?"),
              std::vector<std::string>{"save.asp|m=1|f||post"});
    // b.asp comes from bin.asp despite its binary bytes. The javascript: link is stored with type
    // 1 and the others with 0. not-read.asp from other.php is absent.
    EXPECT_EQ(
        col("SELECT HRef || '|' || HRefParams || '|' || HRefType || '|' || HRefProcedureID FROM FileHRefs "
            "WHERE SiteID=? ORDER BY PKID"),
        (std::vector<std::string>{"b.asp||0|0", "x.asp|id=1|0|0", "javascript:go()||1|0"}));
    // A final line ending adds no empty line. top.asp has nine CRLF endings and counts 9, page.htm
    // two and counts 2, deep.inc one and counts 1, and bin.asp, with none, counts 1. The counts
    // come back as real numbers, hence "9.0".
    EXPECT_EQ(col("SELECT FileName || ':' || NumberOfLines FROM FileStructure WHERE SiteID=? AND "
                  "NumberOfLines IS NOT NULL ORDER BY PKID"),
              (std::vector<std::string>{"bin.asp:1.0", "page.htm:2.0", "top.asp:9.0", "deep.inc:1.0"}));
    // pic2.bmp's negative height is reported as 4. broken.gif and text.jpg get no size at all.
    EXPECT_EQ(col("SELECT FileName || ':' || ImagePixelsX || 'x' || ImagePixelsY FROM FileStructure WHERE "
                  "SiteID=? AND ImagePixelsX IS NOT NULL ORDER BY FileName"),
              (std::vector<std::string>{"pic.bmp:3x2", "pic.gif:120x45", "pic.jpg:640x480", "pic.png:7x9",
                                        "pic2.bmp:5x4"}));

    const std::string log = scantest::ErrorLog();
    // Each picture that fails is logged with its full path and 481. text.jpg must not be taken for
    // a headerless TGA.
    EXPECT_NE(log.find("CheckForImageSize (" + p.site + "broken.gif): 481"), std::string::npos);
    EXPECT_NE(log.find("CheckForImageSize (" + p.site + "text.jpg): 481 - Invalid picture (unknown format)"),
              std::string::npos);
    // The page removed after the walk is logged with 53, and the pass moves on to the next file.
    EXPECT_NE(log.find("AnalyseFile (" + p.site + "vanishes.asp): 53"), std::string::npos);
    EXPECT_TRUE(boxes.messages.empty());  // the analyser only logs
    // One step per file; the bar never passes its maximum.
    EXPECT_EQ(progress.value, store::GetNumberOfElementsInSite(p.Db(), s.site, store::kCountFiles));
    // The progress text names the file by its path under the site, with forward slashes.
    EXPECT_NE(
        std::find(progress.calls.begin(), progress.calls.end(), "progress: Analyzing: lvl2/lvl3/deep.inc"),
        progress.calls.end());
}

// With AnalyzeAsType set to -1 for ASP, a.asp is neither searched for links nor given a line
// count.
TEST(ScannerFilePass, ExcludedTypeIsNotRead) {
    Project p;
    p.dir.Write("site/a.asp", "<a href=\"x.asp\">");
    Scanned s = Scan(p);
    p.Db().Execute("UPDATE FileExt SET AnalyzeAsType=-1 WHERE SiteID=? AND FileExt='ASP'", {s.site});
    store::NullProgress progress;
    ProcessFolderLevel(p.Db(), s.site, 1, progress);
    EXPECT_EQ(store::GetNumberOfElementsInSite(p.Db(), s.site, store::kCountLinks), 0);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE NumberOfLines IS NOT NULL"), 0);
}

TEST(ScannerFilePass, ElementCounts) {
    Project p;
    zvtest::MessageRecorder boxes;
    // a.asp holds two links, one include, one procedure with one parameter, one redirect and one
    // post. The nested folders d/e hold an empty f.htm.
    p.dir.Write("site/a.asp",
                "<a href=\"javascript:x()\"><a href=\"b.asp\">\n<!--#include file=\"i.inc\"-->\n"
                "<% Sub S(a)\nResponse.Redirect(\"r.asp\") %>\n<form action=\"f.asp\">\n");
    p.dir.Write("site/d/e/f.htm", "");
    Scanned s = Scan(p);
    store::NullProgress progress;
    ProcessFolderLevel(p.Db(), s.site, 1, progress);
    // The expected count for each code from 0 to 10, indexed by the code itself.
    const long expected[] = {2, 3, 5, 1, 1, 1, 1, 2, 1, 0, 0};
    for (long code = 0; code <= 10; ++code)
        EXPECT_EQ(store::GetNumberOfElementsInSite(p.Db(), s.site, code), expected[code]) << "code " << code;
    EXPECT_EQ(store::GetNumberOfElementsInSite(p.Db(), s.site + 1, 2), 0);  // a site without rows
    EXPECT_EQ(store::GetNumberOfElementsInSite(p.Db(), s.site, 11), 0);     // no such code: logged
    // The unknown code is logged under number 5.
    EXPECT_NE(scantest::ErrorLog().find("GetNumberOfElementsInSite: 5 - "), std::string::npos);
    EXPECT_TRUE(boxes.messages.empty());
}

// A page one byte over kMaxTextFileBytes is refused whole. Its link x.asp is never stored, even
// though it sits at the very start.
TEST(ScannerFilePass, OversizedPageIsLoggedNotRead) {
    Project p;
    zvtest::MessageRecorder boxes;
    {
        std::string big = "<a href=\"x.asp\">\n";
        // resize pads the page with spaces up to kMaxTextFileBytes + 1 bytes.
        big.resize(kMaxTextFileBytes + 1, ' ');
        p.dir.Write("site/big.asp", big);
    }
    p.dir.Write("site/small.asp", "<a href=\"y.asp\">\n");
    Scanned s = Scan(p);
    store::NullProgress progress;
    ProcessFolderLevel(p.Db(), s.site, 1, progress);
    EXPECT_EQ(p.Column("SELECT HRef FROM FileHRefs"), std::vector<std::string>{"y.asp"});
    // The refusal is logged with the path, 7 and "File too large", and small.asp is still read.
    EXPECT_NE(scantest::ErrorLog().find("AnalyseFile (" + p.site + "big.asp): 7 - File too large"),
              std::string::npos);
}

TEST(ScannerFilePass, PageThatBecameAPipeIsNotWaitedOn) {
    // A page replaced by a named pipe between the walk and the pass must not
    // stop the scan waiting for a writer that never comes.
    zvtest::TempDir dir;
    const std::string pipe = dir.Path() + "page.asp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The read runs in a child process, so a blocked open would stall only the child.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(10);
        PageText page;
        long number = 0;
        std::string text;
        ::_exit(ReadPageText(pipe, page, number, text) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the reader hung on the pipe";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A page or a picture that is gone by the time the pass reads it, or that
// is no file (a folder, a named pipe), is refused without waiting, each
// reader in its own words and number for the log.
TEST(ScannerFilePass, APageOrPictureThatIsGoneOrNoFileIsRefusedInItsReadersWords) {
    // A folder and a named pipe stand where pages would be. gone.asp is never created.
    zvtest::TempDir dir;
    dir.Mkdir("folder.asp");
    ASSERT_EQ(::mkfifo((dir.Path() + "pipe.asp").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string page;     // what the page reader says
        std::string picture;  // what the picture-size reader says
    } const cases[] = {
        {"gone.asp", "53 Cannot open file: No such file or directory", "53 File not found"},
        {"folder.asp", "53 Not a regular file", "53 File not found"},
        {"pipe.asp", "53 Not a regular file", "53 File not found"},
    };
    // The page reader tells a missing path apart from one that is not a regular file. The picture
    // reader reports all three the same way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + c.name;
        PageText page;
        ImageSize size;
        long number = 0;
        std::string text;
        EXPECT_FALSE(ReadPageText(path, page, number, text));
        EXPECT_EQ(std::to_string(number) + " " + text, c.page);
        // Cleared so the picture reader's answer is not mixed with the page reader's.
        number = 0;
        text.clear();
        EXPECT_FALSE(ReadImageSize(path, size, number, text));
        EXPECT_EQ(std::to_string(number) + " " + text, c.picture);
    }
}

// Each Check function, run alone on one file, writes exactly its own rows.
TEST(ScannerFilePass, SingleOperationsOnOneFile) {
    Project p;
    zvtest::MessageRecorder boxes;
    const std::string page = p.dir.Write("site/one.asp",
                                         "<!--#include file=\"i.inc\"-->\n<% Sub S(a, b)\n"
                                         "Response.Redirect(\"r.asp\") %>\n<form action=\"f.asp\">\n"
                                         "<a href=\"h.asp\">\n");
    const std::string pic = p.dir.Write("site/one.gif", Gif(4, 5));
    Scanned s = Scan(p);
    // Count is used here to read a single value, the PKID of the named file.
    const long pageId = p.Count("SELECT PKID FROM FileStructure WHERE FileName='one.asp'");
    const long picId = p.Count("SELECT PKID FROM FileStructure WHERE FileName='one.gif'");
    db::Connection& cn = p.Db();
    CheckForIncludeFiles(cn, s.site, page, pageId);
    CheckForProcedures(cn, s.site, page, pageId);
    CheckForRedirects(cn, s.site, page, pageId);
    CheckForPosts(cn, s.site, page, pageId);
    CheckForHRefs(cn, s.site, page, pageId);
    CheckForImageSize(cn, s.site, pic, picId);
    for (long code : {store::kCountIncludes, store::kCountProcedures, store::kCountRedirects,
                      store::kCountPosts, store::kCountLinks})
        EXPECT_EQ(store::GetNumberOfElementsInSite(cn, s.site, code), 1) << "code " << code;
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileProcedureParams"), 2);
    // Five lines, the last of them ending in a newline.
    EXPECT_EQ(p.Count("SELECT NumberOfLines FROM FileStructure WHERE PKID=?", {pageId}), 5);
    EXPECT_EQ(p.Column("SELECT ImagePixelsX || 'x' || ImagePixelsY FROM FileStructure WHERE PKID=?", {picId}),
              std::vector<std::string>{"4x5"});
    // AnalyseFile runs the five page checks again and adds their rows on top of the first set, so
    // the links now number 2.
    AnalyseFile(cn, s.site, page, "ASP", pageId);  // all five again: every row once more
    EXPECT_EQ(store::GetNumberOfElementsInSite(cn, s.site, store::kCountLinks), 2);
    // A missing page is logged under this check's name and path, with 53.
    CheckForIncludeFiles(cn, s.site, p.site + "missing.asp", pageId);
    EXPECT_NE(scantest::ErrorLog().find("CheckForIncludeFiles (" + p.site + "missing.asp): 53"),
              std::string::npos);
    EXPECT_TRUE(boxes.messages.empty());
}

// Adds kRows + 3 rows in batches, where the row at index 10 breaks the CHECK. Only that row is
// lost, and it is logged with the label given beside it.
TEST(ScannerFilePass, ARefusedRowIsLoggedAndTheOthersOfItsBatchAreWritten) {
    Project p;
    zvtest::MessageRecorder boxes;
    db::Connection& cn = p.Db();
    cn.Execute("CREATE TABLE T (PKID INTEGER PRIMARY KEY AUTOINCREMENT, X TEXT CHECK (X <> 'bad'))");
    {
        BatchedInsert ins(cn, "INSERT INTO T (X) VALUES ", "(?)", 1);
        for (size_t i = 0; i < BatchedInsert::kRows + 3; ++i)
            ins.Add({i == 10 ? std::string("bad") : "r" + std::to_string(i)},
                    "CheckForHRefs (row " + std::to_string(i) + ")");
        // Flush writes the last, partial batch. The braces end the inserter before the rows are
        // read back.
        ins.Flush();
    }
    std::vector<std::string> rows = p.Column("SELECT X FROM T ORDER BY PKID");
    // One row fewer than were added, since only the refused row is missing.
    ASSERT_EQ(rows.size(), BatchedInsert::kRows + 2);
    EXPECT_EQ(rows[9], "r9");
    EXPECT_EQ(rows[10], "r11");  // in order, without the refused one
    // The last index added is kRows + 2, and its row closes the table.
    EXPECT_EQ(rows.back(), "r" + std::to_string(BatchedInsert::kRows + 2));
    EXPECT_NE(scantest::ErrorLog().find("CheckForHRefs (row 10): "), std::string::npos);
    EXPECT_TRUE(boxes.messages.empty());
}

// Procedures and line counts are written many to a statement: each parameter
// must still hang below its own procedure, a refused procedure takes only its
// own parameters with it, and every page keeps its own line count.
TEST(ScannerFilePass, BatchedProceduresKeepTheirParametersAndPagesTheirLineCounts) {
    Project p;
    zvtest::MessageRecorder boxes;
    db::Connection& cn = p.Db();
    // The temporary trigger aborts the insert of any procedure named bad, which puts one refused
    // row inside a batch.
    cn.Execute(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON FileProcedures WHEN NEW.ProcedureName='bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // 2 * kRows + 5 pages, so the pages outnumber two full batches.
    const size_t files = 2 * BatchedInsert::kRows + 5;
    std::vector<long> ids;
    for (size_t i = 0; i < files; ++i) {
        cn.Execute("INSERT INTO FileStructure (SiteID, FileName, IsFolder, FolderLevel) VALUES (7, ?, 0, 1)",
                   {"f" + std::to_string(i)});
        // LastInsertId right after each insert gives that page's PKID for WritePage.
        ids.push_back(static_cast<long>(cn.LastInsertId()));
    }
    {
        ElementWriter w(cn);
        for (size_t i = 0; i < files; ++i) {
            PageElements el;
            // Each page's line count is 100 plus its index, which the final check recovers from
            // the name fN.
            el.numberOfLines = static_cast<long>(100 + i);
            // Two procedures a page; one of the first batch is refused.
            for (int k = 0; k < 2; ++k) {
                const std::string name =
                    (i == 3 && k == 1) ? "bad" : "p" + std::to_string(i) + "_" + std::to_string(k);
                el.procedures.push_back({name, k == 0, {name + "_a", name + "_b"}});
            }
            // 7 is the site id used for every row in this test.
            w.WritePage(7, ids[i], "/site/f" + std::to_string(i), el);
        }
    }
    // Two procedures per page, less the one refused.
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileProcedures WHERE SiteID=7"),
              static_cast<long>(2 * files - 1));
    // Every parameter names its procedure: "<procedure>_a" or "<procedure>_b".
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileProcedureParams x INNER JOIN FileProcedures f "
                      "ON f.PKID=x.tblFileProceduresID WHERE x.Parametername IN (f.ProcedureName || '_a', "
                      "f.ProcedureName || '_b')"),
              static_cast<long>(2 * (2 * files - 1)));
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileProcedureParams"), static_cast<long>(2 * (2 * files - 1)));
    // In the order they were found.
    std::vector<std::string> names = p.Column("SELECT ProcedureName FROM FileProcedures ORDER BY PKID");
    // Indexes 0 to 5 come from pages 0 to 2 and p3_0 is at 6. With p3_1 refused, p4_0 follows at
    // 7.
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ(names[6], "p3_0");
    EXPECT_EQ(names[7], "p4_0");
    // The refusal is logged under CheckForProcedures with the page's path.
    EXPECT_NE(scantest::ErrorLog().find("CheckForProcedures (/site/f3): "), std::string::npos);
    // substr(FileName, 2) drops the f, so f12 must hold 112. Every page must match its own count.
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE SiteID=7 AND "
                      "NumberOfLines=100+CAST(substr(FileName, 2) AS INTEGER)"),
              static_cast<long>(files));
    EXPECT_TRUE(boxes.messages.empty());
}

// Many more pages in one folder than are examined ahead of the writing: each
// page's findings still land under that page, in order.
TEST(ScannerFilePass, AFolderOfManyPagesKeepsEachPagesOwnFindings) {
    Project p;
    const int pages = 1000;
    for (int i = 0; i < pages; ++i) {
        // The same n names the page and its link, so p12.htm links to t12.htm. Every seventh page
        // (0, 7, 14 and so on) is padded with 40000 spaces.
        const std::string n = std::to_string(i);
        // Some pages are larger, so the helpers finish out of order.
        p.dir.Write("site/p" + n + ".htm",
                    "<a href=\"t" + n + ".htm\">\n" + std::string(i % 7 == 0 ? 40000 : 10, ' '));
    }
    Scanned s = Scan(p);
    zvtest::RecordingProgress progress;
    // 32000 is well above the 1000 steps, so the cap is never reached.
    progress.SetProgressMax(32000);
    ProcessFolderLevel(p.Db(), s.site, 1, progress);
    // The link t12.htm with its t replaced by p must be stored under p12.htm, so each page's one
    // link matches its own file.
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileHRefs h INNER JOIN FileStructure f "
                      "ON f.PKID=h.tblFileStructureID WHERE h.SiteID=? AND "
                      "'p' || substr(h.HRef, 2) = f.FileName",
                      {s.site}),
              pages);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileHRefs"), pages);
    // One progress step per page.
    EXPECT_EQ(progress.value, pages);
}
