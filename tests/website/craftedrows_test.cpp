// A project file is outside input: one row of it holding a value of the wrong
// type, or a level that does not match where it lies, costs that row at most.
// Each crafted project opens as a tree with every other node, and the website
// and the Word document are written whole; each read that meets the bad value
// logs it once with its table, key and column, and no box tells of it. A row
// a run cannot place for its value is left out, counted and named in the log.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/elements/sitenodes.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/sitepictures.h"
#include "app/website/website.h"
#include "app/worddoc/worddoc.h"
#include "platform/core/programfolder.h"
#include "platform/core/sanitizers.h"
#include "platform/db/db.h"
#include "tests/support/damagedprojects.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"
#include "tests/website/scannedsite.h"
#include "tests/worddoc/docxread.h"

namespace fs = std::filesystem;

namespace {

// The fixture site scanned into a pristine project, which each case copies
// and damages.
class CraftedRows : public webtest::ScannedSite {
protected:
    // The same, open on `cn`.
    store::Project OpenCopyIn(const zvtest::TempDir& docs, db::Connection& cn) const {
        store::Project project = CopyIn(docs);
        project.Open(cn);
        return project;
    }
};

// What the website and the Word document show of a project, to tell a
// damaged project's from the pristine one's: each page by its element (its
// name up to the first "_" or "."), with its list rows; the document's
// headings and table rows.
struct Shown {
    std::map<std::string, size_t> pages;
    size_t headings = 0, tableRows = 0;
    size_t nameless = 0;  // index entries without a name
    // The fixture's one include names its file by this path, as a link of
    // the same page does: the times the pages and the document name it.
    size_t includePathInPages = 0, includePathInDocument = 0;
};
constexpr const char* kIncludePath = "lib/menu.inc.asp";
void ReadWebsite(const std::string& html, Shown& shown) {
    for (const auto& e : fs::recursive_directory_iterator(html)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".htm" || name.rfind("zv", 0) != 0) continue;
        const std::string page = zvtest::ReadFile(e.path().string());
        shown.pages[name.substr(0, name.find_first_of("_."))] += zvtest::Occurrences(page, "<tr");
        shown.includePathInPages += zvtest::Occurrences(page, kIncludePath);
    }
}
void ReadDocument(const std::string& docx, Shown& shown) {
    const std::string xml = zvtest::ReadPart(docx, "word/document.xml");
    for (const zvtest::Para& p : zvtest::BodyParagraphs(xml)) {
        shown.headings += p.style.rfind("Heading", 0) == 0;
        shown.nameless += p.style == "Index1" && (p.text.empty() || p.text[0] == '\t');
    }
    shown.tableRows = zvtest::Occurrences(xml, "<w:tr>");
    shown.includePathInDocument = zvtest::Occurrences(xml, kIncludePath);
}

// The rows an output says in the log that it left out, each line in the
// words every output uses ("2 row(s) of FileProcedures left out of the
// <output> because they ... (first: 12)."), the output's name taken out.
std::multiset<std::string> LeftOutLines(const std::string& log, const std::string& output) {
    std::multiset<std::string> lines;
    const std::regex line("([0-9]+ row\\(s\\) of [A-Za-z]+ left out of the )" + output +
                          "( because they [^\\n]*\\(first: -?[0-9]+\\)\\.)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        lines.insert((*it)[1].str() + "OUTPUT" + (*it)[2].str());
    return lines;
}

long RowsIn(const std::multiset<std::string>& lines, const std::string& table = "") {
    long n = 0;
    for (const std::string& l : lines)
        if (table.empty() || l.find(" of " + table + " left out ") != std::string::npos) n += std::stol(l);
    return n;
}

// Another scan's key: in a project of two scans the first one's, else one
// beyond the project's scans.
const char* const kOtherScanSql =
    "SELECT CASE WHEN Count(*)>1 THEN Min(PKID) ELSE Max(PKID)+1 END FROM Sites";

// Names of the fixture's elements, one of each kind that has a page: each
// output shows each, unless a case leaves its row out.
const char* const kMarkers[] = {"ShowCart", "Logout", "DrawMenu", "Customers", "City"};

// The same, in a project of one scan and of two (the site rescanned, as most
// projects hold more than one scan): each case damages a row of the scan
// shown, the newest, whose rows lie above the first scan's.
class CraftedRowsOfScans : public CraftedRows, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        CraftedRows::SetUp();
        if (HasFatalFailure()) return;
        for (int scan = 2; scan <= GetParam(); ++scan) {
            ASSERT_TRUE(webtest::RescanSite(site.Path(), doc.Path(), pristine));
            ASSERT_GT(pristine.SiteID(), siteId);
            siteId = pristine.SiteID();
        }
    }
};
INSTANTIATE_TEST_SUITE_P(Scans, CraftedRowsOfScans, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneScan") : std::string("TwoScans");
                         });

// The first value `sql` ("SELECT PKID FROM <table> ...") gives among the rows
// of scan `site` (of its own key, for Sites), in key order.
db::Value OfScan(db::Connection& cn, const std::string& sql, long site) {
    std::smatch m;
    if (!std::regex_search(sql, m, std::regex("FROM ([A-Za-z]+)"))) return {};
    const std::string table = m[1].str();
    auto rs = cn.OpenRecordset("SELECT k.PKID FROM (" + sql + ") AS k JOIN [" + table +
                                   "] AS t ON t.PKID=k.PKID WHERE t.[" +
                                   (table == "Sites" ? "PKID" : "SiteID") + "]=? ORDER BY k.PKID LIMIT 1",
                               {site});
    return rs.EOF_() ? db::Value() : rs.Field(0);
}

TEST_P(CraftedRowsOfScans, OneBadRowCostsThatRowAndIsLoggedOncePerRead) {
    int nodes = 0;
    Shown whole;  // what the pristine project's outputs show
    {
        zvtest::TempDir docs;
        db::Connection cn;
        const store::Project project = OpenCopyIn(docs, cn);
        nodes = sitetree::SiteNodes::Read(cn, siteId).Count();
        ASSERT_EQ(RunSite(cn, docs, 1).nErrors, 0);
        ReadWebsite(docs.Path() + "HTML", whole);
        const worddoc::RunResult word = RunWord(cn, docs);
        ASSERT_EQ(word.sEndText, worddoc::kCreatedText);
        ReadDocument(word.sDocFile, whole);
        ASSERT_GT(whole.pages.size(), 30u);
        ASSERT_GT(whole.tableRows, 20u);
        ASSERT_GT(whole.includePathInPages, 0u);
        ASSERT_GT(whole.includePathInDocument, 0u);
    }

    // Every case runs through the tree, the website and the Word document:
    // each leaves out the same rows (the crafted one and what hangs below
    // it), counts them alike and names them in the same lines of the log.
    struct Case {
        const char* what;
        const char* table;
        const char* column;
        const char* value;
        const char* keySql;  // the crafted row's key, from its table
        int left;            // rows each output leaves out, counts and names
        const char* words;   // the same by kind, as the Word run's end text says them
        int hidden;          // nodes the tree hides uncounted: a file of an excluded type
        bool logged;         // a value of the wrong type (a level is a number: nothing to log)
        bool treeReads;      // the tree reads the column (the runs read what their pages show)
        const char* shown;   // a row whose page and section both outputs must hold ("": none checked)
        const char* gone;    // the kMarkers no output shows any more; the others all show
        const char* valueSql = nullptr;  // the value, read by this query instead
        int pictures = 0;  // pictures the value leaves unshown: one error of the website, one missing in Word
        bool ownKind = false;  // the value makes the row's own page one of another kind (a folder's a file's)
        int unlisted = 0;      // include rows of an excluded type: listed nowhere, and not missed
    };
    const Case cases[] = {
        {"a folder that says 'yes' for folder", "FileStructure", "IsFolder", "yes",
         "SELECT PKID FROM FileStructure WHERE FileName='lib'", 0, "", 0, true, true, "", "", nullptr, 0,
         true},
        {"a folder flag no number can hold", "FileStructure", "IsFolder", "1e308",
         "SELECT PKID FROM FileStructure WHERE FileName='lib'", 0, "", 0, true, true, "", "", nullptr, 0,
         true},
        // Read as a file of an unknown type, shown as a page, with all it holds.
        {"a file type of text", "FileStructure", "AnalyzeAsType", "zzz",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 0, "", 0, true, true, "", ""},
        {"a file type no type has", "FileStructure", "AnalyzeAsType", "77",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 0, "", 0, false, false, "", ""},
        {"a parent of text", "FileStructure", "ParentID", "p",
         "SELECT PKID FROM FileStructure WHERE FileName='README'", 1, "1 file", 0, true, true, "", ""},
        {"a page's parent of text, with its elements", "FileStructure", "ParentID", "p",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, true, true, "",
         "ShowCart,Logout"},
        {"a size of text", "FileStructure", "FileSize", "huge",
         "SELECT PKID FROM FileStructure WHERE FileName='leaf.htm'", 0, "", 0, true, false, "", ""},
        {"a folder two thousand million levels deep", "FileStructure", "FolderLevel", "2000000000",
         "SELECT PKID FROM FileStructure WHERE FileName='deep'", 0, "", 0, false, false, "deep", ""},
        {"a file at a level below the root", "FileStructure", "FolderLevel", "-5",
         "SELECT PKID FROM FileStructure WHERE FileName='leaf.htm'", 0, "", 0, false, false, "leaf.htm", ""},
        {"a procedure's file of text", "FileProcedures", "tblFileStructureID", "x",
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, true, true,
         "", "DrawMenu"},
        {"a parameter's procedure of text", "FileProcedureParams", "tblFileProceduresID", "q",
         "SELECT PKID FROM FileProcedureParams WHERE Parametername='qty'", 1, "1 parameter", 0, true, true,
         "", ""},
        {"a field's table of text", "DatabaseFields", "tblDatabaseTablesID", "t",
         "SELECT PKID FROM DatabaseFields WHERE FieldName='City'", 1, "1 field", 0, true, true, "", "City"},
        // An empty value where the runs need one: counted and named.
        {"a procedure of an empty file type", "FileProcedures", "AnalyzeContainerFileAs", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, false, false,
         "", "DrawMenu"},
        {"a file without a parent", "FileStructure", "ParentID", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='README'", 1, "1 file", 0, false, false, "", ""},
        // A second row without a parent is no second root: left out by all.
        {"a file made a second root", "FileStructure", "ParentID", "0",
         "SELECT PKID FROM FileStructure WHERE FileName='README'", 1, "1 file", 0, false, false, "", ""},
        {"a folder made a second root", "FileStructure", "ParentID", "0",
         "SELECT PKID FROM FileStructure WHERE FileName='deeper'", 3, "1 folder, 1 file and 1 link", 0, false,
         false, "", ""},
        // A file of an excluded type has no node, page or section: a row
        // below it (here a page with its procedures, links and form) has no
        // way up, and its elements go with it.
        {"a page below a file of an excluded type", "FileStructure", "ParentID", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout", "SELECT PKID FROM FileStructure WHERE FileName='notes.tmp'"},
        {"a page whose parent is missing, with its elements", "FileStructure", "ParentID", "999999",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        // Excluded in its own row only: the file is not missed, what it
        // holds is.
        {"a page excluded in its own row", "FileStructure", "AnalyzeAsType", "-1",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 9,
         "2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 1, false, false, "",
         "ShowCart,Logout"},
        // A key beyond what the project's keys hold would stand for another.
        {"a file whose key no row can hold", "FileStructure", "PKID", "5000000000",
         "SELECT PKID FROM FileStructure WHERE FileName='README'", 1, "1 file", 0, false, false, "", ""},
        {"a file whose key is 0", "FileStructure", "PKID", "0",
         "SELECT PKID FROM FileStructure WHERE FileName='README'", 1, "1 file", 0, false, false, "", ""},
        {"a page whose key is -1, with its elements", "FileStructure", "PKID", "-1",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        {"a link whose key is beyond 2^31 - 1", "FileHRefs", "PKID", "2147483648",
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 1, "1 link", 0, false, false, "", ""},
        {"a folder whose key is -7, with what it holds", "FileStructure", "PKID", "-7",
         "SELECT PKID FROM FileStructure WHERE FileName='deeper'", 3, "1 folder, 1 file and 1 link", 0, false,
         false, "", ""},
        // Its fields name the key it had: they go with it.
        {"a table whose key is beyond 2^31 - 1", "Databasetables", "PKID", "2147483648",
         "SELECT PKID FROM Databasetables WHERE TableName='Customers'", 4, "1 table and 3 fields", 0, false,
         false, "", "Customers,City"},
        // A row that holds elements of no kind it can hold.
        {"a procedure held by a folder", "FileProcedures", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, false, false,
         "", "DrawMenu", "SELECT PKID FROM FileStructure WHERE FileName='lib'"},
        {"a procedure held by the site's root", "FileProcedures", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, false, false,
         "", "DrawMenu", "SELECT PKID FROM FileStructure WHERE ParentID=0"},
        {"a procedure held by a picture", "FileProcedures", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, false, false,
         "", "DrawMenu", "SELECT PKID FROM FileStructure WHERE FileName='logo.gif'"},
        {"a procedure held by a database file", "FileProcedures", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, false, false,
         "", "DrawMenu", "SELECT PKID FROM FileStructure WHERE FileName='shop.mdb'"},
        {"a table held by a page", "Databasetables", "tblFileStructureID", nullptr,
         "SELECT PKID FROM Databasetables WHERE TableName='Customers'", 4, "1 table and 3 fields", 0, false,
         false, "", "Customers,City", "SELECT PKID FROM FileStructure WHERE FileName='default.asp'"},
        // An element whose scan is not its file's: its SiteID is damaged.
        {"a procedure of a scan of text", "FileProcedures", "SiteID", "x",
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1, "1 procedure", 0, true, true,
         "", "DrawMenu"},
        {"a procedure of no scan, with its parameters", "FileProcedures", "SiteID", "-1",
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='ShowCart'", 3, "1 procedure and 2 parameters",
         0, false, false, "", "ShowCart"},
        {"a field of an empty scan", "DatabaseFields", "SiteID", nullptr,
         "SELECT PKID FROM DatabaseFields WHERE FieldName='City'", 1, "1 field", 0, false, false, "", "City"},
        // A folder or file whose scan is none of the project's, or another
        // scan: left out and counted itself, with all below it.
        {"a page of no scan, with its elements", "FileStructure", "SiteID", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        {"a page of an empty scan", "FileStructure", "SiteID", "",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        {"a page of a scan of text", "FileStructure", "SiteID", "x",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        {"a page of scan -1", "FileStructure", "SiteID", "-1",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        {"a page of scan 0", "FileStructure", "SiteID", "0",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        {"a page of a scan no key can name", "FileStructure", "SiteID", "2147483648",
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout"},
        // In a project of two scans the first one's key, else one beyond it.
        {"a page of another scan", "FileStructure", "SiteID", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 10,
         "1 file, 2 procedures, 2 parameters, 1 redirect, 1 form, 2 links and 1 include", 0, false, false, "",
         "ShowCart,Logout", kOtherScanSql},
        {"a picture of another scan", "FileStructure", "SiteID", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='logo.gif'", 1, "1 file", 0, false, false, "", "",
         kOtherScanSql},
        {"a folder of no scan, with what it holds", "FileStructure", "SiteID", "-1",
         "SELECT PKID FROM FileStructure WHERE FileName='deeper'", 3, "1 folder, 1 file and 1 link", 0, false,
         false, "", ""},
        {"a folder of another scan, with what it holds", "FileStructure", "SiteID", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='lib'", 9,
         "3 folders, 3 files, 1 procedure and 2 links", 0, false, false, "", "DrawMenu", kOtherScanSql},
        // Each file's own row says its type: a damaged row of the file types
        // costs nothing.
        {"a row of the file types of text", "FileExt", "AnalyzeAsType", "zzz",
         "SELECT PKID FROM FileExt WHERE FileExt='ASP'", 0, "", 0, false, false, "", ""},
        {"a row of the file types excluded", "FileExt", "AnalyzeAsType", "-1",
         "SELECT PKID FROM FileExt WHERE FileExt='ASP'", 0, "", 0, false, false, "", ""},
        // A value of a column the pages and sections read, empty or of the
        // wrong type: read as empty, the row and every other row shown (a
        // name read as empty is shown as such).
        {"a page without a name", "FileStructure", "FileName", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 0, "", 0, false, false, "", ""},
        {"a page without its folder's path", "FileStructure", "RelationalURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 0, "", 0, false, false, "", ""},
        {"an included file without its folder's path", "FileStructure", "RelationalURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='menu.inc.asp'", 0, "", 0, false, false, "", ""},
        {"an included file without a name", "FileStructure", "FileName", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='menu.inc.asp'", 0, "", 0, false, false, "", ""},
        {"a page without a description", "FileStructure", "ShortDescription", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='default.asp'", 0, "", 0, false, false, "", ""},
        {"the root without its path", "FileStructure", "FullURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE ParentID=0", 0, "", 0, false, false, "", ""},
        // The site's folder is its scan's: one damaged value of the root's
        // path costs no picture.
        {"the root's path of text", "FileStructure", "FullURL", "abc",
         "SELECT PKID FROM FileStructure WHERE ParentID=0", 0, "", 0, false, false, "", ""},
        {"the root's path of -1", "FileStructure", "FullURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE ParentID=0", 0, "", 0, false, false, "", "", "SELECT -1"},
        {"the root's path of 0", "FileStructure", "FullURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE ParentID=0", 0, "", 0, false, false, "", "", "SELECT 0"},
        {"the root's path of a long text", "FileStructure", "FullURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE ParentID=0", 0, "", 0, false, false, "", "",
         "SELECT '/' || hex(randomblob(2000))"},
        {"a picture without its path", "FileStructure", "FullURL", nullptr,
         "SELECT PKID FROM FileStructure WHERE FileName='logo.gif'", 0, "", 0, false, false, "", "", nullptr,
         1},
        {"a picture's width of text", "FileStructure", "ImagePixelsX", "wide",
         "SELECT PKID FROM FileStructure WHERE FileName='logo.gif'", 0, "", 0, true, false, "", ""},
        {"a procedure without a name", "FileProcedures", "ProcedureName", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='ShowCart'", 0, "", 0, false, false, "",
         "ShowCart"},
        {"a procedure without a type", "FileProcedures", "ProcedureType", nullptr,
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='ShowCart'", 0, "", 0, false, false, "", ""},
        {"a parameter without a name", "FileProcedureParams", "Parametername", nullptr,
         "SELECT PKID FROM FileProcedureParams WHERE Parametername='qty'", 0, "", 0, false, false, "", ""},
        {"a parameter without a description", "FileProcedureParams", "Description", nullptr,
         "SELECT PKID FROM FileProcedureParams WHERE Parametername='id'", 0, "", 0, false, false, "", ""},
        {"a redirect without its address", "FileRedirects", "RelationalURL", nullptr,
         "SELECT PKID FROM FileRedirects", 0, "", 0, false, false, "", ""},
        {"a redirect without its parameters", "FileRedirects", "RedirectParams", nullptr,
         "SELECT PKID FROM FileRedirects", 0, "", 0, false, false, "", ""},
        {"a form without a name", "FilePosts", "FormName", nullptr, "SELECT PKID FROM FilePosts", 0, "", 0,
         false, false, "", ""},
        {"a form without its address", "FilePosts", "RelationalURL", nullptr, "SELECT PKID FROM FilePosts", 0,
         "", 0, false, false, "", ""},
        {"a link without its address", "FileHRefs", "HRef", nullptr,
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 0, "", 0, false, false, "", ""},
        {"a link without its parameters", "FileHRefs", "HRefParams", nullptr,
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 0, "", 0, false, false, "", ""},
        {"a link whose type is text", "FileHRefs", "HRefType", "abc",
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 0, "", 0, true, false, "", ""},
        {"a link without a type", "FileHRefs", "HRefType", nullptr,
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 0, "", 0, false, false, "", ""},
        {"a link whose procedure is text", "FileHRefs", "HRefProcedureID", "abc",
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 0, "", 0, true, false, "", ""},
        {"a link whose procedure no row can hold", "FileHRefs", "HRefProcedureID", "2147483648",
         "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 0, "", 0, false, false, "", ""},
        {"an include without its address", "FileIncludes", "RelationalURL", nullptr,
         "SELECT PKID FROM FileIncludes", 0, "", 0, false, false, "", ""},
        {"an include without its file", "FileIncludes", "IncludeFileID", nullptr,
         "SELECT PKID FROM FileIncludes", 0, "", 0, false, false, "", ""},
        {"an include whose file is text", "FileIncludes", "IncludeFileID", "abc",
         "SELECT PKID FROM FileIncludes", 0, "", 0, true, false, "", ""},
        {"an include whose file no row can hold", "FileIncludes", "IncludeFileID", "2147483648",
         "SELECT PKID FROM FileIncludes", 0, "", 0, true, false, "", ""},
        {"an include whose file's type is text", "FileIncludes", "AnalyzeRelationalFileAs", "abc",
         "SELECT PKID FROM FileIncludes", 0, "", 0, true, false, "", ""},
        // An include row by the rule of every element: listed on its page
        // where that page may hold it, else left out, counted and named.
        {"an include of a file of text", "FileIncludes", "tblFileStructureID", "x",
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, true, true, "", ""},
        {"an include whose file is missing", "FileIncludes", "tblFileStructureID", "999999",
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", ""},
        {"an include held by a folder", "FileIncludes", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", "",
         "SELECT PKID FROM FileStructure WHERE FileName='lib'"},
        {"an include held by the site's root", "FileIncludes", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", "",
         "SELECT PKID FROM FileStructure WHERE ParentID=0"},
        {"an include held by a picture", "FileIncludes", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", "",
         "SELECT PKID FROM FileStructure WHERE FileName='logo.gif'"},
        {"an include held by a database file", "FileIncludes", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", "",
         "SELECT PKID FROM FileStructure WHERE FileName='shop.mdb'"},
        {"an include held by a file of an excluded type", "FileIncludes", "tblFileStructureID", nullptr,
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", "",
         "SELECT PKID FROM FileStructure WHERE FileName='notes.tmp'"},
        {"an include whose key is -1", "FileIncludes", "PKID", "-1", "SELECT PKID FROM FileIncludes", 1,
         "1 include", 0, false, false, "", ""},
        {"an include whose key is 0", "FileIncludes", "PKID", "0", "SELECT PKID FROM FileIncludes", 1,
         "1 include", 0, false, false, "", ""},
        {"an include whose key is beyond 2^31 - 1", "FileIncludes", "PKID", "2147483648",
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", ""},
        {"an include of no scan", "FileIncludes", "SiteID", "-1", "SELECT PKID FROM FileIncludes", 1,
         "1 include", 0, false, false, "", ""},
        {"an include of a scan of text", "FileIncludes", "SiteID", "x", "SELECT PKID FROM FileIncludes", 1,
         "1 include", 0, true, true, "", ""},
        {"an include of an empty scan", "FileIncludes", "SiteID", nullptr, "SELECT PKID FROM FileIncludes", 1,
         "1 include", 0, false, false, "", ""},
        {"an include of an empty file type", "FileIncludes", "AnalyzeContainerFileAs", nullptr,
         "SELECT PKID FROM FileIncludes", 1, "1 include", 0, false, false, "", ""},
        {"an include of an excluded type", "FileIncludes", "AnalyzeContainerFileAs", "-1",
         "SELECT PKID FROM FileIncludes", 0, "", 0, false, false, "", "", nullptr, 0, false, 1},
        {"a table without a name", "Databasetables", "TableName", nullptr,
         "SELECT PKID FROM Databasetables WHERE TableName='Customers'", 0, "", 0, false, false, "",
         "Customers"},
        {"a field without a name", "DatabaseFields", "FieldName", nullptr,
         "SELECT PKID FROM DatabaseFields WHERE FieldName='City'", 0, "", 0, false, false, "", "City"},
        {"a field without a type", "DatabaseFields", "FieldType", nullptr,
         "SELECT PKID FROM DatabaseFields WHERE FieldName='City'", 0, "", 0, false, false, "", ""},
        {"a field without a size", "DatabaseFields", "FieldSize", nullptr,
         "SELECT PKID FROM DatabaseFields WHERE FieldName='City'", 0, "", 0, false, false, "", ""},
        {"a scan whose time is text", "Sites", "LastScanned", "abc", "SELECT PKID FROM Sites", 0, "", 0, true,
         false, "", ""},
        {"a scan without its folder", "Sites", "SiteFolder", nullptr, "SELECT PKID FROM Sites", 0, "", 0,
         false, false, "", ""},
        {"a scan whose folder is text", "Sites", "SiteFolder", "abc", "SELECT PKID FROM Sites", 0, "", 0,
         false, false, "", ""},
        {"a scan without a name", "Sites", "SiteIdentifier", nullptr, "SELECT PKID FROM Sites", 0, "", 0,
         false, false, "", ""},
        {"a scan without a description", "Sites", "ShortDescription", nullptr, "SELECT PKID FROM Sites", 0,
         "", 0, false, false, "", ""},
    };
    // A key no row can hold, in every table of elements: the row and what
    // hangs below it (its rows name the key it had).
    struct Keyed {
        const char* kind;
        const char* table;
        const char* keySql;
        int left;
        const char* words;
        const char* gone;
    };
    const Keyed keyed[] = {
        {"procedure", "FileProcedures", "SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'", 1,
         "1 procedure", "DrawMenu"},
        {"procedure with its parameters", "FileProcedures",
         "SELECT PKID FROM FileProcedures WHERE ProcedureName='ShowCart'", 3, "1 procedure and 2 parameters",
         "ShowCart"},
        {"parameter", "FileProcedureParams", "SELECT PKID FROM FileProcedureParams WHERE Parametername='qty'",
         1, "1 parameter", ""},
        {"redirect", "FileRedirects", "SELECT PKID FROM FileRedirects", 1, "1 redirect", ""},
        {"form", "FilePosts", "SELECT PKID FROM FilePosts", 1, "1 form", ""},
        {"link", "FileHRefs", "SELECT PKID FROM FileHRefs WHERE HRef='old.site/page.htm'", 1, "1 link", ""},
        {"table with its fields", "Databasetables",
         "SELECT PKID FROM Databasetables WHERE TableName='Customers'", 4, "1 table and 3 fields",
         "Customers,City"},
        {"field", "DatabaseFields", "SELECT PKID FROM DatabaseFields WHERE FieldName='City'", 1, "1 field",
         "City"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::list<std::string> names;  // the generated cases' own words
    for (const Keyed& k : keyed)
        for (const char* bad : {"-1", "-7", "0"}) {
            names.push_back(std::string("a ") + k.kind + " whose key is " + bad);
            all.push_back({names.back().c_str(), k.table, "PKID", bad, k.keySql, k.left, k.words, 0, false,
                           false, "", k.gone});
        }
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir docs;
        const store::Project project = CopyIn(docs);
        std::string key;
        {
            db::Connection cn;
            project.Open(cn);
            const db::Value row = OfScan(cn, c.keySql, siteId);
            ASSERT_FALSE(row.IsNull());
            key = row.AsText();
            const std::string valueSql = c.valueSql ? c.valueSql : "";
            const db::Value value = valueSql.rfind("SELECT PKID FROM ", 0) == 0 ? OfScan(cn, valueSql, siteId)
                                    : c.valueSql ? cn.OpenRecordset(c.valueSql).Field(0)
                                    : !c.value   ? db::Value()
                                    : std::string(c.column) == "FolderLevel" ? db::Value(std::atol(c.value))
                                                                             : db::Value(c.value);
            cn.Execute(std::string("UPDATE [") + c.table + "] SET [" + c.column + "]=? WHERE PKID=?",
                       {value, key});
        }
        const std::string logFile = modMain::GetErrorLogFileName();
        const std::string where = std::string(c.table) + " row " + key + ", column " + c.column + ":";
        auto logged = [&] { return zvtest::Occurrences(zvtest::ReadFile(logFile), where); };
        size_t seen = logged();
        // Each read logs the value at most once, however often it meets it.
        auto loggedOnce = [&](size_t expected) {
            const size_t now = logged();
            EXPECT_EQ(now - seen, expected);
            seen = now;
        };
        // What an output wrote to the log since `from`.
        auto logSince = [&](size_t from) { return zvtest::ReadFile(logFile).substr(from); };
        // Whether a marker shows: which ones are gone.
        auto gone = [&](const std::string& marker) {
            return ("," + std::string(c.gone) + ",").find("," + marker + ",") != std::string::npos;
        };

        // The tree, as the window opens it.
        size_t logAt = zvtest::ReadFile(logFile).size();
        std::multiset<std::string> treeLines;
        {
            db::Connection cn;
            project.Open(cn);
            const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
            EXPECT_TRUE(tree.LevelWalkComplete());
            treeLines = LeftOutLines(logSince(logAt), "tree");
            EXPECT_EQ(RowsIn(treeLines), c.left);
            // Includes have no node: they are counted all the same.
            EXPECT_EQ(tree.Count(), nodes - (c.left - RowsIn(treeLines, "FileIncludes")) - c.hidden);
            for (const char* marker : kMarkers) {
                bool shows = false;
                for (int i = 0; i < tree.Count(); ++i)
                    shows = shows || tree.Text(i).find(marker) != std::string::npos;
                EXPECT_EQ(shows, !gone(marker)) << "tree: " << marker;
            }
        }
        // Every read of the crafted row reads its key too: the log names it.
        const size_t caseLogAt = logAt;
        loggedOnce(c.treeReads ? 1 : 0);
        const size_t afterTree = seen;

        Shown shown;
        // The website, on several threads, with the pages' own render.
        {
            db::Connection cn;
            project.Open(cn);
            logAt = zvtest::ReadFile(logFile).size();
            const website::RunResult r = RunSite(cn, docs, 3);
            ReadWebsite(docs.Path() + "HTML", shown);
            EXPECT_TRUE(r.bWrote);
            EXPECT_EQ(r.nErrors, c.left + c.pictures);
            EXPECT_EQ(LeftOutLines(logSince(logAt), "website"), treeLines);
            EXPECT_LE(logged() - seen, 1u);
            seen = logged();
            std::string pages;
            for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML"))
                if (e.path().extension() == ".htm" || e.path().extension() == ".js")
                    pages += zvtest::ReadFile(e.path().string());
            for (const char* marker : kMarkers)
                EXPECT_EQ(pages.find(marker) != std::string::npos, !gone(marker)) << "website: " << marker;
            if (*c.shown) {
                bool written = false;
                for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML"))
                    written = written || e.path().filename().string().rfind("zv" + key + "_", 0) == 0;
                EXPECT_TRUE(written) << c.shown;
            }
        }

        // The Word document.
        {
            db::Connection cn;
            project.Open(cn);
            logAt = zvtest::ReadFile(logFile).size();
            const worddoc::RunResult r = RunWord(cn, docs);
            EXPECT_EQ(r.outcome, worddoc::Outcome::Created);
            EXPECT_EQ(r.nUnreadable, 0);
            EXPECT_EQ(r.nLeftOut, c.left);
            EXPECT_EQ(LeftOutLines(logSince(logAt), "document"), treeLines);
            EXPECT_EQ(logSince(caseLogAt).find("(key not read)"), std::string::npos) << logSince(caseLogAt);
            if (c.left > 0) {
                EXPECT_NE(
                    r.sEndText.find(std::string(c.words) + (c.left == 1 ? " was" : " were") + " left out"),
                    std::string::npos)
                    << r.sEndText;
            } else {
                EXPECT_EQ(r.sEndText.find("left out"), std::string::npos) << r.sEndText;
            }
            EXPECT_EQ(r.nMissingPictures, c.pictures);
            ReadDocument(r.sDocFile, shown);
            EXPECT_EQ(shown.nameless, 0u);
            EXPECT_LE(logged() - seen, 1u);
            const std::string xml = zvtest::ReadPart(r.sDocFile, "word/document.xml");
            for (const char* marker : kMarkers)
                EXPECT_EQ(xml.find(marker) != std::string::npos, !gone(marker)) << "document: " << marker;
            if (*c.shown) {
                bool named = false;
                const std::string name = c.shown;
                for (const zvtest::Para& para : zvtest::BodyParagraphs(xml))
                    named = named ||
                            ((para.text.rfind("Filename: ", 0) == 0 || para.text.rfind("Folder: ", 0) == 0) &&
                             para.text.size() > name.size() &&
                             para.text.compare(para.text.size() - name.size(), name.size(), name) == 0);
                EXPECT_TRUE(named) << c.shown;
            }
        }
        if (c.logged && !c.treeReads) {
            EXPECT_GT(logged(), afterTree) << "the runs that show it log it";
        }
        // An include row left out, or of an excluded type, is listed
        // neither on its file's page nor in its section (what stays is
        // compared below where no row is left out).
        if (const size_t unlisted = size_t(RowsIn(treeLines, "FileIncludes") + c.unlisted);
            unlisted > 0 && std::string(c.table) == "FileIncludes") {
            EXPECT_EQ(shown.includePathInPages, whole.includePathInPages - unlisted);
            EXPECT_EQ(shown.includePathInDocument, whole.includePathInDocument - unlisted);
        }
        // A value that costs no row costs no other row either: every page
        // with all its list rows, every heading and table row.
        if (c.left == 0 && c.hidden == 0 && c.unlisted == 0) {
            for (const auto& [page, rows] : whole.pages) {
                if (c.ownKind && page == "zv" + key) continue;
                const auto it = shown.pages.find(page);
                EXPECT_TRUE(it != shown.pages.end() && it->second == rows)
                    << page << ": " << rows << " rows in the pristine project's page, "
                    << (it == shown.pages.end() ? std::string("no page") : std::to_string(it->second));
            }
            EXPECT_EQ(shown.pages.size(), whole.pages.size());
            EXPECT_EQ(shown.headings, whole.headings);
            EXPECT_EQ(shown.tableRows, whole.tableRows);
        }
        // No box but the tree's word, once, that it left rows out.
        EXPECT_EQ(boxes.messages.size(), c.left > 0 ? 1u : 0u)
            << (boxes.messages.empty() ? std::string() : boxes.messages.back().text);
        if (c.left > 0 && !boxes.messages.empty()) {
            const std::string said = c.left == 1 ? std::string("1 row of the project is")
                                                 : std::to_string(c.left) + " rows of the project are";
            EXPECT_EQ(boxes.messages[0].text.rfind(said + " not shown in the tree", 0), 0u)
                << boxes.messages[0].text;
        }
        boxes.messages.clear();
    }
}

// A damaged project, as the tools and the window open it (validated, at the
// scan the window shows): told once in words naming the damage, never with a
// number; what opens gives its tree, its website and its Word document.
TEST_F(CraftedRows, ADamagedProjectIsToldOnceInWordsAndWhatOpensIsWrittenWhole) {
    ASSERT_GT(pristine.SiteID(), 0);
    // What the pristine project shows: a root damaged in one value shows it
    // all the same.
    int nodes = 0;
    std::string rootName, rootKey, siteFolder;
    {
        db::Connection cn;
        pristine.Open(cn);
        const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
        nodes = tree.Count();
        ASSERT_EQ(tree.ChildCount(sitetree::SiteNodes::kNoParent), 1);
        const int root = tree.Child(sitetree::SiteNodes::kNoParent, 0);
        rootName = tree.Text(root);
        rootKey = tree.Key(root);
        siteFolder = modGenerel::GetSiteRootPath(cn, siteId);
        ASSERT_FALSE(siteFolder.empty());
    }
    // Every file the website writes, below its folder.
    auto written = [](const std::string& docs) {
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(docs + "HTML"))
            if (e.is_regular_file()) files.insert(fs::relative(e.path(), docs).string());
        return files;
    };
    std::set<std::string> pristineFiles;
    {
        zvtest::TempDir docs;
        db::Connection cn;
        const store::Project project = OpenCopyIn(docs, cn);
        ASSERT_EQ(RunSite(cn, docs, 1).nErrors, 0);
        pristineFiles = written(docs.Path());
        ASSERT_TRUE(std::any_of(pristineFiles.begin(), pristineFiles.end(), [](const std::string& f) {
            return f.size() > 4 && f.compare(f.size() - 4, 4, ".gif") == 0 &&
                   f.find("zvQMRes") == std::string::npos;
        })) << "the site's picture is copied";
    }

    for (const zvtest::DamagedProject& d : zvtest::DamagedProjects()) {
        SCOPED_TRACE(d.what);
        zvtest::TempDir docs;
        const std::string path = zvtest::MakeDamagedCopy(pristine.DatabasePath(), docs.Path(), d);
        boxes.messages.clear();
        store::Project project;
        std::string refused;
        try {
            project = store::OpenAtShownScan(path, modFileAnalysis::RescanPairing());
        } catch (const zv::Error& e) {
            refused = e.Description();
        }
        EXPECT_EQ(project.IsOpen(), d.opens) << refused;
        if (!d.opens) {
            EXPECT_NE(refused.find(d.told), std::string::npos) << refused;
            EXPECT_TRUE(boxes.messages.empty());
            continue;
        }
        EXPECT_EQ(project.SiteID(), pristine.SiteID() + d.moved);
        ASSERT_EQ(boxes.messages.size(), *d.told ? 1u : 0u);
        if (*d.told) {
            EXPECT_NE(boxes.messages[0].text.find(d.told), std::string::npos) << boxes.messages[0].text;
            EXPECT_EQ(boxes.messages[0].text.rfind("The project file '" + path + "' is damaged: ", 0), 0u)
                << boxes.messages[0].text;
        }
        // Mended once: the next open says nothing.
        boxes.messages.clear();
        EXPECT_EQ(store::OpenAtShownScan(path, modFileAnalysis::RescanPairing()).SiteID(),
                  pristine.SiteID() + d.moved);
        EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front().text;

        db::Connection cn;
        project.Open(cn);
        const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, project.SiteID());
        EXPECT_GT(tree.Count(), 1);
        if (d.rootValue) {
            // One root, the scan's own folder, with every node below it;
            // the site's folder is known, so every picture is found.
            EXPECT_EQ(tree.Count(), nodes);
            ASSERT_EQ(tree.ChildCount(sitetree::SiteNodes::kNoParent), 1);
            const int root = tree.Child(sitetree::SiteNodes::kNoParent, 0);
            EXPECT_EQ(tree.Kind(root), sitetree::NodeKind::Site);
            EXPECT_EQ(tree.Text(root), rootName);
            EXPECT_EQ(tree.Key(root), rootKey);
            EXPECT_EQ(modGenerel::GetSiteRootPath(cn, project.SiteID()), siteFolder);
        }
        store::NullProgress progress;
        website::RunOptions options;
        options.sTemplatesDir = ZV_TEMPLATES_DIR;
        const website::RunResult web =
            website::DocumentSite(cn, project.SiteID(), docs.Path(), progress, options);
        EXPECT_TRUE(web.bWrote);
        EXPECT_EQ(web.nErrors, 0);
        std::atomic<bool> cancel{false};
        const worddoc::RunResult word =
            worddoc::DocumentSite(cn, project.SiteID(), docs.Path(), progress, cancel);
        EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
        EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front().text;
        if (d.rootValue) {
            // Every page and picture of the pristine project's website, and
            // nothing left out of the document, which shows every element.
            EXPECT_EQ(written(docs.Path()), pristineFiles);
            EXPECT_EQ(word.nLeftOut, 0);
            EXPECT_EQ(word.nUnreadable, 0);
            EXPECT_EQ(word.nMissingPictures, 0);
            const std::string xml = zvtest::ReadPart(word.sDocFile, "word/document.xml");
            for (const char* marker : kMarkers) EXPECT_NE(xml.find(marker), std::string::npos) << marker;
        }
    }
}

// Flipped bytes in one page of the project file (here one of a table of
// procedures that four files share, each procedure with a parameter): the
// tree and the runs read on past it, leave out the procedures on that page
// only, and their parameters with them, and count each of them once among
// what they could not document, not told as done.
TEST_F(CraftedRows, ADamagedPageOfTheProjectCostsItsRowsAndEachIsCountedOnce) {
    zvtest::TempDir docs, before;
    const store::Project project = CopyIn(docs);
    long onPage = 0, page = 0, pageSize = 0;
    {
        db::Connection cn;
        project.Open(cn);
        cn.Execute(
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2000), "
            "f(k, i) AS (SELECT PKID, ROW_NUMBER() OVER (ORDER BY PKID) % 4 FROM FileStructure "
            "WHERE FileName IN ('default.asp', 'menu.inc.asp', 'leaf.htm', 'page.htm')) "
            "INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
            "AnalyzeContainerFileAs) SELECT ?, k, 'Proc' || n || '" +
                std::string(60, 'x') + "', 'Sub', 1 FROM c JOIN f ON i = n % 4",
            {siteId});
        cn.Execute(
            "INSERT INTO FileProcedureParams (SiteID, tblFileProceduresID, Parametername, "
            "AnalyzeContainerFileAs) SELECT SiteID, PKID, 'value', 1 FROM FileProcedures WHERE ProcedureName "
            "LIKE 'Proc%'");
        // A leaf page of the procedures half way through them.
        auto rs = cn.OpenRecordset(
            "SELECT pageno, ncell FROM dbstat WHERE name='FileProcedures' AND pagetype='leaf' ORDER BY "
            "pageno");
        std::vector<std::pair<long, long>> leaves;
        for (; !rs.EOF_(); rs.MoveNext())
            leaves.emplace_back(long(rs.Field(0).AsLong()), long(rs.Field(1).AsLong()));
        rs.Close();
        ASSERT_GT(leaves.size(), 20u);
        std::tie(page, onPage) = leaves[leaves.size() / 2];
        pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
    }
    // The procedures' pages and sections of the file before the damage.
    auto procedurePages = [](const std::string& html) {
        long n = 0;
        for (const auto& e : fs::recursive_directory_iterator(html))
            n += e.path().filename().string().rfind("zvproc", 0) == 0;
        return n;
    };
    auto procedureSections = [](const std::string& docx) {
        long n = 0;
        for (const zvtest::Para& p : zvtest::BodyParagraphs(zvtest::ReadPart(docx, "word/document.xml")))
            n += p.style == "Heading3" && p.text.rfind("Sub Proc", 0) == 0;
        return n;
    };
    long pagesBefore = 0, sectionsBefore = 0;
    int nodesBefore = 0;
    {
        db::Connection cn;
        project.Open(cn);
        nodesBefore = sitetree::SiteNodes::Read(cn, siteId).Count();
        ASSERT_EQ(RunSite(cn, before, 2).nErrors, 0);
        pagesBefore = procedurePages(before.Path() + "HTML");
        sectionsBefore = procedureSections(RunWord(cn, before).sDocFile);
        ASSERT_GE(sectionsBefore, 2000);
    }
    ASSERT_TRUE(zvtest::FlipPageHead(project.DatabasePath(), page, pageSize));

    db::Connection cn;
    project.Open(cn);
    const std::string logFile = modMain::GetErrorLogFileName();
    // Each table's line once in an output's part of the log.
    auto toldOnce = [&](const std::string& log, const std::string& output) {
        EXPECT_EQ(
            zvtest::Occurrences(log, std::to_string(onPage) + " row(s) of FileProcedures left out of the " +
                                         output + " because they could not be read from the project file"),
            1u)
            << log;
        EXPECT_EQ(zvtest::Occurrences(log, std::to_string(onPage) +
                                               " row(s) of FileProcedureParams left out of the " + output +
                                               " because they belong to a row that could not be read"),
                  1u)
            << log;
    };

    std::size_t logAt = zvtest::ReadFile(logFile).size();
    const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
    EXPECT_TRUE(tree.LevelWalkComplete());
    EXPECT_EQ(tree.Count(), nodesBefore - 2 * onPage);
    toldOnce(zvtest::ReadFile(logFile).substr(logAt), "tree");
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(
        boxes.messages[0].text.rfind(std::to_string(2 * onPage) + " rows of the project are not shown in the "
                                                                  "tree: ",
                                     0),
        0u)
        << boxes.messages[0].text;
    EXPECT_NE(boxes.messages[0].text.find(std::to_string(onPage) + " procedures could not be read"),
              std::string::npos)
        << boxes.messages[0].text;
    boxes.messages.clear();

    logAt = zvtest::ReadFile(logFile).size();
    const website::RunResult site = RunSite(cn, docs, 2);
    EXPECT_TRUE(site.bWrote);
    EXPECT_EQ(procedurePages(docs.Path() + "HTML"), pagesBefore - onPage);
    // Each once, though its page, its file's page and its folder's lines
    // all lack it; its parameter with it.
    EXPECT_EQ(site.nErrors, 2 * onPage);
    toldOnce(zvtest::ReadFile(logFile).substr(logAt), "website");

    logAt = zvtest::ReadFile(logFile).size();
    const worddoc::RunResult word = RunWord(cn, docs);
    EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
    toldOnce(zvtest::ReadFile(logFile).substr(logAt), "document");
    EXPECT_EQ(procedureSections(word.sDocFile), sectionsBefore - onPage);
    EXPECT_EQ(word.nUnreadable, onPage);
    EXPECT_EQ(word.nLeftOut, onPage);
    EXPECT_NE(word.sEndText.find(std::to_string(onPage) + " procedures could not be read and " +
                                 std::to_string(onPage) + " parameters were left out"),
              std::string::npos)
        << word.sEndText;
    EXPECT_TRUE(boxes.messages.size() <= 1u) << "the website's first failure at most";
}

// A table of elements none of whose rows can be read, nor their keys (every
// read of a link fails, those of a key no row can hold too): the links count
// as one row that could not be read, of no known key, alike in the tree and
// the website, and no line of the log names a key for them.
TEST_F(CraftedRows, ElementsOfNoKeyThatCanBeReadCountAsOneInTheTreeAndTheWebsite) {
    zvtest::TempDir docs;
    const store::Project project = CopyIn(docs);
    {
        db::Connection cn;
        project.Open(cn);
        // A link of a key no row can hold too: the rule reads those apart.
        cn.Execute(
            "INSERT INTO [FileHRefs] ([PKID], [SiteID], [tblFileStructureID], [HRef], "
            "[AnalyzeContainerFileAs]) "
            "SELECT -5, [SiteID], [tblFileStructureID], 'x.htm', [AnalyzeContainerFileAs] FROM [FileHRefs] "
            "LIMIT 1");
        // abs() of the least 64-bit number fails each step that meets a row.
        cn.Execute("ALTER TABLE [FileHRefs] RENAME TO [FileHRefsKept]");
        cn.Execute(
            "CREATE VIEW [FileHRefs] AS SELECT * FROM [FileHRefsKept] "
            "WHERE abs(-9223372036854775807 - 1 + 0 * [PKID]) >= 0");
    }
    db::Connection cn;
    project.Open(cn);
    const std::string logFile = modMain::GetErrorLogFileName();
    auto notRead = [&](const std::string& log, const std::string& output) {
        const std::regex told("([0-9]+)" + std::string(" row\\(s\\) of FileHRefs left out of the ") + output +
                              " because they could not be read from the project file[^\\n]*");
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), told); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    };

    std::size_t logAt = zvtest::ReadFile(logFile).size();
    const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
    const std::string treeLog = zvtest::ReadFile(logFile).substr(logAt);
    const std::vector<std::string> treeLines = notRead(treeLog, "tree");
    ASSERT_EQ(treeLines.size(), 1u) << treeLog;
    EXPECT_EQ(treeLines[0].rfind("1 row(s)", 0), 0u) << treeLines[0];
    EXPECT_EQ(treeLines[0].find("first:"), std::string::npos) << treeLines[0];
    boxes.messages.clear();

    logAt = zvtest::ReadFile(logFile).size();
    const website::RunResult site = RunSite(cn, docs, 2);
    const std::string siteLog = zvtest::ReadFile(logFile).substr(logAt);
    EXPECT_TRUE(site.bWrote);
    // However many pages and lists met them.
    EXPECT_EQ(site.nErrors, 1) << siteLog;
    const std::vector<std::string> siteLines = notRead(siteLog, "website");
    ASSERT_EQ(siteLines.size(), 1u) << siteLog;
    EXPECT_EQ(siteLines[0].rfind("1 row(s)", 0), 0u) << siteLines[0];
    EXPECT_EQ(siteLines[0].find("first:"), std::string::npos) << siteLines[0];

    logAt = zvtest::ReadFile(logFile).size();
    const worddoc::RunResult word = RunWord(cn, docs);
    EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
    EXPECT_GT(word.nUnreadable, 0);
    const std::string all = treeLog + siteLog + zvtest::ReadFile(logFile).substr(logAt);
    // No key stands for them: neither a key that was read nor the least one.
    EXPECT_EQ(all.find(std::to_string(INT64_MIN)), std::string::npos) << all;
}

// What the rule leaves out is in no other row's words either, and a file of
// no known type lists what it includes in both runs: a procedure's syntax
// names the parameters its page and section list, and no other; a file of
// type 0 that includes a file but holds no element the rule documents gets
// its list of includes in the Word document as on its website page.
TEST_F(CraftedRows, ASyntaxNamesTheListedParametersAndAnUnknownFileListsItsIncludesInBoth) {
    zvtest::TempDir docs;
    const store::Project project = CopyIn(docs);
    const std::string included = "included-by-readme.asp";
    {
        db::Connection cn;
        project.Open(cn);
        cn.Execute("UPDATE [FileProcedureParams] SET [PKID]=-1 WHERE [Parametername]='qty'");
        cn.Execute("UPDATE [FileStructure] SET [AnalyzeAsType]=0 WHERE [FileName]='README'");
        cn.Execute(
            "INSERT INTO [FileIncludes] ([SiteID], [tblFileStructureID], [IncludeFileID], [RelationalURL], "
            "[AnalyzeContainerFileAs], [AnalyzeRelationalFileAs]) SELECT ?, [PKID], 0, ?, 0, 0 "
            "FROM [FileStructure] WHERE [FileName]='README'",
            {siteId, included});
    }
    db::Connection cn;
    project.Open(cn);
    const website::RunResult site = RunSite(cn, docs, 2);
    EXPECT_TRUE(site.bWrote);
    EXPECT_EQ(site.nErrors, 1);  // the parameter
    std::string pages;
    for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML"))
        if (e.path().extension() == ".htm") pages += zvtest::ReadFile(e.path().string());
    EXPECT_NE(pages.find("ShowCart(<i>id</i>)"), std::string::npos);
    EXPECT_EQ(pages.find("qty"), std::string::npos);
    EXPECT_NE(pages.find(included), std::string::npos);

    const worddoc::RunResult word = RunWord(cn, docs);
    EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(word.nLeftOut, 1);
    const std::string xml = zvtest::ReadPart(word.sDocFile, "word/document.xml");
    bool syntax = false;
    for (const zvtest::Para& p : zvtest::BodyParagraphs(xml)) syntax = syntax || p.text == "ShowCart(id)";
    EXPECT_TRUE(syntax);
    EXPECT_EQ(xml.find("qty"), std::string::npos);
    EXPECT_NE(xml.find(included), std::string::npos);
}

// A picture a description shows that no output can show, in a description
// many pages show: an included file's (in the list of every page that
// includes it, and on its own page) and a procedure's (in its file's list
// and on its own page). Each stands as its words everywhere, and is one
// error of the website and one missing picture of the document, logged once
// a run under the element whose descriptions hold it, also where its long
// description names it again, twice.
TEST_F(CraftedRows, AMissingPictureIsOneErrorLoggedOnceUnderTheElementThatHoldsIt) {
    zvtest::TempDir docs;
    db::Connection cn;
    const store::Project project = OpenCopyIn(docs, cn);
    auto keyOf = [&](const char* sql) { return cn.OpenRecordset(sql).Field(0).AsText(); };
    const std::string menu = keyOf("SELECT PKID FROM FileStructure WHERE FileName='menu.inc.asp'");
    const std::string drawMenu = keyOf("SELECT PKID FROM FileProcedures WHERE ProcedureName='DrawMenu'");
    // Three more pages include the menu.
    cn.Execute(
        "INSERT INTO FileIncludes (SiteID, tblFileStructureID, IncludeFileID, RelationalURL, "
        "AnalyzeContainerFileAs, "
        "AnalyzeRelationalFileAs) SELECT SiteID, PKID, ?, 'lib/menu.inc.asp', 1, 1 FROM FileStructure "
        "WHERE FileName IN ('leaf.htm', 'page.htm', 'longnames.asp') OR FileName LIKE 'LongFile%'",
        {menu});
    ASSERT_EQ(
        cn.OpenRecordset("SELECT COUNT(*) FROM FileIncludes WHERE IncludeFileID=?", {menu}).Field(0).AsLong(),
        4);
    cn.Execute(
        "UPDATE FileStructure SET ShortDescription='The menu <img src=\"nope.gif\">', Description='<p>Its "
        "<img src=\"nope.gif\"> and <img src=\"./nope.gif\"></p>' WHERE PKID=?",
        {menu});
    cn.Execute(
        "UPDATE FileProcedures SET ShortDescription='Draws <img src=\"gone.gif\">', Description='<p><img "
        "src=\"gone.gif\"><img src=\"gone.gif\"></p>' WHERE PKID=?",
        {drawMenu});
    const std::string logFile = modMain::GetErrorLogFileName();
    auto told = [&](const std::string& log, const std::string& owner) {
        return zvtest::Occurrences(log, " - " + owner + ": ");
    };

    std::string before = zvtest::ReadFile(logFile);
    const website::RunResult site = RunSite(cn, docs, 3);
    EXPECT_TRUE(site.bWrote);
    EXPECT_EQ(site.nErrors, 2);
    std::string added = zvtest::ReadFile(logFile).substr(before.size());
    EXPECT_EQ(told(added, "FileStructure " + menu), 1u) << added;
    EXPECT_EQ(told(added, "FileProcedures " + drawMenu), 1u) << added;
    long marks = 0;
    for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML"))
        if (e.path().extension() == ".htm")
            marks += long(zvtest::Occurrences(zvtest::ReadFile(e.path().string()), store::kPictureMissing));
    EXPECT_EQ(marks, 4 + 1 + 2 + 2 + 2)
        << "four including pages and the menu's own, the procedure's two, and each long description's two";

    before = zvtest::ReadFile(logFile);
    const worddoc::RunResult word = RunWord(cn, docs);
    EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(word.nMissingPictures, 2);
    added = zvtest::ReadFile(logFile).substr(before.size());
    EXPECT_EQ(told(added, "FileStructure " + menu), 1u) << added;
    EXPECT_EQ(told(added, "FileProcedures " + drawMenu), 1u) << added;
    EXPECT_EQ(
        zvtest::Occurrences(zvtest::ReadPart(word.sDocFile, "word/document.xml"), store::kPictureMissing),
        4u + 1 + 2 + 2 + 2);
    EXPECT_TRUE(boxes.messages.empty());
}

// A footer made to be multiplied by every page and section: cut to the
// footer's bounds once per run (one log line each), counted among what the
// run could not write whole (one error of the website, a line of the Word
// run's end text), and what is left is written everywhere it was.
TEST_F(CraftedRows, AFooterBeyondItsBoundsIsCutOnceAndWrittenCutEverywhere) {
    std::string text(5 * 1024 * 1024, 'f');
    for (size_t i = 0; i < text.size(); i += 80) text[i] = ' ';
    std::string nested = "footertop";
    for (int i = 0; i < 20000; ++i) nested += "<ul><li>";
    nested += "deepest";
    struct Bomb {
        const char* what;
        std::string footer;
        const char* cut;       // what the log says was cut
        const char* survives;  // a text every page and section still holds
    };
    const Bomb bombs[] = {
        {"5 MB of text", text, "bytes beyond 4096", " fffff"},
        {"lists nested 20,000 deep", nested, "start tags deeper than 8 levels", "footertop"},
    };
    for (const Bomb& b : bombs) {
        SCOPED_TRACE(b.what);
        zvtest::TempDir docs;
        db::Connection cn;
        const store::Project project = OpenCopyIn(docs, cn);
        const std::string logFile = modMain::GetErrorLogFileName();
        const std::string line = "FilterFooter: 6 - The text of the footer exceeds what a footer";

        ASSERT_TRUE(
            modOptions::SetExtendedOption(cn, "DocumentationFooterText", "a footer within its bounds"));
        const int errorsWithin = RunSite(cn, docs, 2).nErrors;
        EXPECT_FALSE(RunWord(cn, docs).bFooterCut);
        ASSERT_TRUE(modOptions::SetExtendedOption(cn, "DocumentationFooterText", b.footer));
        size_t logged = zvtest::Occurrences(zvtest::ReadFile(logFile), line);

        const website::RunResult site = RunSite(cn, docs, 2);
        EXPECT_TRUE(site.bWrote);
        EXPECT_EQ(site.nErrors, errorsWithin + 1);
        std::string log = zvtest::ReadFile(logFile);
        EXPECT_EQ(zvtest::Occurrences(log, line), logged + 1);
        EXPECT_NE(log.rfind(b.cut), std::string::npos);
        logged = zvtest::Occurrences(log, line);
        // Each page holds the footer as cut: a few kilobytes more at most.
        size_t pages = 0;
        for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML")) {
            const std::string name = e.path().filename().string();
            if (name.rfind("zv", 0) != 0 || e.path().extension() != ".htm") continue;
            ++pages;
            const std::string page = zvtest::ReadFile(e.path().string());
            EXPECT_LT(page.size(), 64u * 1024) << name;
            EXPECT_NE(page.find(b.survives), std::string::npos) << name;
        }
        EXPECT_GT(pages, 10u);

        const worddoc::RunResult word = RunWord(cn, docs);
        EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
        EXPECT_TRUE(word.bFooterCut);
        EXPECT_NE(word.sEndText.find("the footer was cut to what a footer holds"), std::string::npos)
            << word.sEndText;
        log = zvtest::ReadFile(logFile);
        EXPECT_EQ(zvtest::Occurrences(log, line), logged + 1) << "once per run, not once per section";
        EXPECT_LT(zvtest::ReadPart(word.sDocFile, "word/document.xml").size(), 1024u * 1024);
    }
}

// The pages' links to other pages of the site (an included file's, the
// tree's): each reaches a page the run wrote. A row the run leaves out has
// no page, so no page links to it, wherever its parent lies.
TEST_F(CraftedRows, NoPageLinksToARowTheRunLeftOut) {
    // The relative links to pages in every page written, and those of them
    // that reach no file.
    auto links = [](const std::string& html, size_t& all, std::vector<std::string>& broken) {
        for (const auto& e : fs::recursive_directory_iterator(html)) {
            if (e.path().extension() != ".htm") continue;
            const std::string page = zvtest::ReadFile(e.path().string());
            for (size_t at = page.find("href=\""); at != std::string::npos;
                 at = page.find("href=\"", at + 1)) {
                const size_t from = at + 6, to = page.find('"', from);
                std::string href = page.substr(from, to - from);
                href = href.substr(0, href.find_first_of("#?"));
                if (href.find(':') != std::string::npos || href.size() < 4 ||
                    href.compare(href.size() - 4, 4, ".htm") != 0)
                    continue;
                ++all;
                std::string file;  // the %XX escapes decoded
                for (size_t i = 0; i < href.size(); ++i)
                    if (href[i] == '%' && i + 2 < href.size()) {
                        file += char(std::stoi(href.substr(i + 1, 2), nullptr, 16));
                        i += 2;
                    } else {
                        file += href[i];
                    }
                if (!fs::exists(e.path().parent_path() / file))
                    broken.push_back(fs::relative(e.path(), html).string() + " -> " + href);
            }
        }
    };
    struct Case {
        const char* what;
        const char* sql;      // "" for the pristine project
        const char* unnamed;  // what no page or folder script names: the left-out row's page
    };
    const Case cases[] = {
        {"the pristine project", "", "zv5000000000_"},
        {"an included file made a second root",
         "UPDATE FileStructure SET ParentID=0 WHERE FileName='menu.inc.asp'", "_menu.inc.htm"},
        {"an included file below a file of an excluded type",
         "UPDATE FileStructure SET ParentID=(SELECT PKID FROM FileStructure WHERE FileName='notes.tmp') "
         "WHERE FileName='menu.inc.asp'",
         "_menu.inc.htm"},
        {"an included file excluded in its own row",
         "UPDATE FileStructure SET AnalyzeAsType=-1 WHERE FileName='menu.inc.asp'", "_menu.inc.htm"},
        {"a file in a folder, its key beyond what a row holds",
         "UPDATE FileStructure SET PKID=5000000000 WHERE FileName='README'", "zv5000000000_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir docs;
        db::Connection cn;
        const store::Project project = OpenCopyIn(docs, cn);
        if (*c.sql) cn.Execute(c.sql);
        const website::RunResult r = RunSite(cn, docs, 2);
        EXPECT_TRUE(r.bWrote);
        EXPECT_EQ(r.nErrors > 0, *c.sql != 0);
        size_t all = 0;
        std::vector<std::string> broken;
        links(docs.Path() + "HTML", all, broken);
        EXPECT_GT(all, 10u);
        EXPECT_TRUE(broken.empty()) << broken.size() << " broken, first: " << broken.front();
        for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML")) {
            if (e.is_regular_file() && (e.path().extension() == ".htm" || e.path().extension() == ".js")) {
                EXPECT_EQ(zvtest::ReadFile(e.path().string()).find(c.unnamed), std::string::npos) << e.path();
            }
        }
    }
}

// Every row any connection of this process reads, counted while `on`.
std::atomic<long long> gRowsRead{0};
int CountRow(unsigned, void*, void*, void*) {
    ++gRowsRead;
    return 0;
}
int TraceRows(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_ROW, CountRow, nullptr);
    return SQLITE_OK;
}
struct RowsRead {
    RowsRead() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(TraceRows)); }
    ~RowsRead() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(TraceRows)); }
};

// The root whose row lost its key is found by reading the whole scan: a run
// does so a few times, not once for each page, so a project damaged so
// reads about the rows an intact one reads (a thousand pages more than the
// fixture's make the difference plain: a read of the scan for each page
// costs some 200 times as many).
TEST_F(CraftedRows, ARunFindsADamagedRootOnceNotForEachPage) {
    auto rowsRead = [&](bool damaged) {
        zvtest::TempDir docs;
        db::Connection cn;
        const store::Project project = OpenCopyIn(docs, cn);
        cn.Execute(
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
            "INSERT INTO FileStructure (SiteID, FileName, FileExt, ParentID, IsFolder, FolderLevel, "
            "AnalyzeAsType) "
            "SELECT ?, 'f' || n || '.txt', 'TXT', (SELECT PKID FROM FileStructure WHERE FileName='lib'), 0, "
            "2, 0 "
            "FROM c",
            {siteId});
        if (damaged) cn.Execute(zvtest::InTheRootsRow("PKID=-1"));
        cn.Close();
        RowsRead trace;
        project.Open(cn);
        gRowsRead = 0;
        const website::RunResult r = RunSite(cn, docs, 2);
        EXPECT_TRUE(r.bWrote);
        EXPECT_EQ(r.nErrors, 0);
        return gRowsRead.load();
    };
    const long long intact = rowsRead(false), damaged = rowsRead(true);
    EXPECT_GT(intact, 1000);
    EXPECT_LT(damaged, intact * 2) << intact;
}

// A chain of folders 100,000 deep below the site's third level (far deeper
// than a walk that recursed per level could go), and the same chain closed
// into a loop. The tree, the website and the document each end, the runs in
// a child process whose address space is bounded: what lies below the
// deepest level, or out of any root's reach, is left out and named once.
TEST_F(CraftedRows, AChainOfFoldersDeeperThanAnyPathEndsEveryRunWithinBoundedMemory) {
    constexpr long kChain = 100000, kFiles = 1000;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "closed into a loop" : "from the root down");
        zvtest::TempDir docs;
        const store::Project project = CopyIn(docs);
        const std::string logFile = modMain::GetErrorLogFileName();
        {
            db::Connection cn;
            project.Open(cn);
            const db::Value deeper =
                cn.OpenRecordset("SELECT PKID FROM FileStructure WHERE FileName='deeper'").Field(0);
            // Row n is the parent of row n + 1; the first hangs below
            // "deeper" (level 3), or below the last, closing the loop.
            cn.Execute(
                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < ?) "
                "INSERT INTO FileStructure (PKID, SiteID, FileName, ParentID, IsFolder, FolderLevel, "
                "AnalyzeAsType, RelationalURL) SELECT 5000000 + n, ?, 'a', "
                "CASE n WHEN 1 THEN ? ELSE 4999999 + n END, -1, 3 + n, 0, 'lib/' FROM c",
                {kChain, siteId, loop ? db::Value(5000000 + kChain) : deeper});
            // And many files in one folder 200 levels down the chain: each
            // of their lines in its folder's script costs the same as at
            // the top.
            if (!loop)
                cn.Execute(
                    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < ?) "
                    "INSERT INTO FileStructure (PKID, SiteID, FileName, FileExt, ParentID, IsFolder, "
                    "FolderLevel, "
                    "AnalyzeAsType) SELECT 6000000 + n, ?, 'f' || n || '.txt', 'TXT', 5000200, 0, 204, 0 "
                    "FROM c",
                    {kFiles, siteId});
            sitetree::SiteNodes::Read(cn, siteId);
        }
        // The tree shows the chain to level 2048 (loop: none of it).
        const long treeLeft = loop ? kChain : kChain - (sitetree::kMaxFolderDepth - 3);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(
            boxes.messages[0].text.rfind(std::to_string(treeLeft) + " rows of the project are not shown", 0),
            0u)
            << boxes.messages[0].text;
        boxes.messages.clear();

        const std::string results = docs.Path() + "results";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A run that kept a path per folder, or a way back per level and
            // page, grew past this long before its end. (The sanitizer build
            // has no room under any such bound.)
            struct rlimit limit {
                1024L << 20, 1024L << 20
            };
            if (!zv::kAddressSanitizer) ::setrlimit(RLIMIT_AS, &limit);
            db::Connection cn;
            project.Open(cn);
            const website::RunResult site = RunSite(cn, docs, 2);
            const worddoc::RunResult word = RunWord(cn, docs);
            std::ofstream(results) << site.bWrote << ' ' << site.nErrors << ' ' << int(word.outcome) << ' '
                                   << word.nLeftOut << '\n';
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::istringstream in(zvtest::ReadFile(results));
        bool wrote = false;
        long siteErrors = -1, wordLeft = -1;
        int outcome = -1;
        in >> wrote >> siteErrors >> outcome >> wordLeft;
        EXPECT_TRUE(wrote);
        // The website leaves out what lies too deep for a path of its own
        // folders (sooner than the tree), each row once, in one log line.
        if (loop) {
            EXPECT_EQ(siteErrors, kChain);
        } else {
            EXPECT_GE(siteErrors, treeLeft);
            EXPECT_LT(siteErrors, kChain);
        }
        const std::string log = zvtest::ReadFile(logFile);
        EXPECT_EQ(zvtest::Occurrences(
                      log, std::to_string(siteErrors) + " row(s) of FileStructure left out of the website"),
                  1u);
        if (!loop) {
            uintmax_t script = 0;
            for (const auto& e : fs::recursive_directory_iterator(docs.Path() + "HTML"))
                if (e.path().filename() == "zvfolderindex.js") script = std::max(script, e.file_size());
            EXPECT_GT(script, uintmax_t(kFiles) * 100);
            EXPECT_LT(script, uintmax_t(kFiles) * 1024);
        }
        // The document leaves out the rows the tree leaves out, the loop as
        // the rows too deep, each counted and named once.
        EXPECT_EQ(outcome, int(worddoc::Outcome::Created));
        EXPECT_EQ(wordLeft, treeLeft);
        EXPECT_EQ(zvtest::Occurrences(
                      log, std::to_string(treeLeft) + " row(s) of FileStructure left out of the document"),
                  1u);
    }
}

}  // namespace
