/*
 * Sets up a scanned project for the document tests and runs the Word documentation over it. SetUp
 * opens the project database on the connection and fills one site's scan, its extension types and
 * its per-file lists. Document hands that connection, the output folder, a progress sink and the
 * cancel flag to DocumentSite, and the path helpers then locate the finished or incomplete file.
 * TearDown clears the program folder before the base class cleans up.
 */
#pragma once
// A small scanned project for the document tests: one scan (site 1, "Shop")
// in key order: a folder, a page with every list and three procedures, a page
// without any, a good, a missing and a damaged picture, a database file with
// two tables, one without tables, a plain file, an excluded file and a second
// page that has a procedure of the same name as the first.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/store/errorlog.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/worddoc/worddoc.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/store/storetest.h"
#include "tests/worddoc/docxread.h"

namespace zvtest {

// A valid PNG of 1 by 1 pixel.
inline std::string OnePixelPng() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Passing the length keeps any zero byte that a plain C-string constructor would stop at.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Tests that derive from this share one connection. The documentation folder is the store's
// temporary directory, and the site's files live in their own temporary directory.
class WordProject : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        project_ = store::Project(modDBFunctions::CreateProjectDatabase(dir_.Path()), 1);
        // A fatal failure here skips the test body, so no test runs without a database.
        ASSERT_FALSE(project_.DatabasePath().empty());
        // The connection has to be open before any of the inserts below.
        project_.Open(cn);
        // TearDown sets this back to empty, so the next test does not inherit the directory.
        zv::SetProgramFolder(logDir.Path());
        // Paths are joined here without a separator, so these directory paths are taken to end
        // with one.
        docFolder = dir_.Path();
        png = site.Write("logo.png", OnePixelPng());
        // This file has a picture's extension but holds only text.
        broken = site.Write("broken.gif", "GIF89a this is not a picture");
        cn.Execute("INSERT INTO Sites (PKID, SiteIdentifier, DocumentationFolder) VALUES (1, 'Shop', ?)",
                   {docFolder});
        // Row looks up each file's type here, so these rows must exist before any Row call. BAK
        // maps to -1 and TXT to 0.
        cn.Execute(
            "INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES "
            "(1,'ASP',1),(1,'HTM',2),(1,'PNG',3),(1,'GIF',3),(1,'MDB',4),(1,'TXT',0),(1,'BAK',-1)");
        // A parent of 0 and level 0 make this the root. Its full path is the site directory
        // itself.
        Row(1, 0, true, 0, "Shop", "", "", 4096, "", "", 0, 0, site.Path());  // the site's folder
        Row(2, 1, true, 1, "inc", "", "", 100, "<p>Shared <b>parts</b></p>");
        Row(3, 1, false, 1, "default.asp", "ASP", "", 2048, "Start page", "<b>Full</b> text");
        Row(4, 1, false, 1, "about.htm", "HTM", "", 10);
        Row(5, 1, false, 1, "logo.png", "PNG", "", 1500, "Logo", "", 640, 480, png);
        // This full path names a file that is never written.
        Row(6, 1, false, 1, "gone.png", "PNG", "", 10, "", "", 1, 1, site.Path() + "gone.png");
        Row(7, 1, false, 1, "broken.gif", "GIF", "", 10, "", "", 2, 2, broken);
        // The size is 1048577, one byte over 1024 × 1024.
        Row(8, 1, false, 1, "shop.mdb", "MDB", "", 1048577);
        Row(9, 1, false, 1, "empty.mdb", "MDB", "", 10);
        // Key 10 sits under folder 2 at level 2. Its full path becomes the site path plus
        // "inc/notes.txt".
        Row(10, 2, false, 2, "notes.txt", "TXT", "inc/", 10);
        Row(11, 1, false, 1, "old.bak", "BAK", "", 10);
        Row(12, 1, false, 1, "second.asp", "ASP", "", 10);
        // Procedure keys are their own series; procedure 15 belongs to page 12, not to file key
        // 12's own procedures. Pages 3 and 12 both get a 'Main'.
        cn.Execute(
            "INSERT INTO FileProcedures (PKID, SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
            "ShortDescription, AnalyzeContainerFileAs) VALUES (12, 1, 3, 'Main', 'Function', 'Entry', 1), "
            "(13, 1, 3, 'noArgs', 'Sub', NULL, 1), (14, 1, 3, 'alpha', 'Sub', NULL, 1), "
            "(15, 1, 12, 'Main', 'Sub', NULL, 1)");
        // Both parameters belong to procedure 12 on page 3. Parameter b has an empty string, not
        // NULL, unlike Row, which stores empty text as NULL.
        cn.Execute(
            "INSERT INTO FileProcedureParams (PKID, SiteID, tblFileProceduresID, Parametername, "
            "Description, AnalyzeContainerFileAs) VALUES (5, 1, 12, 'a', '<i>first</i>', 1), "
            "(6, 1, 12, 'b', '', 1)");
        cn.Execute(
            "INSERT INTO FileRedirects (PKID, SiteID, tblFileStructureID, RelationalURL, "
            "AnalyzeContainerFileAs) VALUES (3, 1, 3, 'login.asp', 1)");
        cn.Execute(
            "INSERT INTO FilePosts (PKID, SiteID, tblFileStructureID, RelationalURL, FormName, "
            "AnalyzeContainerFileAs) VALUES (4, 1, 3, 'buy.asp', 'frmBuy', 1)");
        cn.Execute(
            "INSERT INTO FileHRefs (PKID, SiteID, tblFileStructureID, HRef, HRefType, HRefProcedureID, "
            "AnalyzeContainerFileAs) VALUES (9, 1, 3, 'about.htm', 0, 0, 1)");
        // IncludeFileID 10 links page 3 to notes.txt. The relational type 0 is TXT's.
        cn.Execute(
            "INSERT INTO FileIncludes (PKID, SiteID, tblFileStructureID, IncludeFileID, RelationalURL, "
            "AnalyzeContainerFileAs, AnalyzeRelationalFileAs) VALUES (1, 1, 3, 10, 'inc/notes.txt', 1, 0)");
        // Both tables belong to shop.mdb, and 'Empty' is given no fields. Key 9 gets no tables at
        // all.
        cn.Execute(
            "INSERT INTO Databasetables (PKID, SiteID, tblFileStructureID, TableName, ShortDescription, "
            "AnalyzeContainerFileAs) VALUES (5, 1, 8, 'Orders', 'All orders', 4), (6, 1, 8, 'Empty', NULL, "
            "4)");
        cn.Execute(
            "INSERT INTO DatabaseFields (PKID, SiteID, tblDatabaseTablesID, FieldName, FieldType, "
            "FieldSize, ShortDescription, AnalyzeContainerFileAs) VALUES (8, 1, 5, 'Name', 'TEXT', '50', "
            "'Who', 4), (9, 1, 5, 'Total', 'Currency', '0', NULL, 4), "
            "(10, 1, 5, 'Note', 'text', '255', NULL, 4)");
    }
    void TearDown() override {
        zv::SetProgramFolder("");
        StoreTest::TearDown();
    }

    // A row of the scan, of its extension's type as a scan writes it (a
    // folder's is 0).
    void Row(long key, long parent, bool folder, long level, const std::string& name, const std::string& ext,
             const std::string& rel, double size, const std::string& shortDesc = "",
             const std::string& desc = "", long px = 0, long py = 0, const std::string& full = "") {
        // The subquery gives folders type 0, because "?=0" fails when folder is true. A file whose
        // extension has no row also gets 0 through IFNULL. For example, old.bak gets -1.
        cn.Execute(
            "INSERT INTO FileStructure (PKID, SiteID, ParentID, IsFolder, FolderLevel, FileName, FileExt, "
            "RelationalURL, FullURL, FileSize, ShortDescription, Description, ImagePixelsX, ImagePixelsY, "
            "AnalyzeAsType) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "IFNULL((SELECT AnalyzeAsType FROM FileExt WHERE SiteID=1 AND FileExt=? AND ?=0), 0))",
            {key, parent, folder, level, name, ext, rel, full.empty() ? site.Path() + rel + name : full, size,
             shortDesc.empty() ? db::Value() : db::Value(shortDesc),
             desc.empty() ? db::Value() : db::Value(desc), px, py, ext, folder});
    }

    worddoc::RunResult Document(store::IProgress& progress) {
        // The shared cancel flag lets a test stop the run from a progress callback.
        return worddoc::DocumentSite(cn, 1, docFolder, progress, cancel);
    }
    worddoc::RunResult Document() { return Document(progress); }
    std::string DocFile() const { return docFolder + "Word/Documentation.docx"; }
    std::string IncompleteFile() const { return docFolder + "Word/Documentation (incomplete).docx"; }
    // This reads one part out of the finished package. It needs a run that produced DocFile.
    std::string DocumentXml() const { return ReadPart(DocFile(), "word/document.xml"); }

    // The project at its scan 1, and a connection to it.
    store::Project project_;
    db::Connection cn;
    TempDir logDir;
    TempDir site;
    std::string docFolder, png, broken;
    std::atomic<bool> cancel{false};
    RecordingProgress progress;
};

}  // namespace zvtest
