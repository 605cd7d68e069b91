// Creating a project database: schema, Version row, progress, and the cases
// where creation must stop without leaving anything behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scanner/carryover/carryover.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/schema.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "systools/zvregistry.h"
#include "tests/store/storetest.h"

namespace fs = std::filesystem;
using namespace modDBFunctions;

namespace {

// Fixture for the tests that create a project through PopulateDefaultDatabase; those tests reach
// dir_, messages_ and registry_ through its base, so each one starts from its own temporary
// folder, message recorder and settings store.
class CreateTest : public zvtest::StoreTest {
protected:
    static std::string Setting(const std::string& key, const std::string& value) {
        ZVRegistry reg;
        return reg.GetSetting(HKEY_LOCAL_MACHINE, key, value, "<none>").String();
    }
};

// Names the user tables in sqlite_master rowid order, which follows creation order; the NOT LIKE
// filter drops SQLite's own tables such as sqlite_sequence, so a fresh template gives an empty
// list.
std::vector<std::string> Tables(db::Connection& cn) {
    std::vector<std::string> names;
    auto rs = cn.OpenRecordset(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
        "ORDER BY rowid");
    // Each row carries one column, the name, read as text.
    for (; !rs.EOF_(); rs.MoveNext()) names.push_back(rs.Field(0).AsText());
    return names;
}

// Lists only the direct entries of a folder, with no recursion. directory_iterator gives no set
// order, so callers compare the result only with an empty or one-name vector.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// DoQuotes doubles every apostrophe and trims spaces at both ends. Tabs and newlines are not
// spaces and stay, and blanks inside the text stay: "  a  b  " becomes "a  b", and "''" becomes
// "''''".
TEST(DoQuotes, DoublesApostrophesAndTrimsBlanksOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},          {"   ", ""},          {"it's Bob's", "it''s Bob''s"},
        {"end'", "end''"}, {"  a  b  ", "a  b"}, {"\ttab\n", "\ttab\n"},
        {"''", "''''"},
    };
    // The input is printed in brackets so that leading or trailing blanks show when a case fails.
    for (const auto& [in, out] : cases) EXPECT_EQ(DoQuotes(in), out) << "[" << in << "]";
}

// The path goes into Data Source exactly as given, semicolon included, with no quotes around it.
TEST(ConnectionString, NamesTheProjectPathUnquoted) {
    EXPECT_EQ(store::Project("/x/a;b/Qmark.qmk", 3).ConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a;b/Qmark.qmk;Persist Security "
              "Info=False");
}

// The template that new projects are copied from must exist beside the program, be more than a
// stub (over 100 bytes) and open as a database with no user tables yet.
TEST(Template, IsARealEmptyDatabaseBesideTheProgram) {
    const std::string path = TemplateDatabasePath();
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_GT(fs::file_size(path), 100u);
    db::Connection cn;
    cn.OpenFile(path, true);
    EXPECT_TRUE(Tables(cn).empty());
}

// The file's layout written out on its own, table by table in creation order,
// so a slip in the schema definitions shows here (the test above compares
// against those definitions themselves).
TEST(Schema, TablesColumnsAndTypesAsTheProgramReadsThem) {
    // One line per table in creation order, listing every column after PKID with the program's
    // type names; PKID is checked separately inside the loop.
    const char* const expected[] = {
        "FileHRefs: SiteID LONG, tblFileStructureID LONG, HRef TEXT (255), HRefParams TEXT (255), "
        "HRefType LONG, HRefProcedureID LONG, ShortDescription TEXT, Description TEXT, "
        "AnalyzeContainerFileAs LONG",
        "FileIncludes: SiteID LONG, tblFileStructureID LONG, IncludeFileID LONG, RelationalURL "
        "TEXT (255), Description TEXT, AnalyzeContainerFileAs LONG, AnalyzeRelationalFileAs LONG",
        "FilePosts: SiteID LONG, tblFileStructureID LONG, RelationalURL TEXT (255), PostParams "
        "TEXT (255), FormName TEXT (255), FormID TEXT (255), FormMethod TEXT (255), "
        "ShortDescription TEXT, Description TEXT, AnalyzeContainerFileAs LONG",
        "FileProcedureParams: SiteID LONG, tblFileProceduresID LONG, Parametername TEXT (255), "
        "Description TEXT, AnalyzeContainerFileAs LONG",
        "FileProcedures: SiteID LONG, tblFileStructureID LONG, ProcedureName TEXT (255), "
        "ProcedureLanguage TEXT (255), ProcedureType TEXT (80), ShortDescription TEXT, "
        "Description TEXT, AnalyzeContainerFileAs LONG",
        "FileHRefProcedureRelations: SiteID LONG, tblFileHRefsID LONG, tblFileProceduresID LONG, "
        "AnalyzeContainerFileAs LONG",
        "FileRedirects: SiteID LONG, tblFileStructureID LONG, RelationalURL TEXT (255), "
        "RedirectParams TEXT (255), ShortDescription TEXT, Description TEXT, "
        "AnalyzeContainerFileAs LONG",
        "FileStructure: SiteID LONG, FileName TEXT (255), FileSize DOUBLE, FileExt TEXT (50), "
        "AnalyzeAsType LONG, ParentID LONG, IsFolder BIT, FolderLevel LONG, FullURL TEXT (255), "
        "RelationalURL TEXT (255), ShortDescription TEXT, Description TEXT, NumberOfLines DOUBLE, "
        "ImagePixelsX LONG, ImagePixelsY LONG",
        "Sites: SiteIdentifier TEXT (255), DocumentationFolder TEXT (255), SiteFolder TEXT (255), "
        "ShortDescription TEXT, Description TEXT, LastScanned DOUBLE, Created DOUBLE, ScanComplete BIT",
        "Databasetables: SiteID LONG, tblFileStructureID LONG, TableName TEXT (255), "
        "ShortDescription TEXT, Description TEXT, AnalyzeContainerFileAs LONG",
        "DatabaseFields: SiteID LONG, tblDatabaseTablesID LONG, FieldName TEXT (255), FieldType "
        "TEXT (255), FieldSize TEXT (255), ShortDescription TEXT, Description TEXT, "
        "AnalyzeContainerFileAs LONG",
        "FileExt: SiteID LONG, FileExt TEXT (50), AnalyzeAsType LONG",
        "Options: OptionID TEXT (50), Type INTEGER, Value TEXT (255)",
        "ExtendedOptions: OptionID TEXT (50), Type INTEGER, Value TEXT",
        "Version: Application TEXT (50), Major LONG, Minor LONG, Revision LONG, LastUpdated DOUBLE",
    };
    zvtest::TempDir dir;
    db::Connection cn;
    cn.OpenFile(CreateProjectDatabase(dir.Path()));
    std::vector<std::string> actual;
    for (const std::string& table : Tables(cn)) {
        std::string line = table + ":";
        auto rs = cn.OpenRecordset("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid", {table});
        ASSERT_FALSE(rs.EOF_());
        EXPECT_EQ(rs["name"].AsText(), "PKID") << table;
        EXPECT_EQ(rs["pk"].AsLong(), 1) << table;
        // Starts from the row after PKID, so PKID never appears in the built line.
        for (rs.MoveNext(); !rs.EOF_(); rs.MoveNext()) {
            // Back from the SQLite declarations to the types the program names.
            std::string type = rs["type"].AsText();
            // SQLite INTEGER is what the program calls LONG, and SMALLINT is its INTEGER; every
            // other type, such as "TEXT (255)", is kept as declared.
            if (type == "INTEGER")
                type = "LONG";
            else if (type == "SMALLINT")
                type = "INTEGER";
            // The first column follows the colon after a single space, and each later one follows
            // ", ".
            line += (line.back() == ':' ? " " : ", ") + rs["name"].AsText() + " " + type;
        }
        actual.push_back(line);
    }
    EXPECT_EQ(actual, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

// The indexes written out on their own, as the engine reports them, so a
// slip in their definitions (a column, a table) shows here.
TEST(Schema, NewProjectHoldsTheIndexesItsReadsUse) {
    // Each entry reads "index: table (columns)"; FileExt is the one index that covers two columns,
    // SiteID then FileExt.
    const std::vector<std::string> expected = {
        "zvix_DatabaseFields_Table: DatabaseFields (tblDatabaseTablesID)",
        "zvix_DatabaseTables_File: Databasetables (tblFileStructureID)",
        "zvix_FileExt_Site: FileExt (SiteID, FileExt)",
        "zvix_FileHRefs_File: FileHRefs (tblFileStructureID)",
        "zvix_FileIncludes_File: FileIncludes (tblFileStructureID)",
        "zvix_FilePosts_File: FilePosts (tblFileStructureID)",
        "zvix_FileProcedureParams_Proc: FileProcedureParams (tblFileProceduresID)",
        "zvix_FileProcedures_File: FileProcedures (tblFileStructureID)",
        "zvix_FileRedirects_File: FileRedirects (tblFileStructureID)",
        "zvix_FileStructure_ParentID: FileStructure (ParentID)",
    };
    zvtest::TempDir dir;
    db::Connection cn;
    cn.OpenFile(CreateProjectDatabase(dir.Path()));
    EXPECT_EQ(zvtest::IndexLayout(cn), expected);
    // A fresh project must pass the same index check that the program uses on files it opens.
    EXPECT_TRUE(HasProjectIndexes(cn));
    // The loaders' reads by a parent's key use them (no table scan).
    auto plan = cn.OpenRecordset(
        "EXPLAIN QUERY PLAN SELECT * FROM [FileHRefs] WHERE ([tblFileStructureID]=?) ORDER BY [PKID]", {1});
    ASSERT_FALSE(plan.EOF_());
    EXPECT_NE(plan["detail"].AsText().find("zvix_FileHRefs_File"), std::string::npos)
        << plan["detail"].AsText();
}

TEST_F(CreateTest, FreshFolderGetsTheWholeSchemaAndVersionRow) {
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Path() + "docs";
    fs::create_directories(folder);
    // The folder is passed by reference and comes back with a trailing "/". Its path and the
    // project name are written to the settings store, under the project's key and as Last Project.
    ASSERT_TRUE(PopulateDefaultDatabase("My Site", folder, "/unused", progress));
    EXPECT_EQ(folder, dir_.Path() + "docs/");
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_EQ(Setting("SOFTWARE\\Zorvik\\Quillmark\\My Site", "data"), folder + "Qmark.qmk");
    EXPECT_EQ(Setting("SOFTWARE\\Zorvik\\Quillmark\\", "Last Project"), "My Site");
    // Nothing but the project file is left in the folder.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Qmark.qmk"});

    db::Connection cn;
    cn.OpenFile(folder + "Qmark.qmk");
    std::vector<std::string> expectedTables;
    // store::ProjectTables is the single definition of the layout: each table must hold PKID
    // followed by exactly its listed columns, and the tables must appear in that order.
    for (const auto& t : store::ProjectTables()) {
        expectedTables.push_back(t.name);
        std::vector<std::string> cols{"PKID"};
        for (const auto& c : t.columns) cols.push_back(c.name);
        EXPECT_EQ(cn.ColumnNames(t.name), cols) << t.name;
    }
    EXPECT_EQ(Tables(cn), expectedTables);
    // Fifteen tables, with FileHRefs first and Databasetables tenth, agree with the written-out
    // layout in the Schema test.
    ASSERT_EQ(expectedTables.size(), 15u);
    EXPECT_EQ(expectedTables[0], "FileHRefs");
    EXPECT_EQ(expectedTables[9], "Databasetables");
    EXPECT_EQ(cn.ColumnNames("Sites")[1], "SiteIdentifier");

    // Sizes are declared, PKID is the key and counts from 1, text ignores case.
    auto info = cn.OpenRecordset(
        "SELECT type, pk FROM pragma_table_info('FileProcedures') "
        "WHERE name IN ('PKID','ProcedureType') ORDER BY cid");
    EXPECT_EQ(info["pk"].AsLong(), 1);
    info.MoveNext();
    EXPECT_EQ(info["type"].AsText(), "TEXT (80)");
    info.Close();
    // Lowercase values are inserted so that the WHERE on 'HTM' proves text comparison ignores
    // case, and the second row's PKID of 2 proves keys count from 1.
    cn.Execute("INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) VALUES (1, 'asp', 1)");
    cn.Execute("INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) VALUES (1, 'htm', 2)");
    auto rs = cn.OpenRecordset("SELECT [PKID] FROM [FileExt] WHERE [FileExt]='HTM'");
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs["PKID"].AsLong(), 2);
    rs.Close();

    // The template gets exactly one Version row; the MoveNext below must reach EOF.
    auto v = cn.OpenRecordset("SELECT * FROM [Version]");
    ASSERT_FALSE(v.EOF_());
    EXPECT_EQ(v["Application"].AsText(), "ZVQuill");
    EXPECT_EQ(v["Major"].AsLong(), 1);
    EXPECT_EQ(v["Minor"].AsLong(), 0);
    EXPECT_EQ(v["Revision"].AsLong(), 7);
    EXPECT_GT(v["LastUpdated"].AsDouble(), 20000101000000.0);
    v.MoveNext();
    EXPECT_TRUE(v.EOF_());

    // The bar: 12 element tables, the Version row, then its maximum of 14.
    std::vector<std::string> expected{"max 14", "value 0",
                                      "descr: Please wait while a database for containing the "
                                      "information of your website are being created."};
    // The bar steps by one from 1 to 13, and 14 is added on its own so the final value matches the
    // maximum.
    for (int i = 1; i <= 13; ++i) expected.push_back("value " + std::to_string(i));
    expected.push_back("value 14");
    EXPECT_EQ(progress.calls, expected);
    // The progress object lets pending events run at least once while the database is built.
    EXPECT_GE(progress.yields, 1);
}

TEST_F(CreateTest, FolderHoldingAProjectIsLeftAloneAndTheUserTold) {
    // A real project is made first, and a row is added to it so its bytes differ from the template
    // and any overwrite would show.
    const std::string existing = CreateProjectDatabase(dir_.Path() + "docs");
    {
        db::Connection cn;
        cn.OpenFile(existing);
        cn.Execute("INSERT INTO [Sites] ([SiteIdentifier]) VALUES ('keep me')");
    }
    // The whole file is kept to check it byte for byte after the refused call.
    const std::string before = zvtest::ReadFile(existing);
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Path() + "docs/";
    EXPECT_FALSE(PopulateDefaultDatabase("Other", folder, "", progress));
    EXPECT_EQ(zvtest::ReadFile(existing), before);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_NE(messages_.messages[0].text.find("already holds a project database \"Qmark.qmk\""),
              std::string::npos);
    EXPECT_EQ(messages_.messages[0].icon, zv::MsgIcon::Information);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Qmark.qmk"});
    // A refused creation writes no Last Project to the settings store.
    EXPECT_EQ(Setting("SOFTWARE\\Zorvik\\Quillmark\\", "Last Project"), "<none>");
}

// An empty file of the project's name is kept too, and called what it is.
TEST_F(CreateTest, AnEmptyFileOfTheProjectsNameIsKeptAndNotCalledAProject) {
    // An empty file, not a database, takes the project's file name.
    const std::string existing = dir_.Write("docs/Qmark.qmk", "");
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Path() + "docs/";
    EXPECT_FALSE(PopulateDefaultDatabase("Other", folder, "", progress));
    EXPECT_EQ(zvtest::ReadFile(existing), "");
    ASSERT_EQ(messages_.messages.size(), 1u);
    const std::string& text = messages_.messages[0].text;
    EXPECT_NE(text.find("already holds an empty file \"Qmark.qmk\", which is no project"), std::string::npos)
        << text;
    // The message must not call the empty file a project database.
    EXPECT_EQ(text.find("project database"), std::string::npos) << text;
}

// Two failing calls on one recorder: the first stops with a single message, the second adds
// exactly one more.
TEST_F(CreateTest, FailureStopsAtOnceReportsOnceAndLeavesNothing) {
    // No template beside the program.
    zvtest::TempDir emptyProgramFolder;
    // An empty program folder leaves no template to copy. The folder is reset before the checks,
    // so a failing ASSERT cannot leave later tests without the real template.
    zv::SetProgramFolder(emptyProgramFolder.Path());
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Mkdir("docs");
    const bool ok = PopulateDefaultDatabase("Broken", folder, "", progress);
    zv::SetProgramFolder("");
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages_.messages.size(), 1u);
    // The message must start with the error number 53 followed by " - ".
    EXPECT_EQ(messages_.messages[0].text.rfind("53 - ", 0), 0u) << messages_.messages[0].text;
    EXPECT_TRUE(FilesIn(folder).empty());
    // The bar must not reach its maximum of 14, which shows creation stopped partway.
    EXPECT_LT(progress.value, 14);

    // A documentation folder that does not exist.
    std::string missing = dir_.Path() + "no/such";
    // The same progress object is reused; only the message count and the untouched disk and
    // settings are checked.
    EXPECT_FALSE(PopulateDefaultDatabase("Broken", missing, "", progress));
    EXPECT_EQ(messages_.messages.size(), 2u);
    EXPECT_FALSE(fs::exists(dir_.Path() + "no"));
    EXPECT_EQ(Setting("SOFTWARE\\Zorvik\\Quillmark\\", "Last Project"), "<none>");
    // Neither the project's data key nor Last Project is written when creation fails.
    EXPECT_EQ(Setting("SOFTWARE\\Zorvik\\Quillmark\\Broken", "data"), "<none>");
}

TEST_F(CreateTest, ProjectFileIsWritableEvenWhenTheTemplateIsNot) {
    // An installed template may be read-only; the project made from it must
    // not be, or its owner could never write a description into it.
    zvtest::TempDir programFolder;
    const std::string templ = programFolder.Path() + "quillmark.dat";
    fs::copy_file(TemplateDatabasePath(), templ);
    // The copied template is made read-only for everyone (0444) before it is used.
    fs::permissions(templ, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    zv::SetProgramFolder(programFolder.Path());
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Mkdir("docs");
    const bool ok = PopulateDefaultDatabase("ReadOnlyTemplate", folder, "", progress);
    zv::SetProgramFolder("");
    ASSERT_TRUE(ok);
    // The new file must have the owner write bit even though its source did not.
    const fs::perms perms = fs::status(folder + "Qmark.qmk").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(CreateTest, RegistryFailureTakesTheNewFileAway) {
    // Every write of the settings store fails: its folder cannot be made
    // below a file.
    ::setenv("ZV_REGISTRY_DIR", (dir_.Write("blocker", "a file") + "/store").c_str(), 1);
    zvtest::RecordingProgress progress;
    std::string folder = dir_.Mkdir("docs");
    EXPECT_FALSE(PopulateDefaultDatabase("Unrecorded", folder, "", progress));
    ::setenv("ZV_REGISTRY_DIR", registry_.Path().c_str(), 1);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].text.rfind("The project \"Unrecorded\" could not be recorded in the program's "
                                               "settings, so it was not created.",
                                               0),
              0u)
        << messages_.messages[0].text;
    // The file created before the settings write failed is removed again, leaving the folder
    // empty.
    EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(CreateTest, HelperMakesAProjectAndRefusesAnExistingOne) {
    // Missing parent folders a and b are created, and the returned path names Qmark.qmk inside
    // them.
    const std::string path = CreateProjectDatabase(dir_.Path() + "a/b");
    EXPECT_EQ(path, dir_.Path() + "a/b/Qmark.qmk");
    EXPECT_TRUE(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing()));
    // A second call on the same folder throws zv::Error instead of overwriting the project.
    EXPECT_THROW(CreateProjectDatabase(dir_.Path() + "a/b"), zv::Error);
}

TEST_F(CreateTest, FolderWithASemicolonWorks) {
    zvtest::RecordingProgress progress;
    // The folder name holds ";Data Source=x", the shape of another connection-string field, since
    // the path is embedded unquoted; the project must still land in that very folder and validate.
    std::string folder = dir_.Mkdir("docs;Data Source=x");
    ASSERT_TRUE(PopulateDefaultDatabase("Semi", folder, "", progress));
    const std::string path = folder + "Qmark.qmk";
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Qmark.qmk"});
    EXPECT_TRUE(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing()));
    EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
