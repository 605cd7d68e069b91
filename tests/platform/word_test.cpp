// The word processor's object model: text and characters, converted HTML,
// tables and cells, pictures, contents and index, and the save that never
// leaves a broken file in place of the last good one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/core/error.h"
#include "platform/word/word.h"
#include "tests/support/testsupport.h"
#include "tests/worddoc/docxread.h"

namespace {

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

TEST_F(WordModel, TableCellsTakeTextBoldAndSelectedContent) {
    sel.TypeText("Above");
    sel.TypeParagraph();
    word::Table& t = sel.AddTable(2, 2);
    t.Cell(1, 1).SetText("Head");
    t.Cell(1, 1).SetBold(true);
    t.Cell(1, 2).SetText("Other");
    t.Cell(1, 2).SetBold(true);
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
    sel.AddPicture(png);
    sel.AddPicture(wide);
    EXPECT_THROW(sel.AddPicture(dir.Write("bad.gif", "GIF89a\x10\0\x10\0 broken")), zv::Error);
    EXPECT_THROW(sel.AddPicture(dir.Path() + "none.png"), zv::Error);
    sel.TypeParagraph();
    const zvtest::XmlPart part(Saved());
    const auto cx = part.Strings("//wp:extent/@cx");
    const auto cy = part.Strings("//wp:extent/@cy");
    ASSERT_EQ(cx.size(), 2u);
    EXPECT_EQ(cx[0], "9525");
    EXPECT_EQ(cy[0], "9525");
    // Shrunk to the text width (9026 twips), its proportions kept.
    EXPECT_EQ(cx[1], std::to_string(9026 * 635));
    EXPECT_NEAR(std::stod(cy[1]), 9026 * 635 / 200.0, 2);
    const auto names = zvtest::PartNames(path);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("word/media/", 0) == 0; }),
              2);
    EXPECT_EQ(zvtest::ReadPart(path, "word/media/image2.bmp"), bmp);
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

TEST_F(WordModel, AFailedSaveLeavesTheLastGoodDocument) {
    sel.TypeText("first");
    sel.TypeParagraph();
    doc.SaveAs(path);
    const std::string good = zvtest::ReadFile(path);
    sel.TypeText("second");
    sel.TypeParagraph();
    // A folder in the way of the temporary file's rename target.
    std::filesystem::create_directory(dir.Path() + "blocked.docx");
    EXPECT_THROW(doc.SaveAs(dir.Path() + "blocked.docx"), zv::Error);
    EXPECT_THROW(doc.SaveAs(dir.Path() + "missing/doc.docx"), zv::Error);
    EXPECT_EQ(zvtest::ReadFile(path), good);
    // Another save replaces it whole.
    doc.SaveAs(path);
    const auto paras = zvtest::BodyParagraphs(zvtest::ReadPart(path, "word/document.xml"));
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[1].text, "second");
    // No temporary file of a save is left.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.rfind("doc.docx.", 0), 0u) << name;
        EXPECT_NE(name.rfind("blocked.docx.", 0), 0u) << name;
    }
    EXPECT_EQ(doc.SaveCount(), 2);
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
    sel.AddPicture(png);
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
