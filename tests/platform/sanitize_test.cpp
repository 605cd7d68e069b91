// The filter every description and the footer pass before they reach a page,
// the page view or the document.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/html/html.h"
#include "platform/html/sanitize.h"
#include "tests/support/testsupport.h"

namespace {

// The text of a literal with the NULs in it.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

struct Case {
    const char* what;
    std::string in;
    const char* out;
};

// What the description editor writes comes out as it went in.
const Case kEditorOutput[] = {
    {"paragraphs and lines", "<p>One&nbsp; two</p><div>three<br>four</div>", nullptr},
    {"inline formats", "<div><b>b</b><i>i</i><u>u</u><s>s</s><sup>2</sup><sub>x</sub></div>", nullptr},
    {"nested runs",
     "<p><font face=\"Times New Roman\" size=\"5\" color=\"#FF0000\"><b><i>x</i></b></font></p>", nullptr},
    {"alignment and indent",
     "<p align=\"center\">c</p><div align=\"right\" style=\"margin-left:40px\">r</div>"
     "<div align=\"justify\">j</div>",
     nullptr},
    {"lists",
     "<ol type=\"a\"><li>one</li><li>two</li></ol><ul type=\"square\"><li>x</li></ul>"
     "<ol type=\"I\"><li>i</li></ol><ul type=\"circle\"><li>o</li></ul>",
     nullptr},
    {"links",
     "<div><a href=\"http://example.com/a?b=1&amp;c=2\">web</a> <a href=\"https://x.org\">s</a> "
     "<a href=\"mailto:me@example.com\">mail</a> <a href=\"../page.htm#top\">rel</a></div>",
     nullptr},
    {"a link with a face", "<div><a href=\"http://a.b/\"><font face=\"Arial\">t</font></a></div>", nullptr},
    {"pictures", "<div><img src=\"pics/a.gif\"><img src=\"http://example.com/b.png\"></div>", nullptr},
    {"escaped text", "<div>a &lt;b&gt; &amp; \"q\" 'x' \xC3\xA9</div>", nullptr},
    {"empty paragraph", "<p>&nbsp;</p>", nullptr},
    {"a table with every kept attribute",
     "<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\" align=\"center\"><thead><tr>"
     "<th colspan=\"2\" align=\"center\">h</th></tr></thead><tbody><tr valign=\"top\"><td "
     "width=\"30%\">a</td>"
     "<td rowspan=\"2\" valign=\"bottom\" align=\"right\"><b>b</b></td></tr><tr><td width=\"120\">c</td></tr>"
     "</tbody><tfoot><tr align=\"justify\"><td>f</td></tr></tfoot></table>",
     nullptr},
    {"a table in a cell", "<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>", nullptr},
};

TEST(SanitizeDescription, WhatTheEditorStoresComesOutUnchanged) {
    for (const Case& c : kEditorOutput) EXPECT_EQ(html::SanitizeDescription(c.in), c.in) << c.what;
    // Within the bounds: nothing cut.
    html::FilterCuts cuts;
    for (const Case& c : kEditorOutput) {
        html::SanitizeDescription(c.in, &cuts);
        EXPECT_FALSE(cuts.Any()) << c.what << ": " << cuts.Describe();
    }
}

// Input from a crafted project file, and what is kept of it.
const Case kCases[] = {
    {"script with its text", "a<script>document.title='x'</script>b", "ab"},
    {"script in upper case", "<SCRIPT SRC=\"http://evil/x.js\"></SCRIPT>ok", "ok"},
    {"style and its rules", "<style>body{display:none}</style><p>t</p>", "<p>t</p>"},
    {"event attributes", "<p onclick=\"x()\" onmouseover=\"y()\">t</p><img src=\"a.gif\" onerror=\"z()\">",
     "<p>t</p><img src=\"a.gif\">"},
    {"svg onload", "<svg onload=\"alert(1)\"><circle/></svg>t", "t"},
    {"iframe to script", "<iframe src=\"javascript:alert(1)\"></iframe>t", "t"},
    {"frame to an action", "<iframe src=\"zvaction:OPEN\"></iframe>t", "t"},
    {"javascript link keeps its text", "<a href=\"javascript:alert(1)\">click</a>", "click"},
    {"javascript hidden by case, entities and blanks",
     "<a href=\" JaVa&#x09;Scr&#105;pt:alert(1)\">a</a><a href=\"&#14;javascript:x\">b</a>", "ab"},
    // Entities browsers know but the parser does not stay text: the "&" is
    // escaped, so no browser reads them as a tab or a colon of a scheme.
    {"javascript hidden by entities only browsers know",
     "<a href=\"java&Tab;script:alert(1)\">a</a><a href=\"javascript&colon;alert(1)\">b</a>",
     "<a href=\"java&amp;Tab;script:alert(1)\">a</a><a href=\"javascript&amp;colon;alert(1)\">b</a>"},
    {"vbscript and data links",
     "<a href=\"vbscript:x\">a</a><a href=\"data:text/html,<script>x</script>\">b</a>", "ab"},
    {"action and file links", "<a href=\"zvaction:FDPAGEID1\">a</a><a href=\"file:///etc/passwd\">b</a>",
     "ab"},
    {"link without address", "<a name=\"top\">t</a>", "t"},
    {"picture with a script source", "<img src=\"javascript:x\"><img src=\"data:image/svg+xml,<svg/>\">t",
     "t"},
    // A picture pasted from a page on this computer keeps its file: address
    // (the outputs read it by the site's rule or refuse it); a link does not.
    {"file pictures stay, file links go",
     "<img src=\"file:///home/me/site/a.gif\" alt=\"a\"><a href=\"file:///home/me/site/b.htm\">b</a>",
     "<img src=\"file:///home/me/site/a.gif\" alt=\"a\">b"},
    {"inline raster picture", "<img src=\"data:image/png;base64,AAAA\">",
     "<img src=\"data:image/png;base64,AAAA\">"},
    {"picture attributes",
     "<img src=\"a.gif\" width=\"20\" height=\"50%\" border=\"0\" alt=\"a &quot;b\" name=\"n\">",
     "<img src=\"a.gif\" width=\"20\" height=\"50%\" border=\"0\" alt=\"a &quot;b\">"},
    {"base and meta",
     "<base href=\"http://evil/\"><meta http-equiv=\"refresh\" content=\"0;url=zvaction:OPEN\">t", "t"},
    {"object, embed and forms",
     "<object data=\"x.swf\">o</object><embed src=\"x\"><form action=\"http://e\"><input value=\"v\">"
     "<button>b</button><textarea>ta</textarea></form>t",
     "<div></div>t"},
    {"comments", "a<!-- <script>x</script> -->b", "ab"},
    {"table-breaking end tags", "x</td></tr></table><b>y</b>", "x<b>y</b>"},
    {"left open", "<p><b><i>open", "<p><b><i>open</i></b></p>"},
    {"table attributes checked",
     "<table onclick=\"x\" style=\"color:red\" border=\"1; x\" width=\"expression(1)\" align=\"middle\" "
     "bgcolor=\"red\" cellpadding=\"9999\"><tr valign=\"x\" class=\"c\" align=\"justify\"><td colspan=\"0\" "
     "rowspan=\"99999\" width=\"9999999\" align=\"left\" nowrap>a</td><th colspan=\"1001\" "
     "background=\"http://e/x.gif\">b</th></tr></table>",
     "<table><tr align=\"justify\"><td align=\"left\">a</td><th>b</th></tr></table>"},
    // A browser moves what stands between rows or cells out of the table:
    // here it gets a cell of its own, so every reader sees one structure.
    {"content between rows and cells gets a cell", "<table>before<tr>row text<td>a</td></tr><b>x</b></table>",
     "<table><tr><td>before</td></tr><tr><td>row text</td><td>a</td></tr><tr><td><b>x</b></td></tr></table>"},
    {"a table straight in a table goes into a cell", "<table><table><tr><td>x</td></tr></table></table>",
     "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>"},
    {"caption and column groups",
     "<table><caption>c</caption><colgroup><col></colgroup><tr><td>x</td></tr></table>",
     "<table><tr><td><div>c</div></td></tr><tr><td>x</td></tr></table>"},
    {"rows and cells outside a table keep their text, a row a line", "a<tr><td>x</td><td>y</td></tr>b",
     "a<div>x y </div>b"},
    {"a paragraph ends before a table", "<p>x<table><tr><td>a</td></tr></table>y</p>",
     "<p>x</p><table><tr><td>a</td></tr></table>y"},
    {"a list item in a cell is no item of the list around the table",
     "<ul><li><table><tr><td><li>x</td></tr></table></li></ul>",
     "<ul><li><table><tr><td><div>x</div></td></tr></table></li></ul>"},
    {"network paths without a scheme",
     "<a href=\"//evil/x\">a</a><a href=\"\\\\evil\\x\">b</a><a href=\"/\\evil\">c</a><a "
     "href=\"\\/evil\">d</a>"
     "<a href=\" /&#9;/evil\">e</a><a href=\"&#92;&#92;evil\">f</a><img src=\"//evil/p.gif\"><img "
     "src=\"\\\\evil\\p.gif\"><img src=\"/\\evil/p.gif\">",
     "abcdef"},
    {"paths of this host stay",
     "<a href=\"/x\">a</a><a href=\"a//b\">b</a><a href=\"\\x\">c</a><img src=\"/p.gif\">",
     "<a href=\"/x\">a</a><a href=\"a//b\">b</a><a href=\"\\x\">c</a><img src=\"/p.gif\">"},
    // A NUL ends the text for some readers and not for others: no reader gets one.
    {"NUL in text", Bytes("a\0b"), "ab"},
    {"NUL in markup", Bytes("<b>a\0b</b><a href=\"x\0.htm\">l</a>"), "<b>ab</b><a href=\"x.htm\">l</a>"},
    {"headings and centre", "<h1>Title</h1><center>mid</center>",
     "<div>Title</div><div align=\"center\">mid</div>"},
    {"span keeps its text", "<span style=\"color:red\" class=\"zvedit\" id=\"FullDescription\">t</span>",
     "t"},
    {"ids and classes", "<p id=\"Filename\" class=\"x\" title=\"t\">t</p>", "<p>t</p>"},
    {"old editor's upper case", "<P ALIGN=CENTER><STRONG>s</STRONG> <EM>e</EM></P>",
     "<p align=\"center\"><strong>s</strong> <em>e</em></p>"},
    {"old editor's blockquote", "<BLOCKQUOTE dir=ltr style=\"MARGIN-RIGHT: 0px\"><P>q</P></BLOCKQUOTE>",
     "<blockquote dir=\"ltr\" style=\"margin-right:0px\"><p>q</p></blockquote>"},
    {"style keeps indent and alignment only",
     "<p style=\"position:fixed;top:0;margin-left: 2em; background:url(javascript:x);TEXT-ALIGN:Right;"
     "margin-left:expression(alert(1))\">t</p>",
     "<p style=\"margin-left:2em;text-align:Right\">t</p>"},
    {"a style of nothing kept goes", "<div style=\"color:red\">t</div>", "<div>t</div>"},
    {"font values checked",
     "<font face=\"Arial\" size=\"9\" color=\"red;x:y\">a</font><font size=\"+2\" color=\"#abc\">b</font>"
     "<font face=\"x&quot;&gt;\">c</font>",
     "<font face=\"Arial\">a</font><font size=\"+2\" color=\"#abc\">b</font><font>c</font>"},
    {"list attributes checked", "<ol type=\"x\" start=\"3\" onclick=\"y\"><li value=\"9\">i</li></ol>",
     "<ol start=\"3\"><li>i</li></ol>"},
    {"stray list item is a line", "<li>x</li>", "<div>x</div>"},
    // A browser closes an item, and any div inside it, at the next item: the
    // div's end tag would then close the page's box around the description.
    {"list item behind a div is a line", "<ul><li><div><li>x</li></div></li></ul>",
     "<ul><li><div><div>x</div></div></li></ul>"},
    {"link in a link", "<a href=\"a.htm\">1<a href=\"b.htm\">2</a></a>",
     "<a href=\"a.htm\">1</a><a href=\"b.htm\">2</a>"},
    {"attribute quotes cannot break out", "<a href='x.htm\" onclick=\"y'>t</a>",
     "<a href=\"x.htm&quot; onclick=&quot;y\">t</a>"},
    {"text after the body's end", "a</body></html>b<script>x</script>", "a<p>b</p>"},
    {"head content", "<head><title>t</title><base href=\"http://e/\"></head>b", "b"},
    {"no-break space kept as the editor writes it",
     "a\xC2\xA0"
     "b",
     "a\xC2\xA0"
     "b"},
    // What a page breaks long words with, copied from a page and pasted.
    {"break opportunities of a page", "AAAA<wbr>BBBB<wbr/>CC<WBR></wbr>DD", "AAAABBBBCCDD"},
    {"plain text unchanged", "plain > text", "plain > text"},
    {"empty", "", ""},
};

TEST(SanitizeDescription, KeepsOnlyWhatTheEditorStores) {
    for (const Case& c : kCases) EXPECT_EQ(html::SanitizeDescription(c.in), c.out) << c.what << ": " << c.in;
}

// Whether the markup, filled into a cell of a page's table, leaves the
// page's own structure as it was.
bool StaysInItsCell(const std::string& markup) {
    auto page = html::Document::Parse(
        "<html><body><table id=\"t\"><tr><td id=\"c\"></td><td id=\"after\">z</td></tr></table>"
        "<p id=\"end\">e</p></body></html>");
    page->FindById("c").SetInnerHtml(markup);
    auto again = html::Document::Parse(page->Serialize());
    const auto rows = again->FindById("t").Rows();
    return rows.size() == 1 && rows[0].Cells().size() == 2 && again->FindById("after").Text() == "z" &&
           again->FindById("end").Text() == "e";
}

// What comes out is whole: filling it into a page cell leaves the page's own
// structure as it was, and a second pass changes nothing.
TEST(SanitizeDescription, OutputNeitherEndsNorOpensThePageAroundIt) {
    const char* hostile[] = {
        "</td></tr></table><table><tr><td>",
        "<p><b>open <i>and <a href=\"x.htm\">never <ul><li>closed",
        "</div></body></html><script>x</script>",
        "<textarea></div><script>x</script>",
        "<xmp></td><script>x</script></xmp>",
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
        "<!--><script>x</script>-->",
        "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
        "<table><tr><td>x</td></tr></table></td></tr></table><table><tr><td>",
        "<table><tr><td><table></td></tr></table></table></td><td>y",
        "<table>text<tr><td></table></td></tr></table><p>",
        "<table><tr><td><p><b><a href=x.htm>open<tr><td>",
        "<tr><td>cell</td></tr></table><table>",
        "<table><tbody></tbody></td><td>z</table>",
    };
    for (const char* in : hostile) {
        const std::string out = html::SanitizeDescription(in);
        EXPECT_EQ(html::SanitizeDescription(out), out) << in;
        EXPECT_EQ(out.find("<script"), std::string::npos) << in;
        EXPECT_EQ(out.find("onerror"), std::string::npos) << in;
        EXPECT_TRUE(StaysInItsCell(out)) << in << " -> " << out;
    }
}

// Deep nesting keeps its text but not all its tags, and ends in a bounded,
// whole fragment.
TEST(SanitizeDescription, DeepNestingIsBounded) {
    for (int levels : {100, 20000}) {
        std::string in;
        for (int i = 0; i < levels; ++i) in += "<font size=\"2\"><b>";
        in += "deep";
        const std::string out = html::SanitizeDescription(in);
        EXPECT_NE(out.find("deep"), std::string::npos) << levels;
        EXPECT_LT(out.size(), 2000u) << levels;
        EXPECT_EQ(html::SanitizeDescription(out), out) << levels;
    }
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Texts made to stall the parser (its work on one element's attributes
// grows with their square): the bounds cut them before it reads them, say
// what they cut, and leave a whole fragment. Each took seconds to a minute
// before the bounds; the limit below only catches such a stall, the
// figures are in the bench (filterbench).
TEST(SanitizeDescription, BombsAreCutBeforeTheParse) {
    std::string attributes = "<font";
    for (int i = 0; i < 50000; ++i) attributes += " a" + std::to_string(i) + "=\"x\"";
    attributes += ">t</font>";
    std::string text(5 * 1024 * 1024, 'x');
    for (size_t i = 0; i < text.size(); i += 80) text[i] = ' ';
    const struct {
        const char* what;
        std::string in;
        long html::FilterCuts::*count;  // what the bounds must report, or none
    } bombs[] = {
        {"50,000 attributes on one font", attributes, &html::FilterCuts::attributes},
        {"the same in a text under the size bound", "<font" + attributes.substr(5, 400000) + ">t</font>",
         &html::FilterCuts::attributes},
        {"100,000 nested elements", Repeat("<div>", 50000) + Repeat("<b>", 50000) + "deep",
         &html::FilterCuts::nesting},
        {"100,000 elements", Repeat("<p>x", 100000), &html::FilterCuts::tags},
        {"100,000 table cells", "<table><tr>" + Repeat("<td>x", 100000) + "</table>",
         &html::FilterCuts::tags},
        {"100,000 unclosed comments", Repeat("<!--", 100000) + "after", nullptr},
        {"5 MB of text", "<p>" + text + "</p>", nullptr},
        {"5 MB of plain text", text, nullptr},
    };
    for (const auto& b : bombs) {
        html::FilterCuts cuts;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = html::SanitizeDescription(b.in, &cuts);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << b.what;
        EXPECT_TRUE(cuts.Any() || b.in.size() <= html::kMaxDescriptionBytes) << b.what;
        if (b.count) {
            EXPECT_GT(cuts.*b.count, 0) << b.what << ": " << cuts.Describe();
        }
        if (b.in.size() > html::kMaxDescriptionBytes) {
            EXPECT_GT(cuts.bytes, 0u) << b.what;
        }
        EXPECT_FALSE(cuts.Any() && cuts.Describe().empty()) << b.what;
        EXPECT_LE(out.size(), 2 * html::kMaxDescriptionBytes) << b.what;
        // What is left is whole: the page around it keeps its structure.
        EXPECT_TRUE(StaysInItsCell(out)) << b.what;
    }
}

// Long words in a page: a break opportunity (kWordBreak, written "|"
// below) once a run without a blank has gone on for a few characters (here
// 4), and its rest set apart to break anywhere (kLongRunOpen and
// kLongRunClose, written "[" and "]"), counted as a browser sees the run.
TEST(BreakLongWords, BreaksRunsAsABrowserSeesThem) {
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"words up to the interval stay whole", "abc abcd <b>x</b>", "abc abcd <b>x</b>"},
        {"a longer run is set apart after the interval", "abcdefghij", "abcd|[efghij]"},
        {"each run on its own", "abcdefghij abcdefghij", "abcd|[efghij] abcd|[efghij]"},
        {"inline tags do not end the run, and stay whole", "ab<b>cd</b>ef<a href=\"x.htm\">gh</a>",
         "ab<b>cd</b>|[ef]<a href=\"x.htm\">|[gh]</a>"},
        {"a picture does not end it", "ab<img src=\"a.gif\" alt=\"a\">cdef",
         "ab<img src=\"a.gif\" alt=\"a\">cd|[ef]"},
        {"blocks and line breaks end it",
         "abc<br>defg<p>hijk</p><table><tr><td>lmno</td><td>pqrs</td></tr></table>",
         "abc<br>defg<p>hijk</p><table><tr><td>lmno</td><td>pqrs</td></tr></table>"},
        {"attribute values are no text",
         "<a href=\"http://example.com/aaaaaaaaaa\">x</a> <img src=\"bbbbbbbbbb.gif\">",
         "<a href=\"http://example.com/aaaaaaaaaa\">x</a> <img src=\"bbbbbbbbbb.gif\">"},
        {"an entity is one character, a no-break space no blank", "a&amp;b&nbsp;cd&lt;e",
         "a&amp;b&nbsp;|[cd&lt;e]"},
        {"a raw no-break space is no blank",
         "ab\xC2\xA0"
         "cdef",
         "ab\xC2\xA0"
         "c|[def]"},
        {"characters stay whole", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9|[\xC3\xA9\xF0\x9F\x98\x80]"},
        {"an accent stays with its letter",
         "abce\xCC\x81"
         "fgh",
         "abce\xCC\x81|[fgh]"},
        {"a joined pair stays whole",
         "abc\xE2\x80\x8D"
         "def",
         "abc\xE2\x80\x8D"
         "d|[ef]"},
        {"marks without end still get a break within a second interval",
         "a\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81",
         "a\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81|[\xCC\x81]"},
        {"blanks of every kind end it", "abcd\tefgh\nijkl\rmnop", "abcd\tefgh\nijkl\rmnop"},
        {"so does a zero-width space of the text",
         "abc\xE2\x80\x8B"
         "defg abcdef\xE2\x80\x8B"
         "gh",
         "abc\xE2\x80\x8B"
         "defg abcd|[ef]\xE2\x80\x8B"
         "gh"},
    };
    for (const bool kerning : {true, false}) {
        for (const auto& c : cases) {
            std::string want;
            for (char ch : c.out)
                want += ch == '|'   ? std::string(html::kWordBreak)
                        : ch == '[' ? std::string(kerning ? html::kLongRunOpen : html::kLongRunUnkernedOpen)
                        : ch == ']' ? std::string(html::kLongRunClose)
                                    : std::string(1, ch);
            EXPECT_EQ(html::BreakLongWords(c.in, 4, kerning), want) << c.what;
        }
    }
}

// A description of one word of 300 KB: broken once at the page's interval,
// its rest one piece set apart, its text and structure as they were, with
// nothing added to the text (a copy of it holds only its letters).
TEST(BreakLongWords, ALongWordIsBrokenAndKeepsItsText) {
    std::string word;
    while (word.size() < 300 * 1024)
        word +=
            "\xD0\xB6"
            "abc";  // a Cyrillic letter and three more
    const std::string filtered = html::SanitizeDescription("<p><b>" + word + "</b></p>");
    const std::string paged = html::BreakLongWords(filtered);
    auto page = html::Document::Parse("<html><body><div id=\"d\"></div></body></html>");
    page->FindById("d").SetInnerHtml(paged);
    const std::string text = page->FindById("d").Text();
    EXPECT_EQ(text.size(), word.size());
    EXPECT_TRUE(text == word);
    // The break an empty element, the rest of the word one piece set apart
    // in the bold text.
    const std::vector<html::Element> marks = page->FindById("d").ElementsByTag("wbr");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].InnerHtml(), "");
    // Written as the element is, without an end tag, in the element, its
    // page and a page that says "<wbr></wbr>" in words.
    EXPECT_EQ(marks[0].OuterHtml(), "<wbr>");
    page->FindById("d").AppendText("<wbr></wbr>");
    for (const std::string& written : {page->FindById("d").InnerHtml(), page->Serialize()}) {
        EXPECT_EQ(written.find("</wbr>"), std::string::npos);
        EXPECT_NE(written.find("<wbr>"), std::string::npos);
        EXPECT_NE(written.find("&lt;wbr&gt;&lt;/wbr&gt;"), std::string::npos);
    }
    const std::vector<html::Element> bold = page->FindById("d").ElementsByTag("b");
    ASSERT_EQ(bold.size(), 1u);
    const std::vector<html::Element> rest = bold[0].ElementsByTag("span");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].Text().size(), word.size() - html::kWordBreakInterval / 4 * 5);
    EXPECT_TRUE(StaysInItsCell(paged));
    // An ordinary text gets nothing.
    const std::string ordinary =
        html::SanitizeDescription("<p>" + Repeat("a few words of text ", 5000) + "</p>");
    EXPECT_EQ(html::BreakLongWords(ordinary), ordinary);
}

}  // namespace
