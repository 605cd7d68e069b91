// The word-processor documentation run on a small project, checked on the
// package it writes: order and kinds of the sections, their texts, tables,
// index entries and contents, the saves, cancelling and the failure paths.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/store/errorlog.h"
#include "platform/core/sitefile.h"
#include "platform/core/systemerror.h"
#include "tests/support/smallfilesystem.h"
#include "tests/worddoc/wordfixture.h"

namespace {

namespace fs = std::filesystem;
using zvtest::Para;

std::vector<std::string> Headings(const std::vector<Para>& paras) {
    std::vector<std::string> out;
    for (const Para& p : paras)
        if (p.style.rfind("Heading", 0) == 0) out.push_back(p.style.substr(7) + ":" + p.text);
    return out;
}

// Index of the first paragraph with this text (and style, when given); -1 if none.
long Find(const std::vector<Para>& paras, const std::string& text, const std::string& style = "*") {
    for (long i = 0; i < static_cast<long>(paras.size()); ++i)
        if (paras[static_cast<size_t>(i)].text == text &&
            (style == "*" || paras[static_cast<size_t>(i)].style == style))
            return i;
    return -1;
}

struct WordDoc : zvtest::WordProject {};

// The fixture's gone.png and broken.gif cannot be embedded: a complete run
// says so in its end text, which names the log that tells why.
std::string FixtureEndText() {
    return std::string(worddoc::kCreatedText) + " 2 pictures are missing; " + modMain::ErrorLogNamed() +
           " tells why.";
}

// The root's own files (no folder's heading above them), then each folder's
// heading, its own files and its folders, each of them by name; a file's
// procedures and tables in their order.
TEST_F(WordDoc, SectionsStandInTheTreesOrderByKindBetweenTitleContentsAndIndex) {
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(r.sEndText, FixtureEndText());
    EXPECT_EQ(r.sWhere, "The document is \"" + DocFile() + "\".");
    EXPECT_EQ(progress.calls[progress.calls.size() - 3], "descr: " + r.sWhere);
    EXPECT_EQ(r.nRows, 11);
    EXPECT_EQ(progress.value, progress.max);
    EXPECT_EQ(progress.max, 13);  // every row of the scan, the root included, plus one
    EXPECT_EQ(progress.calls.back(), "end 0");
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    // Title page, then the contents, then the sections.
    ASSERT_GE(paras.size(), 3u);
    EXPECT_EQ(paras[0].text, "");
    EXPECT_EQ(paras[1].text, "Documentation for website");
    EXPECT_EQ(paras[2].text, "Shop");
    EXPECT_EQ(paras[3].style, "TOC2");
    const std::vector<std::string> expected = {
        "2:about.htm", "2:broken.gif", "2:default.asp",   "3:Function Main", "3:Sub noArgs",
        "3:Sub alpha", "2:empty.mdb",  "2:gone.png",      "2:logo.png",      "2:second.asp",
        "3:Sub Main",  "2:shop.mdb",   "3:Table: Orders", "3:Table: Empty",  "1:Folder: inc",
        "2:notes.txt", "1:Index"};
    EXPECT_EQ(Headings(paras), expected);  // old.bak (excluded) has no section
    // The index follows its heading, which starts a page: no reader keeps it
    // with the entries across the section break of their columns.
    const long index = Find(paras, "Index");
    ASSERT_GT(index, 0);
    EXPECT_EQ(zvtest::XmlPart(DocumentXml())
                  .Number("count(//w:p[w:pPr/w:pStyle/@w:val='Heading1'][w:pPr/w:pageBreakBefore][w:r/w:t='Index'])"),
              1);
    bool indexEntries = false;
    for (size_t i = static_cast<size_t>(index); i < paras.size(); ++i)
        indexEntries |= paras[i].style == "Index1";
    EXPECT_TRUE(indexEntries);
}

TEST_F(WordDoc, TitleFormattingEndsWithTheTitlePage) {
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    // The title lines: centred, bold, 24 pt.
    EXPECT_EQ(doc.String("//w:p[w:r/w:t='Documentation for website']/w:pPr/w:jc/@w:val"), "center");
    EXPECT_EQ(doc.String("//w:r[w:t='Documentation for website']/w:rPr/w:sz/@w:val"), "48");
    EXPECT_EQ(doc.Number("count(//w:r[w:t='Shop']/w:rPr/w:b)"), 1);
    // Nothing after the title page is centred or sized.
    EXPECT_EQ(
        doc.Number("count(//w:p[w:pPr/w:jc][not(.//w:t='Documentation for website')][not(.//w:t='Shop')]"
                   "[not(.//w:br[@w:type='page'])])"),
        0);
    EXPECT_EQ(doc.Number("count(//w:r[w:rPr/w:sz][not(w:t='Documentation for website')][not(w:t='Shop')]"
                         "[not(w:br)])"),
              0);
}

TEST_F(WordDoc, LabelsOfEachKindAreTypedAsTheyStand) {
    Document();
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    for (const char* text : {"Folder: inc", "Foldersize: 100 Bytes", "Filename: default.asp",
                             "Filesize: 2.00 KBytes", "Filename: inc/notes.txt", "Dimensions: 640*480 pixels",
                             "(Picture is missing)", "Procedure: Main", "Type: Function", "Tablename: Orders",
                             "Description: ", "Remarks: ", "Description", "Syntax", "Remarks"})
        EXPECT_GE(Find(paras, text), 0) << text;
    // The procedure syntax arrives as converted HTML with the names in italics.
    const zvtest::XmlPart doc(DocumentXml());
    EXPECT_EQ(doc.Number("count(//w:r[w:rPr/w:i][w:t='a, b'])"), 1);
    // Field types: TEXT in any case shows its size.
    for (const char* type : {"TEXT (50)", "text (255)", "Currency"}) EXPECT_GE(Find(paras, type), 0) << type;
}

TEST_F(WordDoc, PicturesAreEmbeddedAtTheirSizeOrSaidToBeMissing) {
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    // One picture only: the good one. The gone and the damaged one say they
    // are missing.
    EXPECT_EQ(doc.Number("count(//w:drawing)"), 1);
    EXPECT_EQ(doc.String("//wp:inline/wp:extent/@cx"), "9525");
    const std::string rid = doc.String("//a:blip/@r:embed");
    const zvtest::XmlPart rels(zvtest::ReadPart(DocFile(), "word/_rels/document.xml.rels"));
    const std::string target = rels.String("//rel:Relationship[@Id='" + rid + "']/@Target");
    EXPECT_EQ(zvtest::ReadPart(DocFile(), "word/" + target), zvtest::OnePixelPng());
    EXPECT_EQ(doc.Number("count(//w:r[w:rPr/w:i][w:t='(Picture is missing)'])"), 2);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(WordDoc, ListTablesOnlyWithItemsBoldHeadersAndOneRowPerItem) {
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    struct Case {
        const char* header;
        int tables, rows;
    } cases[] = {{"Included files:", 1, 2}, {"Submits to:", 1, 2},     {"Reference to:", 1, 2},
                 {"Redirects to:", 1, 2},   {"Procedures:", 2, 4 + 2}, {"Part", 1, 3},
                 {"Table:", 1, 3},          {"Field:", 1, 4}};
    for (const Case& c : cases) {
        const std::string tbl = "//w:tbl[w:tr[1]/w:tc[1]//w:t='" + std::string(c.header) + "']";
        EXPECT_EQ(doc.Number("count(" + tbl + ")"), c.tables) << c.header;
        EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr)"), c.rows) << c.header;
        EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr[1]/w:tc//w:r[not(w:rPr/w:b)][w:t])"), 0) << c.header;
    }
    // No other page or file has a list.
    EXPECT_EQ(doc.Number("count(//w:tbl)"), 9);
    // about.htm: "Remarks: " follows the description directly.
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    const long about = Find(paras, "about.htm", "Heading2");
    ASSERT_GT(about, 0);
    EXPECT_EQ(paras[static_cast<size_t>(about) + 4].text, "Description: ");
    EXPECT_EQ(paras[static_cast<size_t>(about) + 5].text, "");
    EXPECT_EQ(paras[static_cast<size_t>(about) + 6].text, "Remarks: ");
}

TEST_F(WordDoc, FooterClosesEachProcedureNotThePage) {
    ASSERT_TRUE(modOptions::SetExtendedOption(project_, "DocumentationFooterText", "(c) Shop team"));
    Document();
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    const long page = Find(paras, "default.asp", "Heading2"),
               first = Find(paras, "Function Main", "Heading3"), next = Find(paras, "empty.mdb", "Heading2");
    long before = 0, within = 0, total = 0;
    for (long i = 0; i < static_cast<long>(paras.size()); ++i) {
        if (paras[static_cast<size_t>(i)].text != "(c) Shop team") continue;
        ++total;
        if (i > page && i < first) ++before;
        if (i > first && i < next) ++within;
    }
    EXPECT_EQ(before, 0);
    EXPECT_EQ(within, 3);
    // Folder, 3 + 1 procedures, 3 pictures, 2 database files, 1 plain file.
    EXPECT_EQ(total, 11);
}

// The footer is the user's HTML, as on the website: formatted text in
// italics, never its tags.
TEST_F(WordDoc, TheFooterIsFormattedTextNeverItsTags) {
    ASSERT_TRUE(modOptions::SetExtendedOption(
        project_, "DocumentationFooterText",
        "<b>ACME</b> internal use &amp; <i>confidential</i>, <u>under</u> <font face=\"Verdana\" "
        "color=\"#FF0000\">red</font> <a href=\"http://example.com/\">site</a><script>x()</script>"));
    Document();
    const std::string xml = DocumentXml();
    for (const char* tag : {"&lt;b", "&lt;i", "&lt;font", "&lt;a", "&lt;script", "x()"})
        EXPECT_EQ(xml.find(tag), std::string::npos) << tag;
    const zvtest::XmlPart doc(xml);
    auto runs = [&](const std::string& text, const std::string& property) {
        return doc.Number("count(//w:r[w:t='" + text + "'][w:rPr/" + property + "])");
    };
    // Folder, 3 + 1 procedures, 3 pictures, 2 database files, 1 plain file.
    EXPECT_EQ(runs("ACME", "w:b"), 11);
    EXPECT_EQ(runs("ACME", "w:i"), 11);
    EXPECT_EQ(runs(" internal use & ", "w:i"), 11);
    EXPECT_EQ(runs(" internal use & ", "w:b"), 0);
    EXPECT_EQ(runs("confidential", "w:i"), 11);
    EXPECT_EQ(runs("under", "w:u"), 11);
    EXPECT_EQ(runs("red", "w:color[@w:val='FF0000']"), 11);
    EXPECT_EQ(runs("red", "w:rFonts[@w:ascii='Verdana']"), 11);
    EXPECT_EQ(doc.Number("count(//w:instrText[contains(., 'HYPERLINK \"http://example.com/\"')])"), 11);
    const auto paras = zvtest::BodyParagraphs(xml);
    EXPECT_EQ(std::count_if(
                  paras.begin(), paras.end(),
                  [](const Para& p) { return p.text == "ACME internal use & confidential, under red site"; }),
              11);
}

// A table in a description is a table of the document, with its spans,
// header cells and alignment, in the text and inside a list table's cell;
// a NUL leaves the text around it whole, as the page shows it.
TEST_F(WordDoc, DescriptionTablesAreTablesOfTheDocument) {
    const std::string table =
        "<table border=\"1\"><tr><th colspan=\"2\">Head</th></tr><tr><td>a</td>"
        "<td rowspan=\"2\" valign=\"middle\">b</td></tr><tr><td align=\"right\"><i>c</i></td></tr></table>";
    cn.Execute("UPDATE FileStructure SET ShortDescription=? WHERE PKID=2", {"<p>Intro</p>" + table});
    cn.Execute("UPDATE FileProcedures SET ShortDescription=? WHERE PKID=12", {table});
    cn.Execute("UPDATE FileStructure SET Description=? WHERE PKID=3", {std::string("Before\0after", 12)});
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    // The folder's, after the paragraph before it.
    const std::string tbl =
        "/w:document/w:body/w:tbl[w:tr[1]//w:t='Head'][preceding-sibling::w:p[1]='Intro']";
    ASSERT_EQ(doc.Number("count(" + tbl + ")"), 1);
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr)"), 3);
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tblGrid/w:gridCol)"), 2);
    EXPECT_EQ(doc.String(tbl + "/w:tr[1]/w:tc/w:tcPr/w:gridSpan/@w:val"), "2");
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr[1]//w:r[w:t='Head'][w:rPr/w:b])"), 1);
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr[2]/w:tc)"), 2);
    EXPECT_EQ(doc.String(tbl + "/w:tr[2]/w:tc[2]/w:tcPr/w:vMerge/@w:val"), "restart");
    EXPECT_EQ(doc.String(tbl + "/w:tr[2]/w:tc[2]/w:tcPr/w:vAlign/@w:val"), "center");
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr[3]/w:tc)"), 2);
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr[3]/w:tc[2]/w:tcPr/w:vMerge[not(@w:val)])"), 1);
    EXPECT_EQ(doc.String(tbl + "/w:tr[3]/w:tc[1]/w:p[w:r/w:t='c']/w:pPr/w:jc/@w:val"), "right");
    EXPECT_EQ(doc.Number("count(" + tbl + "/w:tr[3]//w:r[w:t='c'][w:rPr/w:i])"), 1);
    // The procedure's in the page's list of procedures and in its own section.
    EXPECT_EQ(doc.Number("count(//w:tc//w:tbl[w:tr[1]//w:t='Head'])"), 1);
    EXPECT_EQ(doc.Number("count(//w:tbl[w:tr[1]//w:t='Head'])"), 3);
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    EXPECT_GE(Find(paras, "Beforeafter"), 0);
    EXPECT_LT(Find(paras, "Before"), 0);
}

// Pictures come from the site's folder only, as the website copies them:
// a crafted path that leads outside it (by "..", through a link, or
// plainly) gets nothing into the document, and says so in the log. The same
// holds for a picture a description shows, its address read from the site's
// folder: outside it, its alternative text stands in its place.
TEST_F(WordDoc, PicturesComeOnlyFromInsideTheSite) {
    zvtest::TempDir outside;
    const std::string secret = outside.Write("x.png", zvtest::OnePixelPng());
    std::string outName = outside.Path().substr(0, outside.Path().size() - 1);
    outName = outName.substr(outName.rfind('/') + 1);
    site.Mkdir("img");
    fs::create_symlink(secret, site.Path() + "out.png");
    fs::create_directory_symlink(outside.Path(), site.Path() + "outdir");
    fs::create_symlink(png, site.Path() + "in.png");
    const struct {
        const char* what;
        std::string path;  // the picture row's
        std::string src;   // a description's picture address
        bool embedded;
    } cases[] = {
        {"the site's parent", site.Path() + "../" + outName + "/x.png", "../" + outName + "/x.png", false},
        {"up past the site from a folder in it", site.Path() + "img/../../" + outName + "/x.png",
         "img/../../" + outName + "/x.png", false},
        {"a link in the site to a file outside", site.Path() + "out.png", "out.png", false},
        {"a file in a linked folder outside", site.Path() + "outdir/x.png", "outdir/x.png", false},
        {"an absolute path elsewhere", secret, secret, false},
        {"a path through \"..\" that stays inside", site.Path() + "img/../logo.png", "img/../logo.png", true},
        {"a link in the site to a file in it", site.Path() + "in.png", "/in.png", true},
        {"the picture itself", png, "logo.png?v=2", true},
        // A picture pasted from a page on this computer: its file: address
        // read by the same rule.
        {"a file: address in the site", png, "file://" + site.Path() + "img/../logo.png", true},
        {"a file: address outside", secret, "file://" + secret, false},
        {"a file: address through a link out", site.Path() + "out.png", "file://" + site.Path() + "out.png",
         false},
        {"a file: address of another host", secret, "file://server" + site.Path() + "logo.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=5", {c.path});
        cn.Execute("UPDATE FileStructure SET Description=? WHERE PKID=3",
                   {"<p>See <img src=\"" + c.src + "\" alt=\"the logo\"></p>"});
        const worddoc::RunResult r = Document();
        ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
        const zvtest::XmlPart doc(DocumentXml());
        EXPECT_EQ(doc.Number("count(//w:drawing)"), c.embedded ? 2 : 0);
        // The row's picture and the description's are one file: one part.
        const auto parts = zvtest::PartNames(DocFile());
        EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                                [](const std::string& p) { return p.rfind("word/media/", 0) == 0; }),
                  c.embedded ? 1 : 0);
        EXPECT_EQ(doc.Number("count(//w:t[contains(., '[the logo]')])"), c.embedded ? 0 : 1);
        // Beside the fixture's gone.png and broken.gif.
        EXPECT_EQ(r.nMissingPictures, c.embedded ? 2 : 4);
        EXPECT_EQ(r.nUnreadable, 0);
        EXPECT_EQ(doc.Number("count(//w:r[w:t='(Picture is missing)'])"), c.embedded ? 2 : 3);
    }
    const std::string log = zvtest::ReadFile(modMain::GetErrorLogFileName());
    EXPECT_NE(log.find("logo.png: The file " + secret + " lies outside the site's folder"), std::string::npos)
        << log;
    EXPECT_NE(
        log.find("FileStructure 3: The file " + site.Path() + "outdir/x.png lies outside the site's folder"),
        std::string::npos)
        << log;
    EXPECT_TRUE(messages_.messages.empty());
}

// A description's picture that is not embedded stands as its alternative
// text; without one, a picture of this computer the site's rule refuses
// stands as the missing picture's mark (counted), one from the web as
// nothing (it is not fetched), as the pages show them.
TEST_F(WordDoc, ARefusedPictureWithoutWordsStandsAsTheMark) {
    cn.Execute(
        "UPDATE FileStructure SET Description=? WHERE PKID=3",
        {"<p>See <img src=\"file:///no/such/x.png\"> and <img src=\"http://example.com/x.png\">.</p>"});
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    EXPECT_GE(Find(zvtest::BodyParagraphs(DocumentXml()), "See (Picture is missing) and ."), 0);
    EXPECT_EQ(r.nMissingPictures, 2 + 1);  // beside the fixture's gone.png and broken.gif
}

// A picture row whose file cannot be embedded (cut short, not a picture at
// all, empty, a header that claims more than its data holds, a pipe, a
// folder, a device) says "(Picture is missing)" in its place, is named in
// the log with the reason, one line each run, and counted in the end text;
// the run goes on, shows no box, and never blocks on a pipe.
TEST_F(WordDoc, APictureThatCannotBeEmbeddedIsSaidMissingLoggedAndCounted) {
    const std::string whole = zvtest::OnePixelPng();
    const std::string le16 = std::string("\x0a\x00", 2);
    const std::string gifHead = "GIF89a" + le16 + std::string("\x20\x4e\x00\x00\x00", 5);
    const std::string fifo = site.Path() + "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    site.Mkdir("folder.png");
    fs::create_symlink("/dev/zero", site.Path() + "zero.png");
    const struct {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"cut short", site.Write("cut.png", whole.substr(0, whole.size() / 2)),
         "is no whole picture (cut short)"},
        {"text named .gif", site.Write("text.gif", "GIF89a? no, just text\n"), "is no whole picture"},
        {"empty", site.Write("empty.gif", ""), "is no whole picture"},
        {"a header of 10 x 20000 with no data",
         site.Write("tall.gif",
                    gifHead + "," + std::string(4, '\0') + le16 + std::string("\x20\x4e\x00\x02\x00;", 6)),
         "less picture data than its size needs"},
        {"a valid header and no data",
         site.Write("nodata.gif", zvtest::WholeGif(10, 10).substr(0, 30) + std::string("\x00;", 2)),
         "less picture data than its size needs"},
        {"a named pipe", fifo, "is not a regular file"},
        {"a folder", site.Path() + "folder.png", "is not a regular file"},
        {"a link to a device", site.Path() + "zero.png", "lies outside the site's folder"},
        {"a device", "/dev/zero", "lies outside the site's folder"},
        {"a hidden file", site.Write(".hidden.png", whole), "is hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=5", {c.path});
        const std::string logFile = modMain::GetErrorLogFileName();
        const std::string before = zvtest::ReadFile(logFile);
        const worddoc::RunResult r = Document();
        ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
        const zvtest::XmlPart doc(DocumentXml());
        EXPECT_EQ(doc.Number("count(//w:drawing)"), 0);
        // With the fixture's gone.png and broken.gif.
        EXPECT_EQ(doc.Number("count(//w:r[w:rPr/w:i][w:t='(Picture is missing)'])"), 3);
        EXPECT_EQ(r.nMissingPictures, 3);
        EXPECT_NE(r.sEndText.find("3 pictures are missing"), std::string::npos) << r.sEndText;
        const std::string added = zvtest::ReadFile(logFile).substr(before.size());
        for (const std::string line : {"logo.png: ", "broken.gif: "}) {
            const std::size_t at = added.find(line);
            EXPECT_NE(at, std::string::npos) << added;
            EXPECT_EQ(added.find(line, at + 1), std::string::npos) << added;
        }
        const std::size_t at = added.find("logo.png: ");
        EXPECT_NE(added.substr(at, added.find('\n', at) - at).find(c.reason), std::string::npos) << added;
        EXPECT_TRUE(messages_.messages.empty());
    }
}

// A picture a description names many times, by one address or several, is
// one part of the document, every drawing of it pointing there with an id
// of its own; a refused one stands as its alternative text in every place,
// and is one missing picture of its element, logged once, also when the
// element's short description names it as well.
TEST_F(WordDoc, APictureNamedManyTimesIsOnePartAndARefusedOneIsLoggedOnce) {
    std::string description;
    for (int i = 0; i < 40; ++i)
        description += std::string("<img src=\"") + (i % 2 ? "./logo.png" : "logo.png") +
                       "\" alt=\"logo\"><img src=\"" + (i % 2 ? "./broken.gif" : "broken.gif") +
                       "\" alt=\"broken\">";
    cn.Execute(
        "UPDATE FileStructure SET ShortDescription=?, Description=? WHERE PKID=3",
        {"<img src=\"broken.gif\"><img src=\"nothere.png\">", description + "<img src=\"./nothere.png\">"});
    const std::string logFile = modMain::GetErrorLogFileName();
    const std::string before = zvtest::ReadFile(logFile);
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    const zvtest::XmlPart doc(DocumentXml());
    // With the picture row's own drawing of logo.png.
    EXPECT_EQ(doc.Number("count(//w:drawing)"), 41);
    const auto ids = doc.Strings("//wp:docPr/@id");
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 41u);
    const auto blips = doc.Strings("//a:blip/@r:embed");
    EXPECT_EQ(std::set<std::string>(blips.begin(), blips.end()).size(), 1u);
    const auto parts = zvtest::PartNames(DocFile());
    EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                            [](const std::string& p) { return p.rfind("word/media/", 0) == 0; }),
              1);
    // The rows gone.png and broken.gif, and broken.gif and nothere.png of
    // default.asp.
    EXPECT_EQ(r.nMissingPictures, 2 + 2);
    EXPECT_EQ(zvtest::Occurrences(DocumentXml(), "[broken]"), 40u);
    const std::string added = zvtest::ReadFile(logFile).substr(before.size());
    for (const std::string& line : {"FileStructure 3: The file " + broken + " is no whole picture",
                                    std::string("FileStructure 3: Cannot read ")}) {
        const std::size_t at = added.find(line);
        EXPECT_NE(at, std::string::npos) << added;
        EXPECT_EQ(added.find(line, at + 1), std::string::npos) << added;
    }
}

// Each picture is read and checked once a run, whether a description shows
// it before its picture row embeds it or after, however often: the bytes the
// check read are the ones embedded (the document reads no picture file of
// its own), and a refused picture is not read again.
TEST_F(WordDoc, EachPictureIsReadOnceARun) {
    const std::string extra = site.Write("extra.gif", zvtest::WholeGif(3, 2));
    cn.Execute("UPDATE FileStructure SET Description=? WHERE PKID=3",
               {"<p><img src=\"logo.png\"><img src=\"./logo.png\"><img src=\"broken.gif\"></p>"});
    Row(13, 1, false, 1, "extra.gif", "GIF", "", 70, "Extra",
        "<p><img src=\"extra.gif\"><img src=\"logo.png\"><img src=\"broken.gif\"></p>", 3, 2, extra);
    const long long before = zv::SiteFile::Opened();
    const worddoc::RunResult r = Document();
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created);
    // logo.png (a description first), extra.gif (its row first), broken.gif;
    // gone.png is not there to open.
    EXPECT_EQ(zv::SiteFile::Opened() - before, 3);
    const zvtest::XmlPart doc(DocumentXml());
    EXPECT_EQ(doc.Number("count(//w:drawing)"), 6);
    const auto parts = zvtest::PartNames(DocFile());
    EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                            [](const std::string& p) { return p.rfind("word/media/", 0) == 0; }),
              2);
}

TEST_F(WordDoc, OneIndexEntryPerProcedureRowSortedWithoutCase) {
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    const auto marks = doc.Strings("//w:instrText[starts-with(normalize-space(.), 'XE ')]");
    EXPECT_EQ(marks.size(), 4u);
    // Each mark stands in the first cell of a procedures-table row.
    EXPECT_EQ(doc.Number("count(//w:tbl[w:tr[1]/w:tc[1]//w:t='Procedures:']/w:tr/w:tc[1]//w:instrText"
                         "[starts-with(normalize-space(.), 'XE ')])"),
              4);
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    std::vector<std::string> index;
    for (size_t i = static_cast<size_t>(Find(paras, "Index")); i < paras.size(); ++i)
        if (paras[i].style == "IndexHeading" || paras[i].style == "Index1")
            index.push_back(paras[i].text.substr(0, paras[i].text.find('\t')));
    const std::vector<std::string> expected = {"A", "alpha", "M", "Main", "N", "noArgs"};
    EXPECT_EQ(index, expected);
    // Every page number refers to the bookmark around a mark in a procedures
    // table, so updating the fields makes it exact and keeps the entry's
    // layout; no index field that a reader would rebuild in its own way.
    EXPECT_EQ(doc.Number("count(//w:instrText[contains(., 'INDEX')])"), 0);
    const auto refs = doc.Strings("//w:p[w:pPr/w:pStyle/@w:val='Index1']//w:instrText");
    // Main stands in two pages' tables: one reference, or two when estimated on two pages.
    ASSERT_GE(refs.size(), 3u);
    ASSERT_LE(refs.size(), 4u);
    for (const std::string& ref : refs) {
        const std::string name = ref.substr(ref.find("_Idx"), ref.find(" \\h") - ref.find("_Idx"));
        EXPECT_EQ(ref, " PAGEREF " + name + " \\h ");
        EXPECT_EQ(doc.Number("count(//w:tbl[w:tr[1]/w:tc[1]//w:t='Procedures:']/w:tr/w:tc[1]//w:bookmarkStart"
                             "[@w:name='" +
                             name + "'])"),
                  1)
            << name;
    }
    EXPECT_EQ(doc.String("/w:document/w:body/w:sectPr/w:cols/@w:num"), "2");
}

TEST_F(WordDoc, ContentsListEveryHeadingWithItsPageReference) {
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    const auto headings = doc.Strings("//w:p[starts-with(w:pPr/w:pStyle/@w:val, 'Heading')]");
    std::vector<std::string> entries;
    for (const Para& p : zvtest::BodyParagraphs(DocumentXml()))
        if (p.style.rfind("TOC", 0) == 0) entries.push_back(p.text);
    ASSERT_EQ(entries.size(), headings.size());
    const auto anchors =
        doc.Strings("//w:p[starts-with(w:pPr/w:pStyle/@w:val, 'TOC')]/w:hyperlink/@w:anchor");
    for (size_t i = 0; i < anchors.size(); ++i) {
        // The entry's text, a tab and a page number; the bookmark is its heading.
        EXPECT_EQ(entries[i].substr(0, headings[i].size() + 1), headings[i] + "\t");
        EXPECT_GT(std::stoi(entries[i].substr(headings[i].size() + 1)), 1) << entries[i];
        EXPECT_EQ(doc.String("//w:p[w:bookmarkStart/@w:name='" + anchors[i] + "']"), headings[i]);
        EXPECT_EQ(doc.Number("count(//w:instrText[contains(., 'PAGEREF " + anchors[i] + " ')])"), 1);
    }
    const zvtest::XmlPart settings(zvtest::ReadPart(DocFile(), "word/settings.xml"));
    EXPECT_EQ(settings.String("//w:updateFields/@w:val"), "true");
}

struct WordSaves : zvtest::WordProject, ::testing::WithParamInterface<std::pair<int, long>> {};

TEST_P(WordSaves, SavedAfterContentsEvery21RowsAndAtTheEnd) {
    cn.Execute("DELETE FROM FileStructure WHERE PKID > 1");
    for (int i = 0; i < GetParam().first; ++i)
        Row(100 + i, 1, false, 1, "f" + std::to_string(i) + ".txt", "TXT", "", 10);
    const worddoc::RunResult r = Document();
    EXPECT_EQ(r.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(r.nSaves, GetParam().second);
    EXPECT_TRUE(std::filesystem::exists(DocFile()));
    EXPECT_FALSE(std::filesystem::exists(DocFile() + ".tmp"));
    // The interim saves' file goes once the complete document is written.
    EXPECT_FALSE(std::filesystem::exists(IncompleteFile()));
}

INSTANTIATE_TEST_SUITE_P(Rows, WordSaves,
                         ::testing::Values(std::pair<int, long>{1, 2}, std::pair<int, long>{20, 2},
                                           std::pair<int, long>{21, 3}, std::pair<int, long>{42, 4}));

// Sets the cancel flag when the run reports the given row.
struct CancellingProgress : zvtest::RecordingProgress {
    std::atomic<bool>* flag = nullptr;
    std::string atRow;
    void SetProgressDescription(const std::string& t) override {
        RecordingProgress::SetProgressDescription(t);
        if (t == atRow) *flag = true;
    }
};

TEST_F(WordDoc, CancelFinishesTheRowThenWritesIndexContentsAndSaves) {
    CancellingProgress p;
    p.flag = &cancel;
    p.atRow = "Documenting: default.asp";
    const worddoc::RunResult r = Document(p);
    EXPECT_EQ(r.outcome, worddoc::Outcome::Cancelled);
    EXPECT_EQ(r.sEndText, worddoc::kCancelledText);
    EXPECT_EQ(r.nRows, 3);
    // A cancelled run's document is the incomplete one: no complete document
    // is replaced by it, and the run says where it is.
    EXPECT_FALSE(std::filesystem::exists(DocFile()));
    EXPECT_FALSE(r.bWrote);
    ASSERT_EQ(r.sIncompleteFile, IncompleteFile());
    EXPECT_NE(r.sWhere.find(IncompleteFile()), std::string::npos) << r.sWhere;
    const auto h = Headings(zvtest::BodyParagraphs(zvtest::ReadPart(IncompleteFile(), "word/document.xml")));
    const std::vector<std::string> expected = {"2:about.htm",     "2:broken.gif", "2:default.asp",
                                               "3:Function Main", "3:Sub noArgs", "3:Sub alpha",
                                               "1:Index"};
    EXPECT_EQ(h, expected);
    EXPECT_EQ(p.calls.back(), "end 0");
    EXPECT_EQ(p.calls[p.calls.size() - 2], std::string("progress: ") + worddoc::kCancelledText);
}

// A cancel that comes while the last row is written stops nothing: the
// document is complete, replaces the last one and the run says so.
TEST_F(WordDoc, ACancelDuringTheLastRowEndsAsACompleteRun) {
    CancellingProgress p;
    p.flag = &cancel;
    p.atRow = "Documenting: inc/notes.txt";
    const worddoc::RunResult r = Document(p);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(r.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(r.sEndText, FixtureEndText());
    EXPECT_EQ(r.nRows, 11);
    EXPECT_TRUE(r.bWrote);
    EXPECT_TRUE(r.sIncompleteFile.empty());
    EXPECT_FALSE(std::filesystem::exists(IncompleteFile()));
    const auto h = Headings(zvtest::BodyParagraphs(DocumentXml()));
    const std::vector<std::string> last = {"1:Folder: inc", "2:notes.txt", "1:Index"};
    ASSERT_GE(h.size(), last.size());
    EXPECT_TRUE(std::equal(last.begin(), last.end(), h.end() - 3));
    EXPECT_EQ(p.calls[p.calls.size() - 2], "progress: " + FixtureEndText());
}

// A scan with nothing below its root documents nothing, and says so: no
// word of success, no check mark, and the document of an earlier run stays.
TEST_F(WordDoc, EmptyScanWritesNoFileAndSaysSo) {
    cn.Execute("DELETE FROM FileStructure WHERE PKID > 1");
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier document" : "no document yet");
        if (earlier) {
            std::filesystem::create_directories(docFolder + "Word");
            std::ofstream(DocFile()) << "the last document";
        }
        progress.calls.clear();
        const worddoc::RunResult r = Document();
        EXPECT_EQ(r.outcome, worddoc::Outcome::Nothing);
        EXPECT_EQ(r.sEndText, worddoc::kNothingText);
        EXPECT_EQ(r.sWhere, earlier ? "The last complete document \"" + DocFile() + "\" is as it was."
                                    : std::string("No document was written."));
        EXPECT_FALSE(r.bWrote);
        EXPECT_EQ(std::filesystem::exists(DocFile()), earlier);
        if (earlier) {
            EXPECT_EQ(zvtest::ReadFile(DocFile()), "the last document");
        }
        EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "end 0"), 0);
        EXPECT_EQ(progress.calls.back(), "progress: " + std::string(worddoc::kNothingText));
        EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "descr: " + r.sWhere),
                  progress.calls.end());
        EXPECT_TRUE(messages_.messages.empty());
    }
}

TEST_F(WordDoc, ADocumentationFolderInsideTheSiteIsRefusedBeforeAnythingIsWritten) {
    cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=1", {site.Path()});
    for (const std::string& inside : {site.Path() + "docs/", site.Path()}) {
        messages_.messages.clear();
        progress.calls.clear();
        std::filesystem::create_directories(inside);
        docFolder = inside;
        const worddoc::RunResult r = Document();
        EXPECT_EQ(r.outcome, worddoc::Outcome::Refused) << inside;
        EXPECT_EQ(r.sEndText, worddoc::kRefusedText);
        EXPECT_FALSE(r.bWrote);
        EXPECT_FALSE(std::filesystem::exists(inside + "Word")) << inside;
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_NE(messages_.messages[0].text.find("inside the site"), std::string::npos);
        // No check mark under a refusal.
        EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "end 0"), 0) << inside;
    }
}

TEST_F(WordDoc, MissingOrRelativeDocumentationFolderIsRefused) {
    for (const std::string& folder :
         {std::string("relative/doc/"), site.Path() + "nothere/", std::string()}) {
        messages_.messages.clear();
        docFolder = folder;
        const worddoc::RunResult r = Document();
        EXPECT_EQ(r.outcome, worddoc::Outcome::Failed) << folder;
        EXPECT_EQ(r.sEndText, worddoc::FailedText());
        ASSERT_EQ(messages_.messages.size(), 1u) << folder;
        EXPECT_NE(messages_.messages[0].text.find("does not exist"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST_F(WordDoc, UnwritableFolderFailsWithoutAFile) {
    // A file where the Word folder should be: nothing can be written there,
    // whoever runs the test.
    zvtest::TempDir elsewhere;
    const std::string folder = elsewhere.Mkdir("doc");
    elsewhere.Write("doc/Word", "not a folder");
    docFolder = folder;
    const worddoc::RunResult r = Document();
    EXPECT_EQ(r.outcome, worddoc::Outcome::Failed);
    EXPECT_EQ(r.sEndText, worddoc::FailedText());
    EXPECT_FALSE(r.bWrote);
    EXPECT_EQ(progress.value, progress.max);
    // No check mark on the step of a run that failed.
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "end 0"), 0);
    EXPECT_EQ(progress.calls.back(), "progress: " + worddoc::FailedText());
    EXPECT_FALSE(messages_.messages.empty());  // the log's message box
    EXPECT_EQ(zvtest::ReadFile(folder + "Word"), "not a folder");
}

// Deletes a row once the run has read it from its cursor, so its loader finds
// no row.
struct DeletingProgress : zvtest::RecordingProgress {
    db::Connection* cn = nullptr;
    void SetProgressDescription(const std::string& t) override {
        RecordingProgress::SetProgressDescription(t);
        if (t == "Documenting: default.asp") cn->Execute("DELETE FROM FileStructure WHERE PKID = 3");
    }
};

TEST_F(WordDoc, UnreadableElementsAreMarkedAndTheRunGoesOn) {
    DeletingProgress p;
    p.cn = &cn;
    const worddoc::RunResult r = Document(p);
    EXPECT_EQ(r.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(r.nUnreadable, 1);
    EXPECT_NE(r.sEndText.find("1 file could not be read"), std::string::npos) << r.sEndText;
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    const long gone = Find(paras, "(default.asp could not be read)");
    ASSERT_GT(gone, 0);
    // Its heading from the row, and nothing of the element before it.
    EXPECT_EQ(paras[static_cast<size_t>(gone) - 1].text, "default.asp");
    EXPECT_LT(Find(paras, "Procedure: alpha"), 0);
    EXPECT_GE(Find(paras, "Filename: inc/notes.txt"), 0);
    EXPECT_GE(Find(paras, "Procedure: Main"), 0);  // second.asp's
    // The index holds the procedure of second.asp only.
    const zvtest::XmlPart doc(DocumentXml());
    EXPECT_EQ(doc.Number("count(//w:instrText[starts-with(normalize-space(.), 'XE ')])"), 1);
}

TEST_F(WordDoc, DescriptionsKeepTheirColourFontSizeAlignmentAndIndent) {
    cn.Execute("UPDATE FileStructure SET ShortDescription=? WHERE PKID=2",
               {std::string("<div align=\"center\"><font face=\"Verdana\" size=\"4\" color=\"#0000FF\">"
                            "Blue note</font></div><div style=\"margin-left:80px\">indented</div>")});
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    const std::string run = "//w:r[w:t='Blue note']/w:rPr/";
    EXPECT_EQ(doc.String(run + "w:color/@w:val"), "0000FF");
    EXPECT_EQ(doc.String(run + "w:rFonts/@w:ascii"), "Verdana");
    EXPECT_EQ(doc.String(run + "w:sz/@w:val"), "26");
    EXPECT_EQ(doc.String("//w:p[w:r/w:t='Blue note']/w:pPr/w:jc/@w:val"), "center");
    EXPECT_EQ(doc.String("//w:p[w:r/w:t='indented']/w:pPr/w:ind/@w:left"), "1200");
    // The label after the description is left-aligned as ever.
    EXPECT_EQ(doc.Number("count(//w:p[w:r/w:t='Remarks: '][w:pPr/w:jc])"), 0);
}

TEST_F(WordDoc, ThePictureStandsInAParagraphOfItsOwnAfterTheDescription) {
    cn.Execute("UPDATE FileStructure SET ShortDescription='<p>Logo</p><p>of the shop</p>' WHERE PKID=5");
    Document();
    const zvtest::XmlPart doc(DocumentXml());
    const std::string pic = "//w:p[.//w:drawing]";
    ASSERT_EQ(doc.Number("count(" + pic + ")"), 1);
    EXPECT_EQ(doc.Number("count(" + pic + "//w:t)"), 0);
    EXPECT_EQ(doc.String(pic + "/preceding-sibling::w:p[1]"), "of the shop");
    EXPECT_EQ(doc.String(pic + "/preceding-sibling::w:p[2]"), "Logo");
    EXPECT_EQ(doc.String(pic + "/preceding-sibling::w:p[3]"), "Description");
    EXPECT_EQ(doc.String(pic + "/following-sibling::w:p[1]"), "");
    EXPECT_EQ(doc.String(pic + "/following-sibling::w:p[2]"), "Remarks");
    // A missing picture's line likewise follows the description's paragraph.
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    const long missing = Find(paras, "(Picture is missing)");
    ASSERT_GT(missing, 1);
    EXPECT_EQ(paras[static_cast<size_t>(missing) - 1].text, "");
    EXPECT_EQ(paras[static_cast<size_t>(missing) - 2].text, "Description");
}

// Text where numbers belong, as a crafted or damaged project holds it: the
// value reads as empty, its row is documented like any other, and the log
// names the table, key and column; no box.
TEST_F(WordDoc, AValueOfTheWrongTypeIsLoggedAndReadAsEmpty) {
    cn.Execute("UPDATE FileStructure SET FileSize='huge' WHERE PKID=10");
    cn.Execute("UPDATE FileStructure SET IsFolder='maybe' WHERE PKID=4");
    const worddoc::RunResult r = Document();
    EXPECT_EQ(r.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(r.nRows, 11);
    EXPECT_EQ(r.nUnreadable, 0);
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    for (const char* text : {"Filename: about.htm", "Filename: inc/notes.txt", "Filename: default.asp",
                             "Dimensions: 640*480 pixels", "Procedure: Main", "Index"})
        EXPECT_GE(Find(paras, text), 0) << text;
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
    const std::string log = zvtest::ReadFile(modMain::GetErrorLogFileName());
    for (const char* where : {"FileStructure row 10, column FileSize: the value 'huge'",
                              "FileStructure row 4, column IsFolder: the value 'maybe'"})
        EXPECT_NE(log.find(where), std::string::npos) << log;
}

TEST_F(WordDoc, TextKeepsEveryCharacterXmlCanHold) {
    cn.Execute("UPDATE FileStructure SET FileName=? WHERE PKID=10",
               {std::string("n\xC3\xB6tes \xE2\x82\xAC<&>\x01\x7F\"x.txt")});
    Document();
    const auto paras = zvtest::BodyParagraphs(DocumentXml());
    EXPECT_GE(Find(paras, "Filename: inc/n\xC3\xB6tes \xE2\x82\xAC<&>\x7F\"x.txt"), 0);
}

// Kills its own process when the run reports the given row.
struct KillingProgress : zvtest::RecordingProgress {
    std::string atRow;
    void SetProgressDescription(const std::string& t) override {
        if (t == atRow) ::raise(SIGKILL);
    }
};

// The run in a child process that dies mid-run (killed, or by a file-size
// limit that fails every write beyond it, as a full disk does); the last
// complete document stays whole and the next run leaves no temporary file.
TEST_F(WordDoc, AKilledOrFullDiskRunLeavesTheLastCompleteDocumentWhole) {
    // Enough rows for interim saves before the kill.
    for (int i = 0; i < 60; ++i) Row(100 + i, 1, false, 1, "f" + std::to_string(i) + ".txt", "TXT", "", 10);
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    const std::string complete = zvtest::ReadFile(DocFile());
    ASSERT_FALSE(complete.empty());
    struct Case {
        const char* name;
        bool bKill;
        rlim_t limit;
    } cases[] = {
        {"killed after 50 rows", true, 0},
        {"disk full at half the document", false, complete.size() / 2},
        // Short by a margin: the new document's time of writing may pack a
        // few bytes smaller than the first one's, and then it would fit.
        {"disk full just short of the document", false, complete.size() - 64},
    };
    for (const Case& c : cases) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            KillingProgress p;
            if (c.bKill) {
                p.atRow = "Documenting: f49.txt";
            } else {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim{c.limit, c.limit};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            const worddoc::RunResult r = Document(p);
            ::_exit(r.outcome == worddoc::Outcome::Failed ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.bKill) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name;
            // The interim saves went beside the document.
            EXPECT_TRUE(std::filesystem::exists(IncompleteFile())) << c.name;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name << " " << status;
        }
        EXPECT_EQ(zvtest::ReadFile(DocFile()), complete) << c.name;
    }
    // What a dead save of the zip library leaves, as a kill inside it would.
    std::ofstream(docFolder + "Word/Documentation.docx.Ab12Cd") << "half a package";
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    for (const auto& e : std::filesystem::directory_iterator(docFolder + "Word"))
        EXPECT_EQ(e.path().filename().string(), "Documentation.docx");
    const auto h = Headings(zvtest::BodyParagraphs(DocumentXml()));
    EXPECT_EQ(h.back(), "1:Index");
    EXPECT_GE(std::count(h.begin(), h.end(), "2:f59.txt"), 1);
}

// A disk that fills while the document is written: one box and the end
// text say so in words (the log keeps the system's), no check mark, and the
// last complete document stays as it was.
TEST_F(WordDoc, AFullDiskEndsTheRunInWordsWithOneBox) {
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    const std::string complete = zvtest::ReadFile(DocFile());
    zvtest::TempDir mount;
    const std::string folder = mount.Path();
    const std::string why = zvtest::OnSmallFilesystem(folder, complete.size() + 8192, [&] {
        std::filesystem::create_directory(folder + "Word");
        std::filesystem::copy_file(DocFile(), folder + "Word/Documentation.docx");
        db::Connection own;
        project_.Open(own);
        zvtest::RecordingProgress p;
        const worddoc::RunResult r = worddoc::DocumentSite(own, 1, folder, p, cancel);
        const std::string full = "the disk that holds \"" + folder + "Word/\" is full";
        EXPECT_EQ(r.outcome, worddoc::Outcome::Failed);
        EXPECT_EQ(r.sEndText, "The documentation could not be created: " + full + ".");
        EXPECT_EQ(r.sWhere,
                  "The last complete document \"" + folder + "Word/Documentation.docx\" is as it was.");
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_EQ(messages_.messages[0].text,
                  "61 - The document could not be written: " + full + ". The last complete document \"" +
                      folder +
                      "Word/Documentation.docx\" is as it was. Make room on the disk "
                      "and create the document again.");
        EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "end 0"), 0);
        EXPECT_EQ(p.calls.back(), "progress: " + r.sEndText);
        EXPECT_EQ(zvtest::ReadFile(folder + "Word/Documentation.docx"), complete);
        EXPECT_NE(zvtest::ReadFile(modMain::GetErrorLogFileName()).find(zv::SystemErrorText(ENOSPC)),
                  std::string::npos);
    });
    if (!why.empty()) GTEST_SKIP() << why;
}

// A documentation folder that cannot be written (a read-only file
// system): the one box says so in words, with its remedy, its number kept;
// the end says why the run failed and that no document was written, with
// no check mark and no word of its start.
TEST_F(WordDoc, AFolderThatCannotBeWrittenIsToldInWords) {
    zvtest::TempDir mount;
    const std::string folder = mount.Path();
    const std::string why = zvtest::OnSmallFilesystem(
        folder, 65536,
        [&] {
            db::Connection own;
            project_.Open(own);
            zvtest::RecordingProgress p;
            const worddoc::RunResult r = worddoc::DocumentSite(own, 1, folder, p, cancel);
            EXPECT_EQ(r.outcome, worddoc::Outcome::Failed);
            const std::string readOnly = "the file system that holds \"" + folder + "\" is read-only";
            EXPECT_EQ(r.sEndText, "The documentation could not be created: " + readOnly + ".");
            EXPECT_EQ(r.sWhere, "No document was written.");
            ASSERT_EQ(messages_.messages.size(), 1u);
            EXPECT_EQ(messages_.messages[0].text,
                      "3027 - The document could not be written: " + readOnly +
                          ". No document was written. Make it writable and create the document again.");
            EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "end 0"), 0);
            EXPECT_NE(std::find(p.calls.begin(), p.calls.end(), "descr: No document was written."),
                      p.calls.end());
        },
        /*bReadOnly=*/true);
    if (!why.empty()) GTEST_SKIP() << why;
}

// A whole 24-bit BMP picture of w by h pixels.
std::string Bmp(int w, int h) {
    auto le = [](std::string& s, unsigned long v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const unsigned long row = (static_cast<unsigned long>(w) * 3 + 3) / 4 * 4, pixels = row * h;
    std::string s = "BM";
    le(s, 54 + pixels, 4);
    le(s, 0, 4);
    le(s, 54, 4);
    for (unsigned long v : {40ul, static_cast<unsigned long>(w), static_cast<unsigned long>(h)}) le(s, v, 4);
    le(s, 1, 2);
    le(s, 24, 2);
    for (unsigned long v : {0ul, pixels, 2835ul, 2835ul, 0ul, 0ul}) le(s, v, 4);
    for (unsigned long i = 0; i < pixels; ++i) s += static_cast<char>((i * 7) % 251);
    return s;
}

// Four hundred rows, each with two descriptions of words in changing order,
// after a picture of about 50 KB: a document of about a hundred kilobytes,
// its text ten times that.
struct WordRoom : zvtest::WordProject {
    std::string bmp;
    void SetUp() override {
        zvtest::WordProject::SetUp();
        cn.Execute("INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (1,'BMP',3)");
        bmp = Bmp(128, 128);
        Row(13, 1, false, 1, "big.bmp", "BMP", "", static_cast<double>(bmp.size()), "", "", 128, 128,
            site.Write("big.bmp", bmp));
        const char* words[] = {"order",   "customer", "invoice", "report",
                               "archive", "window",   "ticket",  "garden"};
        unsigned seed = 7;
        auto text = [&](int n) {
            std::string t;
            for (int i = 0; i < n; ++i) {
                seed = seed * 1103515245u + 12345u;
                t += std::string(i ? " " : "") + words[(seed >> 16) % 8] + std::to_string((seed >> 8) % 100);
            }
            return t;
        };
        for (int i = 0; i < 400; ++i)
            Row(100 + i, 1, false, 1, "f" + std::to_string(i) + ".txt", "TXT", "", 10,
                "<p>" + text(12) + "</p>", "<p>" + text(30) + "</p><p><b>" + text(8) + "</b></p>");
    }
    // A run's result for a child process's exit code: 0 when it ended with
    // `want` and, for a failure, told in one box that the file-size limit
    // stopped a write to its folder, the error log naming the temporary file
    // it could not write.
    int Check(const worddoc::RunResult& r, worddoc::Outcome want) {
        if (r.outcome != want) return 1;
        if (want != worddoc::Outcome::Failed) return 0;
        const std::string full =
            "the file-size limit of this process (ulimit -f) stopped a write to \"" + docFolder + "Word/\"";
        const std::string log = zvtest::ReadFile(modMain::GetErrorLogFileName());
        if (messages_.messages.size() == 1 && messages_.messages[0].text.find(full) != std::string::npos &&
            r.sEndText.find(full) != std::string::npos &&
            log.find(docFolder + "Word/.zvdoc-") != std::string::npos)
            return 0;
        for (const auto& m : messages_.messages) std::fprintf(stderr, "message: %s\n", m.text.c_str());
        std::fprintf(stderr, "end text: %s\n", r.sEndText.c_str());
        return 2;
    }
};

// Under a file-size limit, as on a nearly full disk: with room for twice the
// document the run completes (its work files and its saves are deflated);
// without room for its picture it fails and names the file it could not
// write.
TEST_F(WordRoom, ARunNeedsFilesOfAtMostTwiceItsDocument) {
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(DocFile()));
    ASSERT_GT(size, 50000u);
    struct Case {
        const char* name;
        rlim_t limit;
        worddoc::Outcome outcome;
    } cases[] = {
        {"twice the document", 2 * size, worddoc::Outcome::Created},
        {"half the picture", bmp.size() / 2, worddoc::Outcome::Failed},
    };
    for (const Case& c : cases) {
        const std::string before = zvtest::ReadFile(DocFile());
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            ::_exit(Check(Document(), c.outcome));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": " << status;
        // A run that fails leaves the last complete document as it was.
        if (c.outcome == worddoc::Outcome::Failed) {
            EXPECT_TRUE(zvtest::ReadFile(DocFile()) == before) << c.name;
        }
    }
}

// On a disk with room for about twice the document, counted in whole blocks:
// the run completes, since no save stands beside the incomplete document it
// replaces. Needs a file system of that size of its own (a tmpfs in a mount
// namespace of the test's own); skipped where the test may not mount one.
TEST_F(WordRoom, ARunCompletesOnADiskWithRoomForAboutTwiceItsDocument) {
    ASSERT_EQ(Document().outcome, worddoc::Outcome::Created);
    const auto size = std::filesystem::file_size(DocFile());
    std::filesystem::remove_all(docFolder + "Word");
    std::filesystem::create_directory(docFolder + "Word");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string options = "size=" + std::to_string((size * 2 / 4096 + 8) * 4096);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", (docFolder + "Word").c_str(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(77);
        ::_exit(Check(Document(), worddoc::Outcome::Created));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file system of our own can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Descriptions from a crafted project file: the document holds their text
// and their web links, and no script, no link of another scheme, nothing of
// what the filter drops.
TEST_F(WordDoc, CraftedDescriptionsKeepOnlyWhatTheEditorStores) {
    const std::string crafted =
        "<p>Before<script>document.title='zvran'</script><noscript>NOSCRIPTTEXT</noscript>"
        "<textarea>TEXTAREATEXT</textarea><svg><text>SVGTEXT</text></svg></p>"
        "<a href=\"&#1;javascript:alert(1)\">js</a> <a href=\"file:///etc/passwd\">file</a> "
        "<a href=\"zvaction:NOSITEIDOP\">act</a> <a href=\"http://example.com/\">web</a>"
        "</td></tr></table><p>After</p>";
    cn.Execute("UPDATE FileStructure SET Description=? WHERE PKID=3", {crafted});
    cn.Execute("UPDATE FileProcedures SET ShortDescription=? WHERE PKID=12", {crafted});
    Document();
    const std::string xml = DocumentXml();
    for (const char* gone : {"zvran", "NOSCRIPTTEXT", "TEXTAREATEXT", "SVGTEXT", "javascript", "passwd",
                             "zvaction", "NOSITEIDOP"})
        EXPECT_EQ(xml.find(gone), std::string::npos) << gone;
    const zvtest::XmlPart doc(xml);
    const auto links = doc.Strings("//w:instrText[contains(., 'HYPERLINK')]");
    // The page's description, the procedure's in the page's list and in its own section.
    ASSERT_EQ(links.size(), 3u) << ::testing::PrintToString(links);
    for (const std::string& l : links) EXPECT_NE(l.find("http://example.com/"), std::string::npos) << l;
    const auto paras = zvtest::BodyParagraphs(xml);
    EXPECT_GE(Find(paras, "Before"), 0);
    EXPECT_GE(Find(paras, "js file act web"), 0);
    EXPECT_GE(Find(paras, "After"), 0);
}

}  // namespace
