#pragma once
// A small project of every element kind for the page tests: one scan (site 1)
// with its root, a folder "inc/", pages, an image, a database file with a
// table and fields, and the file types of their extensions.
#include <gtest/gtest.h>

#include <string>

#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/store/storetest.h"

namespace zvtest {

class PagesProject : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cn.OpenFile(modDBFunctions::CreateProjectDatabase(dir_.Path()));
        // The error log goes to a folder of its own.
        zv::SetProgramFolder(logDir_.Path());
        cn.Execute(
            "INSERT INTO Sites (PKID, SiteIdentifier, DocumentationFolder, LastScanned) VALUES "
            "(1, 'Shop', '/tmp/doc/', 20240305091500)");
        cn.Execute(
            "INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES "
            "(1,'ASP',1),(1,'HTM',2),(1,'GIF',3),(1,'MDB',4),(1,'TXT',0),(1,'BAK',-1),(1,'INC',1)");
        // FileStructure: PKID, ParentID, IsFolder, level, name, ext, rel, size, type
        cn.Execute(
            "INSERT INTO FileStructure (PKID, SiteID, ParentID, IsFolder, FolderLevel, FileName, "
            "FileExt, RelationalURL, FullURL, FileSize, AnalyzeAsType, ShortDescription, "
            "Description, ImagePixelsX, ImagePixelsY) VALUES "
            "(1, 1, 0, -1, 0, 'Shop', '', '', '/site/', 4096, 0, 'The shop', '<p>Root</p>', NULL, NULL),"
            "(2, 1, 1, -1, 1, 'inc', '', '', '/site/inc/', 100, 0, NULL, NULL, NULL, NULL),"
            "(3, 1, 1, 0, 1, 'default.asp', 'ASP', '', '/site/default.asp', 0, 1, 'Start page', "
            "'<b>Full</b> text', NULL, NULL),"
            "(4, 1, 2, 0, 2, 'header.inc', 'INC', 'inc/', '/site/inc/header.inc', 2048, 1, "
            "'Header', NULL, NULL, NULL),"
            "(5, 1, 1, 0, 1, 'about.htm', 'HTM', '', '/site/about.htm', NULL, 2, NULL, NULL, NULL, NULL),"
            "(6, 1, 1, 0, 1, 'logo.gif', 'GIF', '', '/site/logo.gif', 1500, 3, 'Logo', NULL, 120, 60),"
            "(7, 1, 1, 0, 1, 'shop.mdb', 'MDB', '', '/site/shop.mdb', 1048577, 4, NULL, NULL, NULL, NULL),"
            "(8, 1, 1, 0, 1, 'notes.txt', 'TXT', '', '/site/notes.txt', 10, 0, NULL, NULL, NULL, NULL),"
            "(9, 1, 1, 0, 1, 'old.bak', 'BAK', '', '/site/old.bak', 10, -1, NULL, NULL, NULL, NULL),"
            "(10, 1, 1, 0, 1, 'readme', 'ZZZ', '', '/site/readme', 10, 0, NULL, NULL, NULL, NULL)");
        cn.Execute(
            "INSERT INTO FileProcedures (PKID, SiteID, tblFileStructureID, ProcedureName, "
            "ProcedureType, ShortDescription) VALUES "
            "(12, 1, 3, 'Main', 'Function', 'Entry'), (13, 1, 3, 'NoArgs', 'Sub', NULL),"
            "(14, 1, 3, 'One', 'Sub', NULL)");
        cn.Execute(
            "INSERT INTO FileProcedureParams (PKID, SiteID, tblFileProceduresID, "
            "Parametername, Description) VALUES (5, 1, 12, 'a', '<i>first</i>'), "
            "(6, 1, 12, 'b', ''), (7, 1, 14, 'only', '')");
        cn.Execute(
            "INSERT INTO FileRedirects (PKID, SiteID, tblFileStructureID, RelationalURL, "
            "RedirectParams) VALUES (3, 1, 3, 'login.asp', 'next=1')");
        cn.Execute(
            "INSERT INTO FilePosts (PKID, SiteID, tblFileStructureID, RelationalURL, "
            "PostParams, FormName, FormID, FormMethod) VALUES "
            "(4, 1, 3, 'buy.asp', '', 'frmBuy', 'buy', 'POST')");
        cn.Execute(
            "INSERT INTO FileHRefs (PKID, SiteID, tblFileStructureID, HRef, HRefParams, "
            "HRefType, HRefProcedureID) VALUES (9, 1, 3, 'about.htm', 'a=1&copy=2', 0, 0)");
        // Includes: resolved, unresolved, and one of an excluded type.
        cn.Execute(
            "INSERT INTO FileIncludes (PKID, SiteID, tblFileStructureID, IncludeFileID, "
            "RelationalURL, AnalyzeRelationalFileAs) VALUES "
            "(1, 1, 3, 4, 'inc/header.inc', 1), (2, 1, 3, 0, 'missing.inc', 0), "
            "(3, 1, 3, 9, 'old.bak', -1)");
        cn.Execute(
            "INSERT INTO Databasetables (PKID, SiteID, tblFileStructureID, TableName, "
            "ShortDescription) VALUES (5, 1, 7, 'Orders', 'All orders'), "
            "(6, 1, 7, 'MSysObjects', NULL)");
        cn.Execute(
            "INSERT INTO DatabaseFields (PKID, SiteID, tblDatabaseTablesID, FieldName, "
            "FieldType, FieldSize, ShortDescription) VALUES "
            "(8, 1, 5, 'Name', 'text', '50', 'Who'), (9, 1, 5, 'Total', 'Currency', '0', NULL)");
    }
    void TearDown() override {
        zv::SetProgramFolder("");
        StoreTest::TearDown();
    }

    db::Connection cn;
    TempDir logDir_;
};

}  // namespace zvtest
