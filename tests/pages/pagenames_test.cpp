// Names of the generated pages and the links between them.
#include <gtest/gtest.h>

#include "app/pages/pagenames.h"

namespace {

TEST(PageNames, NamesOfEveryKind) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {pages::FilePageName(3, "default.asp"), "zv3_default.htm"},
        {pages::FilePageName(4, "archive.tar.gz"), "zv4_archive.tar.htm"},
        {pages::FilePageName(5, "README"), "zv5_README.htm"},
        {pages::FilePageName(6, ".htaccess"), "zv6_.htm"},
        {pages::FilePageName(7, ""), "zv7_.htm"},
        {pages::SiteEntryPageName(1), "zv1_siteentry.htm"},
        {pages::ProcedurePageName(12, "Main"), "zvproc12_Main.htm"},
        {pages::ProcedurePageName(12, ""), "zvproc12_.htm"},
        {pages::RedirectPageName(3), "zvredir3.htm"},
        {pages::FormPageName(4), "zvform4.htm"},
        {pages::LinkPageName(9), "zvlink9.htm"},
        {pages::TablePageName(5, "Orders"), "zvtable5_Orders.htm"},
        {pages::FieldPageName(8, "Name"), "zvfield8_Name.htm"},
        {pages::FolderIndexPageName(), "zvfolderindex.htm"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(PageNames, HostileNamesStayInsideTheirFolder) {
    EXPECT_EQ(pages::CleanNamePart("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(pages::CleanNamePart(".."), "__");
    EXPECT_EQ(pages::CleanNamePart(""), "_");
    EXPECT_EQ(pages::CleanNamePart(std::string("a\0b\tc\\d", 7)), "a_b_c_d");
    EXPECT_EQ(pages::TablePageName(5, "../x"), "zvtable5_.._x.htm");
    EXPECT_EQ(pages::ProcedurePageName(1, "a/b"), "zvproc1_a_b.htm");
    // Long names are cut at a character boundary.
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "\xC3\xA9";  // é
    const std::string cut = pages::CleanNamePart(longName);
    EXPECT_LE(cut.size(), 150u);
    EXPECT_EQ(cut.size() % 2, 0u);
}

TEST(PageNames, RelativeHrefs) {
    EXPECT_EQ(pages::RelativePageHref("", "", "zv3_a.htm"), "zv3_a.htm");
    EXPECT_EQ(pages::RelativePageHref("", "inc/", "zv4_header.htm"), "inc/zv4_header.htm");
    EXPECT_EQ(pages::RelativePageHref("a/b/", "a/c/", "p.htm"), "../c/p.htm");
    EXPECT_EQ(pages::RelativePageHref("a/b/", "", "p.htm"), "../../p.htm");
    EXPECT_EQ(pages::RelativePageHref("a\\", "a/", "p.htm"), "p.htm");
    EXPECT_EQ(pages::RelativePageHref("", "my dir/", "zvproc1_x y#?.htm"),
              "my%20dir/zvproc1_x%20y%23%3F.htm");
    EXPECT_EQ(pages::CleanRelFolder("a\\b/../c/"), "a/b/__/c/");
}

}  // namespace
