/*
 * Builds the website test fixture on disk and turns it into a project. Put and MakeDatabase write
 * the files and the SQLite database that WriteSite and WriteOddNames lay out under a root ending
 * in "/". ScanSite and RescanSite run the scanner over that root, then AfterScan edits the rows of
 * the new scan through a project connection: it marks .tmp files and skip.asp excluded, and it
 * puts long names, a line break and markup back into stored names. The Long* functions give the
 * same names to the writers and to AfterScan, so the site must be written before it is scanned.
 */
#include "tests/website/fixturesite.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "app/scanner/scanrun.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"

namespace fs = std::filesystem;

namespace webtest {

namespace {

// Creates the parent folders first, so any nested path can be written.
void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode writes the bytes without newline translation; the temporary stream closes at the
    // end of the statement, so the file is complete before the next call.
    std::ofstream(path, std::ios::binary) << bytes;
}

void MakeDatabase(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The third table and its field take the long names, which hold only letters and so need no
    // quoting.
    const std::string sql =
        "CREATE TABLE Customers (ID INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
        "CREATE TABLE Orders (OrderID INTEGER PRIMARY KEY, CustomerID INTEGER, Total REAL);"
        "CREATE TABLE " +
        LongTableName() + " (" + LongFieldName() + " INTEGER);";
    // sqlite3_exec runs all three statements, which are separated by semicolons, in one call.
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

std::string LongProcedureName() {
    // "LongProc" is 8 characters, so 8 + 292 = 300; the other three come to 300 the same way (9 +
    // 291, and 8 + 288 + 4 for ".asp").
    return "LongProc" + std::string(292, 'p');
}
std::string LongTableName() {
    return "LongTable" + std::string(291, 't');
}
std::string LongFieldName() {
    return "LongField" + std::string(291, 'f');
}
std::string LongFileName() {
    return "LongFile" + std::string(288, 'n') + ".asp";
}
std::string LongFolderName(int which) {
    // 160 'L's and one digit, so LongFolderName(1) and LongFolderName(2) differ only in their last
    // byte.
    return std::string(160, 'L') + std::to_string(which);
}

void WriteSite(const std::string& r) {
    Put(r + "default.asp",
        "<!-- #include file=\"lib/menu.inc.asp\" -->\n"
        "<%\nFunction ShowCart(id, qty)\n  ShowCart = id\nEnd Function\n"
        "Sub Logout()\n  Response.Redirect(\"login.asp\")\nEnd Sub\n%>\n"
        "<html><body>\n<a href=\"lib/menu.inc.asp\">menu</a>\n<a href=\"old.site/page.htm\">old</a>\n"
        "<form name=\"search\" action=\"find.asp\" method=\"post\"></form>\n</body></html>\n");
    // "../" leads from lib/ back to the root page.
    Put(r + "lib/menu.inc.asp", "<%\nSub DrawMenu()\nEnd Sub\n%>\n<a href=\"../default.asp\">home</a>\n");
    Put(r + "lib/README", "no dot\n");
    // Three levels up from lib/deep/deeper reaches the root.
    Put(r + "lib/deep/deeper/leaf.htm",
        "<html><body><a href=\"../../../default.asp\">up</a></body></html>\n");
    Put(r + "old.site/page.htm", "<html><body>old page</body></html>\n");
    // The name holds quotes, angle brackets and "%27"; the procedure x_i_y is the one that
    // AfterScan renames to hold markup.
    Put(r + "a'b\"<c>%27.asp",
        "<%\nFunction x_i_y(a)\nEnd Function\n%>\n<a href=\"javascript:alert('x')\">x</a>\n");
    // This file is scanned like any other; AfterScan excludes it and its rows afterwards.
    Put(r + "skip.asp", "<%\nSub Hidden()\nEnd Sub\n%>\n<a href=\"default.asp\">x</a>\n");
    Put(r + "notes.tmp", "scratch\n");
    Put(r + "onlytmp/one.tmp", "scratch\n");
    // create_directories makes a folder with no files in it.
    fs::create_directories(r + "empty");
    // A 1x1 GIF.
    Put(r + "images/logo.gif",
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!"
                    "\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                    "D\x01\x00;",
                    43));
    // The file has an .mdb extension but is written by SQLite.
    MakeDatabase(r + "data/shop.mdb");
    // The page declares the full 300-character procedure name.
    Put(r + "longnames.asp", "<%\nSub " + LongProcedureName() + "()\nEnd Sub\n%>\n");
    for (int i : {1, 2}) Put(r + LongFolderName(i) + "/inlong" + std::to_string(i) + ".htm", "<p>x</p>\n");
    // Names in Windows-1252 bytes, as sites copied from Windows keep them.
    Put(r + "Pr\xE4sentation.asp", "<p>slides</p>\n");
    Put(r + "\xDCmlaut/inner.htm", "<p>inner</p>\n");
    // This folder name holds a real newline; the scan stores it escaped, and AfterScan turns it
    // back.
    Put(r + "a\nb/one.htm", "<p>one</p>\n");
    Put(r + "a_b/two.htm", "<p>two</p>\n");
}

void WriteOddNames(const std::string& r) {
    // "\xFC" "ck" is split because 'c' is a hex digit and would otherwise extend the escape.
    Put(r + "\xDCmlaut/B\xFChne.asp",
        "<%\nSub Zeigen(\xE4)\nEnd Sub\n%>\n<a href=\"../windows.asp\">zur\xFC" "ck</a>\n");
    Put(r + "windows.asp", "<a href=\"\xDCmlaut/B\xFChne.asp\">B\xFChne</a>\n");
    // Unlike the other names here, these bytes are UTF-8.
    Put(r + "rtl\xE2\x80\xAEgpj.asp", "<% Sub Spoof() %>\n");
}

namespace {

// What ScanSite does to a scan after it: the user's exclusions, and the
// names a project file may carry.
void AfterScan(const store::Project& project) {
    const long site = project.SiteID();
    // Opens the project's own database so the updates apply to the scan just made.
    db::Connection cn;
    project.Open(cn);
    // A rescan carries the file types over.
    cn.Execute(
        "INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) SELECT ?1, 'TMP', -1 WHERE NOT EXISTS "
        "(SELECT 1 FROM [FileExt] WHERE [SiteID]=?1 AND [FileExt]='TMP')",
        {site});
    // Sets -1 even when a row carried over from an earlier scan held another value.
    cn.Execute("UPDATE [FileExt] SET [AnalyzeAsType]=-1 WHERE [SiteID]=? AND [FileExt]='TMP'", {site});
    cn.Execute(
        "UPDATE [FileStructure] SET [AnalyzeAsType]=-1 WHERE [SiteID]=? AND ([FileExt]='TMP' OR "
        "[FileName]='skip.asp')",
        {site});
    // The scan keeps names up to its columns' width; a project file may
    // carry longer ones.
    cn.Execute("UPDATE [FileStructure] SET [FileName]=? WHERE [SiteID]=? AND [FileName]='longnames.asp'",
               {LongFileName(), site});
    // A procedure name is an identifier; a project file may carry markup in one.
    cn.Execute("UPDATE [FileProcedures] SET [ProcedureName]='x_<i>y' WHERE [SiteID]=? AND [ProcedureName]='x_i_y'",
               {site});
    // The scan stores a line break in a name written out; a project file may
    // carry it as it is, and the name then cleans like "a_b".
    cn.Execute("UPDATE [FileStructure] SET [FileName]=? WHERE [SiteID]=? AND [FileName]=?",
               {std::string("a\nb"), site, std::string("a\\nb")});
    // The folder path gets the same newline as the file name, so the file rows and folder rows
    // agree.
    cn.Execute("UPDATE [FileStructure] SET [RelationalURL]=? WHERE [SiteID]=? AND [RelationalURL]=?",
               {std::string("a\nb/"), site, std::string("a\\nb/")});
    // The LIKE prefix matches the name as the scan stored it, whatever its length.
    cn.Execute("UPDATE [FileProcedures] SET [ProcedureName]=? WHERE [SiteID]=? AND [ProcedureName] LIKE 'LongProc%'",
               {LongProcedureName(), site});
    cn.Execute("UPDATE [Databasetables] SET [TableName]=? WHERE [SiteID]=? AND [TableName] LIKE 'LongTable%'",
               {LongTableName(), site});
    cn.Execute("UPDATE [DatabaseFields] SET [FieldName]=? WHERE [SiteID]=? AND [FieldName] LIKE 'LongField%'",
               {LongFieldName(), site});
    // The five child tables reach skip.asp through tblFileStructureID, which is matched against
    // the PKID of that file's row.
    for (const char* t : {"FileProcedures", "FileHRefs", "FileRedirects", "FilePosts", "FileIncludes"})
        cn.Execute(std::string("UPDATE [") + t +
                       "] SET [AnalyzeContainerFileAs]=-1 WHERE [tblFileStructureID] IN "
                       "(SELECT [PKID] FROM [FileStructure] WHERE [SiteID]=? AND [FileName]='skip.asp')",
                   {site});
}

}  // namespace

store::Project ScanSite(const std::string& root, const std::string& doc) {
    store::NullProgress progress;
    std::string d = doc, s = root;
    store::Project project;
    // A failed scan returns a default-constructed Project, and AfterScan is skipped.
    if (!modScanRun::CreateProject(progress, project, "Fixture <Shop>", d, s, {})) return {};
    AfterScan(project);
    return project;
}

bool RescanSite(const std::string& root, const std::string& doc, store::Project& project) {
    store::NullProgress progress;
    std::string d = doc, s = root;
    // AfterScan runs again because the rescan writes fresh rows that lack the edits made to the
    // first scan.
    if (!modScanRun::RescanProject(progress, project, "Fixture <Shop>", d, s, {})) return false;
    AfterScan(project);
    return true;
}

}  // namespace webtest
