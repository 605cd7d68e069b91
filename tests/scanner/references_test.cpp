// Folder sizes, include resolution, procedure relations and file-type
// propagation of the reference pass.
#include <gtest/gtest.h>

#include "app/scanner/analysispasses.h"
#include "app/scanner/references.h"
#include "tests/scanner/projectfixture.h"

namespace {

using zvtest::ScanTest;

struct IncludeCase {
    const char* folder;
    const char* path;
    const char* wantFolder;
    const char* wantName;
};

TEST(ObtainNewRelationalURL, ResolvesIncludePaths) {
    const IncludeCase cases[] = {
        {"sub/", "x.inc", "sub/", "x.inc"},                   // same folder
        {"", "inc/x.inc", "inc/", "x.inc"},                   // down from the root
        {"sub/", "../inc/header.inc", "inc/", "header.inc"},  // climb
        {"a/b/", "../../x.inc", "", "x.inc"},                 // climb to the root
        {"a/", "../../../x.inc", "", "x.inc"},                // above the root stays at the root
        {"a/b/", "/inc/x.inc", "inc/", "x.inc"},              // virtual: from the site root
        {"a/b/", "\\inc\\x.inc", "inc/", "x.inc"},            // backslashes count as slashes
        {"sub/", "..\\inc\\a.inc", "inc/", "a.inc"},
        {"a/", "./b/../c/x.inc", "a/c/", "x.inc"},  // "." stays, ".." in the middle climbs
        {"", "x.inc", "", "x.inc"},
        {"a/", "", "a/", ""},
    };
    for (const auto& c : cases) {
        std::string folder = c.folder, name = c.path;
        modFileAnalysis::ObtainNewRelationalURL(folder, name);
        EXPECT_EQ(folder, c.wantFolder) << c.folder << " + " << c.path;
        EXPECT_EQ(name, c.wantName) << c.folder << " + " << c.path;
    }
}

class ReferencesTest : public ScanTest {};

TEST_F(ReferencesTest, IncludesResolveToTheFileRowOfTheirScan) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    const long inc = AddRow(site, root, 1, "", "inc", true);
    const long header = AddRow(site, inc, 2, "inc/", "header.inc", false, 10, "INC");
    const long sub = AddRow(site, root, 1, "", "sub", true);
    const long page = AddRow(site, sub, 2, "sub/", "page.asp", false, 10, "ASP");
    const long local = AddRow(site, sub, 2, "sub/", "local.inc", false, 10, "INC");
    const long top = AddRow(site, root, 1, "", "top.inc", false, 10, "INC");
    // The same file in another scan must never be taken.
    const long other = AddSite();
    AddRow(other, 0, 1, "inc/", "header.inc", false, 10, "INC");

    struct Case {
        const char* path;
        long want;
    } cases[] = {
        {"local.inc", local},
        {"LOCAL.INC", local},
        {"../inc/header.inc", header},
        {"../../../top.inc", top},
        {"/inc/header.inc", header},
        {"..\\inc\\Header.Inc", header},
        {"/INC/header.inc", header},
        {"missing.inc", 0},
        {"../sub", 0},  // a folder is not an included file
    };
    for (const auto& c : cases)
        cn_.Execute("INSERT INTO FileIncludes (SiteID, tblFileStructureID, RelationalURL) VALUES (?, ?, ?)",
                    {site, page, c.path});

    store::NullProgress progress;
    progress.SetProgressMax(32000);
    ASSERT_TRUE(modFileAnalysis::UpdateIncludeFileRelations(cn_, site, progress));
    for (const auto& c : cases)
        EXPECT_EQ(
            Scalar("SELECT IncludeFileID FROM FileIncludes WHERE RelationalURL=? COLLATE BINARY", {c.path}),
            c.want)
            << c.path;
    EXPECT_EQ(progress.ProgressValue(), 9);
}

TEST_F(ReferencesTest, FolderSizesAddUpToTheRoot) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    AddRow(site, root, 1, "", "a.htm", false, 100, "HTM");
    const long a = AddRow(site, root, 1, "", "a", true);
    AddRow(site, a, 2, "a/", "b.htm", false, 20, "HTM");
    const long b = AddRow(site, a, 2, "a/", "b", true);
    AddRow(site, b, 3, "a/b/", "c.gif", false, 3, "GIF");
    const long empty = AddRow(site, a, 2, "a/", "empty", true);
    const long hollow = AddRow(site, root, 1, "", "hollow", true);
    AddRow(site, hollow, 2, "hollow/", "inner", true);

    zvtest::RecordingProgress progress;
    progress.SetProgressMax(32000);
    ASSERT_TRUE(modFileAnalysis::CalculateFolderSizes(cn_, site, -1, progress));
    auto size = [&](long id) { return Scalar("SELECT FileSize FROM FileStructure WHERE PKID=?", {id}); };
    EXPECT_EQ(size(b), 3);
    EXPECT_EQ(size(empty), 0);
    EXPECT_EQ(size(a), 23);
    EXPECT_EQ(size(hollow), 0);  // holds only an empty folder
    EXPECT_EQ(size(root), 123);
    EXPECT_EQ(progress.value, 2 * 6);  // two steps per folder, root included
}

TEST_F(ReferencesTest, ScriptLinksFindTheirProcedures) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    const long own = AddRow(site, root, 1, "", "own.htm", false, 1, "HTM");
    const long lib1 = AddRow(site, root, 1, "", "lib1.js", false, 1, "JS");
    const long lib2 = AddRow(site, root, 1, "", "lib2.js", false, 1, "JS");
    auto proc = [&](long file, const char* name) {
        cn_.Execute(
            "INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName, ProcedureType) "
            "VALUES (?, ?, ?, 'Function')",
            {site, file, name});
        return static_cast<long>(cn_.LastInsertId());
    };
    const long ownShow = proc(own, "Show");
    const long lib1Go = proc(lib1, "Go");
    const long lib2Go = proc(lib2, "go");
    proc(lib1, "Parent.Hide");
    auto link = [&](const char* href) {
        cn_.Execute(
            "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams, HRefType, HRefProcedureID) "
            "VALUES (?, ?, ?, '', 1, 0)",
            {site, own, href});
        return static_cast<long>(cn_.LastInsertId());
    };
    const long toOwn = link("javascript:parent.Show(1)");
    const long toOthers = link("JavaScript: Go()");
    const long toWindow = link("javascript:window.close()");
    const long capital = link("javascript:Parent.Hide()");
    const long noColon = link("javascript.htm");

    store::NullProgress progress;
    progress.SetProgressMax(32000);
    ASSERT_TRUE(modFileAnalysis::UpdateProcedureRelations(cn_, site, progress));
    auto target = [&](long id) { return Scalar("SELECT HRefProcedureID FROM FileHRefs WHERE PKID=?", {id}); };
    EXPECT_EQ(target(toOwn), ownShow);
    EXPECT_EQ(target(toOthers), -1);
    EXPECT_EQ(target(toWindow), 0);
    EXPECT_EQ(target(capital), -1);  // only the lower-case "parent." is dropped
    EXPECT_EQ(target(noColon), 0);
    EXPECT_EQ(
        Column("SELECT tblFileProceduresID FROM FileHRefProcedureRelations WHERE tblFileHRefsID=? ORDER BY 1",
               {toOthers}),
        (std::vector<std::string>{std::to_string(lib1Go), std::to_string(lib2Go)}));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM FileHRefProcedureRelations WHERE tblFileHRefsID=?", {toOwn}), 0);
    EXPECT_EQ(progress.ProgressValue(), 5);
}

TEST_F(ReferencesTest, AnExcludedTypeReachesEveryElement) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    const long page = AddRow(site, root, 1, "", "a.asp", false, 1, "ASP");
    const long other = AddRow(site, root, 1, "", "b.htm", false, 1, "HTM");
    AddRow(site, root, 1, "", "new.xyz", false, 1, "XYZ");
    const long data = AddRow(site, root, 1, "", "d.mdb", false, 1, "ASP");
    cn_.Execute("INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (?, 'ASP', 1), (?, 'HTM', 2)",
                {site, site});
    const db::Params s{site};
    cn_.Execute("INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefType) VALUES (?1, " +
                    std::to_string(page) + ", 'x', 0)",
                s);
    const long href = static_cast<long>(cn_.LastInsertId());
    cn_.Execute("INSERT INTO FileIncludes (SiteID, tblFileStructureID, IncludeFileID) VALUES (?1, " +
                    std::to_string(page) + ", " + std::to_string(other) + ")",
                s);
    cn_.Execute("INSERT INTO FileIncludes (SiteID, tblFileStructureID, IncludeFileID) VALUES (?1, " +
                    std::to_string(other) + ", 0)",
                s);
    cn_.Execute(
        "INSERT INTO FilePosts (SiteID, tblFileStructureID) VALUES (?1, " + std::to_string(page) + ")", s);
    cn_.Execute(
        "INSERT INTO FileRedirects (SiteID, tblFileStructureID) VALUES (?1, " + std::to_string(page) + ")",
        s);
    cn_.Execute("INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName) VALUES (?1, " +
                    std::to_string(page) + ", 'f')",
                s);
    const long proc = static_cast<long>(cn_.LastInsertId());
    cn_.Execute("INSERT INTO FileProcedureParams (SiteID, tblFileProceduresID, Parametername) VALUES (?1, " +
                    std::to_string(proc) + ", 'a')",
                s);
    cn_.Execute(
        "INSERT INTO FileHRefProcedureRelations (SiteID, tblFileHRefsID, tblFileProceduresID) VALUES (?1, " +
            std::to_string(href) + ", " + std::to_string(proc) + ")",
        s);
    cn_.Execute("INSERT INTO Databasetables (SiteID, tblFileStructureID, TableName) VALUES (?1, " +
                    std::to_string(data) + ", 't')",
                s);
    const long table = static_cast<long>(cn_.LastInsertId());
    cn_.Execute("INSERT INTO DatabaseFields (SiteID, tblDatabaseTablesID, FieldName) VALUES (?1, " +
                    std::to_string(table) + ", 'f')",
                s);

    ASSERT_TRUE(modFileAnalysis::UpdateFileExtentions(cn_, site));
    EXPECT_EQ(Scalar("SELECT AnalyzeAsType FROM FileExt WHERE SiteID=? AND FileExt='XYZ'", s), 0);
    EXPECT_EQ(Scalar("SELECT AnalyzeAsType FROM FileStructure WHERE PKID=?", {page}), 1);
    EXPECT_EQ(Scalar("SELECT AnalyzeRelationalFileAs FROM FileIncludes WHERE tblFileStructureID=?", {page}),
              2);
    EXPECT_EQ(Scalar("SELECT AnalyzeRelationalFileAs FROM FileIncludes WHERE tblFileStructureID=?", {other}),
              -1);

    // The user excludes ASP; every element found in those files follows.
    cn_.Execute("UPDATE FileExt SET AnalyzeAsType=-1 WHERE SiteID=? AND FileExt='ASP'", s);
    ASSERT_TRUE(modFileAnalysis::UpdateFileStructureExtensionTypes(project_.AtScan(site)));
    for (const char* table :
         {"FileHRefs", "FilePosts", "FileRedirects", "FileProcedures", "FileProcedureParams",
          "FileHRefProcedureRelations", "Databasetables", "DatabaseFields"}) {
        EXPECT_EQ(Scalar(std::string("SELECT Count(*) FROM ") + table + " WHERE SiteID=?", s), 1) << table;
        EXPECT_EQ(Scalar(std::string("SELECT Count(*) FROM ") + table +
                             " WHERE SiteID=? AND AnalyzeContainerFileAs=-1",
                         s),
                  1)
            << table;
    }
    EXPECT_EQ(Scalar("SELECT AnalyzeContainerFileAs FROM FileIncludes WHERE tblFileStructureID=?", {page}),
              -1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND AnalyzeAsType=-1", s), 2);
    EXPECT_EQ(Scalar("SELECT AnalyzeAsType FROM FileStructure WHERE PKID=?", {root}), 0);
}

TEST_F(ReferencesTest, AFailingStepUndoesTheWholePassAndIsOnlyLogged) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    const long page = AddRow(site, root, 1, "", "a.htm", false, 10, "HTM");
    const long lib = AddRow(site, root, 1, "", "lib.js", false, 5, "JS");
    cn_.Execute("INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (?, 'HTM', 2)", {site});
    cn_.Execute("INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName) VALUES (?, ?, 'Go')",
                {site, lib});
    cn_.Execute(
        "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams, HRefType, HRefProcedureID) "
        "VALUES (?, ?, 'javascript:Go()', '', 1, 0)",
        {site, page});
    cn_.Execute("INSERT INTO Databasetables (SiteID, tblFileStructureID, TableName) VALUES (?, ?, 't')",
                {site, lib});
    cn_.Execute("INSERT INTO DatabaseFields (SiteID, tblDatabaseTablesID, FieldName) VALUES (?, ?, 'f')",
                {site, cn_.LastInsertId()});

    struct Case {
        const char* trigger;
        const char* logged;
    } cases[] = {
        {"CREATE TRIGGER zv_t BEFORE INSERT ON FileHRefProcedureRelations BEGIN SELECT RAISE(ABORT, 'no "
         "room'); END",
         "UpdateProcedureRelations - SQL: "},
        {"CREATE TRIGGER zv_t BEFORE UPDATE ON DatabaseFields BEGIN SELECT RAISE(ABORT, 'no room'); END",
         "UpdateFileStructureExtensionTypes SQL: UPDATE DatabaseFields"},
    };
    for (const auto& c : cases) {
        cn_.Execute(c.trigger);
        zvtest::RecordingProgress progress;
        EXPECT_FALSE(modFileAnalysis::CalculateReferences(project_, site, progress)) << c.logged;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.logged;
        EXPECT_TRUE(messages_.messages.empty());  // only logged
        // Nothing of the pass is kept: no sizes, no relations, no types.
        EXPECT_EQ(Text("SELECT FileSize FROM FileStructure WHERE PKID=?", {root}), "");
        EXPECT_EQ(Scalar("SELECT HRefProcedureID FROM FileHRefs WHERE SiteID=?", {site}), 0);
        EXPECT_EQ(Scalar("SELECT Count(*) FROM FileHRefProcedureRelations"), 0);
        EXPECT_EQ(Scalar("SELECT Count(*) FROM FileExt WHERE SiteID=?", {site}), 1);
        EXPECT_EQ(Scalar("SELECT AnalyzeAsType FROM FileStructure WHERE PKID=?", {page}), 0);
        cn_.Execute("DROP TRIGGER zv_t");
    }
    zvtest::RecordingProgress progress;
    ASSERT_TRUE(modFileAnalysis::CalculateReferences(project_, site, progress));
    EXPECT_EQ(Scalar("SELECT FileSize FROM FileStructure WHERE PKID=?", {root}), 15);
    EXPECT_EQ(Scalar("SELECT AnalyzeAsType FROM FileStructure WHERE PKID=?", {page}), 2);
    EXPECT_EQ(Scalar("SELECT HRefProcedureID FROM FileHRefs WHERE SiteID=?", {site}), -1);
}

TEST_F(ReferencesTest, ALargeSiteStopsTheBarAt32000AndStillHandlesEveryRow) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    // 17000 folders (two units each) and 1000 script links: 35001 units.
    cn_.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<17000) "
        "INSERT INTO FileStructure (SiteID, FileName, ParentID, IsFolder, FolderLevel, RelationalURL) "
        "SELECT ?, 'f' || i, ?, -1, 1, '' FROM n",
        {site, root});
    const long page = AddRow(site, root, 1, "", "a.htm", false, 7, "HTM");
    cn_.Execute("INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName) VALUES (?, ?, 'Go')",
                {site, page});
    cn_.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
        "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams, HRefType, HRefProcedureID) "
        "SELECT ?, ?, 'javascript:Go(' || i || ')', '', 1, 0 FROM n",
        {site, page});
    zvtest::RecordingProgress progress;
    ASSERT_TRUE(modFileAnalysis::CalculateReferences(project_, site, progress));
    EXPECT_EQ(progress.max, 32000);
    EXPECT_EQ(progress.value, 32000);
    EXPECT_LE(progress.peakValue, 32000);
    EXPECT_EQ(
        Scalar("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND IsFolder=-1 AND FileSize=0", {site}),
        17000);
    EXPECT_EQ(Scalar("SELECT FileSize FROM FileStructure WHERE PKID=?", {root}), 7);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM FileHRefs WHERE SiteID=? AND HRefProcedureID>0", {site}), 1000);
}

TEST_F(ReferencesTest, TheReferencePassReportsAndEndsFull) {
    const long site = AddSite();
    AddRow(site, 0, 0, "", "p", true);
    zvtest::RecordingProgress progress;
    ASSERT_TRUE(modFileAnalysis::CalculateReferences(project_, site, progress));
    EXPECT_EQ(progress.max, 3);  // the root counts as a folder
    EXPECT_EQ(progress.value, 3);
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "progress: References Resolved."),
              progress.calls.end());
}

}  // namespace
