// The element loaders: each reads one row and its collections into a record
// the caller owns.
#include <gtest/gtest.h>

#include "app/pages/modHTML.h"
#include "tests/pages/pagesfixture.h"

namespace {

using LoaderTest = zvtest::PagesProject;

TEST_F(LoaderTest, FilePageLoadsValuesAndItsFiveCollections) {
    modHTML::FileData d;
    ASSERT_TRUE(modHTML::ReadFilePage(cn, 3, d));
    EXPECT_EQ(d.PKID, 3);
    EXPECT_EQ(d.FileName, "default.asp");
    EXPECT_EQ(d.ShortDescription, "Start page");
    EXPECT_EQ(d.FullDescription, "<b>Full</b> text");
    EXPECT_EQ(d.FileSize, "0 Bytes");
    ASSERT_TRUE(d.Procedures && d.Redirects && d.Posts && d.IncludeFiles && d.HRefs);
    EXPECT_EQ(d.Procedures->Count(), 3);
    EXPECT_EQ(d.Redirects->Count(), 1);
    EXPECT_EQ(d.Posts->Count(), 1);
    EXPECT_EQ(d.IncludeFiles->Count(), 3);
    EXPECT_EQ(d.HRefs->Count(), 1);

    // Null size and descriptions read as "".
    modHTML::FileData n;
    ASSERT_TRUE(modHTML::ReadFilePage(cn, 5, n));
    EXPECT_EQ(n.FileSize, "");
    EXPECT_EQ(n.ShortDescription, "");
    EXPECT_EQ(n.FullDescription, "");
    EXPECT_EQ(n.Procedures->Count(), 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LoaderTest, MissingRowLeavesTheRecordAsItWas) {
    modHTML::FileData d;
    ASSERT_TRUE(modHTML::ReadFilePage(cn, 3, d));
    auto procs = d.Procedures;
    EXPECT_FALSE(modHTML::ReadFilePage(cn, 999, d));
    EXPECT_EQ(d.FileName, "default.asp");
    EXPECT_EQ(d.Procedures, procs);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LoaderTest, BrokenConnectionLogsAndChangesNothing) {
    modHTML::TableData d;
    ASSERT_TRUE(modHTML::ReadTable(cn, 5, d));
    auto fields = d.Fields;
    cn.Close();
    EXPECT_FALSE(modHTML::ReadTable(cn, 5, d));
    EXPECT_EQ(d.Name, "Orders");
    EXPECT_EQ(d.Fields, fields);
    EXPECT_EQ(messages_.messages.size(), 1u);
}

TEST_F(LoaderTest, ImageSizesAndDatabaseFileTables) {
    modHTML::ImageData image;
    ASSERT_TRUE(modHTML::ReadImagePage(cn, 6, image));
    EXPECT_EQ(image.PixelsX, 120);
    EXPECT_EQ(image.PixelsY, 60);
    EXPECT_EQ(image.FullURL, "/site/logo.gif");
    EXPECT_EQ(image.FileSize, "1.46 KBytes");
    modHTML::ImageData nulls;
    ASSERT_TRUE(modHTML::ReadImagePage(cn, 5, nulls));  // Null sizes
    EXPECT_EQ(nulls.PixelsX, 0);
    EXPECT_EQ(nulls.PixelsY, 0);

    modHTML::DatabaseFileData file;
    ASSERT_TRUE(modHTML::ReadDatabaseFilePage(cn, 7, file));
    EXPECT_EQ(file.FileSize, "1.00 MBytes");
    ASSERT_EQ(file.Tables->Count(), 1);  // the engine's own table is left out
    EXPECT_EQ(file.Tables->Item(1)->TableName(), "Orders");
}

TEST_F(LoaderTest, FolderLastScannedOnlyForTheRoot) {
    modHTML::FolderData root;
    ASSERT_TRUE(modHTML::ReadFolderPage(cn, 1, 1, root));
    EXPECT_EQ(root.Name, "Shop");
    EXPECT_TRUE(root.bLastScannedRead);
    EXPECT_EQ(root.LastScanned, "3/5-2024 9:15");
    EXPECT_EQ(root.Size, "4.00 KBytes");
    modHTML::FolderData folder;
    ASSERT_TRUE(modHTML::ReadFolderPage(cn, 2, 1, folder));
    EXPECT_EQ(folder.LastScanned, "");
    EXPECT_EQ(folder.ShortDescription, "");
    // A scan without a row gives no time.
    modHTML::FolderData noScan;
    ASSERT_TRUE(modHTML::ReadFolderPage(cn, 1, 77, noScan));
    EXPECT_FALSE(noScan.bLastScannedRead);
    EXPECT_EQ(noScan.LastScanned, "");
}

TEST_F(LoaderTest, ProcedureSyntaxByNumberOfParameters) {
    cn.Execute(
        "INSERT INTO FileProcedures (PKID, SiteID, tblFileStructureID, ProcedureName, "
        "ProcedureType) VALUES (20, 1, 3, 'a<b>', 'Sub')");
    cn.Execute(
        "INSERT INTO FileProcedureParams (PKID, SiteID, tblFileProceduresID, "
        "Parametername, Description) VALUES (30, 1, 20, 'x&y', '')");
    struct Case {
        long key;
        const char* syntax;
    } cases[] = {{13, "NoArgs()"},
                 {14, "One(<i>only</i>)"},
                 {12, "Main(<i>a, b</i>)"},
                 {20, "a&lt;b&gt;(<i>x&amp;y</i>)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        modHTML::ProcedureData d;
        ASSERT_TRUE(modHTML::ReadProcedure(cn, c.key, d));
        EXPECT_EQ(d.Syntax, c.syntax);
    }
}

TEST_F(LoaderTest, ElementKindsReadTheirColumns) {
    modHTML::RedirectData redirect;
    ASSERT_TRUE(modHTML::ReadRedirect(cn, 3, redirect));
    EXPECT_EQ(redirect.RelationalURL, "login.asp");
    EXPECT_EQ(redirect.Params, "next=1");
    modHTML::PostData post;
    ASSERT_TRUE(modHTML::ReadPost(cn, 4, post));
    EXPECT_EQ(post.FormName, "frmBuy");
    EXPECT_EQ(post.FormMethod, "POST");
    modHTML::HrefData href;
    ASSERT_TRUE(modHTML::ReadHREF(cn, 9, href));
    EXPECT_EQ(href.HREF, "about.htm");
    EXPECT_EQ(href.Params, "a=1&copy=2");
    EXPECT_EQ(href.Type, 0);
    modHTML::FieldData field;
    ASSERT_TRUE(modHTML::ReadField(cn, 8, field));
    EXPECT_EQ(field.Name, "Name");
    EXPECT_EQ(field.Size, "50");
    // A Null in a column read as stored reads as "" rather than failing.
    cn.Execute("INSERT INTO FileHRefs (PKID, SiteID, tblFileStructureID) VALUES (40, 1, 3)");
    modHTML::HrefData nulls;
    ASSERT_TRUE(modHTML::ReadHREF(cn, 40, nulls));
    EXPECT_EQ(nulls.HREF, "");
    EXPECT_EQ(nulls.Type, 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST(HTMLEncode, EscapesForTextAndAttributes) {
    EXPECT_EQ(modHTML::HTMLEncode(""), "");
    EXPECT_EQ(modHTML::HTMLEncode("<b>&'\""), "&lt;b&gt;&amp;&#39;&quot;");
    EXPECT_EQ(modHTML::HTMLEncode("a=1&copy=2"), "a=1&amp;copy=2");
}

}  // namespace
