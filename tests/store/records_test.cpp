// Element records and the collections that load them.
#include <gtest/gtest.h>

#include <functional>

#include "app/store/elements/collections.h"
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

    // A key text that is no 32-bit whole number: logged; the members from the
    // key on stay empty.
    for (const char* bad : {"x17", "1.5", "", "4294967296"}) {
        SCOPED_TRACE(bad);
        messages.messages.clear();
        const clsIncludeFile r(5, 6, "b.inc", bad, "s", "n", "u/", 1);
        EXPECT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(r.PKID(), 5);
        EXPECT_EQ(r.FileStructureID(), 6);
        EXPECT_EQ(r.RelationalURL(), "b.inc");
        EXPECT_EQ(r.IncludeFileID(), 0);
        EXPECT_EQ(r.ShortDescription(), "");
        EXPECT_EQ(r.AnalyzeTypeOfRelationalURL(), 0);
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
        // The error log goes to a folder of its own, so a test can read it.
        zv::SetProgramFolder(logDir_.Path());
    }
    void TearDown() override {
        zv::SetProgramFolder("");
        StoreTest::TearDown();
    }
    // The entries of the error log, without its header lines.
    std::vector<std::string> LogEntries() {
        std::vector<std::string> entries;
        std::string text = zvtest::ReadFile(modMain::GetErrorLogFileName());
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

TEST_F(CollectionTest, NullReadByTheEmptyRuleIsEmptyTextNullReadDirectlyEndsTheLoad) {
    cn.Execute(
        "INSERT INTO [FileProcedures] ([tblFileStructureID], [ProcedureName], "
        "[ProcedureType]) VALUES (1, 'p', 'Sub')");
    cn.Execute(
        "INSERT INTO [FileHRefs] ([tblFileStructureID], [HRef], [HRefType], "
        "[HRefProcedureID]) VALUES (1, 'a', 0, 0), (1, 'b', 0, 0), (1, NULL, 0, 0), "
        "(1, 'd', 0, 0)");
    cn.Execute(
        "INSERT INTO [FileProcedureParams] ([tblFileProceduresID], [Parametername], "
        "[Description]) VALUES (1, 'x', NULL)");

    clsProcedures procs;
    procs.SetupProcedures(cn, 1);
    ASSERT_EQ(procs.Count(), 1);
    EXPECT_EQ(procs.Item(1)->ShortDescription(), "");

    clsHRefs hrefs;
    hrefs.SetupHREFs(cn, 1);
    ASSERT_EQ(hrefs.Count(), 2);
    EXPECT_EQ(hrefs.Item(1)->sHREFFullDescription(), "");
    EXPECT_EQ(hrefs.Item(2)->sHrefHREF(), "b");
    EXPECT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(LogNames("clsHrefs", "SetupHREFs"));

    clsParameters params;
    params.Setuparams(cn, 1);
    EXPECT_EQ(params.Count(), 0);
    EXPECT_TRUE(LogNames("clsParameters", "Setuparams"));
    EXPECT_EQ(LogEntries().size(), 2u);
}

// Which columns may be Null: for every loader, a row whose every column read
// by the empty rule is Null still gives a record, and a Null in any column
// read directly ends that load with one logged error.
TEST_F(CollectionTest, EmptyRuleAndDirectColumnsOfEveryLoader) {
    struct Loader {
        const char* table;
        const char* parent;
        std::vector<std::pair<const char*, const char*>> direct;  // column, value
        std::function<long(db::Connection&, long)> load;          // Count after loading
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
         {{"ProcedureName", "'p'"}, {"ProcedureType", "'Sub'"}},
         [](db::Connection& c, long k) {
             clsProcedures x;
             x.SetupProcedures(c, k);
             return x.Count();
         }},
        {"FileRedirects",
         "tblFileStructureID",
         {{"RelationalURL", "'r'"}},
         [](db::Connection& c, long k) {
             clsRedirects x;
             x.SetupRedirects(c, k);
             return x.Count();
         }},
        {"FileHRefs",
         "tblFileStructureID",
         {{"HRef", "'h'"}, {"HRefType", "0"}, {"HRefProcedureID", "0"}},
         [](db::Connection& c, long k) {
             clsHRefs x;
             x.SetupHREFs(c, k);
             return x.Count();
         }},
        {"FilePosts",
         "tblFileStructureID",
         {},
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
    long parent = 100;
    for (const Loader& l : loaders) {
        SCOPED_TRACE(l.table);
        // Every other column Null.
        std::string cols = std::string("[") + l.parent + "]", vals = std::to_string(++parent);
        for (const auto& [c, v] : l.direct)
            cols += std::string(", [") + c + "]", vals += std::string(", ") + v;
        cn.Execute(std::string("INSERT INTO [") + l.table + "] (" + cols + ") VALUES (" + vals + ")");
        messages_.messages.clear();
        EXPECT_EQ(l.load(cn, parent), 1);
        EXPECT_TRUE(messages_.messages.empty());
        // The same with one direct column Null.
        for (const auto& [nullColumn, unused] : l.direct) {
            SCOPED_TRACE(nullColumn);
            cols = std::string("[") + l.parent + "]";
            vals = std::to_string(++parent);
            for (const auto& [c, v] : l.direct)
                if (c != nullColumn) cols += std::string(", [") + c + "]", vals += std::string(", ") + v;
            cn.Execute(std::string("INSERT INTO [") + l.table + "] (" + cols + ") VALUES (" + vals + ")");
            messages_.messages.clear();
            EXPECT_EQ(l.load(cn, parent), 0);
            EXPECT_EQ(messages_.messages.size(), 1u);
        }
    }

    // The included file's row: its name and short description may be Null,
    // its folder is read directly.
    cn.Execute("INSERT INTO [FileStructure] ([PKID], [RelationalURL]) VALUES (500, 'inc/')");
    cn.Execute("INSERT INTO [FileStructure] ([PKID], [FileName]) VALUES (501, 'n.inc')");
    cn.Execute(
        "INSERT INTO [FileIncludes] ([tblFileStructureID], [IncludeFileID], [RelationalURL], "
        "[AnalyzeRelationalFileAs]) VALUES (900, 500, 'a', 1), (901, 501, 'b', 1)");
    messages_.messages.clear();
    clsIncludeFiles incs;
    incs.SetupIncludeFiles(cn, 900);
    ASSERT_EQ(incs.Count(), 1);
    EXPECT_EQ(incs.Item(1)->IncludedFileRelURL(), "inc/");
    EXPECT_EQ(incs.Item(1)->IncludedFilename(), "");
    EXPECT_TRUE(messages_.messages.empty());
    incs.SetupIncludeFiles(cn, 901);
    EXPECT_EQ(incs.Count(), 0);
    EXPECT_EQ(messages_.messages.size(), 1u);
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

    // An include without a key cannot be looked up: the load ends there.
    cn.Execute(
        "INSERT INTO [FileIncludes] ([tblFileStructureID], [IncludeFileID], "
        "[RelationalURL], [AnalyzeRelationalFileAs]) VALUES (5, NULL, 'x.inc', 0)");
    incs.SetupIncludeFiles(cn, 5);
    EXPECT_EQ(incs.Count(), 2);
    EXPECT_TRUE(LogNames("clsIncludeFiles", "SetupIncludeFiles"));
}

TEST_F(CollectionTest, ClosedConnectionLogsOnceAndLeavesAnEmptyList) {
    cn.Execute(
        "INSERT INTO [DatabaseFields] ([tblDatabaseTablesID], [FieldName], [FieldType], "
        "[FieldSize]) VALUES (1, 'a', 'Text', '50')");
    cn.Close();
    clsFields fields;
    fields.SetupFields(cn, 1);
    EXPECT_EQ(fields.Count(), 0);
    ASSERT_NE(fields.NewEnum(), nullptr);
    EXPECT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(LogEntries().size(), 1u);
    EXPECT_TRUE(LogNames("clsFields", "SetupFields"));
}

}  // namespace
