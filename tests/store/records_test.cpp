// Element records and the collections that load them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/store/elements/collections.h"
#include "app/store/elements/rowwalk.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/store/storetest.h"

namespace {

TEST(Records, NewRecordsAreEmptyAndValuesFillInOrder) {
    const clsHref empty;
    EXPECT_EQ(empty.sHREFPKID(), 0);
    EXPECT_EQ(empty.sHrefHREF(), "");
    const clsHref href(-4, 9, "", "p=1", -1, 0, "", "full");
    EXPECT_EQ(href.sHREFPKID(), -4);
    EXPECT_EQ(href.sHREFFileStructureID(), 9);
    EXPECT_EQ(href.sHrefHREF(), "");
    EXPECT_EQ(href.sHrefParams(), "p=1");
    EXPECT_EQ(href.sHrefType(), -1);
    EXPECT_EQ(href.sHrefProcedureID(), 0);
    EXPECT_EQ(href.sHREFFullDescription(), "full");

    zvtest::MessageRecorder messages;
    const clsIncludeFile inc(1, 2, "inc/a.inc", "17", "short", "a.inc", "inc/", 2);
    EXPECT_EQ(inc.PKID(), 1);
    EXPECT_EQ(inc.FileStructureID(), 2);
    EXPECT_EQ(inc.RelationalURL(), "inc/a.inc");
    EXPECT_EQ(inc.IncludeFileID(), 17);
    EXPECT_EQ(inc.ShortDescription(), "short");
    EXPECT_EQ(inc.IncludedFilename(), "a.inc");
    EXPECT_EQ(inc.IncludedFileRelURL(), "inc/");
    EXPECT_EQ(inc.AnalyzeTypeOfRelationalURL(), 2);
    EXPECT_TRUE(messages.messages.empty());

    // A key text that is no 32-bit whole number costs that key only: it is
    // logged without a box and read as an unresolved include's (0).
    for (const char* bad : {"x17", "1.5", "", "4294967296"}) {
        SCOPED_TRACE(bad);
        messages.messages.clear();
        const std::string logFile = modMain::GetErrorLogFileName();
        const std::string before = zvtest::ReadFile(logFile);
        const clsIncludeFile r(5, 6, "b.inc", bad, "s", "n", "u/", 1);
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(
            zvtest::Occurrences(zvtest::ReadFile(logFile).substr(before.size()),
                                std::string("FileIncludes row 5, the included file's key '") + bad + "'"),
            1u);
        EXPECT_EQ(r.PKID(), 5);
        EXPECT_EQ(r.FileStructureID(), 6);
        EXPECT_EQ(r.RelationalURL(), "b.inc");
        EXPECT_EQ(r.IncludeFileID(), 0);
        EXPECT_EQ(r.ShortDescription(), "s");
        EXPECT_EQ(r.IncludedFilename(), "n");
        EXPECT_EQ(r.IncludedFileRelURL(), "u/");
        EXPECT_EQ(r.AnalyzeTypeOfRelationalURL(), 1);
    }
    const clsIncludeFile zero(1, 1, "", "0", "", "", "", -1);
    EXPECT_EQ(zero.IncludeFileID(), 0);
    EXPECT_EQ(zero.AnalyzeTypeOfRelationalURL(), -1);
}

class CollectionTest : public zvtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cn.OpenFile(modDBFunctions::CreateProjectDatabase(dir_.Path()));
        // The error log goes to a folder of its own, so a test can read it;
        // what earlier tests of the process wrote there is not this test's.
        zv::SetProgramFolder(logDir_.Path());
        logStart_ = zvtest::ReadFile(modMain::GetErrorLogFileName()).size();
    }
    void TearDown() override {
        zv::SetProgramFolder("");
        StoreTest::TearDown();
    }
    // The entries of the error log, without its header lines.
    std::vector<std::string> LogEntries() {
        std::vector<std::string> entries;
        std::string text = zvtest::ReadFile(modMain::GetErrorLogFileName());
        text.erase(0, std::min(logStart_, text.size()));
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
            if (!line.empty() && line[0] != '#') entries.push_back(line);
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return entries;
    }
    bool LogNames(const std::string& module, const std::string& procedure) {
        for (const std::string& e : LogEntries())
            if (e.find(" " + module + ", " + procedure + ": ") != std::string::npos) return true;
        return false;
    }
    db::Connection cn;
    zvtest::TempDir logDir_;
    std::size_t logStart_ = 0;
};

TEST_F(CollectionTest, NeverLoadedAndEmptyParent) {
    clsProcedures procs;
    EXPECT_EQ(procs.Count(), 0);
    EXPECT_EQ(procs.Item(1), nullptr);
    EXPECT_EQ(procs.NewEnum(), nullptr);
    procs.SetupProcedures(cn, 42);
    EXPECT_EQ(procs.Count(), 0);
    EXPECT_EQ(procs.Item(1), nullptr);
    ASSERT_NE(procs.NewEnum(), nullptr);
    EXPECT_TRUE(procs.NewEnum()->empty());
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(CollectionTest, RowsComeInKeyOrderAndPositionsOutsideGiveNothing) {
    cn.Execute(
        "INSERT INTO [FileProcedures] ([PKID], [tblFileStructureID], [ProcedureName], "
        "[ProcedureType]) VALUES (7, 1, 'Seven', 'Sub'), (3, 1, 'Three', 'Function'), "
        "(4, 2, 'Other file', 'Sub'), (5, 1, 'Five', 'Sub')");
    clsProcedures procs;
    procs.SetupProcedures(cn, 1);
    ASSERT_EQ(procs.Count(), 3);
    EXPECT_EQ(procs.Item(1)->PKID(), 3);
    EXPECT_EQ(procs.Item(2)->PKID(), 5);
    EXPECT_EQ(procs.Item(3)->PKID(), 7);
    EXPECT_EQ(procs.Item(2)->ProcedureName(), "Five");
    EXPECT_EQ(procs.Item(1)->ProcedureType(), "Function");
    EXPECT_EQ(procs.Item(0), nullptr);
    EXPECT_EQ(procs.Item(-1), nullptr);
    EXPECT_EQ(procs.Item(4), nullptr);
    std::vector<long> keys;
    for (const auto& p : procs) keys.push_back(p->PKID());
    EXPECT_EQ(keys, (std::vector<long>{3, 5, 7}));

    // A second parent replaces the records; one taken before stays as it was.
    auto kept = procs.Item(1);
    procs.SetupProcedures(cn, 2);
    ASSERT_EQ(procs.Count(), 1);
    EXPECT_EQ(procs.Item(1)->ProcedureName(), "Other file");
    EXPECT_EQ(kept->ProcedureName(), "Three");
    procs.Clear();
    EXPECT_EQ(procs.Count(), 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(CollectionTest, EachLoaderMapsItsColumns) {
    cn.Execute(
        "INSERT INTO [FileProcedureParams] ([tblFileProceduresID], [Parametername], [Description]) "
        "VALUES (1, 'id', 'the key');"
        "INSERT INTO [FileRedirects] ([tblFileStructureID], [RelationalURL], [RedirectParams], "
        "[ShortDescription], [Description]) VALUES (1, 'b.asp', 'x=1', 'to b', 'full b');"
        "INSERT INTO [FileHRefs] ([tblFileStructureID], [HRef], [HRefParams], [HRefType], "
        "[HRefProcedureID], [ShortDescription], [Description]) "
        "VALUES (1, 'c.asp', 'y=2', 1, -1, 'to c', 'full c');"
        "INSERT INTO [FilePosts] ([tblFileStructureID], [RelationalURL], [PostParams], [FormName], "
        "[FormID], [FormMethod], [ShortDescription], [Description]) "
        "VALUES (1, 'save.asp', 'name', 'f', 'fid', 'POST', 'saves', 'full f');"
        "INSERT INTO [Databasetables] ([tblFileStructureID], [TableName], [ShortDescription], "
        "[Description]) VALUES (1, 'Orders', 'orders', 'full o');"
        "INSERT INTO [DatabaseFields] ([tblDatabaseTablesID], [FieldName], [FieldType], "
        "[FieldSize], [ShortDescription], [Description]) "
        "VALUES (1, 'Qty', 'Long', '4', 'how many', 'full q')");

    clsParameters params;
    params.Setuparams(cn, 1);
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Item(1)->Parametername(), "id");
    EXPECT_EQ(params.Item(1)->Description(), "the key");

    clsRedirects redirs;
    redirs.SetupRedirects(cn, 1);
    ASSERT_EQ(redirs.Count(), 1);
    auto r = redirs.Item(1);
    EXPECT_EQ(r->FileStructureID(), 1);
    EXPECT_EQ(r->RelationalURL(), "b.asp");
    EXPECT_EQ(r->Params(), "x=1");
    EXPECT_EQ(r->ShortDescription(), "to b");
    EXPECT_EQ(r->FullDescription(), "full b");

    clsHRefs hrefs;
    hrefs.SetupHREFs(cn, 1);
    ASSERT_EQ(hrefs.Count(), 1);
    auto h = hrefs.Item(1);
    EXPECT_EQ(h->sHrefHREF(), "c.asp");
    EXPECT_EQ(h->sHrefParams(), "y=2");
    EXPECT_EQ(h->sHrefType(), 1);
    EXPECT_EQ(h->sHrefProcedureID(), -1);
    EXPECT_EQ(h->sHREFShortDescription(), "to c");
    EXPECT_EQ(h->sHREFFullDescription(), "full c");

    clsPosts posts;
    posts.SetupPosts(cn, 1);
    ASSERT_EQ(posts.Count(), 1);
    auto p = posts.Item(1);
    EXPECT_EQ(p->RelationalURL(), "save.asp");
    EXPECT_EQ(p->Params(), "name");
    EXPECT_EQ(p->FormName(), "f");
    EXPECT_EQ(p->FormID(), "fid");
    EXPECT_EQ(p->FormMethod(), "POST");
    EXPECT_EQ(p->ShortDescription(), "saves");
    EXPECT_EQ(p->FullDescription(), "full f");

    clsTables tables;
    tables.SetupTables(cn, 1);
    ASSERT_EQ(tables.Count(), 1);
    EXPECT_EQ(tables.Item(1)->TableName(), "Orders");
    EXPECT_EQ(tables.Item(1)->FullDescription(), "full o");

    clsFields fields;
    fields.SetupFields(cn, 1);
    ASSERT_EQ(fields.Count(), 1);
    auto f = fields.Item(1);
    EXPECT_EQ(f->TableID(), 1);
    EXPECT_EQ(f->FieldName(), "Qty");
    EXPECT_EQ(f->FieldType(), "Long");
    EXPECT_EQ(f->FieldSize(), "4");
    EXPECT_EQ(f->ShortDescription(), "how many");
    EXPECT_EQ(f->FullDescription(), "full q");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(CollectionTest, SystemTablesAreSkipped) {
    for (const char* name : {"MSysObjects", "Orders", "msysaces", "MSYS", "MSY", "XMSysObjects"})
        cn.Execute("INSERT INTO [Databasetables] ([tblFileStructureID], [TableName]) VALUES (3, ?)", {name});
    clsTables tables;
    tables.SetupTables(cn, 3);
    std::vector<std::string> names;
    for (const auto& t : tables) names.push_back(t->TableName());
    EXPECT_EQ(names, (std::vector<std::string>{"Orders", "MSYS", "MSY", "XMSysObjects"}));
    EXPECT_EQ(tables.Count(), 4);
}

// A Null in any column, or a value of the wrong type, costs that value only:
// it reads as "" or 0, no box is shown, and every other row is read.
TEST_F(CollectionTest, ANullOrAWrongValueInAnyColumnCostsThatValueOnly) {
    struct Loader {
        const char* table;
        const char* parent;
        std::vector<std::pair<const char*, const char*>> columns;  // every column a record reads but the key
        std::function<long(db::Connection&, long)> load;           // Count after loading
    };
    const Loader loaders[] = {
        {"FileProcedureParams",
         "tblFileProceduresID",
         {{"Parametername", "'p'"}, {"Description", "'d'"}},
         [](db::Connection& c, long k) {
             clsParameters x;
             x.Setuparams(c, k);
             return x.Count();
         }},
        {"FileProcedures",
         "tblFileStructureID",
         {{"ProcedureName", "'p'"}, {"ProcedureType", "'Sub'"}, {"ShortDescription", "'s'"}},
         [](db::Connection& c, long k) {
             clsProcedures x;
             x.SetupProcedures(c, k);
             return x.Count();
         }},
        {"FileRedirects",
         "tblFileStructureID",
         {{"RelationalURL", "'r'"}, {"RedirectParams", "'x=1'"}},
         [](db::Connection& c, long k) {
             clsRedirects x;
             x.SetupRedirects(c, k);
             return x.Count();
         }},
        {"FileHRefs",
         "tblFileStructureID",
         {{"HRef", "'h'"}, {"HRefType", "0"}, {"HRefProcedureID", "0"}, {"HRefParams", "'a=b'"}},
         [](db::Connection& c, long k) {
             clsHRefs x;
             x.SetupHREFs(c, k);
             return x.Count();
         }},
        {"FilePosts",
         "tblFileStructureID",
         {{"FormName", "'f'"}, {"RelationalURL", "'save.asp'"}},
         [](db::Connection& c, long k) {
             clsPosts x;
             x.SetupPosts(c, k);
             return x.Count();
         }},
        {"Databasetables",
         "tblFileStructureID",
         {{"TableName", "'t'"}},
         [](db::Connection& c, long k) {
             clsTables x;
             x.SetupTables(c, k);
             return x.Count();
         }},
        {"DatabaseFields",
         "tblDatabaseTablesID",
         {{"FieldName", "'f'"}, {"FieldType", "'Text'"}, {"FieldSize", "'50'"}},
         [](db::Connection& c, long k) {
             clsFields x;
             x.SetupFields(c, k);
             return x.Count();
         }},
        {"FileIncludes",
         "tblFileStructureID",
         {{"IncludeFileID", "0"}, {"RelationalURL", "'i.inc'"}, {"AnalyzeRelationalFileAs", "1"}},
         [](db::Connection& c, long k) {
             clsIncludeFiles x;
             x.SetupIncludeFiles(c, k);
             return x.Count();
         }},
    };
    // Values of the wrong type are read as Null, as the program's
    // connections read them. Many rows: written without waiting for the disk.
    cn.SetBadValueHandler([](const db::BadValue&) {});
    cn.Execute("PRAGMA synchronous=OFF");
    long parent = 100;
    for (const Loader& l : loaders) {
        SCOPED_TRACE(l.table);
        // Every column Null but the parent's key: a record all the same.
        cn.Execute(std::string("INSERT INTO [") + l.table + "] ([" + l.parent + "]) VALUES (" +
                   std::to_string(++parent) + ")");
        EXPECT_EQ(l.load(cn, parent), 1);
        // Three rows, the middle one Null (or text) in one column: three
        // records.
        for (const auto& [column, unused] : l.columns) {
            for (const char* bad : {"NULL", "'abc'"}) {
                SCOPED_TRACE(std::string(column) + " " + bad);
                ++parent;
                for (int row = 0; row < 3; ++row) {
                    std::string cols = std::string("[") + l.parent + "]", vals = std::to_string(parent);
                    for (const auto& [c, v] : l.columns)
                        cols += std::string(", [") + c + "]",
                            vals += std::string(", ") + (row == 1 && c == column ? bad : v);
                    cn.Execute(std::string("INSERT INTO [") + l.table + "] (" + cols + ") VALUES (" + vals +
                               ")");
                }
                EXPECT_EQ(l.load(cn, parent), 3);
            }
        }
    }
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_TRUE(LogEntries().empty());

    // What the records hold in place of a Null, or of text in a number's
    // column: "" and 0.
    cn.Execute(
        "INSERT INTO [FileHRefs] ([tblFileStructureID], [HRef], [HRefType], [HRefProcedureID]) VALUES "
        "(1, 'a', 1, 7), (1, NULL, 'abc', NULL), (1, 'c', 1, 7)");
    clsHRefs hrefs;
    hrefs.SetupHREFs(cn, 1);
    ASSERT_EQ(hrefs.Count(), 3);
    EXPECT_EQ(hrefs.Item(2)->sHrefHREF(), "");
    EXPECT_EQ(hrefs.Item(2)->sHrefType(), 0);
    EXPECT_EQ(hrefs.Item(2)->sHrefProcedureID(), 0);
    EXPECT_EQ(hrefs.Item(3)->sHrefHREF(), "c");
    EXPECT_EQ(hrefs.Item(3)->sHrefType(), 1);
    EXPECT_EQ(hrefs.NotRead(), 0);
}

// Without a connection's handler a value of the wrong type cannot be read:
// its row is left out, counted and logged once with its key, and the rows
// after it are read.
TEST_F(CollectionTest, ARowThatCannotBeReadIsLeftOutCountedAndNamed) {
    cn.Execute(
        "INSERT INTO [FileHRefs] ([PKID], [tblFileStructureID], [HRef], [HRefType]) VALUES "
        "(1, 1, 'a', 0), (2, 1, 'b', 'abc'), (3, 1, 'c', 'def'), (4, 1, 'd', 0)");
    clsHRefs hrefs;
    hrefs.SetupHREFs(cn, 1);
    ASSERT_EQ(hrefs.Count(), 2);
    EXPECT_EQ(hrefs.Item(1)->sHrefHREF(), "a");
    EXPECT_EQ(hrefs.Item(2)->sHrefHREF(), "d");
    EXPECT_EQ(hrefs.NotRead(), 2);
    EXPECT_EQ(hrefs.NotReadKeys(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_TRUE(messages_.messages.empty());
    const std::vector<std::string> log = LogEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(
        log[0].find("clsHrefs, SetupHREFs: 13 - 2 row(s) of FileHRefs with tblFileStructureID 1 could not "
                    "be read and are left out (first: 2): Type mismatch"),
        std::string::npos)
        << log[0];
}

// Flipped bytes in one page of the file: the rows on that page are left out
// and counted by their keys, which the index still holds; every other row
// of the parent is read, those after the damaged page too.
TEST_F(CollectionTest, ADamagedPageOfTheFileCostsTheRowsOnItOnly) {
    cn.Execute(
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
        "INSERT INTO [FileProcedures] ([tblFileStructureID], [ProcedureName], [ProcedureType]) "
        "SELECT n % 3, 'Proc' || n || printf('%.60c', 'x'), 'Sub' FROM c");
    // A leaf page of the table half way through it.
    std::vector<long> leaves;
    for (db::Recordset rs = cn.OpenRecordset(
             "SELECT pageno FROM dbstat WHERE name='FileProcedures' AND pagetype='leaf' ORDER BY pageno");
         !rs.EOF_(); rs.MoveNext())
        leaves.push_back(long(rs.Field(0).AsLong()));
    ASSERT_GT(leaves.size(), 20u);
    const long page = leaves[leaves.size() / 2];
    const long pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
    clsProcedures before;
    before.SetupProcedures(cn, 1);
    ASSERT_EQ(before.Count(), 1000);
    const std::string path = cn.Path();
    cn.Close();
    ASSERT_TRUE(zvtest::FlipPageHead(path, page, pageSize));
    cn.OpenFile(path);
    clsProcedures procs;
    procs.SetupProcedures(cn, 1);
    ASSERT_GT(procs.NotRead(), 0);
    EXPECT_LT(procs.NotRead(), 40);
    EXPECT_EQ(procs.Count() + procs.NotRead(), 1000);
    // The records read are the rows before and after the damaged page.
    std::vector<std::int64_t> read;
    for (const auto& p : procs) read.push_back(p->PKID());
    EXPECT_GT(read.back(), procs.NotReadKeys().back());
    for (const std::int64_t key : procs.NotReadKeys())
        EXPECT_EQ(std::count(read.begin(), read.end(), key), 0) << key;
    EXPECT_TRUE(messages_.messages.empty());
    const std::vector<std::string> log = LogEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(std::to_string(procs.NotRead()) +
                          " row(s) of FileProcedures with tblFileStructureID 1 "
                          "could not be read and are left out (first: " +
                          std::to_string(procs.NotReadKeys().front()) + ")"),
              std::string::npos)
        << log[0];
}

TEST_F(CollectionTest, IncludesCarryTheIncludedFilesValues) {
    cn.Execute(
        "INSERT INTO [FileStructure] ([PKID], [FileName], [RelationalURL], "
        "[ShortDescription]) VALUES (20, 'menu.inc', 'inc/', 'the menu')");
    cn.Execute(
        "INSERT INTO [FileIncludes] ([tblFileStructureID], [IncludeFileID], "
        "[RelationalURL], [Description], [AnalyzeRelationalFileAs]) "
        "VALUES (5, 20, 'inc/menu.inc', 'not read', 1), (5, 0, 'gone.inc', NULL, -1)");
    clsIncludeFiles incs;
    incs.SetupIncludeFiles(cn, 5);
    ASSERT_EQ(incs.Count(), 2);
    auto a = incs.Item(1);
    EXPECT_EQ(a->IncludeFileID(), 20);
    EXPECT_EQ(a->FileStructureID(), 5);
    EXPECT_EQ(a->RelationalURL(), "inc/menu.inc");
    EXPECT_EQ(a->IncludedFilename(), "menu.inc");
    EXPECT_EQ(a->IncludedFileRelURL(), "inc/");
    EXPECT_EQ(a->ShortDescription(), "the menu");
    EXPECT_EQ(a->AnalyzeTypeOfRelationalURL(), 1);
    auto b = incs.Item(2);
    EXPECT_EQ(b->IncludeFileID(), 0);
    EXPECT_EQ(b->RelationalURL(), "gone.inc");
    EXPECT_EQ(b->IncludedFilename(), "");
    EXPECT_EQ(b->IncludedFileRelURL(), "");
    EXPECT_EQ(b->ShortDescription(), "");
    EXPECT_EQ(b->AnalyzeTypeOfRelationalURL(), -1);
    EXPECT_TRUE(messages_.messages.empty());

    // An include without a key, or with one no row can hold, reads as one
    // the scan could not resolve; a key no row can hold is logged with its
    // table, row and column. The include after them is read.
    cn.Execute(
        "INSERT INTO [FileIncludes] ([PKID], [tblFileStructureID], [IncludeFileID], "
        "[RelationalURL], [AnalyzeRelationalFileAs]) VALUES (10, 5, NULL, 'x.inc', 0), "
        "(11, 5, 2147483648, 'y.inc', 0), (12, 5, -1, 'z.inc', 0), (13, 5, 20, 'inc/menu.inc', 1)");
    incs.SetupIncludeFiles(cn, 5);
    ASSERT_EQ(incs.Count(), 6);
    for (long i : {3, 4, 5}) {
        EXPECT_EQ(incs.Item(i)->IncludeFileID(), 0);
        EXPECT_EQ(incs.Item(i)->IncludedFilename(), "");
    }
    EXPECT_EQ(incs.Item(4)->RelationalURL(), "y.inc");
    EXPECT_EQ(incs.Item(6)->IncludedFilename(), "menu.inc");
    EXPECT_TRUE(messages_.messages.empty());
    const std::vector<std::string> log = LogEntries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(
        log[0].find("FileIncludes row 11, column IncludeFileID: the value '2147483648' is no key a row can "
                    "hold; it is read as empty."),
        std::string::npos)
        << log[0];
    EXPECT_NE(log[1].find("FileIncludes row 12, column IncludeFileID: the value '-1'"), std::string::npos)
        << log[1];
}

// A closed connection reads nothing: the list is empty, what it could not
// read counts as one row (how many there were is not known), and the log
// says so once; whoever shows the list tells of it.
TEST_F(CollectionTest, ClosedConnectionLogsOnceAndLeavesAnEmptyList) {
    cn.Execute(
        "INSERT INTO [DatabaseFields] ([tblDatabaseTablesID], [FieldName], [FieldType], "
        "[FieldSize]) VALUES (1, 'a', 'Text', '50')");
    cn.Close();
    clsFields fields;
    fields.SetupFields(cn, 1);
    EXPECT_EQ(fields.Count(), 0);
    ASSERT_NE(fields.NewEnum(), nullptr);
    EXPECT_EQ(fields.NotRead(), 1);
    // No key stands for what was not read, and the log names none.
    EXPECT_TRUE(fields.NotReadKeys().empty());
    EXPECT_TRUE(fields.RestNotRead());
    EXPECT_TRUE(messages_.messages.empty());
    const std::vector<std::string> log = LogEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(LogNames("clsFields", "SetupFields"));
    EXPECT_EQ(log[0].find("first:"), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find(std::to_string(INT64_MIN)), std::string::npos) << log[0];
}

// Rows that cannot be walked on from one of them (its value fails the
// query): the rest is read by its keys where the keys can be read, and
// counted as one where they cannot, apart from the keys; a row that was read
// is never among those that were not.
TEST_F(CollectionTest, RowsPastOnesThatCannotBeWalkedAreReadByKeyOrCountedAsOne) {
    cn.Execute(
        "INSERT INTO [FileProcedures] ([PKID], [tblFileStructureID], [ProcedureName]) VALUES "
        "(1, 1, 'a'), (2, 1, 'b'), (3, 1, 'c'), (4, 1, 'd'), (5, 1, 'e')");
    // abs() of the least 64-bit number fails the step that meets it.
    auto rows = [](const char* failing) {
        return std::string(
                   "SELECT [PKID] FROM [FileProcedures] WHERE ([tblFileStructureID]=?) AND "
                   "(abs(CASE WHEN [PKID] IN (") +
               failing + ") THEN -9223372036854775807 - 1 ELSE 0 END) >= 0) ORDER BY [PKID]";
    };
    const std::string keys =
        "SELECT [PKID] FROM [FileProcedures] WHERE ([tblFileStructureID]=?) AND ([PKID]>?) ORDER BY [PKID]";
    const std::string noKeys = "SELECT [PKID] FROM [NoSuchTable] WHERE (?) AND ([PKID]>?)";
    struct Case {
        const char* what;
        const char* failing;  // the keys whose rows fail the rows query
        bool keysRead;
        const char* one;  // the row by its key ("PKID=?"): fails for these keys
        std::vector<std::int64_t> read, notReadKeys;
        long notRead;
    };
    const Case cases[] = {
        {"the third row, the keys read", "3", true, "3", {1, 2, 4, 5}, {3}, 1},
        {"the third row, no keys", "3", false, "3", {1, 2}, {}, 1},
        {"the first row, no keys", "1", false, "1", {}, {}, 1},
        {"the last row, no keys", "5", false, "5", {1, 2, 3, 4}, {}, 1},
        {"the second and fourth, the keys read", "2, 4", true, "2, 4", {1, 3, 5}, {2, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const store::RowWalk::Queries queries{
            rows(c.failing), c.keysRead ? keys : noKeys,
            "SELECT [PKID] FROM [FileProcedures] WHERE ([tblFileStructureID]=?) AND ([PKID]=?) AND "
            "(abs(CASE WHEN [PKID] IN (" +
                std::string(c.one) + ") THEN -9223372036854775807 - 1 ELSE 0 END) >= 0)"};
        store::RowWalk walk(cn, queries, {1L});
        std::vector<std::int64_t> read;
        while (walk.Next()) read.push_back(walk.Row()["PKID"].LongOrZero());
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(walk.NotReadKeys(), c.notReadKeys);
        EXPECT_EQ(walk.NotRead(), c.notRead);
        EXPECT_EQ(walk.RestNotRead(), !c.keysRead);
        for (const std::int64_t key : walk.NotReadKeys())
            EXPECT_EQ(std::count(read.begin(), read.end(), key), 0) << key;
        EXPECT_FALSE(walk.Why().empty());
    }
    EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
