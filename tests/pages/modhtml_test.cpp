// The element cache and its loaders.
#include <gtest/gtest.h>

#include "app/pages/modHTML.h"
#include "tests/pages/pagesfixture.h"

namespace {

using CacheTest = zvtest::PagesProject;

TEST_F(CacheTest, FilePageLoadsValuesAndItsFiveCollections) {
    ASSERT_TRUE(modHTML::SetupType1Page(cn, 3));
    EXPECT_EQ(modHTML::Type1PKID, 3);
    EXPECT_EQ(modHTML::Type1FileName, "default.asp");
    EXPECT_EQ(modHTML::Type1ShortDescription, "Start page");
    EXPECT_EQ(modHTML::Type1FullDescription, "<b>Full</b> text");
    EXPECT_EQ(modHTML::Type1FileSize, "0 Bytes");
    ASSERT_TRUE(modHTML::Procedures && modHTML::Redirects && modHTML::Posts && modHTML::IncludeFiles &&
                modHTML::HRefs);
    EXPECT_EQ(modHTML::Procedures->Count(), 3);
    EXPECT_EQ(modHTML::Redirects->Count(), 1);
    EXPECT_EQ(modHTML::Posts->Count(), 1);
    EXPECT_EQ(modHTML::IncludeFiles->Count(), 3);
    EXPECT_EQ(modHTML::HRefs->Count(), 1);

    // Null size and descriptions read as "".
    ASSERT_TRUE(modHTML::SetupType1Page(cn, 5));
    EXPECT_EQ(modHTML::Type1FileSize, "");
    EXPECT_EQ(modHTML::Type1ShortDescription, "");
    EXPECT_EQ(modHTML::Type1FullDescription, "");
    EXPECT_EQ(modHTML::Procedures->Count(), 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(CacheTest, MissingRowLeavesTheKindAsItWasAndOtherKindsAreUntouched) {
    ASSERT_TRUE(modHTML::SetupType1Page(cn, 3));
    auto procs = modHTML::Procedures;
    EXPECT_FALSE(modHTML::SetupType1Page(cn, 999));
    EXPECT_EQ(modHTML::Type1FileName, "default.asp");
    EXPECT_EQ(modHTML::Procedures, procs);
    // A procedure load replaces only the parameters.
    ASSERT_TRUE(modHTML::SetupProcedure(cn, 12));
    EXPECT_EQ(modHTML::Procedures, procs);
    EXPECT_EQ(modHTML::Type1FileName, "default.asp");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(CacheTest, BrokenConnectionLogsAndChangesNothing) {
    ASSERT_TRUE(modHTML::SetupTable(cn, 5));
    auto fields = modHTML::Fields;
    cn.Close();
    EXPECT_FALSE(modHTML::SetupTable(cn, 5));
    EXPECT_EQ(modHTML::TableName, "Orders");
    EXPECT_EQ(modHTML::Fields, fields);
    EXPECT_EQ(messages_.messages.size(), 1u);
}

TEST_F(CacheTest, ImageSizesAndDatabaseFileTables) {
    ASSERT_TRUE(modHTML::SetupType3Page(cn, 6));
    EXPECT_EQ(modHTML::Type3PixelsX, 120);
    EXPECT_EQ(modHTML::Type3PixelsY, 60);
    EXPECT_EQ(modHTML::Type3FullURL, "/site/logo.gif");
    EXPECT_EQ(modHTML::Type3FileSize, "1.46 KBytes");
    ASSERT_TRUE(modHTML::SetupType3Page(cn, 5));  // Null sizes
    EXPECT_EQ(modHTML::Type3PixelsX, 0);
    EXPECT_EQ(modHTML::Type3PixelsY, 0);

    ASSERT_TRUE(modHTML::SetupType4Page(cn, 7));
    EXPECT_EQ(modHTML::Type4FileSize, "1.00 MBytes");
    ASSERT_EQ(modHTML::Tables->Count(), 1);  // the engine's own table is left out
    EXPECT_EQ(modHTML::Tables->Item(1)->TableName(), "Orders");
}

TEST_F(CacheTest, FolderLastScannedOnlyForTheRoot) {
    ASSERT_TRUE(modHTML::SetupTypeFolder(cn, 1));
    EXPECT_EQ(modHTML::FolderName, "Shop");
    EXPECT_EQ(modHTML::FolderLastScanned, "3/5-2024 9:15");
    EXPECT_EQ(modHTML::FolderSize, "4.00 KBytes");
    ASSERT_TRUE(modHTML::SetupTypeFolder(cn, 2));
    EXPECT_EQ(modHTML::FolderLastScanned, "");
    EXPECT_EQ(modHTML::FolderShortDescription, "");
    // A root whose current scan has no row keeps the time shown before.
    modHTML::FolderLastScanned = "kept";
    modMain::lCurrentSiteID = 77;
    ASSERT_TRUE(modHTML::SetupTypeFolder(cn, 1));
    EXPECT_EQ(modHTML::FolderLastScanned, "kept");
}

TEST_F(CacheTest, ProcedureSyntaxByNumberOfParameters) {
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
        ASSERT_TRUE(modHTML::SetupProcedure(cn, c.key));
        EXPECT_EQ(modHTML::ProcedureSyntax, c.syntax);
    }
}

TEST_F(CacheTest, ElementKindsReadTheirColumns) {
    ASSERT_TRUE(modHTML::SetupRedirects(cn, 3));
    EXPECT_EQ(modHTML::RedirectRelationalURL, "login.asp");
    EXPECT_EQ(modHTML::RedirectParams, "next=1");
    ASSERT_TRUE(modHTML::SetupPosts(cn, 4));
    EXPECT_EQ(modHTML::PostFormName, "frmBuy");
    EXPECT_EQ(modHTML::PostFormMethod, "POST");
    ASSERT_TRUE(modHTML::SetupHREFs(cn, 9));
    EXPECT_EQ(modHTML::HrefHREF, "about.htm");
    EXPECT_EQ(modHTML::HrefParams, "a=1&copy=2");
    EXPECT_EQ(modHTML::HrefType, 0);
    ASSERT_TRUE(modHTML::SetupField(cn, 8));
    EXPECT_EQ(modHTML::FieldName, "Name");
    EXPECT_EQ(modHTML::FieldSize, "50");
    // A Null in a column read as stored reads as "" rather than failing.
    cn.Execute("INSERT INTO FileHRefs (PKID, SiteID, tblFileStructureID) VALUES (40, 1, 3)");
    ASSERT_TRUE(modHTML::SetupHREFs(cn, 40));
    EXPECT_EQ(modHTML::HrefHREF, "");
    EXPECT_EQ(modHTML::HrefType, 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST(HTMLEncode, EscapesForTextAndAttributes) {
    EXPECT_EQ(modHTML::HTMLEncode(""), "");
    EXPECT_EQ(modHTML::HTMLEncode("<b>&'\""), "&lt;b&gt;&amp;&#39;&quot;");
    EXPECT_EQ(modHTML::HTMLEncode("a=1&copy=2"), "a=1&amp;copy=2");
}

}  // namespace
