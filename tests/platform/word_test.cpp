// The word processor's object model: text and characters, converted HTML,
// tables and cells, pictures, contents and index, and the save that never
// leaves a broken file in place of the last good one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/core/error.h"
#include "platform/picture/picture.h"
#include "platform/word/word.h"
#include "tests/support/testsupport.h"
#include "tests/worddoc/docxread.h"

namespace {

// A table of `rows` rows whose first row is the bold header `first`, `second`.
word::Table& HeaderTable(word::Selection& sel, int rows, const std::string& first, const std::string& second) {
    word::Table& t = sel.AddTable(rows, 2);
    t.Cell(1, 1).SetText(first);
    t.Cell(1, 1).SetBold(true);
    t.Cell(1, 2).SetText(second);
    t.Cell(1, 2).SetBold(true);
    return t;
}

struct WordModel : ::testing::Test {
    zvtest::TempDir dir;
    std::string path = dir.Path() + "doc.docx";
    word::Document doc{dir.Path()};
    word::Selection& sel = doc.Selection();

    std::string Saved() {
        doc.SaveAs(path);
        return zvtest::ReadPart(path, "word/document.xml");
    }
    std::vector<zvtest::Para> Paragraphs() { return zvtest::BodyParagraphs(Saved()); }
};

TEST_F(WordModel, TextKeepsEveryCharacterButThoseXmlCannotHold) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"<&>\"'", "<&>\"'"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("a\x01\x08\x1F"
                     "b",
                     5),
         "ab"},
        {"bad \xFF\xC3 utf8", "bad  utf8"},  // no UTF-8: dropped
        {"\xEF\xBF\xBE|\xED\xA0\x80", "|"},  // U+FFFE and a lone surrogate
        {"tab\there", "tab\there"},
    };
    for (const Case& c : cases) {
        sel.TypeText(c.in);
        sel.TypeParagraph();
    }
    const auto paras = Paragraphs();
    ASSERT_EQ(paras.size(), std::size(cases));
    for (size_t i = 0; i < paras.size(); ++i) EXPECT_EQ(paras[i].text, cases[i].out) << i;
}

TEST_F(WordModel, HtmlBecomesParagraphsRunsLinksListsAndTables) {
    sel.InsertHtml(
        "<p>One <b>bold</b> <i>it</i> <u>under</u> <a href=\"http://x.org/?a=1&amp;b=2\">link</a> "
        "<a href=\"javascript:alert(1)\">js</a></p>"
        "<ul><li>first</li><li>second</li></ul><ol><li>a</li><li>b</li></ol>"
        "Line<br>break<table><tr><th>H1</th><th>H2</th></tr><tr><td>c1</td><td><b>c2</b></td></tr></table>"
        "<script>hidden()</script>tail");
    sel.TypeParagraph();
    const std::string xml = Saved();
    const zvtest::XmlPart part(xml);
    EXPECT_EQ(part.Number("count(//w:r[w:rPr/w:b][w:t='bold'])"), 1);
    EXPECT_EQ(part.Number("count(//w:r[w:rPr/w:i][w:t='it'])"), 1);
    EXPECT_EQ(part.Number("count(//w:r[w:rPr/w:u][w:t='under'])"), 1);
    const auto links = part.Strings("//w:instrText[contains(., 'HYPERLINK')]");
    ASSERT_EQ(links.size(), 1u);  // the script link keeps only its text
    EXPECT_EQ(links[0], " HYPERLINK \"http://x.org/?a=1&b=2\" ");
    const auto paras = zvtest::BodyParagraphs(xml);
    std::vector<std::string> texts;
    for (const auto& p : paras) texts.push_back((p.inTable ? "cell:" : "") + p.text);
    const std::vector<std::string> expected = {"One bold it under link js",
                                               "\xE2\x80\xA2\tfirst",
                                               "\xE2\x80\xA2\tsecond",
                                               "1.\ta",
                                               "2.\tb",
                                               "Line\nbreak",
                                               "cell:H1",
                                               "cell:H2",
                                               "cell:c1",
                                               "cell:c2",
                                               "tail"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(part.Number("count(//w:tc//w:r[w:rPr/w:b][w:t='H1'])"), 1);
    EXPECT_EQ(xml.find("hidden"), std::string::npos);
}

TEST_F(WordModel, HtmlKeepsEveryFormatTheEditorStores) {
    // What the description editor writes: fonts with face, size and colour,
    // strike, super- and subscript, aligned and indented blocks; and the
    // older forms of the same (inline styles, a block quote, centre).
    sel.InsertHtml(
        "<div align=\"center\"><font face=\"Courier New\" size=\"5\" color=\"#FF0000\">big red</font></div>"
        "<p align=\"right\" style=\"margin-left:40px\"><s>gone</s> x<sup>2</sup> H<sub>2</sub>O</p>"
        "<div align=\"justify\"><font size=\"1\" color=\"navy\">small</font></div>"
        "<blockquote><span style=\"color: rgb(0, 128, 0); font-family: 'Times New Roman', serif; "
        "font-size: 14pt; font-weight: bold; text-decoration: underline\">quoted</span></blockquote>"
        "<center><b><font color=\"#0f0\">mid</font></b></center>"
        "<ul><li align=\"center\" style=\"margin-left:20px\">item</li></ul>"
        "<p style=\"text-align:center\"><font color=\"not a colour\" size=\"x\">plain</font></p>");
    sel.TypeParagraph();
    const zvtest::XmlPart part(Saved());
    auto run = [&](const std::string& text, const std::string& path) {
        return part.String("//w:r[w:t='" + text + "']/w:rPr/" + path);
    };
    auto para = [&](const std::string& text, const std::string& path) {
        return part.String("//w:p[.//w:t='" + text + "']/w:pPr/" + path);
    };
    EXPECT_EQ(run("big red", "w:color/@w:val"), "FF0000");
    EXPECT_EQ(run("big red", "w:rFonts/@w:ascii"), "Courier New");
    EXPECT_EQ(run("big red", "w:sz/@w:val"), "33");  // size 5: 1.5 times the 11 pt text
    EXPECT_EQ(para("big red", "w:jc/@w:val"), "center");
    EXPECT_EQ(part.Number("count(//w:r[w:t='gone']/w:rPr/w:strike)"), 1);
    EXPECT_EQ(run("2", "w:vertAlign/@w:val"), "superscript");
    EXPECT_EQ(part.String("//w:r[w:t='2'][2]/w:rPr/w:vertAlign/@w:val"), "subscript");
    EXPECT_EQ(para("gone", "w:jc/@w:val"), "right");
    EXPECT_EQ(para("gone", "w:ind/@w:left"), "600");  // 40 px
    EXPECT_EQ(run("small", "w:color/@w:val"), "000080");
    EXPECT_EQ(run("small", "w:sz/@w:val"), "15");
    EXPECT_EQ(para("small", "w:jc/@w:val"), "both");
    EXPECT_EQ(run("quoted", "w:color/@w:val"), "008000");
    EXPECT_EQ(run("quoted", "w:rFonts/@w:ascii"), "Times New Roman");
    EXPECT_EQ(run("quoted", "w:sz/@w:val"), "28");
    EXPECT_EQ(part.Number("count(//w:r[w:t='quoted']/w:rPr[w:b][w:u])"), 1);
    EXPECT_EQ(para("quoted", "w:ind/@w:left"), "720");
    EXPECT_EQ(run("mid", "w:color/@w:val"), "00FF00");
    EXPECT_EQ(part.Number("count(//w:r[w:t='mid']/w:rPr/w:b)"), 1);
    EXPECT_EQ(para("mid", "w:jc/@w:val"), "center");
    EXPECT_EQ(para("item", "w:jc/@w:val"), "center");
    EXPECT_EQ(para("item", "w:ind/@w:left"), "660");  // the list's own 360 and 20 px
    // What cannot be read is left to the style.
    EXPECT_EQ(part.Number("count(//w:r[w:t='plain']/w:rPr)"), 0);
    EXPECT_EQ(para("plain", "w:jc/@w:val"), "center");
    // Every paragraph's properties in the order the schema gives (w:ind before w:jc).
    EXPECT_EQ(part.Number("count(//w:pPr[w:jc/following-sibling::w:ind])"), 0);
}

TEST_F(WordModel, HtmlContinuesTheCurrentParagraphAndLeavesTheLastOpen) {
    sel.TypeText("Before ");
    sel.InsertHtml("<p>first</p><p>last</p>");
    sel.TypeText(" after");
    sel.TypeParagraph();
    sel.InsertHtml("");  // nothing at all
    const auto paras = Paragraphs();
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[0].text, "Before first");
    EXPECT_EQ(paras[1].text, "last after");
}

// A fragment inserted many times over comes out as if each were converted
// anew, also where the format around it or the column's width changes (in
// bold, in a table's cell).
TEST_F(WordModel, ARepeatedFragmentIsTheSameAsEachConvertedAnew) {
    const std::string footer = "<p>Made by <b>us</b>, <a href=\"http://example.com/\">here</a></p><ul><li>one</ul><table border=1><tr><td>cell</td></tr></table>";
    auto write = [&](word::Document& d, bool repeated) {
        word::Selection& s = d.Selection();
        auto insert = [&] { repeated ? s.InsertRepeatedHtml(footer) : s.InsertHtml(footer); };
        insert();
        s.TypeParagraph();
        s.InsertHtml("<p>between</p>");
        insert();
        s.Font.Bold = true;
        insert();
        s.Font.Bold = false;
        word::Table& t = s.AddTable(1, 2);
        t.Cell(1, 2).Select();
        insert();
        s.GoToEnd();
        insert();
    };
    write(doc, true);
    word::Document anew{dir.Path()};
    write(anew, false);
    anew.SaveAs(dir.Path() + "anew.docx");
    EXPECT_EQ(Saved(), zvtest::ReadPart(dir.Path() + "anew.docx", "word/document.xml"));
}

TEST_F(WordModel, TableCellsTakeTextBoldAndSelectedContent) {
    sel.TypeText("Above");
    sel.TypeParagraph();
    word::Table& t = HeaderTable(sel, 2, "Head", "Other");
    t.Cell(2, 1).SetText("plain");
    t.Cell(2, 2).Select();
    sel.InsertHtml("<i>rich</i> text");
    sel.GoToEnd();
    sel.InsertBreak(word::wdLineBreak);
    sel.TypeText("Below");
    sel.TypeParagraph();
    EXPECT_THROW(sel.AddTable(1, 1).Cell(2, 1), zv::Error);
    sel.GoToEnd();
    const std::string xml = Saved();
    const zvtest::XmlPart part(xml);
    EXPECT_EQ(part.Number("count(/w:document/w:body/w:tbl)"), 2);
    EXPECT_EQ(part.Number("count(//w:tbl[1]/w:tr)"), 2);
    EXPECT_EQ(part.Number("count(//w:tbl[1]/w:tr[1]/w:tc//w:r[w:rPr/w:b])"), 2);
    EXPECT_EQ(part.Number("count(//w:tbl[1]/w:tr[2]/w:tc//w:r[w:rPr/w:b])"), 0);
    EXPECT_EQ(part.Number("count(//w:tbl[1]/w:tr[2]/w:tc[2]//w:r[w:rPr/w:i][w:t='rich'])"), 1);
    // The table stands between the two paragraphs, the line break after it.
    EXPECT_EQ(part.String("name(/w:document/w:body/w:p[1]/following-sibling::*[1])"), "w:tbl");
    EXPECT_EQ(part.Number("count(/w:document/w:body/w:tbl[1]/following-sibling::w:p[1]/w:r/w:br)"), 1);
    EXPECT_EQ(part.String("/w:document/w:body/w:tbl[1]/following-sibling::w:p[1]"), "Below");
}

TEST_F(WordModel, StylesFontAndAlignmentApplyToTheirParagraph) {
    sel.Font.Bold = true;
    sel.Font.Size = 24;
    sel.ParagraphFormat.Alignment = word::wdAlignParagraphCenter;
    sel.TypeText("Title");
    sel.TypeParagraph();
    sel.Font = word::Font{};
    sel.ParagraphFormat.Alignment = word::wdAlignParagraphLeft;
    sel.TypeText("Chapter");
    sel.Style = word::wdStyleHeading1;
    sel.TypeParagraph();
    sel.TypeText("Body");
    sel.TypeParagraph();
    const zvtest::XmlPart part(Saved());
    EXPECT_EQ(part.String("//w:p[1]/w:pPr/w:jc/@w:val"), "center");
    EXPECT_EQ(part.String("//w:p[1]/w:r/w:rPr/w:sz/@w:val"), "48");
    EXPECT_EQ(part.String("//w:p[2]/w:pPr/w:pStyle/@w:val"), "Heading1");
    EXPECT_EQ(part.Number("count(//w:p[2]/w:pPr/w:jc)"), 0);
    // A heading's next paragraph is Normal again.
    EXPECT_EQ(part.Number("count(//w:p[3]/w:pPr/w:pStyle)"), 0);
    const zvtest::XmlPart styles(zvtest::ReadPart(path, "word/styles.xml"));
    for (const char* id :
         {"Normal", "Heading1", "Heading2", "Heading3", "TOC1", "TOC2", "TOC3", "Index1", "IndexHeading"})
        EXPECT_EQ(styles.Number(std::string("count(//w:style[@w:styleId='") + id + "'])"), 1) << id;
}

TEST_F(WordModel, PicturesAreEmbeddedAtTheirSizeWithinTheTextWidth) {
    // A 1 x 1 PNG, and a BMP header of 2000 x 10 pixels with its pixels.
    const std::string png = dir.Write(
        "one.png",
        std::string(
            "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
            "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae"
            "B`\x82",
            70));
    std::string bmp = "BM";
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [&](uint16_t v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>(v >> 8);
    };
    const uint32_t rowBytes = 2000 * 3, pixels = rowBytes * 10;
    le32(54 + pixels);
    le32(0);
    le32(54);
    le32(40);
    le32(2000);
    le32(10);
    le16(1);
    le16(24);
    le32(0);
    le32(pixels);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    bmp += std::string(pixels, '\x7f');
    const std::string wide = dir.Write("wide.bmp", bmp);
    ASSERT_TRUE(zvtest::AddPictureFile(sel, png));
    ASSERT_TRUE(zvtest::AddPictureFile(sel, wide));
    // A picture the caller has none for embeds nothing; one the document
    // holds is drawn again without its bytes being asked for; a header
    // without a size (never checked) is refused.
    EXPECT_FALSE(
        sel.AddPicture(dir.Path() + "none.png", [](std::string&, picture::Header&) { return false; }));
    EXPECT_TRUE(sel.AddPicture(png, [](std::string&, picture::Header&) {
        ADD_FAILURE() << "a held picture's bytes were asked for again";
        return false;
    }));
    try {
        sel.AddPicture(dir.Path() + "nosize.gif", [](std::string& bytes, picture::Header& header) {
            bytes = "GIF89a";
            header.ext = "gif";
            return true;
        });
        ADD_FAILURE() << "a picture without a size was embedded";
    } catch (const zv::Error& e) {
        EXPECT_EQ(e.Number(), zv::err::kInvalidPicture);
    }
    sel.TypeParagraph();
    const zvtest::XmlPart part(Saved());
    const auto cx = part.Strings("//wp:extent/@cx");
    const auto cy = part.Strings("//wp:extent/@cy");
    ASSERT_EQ(cx.size(), 3u);
    EXPECT_EQ(cx[0], "9525");
    EXPECT_EQ(cy[0], "9525");
    EXPECT_EQ(cx[2], "9525");
    // Shrunk to the text width (9026 twips), its proportions kept.
    EXPECT_EQ(cx[1], std::to_string(9026 * 635));
    EXPECT_NEAR(std::stod(cy[1]), 9026 * 635 / 200.0, 2);
    const auto names = zvtest::PartNames(path);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("word/media/", 0) == 0; }),
              2);
    EXPECT_EQ(zvtest::ReadPart(path, "word/media/image2.bmp"), bmp);
}

// A picture taller than a page or wider than the text fits both, its
// proportions kept, in the text and in a table cell, as converted HTML too;
// the contents count it at that height: a picture as high as a page's text
// goes to the page after its heading, and the next heading follows it on
// the page after, not pages further.
TEST_F(WordModel, TallAndLyingPicturesFitThePage) {
    const std::string tall = dir.Write("tall.gif", zvtest::WholeGif(10, 3000));
    const std::string lying = dir.Write("lying.gif", zvtest::WholeGif(3000, 10));
    doc.AddTableOfContents();
    sel.InsertBreak(word::wdPageBreak);
    for (int i = 0; i < 3; ++i) {
        sel.TypeText("Part " + std::to_string(i));
        sel.Style = word::wdStyleHeading2;
        sel.TypeParagraph();
        ASSERT_TRUE(zvtest::AddPictureFile(sel, tall));
        sel.TypeParagraph();
    }
    ASSERT_TRUE(zvtest::AddPictureFile(sel, lying));
    sel.TypeParagraph();
    word::Table& t = sel.AddTable(2, 2);
    t.Cell(1, 1).SetText("Header");
    t.Cell(1, 1).SetBold(true);
    t.Cell(2, 2).Select();
    ASSERT_TRUE(zvtest::AddPictureFile(sel, tall));
    const word::Selection::PictureSource pictures{
        [](const std::string& src) { return src == "web.gif" ? std::string() : src; },
        [&](const std::string& key, std::string& bytes, picture::Header& header) {
            std::string why;
            bytes = zvtest::ReadFile(dir.Path() + key);
            return key != "gone.gif" && picture::Check(bytes, header, why);
        },
        [](const std::string& src) { return src == "gone.gif" ? "(missing)" : ""; }};
    sel.InsertHtml("<p><img src=\"lying.gif\"> <img src=\"tall.gif\"></p>", pictures);
    sel.GoToEnd();
    sel.InsertHtml(
        "<p><img src=\"tall.gif\"><img src=\"gone.gif\" alt=\"gone\"><img src=\"gone.gif\">"
        "<img src=\"web.gif\"></p>",
        pictures);
    sel.TypeParagraph();
    const std::string xml = Saved();
    const zvtest::XmlPart part(xml);
    const double textWidth = 9026 * 635.0, textHeight = (16838 - 2 * 1440) * 635.0;
    struct Size {
        double cx, cy;
    };
    std::vector<Size> sizes;
    const auto cx = part.Strings("//wp:extent/@cx"), cy = part.Strings("//wp:extent/@cy");
    ASSERT_EQ(cx.size(), 8u);
    for (std::size_t i = 0; i < cx.size(); ++i) sizes.push_back({std::stod(cx[i]), std::stod(cy[i])});
    for (const Size& z : sizes) {
        EXPECT_LE(z.cx, textWidth);
        EXPECT_LE(z.cy, textHeight);
        EXPECT_GE(z.cx, 1);
    }
    // Tall ones: as high as a page's text holds, a three-hundredth as wide.
    for (std::size_t i : {0u, 1u, 2u, 7u}) {
        EXPECT_GT(sizes[i].cy, 0.95 * textHeight) << i;
        EXPECT_NEAR(sizes[i].cx / sizes[i].cy, 10.0 / 3000, 0.0005) << i;
    }
    // The lying one as wide as the text, or its cell.
    EXPECT_EQ(sizes[3].cx, textWidth);
    EXPECT_NEAR(sizes[3].cy, textWidth / 300, 2);
    for (std::size_t i : {4u, 5u, 6u}) EXPECT_LE(sizes[i].cx, textWidth / 2) << i;
    EXPECT_NEAR(sizes[5].cx / sizes[5].cy, 300, 1);
    // In a cell, the room of a repeated header row above it stays.
    EXPECT_LT(sizes[4].cy, sizes[0].cy - 500 * 635);
    EXPECT_LT(sizes[6].cy, sizes[0].cy - 500 * 635);
    // A picture the source does not give: its alternative text, else the
    // source's stand-in for it, if any.
    EXPECT_EQ(part.Number("count(//w:t[.='[gone]'])"), 1);
    EXPECT_EQ(part.Number("count(//w:t[.='(missing)'])"), 1);
    EXPECT_EQ(part.Number("count(//w:t[contains(., 'web')])"), 0);
    // Part 0 on page 2 after the contents, its picture on page 3.
    const auto pages = part.Strings("//w:p[w:pPr/w:pStyle/@w:val='TOC2']/w:hyperlink/w:r[last()-1]/w:t");
    EXPECT_EQ(pages, (std::vector<std::string>{"2", "4", "6"}));
}

// A description's table whose first row is header cells (th, or bold and
// centred text as the description editor stores them) repeats that row at
// the top of every page it goes on to; any other first row is no header.
TEST_F(WordModel, DescriptionTablesRepeatTheirHeaderRow) {
    std::string rows;
    for (int i = 0; i < 60; ++i) rows += "<tr><td>row " + std::to_string(i) + "</td><td>text</td></tr>";
    const struct {
        const char* first;
        bool header;
    } cases[] = {
        {"<tr><th>Name</th><th>Use</th></tr>", true},
        {"<tr><td><div align=\"center\"><b>Name</b></div></td><td><div align=\"center\"><b>Use</b></div></td></tr>",
         true},
        {"<tr><td><b>Name</b></td><td><b>Use</b></td></tr>", false},
        {"<tr><th>Name</th><td>Use</td></tr>", false},
        {"<tr><th rowspan=\"2\">Name</th><th>Use</th></tr>", false},
    };
    for (const auto& c : cases) {
        sel.InsertHtml(std::string("<table border=\"1\">") + c.first + rows + "</table>");
        sel.TypeText("After");
        sel.Style = word::wdStyleHeading2;
        sel.TypeParagraph();
    }
    doc.AddTableOfContents();
    const std::string xml = Saved();
    const zvtest::XmlPart part(xml);
    ASSERT_EQ(part.Number("count(/w:document/w:body/w:tbl)"), 5);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(part.Number("count(/w:document/w:body/w:tbl[" + std::to_string(i + 1) +
                              "]/w:tr[1]/w:trPr/w:tblHeader)"),
                  cases[i].header ? 1 : 0)
            << cases[i].first;
    EXPECT_EQ(part.Number("count(//w:tblHeader)"), 2);
}

// A row lower than half a page is kept whole on its page, in a description's
// table as in the document's own: a reader split such a row in one layout
// and not in the next, so the numbers of the contents never came to rest. A
// taller row may still be split; a row of one line, which no reader splits,
// is not marked (LibreOffice lost the rows after such a marked row that
// ended at a page's foot).
TEST_F(WordModel, RowsLowerThanHalfAPageAreKeptWhole) {
    std::string lines, tall;
    for (int i = 0; i < 20; ++i) lines += "line " + std::to_string(i) + "<br>";
    for (int i = 0; i < 30; ++i) tall += "<p>paragraph " + std::to_string(i) + "</p>";
    sel.InsertHtml("<table border=\"1\"><tr><td>one line</td></tr><tr><td>" + lines + "</td></tr><tr><td>" +
                   lines + lines + "</td></tr></table>");
    sel.TypeParagraph();
    word::Table& t = sel.AddTable(3, 2);
    t.Cell(1, 1).SetText("Name");
    t.Cell(2, 1).SetText("Short");
    t.Cell(2, 2).Select();
    sel.InsertHtml("<div>first line</div><div>second line</div><div>third line</div>");
    t.Cell(3, 2).Select();
    sel.InsertHtml(tall);
    sel.GoToEnd();
    const zvtest::XmlPart part(Saved());
    ASSERT_EQ(part.Number("count(/w:document/w:body/w:tbl)"), 2);
    for (int table : {1, 2})
        for (const auto& [row, whole] : {std::pair{1, false}, {2, true}, {3, false}})
            EXPECT_EQ(part.Number("count(/w:document/w:body/w:tbl[" + std::to_string(table) + "]/w:tr[" +
                                  std::to_string(row) + "]/w:trPr/w:cantSplit)"),
                      whole ? 1 : 0)
                << "table " << table << ", row " << row;
}

// One name declared several times on one page (VBScript classes of one file
// with a method of the same name) is listed once for that page: the index
// refers to one mark of each page, never two marks that may share a page.
TEST_F(WordModel, IndexListsEachPageOnceForANameDeclaredSeveralTimesOnIt) {
    doc.AddTableOfContents();
    sel.InsertBreak(word::wdPageBreak);
    auto procedures = [&](const std::vector<std::string>& names) {
        word::Table& t = sel.AddTable(static_cast<int>(names.size()) + 1, 2);
        t.Cell(1, 1).SetText("Procedures:");
        t.Cell(1, 1).SetBold(true);
        t.Cell(1, 2).SetText("Description:");
        t.Cell(1, 2).SetBold(true);
        for (std::size_t i = 0; i < names.size(); ++i) {
            t.Cell(static_cast<int>(i) + 2, 1).SetText("Sub " + names[i]);
            doc.MarkIndexEntry(t.Cell(static_cast<int>(i) + 2, 1), names[i]);
        }
        sel.GoToEnd();
        sel.InsertBreak(word::wdLineBreak);
    };
    // Five classes of one file, each with Draw, on one page; then a file
    // of three classes more; then, a page later, one more Draw; then a
    // table that runs over pages with Draw in every fifth row.
    procedures({"Draw", "Init", "Draw", "Term", "Draw", "Draw", "Init", "Draw"});
    sel.TypeParagraph();
    procedures({"Draw", "Draw", "Draw"});
    sel.InsertBreak(word::wdPageBreak);
    sel.TypeParagraph();
    procedures({"Draw"});
    sel.InsertBreak(word::wdPageBreak);
    sel.TypeParagraph();
    std::vector<std::string> many;
    for (int i = 0; i < 120; ++i) many.push_back(i % 5 == 0 ? "Draw" : "Other" + std::to_string(i));
    procedures(many);
    doc.AddIndex(2);
    sel.TypeParagraph();
    const std::string xml = Saved();
    std::vector<int> draw;
    std::string open;
    for (const auto& p : zvtest::BodyParagraphs(xml)) {
        if (p.style != "Index1") continue;
        const std::size_t tab = p.text.find('\t');
        if (tab != std::string::npos) open = p.text.substr(0, tab);
        if (open != "Draw") continue;
        const std::string list = tab == std::string::npos ? p.text : p.text.substr(tab + 1);
        for (std::size_t at = 0; (at = list.find_first_of("0123456789", at)) != std::string::npos;
             at = list.find_first_not_of("0123456789", at))
            draw.push_back(std::stoi(list.substr(at)));
    }
    // Page 2 for the first two files, 3 for the single one, then every
    // page of the long table (its 120 rows run over more than three): each
    // once, none left out where a mark stands away from the page's edges.
    ASSERT_GE(draw.size(), 5u);
    EXPECT_EQ(draw[0], 2);
    EXPECT_EQ(draw[1], 3);
    for (std::size_t i = 2; i < draw.size(); ++i) EXPECT_EQ(draw[i], draw[i - 1] + 1) << i;
    // Each reference of the line leads to one of the Draw marks.
    const zvtest::XmlPart part(xml);
    EXPECT_EQ(part.Number("count(//w:instrText[contains(., 'PAGEREF _Idx')])"),
              part.Number("count(//w:p[w:pPr/w:pStyle/@w:val='Index1']//w:instrText[contains(., 'PAGEREF')])"));
    EXPECT_EQ(doc.IndexEntryCount(), 12 + 24 + 96);
}

TEST_F(WordModel, ContentsAndIndexAreFieldsWithTheirResults) {
    sel.TypeText("Title");
    sel.InsertBreak(word::wdPageBreak);
    sel.TypeParagraph();
    doc.AddTableOfContents();
    sel.InsertBreak(word::wdPageBreak);
    const char* names[] = {"beta", "Alpha", "alpha", "Beta", "9lives", "beta"};
    for (const char* n : names) {
        sel.TypeText(std::string("Chapter ") + n);
        sel.Style = word::wdStyleHeading2;
        sel.TypeParagraph();
        word::Table& t = sel.AddTable(2, 1);
        t.Cell(1, 1).SetText("Procedures:");
        t.Cell(2, 1).SetText(n);
        doc.MarkIndexEntry(t.Cell(2, 1), n);
        sel.GoToEnd();
        sel.InsertBreak(word::wdPageBreak);
        sel.TypeParagraph();
    }
    sel.TypeText("Index");
    sel.Style = word::wdStyleHeading1;
    sel.TypeParagraph();
    doc.AddIndex(2);
    sel.TypeParagraph();
    const std::string xml = Saved();
    const zvtest::XmlPart part(xml);
    EXPECT_EQ(part.Number("count(//w:instrText[contains(., 'TOC \\o')])"), 1);
    EXPECT_EQ(part.Number("count(//w:p[w:pPr/w:pStyle/@w:val='TOC2'])"), 6);
    EXPECT_EQ(part.Number("count(//w:p[w:pPr/w:pStyle/@w:val='TOC1'])"), 1);
    EXPECT_EQ(part.Number("count(//w:instrText[starts-with(normalize-space(.), 'XE ')])"), 6);
    // Sorted without regard to case under letter headings; the pages of one
    // entry joined; each chapter on a page of its own after the contents.
    std::vector<std::string> index;
    for (const auto& p : zvtest::BodyParagraphs(xml))
        if (p.style == "IndexHeading" || p.style == "Index1") index.push_back(p.text);
    ASSERT_EQ(index.size(), 8u);
    EXPECT_EQ(index[0], "#");
    EXPECT_EQ(index[1].substr(0, 7), "9lives\t");
    EXPECT_EQ(index[2], "A");
    EXPECT_EQ(index[3].substr(0, 6), "Alpha\t");
    EXPECT_EQ(index[4].substr(0, 6), "alpha\t");
    EXPECT_EQ(index[5], "B");
    EXPECT_EQ(index[6].substr(0, 5), "Beta\t");
    EXPECT_EQ(index[7].substr(0, 5), "beta\t");
    EXPECT_NE(index[7].find(", "), std::string::npos);  // two pages
    const auto pages = part.Strings("//w:p[w:pPr/w:pStyle/@w:val='TOC2']/w:hyperlink/w:r[last()-1]/w:t");
    ASSERT_EQ(pages.size(), 6u);
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_EQ(std::stoi(pages[i]), std::stoi(pages[0]) + static_cast<int>(i));
    EXPECT_EQ(std::stoi(pages[0]), 3);
    EXPECT_EQ(part.String("/w:document/w:body/w:sectPr/w:cols/@w:num"), "2");
    EXPECT_EQ(doc.HeadingCount(), 7);
    EXPECT_EQ(doc.IndexEntryCount(), 6);
}

// The page the contents give a last heading "End" after a run of like
// parts, against the page LibreOffice lays it out on (measured: the contents
// as written and after Update All agree). Each case is a part a section is
// made of, repeated until small errors would add up to pages.
TEST(WordEstimates, ContentsGiveThePagesAReaderLaysOut) {
    zvtest::TempDir dir;
    const std::string small = dir.Write("100.gif", zvtest::WholeGif(100, 100)),
                      large = dir.Write("300.gif", zvtest::WholeGif(300, 300)),
                      tall = dir.Write("tall.gif", zvtest::WholeGif(20, 2000));
    using Unit = std::function<void(word::Document&, word::Selection&, int)>;
    auto picture = [](const std::string& path) {
        return [path](word::Document&, word::Selection& sel, int) {
            sel.TypeText("Description");
            sel.TypeParagraph();
            EXPECT_TRUE(zvtest::AddPictureFile(sel, path));
            sel.TypeParagraph();
            sel.TypeParagraph();
        };
    };
    auto table = [](const std::string& header, const std::string& cell) {
        return [header, cell](word::Document&, word::Selection& sel, int) {
            word::Table& t = HeaderTable(sel, 4, header, "Description:");
            for (int r = 2; r <= 4; ++r) {
                t.Cell(r, 1).SetText(cell + std::to_string(r * 37));
                t.Cell(r, 2).Select();
            }
            sel.GoToEnd();
            sel.InsertBreak(word::wdLineBreak);
            sel.TypeText("Remarks: ");
            sel.TypeParagraph();
        };
    };
    // A page of lines that leaves room at its foot for a table's header row
    // and a line of the next (a parameter's description of `words` words),
    // then `lines` lines and `twoLines` paragraphs of two: a reader keeps the
    // header with that one line and goes on with the row under the repeated
    // header on the next page.
    auto headerAtFoot = [](int words, int lines, int twoLines) {
        return [=](word::Document&, word::Selection& sel, int i) {
            auto write = [&sel](int n, int m) {
                for (int k = 0; k < n + m; ++k) {
                    sel.TypeText("Line");
                    if (k >= n) {
                        sel.InsertBreak(word::wdLineBreak);
                        sel.TypeText("Line");
                    }
                    sel.TypeParagraph();
                }
            };
            if (i != 1) return i == 0 ? write(29, 1) : write(lines, twoLines);
            word::Table& t = HeaderTable(sel, 2, "Part", "Description");
            t.Cell(2, 1).SetText("a");
            t.Cell(2, 2).Select();
            std::string text;
            for (int k = 0; k < words; ++k) text += "word ";
            sel.InsertHtml("<div>" + text + "</div>");
            sel.GoToEnd();
        };
    };
    // Lines, then a table whose one row holds a picture almost a page tall
    // alone in a cell (a procedure's short description): the picture's line
    // is not split from its row, so the table goes on to the next page with
    // its header, and the text after it to the page after that.
    auto tallInCell = [tall](word::Document&, word::Selection& sel, int i) {
        if (i == 0) {
            for (int k = 0; k < 5; ++k) {
                sel.TypeText("Line");
                sel.TypeParagraph();
            }
            return;
        }
        word::Table& t = HeaderTable(sel, 2, "Procedures:", "Description:");
        t.Cell(2, 1).SetText("Function ajax");
        t.Cell(2, 2).Select();
        EXPECT_TRUE(zvtest::AddPictureFile(sel, tall));
        sel.GoToEnd();
        sel.InsertBreak(word::wdLineBreak);
        sel.TypeText("Remarks: ");
        sel.TypeParagraph();
    };
    struct Case {
        const char* name;
        int count;
        Unit unit;
        int page;
    } cases[] = {
        {"a picture almost a page tall alone in a cell", 2, tallInCell, 4},
        {"pictures of 100 pixels", 30, picture(small), 7},
        {"pictures of 300 pixels", 20, picture(large), 11},
        {"tables of three rows", 60, table("Procedures:", "Sub Getalpha"), 11},
        {"tables of long names, two lines a row", 40,
         table("Reference to:", "customer_report/archive_window.asp?id=<%=id%>&x=1&mode="), 10},
        {"a header row at a page's foot, a row of two lines after it", 3, headerAtFoot(10, 27, 2), 3},
        {"a header row at a page's foot, a row of three lines after it", 3, headerAtFoot(20, 30, 0), 3},
        {"a header row at a page's foot, a row of four lines after it", 3, headerAtFoot(30, 29, 0), 3},
        {"tables of five columns, addresses in their cells", 20,
         [](word::Document&, word::Selection& sel, int) {
             // An address that starts its cell breaks after its slashes;
             // one after a word breaks only where it runs over.
             word::Table& t = sel.AddTable(3, 5);
             for (int r = 1; r <= 3; ++r) {
                 t.Cell(r, 1).SetText("Sub Getalpha");
                 t.Cell(r, 2).SetText("https://intranet.example.com/shop/checkout/confirm_payment.asp");
                 t.Cell(r, 3).SetText("dir_1/dir_6/garden_159.html");
                 t.Cell(r, 4).SetText("see /admin/reports/customer_invoices.asp");
                 t.Cell(r, 5).SetText("x aaaa/bbbb/cccc/dddd/eeee/ffff/gggg/hhhh/iiii");
             }
             sel.GoToEnd();
             sel.TypeParagraph();
         },
         9},
        {"description tables drawn without lines", 40,
         [](word::Document&, word::Selection& sel, int) {
             std::string rows;
             for (int r = 0; r < 8; ++r) rows += "<tr><td>name</td><td>value</td></tr>";
             sel.InsertHtml("<table>" + rows + "</table>");
             sel.TypeParagraph();
         },
         10},
        {"rows of forty paragraphs and more in a cell, split over pages", 4,
         [](word::Document&, word::Selection& sel, int i) {
             // A reader splits such a row between the lines of its
             // paragraphs, which stand a padding apart.
             word::Table& t = HeaderTable(sel, 2, "Fields:", "Description:");
             t.Cell(2, 1).SetText("Field" + std::to_string(i));
             t.Cell(2, 2).Select();
             std::string html;
             for (int k = 0; k < 40 + 7 * i; ++k)
                 html += "<p>Counter each list because open maintenance report number " + std::to_string(k) +
                         " of the customer archive with the longer text that wraps over two lines in the cell</p>";
             sel.InsertHtml(html);
             sel.GoToEnd();
             sel.TypeText("After " + std::to_string(i));
             sel.TypeParagraph();
         },
         18},
        {"paragraphs of 200 characters", 60,
         [](word::Document&, word::Selection& sel, int) {
             std::string t;
             while (t.size() < 200) t += "alpha report customer ";
             sel.TypeText(t.substr(0, 200));
             sel.TypeParagraph();
         },
         6},
        {"folders: contents of three pages", 60,
         [](word::Document&, word::Selection& sel, int i) {
             sel.TypeParagraph();
             sel.TypeText("Folder: dir" + std::to_string(i));
             sel.Style = word::wdStyleHeading1;
             sel.TypeParagraph();
             sel.TypeText("Folder: x");
             sel.TypeParagraph();
         },
         9},
    };
    for (const Case& c : cases) {
        word::Document doc(dir.Path());
        word::Selection& sel = doc.Selection();
        doc.AddTableOfContents();
        sel.InsertBreak(word::wdPageBreak);
        sel.TypeText("Start");
        sel.Style = word::wdStyleHeading1;
        sel.TypeParagraph();
        for (int i = 0; i < c.count; ++i) c.unit(doc, sel, i);
        sel.TypeText("End");
        sel.Style = word::wdStyleHeading1;
        sel.TypeParagraph();
        doc.SaveAs(dir.Path() + "estimate.docx");
        std::string last;
        for (const auto& p :
             zvtest::BodyParagraphs(zvtest::ReadPart(dir.Path() + "estimate.docx", "word/document.xml")))
            if (p.style == "TOC1") last = p.text;
        EXPECT_EQ(last, "End\t" + std::to_string(c.page)) << c.name;
    }
}

// A heading stays with the line after it: where the text of both does not
// fit at a page's foot, the heading starts the next page; the room the line
// spacing adds below the heading lies between them and counts. Paragraphs of
// one line and of two fill the page to just above that foot, or to just
// short of it. A heading that nothing follows stays where it fits.
TEST(WordEstimates, AHeadingAtAPagesFootGoesOnWithItsNextLine) {
    zvtest::TempDir dir;
    struct Case {
        int oneLine, twoLines;
        bool lineAfter;
        int page;  // of the heading, as LibreOffice lays the page out
        const char* heading = "Here";
    } cases[] = {{6, 16, true, 3},
                 {7, 15, true, 2},
                 {6, 16, false, 2},
                 // A heading of two lines goes on whole with the line after it.
                 {7, 15, true, 3, "Here is a heading long enough to wrap onto a second line of its own in the page"},
                 {8, 14, true, 2, "Here is a heading long enough to wrap onto a second line of its own in the page"}};
    for (const Case& c : cases) {
        word::Document doc(dir.Path());
        word::Selection& sel = doc.Selection();
        doc.AddTableOfContents();
        sel.InsertBreak(word::wdPageBreak);
        for (int k = 0; k < c.oneLine + c.twoLines; ++k) {
            sel.TypeText("Line");
            if (k >= c.oneLine) {
                sel.InsertBreak(word::wdLineBreak);
                sel.TypeText("Line");
            }
            sel.TypeParagraph();
        }
        sel.TypeText(c.heading);
        sel.Style = word::wdStyleHeading2;
        sel.TypeParagraph();
        if (c.lineAfter) {
            sel.TypeText("Filename: here");
            sel.TypeParagraph();
        }
        doc.SaveAs(dir.Path() + "foot.docx");
        std::string entry;
        for (const auto& p :
             zvtest::BodyParagraphs(zvtest::ReadPart(dir.Path() + "foot.docx", "word/document.xml")))
            if (p.style == "TOC2") entry = p.text;
        EXPECT_EQ(entry, c.heading + ("\t" + std::to_string(c.page)))
            << c.oneLine << " + " << c.twoLines << " " << c.lineAfter;
    }
}

// A paragraph that runs over a page's foot leaves two lines at least on
// either side: one of three lines where only two fit goes on to the next
// page whole, as a reader lays it out; one of three where three fit stays,
// and one of four splits two and two. Paragraphs of one line and of two
// fill the page above it; after it, paragraphs fill the next page to where
// a heading and its next line fit only when the paragraph took two lines
// there, not three. Typed and converted text alike.
TEST(WordEstimates, AParagraphAtAPagesFootKeepsTwoLinesOnEitherSide) {
    zvtest::TempDir dir;
    struct Case {
        int oneLine, twoLines;  // above the paragraph
        int lines;              // of the paragraph
        bool html;
        int page;  // of the heading, as LibreOffice lays the pages out
    } cases[] = {{6, 16, 3, false, 4}, {6, 16, 3, true, 4},  {7, 15, 3, false, 3},
                 {7, 15, 3, true, 3},  {6, 16, 4, false, 3}, {6, 16, 4, true, 3}};
    auto write = [](word::Selection& sel, int oneLine, int twoLines) {
        for (int k = 0; k < oneLine + twoLines; ++k) {
            sel.TypeText("Line");
            if (k >= oneLine) {
                sel.InsertBreak(word::wdLineBreak);
                sel.TypeText("Line");
            }
            sel.TypeParagraph();
        }
    };
    for (const Case& c : cases) {
        word::Document doc(dir.Path());
        word::Selection& sel = doc.Selection();
        doc.AddTableOfContents();
        sel.InsertBreak(word::wdPageBreak);
        write(sel, c.oneLine, c.twoLines);
        std::string html = "<div>Line";
        for (int k = 1; k < c.lines; ++k) {
            if (c.html) {
                html += "<br>Line";
            } else {
                sel.TypeText("Line");
                sel.InsertBreak(word::wdLineBreak);
            }
        }
        if (c.html)
            sel.InsertHtml(html + "</div>");
        else
            sel.TypeText("Line");
        sel.TypeParagraph();
        write(sel, 2, 17);
        sel.TypeText("Here");
        sel.Style = word::wdStyleHeading2;
        sel.TypeParagraph();
        sel.TypeText("Filename: here");
        sel.TypeParagraph();
        doc.SaveAs(dir.Path() + "widow.docx");
        std::string entry;
        for (const auto& p :
             zvtest::BodyParagraphs(zvtest::ReadPart(dir.Path() + "widow.docx", "word/document.xml")))
            if (p.style == "TOC2") entry = p.text;
        EXPECT_EQ(entry, "Here\t" + std::to_string(c.page))
            << c.oneLine << " + " << c.twoLines << ", " << c.lines << " lines"
            << (c.html ? " converted" : "");
    }
}

// Each index entry is its name, a dotted leader and its pages: a short name
// has no hanging indent (a reader would stop its tab there), a name longer
// than its column wraps under itself, and a long list of pages goes on in a
// paragraph of its own under the entry, each page once.
TEST_F(WordModel, IndexEntriesKeepTheirLeaderWhateverTheirLength) {
    doc.AddTableOfContents();
    const std::string longName = "calcalphareportcustomerorderarchivegardenwindowticketX";
    for (int page = 0; page < 40; ++page) {
        sel.TypeText("Chapter " + std::to_string(page));
        sel.Style = word::wdStyleHeading2;
        sel.TypeParagraph();
        const std::vector<std::string> names = {"A", "buildXml", longName, "twice", "twice"};
        word::Table& t = sel.AddTable(static_cast<int>(names.size()) + 1, 1);
        t.Cell(1, 1).SetText("Procedures:");
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (page % 4 != 0 && names[i] != "buildXml") continue;
            t.Cell(static_cast<int>(i) + 2, 1).SetText(names[i]);
            doc.MarkIndexEntry(t.Cell(static_cast<int>(i) + 2, 1), names[i]);
        }
        sel.GoToEnd();
        sel.InsertBreak(word::wdPageBreak);
        sel.TypeParagraph();
    }
    doc.AddIndex(2);
    sel.TypeParagraph();
    const std::string xml = Saved();
    const zvtest::XmlPart part(xml);
    auto hanging = [&](const std::string& name) {
        return part.String("//w:p[w:pPr/w:pStyle/@w:val='Index1'][w:r/w:t='" + name +
                           "']/w:pPr/w:ind/@w:hanging");
    };
    EXPECT_EQ(hanging("A"), "");
    EXPECT_EQ(hanging(longName), "220");
    // The entries with their pages, the paragraphs below an entry that ends
    // in a comma joined to it; those are indented under the entry.
    std::map<std::string, std::vector<int>> pages;
    std::string open;
    for (const auto& p : zvtest::BodyParagraphs(xml)) {
        if (p.style != "Index1") continue;
        const std::size_t tab = p.text.find('\t');
        EXPECT_EQ(tab == std::string::npos, !open.empty()) << p.text;
        std::string list = p.text;
        if (tab != std::string::npos) {
            open = p.text.substr(0, tab);
            list = p.text.substr(tab + 1);
        }
        for (std::size_t at = 0; (at = list.find_first_of("0123456789", at)) != std::string::npos;
             at = list.find_first_not_of("0123456789", at))
            pages[open].push_back(std::stoi(list.substr(at)));
        if (list.empty() || list.back() != ',') open.clear();
    }
    EXPECT_EQ(part.Number(
                  "count(//w:p[w:pPr/w:pStyle/@w:val='Index1'][not(w:r/w:tab)][w:pPr/w:ind/@w:left='220'])"),
              part.Number("count(//w:p[w:pPr/w:pStyle/@w:val='Index1'][not(w:r/w:tab)])"));
    ASSERT_EQ(pages.size(), 4u);
    ASSERT_EQ(pages["buildXml"].size(), 40u);
    for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(pages["buildXml"][i], pages["buildXml"][i - 1] + 1) << i;
    for (const std::string& name : {std::string("A"), longName, std::string("twice")})
        EXPECT_EQ(pages[name], (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29, 33, 37})) << name;
}

// The temporary files lie in the folder given, with or without its closing
// slash, and a failure names them as they are.
TEST(WordTemporaryFiles, AreNamedInTheirFolder) {
    zvtest::TempDir dir;
    for (const std::string& folder : {dir.Path() + "missing", dir.Path() + "missing/"}) {
        try {
            word::Document doc(folder);
            ADD_FAILURE() << folder << ": a document without its folder";
        } catch (const zv::Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(dir.Path() + "missing/.zvdoc-body-"), std::string::npos) << what;
            EXPECT_EQ(what.find("//"), std::string::npos) << what;
        }
    }
}

TEST_F(WordModel, ASaveAfterTheFileWasReplacedWritesItWhole) {
    // The picture parts are copied from the last save only while the file is
    // that save's.
    const std::string png = dir.Write(
        "one.png",
        std::string(
            "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
            "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae"
            "B`\x82",
            70));
    ASSERT_TRUE(zvtest::AddPictureFile(sel, png));
    sel.TypeParagraph();
    doc.SaveAs(path, word::Document::SaveKind::Interim);
    std::filesystem::remove(path);
    word::Document other(dir.Path());
    other.Selection().TypeText("someone else's");
    other.SaveAs(path);
    sel.TypeText("more");
    sel.TypeParagraph();
    doc.SaveAs(path);
    const auto names = zvtest::PartNames(path);
    EXPECT_NE(std::find(names.begin(), names.end(), "word/media/image1.png"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "word/styles.xml"), names.end());
    EXPECT_EQ(zvtest::BodyParagraphs(zvtest::ReadPart(path, "word/document.xml")).back().text, "more");
}

}  // namespace
