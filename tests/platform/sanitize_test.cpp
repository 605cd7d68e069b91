// The filter every description and the footer pass before they reach a page,
// the page view or the document.
#include <gtest/gtest.h>

#include <string>

#include "platform/html/html.h"
#include "platform/html/sanitize.h"

namespace {

struct Case {
    const char* what;
    const char* in;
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
};

TEST(SanitizeDescription, WhatTheEditorStoresComesOutUnchanged) {
    for (const Case& c : kEditorOutput) EXPECT_EQ(html::SanitizeDescription(c.in), c.in) << c.what;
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
    {"a table keeps its text, a row a line",
     "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "<div>a b </div><div>c </div>"},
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
    {"plain text unchanged", "plain > text", "plain > text"},
    {"empty", "", ""},
};

TEST(SanitizeDescription, KeepsOnlyWhatTheEditorStores) {
    for (const Case& c : kCases) EXPECT_EQ(html::SanitizeDescription(c.in), c.out) << c.what << ": " << c.in;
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
    };
    for (const char* in : hostile) {
        const std::string out = html::SanitizeDescription(in);
        EXPECT_EQ(html::SanitizeDescription(out), out) << in;
        EXPECT_EQ(out.find("<script"), std::string::npos) << in;
        EXPECT_EQ(out.find("onerror"), std::string::npos) << in;
        auto page = html::Document::Parse(
            "<html><body><table id=\"t\"><tr><td id=\"c\"></td><td id=\"after\">z</td></tr></table>"
            "<p id=\"end\">e</p></body></html>");
        page->FindById("c").SetInnerHtml(out);
        auto again = html::Document::Parse(page->Serialize());
        const auto rows = again->FindById("t").Rows();
        ASSERT_EQ(rows.size(), 1u) << in << " -> " << out;
        EXPECT_EQ(rows[0].Cells().size(), 2u) << in << " -> " << out;
        EXPECT_EQ(again->FindById("after").Text(), "z") << in;
        EXPECT_EQ(again->FindById("end").Text(), "e") << in;
    }
}

// Deep nesting keeps its text but not all its tags; nesting beyond what the
// parser reads (a few hundred levels) loses what lies deeper, and still
// ends in a bounded, whole fragment.
TEST(SanitizeDescription, DeepNestingIsBounded) {
    for (int levels : {100, 20000}) {
        std::string in;
        for (int i = 0; i < levels; ++i) in += "<font size=\"2\"><b>";
        in += "deep";
        const std::string out = html::SanitizeDescription(in);
        if (levels == 100) {
            EXPECT_NE(out.find("deep"), std::string::npos);
        }
        EXPECT_LT(out.size(), 2000u) << levels;
        EXPECT_EQ(html::SanitizeDescription(out), out) << levels;
    }
}

}  // namespace
