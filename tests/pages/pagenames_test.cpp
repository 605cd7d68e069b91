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
        {pages::FolderScriptName(), "zvfolderindex.js"},
        {pages::FolderOutputName(2, "lib"), "zvdir2_lib"},
        {pages::FolderOutputName(30, "old.site"), "zvdir30_old.site"},
        {pages::PictureCopyName(9, "logo.gif"), "zv_pic9_logo.gif"},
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

TEST(PageNames, NamesOfAnyLengthAndBytesMakeUsableFileNames) {
    // Not UTF-8 (a name kept in Windows-1252 bytes): each stray byte becomes
    // "_", so every reader's address names the same file.
    EXPECT_EQ(pages::CleanNamePart("Pr\xE4sentation"), "Pr_sentation");
    EXPECT_EQ(pages::CleanNamePart("\xC3\xA9t\xC3"), "\xC3\xA9t_");
    EXPECT_EQ(pages::CleanNamePart("\xED\xA0\x80"), "___");  // a surrogate is no character
    // 300 characters: every page name stays far below the 255 bytes a file
    // name may hold, keeps its ".htm", and its link names it whole.
    const std::string longName(300, 'n');
    for (const std::string& page :
         {pages::ProcedurePageName(2147483647, longName), pages::TablePageName(7, longName),
          pages::FieldPageName(7, longName), pages::FilePageName(7, longName + ".asp"),
          pages::FolderOutputName(2147483647, longName), pages::PictureCopyName(7, longName)}) {
        EXPECT_LE(page.size() + std::string(".zvtmp-").size(), 255u) << page;
        EXPECT_EQ(pages::RelativePageHref("", "", page), page);
        EXPECT_EQ(pages::RelativePageHref("zvdir1_a/", "", page), "../" + page);
    }
    EXPECT_EQ(pages::ProcedurePageName(5, longName).substr(0, 8), "zvproc5_");
    EXPECT_EQ(pages::ProcedurePageName(5, longName).substr(pages::ProcedurePageName(5, longName).size() - 4),
              ".htm");
    // Names that clean alike still give two names: the key tells them apart.
    EXPECT_NE(pages::FolderOutputName(3, "a\nb"), pages::FolderOutputName(4, "a_b"));
    EXPECT_EQ(pages::CleanNamePart("a\nb"), pages::CleanNamePart("a_b"));
}

TEST(PageNames, RelativeHrefs) {
    EXPECT_EQ(pages::RelativePageHref("", "", "zv3_a.htm"), "zv3_a.htm");
    EXPECT_EQ(pages::RelativePageHref("", "inc/", "zv4_header.htm"), "inc/zv4_header.htm");
    EXPECT_EQ(pages::RelativePageHref("a/b/", "a/c/", "p.htm"), "../c/p.htm");
    EXPECT_EQ(pages::RelativePageHref("a/b/", "", "p.htm"), "../../p.htm");
    EXPECT_EQ(pages::RelativePageHref("", "my dir/", "zvproc1_x y#?.htm"),
              "my%20dir/zvproc1_x%20y%23%3F.htm");
    EXPECT_EQ(pages::UpFromFolder(""), "");
    EXPECT_EQ(pages::UpFromFolder("zvdir2_a/zvdir5_b/"), "../../");
}

}  // namespace
