// Rendering element pages: dispatch, fill, list blocks, escaping, both modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "app/pages/pageactions.h"
#include "app/pages/pagenames.h"
#include "app/pages/render.h"
#include "platform/html/html.h"
#include "tests/pages/pagesfixture.h"
#include "tests/pages/recordinghost.h"

namespace {

class RenderTest : public zvtest::PagesProject {
protected:
    // A site holding a whole picture `folder`/logo.gif, the same picture in
    // a folder outside it (`other` is that folder's name, as "../" from the
    // site reaches it), and a link `folder`/link.gif in the site to it.
    struct CraftedSite {
        zvtest::TempDir site, elsewhere;
        std::string whole, logo, secret, other;
        CraftedSite(const std::string& folder, int w, int h) : whole(zvtest::WholeGif(w, h)) {
            site.Mkdir(folder);
            logo = site.Write(folder + "/logo.gif", whole);
            secret = elsewhere.Write("secret.gif", whole);
            std::filesystem::create_symlink(secret, site.Path() + folder + "/link.gif");
            other = std::filesystem::path(elsewhere.Path()).parent_path().filename().string();
        }
    };

    pages::RenderContext Normal() {
        pages::RenderContext c;
        c.sTemplatesDir = ZV_TEMPLATES_DIR;
        c.lSiteID = 1;  // the project's scan on show
        return c;
    }
    pages::RenderContext Documentation(long level, const std::string& footer = "") {
        pages::RenderContext c = Normal();
        c.mode = pages::Mode::Documentation;
        c.lPageFolderLevel = level;
        c.sFooterHtml = footer;
        return c;
    }
    // Renders and parses the page; fails the test unless it rendered.
    std::unique_ptr<html::Document> Page(const std::string& key, const pages::RenderContext& ctx,
                                         pages::RenderResult* result = nullptr) {
        pages::RenderResult r = pages::RenderNode(cn, key, ctx);
        EXPECT_EQ(r.status, pages::RenderStatus::Ok) << key;
        if (result) *result = r;
        return html::Document::Parse(r.sHtml);
    }
    static std::string Text(html::Document& d, const char* id) { return d.FindById(id).Text(); }
    static std::string Inner(html::Document& d, const char* id) { return d.FindById(id).InnerHtml(); }
    zvtest::TempDir out_;
};

TEST_F(RenderTest, DispatchChoosesTemplateAndHelpPicture) {
    struct Case {
        const char* key;
        const char* templ;
        const char* picture;
        const char* helpStart;
    } cases[] = {
        {"SITEID1", "filetypesite.htm", "SITE", "Here you can see the description of the Website."},
        {"SITEID2", "filetypefolder.htm", "FOLDER", "Here you can see the description of the Folder."},
        {"SITEID3", "filetype1.htm", "INFO", "Here you can see the description of this file."},
        {"SITEID5", "filetype2.htm", "HTML", "Here you can see the description of this file."},
        {"SITEID6", "filetype3.htm", "IMAGE", "Here you can see the description of this image."},
        {"SITEID7", "filemdb.htm", "MDB", "Here you can see the description of this database."},
        {"SITEID8", "filetype1.htm", "ASP", "This is a filetype that is not known by Quillmark."},
        {"SITEID9", "filetype1.htm", "ASP", "This filetype is excluded from the documentation project."},
        {"SITEID10", "filetype1.htm", "ASP", "This is a filetype that is not known"},  // not in FileExt
        {"PROCID12", "fileprocedure.htm", "FUNCTION", "Here you can see a description of your procedure."},
        {"PROCID13", "fileprocedure.htm", "FUNCTION", "Here you can see a description of your procedure."},
        {"REDIRID3", "fileredirect.htm", "REDIRECT", "Here you can see a description of this redirect."},
        {"POSTID4", "fileform.htm", "FORM", "Here you can see a description of the form."},
        {"HREFID9", "filehref.htm", "LINK", "Here you can see a description of this link."},
        {"TABLEID5", "filetable.htm", "TABLE", "Here you can see a description of this table."},
        {"FIELDID8", "filefields.htm", "FIELD", "Here you can see a description of this field."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        pages::RenderResult r;
        auto doc = Page(c.key, Normal(), &r);
        EXPECT_EQ(r.sTemplate, c.templ);
        EXPECT_EQ(r.sHelpPicture, c.picture);
        EXPECT_EQ(r.sHelpText.rfind(c.helpStart, 0), 0u) << r.sHelpText;
        EXPECT_NE(r.sHtml.find("charset=utf-8"), std::string::npos);
        EXPECT_TRUE(doc->FindById("txtHidden"));
    }
    // A parameter shows its procedure's page, by the key after the "-".
    auto param = Page("PARAMID5-12", Normal());
    EXPECT_EQ(Text(*param, "ProcedureName"), "Main");
    EXPECT_TRUE(messages_.messages.empty());
}

// The help pane of every page names a label to click to alter the
// description; on the page, that label is a link that opens the editor of
// the page's own element, as the "(Edit)" beside the description does. The
// website has neither the help pane nor an editor: its labels are text.
TEST_F(RenderTest, TheLabelTheHelpNamesOpensTheEditor) {
    const struct {
        const char* key;
        const char* label;  // as the help names it
        const char* edit;   // what a click asks of the window
    } cases[] = {
        {"SITEID1", "Description", "edit 1 1"}, {"SITEID2", "Description", "edit 2 1"},
        {"SITEID3", "(Edit)", "edit 3 0"},      {"SITEID6", "(Edit)", "edit 6 0"},
        {"SITEID7", "(Edit)", "edit 7 0"},      {"PROCID12", "(Edit)", "edit 12 2"},
        {"REDIRID3", "(Edit)", "edit 3 5"},     {"POSTID4", "(Edit)", "edit 4 7"},
        {"HREFID9", "(Edit)", "edit 9 9"},      {"TABLEID5", "(Edit)", "edit 5 11"},
        {"FIELDID8", "(Edit)", "edit 8 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        pages::RenderResult r;
        auto page = Page(c.key, Normal(), &r);
        EXPECT_NE(r.sHelpText.find(std::string("click on the label: '") + c.label + "'."), std::string::npos)
            << r.sHelpText;
        // The first link that shows the label, with its parentheses around it.
        std::string clicked;
        for (const html::Element& a : page->ElementsByTag("a")) {
            const std::string label = c.label;
            const bool shows = label == "(Edit)"
                                   ? a.Text() == "Edit" && r.sHtml.find("(" + a.OuterHtml() + ")") != std::string::npos
                                   : a.Text() == label;
            if (shows) {
                clicked = pages::ActionIdOf(a.Attribute("href"));
                break;
            }
        }
        ASSERT_FALSE(clicked.empty()) << "no link shows " << c.label;
        zvtest::RecordingHost host;
        pages::ResolveAction(clicked, host);
        ASSERT_FALSE(host.calls.empty()) << clicked;
        EXPECT_EQ(host.calls[0], c.edit) << clicked;
    }
    // The site's and a folder's label: the link of "(Edit)" beside it, in
    // the heading's look; on the website a word as written.
    for (const char* key : {"SITEID1", "SITEID2"}) {
        SCOPED_TRACE(key);
        auto shown = Page(key, Normal());
        const std::string id = std::string(key).substr(6);
        EXPECT_EQ(Inner(*shown, "FDLabel"), "<a href=\"zvaction:FDPAGEID" + id + "\" class=\"zvlabel\">Description</a>");
        EXPECT_EQ(Inner(*shown, "FDPageID"), "(<a href=\"zvaction:FDPAGEID" + id + "\">Edit</a>)");
        pages::RenderResult site;
        auto written = Page(key, Documentation(1), &site);
        EXPECT_EQ(Inner(*written, "FDLabel"), "Description");
        EXPECT_EQ(site.sHtml.find("zvaction:"), std::string::npos);
        EXPECT_EQ(site.sHtml.find("click"), std::string::npos);
    }
}

TEST_F(RenderTest, MissingRowsAndUnknownKeysAreNotFound) {
    for (const char* key : {"SITEID999", "PROCID999", "TABLEID999", "FIELDID999", "HREFID999", "POSTID999",
                            "REDIRID999", "PARAMID5-999", "NOSUCH1", "SITEIDx", ""}) {
        SCOPED_TRACE(key);
        pages::RenderResult r = pages::RenderNode(cn, key, Normal());
        EXPECT_EQ(r.status, pages::RenderStatus::NotFound);
    }
    // A missing row gives no page at all, so its shower keeps what it shows.
    pages::RenderResult r = pages::RenderNode(cn, "PROCID999", Normal());
    EXPECT_TRUE(r.sHtml.empty());
    EXPECT_TRUE(messages_.messages.empty());
    // A broken connection is a failure, reported once.
    cn.Close();
    EXPECT_EQ(pages::RenderNode(cn, "PROCID12", Normal()).status, pages::RenderStatus::Failed);
    EXPECT_EQ(messages_.messages.size(), 1u);
}

// A row of a page's list that cannot be read (a value the connection cannot
// read as a number, without the handler the program's connections have) is
// left out of the list, and every other row shown: the page view says so in
// one box, the website's page counts it, by its table and key.
TEST_F(RenderTest, AListRowThatCannotBeReadIsLeftOutAndTold) {
    cn.Execute(
        "INSERT INTO FileHRefs (PKID, SiteID, tblFileStructureID, HRef, HRefType, HRefProcedureID) VALUES "
        "(10, 1, 3, 'bad.htm', 'abc', 0), (11, 1, 3, 'after.htm', 0, 0)");
    for (const bool doc : {false, true}) {
        SCOPED_TRACE(doc ? "website" : "page view");
        messages_.messages.clear();
        pages::RenderResult r;
        auto page = Page("SITEID3", doc ? Documentation(1) : Normal(), &r);
        const std::string links = Inner(*page, "tblHRefs");
        EXPECT_NE(links.find("about.htm"), std::string::npos);
        EXPECT_NE(links.find("after.htm"), std::string::npos);
        EXPECT_EQ(links.find("bad.htm"), std::string::npos);
        EXPECT_EQ(Text(*page, "NoOfLinks"), "2");
        ASSERT_EQ(r.rowsNotRead.size(), 1u);
        EXPECT_STREQ(r.rowsNotRead[0].table, "FileHRefs");
        EXPECT_EQ(r.rowsNotRead[0].key, 10);
        if (doc) {
            EXPECT_TRUE(messages_.messages.empty());
        } else {
            ASSERT_EQ(messages_.messages.size(), 1u);
            EXPECT_EQ(messages_.messages[0].text.rfind("1 row of this page could not be read from the "
                                                       "project file and is not shown; the error log",
                                                       0),
                      0u)
                << messages_.messages[0].text;
        }
    }
}

TEST_F(RenderTest, FilePageValuesEditLinksAndListBlocks) {
    auto doc = Page("SITEID3", Normal());
    EXPECT_EQ(Text(*doc, "Filename"), "default.asp");
    EXPECT_EQ(Text(*doc, "Filename1"), "default.asp");
    EXPECT_EQ(Text(*doc, "FileSize"), "0 Bytes");
    EXPECT_EQ(Inner(*doc, "FullDescription"), "<b>Full</b> text");  // markup, as written
    EXPECT_EQ(Inner(*doc, "SDPageID"), "(<a href=\"zvaction:SDPAGEID3\">Edit</a>)");
    EXPECT_EQ(Inner(*doc, "FDPageID"), "(<a href=\"zvaction:FDPAGEID3\">Edit</a>)");

    // n items give 2n rows: item row, rule row.
    struct List {
        const char *header, *count, *table;
        size_t n;
    } lists[] = {{"tblProceduresHeader", "NoOfProcedures", "tblProcedures", 3},
                 {"tblRedirectsHeader", "NoOfRedirects", "tblRedirects", 1},
                 {"tblFormsHeader", "NoOfForms", "tblForms", 1},
                 {"tblIncludesHeader", "NoOfIncludedFiles", "tblIncludes", 3},
                 {"tblHRefsHeader", "NoOfLinks", "tblHRefs", 1}};
    for (const List& l : lists) {
        SCOPED_TRACE(l.table);
        EXPECT_EQ(doc->FindById(l.header).StyleDisplay(), "");
        EXPECT_EQ(Text(*doc, l.count), std::to_string(l.n));
        auto rows = doc->FindById(l.table).Rows();
        ASSERT_EQ(rows.size(), 2 * l.n);
        auto cells = rows[0].Cells();
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0].Attribute("width"), "49%");
        EXPECT_EQ(cells[0].Attribute("valign"), "Top");
        EXPECT_EQ(cells[2].Attribute("width"), "1%");
        EXPECT_EQ(rows[1].Attribute("height"), "1");
        ASSERT_EQ(rows[1].Cells().size(), 1u);
        EXPECT_EQ(rows[1].Cells()[0].Attribute("colspan"), "3");
    }
    // The procedure row: type, a no-break space and the name, jumping to its node.
    auto proc = doc->FindById("tblProcedures").Rows()[0].Cells()[0];
    EXPECT_EQ(proc.InnerHtml(), "<a href=\"zvaction:FUNCTIONID12\">Function\xC2\xA0Main</a>");
    EXPECT_EQ(doc->FindById("tblProcedures").Rows()[0].Cells()[1].Text(), "Entry");

    // A file without elements: every header hidden, lists as the template has them.
    auto empty = Page("SITEID5", Normal());
    for (const List& l : lists) {
        EXPECT_EQ(empty->FindById(l.header).StyleDisplay(), "none");
        EXPECT_EQ(Text(*empty, l.count), "0");
        EXPECT_TRUE(empty->FindById(l.table).Rows().empty());
    }
}

TEST_F(RenderTest, IncludeRowsResolvedUnresolvedAndExcluded) {
    for (bool documentation : {false, true}) {
        SCOPED_TRACE(documentation);
        auto doc = Page("SITEID3", documentation ? Documentation(1) : Normal());
        auto rows = doc->FindById("tblIncludes").Rows();
        ASSERT_EQ(rows.size(), 6u);
        // Resolved: a jump to the included file's node, or a link to its page
        // in its own folder, named from its own row.
        EXPECT_EQ(rows[0].Cells()[0].InnerHtml(), documentation
                                                      ? "<a href=\"zvdir2_inc/zv4_header.htm\">inc/header.inc</a>"
                                                      : "<a href=\"zvaction:INCLUDEID4\">inc/header.inc</a>");
        EXPECT_EQ(rows[0].Cells()[1].Text(), "Header");
        // Unresolved: the path as text.
        EXPECT_EQ(rows[2].Cells()[0].InnerHtml(), "missing.inc");
        EXPECT_EQ(rows[2].Cells()[1].Text(), "");
        // Excluded type: the path as text and the note.
        EXPECT_EQ(rows[4].Cells()[0].InnerHtml(), "old.bak");
        EXPECT_EQ(rows[4].Cells()[1].Text(), "(This filetype is excluded in this project)");
    }
}

TEST_F(RenderTest, ListLinkWithoutTextStillShowsSomethingToClick) {
    // A form without a name and a link with an empty target.
    cn.Execute("UPDATE FilePosts SET FormName=NULL WHERE PKID=4");
    cn.Execute("UPDATE FileHRefs SET HRef='' WHERE PKID=9");
    for (bool documentation : {false, true}) {
        SCOPED_TRACE(documentation);
        auto doc = Page("SITEID3", documentation ? Documentation(1) : Normal());
        EXPECT_EQ(doc->FindById("tblForms").Rows()[0].Cells()[0].Text(), "(no name)");
        EXPECT_EQ(doc->FindById("tblHRefs").Rows()[0].Cells()[0].Text(), "(no name)");
    }
}

TEST_F(RenderTest, SiteTextShowsAsWrittenAndDescriptionsAsMarkup) {
    cn.Execute("UPDATE FileStructure SET FileName='<b>&''\"x.asp' WHERE PKID=3");
    cn.Execute("UPDATE FileProcedures SET ProcedureName='<script>alert(1)</script>' WHERE PKID=12");
    cn.Execute("UPDATE FileHRefs SET HRef='page.asp?x=<y>&copy=2' WHERE PKID=9");
    cn.Execute("UPDATE FilePosts SET FormName='<i>f</i>', FormID='\" onmouseover=\"x' WHERE PKID=4");
    auto file = Page("SITEID3", Normal());
    EXPECT_EQ(Text(*file, "Filename"), "<b>&'\"x.asp");
    EXPECT_EQ(Inner(*file, "Filename"), "&lt;b&gt;&amp;'\"x.asp");
    EXPECT_TRUE(file->ElementsByTag("script").size() <= 1u);  // only the template's own
    EXPECT_EQ(file->FindById("tblProcedures").Rows()[0].Cells()[0].Text(),
              "Function\xC2\xA0<script>alert(1)</script>");
    EXPECT_EQ(file->FindById("tblHRefs").Rows()[0].Cells()[0].Text(), "page.asp?x=<y>&copy=2");

    auto link = Page("HREFID9", Normal());
    EXPECT_EQ(Text(*link, "Linkname"), "page.asp?x=<y>&copy=2");
    EXPECT_EQ(Text(*link, "Syntax"), "page.asp?x=<y>&copy=2?a=1&copy=2");
    EXPECT_EQ(Text(*link, "LinksTo"), "URL");
    auto form = Page("POSTID4", Normal());
    EXPECT_EQ(Text(*form, "Formname"), "<i>f</i>");
    EXPECT_EQ(Text(*form, "FormID"), "\" onmouseover=\"x");
    EXPECT_EQ(Text(*form, "Syntax"), "buy.asp");  // no parameters, no "?"
    auto redirect = Page("REDIRID3", Normal());
    EXPECT_EQ(Text(*redirect, "RedirSyntax"), "login.asp?next=1");
}

// Descriptions from a crafted project file reach both kinds of page with
// only what the editor stores; a list's rows and the page's own links stay
// as they are.
TEST_F(RenderTest, CraftedDescriptionsKeepOnlyWhatTheEditorStores) {
    const std::string crafted =
        "<p onclick=\"x()\">Hi<script>document.title='ran'</script></td></tr></table>"
        "<a href=\"javascript:alert(1)\">js</a><a href=\"zvaction:NOSITEIDOP\">act</a>"
        "<iframe src=\"zvaction:SDPAGEID1\"></iframe><base href=\"http://evil.example/\">"
        "<meta http-equiv=\"refresh\" content=\"0;url=zvaction:NOSITEIDOP\"><svg onload=\"x()\"></svg>"
        "<a href=\"http://example.com/\"><b>ok</b></a>";
    // Refused links leave their text.
    const std::string kept = "<p>Hijsact<a href=\"http://example.com/\"><b>ok</b></a></p>";
    cn.Execute("UPDATE FileStructure SET ShortDescription=?, Description=? WHERE PKID=3", {crafted, crafted});
    cn.Execute("UPDATE FileProcedures SET ShortDescription=? WHERE PKID=12", {crafted});
    cn.Execute("UPDATE FileProcedureParams SET Description=? WHERE PKID=5", {crafted});

    for (const bool doc : {false, true}) {
        const pages::RenderContext ctx = doc ? Documentation(1, "<table><tr><td>F</td></tr></table>") : Normal();
        pages::RenderResult r;
        auto file = Page("SITEID3", ctx, &r);
        EXPECT_EQ(Inner(*file, "ShortDescription"), kept) << doc;
        EXPECT_EQ(Inner(*file, "FullDescription"),
                  doc ? kept + "<table><tr><td>F</td></tr></table>" : kept);
        auto rows = file->FindById("tblProcedures").Rows();
        ASSERT_EQ(rows.size(), 6u) << doc;  // three procedures, each with its rule row
        ASSERT_EQ(rows[0].Cells().size(), 3u) << doc;
        EXPECT_EQ(rows[0].Cells()[1].InnerHtml(), kept);
        auto proc = Page("PROCID12", ctx);
        auto params = proc->FindById("tblProcedureParams").Rows();
        ASSERT_EQ(params[0].Cells().size(), doc ? 2u : 3u);
        EXPECT_EQ(params[0].Cells()[1].InnerHtml(), kept);
        // The template's own script in the page view, none on the site.
        EXPECT_EQ(file->ElementsByTag("script").size(), doc ? 0u : 1u);
        for (const char* gone : {"javascript:", "evil.example", "iframe", "onclick", "onload", "refresh",
                                 "NOSITEIDOP", "SDPAGEID1\""})
            EXPECT_EQ(r.sHtml.find(gone), std::string::npos) << gone << " " << doc;
    }
}

// A table in a description is a table on the page and in the site's page,
// a NUL leaves the text around it whole, a network link goes, and what the
// filter's bounds cut from a description is logged under its element.
TEST_F(RenderTest, DescriptionTablesStayTablesAndCutsAreLogged) {
    const std::string table =
        "<table border=\"1\"><tr><th colspan=\"2\">Head</th></tr><tr><td>a</td><td rowspan=\"2\">b</td></tr>"
        "<tr><td>c</td></tr></table>";
    const std::string described = std::string("Before\0after", 12) + table + "<a href=\"//evil/x\">net</a>";
    std::string bomb = "<font";
    for (int i = 0; i < 100; ++i) bomb += " a" + std::to_string(i) + "=\"x\"";
    bomb += ">many</font>";
    cn.Execute("UPDATE FileStructure SET ShortDescription=?, Description=? WHERE PKID=3", {described, bomb});
    for (const bool doc : {false, true}) {
        auto page = Page("SITEID3", doc ? Documentation(1) : Normal());
        const html::Element cell = page->FindById("ShortDescription");
        EXPECT_EQ(cell.Text(), "BeforeafterHeadabcnet") << doc;
        EXPECT_EQ(cell.InnerHtml(), "Beforeafter" + table + "net") << doc;
        EXPECT_EQ(Text(*page, "FullDescription"), "many") << doc;
    }
    const std::string log = zvtest::ReadFile(modMain::GetErrorLogFileName());
    EXPECT_NE(log.find("FileStructure 3"), std::string::npos) << log;
    EXPECT_NE(log.find("68 attributes beyond 32 on one element"), std::string::npos) << log;
}

TEST_F(RenderTest, ProcedureParametersTablesAndFields) {
    auto proc = Page("PROCID12", Normal());
    EXPECT_EQ(Inner(*proc, "ProcedureSyntax"), "Main(<i>a, b</i>)");
    auto rows = proc->FindById("tblProcedureParams").Rows();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].Cells().size(), 3u);
    EXPECT_EQ(rows[0].Cells()[0].InnerHtml(), "<i>a</i>");
    EXPECT_EQ(rows[0].Cells()[1].InnerHtml(), "<i>first</i>");
    EXPECT_EQ(rows[0].Cells()[2].InnerHtml(), "(<a href=\"zvaction:PARAMID5\">Edit</a>)");
    auto none = Page("PROCID13", Normal());
    EXPECT_EQ(none->FindById("tblProcedureParamsHeader").StyleDisplay(), "none");
    EXPECT_EQ(Inner(*none, "ProcedureSyntax"), "NoArgs()");

    auto mdb = Page("SITEID7", Normal());
    auto tables = mdb->FindById("tblTables").Rows();
    ASSERT_EQ(tables.size(), 2u);  // the engine's own table is not listed
    EXPECT_EQ(tables[0].Cells()[0].InnerHtml(), "<a href=\"zvaction:TABLEID5\">Orders</a>");
    EXPECT_EQ(Inner(*mdb, "SDPAGEID"), "(<a href=\"zvaction:SDPAGEID7\">Edit</a>)");

    auto table = Page("TABLEID5", Normal());
    auto fields = table->FindById("tblFields").Rows();
    ASSERT_EQ(fields.size(), 4u);
    auto cells = fields[0].Cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].InnerHtml(), "<a href=\"zvaction:FIELDID8\">Name</a>");
    EXPECT_EQ(cells[1].Text(), "text (50)");
    EXPECT_EQ(cells[2].Attribute("width"), "53%");
    EXPECT_EQ(fields[1].Cells()[0].Attribute("colspan"), "4");
    EXPECT_EQ(fields[2].Cells()[1].Text(), "Currency");
    auto field = Page("FIELDID8", Normal());
    EXPECT_EQ(Text(*field, "Fieldtype"), "text (50)");
}

TEST_F(RenderTest, ImagePageAndPicturePass) {
    // The scan's site lies in a real folder, the picture inside it.
    zvtest::TempDir site;
    const std::string logo = site.Write("logo.gif", zvtest::WholeGif(120, 60));
    cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=1", {site.Path()});
    cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=6", {logo});
    cn.Execute(
        "UPDATE FileStructure SET Description='<img src=\"http://example.com/own.png\">' WHERE PKID=6");
    auto doc = Page("SITEID6", Normal());
    EXPECT_EQ(Text(*doc, "Dimension"), "120*60 pixels");
    bool sawTemplatePicture = false, sawPicture = false;
    for (auto& img : doc->Images()) {
        const std::string src = img.Attribute("src");
        if (img.Attribute("name") == "DONOTREPLACEPATH") {
            EXPECT_EQ(src, "file://" + std::filesystem::canonical(logo).string());
            sawPicture = true;
        } else if (src.find("example.com") != std::string::npos) {
            EXPECT_EQ(src, "http://example.com/own.png");
        } else {
            EXPECT_EQ(src, "file://" + std::string(ZV_TEMPLATES_DIR) + "/pics/image.gif");
            sawTemplatePicture = true;
        }
    }
    EXPECT_TRUE(sawPicture);
    EXPECT_TRUE(sawTemplatePicture);
}

// A picture row's page shows the picture only when the site holds it whole,
// as every output takes pictures: a crafted path out of the site, anything
// but a regular file, a hidden file (as the document has it), the project
// file itself, an empty or damaged picture is "(Picture is missing)" in the
// page view and on the website's page alike (which then asks for no copy),
// logged with its reason and counted.
TEST_F(RenderTest, APictureRowShowsOnlyAWholePictureOfTheSite) {
    CraftedSite c("img", 120, 60);
    ASSERT_EQ(mkfifo((c.site.Path() + "img/pipe.gif").c_str(), 0600), 0);
    // Closing a file of the project drops this process's locks of it.
    ASSERT_EQ(::link(cn.Path().c_str(), (c.site.Path() + "img/project.gif").c_str()), 0);
    zvtest::TempDir& site = c.site;
    const std::string &whole = c.whole, &logo = c.logo, &secret = c.secret, &other = c.other;
    cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=1", {site.Path()});
    const struct {
        std::string path;
        const char* reason;  // "" for a picture shown
    } cases[] = {
        {logo, ""},
        {site.Path() + "img/../img/logo.gif", ""},
        {site.Path() + "../" + other + "/secret.gif", "lies outside the site's folder"},
        {site.Path() + "img/../../" + other + "/secret.gif", "lies outside the site's folder"},
        {site.Path() + "img/link.gif", "lies outside the site's folder"},
        {secret, "lies outside the site's folder"},
        {"/etc/passwd", "lies outside the site's folder"},
        {"/dev/zero", "lies outside the site's folder"},
        {site.Path() + "img/pipe.gif", "is not a regular file"},
        {site.Write("img/.hidden.gif", whole), "is hidden"},
        {site.Path() + "img/project.gif", "is the open project file"},
        {site.Path() + "img", "is not a regular file"},
        {site.Write("empty.gif", ""), "is no whole picture"},
        {site.Write("text.gif", "GIF89a, but no picture"), "is no whole picture"},
        {site.Write("nodata.gif", whole.substr(0, 30) + std::string("\x00;", 2)),
         "less picture data than its size needs"},
        {"", "Cannot read"},
    };
    for (const auto& c : cases) {
        cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=6", {c.path});
        for (const bool doc : {false, true}) {
            SCOPED_TRACE(c.path + (doc ? " (website)" : " (page view)"));
            const std::string logFile = modMain::GetErrorLogFileName();
            const std::string before = zvtest::ReadFile(logFile);
            pages::RenderResult r;
            auto page = Page("SITEID6", doc ? Documentation(1) : Normal(), &r);
            const std::string added = zvtest::ReadFile(logFile).substr(before.size());
            if (*c.reason) {
                EXPECT_EQ(Text(*page, "ThisImage"), "(Picture is missing)");
                for (auto& img : page->Images()) EXPECT_EQ(img.Attribute("name"), "");
                EXPECT_TRUE(r.attachments.empty());
                EXPECT_EQ(r.nMissingPictures, 1);
                const std::size_t at = added.find("DocumentComplete: 75 - FileStructure 6: ");
                EXPECT_NE(at, std::string::npos) << added;
                EXPECT_EQ(added.find("DocumentComplete", at + 1), std::string::npos) << added;
                EXPECT_NE(added.find(c.reason), std::string::npos) << added;
                continue;
            }
            EXPECT_EQ(r.nMissingPictures, 0);
            EXPECT_EQ(added.find("DocumentComplete"), std::string::npos) << added;
            std::string src;
            for (auto& img : page->Images())
                if (img.Attribute("name") == (doc ? "CorrectMyPath" : "DONOTREPLACEPATH"))
                    src = img.Attribute("src");
            if (doc) {
                // The copy beside the page, which the site writer makes.
                EXPECT_EQ(src, "zv_pic6_logo.gif");
                ASSERT_EQ(r.attachments.size(), 1u);
                EXPECT_EQ(r.attachments[0].sSourcePath, c.path);
                EXPECT_EQ(r.attachments[0].sName, "zv_pic6_logo.gif");
            } else {
                EXPECT_EQ(src, "file://" + std::filesystem::canonical(logo).string());
                EXPECT_TRUE(r.attachments.empty());
            }
        }
    }
}

// A picture a description shows is read from the site's folder: one inside
// it (by a relative address, one from the root, or a file: address, as a
// picture pasted from a page on this computer has) is shown from there in
// the page view and copied beside the page for the website, under one name
// on every page; the same crafted paths as the picture rows' lead nowhere:
// nothing is read, the picture's alternative text (or, without one, the
// missing picture's mark) stands in its place, and the log says why.
// Pictures from the web keep their address.
TEST_F(RenderTest, DescriptionPicturesComeOnlyFromInsideTheSite) {
    CraftedSite c("images", 12, 7);
    zvtest::TempDir& site = c.site;
    const std::string &logo = c.logo, &secret = c.secret, &other = c.other;
    std::filesystem::create_directory_symlink(c.elsewhere.Path(), site.Path() + "outdir");
    site.Write("images/broken.gif", "GIF89a, but no picture");
    site.Write("images/.hidden.gif", c.whole);
    cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=1", {site.Path()});
    // A picture not shown is one missing picture of the procedure, however
    // it is spelt: `picture` names it.
    const struct {
        std::string src;
        bool shown;
        const char* picture = "";
    } cases[] = {
        {"images/logo.gif", true},
        {"/images/logo.gif", true},
        {"images/../images/logo%2Egif?v=2#top", true},
        {"../" + other + "/secret.gif", false, "secret"},
        {"images/../../" + other + "/secret.gif", false, "secret"},
        {"images/link.gif", false, "link"},
        {"outdir/secret.gif", false, "outdir"},
        {secret, false, "secret below the site"},
        {"/etc/passwd", false, "passwd"},
        {"images", false, "folder"},
        {"images/broken.gif", false, "broken"},
        {"images/.hidden.gif", false, "hidden"},
        {"gone.gif", false, "gone"},
        {"file://" + site.Path() + "images/logo.gif", true},
        {"FILE://localhost" + site.Path() + "images/logo%2Egif", true},
        {"file:" + site.Path() + "images/../images/logo.gif", true},
        {"file://" + secret, false, "secret"},
        {"file://" + site.Path() + "images/../../" + other + "/secret.gif", false, "secret"},
        {"file://" + site.Path() + "images/link.gif", false, "link"},
        {"file://server" + site.Path() + "images/logo.gif", false, "server"},
    };
    std::string description;
    for (const auto& c : cases) description += "<p><img src=\"" + c.src + "\" alt=\"alt " + c.src + "\"></p>";
    description += "<p><img src=\"http://example.com/web.png\" alt=\"web\"></p>";
    description += "<p>Without words: <img src=\"file:///no/such/picture.gif\"></p>";
    cn.Execute("UPDATE FileProcedures SET Description=? WHERE PKID=12", {description});
    const std::string copy = pages::DescriptionPictureName("images/logo.gif");
    EXPECT_EQ(copy.rfind("zv_img", 0), 0u);
    EXPECT_EQ(copy.substr(copy.size() - 9), "_logo.gif");
    for (const bool doc : {false, true}) {
        SCOPED_TRACE(doc ? "website" : "page view");
        pages::RenderResult r;
        auto page = Page("PROCID12", doc ? Documentation(1) : Normal(), &r);
        const html::Element full = page->FindById("FullDescription");
        std::vector<std::string> sources;
        for (auto& img : full.ElementsByTag("img")) sources.push_back(img.Attribute("src"));
        const std::string shown = doc ? copy : "file://" + std::filesystem::canonical(logo).string();
        std::vector<std::string> want;
        std::set<std::string> pictures = {"without words"};
        for (const auto& c : cases) c.shown ? want.push_back(shown) : void(pictures.insert(c.picture));
        want.push_back("http://example.com/web.png");
        EXPECT_EQ(sources, want);
        for (const auto& c : cases)
            EXPECT_EQ(full.Text().find("alt " + c.src) != std::string::npos, !c.shown) << c.src;
        EXPECT_NE(full.Text().find("Without words: (Picture is missing)"), std::string::npos) << full.Text();
        EXPECT_EQ(r.nMissingPictures, long(pictures.size()));
        if (doc) {
            // Three addresses of one picture: one copy.
            ASSERT_EQ(r.attachments.size(), 1u);
            EXPECT_EQ(r.attachments[0].sSourcePath, std::filesystem::canonical(logo).string());
            EXPECT_EQ(r.attachments[0].sName, copy);
        } else {
            EXPECT_TRUE(r.attachments.empty());
        }
    }
    const std::string log = zvtest::ReadFile(modMain::GetErrorLogFileName());
    EXPECT_NE(log.find("FileProcedures 12: The file " + site.Path() +
                       "images/link.gif lies outside the site's folder"),
              std::string::npos)
        << log;
    // The picture outside by its first spelling, once a render.
    const std::string outside = "FileProcedures 12: The file " + site.Path() + "../" + other +
                                "/secret.gif lies outside the site's folder";
    EXPECT_EQ(zvtest::Occurrences(log, outside), 2u) << log;
    EXPECT_EQ(log.find("FileProcedures 12: The file " + secret), std::string::npos) << log;
    EXPECT_NE(log.find("FileProcedures 12: The picture \"file://server" + site.Path() +
                       "images/logo.gif\" names no file of the site."),
              std::string::npos)
        << log;
}

// A picture a description names many times, by one address or by several,
// is read once: shown in every place, or, refused, its alternative text in
// every place, counted and logged once. A description shows at most a
// hundred different pictures; the others stand as their alternative text,
// each counted once, and the log says so once.
TEST_F(RenderTest, APictureNamedManyTimesIsReadOnceAndLoggedOnce) {
    CraftedSite c("images", 12, 7);
    c.site.Write("images/broken.gif", "GIF89a, but no picture");
    cn.Execute("UPDATE FileStructure SET FullURL=? WHERE PKID=1", {c.site.Path()});
    std::string description;
    for (int i = 0; i < 30; ++i) {
        const char* spelling[] = {"images/logo.gif", "/images/logo.gif", "images/./logo.gif"};
        description += std::string("<img src=\"") + spelling[i % 3] + "\" alt=\"logo\">";
        description += "<img src=\"images/broken.gif\" alt=\"broken\">";
    }
    // With the two above, a hundred different pictures and two more.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "images/p" + std::to_string(i) + ".gif";
        c.site.Write(name, c.whole);
        description += "<img src=\"" + name + "\" alt=\"p" + std::to_string(i) + "\">";
    }
    cn.Execute("UPDATE FileProcedures SET Description=? WHERE PKID=12", {description});
    const std::string logFile = modMain::GetErrorLogFileName();
    const std::string before = zvtest::ReadFile(logFile);
    pages::RenderResult r;
    auto page = Page("PROCID12", Normal(), &r);
    const std::string log = zvtest::ReadFile(logFile).substr(before.size());
    const html::Element full = page->FindById("FullDescription");
    long logos = 0, others = 0;
    for (auto& img : full.ElementsByTag("img"))
        ++(img.Attribute("src") == "file://" + std::filesystem::canonical(c.logo).string() ? logos : others);
    EXPECT_EQ(logos, 30);
    EXPECT_EQ(others, 98);
    EXPECT_EQ(r.nMissingPictures, 1 + 2);
    const std::string text = full.Text();
    EXPECT_NE(text.find("p98p99"), std::string::npos) << text;
    auto count = [&log](const std::string& what) {
        long n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("images/broken.gif is no whole picture"), 1) << log;
    EXPECT_EQ(count("FileProcedures 12: 2 picture(s) left out"), 1) << log;
    EXPECT_EQ(count("DocumentComplete"), 2) << log;
}

TEST_F(RenderTest, DocumentationModePageFile) {
    const std::string footer = "<table><tr><td>Footer</td></tr></table>";
    pages::RenderResult r = pages::RenderNode(cn, "SITEID4", Documentation(2, footer));
    ASSERT_EQ(r.status, pages::RenderStatus::Ok);
    EXPECT_EQ(r.sHtml.rfind("<HTML><HEAD>", 0), 0u);
    EXPECT_NE(r.sHtml.find("href=\"../zvQMRes/stylesheet.css\"></HEAD>\r\n<body"), std::string::npos);
    EXPECT_EQ(r.sHtml.substr(r.sHtml.size() - 18), "</body>\r\n</HTML>\r\n");
    EXPECT_EQ(r.sHtml.find("zvaction:"), std::string::npos);  // no edit links
    EXPECT_EQ(r.sHtml.find("<script"), std::string::npos);    // the template's head stays out
    auto doc = html::Document::Parse(r.sHtml);
    EXPECT_EQ(Inner(*doc, "FullDescription"), footer);
    EXPECT_EQ(Inner(*doc, "SDPageID"), "");
    for (auto& img : doc->Images()) EXPECT_EQ(img.Attribute("src").rfind("../zvQMRes/", 0), 0u);

    // The top folder's pages reach the pictures as zvQMRes; page links stay beside the page.
    auto file = html::Document::Parse(pages::RenderNode(cn, "SITEID3", Documentation(1)).sHtml);
    EXPECT_EQ(file->FindById("tblProcedures").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"zvproc12_Main.htm\">Function\xC2\xA0Main</a>");
    EXPECT_EQ(file->FindById("tblRedirects").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"zvredir3.htm\">login.asp</a>");
    EXPECT_EQ(file->FindById("tblHRefs").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"zvlink9.htm\">about.htm</a>");
    EXPECT_EQ(file->FindById("tblForms").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"zvform4.htm\">frmBuy</a>");
    for (auto& img : file->Images()) EXPECT_EQ(img.Attribute("src").rfind("zvQMRes/", 0), 0u);

    // Parameters without their edit cell; tables and fields link to their pages.
    auto proc = html::Document::Parse(pages::RenderNode(cn, "PROCID12", Documentation(1)).sHtml);
    auto prow = proc->FindById("tblProcedureParams").Rows()[0].Cells();
    ASSERT_EQ(prow.size(), 2u);
    EXPECT_EQ(prow[1].Attribute("colspan"), "2");
    auto mdb = html::Document::Parse(pages::RenderNode(cn, "SITEID7", Documentation(1)).sHtml);
    EXPECT_EQ(mdb->FindById("tblTables").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"zvtable5_Orders.htm\">Orders</a>");
    auto table = html::Document::Parse(pages::RenderNode(cn, "TABLEID5", Documentation(1)).sHtml);
    EXPECT_EQ(table->FindById("tblFields").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"zvfield8_Name.htm\">Name</a>");
    // The site page: its footer once, after the description.
    auto site = html::Document::Parse(pages::RenderNode(cn, "SITEID1", Documentation(0, footer)).sHtml);
    EXPECT_EQ(Inner(*site, "FullDescription"), "<p>Root</p>" + footer);
    EXPECT_EQ(Text(*site, "LastScanned"), "3/5-2024 9:15");
}

TEST_F(RenderTest, OutputFoldersComeFromTheTreeNotFromStoredPathsOrLevels) {
    // "sub" below "inc" with a crafted level and path; a file in it; two
    // folders whose parents point at each other; a row whose parent is gone.
    cn.Execute(
        "INSERT INTO FileStructure (PKID, SiteID, ParentID, IsFolder, FolderLevel, FileName, FileExt, "
        "RelationalURL) VALUES (20, 1, 2, -1, 2000000000, 'sub', '', '../../x/'), "
        "(21, 1, 20, 0, 3, 'deep.asp', 'ASP', 'inc/sub/'), (30, 1, 31, -1, 5, 'a', '', ''), "
        "(31, 1, 30, -1, 5, 'b', '', ''), (40, 1, 99, 0, 1, 'lost.asp', 'ASP', '')");
    pages::OutputFolders folders(cn);
    std::string out, error;
    struct Case {
        long key;
        bool ownFolder;
        const char* want;
    } cases[] = {{1, true, ""},
                 {2, true, "zvdir2_inc/"},
                 {20, true, "zvdir2_inc/zvdir20_sub/"},
                 {21, false, "zvdir2_inc/zvdir20_sub/"},
                 {3, false, ""},
                 {4, false, "zvdir2_inc/"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(c.ownFolder ? folders.FolderOf(c.key, out, error) : folders.PageFolderOfRow(c.key, out, error))
            << c.key << error;
        EXPECT_EQ(out, c.want) << c.key;
    }
    EXPECT_FALSE(folders.FolderOf(30, out, error));
    EXPECT_NE(error.find("loop"), std::string::npos) << error;
    EXPECT_FALSE(folders.PageFolderOfRow(40, out, error));
    EXPECT_NE(error.find("99"), std::string::npos) << error;
    // A page two folders down links to an include one folder up by the tree.
    cn.Execute(
        "INSERT INTO FileIncludes (PKID, SiteID, tblFileStructureID, IncludeFileID, RelationalURL, "
        "AnalyzeRelationalFileAs) VALUES (10, 1, 21, 4, '../header.inc', 1)");
    auto doc = Page("SITEID21", Documentation(3));
    EXPECT_EQ(doc->FindById("tblIncludes").Rows()[0].Cells()[0].InnerHtml(),
              "<a href=\"../zv4_header.htm\">../header.inc</a>");
    // A level no tree has gives a bounded relation, not gigabytes of "../".
    EXPECT_LE(pages::RootRelationForLevel(2000000000).size(), 3u * 2048 + 8);
}

TEST_F(RenderTest, NoProjectPageAndActionAddresses) {
    pages::RenderResult r = pages::RenderNoProject(Normal());
    ASSERT_EQ(r.status, pages::RenderStatus::Ok);
    auto doc = html::Document::Parse(r.sHtml);
    EXPECT_EQ(Inner(*doc, "NOSITEIDCP"), "<a href=\"zvaction:NOSITEIDCP\">Create New Project</a>");
    EXPECT_EQ(Inner(*doc, "NOSITEIDOP"), "<a href=\"zvaction:NOSITEIDOP\">Open Existing Project</a>");
    EXPECT_EQ(pages::ActionIdOf("zvaction:SDPAGEID3"), "SDPAGEID3");
    EXPECT_EQ(pages::ActionIdOf("ZVACTION:X"), "X");
    EXPECT_EQ(pages::ActionIdOf("http://x/zvaction:X"), "");
    EXPECT_EQ(pages::RootRelationForLevel(0), "zvQMRes");
    EXPECT_EQ(pages::RootRelationForLevel(1), "zvQMRes");
    EXPECT_EQ(pages::RootRelationForLevel(4), "../../../zvQMRes");
    // A template folder without the page: reported, no page.
    pages::RenderContext bad = Normal();
    bad.sTemplatesDir = out_.Path();
    EXPECT_EQ(pages::RenderNoProject(bad).status, pages::RenderStatus::Failed);
    EXPECT_EQ(messages_.messages.size(), 1u);
}

}  // namespace

namespace {

// The website renders on several threads, each with its own connection.
TEST_F(RenderTest, ThreadsRenderTheSamePages) {
    const std::vector<std::string> keys = {"SITEID1",  "SITEID3", "SITEID5", "SITEID7",  "PROCID12",
                                           "REDIRID3", "POSTID4", "HREFID9", "TABLEID5", "FIELDID8"};
    std::vector<std::string> want;
    for (const std::string& k : keys) want.push_back(RenderNode(cn, k, Documentation(1)).sHtml);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    const pages::RenderContext ctx = Documentation(1);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            db::Connection own;
            own.OpenFile(cn.Path(), true);
            for (int round = 0; round < 25; ++round)
                for (size_t i = 0; i < keys.size(); ++i)
                    if (pages::RenderNode(own, keys[i], ctx).sHtml != want[i]) ++mismatches[t];
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
