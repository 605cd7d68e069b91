// The page document layer over libxml2.
#include <gtest/gtest.h>

#include "platform/html/html.h"

namespace {

// Template page shared by every test. It has two ids that differ only in case, a header table with
// an inline style, a list table holding one row in its TBODY, a table with no rows, and two
// pictures, one inside the div "desc".
const char* kPage =
    "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=utf-8\"><title>t</title></head><body class=\"page\">"
    "<h1 id=\"Filename\">&nbsp;</h1><span id=\"filename\">lower</span>"
    "<table id=\"tblHeader\" style=\"width:100%\"><tr><td>Header</td></tr></table>"
    "<table id=\"tblList\"><tbody><tr><td>first</td></tr></tbody></table>"
    "<table id=\"tblBare\"></table>"
    "<img src=\"pics/a.gif\" name=\"x\"><div id=\"desc\"><img src=\"b.png\"></div>"
    "</body></html>";

TEST(HtmlDocument, FindByIdIsCaseSensitiveAndSetTextEscapes) {
    auto doc = html::Document::Parse(kPage);
    ASSERT_TRUE(doc);
    html::Element f = doc->FindById("Filename");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.TagName(), "h1");
    EXPECT_EQ(doc->FindById("filename").Text(), "lower");
    // Lookup is exact-case: "FILENAME" matches neither "Filename" nor "filename".
    EXPECT_FALSE(doc->FindById("FILENAME"));

    // SetText stores plain text, not markup, so the tag and the entity-like "&copy" must come back
    // unchanged from Text().
    f.SetText("<b>&copy=2 'x\" \xC3\xA9");
    EXPECT_EQ(f.Text(), "<b>&copy=2 'x\" \xC3\xA9");
    const std::string out = doc->Serialize();
    // When serialised, the text escapes "<", ">" and "&" but keeps the quotes and the UTF-8 é as
    // they are.
    EXPECT_NE(out.find("&lt;b&gt;&amp;copy=2 'x\" \xC3\xA9</h1>"), std::string::npos) << out;
    // Still found after its text was replaced, and the serialised page parses back.
    EXPECT_TRUE(doc->FindById("Filename"));
    auto again = html::Document::Parse(out);
    EXPECT_EQ(again->FindById("Filename").Text(), "<b>&copy=2 'x\" \xC3\xA9");
}

TEST(HtmlDocument, InnerHtmlIsParsedAsAFragment) {
    auto doc = html::Document::Parse(kPage);
    html::Element d = doc->FindById("desc");
    d.SetInnerHtml("<p>One <b>bold</b></p><p>two</p>");
    EXPECT_EQ(d.InnerHtml(), "<p>One <b>bold</b></p><p>two</p>");
    // kPage has two pictures, and b.png sat inside "desc", so only one is left after the
    // replacement.
    EXPECT_EQ(doc->Images().size(), 1u);  // the old picture went with the old content
    d.SetInnerHtml("plain & simple");     // bare text with an ampersand
    EXPECT_EQ(d.Text(), "plain & simple");
    d.SetInnerHtml("");
    EXPECT_EQ(d.InnerHtml(), "");
    // A fragment cannot close the page around it.
    d.SetInnerHtml("a</div></body></html><i>b</i>");
    EXPECT_TRUE(doc->FindById("desc"));
    EXPECT_NE(doc->Serialize().find("</body>"), std::string::npos);
}

TEST(HtmlDocument, RowsCellsAttributesAndDisplay) {
    auto doc = html::Document::Parse(kPage);
    html::Element list = doc->FindById("tblList");
    html::Element row = list.InsertRow();
    html::Element cell = row.InsertCell();
    cell.SetAttribute("valign", "Top");
    cell.SetAttribute("width", "49%");
    html::Element a = cell.AppendElement("a");
    a.SetAttribute("href", "zvaction:FUNCTIONID12");
    a.AppendText("Main & <x>");
    // The row lands in the table's TBODY, after the template's row.
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[1].Cells().size(), 1u);
    EXPECT_EQ(list.Rows()[1].Cells()[0].Attribute("width"), "49%");
    EXPECT_NE(list.OuterHtml().find("<td valign=\"Top\" width=\"49%\"><a href=\"zvaction:FUNCTIONID12\">"
                                    "Main &amp; &lt;x&gt;</a></td>"),
              std::string::npos)
        << list.OuterHtml();
    html::Element bare = doc->FindById("tblBare");
    // The table starts with no rows and no TBODY, and InsertRow still adds one row.
    bare.InsertRow().InsertCell();
    EXPECT_EQ(bare.Rows().size(), 1u);

    html::Element header = doc->FindById("tblHeader");
    header.SetStyleDisplay("none");
    EXPECT_EQ(header.StyleDisplay(), "none");
    // The display declaration is added after the existing style. "width:100%" gains a trailing
    // ";", and clearing the display removes only that declaration.
    EXPECT_EQ(header.Attribute("style"), "width:100%;display:none;");
    header.SetStyleDisplay("");
    EXPECT_EQ(header.Attribute("style"), "width:100%;");
    // An attribute value is text: quotes cannot end it.
    cell.SetAttribute("title", "x\" onclick=\"y");
    auto again = html::Document::Parse(doc->Serialize());
    EXPECT_EQ(again->FindById("tblList").Rows()[1].Cells()[0].Attribute("title"), "x\" onclick=\"y");
    EXPECT_FALSE(again->FindById("tblList").Rows()[1].Cells()[0].HasAttribute("onclick"));
}

TEST(HtmlDocument, ImagesCloneAndBody) {
    auto doc = html::Document::Parse(kPage);
    auto images = doc->Images();
    // Images come in document order: the top-level picture first, then the one inside "desc".
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].Attribute("name"), "x");
    EXPECT_EQ(images[1].Attribute("src"), "b.png");
    images[0].SetAttribute("src", "/opt/zv/templates/pics/a.gif");

    // The src change made before cloning carries into the copy. SetText on the copy must leave the
    // original's heading untouched.
    auto copy = doc->Clone();
    copy->FindById("Filename").SetText("copy");
    // The parser turns &nbsp; into its UTF-8 bytes C2 A0.
    EXPECT_EQ(doc->FindById("Filename").Text(), "\xC2\xA0");  // &nbsp; as parsed
    EXPECT_EQ(copy->Images()[0].Attribute("src"), "/opt/zv/templates/pics/a.gif");

    const std::string body = doc->Body().OuterHtml();
    // rfind with position 0 checks for a prefix: OuterHtml of the body includes its own start and
    // end tags.
    EXPECT_EQ(body.rfind("<body class=\"page\">", 0), 0u) << body;
    EXPECT_EQ(body.substr(body.size() - 7), "</body>");
    // Loading a missing file gives a result that tests false rather than an empty document.
    EXPECT_FALSE(html::Document::Load("/nonexistent/x.htm"));
}

}  // namespace
