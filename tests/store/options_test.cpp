// The option store, the footer text and the small lookups.
#include <gtest/gtest.h>

#include <locale>

#include "app/store/modGenerel.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "platform/db/db.h"
#include "tests/store/storetest.h"

namespace {

// Each test gets a new project database made in the StoreTest directory, and the tests check
// messages_ to see what the option and lookup code logged.
class OptionsTest : public zvtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        project_ = store::Project(modDBFunctions::CreateProjectDatabase(dir_.Path()), 0);
    }
    // The footer as the documentation writers read it, on their connection.
    std::string Footer(bool bAsHTML) {
        // An unopened connection is passed on when the project is closed, which is how
        // WithoutAProjectGettersThrowAndSettersLog reaches the footer with no database.
        db::Connection cn;
        if (project_.IsOpen()) project_.Open(cn);
        return modHTMLDocumentation::GetFooterText(cn, bAsHTML);
    }
    store::Project project_;
    // Opens the database file on its own connection and joins each row, ordered by PKID, as
    // "OptionID|Type|Value;", writing <null> for a Null Value, so one string comparison checks the
    // whole table.
    std::string Rows(const std::string& table) {
        db::Connection cn;
        cn.OpenFile(project_.DatabasePath(), true);
        auto rs = cn.OpenRecordset("SELECT * FROM [" + table + "] ORDER BY [PKID]");
        std::string out;
        for (; !rs.EOF_(); rs.MoveNext())
            out += rs["OptionID"].AsText() + "|" + rs["Type"].AsText() + "|" +
                   (rs["Value"].IsNull() ? "<null>" : rs["Value"].AsText()) + ";";
        return out;
    }
};

// The second write uses a lower-case name and a padded value, yet it updates the first row: the
// stored OptionID keeps its first spelling and the value is trimmed to "FALSE".
TEST_F(OptionsTest, FirstWriteInsertsTheRowLaterWritesUpdateIt) {
    EXPECT_EQ(modOptions::GetOption(project_, "ShowHelpPane"), "");
    EXPECT_TRUE(modOptions::SetOption(project_, "ShowHelpPane", "TRUE"));
    EXPECT_EQ(Rows("Options"), "ShowHelpPane|1|TRUE;");
    EXPECT_TRUE(modOptions::SetOption(project_, "showhelppane", " FALSE "));
    EXPECT_EQ(Rows("Options"), "ShowHelpPane|1|FALSE;");
    EXPECT_EQ(modOptions::GetOption(project_, "ShowHelpPane"), "FALSE");

    // Extended options go to their own table, so the Options rows stay the same; the quotes
    // survive while the outer spaces are trimmed.
    EXPECT_TRUE(modOptions::SetExtendedOption(project_, "DocumentationFooterText", "  it's 'ours'  "));
    EXPECT_EQ(modOptions::GetExtendedOption(project_, "DocumentationFooterText"), "it's 'ours'");
    EXPECT_EQ(Rows("Options"), "ShowHelpPane|1|FALSE;");
    EXPECT_TRUE(messages_.messages.empty());
}

// 255 characters are the most an Options value takes: 256 is refused and leaves the 255-'x' row as
// it was, and 300 under a new name adds no row, which gives two logged messages.
TEST_F(OptionsTest, OverLongValueIsRefusedAndLeavesNoRow) {
    EXPECT_TRUE(modOptions::SetOption(project_, "Long", std::string(255, 'x')));
    EXPECT_FALSE(modOptions::SetOption(project_, "Long", std::string(256, 'y')));
    EXPECT_FALSE(modOptions::SetOption(project_, "Fresh", std::string(300, 'z')));
    EXPECT_EQ(Rows("Options"), "Long|1|" + std::string(255, 'x') + ";");
    ASSERT_EQ(messages_.messages.size(), 2u);
    // rfind with position 0 checks only for a prefix, so the message text must begin with "3163 -
    // ".
    EXPECT_EQ(messages_.messages[0].text.rfind("3163 - ", 0), 0u) << messages_.messages[0].text;
    // The long table takes long texts.
    EXPECT_TRUE(modOptions::SetExtendedOption(project_, "Big", std::string(100000, 'b')));
    EXPECT_EQ(modOptions::GetExtendedOption(project_, "Big").size(), 100000u);
}

// EnsureOption and EnsureExtendedOption add a row with a Null Value when none exists; the repeated
// EnsureOption adds no second row.
TEST_F(OptionsTest, RowWithoutValueReadsAsEmptyText) {
    db::Connection cn;
    project_.Open(cn);
    modOptions::EnsureOption(cn, "ShowHelpPane");
    modOptions::EnsureExtendedOption(cn, "DocumentationFooterText");
    modOptions::EnsureOption(cn, "ShowHelpPane");
    EXPECT_EQ(Rows("Options"), "ShowHelpPane|1|<null>;");
    EXPECT_EQ(modOptions::GetOption(project_, "ShowHelpPane"), "");
    EXPECT_EQ(modOptions::GetExtendedOption(project_, "DocumentationFooterText"), "");
    EXPECT_EQ(Footer(true), "");
    EXPECT_TRUE(messages_.messages.empty());
}

// A file that lost an option table, read before it was opened as a project
// (or that could not be written to make it anew): each option reads as never
// set, without a box; the first option written makes the table anew.
TEST_F(OptionsTest, ALostOptionTableReadsAsUnsetAndIsMadeAnewByAWrite) {
    // Pairs a table with its getter and setter so both option tables go through the same
    // drop-and-rewrite steps.
    struct Lost {
        const char* table;
        std::string (*get)(const store::Project&, const std::string&);
        bool (*set)(const store::Project&, const std::string&, const std::string&);
    };
    for (const Lost& lost : {Lost{"Options", modOptions::GetOption, modOptions::SetOption},
                             Lost{"ExtendedOptions", modOptions::GetExtendedOption, modOptions::SetExtendedOption}}) {
        SCOPED_TRACE(lost.table);
        // Written first so the table exists and holds a value before it is dropped.
        EXPECT_TRUE(lost.set(project_, "DocumentationFooterText", "before"));
        {
            db::Connection cn;
            project_.Open(cn);
            cn.Execute(std::string("DROP TABLE [") + lost.table + "]");
        }
        EXPECT_EQ(lost.get(project_, "DocumentationFooterText"), "");
        EXPECT_EQ(Footer(true), "");
        EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
        // The write makes the dropped table anew and stores the value, and it logs nothing.
        EXPECT_TRUE(lost.set(project_, "DocumentationFooterText", "ours"));
        EXPECT_EQ(lost.get(project_, "DocumentationFooterText"), "ours");
        EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
    }
}

TEST_F(OptionsTest, WithoutAProjectGettersThrowAndSettersLog) {
    // A default Project is not open: the getter throws zv::Error, while the setter and the footer
    // log and return false or the empty text.
    project_ = {};
    EXPECT_THROW(modOptions::GetOption(project_, "ShowHelpPane"), zv::Error);
    EXPECT_FALSE(modOptions::SetOption(project_, "ShowHelpPane", "TRUE"));
    EXPECT_EQ(Footer(false), "");
    EXPECT_EQ(messages_.messages.size(), 2u);
}

TEST_F(OptionsTest, FooterTextPlainAndAsHtml) {
    EXPECT_EQ(Footer(false), "");
    EXPECT_EQ(Footer(true), "");

    const std::string text = "Made by \"Zorvik\" <b>Ltd</b>\nline two";
    ASSERT_TRUE(modOptions::SetExtendedOption(project_, "DocumentationFooterText", text));
    EXPECT_EQ(Footer(false), text);
    // The HTML footer is this table, holding a bordered cell that holds the same table again with
    // the text centred, and every line ends in CRLF.
    const std::string table =
        "<TABLE align=center border=0 cellPadding=0 cellSpacing=0 width=\"100%\" valign=bottom>\r\n";
    const std::string expected =
        table + "<tr>\r\n" +
        "<td style=\"BORDER-RIGHT: gray 1px solid;PADDING-RIGHT: 4px;BORDER-TOP: #f0f0f0 1px "
        "solid;PADDING-LEFT: 4px;BORDER-LEFT: #f0f0f0 1px solid;MARGIN-RIGHT: 0px;BORDER-BOTTOM: "
        "gray 1px solid;BACKGROUND-COLOR: #F3F3F3\">\r\n" +
        table + "<tr>\r\n" + "<td align=center>" + text + "</td>\r\n" +
        "</tr>\r\n</table>\r\n</td>\r\n</tr>\r\n</table>\r\n";
    EXPECT_EQ(Footer(true), expected);

    // A footer from a crafted project: the plain text keeps it as stored (the
    // document types it as text); the page's frame holds only what a
    // description may, whole.
    const std::string crafted = "<b onclick=\"x()\">Ltd</td></table><script>alert(1)</script>";
    ASSERT_TRUE(modOptions::SetExtendedOption(project_, "DocumentationFooterText", crafted));
    EXPECT_EQ(Footer(false), crafted);
    const std::string html = Footer(true);
    EXPECT_NE(html.find("<td align=center><b>Ltd</b></td>\r\n</tr>\r\n</table>\r\n</td>"), std::string::npos)
        << html;
    EXPECT_EQ(html.find("script"), std::string::npos);
}

// Site 1 ("Shop") has both folders, two FileStructure rows and two extensions, while site 2 has a
// Null DocumentationFolder and maps ASP to -1.
class LookupTest : public zvtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cn.OpenFile(modDBFunctions::CreateProjectDatabase(dir_.Path()));
        cn.Execute(
            "INSERT INTO [Sites] ([SiteIdentifier], [DocumentationFolder], [SiteFolder]) "
            "VALUES ('Shop', '/docs/shop/', '/srv/shop/')");
        cn.Execute("INSERT INTO [Sites] ([SiteIdentifier]) VALUES ('No folder')");
        cn.Execute(
            "INSERT INTO [FileStructure] ([SiteID], [FileName], [ParentID], [FullURL]) "
            "VALUES (1, 'shop', 0, '/srv/shop/'), (1, 'a.asp', 1, '/srv/shop/a.asp')");
        cn.Execute(
            "INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) "
            "VALUES (1, 'ASP', 1), (1, 'MDB', 4), (2, 'ASP', -1)");
    }
    db::Connection cn;
};

TEST_F(LookupTest, ValuesOfAScan) {
    EXPECT_EQ(modGenerel::GetSiteRootPath(cn, 1), "/srv/shop/");
    EXPECT_EQ(modGenerel::GetDocumentationFolder(cn, 1), "/docs/shop/");
    EXPECT_EQ(modGenerel::GetProjectName(cn, 1), "Shop");
    // A scan without rows: the empty text, no "c:\temp", nothing logged.
    EXPECT_EQ(modGenerel::GetSiteRootPath(cn, 9), "");
    EXPECT_EQ(modGenerel::GetDocumentationFolder(cn, 9), "");
    EXPECT_EQ(modGenerel::GetProjectName(cn, 9), "");
    EXPECT_TRUE(messages_.messages.empty());
    // A Null folder cannot become text: logged, the empty text.
    EXPECT_EQ(modGenerel::GetDocumentationFolder(cn, 2), "");
    EXPECT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(cn.IsOpen());
}

TEST_F(LookupTest, FileTypeOfAnExtension) {
    using modHTMLDocumentation::GetAnalyzeFileAsType;
    // Extensions match without regard to case ("mdb" finds MDB, 4), each site keeps its own
    // mapping, and an unlisted or quoted extension gives 0 without logging.
    EXPECT_EQ(GetAnalyzeFileAsType(cn, 1, "ASP"), 1);
    EXPECT_EQ(GetAnalyzeFileAsType(cn, 1, "mdb"), 4);
    EXPECT_EQ(GetAnalyzeFileAsType(cn, 2, "asp"), -1);
    EXPECT_EQ(GetAnalyzeFileAsType(cn, 1, "GIF"), 0);
    EXPECT_EQ(GetAnalyzeFileAsType(cn, 1, "A'SP"), 0);
    EXPECT_TRUE(messages_.messages.empty());
    // On a closed connection the lookup gives 0 and logs one message.
    cn.Close();
    EXPECT_EQ(GetAnalyzeFileAsType(cn, 1, "ASP"), 0);
    EXPECT_EQ(messages_.messages.size(), 1u);
}

// Unlike the FileExt lookup, this mapping is case-sensitive ("asp" is UNKNOWN); HTM and HTML share
// a key, and GIF and BMP both map to IMAGE.
TEST(ImageRef, KeysByExactExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"ASP", "ASP"},   {"MDB", "MDB"},   {"JS", "JS"},       {"HTM", "HTML"}, {"HTML", "HTML"},
        {"GIF", "IMAGE"}, {"BMP", "IMAGE"}, {"asp", "UNKNOWN"}, {"", "UNKNOWN"}, {"PNG", "UNKNOWN"},
    };
    for (const auto& [ext, key] : cases) EXPECT_EQ(modGenerel::ObtainImageRefFromExtention(ext), key) << ext;
}

// A comma decimal point with dot grouping by three, used to show that GetBytes takes its decimal
// point from the locale it is given.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Sizes up to 1024 stay in Bytes; above each 1024 border the value is divided once more by 1024
// and shown with two decimals, so 1025 becomes 1.00 KBytes and 1152/1024=1.125 becomes 1.13.
TEST(GetBytes, BordersAndDecimalSeparator) {
    const std::locale c = std::locale::classic();
    const double tera = 1024.0 * 1024 * 1024 * 1024;
    const std::pair<double, const char*> cases[] = {
        {0, "0 Bytes"},
        {-5, "-5 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1.00 KBytes"},
        {1536, "1.50 KBytes"},
        {1152, "1.13 KBytes"},
        {1048576, "1024.00 KBytes"},
        {1048577, "1.00 MBytes"},
        {1073741824, "1024.00 MBytes"},
        {1073741825, "1.00 GBytes"},
        {tera, "1024.00 GBytes"},
        {tera * 2.5, "2.50 TBytes"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(modGenerel::GetBytes(size, c), text) << size;
    const std::locale comma(c, new CommaPoint);
    EXPECT_EQ(modGenerel::GetBytes(1536, comma), "1,50 KBytes");
    // Plain bytes keep their own fraction ("1023,5") rather than two decimals, and 1023 gets no
    // thousands separator even though the facet groups by three.
    EXPECT_EQ(modGenerel::GetBytes(1023.5, comma), "1023,5 Bytes");
    // 5000 MiB is 5000/1024 ≈ 4.883 GBytes, shown as "4,88".
    EXPECT_EQ(modGenerel::GetBytes(5000 * 1048576.0, comma), "4,88 GBytes");
}

}  // namespace
