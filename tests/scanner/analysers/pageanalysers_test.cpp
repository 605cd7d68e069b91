// The five analysers over page texts: the cases of their rules that real
// pages reach, and the ones that would have cut a negative length.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scanner/analysers/pageanalysers.h"
#include "app/store/errorlog.h"
#include "platform/core/programfolder.h"
#include "tests/support/testsupport.h"

using namespace modFileAnalysis;

namespace {

std::vector<std::string> Includes(const std::string& text) {
    std::vector<std::string> out;
    for (auto& i : FindIncludeFiles(PageText(text), "t.asp")) out.push_back(i.path);
    return out;
}

std::string LogText() {
    return zvtest::ReadFile(modMain::GetErrorLogFileName());
}

}  // namespace

TEST(ScannerIncludes, DirectiveForms) {
    zvtest::MessageRecorder quiet;
    struct Case {
        std::string line;
        std::vector<std::string> paths;
    } cases[] = {
        {"<!--#include file=\"Inc/Top.inc\"-->", {"Inc/Top.inc"}},
        {"<!-- #include file=\"a.inc\"-->", {"a.inc"}},
        {"<!-- #include file =\"a.inc\"-->", {"a.inc"}},
        {"<!--#INCLUDE VIRTUAL=\"/inc/a.inc\"-->", {"/inc/a.inc"}},
        {"<!-- #include virtual=\"/inc/a.inc\" -->", {"/inc/a.inc"}},  // blank before "-->": no stray quote
        {"<!-- #include file=\"x.inc\" -->", {"x.inc"}},
        {"<!-- #include virtual =\"a.inc\"-->", {"a.inc"}},
        {"<!--#include file = \"a.inc\"-->", {}},         // blanks around "=": no form
        {"<!--#include file=bare.inc-->", {"bare.inc"}},  // unquoted path keeps its first letter
        {"<!--#include file='s.inc'-->", {"s.inc"}},
        {"<!--#include file=\"a.inc\"--><!--#include file=\"b.inc\"-->", {"a.inc", "b.inc"}},
        {"x <!--#include file=\"a.inc\"--> <!-- #include virtual=\"b.inc\"-->", {"a.inc", "b.inc"}},
        // Form by form in the order of the table, not in the order on the line.
        {"<!-- #include virtual=\"b.inc\"--><!--#include file=\"a.inc\"-->", {"a.inc", "b.inc"}},
    };
    for (auto& c : cases) EXPECT_EQ(Includes(c.line), c.paths) << c.line;
}

TEST(ScannerIncludes, DirectiveWithoutCloseIsSkippedAndTheFileGoesOn) {
    zvtest::MessageRecorder quiet;
    const std::string text = "<!--#include file=\"open.inc\"\n<!--#include file=\"next.inc\"-->\nlast";
    PageText page(text);
    EXPECT_EQ(Includes(text), std::vector<std::string>{"next.inc"});
    EXPECT_EQ(AnalysePageText(page, "t.asp").numberOfLines, 3);
    EXPECT_NE(LogText().find("CheckForIncludeFiles (t.asp)"), std::string::npos);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST(ScannerIncludes, LineEndingsGiveTheSameLinesAndRows) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        std::string text = std::string("<html>") + eol + "<!--#include file=\"a.inc\"-->" + eol +
                           "<!--#include file=\"b.inc\"-->" + eol + "</html>" + eol;
        PageText page(text);
        PageElements el = AnalysePageText(page, "t.asp");
        EXPECT_EQ(el.numberOfLines, 4);
        ASSERT_EQ(el.includes.size(), 2u);
        EXPECT_EQ(el.includes[1].path, "b.inc");  // no line ending inside the value
    }
    EXPECT_EQ(AnalysePageText(PageText(""), "e.asp").numberOfLines, 0);
}

TEST(ScannerProcedures, Declarations) {
    zvtest::MessageRecorder quiet;
    using P = ProcedureElement;
    struct Case {
        std::string text;
        std::vector<P> procs;
    } cases[] = {
        {"Public Function Calc(ByRef a As Integer, b) As Long",
         {{"Calc", true, {"ByRef a As Integer", "b"}}}},
        {"function init(a, b) {", {{"init", true, {"a", "b"}}}},
        {"var f = function (x) {", {}},
        {"Sub Empty()", {{"Empty", false, {}}}},
        {"Sub NoParens", {{"NoParens", false, {}}}},
        {"Sub One( x )", {{"One", false, {"x"}}}},
        {"End Sub", {}},
        // Closing a sub declares nothing, whatever follows it.
        {"End Sub ' done", {}},
        {"Sub Multi(a, _\r\n\t b)\r\nEnd Sub", {{"Multi", false, {"a", "b"}}}},
        {"Sub Gaps(a,,b)", {{"Gaps", false, {"a", "", "b"}}}},
        // A comma only in the comment: the list is skipped (logged), the file goes on.
        {"Function One(x) ' a, b\nSub Two(y)", {{"One", true, {}}, {"Two", false, {"y"}}}},
        // A continuation mark on the last line has nothing to join.
        {"Sub Last(a) _", {{"Last", false, {"a"}}}},
        // No identifier after the keyword: no procedure.
        {"Sub \"*?(x)\nSub ", {}},
        // NUL bytes never reach a stored text.
        {std::string("Sub Nul(a\0b)", 12), {{"Nul", false, {"ab"}}}},
        // Keyword and name apart by tabs; one function and one sub a line.
        {"\tPublic\tSub\tTabbed (a)", {{"Tabbed", false, {"a"}}}},
        {"Function F(a) : Function G(b) : Sub S", {{"F", true, {"a"}}, {"S", false, {}}}},
        // A page whose server code is JScript: its quotes are strings, not comments.
        {"<%@ Language=\"JScript\" %>\n<% var s = 'x'; function serverFn(a) { s = 'Sub X()'; } %>",
         {{"serverFn", true, {"a"}}}},
    };
    for (auto& c : cases) EXPECT_EQ(FindProcedures(PageText(c.text), "t.asp"), c.procs) << c.text;
    EXPECT_NE(LogText().find("CheckForProcedures (t.asp)"), std::string::npos);
}

// A page with every shape of text that is no declaration (running text,
// comments of each kind, strings, expressions, style rules) beside the real
// declarations of its server code, its script elements and its server
// script element: exactly the real ones are found, in their order.
TEST(ScannerProcedures, OnlyDeclarationsThatBeginAStatementAreProcedures) {
    zvtest::MessageRecorder quiet;
    const std::string page =
        "<%@ Language=VBScript %>\r\n"
        "<!-- Sub Hidden()\r\n"
        "Function AlsoHidden(a) -->\r\n"
        "<html><head><style>\r\n"
        "ul.sub li { color: red }\r\n"
        "Sub list.li\r\n"
        "</style>\r\n"
        "<script type=\"text/javascript\"><!--\r\n"
        "// Function takes a select box (and its value) and gives the text\r\n"
        "/* function commented(a) {\r\n"
        "   function stillCommented(b) { */ function afterComment(c) {\r\n"
        "isFunction = jQuery.isFunction(obj);\r\n"
        "Sub = false;\r\n"
        "var s = 'function quoted(a) {', t = \"Sub Quoted(b)\";\r\n"
        "var re = /function inRegex(x) '/; function validate(form) {\r\n"
        "$.fn.check = function check$(el) { return el.function (1); };\r\n"
        "var h = function helper_1(a, b) {\r\n"
        "var anonymous = function (x) {\r\n"
        "  Function Upper(a) {\r\n"
        "//--></script>\r\n"
        "<script language=\"VBScript\">\r\n"
        "Sub window_onload()\r\n"
        "</script>\r\n"
        "<script type=\"text/template\"><p>Sub InTemplate()</p></script>\r\n"
        "</head><body>\r\n"
        "<p>Sub menus open when you point at them.</p>\r\n"
        "Sub will send and e-mail to the poster of the topic when somebody answers (if asked to).\r\n"
        "Function takes a select box (and its value) and gives the text\r\n"
        "<% Function InBlock(a) %>x<% End Function %>\r\n"
        "<%\r\n"
        "' Sub will send and e-mail to the poster\r\n"
        "Rem Sub InRem()\r\n"
        "REM\r\n"
        "isSub = false\r\n"
        "Sub = false\r\n"
        "Set rsSub = my_Conn.Execute(strSql)\r\n"
        "Response.Write \"Sub Foo() \"\" Function Bar(a)\" ' Sub InComment\r\n"
        "x = \"a\" : Sub AfterColon()\r\n"
        "Sub ShowTopic(iTopic)\r\n"
        "  Exit Sub\r\n"
        "End Sub\r\n"
        "Public Function GetName(ByVal id, sDefault)\r\n"
        "End Function\r\n"
        "Private Sub CloseAll ' no parameters\r\n"
        "Public Default Function Item(key)\r\n"
        "Sub Wrapped(a, _\r\n"
        "    b)\r\n"
        "y = Foo(1, _\r\n"
        "  2)\r\n"
        "Sub Call Me(x)\r\n"
        "%>\r\n"
        "<script runat=\"server\" language=\"vbscript\">\r\n"
        "Function ServerSide(x)\r\n"
        "</script>\r\n"
        "</body></html>\r\n";
    std::vector<std::string> found;
    for (const ProcedureElement& p : FindProcedures(PageText(page), "page.asp"))
        found.push_back((p.isFunction ? "Function " : "Sub ") + p.name + "(" + std::to_string(p.params.size()) +
                        ")");
    const std::vector<std::string> expected = {
        "Function afterComment(1)", "Function validate(1)",   "Function check$(1)",
        "Function helper_1(2)",     "Sub window_onload(0)",   "Function InBlock(1)",
        "Sub AfterColon(0)",        "Sub ShowTopic(1)",       "Function GetName(2)",
        "Sub CloseAll(0)",          "Function Item(1)",       "Sub Wrapped(2)",
        "Function ServerSide(1)",
    };
    EXPECT_EQ(found, expected);

    // A script file is code from its first line: quotes are strings, "<script"
    // inside one opens nothing.
    const std::string script =
        "document.write('<script>function fake(a) {<\\/script>');\n"
        "// function note(a) {\n"
        "function first(a, b) {\n"
        "  Sub Nothing(x)\n"
        "}\n"
        "window.onload = function second(e) {\n";
    found.clear();
    for (const ProcedureElement& p : FindProcedures(PageText(script), "lib/app.JS")) found.push_back(p.name);
    EXPECT_EQ(found, (std::vector<std::string>{"first", "second"}));

    // An include file of procedures without "<%" is VBScript code; a folder
    // name with a dot does not make it a script file.
    found.clear();
    for (const ProcedureElement& p :
         FindProcedures(PageText("' Sub Comment()\nSub Included(a)\n<!-- Sub Hidden()\n-->\n"), "x.js/inc"))
        found.push_back(p.name);
    EXPECT_EQ(found, std::vector<std::string>{"Included"});
}

TEST(ScannerRedirects, Forms) {
    zvtest::MessageRecorder quiet;
    using R = RedirectElement;
    struct Case {
        std::string line;
        std::vector<R> rows;
    } cases[] = {
        {"Response.Redirect(\"login.asp?ret=1\")", {{"login.asp", "ret=1\""}}},
        {"Response.Redirect(\"login.asp\")", {{"login.asp", ""}}},
        {"Response.Redirect \"x.asp\"", {{"\"x.asp\"", ""}}},
        {"Response.Redirect(\"a.asp\") ' note", {{"a.asp", ") ' not"}}},
        {"response.redirect(sUrl)", {{"(sUrl)", ""}}},
        {"Response.Redirect(\"x.asp?", {}},  // "?" at the end: skipped, logged
        {"Response.Redirect(\")", {}},       // no room for an address: skipped, logged
        {"If a Then Response.Redirect(\"a.asp\") Else Response.Redirect(\"b.asp\")",
         {{"a.asp", ") Else Response.Redirect(\"b.asp\""}, {"b.asp", ""}}},
        {"Response.Redirect(\"p.asp?a=1\t&b=2\")", {{"p.asp", "a=1&b=2\""}}},
        {"Response.Redirect(", {}},  // no address at all: skipped, logged
        {"Response.Redirect( \"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(FindRedirects(PageText(c.line), "r.asp"), c.rows) << c.line;
    EXPECT_NE(LogText().find("CheckForRedirects (r.asp)"), std::string::npos);
}

TEST(ScannerForms, Tags) {
    using F = PostElement;
    struct Case {
        std::string text;
        std::vector<F> rows;
    } cases[] = {
        {"<form name=\"f1\" action=\"save.asp?mode=2\" method=\"post\">",
         {{"save.asp", "mode=2", "f1", "", "post"}}},
        {"<FORM action='a.asp' method=get>", {{"'a.asp'", "", "", "", "get"}}},
        {"<form>", {{"", "", "", "", ""}}},
        {"<form action=\"x.asp?\" id=\"i\">", {{"x.asp", "", "", "i", ""}}},
        {"<form name=\"a\"\n action=\"b.asp\">", {}},                                // closes on a later line
        {"<form name=\"a\" <form action=\"c.asp\">", {{"c.asp", "", "a", "", ""}}},  // up to the first ">"
        {"<form action=\"<%=sPage%>?x=1\" method=\"post\">", {{"<%=sPage%>", "x=1", "", "", "post"}}},
    };
    for (auto& c : cases) EXPECT_EQ(FindPosts(PageText(c.text), "f.asp"), c.rows) << c.text;
}

TEST(ScannerLinks, Tags) {
    zvtest::MessageRecorder quiet;
    using H = HRefElement;
    const std::string long256 = std::string(256, 'x');
    struct Case {
        std::string text;
        std::vector<H> rows;
    } cases[] = {
        {"<a href=\"javascript:go()\">", {{"javascript:go()", "", 1}}},
        {"<a href=\"p.asp?id=3\">P</a>", {{"p.asp", "id=3", 0}}},
        {"<a name=\"top\">", {}},
        {"<area shape=\"rect\" href=\"map.htm\">", {{"map.htm", "", 0}}},
        {"<a href=\"item.asp?id=<%=id%>\">i</a>", {{"item.asp", "id=<%=id%>", 0}}},
        {"<a href=\">x</a>", {}},  // logged, no row
        {"<a href=\"a.asp\"\n>", {}},
        {"<a href=\"a.asp\">A</a><a href='b.asp'>B</a>", {{"a.asp", "", 0}, {"'b.asp'", "", 0}}},
        {"<a href=\"" + long256 + "\">", {{std::string(252, 'x') + "...", "", 0}}},
        {"<a href=\"" + std::string(255, 'y') + "\">", {{std::string(255, 'y'), "", 0}}},
        {"<a href=\"?only=1\">", {{"", "only=1", 0}}},
        // Unclosed script block: the tag stops before the line's last
        // character, never inside it.
        {"<a href=\"p.asp?<%=x> \xC3\xA9", {{"p.asp", "<%=x>", 0}}},
    };
    for (auto& c : cases) EXPECT_EQ(FindHRefs(PageText(c.text), "h.asp"), c.rows) << c.text;
}

TEST(ScannerText, BinaryBytesDoNotBreakTheAnalysers) {
    zvtest::MessageRecorder quiet;
    std::string junk;
    for (int i = 0; i < 200000; ++i) junk += static_cast<char>((i * 7919) % 256);
    junk += "<a<a<a<%<%<form _\n_\n_\nSub (\"( ,\nResponse.Redirect(\"?";
    PageElements el = AnalysePageText(PageText(DecodeText(std::string_view(junk))), "bin.asp");
    EXPECT_GT(el.numberOfLines, 0);
    // Whatever is cut out of such bytes is whole characters, at most 255 of them.
    std::vector<std::string> values;
    const auto collect = [&values](const PageElements& found) {
        for (auto& i : found.includes) values.push_back(i.path);
        for (auto& p : found.procedures) {
            values.push_back(p.name);
            values.insert(values.end(), p.params.begin(), p.params.end());
        }
        for (auto& r : found.redirects) values.insert(values.end(), {r.target, r.params});
        for (auto& f : found.posts) values.insert(values.end(), {f.action, f.params, f.name, f.id, f.method});
        for (auto& h : found.hrefs) values.insert(values.end(), {h.href, h.params});
    };
    collect(el);
    // And bytes with markers strewn among them.
    std::string strewn;
    const char* const markers[] = {"<a href=\"",
                                   "<form action=",
                                   "Sub ",
                                   "Function f(",
                                   "<%",
                                   "%>",
                                   ">",
                                   "Response.Redirect(\"",
                                   "?",
                                   "\")",
                                   "<!--#include file=\"",
                                   "-->",
                                   ", ",
                                   "_"};
    unsigned seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 5 == 0)
            strewn += markers[(seed >> 8) % 14];
        else
            strewn += static_cast<char>(seed >> 24);
    }
    el = AnalysePageText(PageText(DecodeText(std::string_view(strewn))), "bin2.asp");
    collect(el);
    EXPECT_GT(values.size(), 1000u);
    size_t bad = 0, tooLong = 0;
    for (auto& v : values) {
        if (!IsValidUtf8(v)) ++bad;
        if (CharCount(v) > 255) ++tooLong;
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(tooLong, 0u);
}

TEST(ScannerText, LongLinesAndLongChainsAreReadInOnePass) {
    zvtest::MessageRecorder quiet;
    // One minified line of many tags and markers, and a very long chain of
    // continued lines: each is read once, not once per tag or per line.
    std::string line;
    for (int i = 0; i < 100000; ++i) line += "<a href=\"p" + std::to_string(i) + ".asp\">x</a>";
    for (int i = 0; i < 50000; ++i) line += "Response.Redirect x <!--#include file=\"a\" ";
    // The chain stands in a server block, which opens also after the first
    // line's unclosed "<!--".
    line += "\n<%\nSub Chain(a, _\n";
    for (int i = 0; i < 200000; ++i) line += "b" + std::to_string(i) + ", _\n";
    line += "z)\n%>\n";
    PageElements el = AnalysePageText(PageText(line), "long.asp");
    EXPECT_EQ(el.hrefs.size(), 100000u);
    EXPECT_EQ(el.hrefs[99999].href, "p99999.asp");
    EXPECT_EQ(el.redirects.size(), 50000u);
    EXPECT_TRUE(el.includes.empty());  // no "-->" anywhere on that line: each skipped and logged
    ASSERT_EQ(el.procedures.size(), 1u);
    EXPECT_EQ(el.procedures[0].params.size(), 200002u);
    EXPECT_EQ(el.procedures[0].params.back(), "z");

    // Long values come out as if they had been copied whole and then cut.
    const std::string longer = "Response.Redirect " + std::string(5000, 'y') + "\n<!--#include file=\"" +
                               std::string(5000, 'z') + "\"-->\nResponse.Redirect(\"a.asp?" +
                               std::string(5000, 'q') + "\")";
    el = AnalysePageText(PageText(longer), "long2.asp");
    ASSERT_EQ(el.redirects.size(), 2u);
    EXPECT_EQ(el.redirects[0].target, std::string(251, 'y') + "...");
    EXPECT_EQ(el.redirects[1].target, "a.asp");
    EXPECT_EQ(el.redirects[1].params, std::string(252, 'q') + "...");
    ASSERT_EQ(el.includes.size(), 1u);
    EXPECT_EQ(el.includes[0].path, std::string(252, 'z') + "...");
}

TEST(ScannerText, SkippedMarkersOfOneFileAreLoggedAFewTimesOnly) {
    zvtest::MessageRecorder quiet;
    zvtest::TempDir dir;
    zv::SetProgramFolder(dir.Path());
    std::string page;
    for (int i = 0; i < 1000; ++i) page += "<!--#include file=\"a.inc\"\n";  // never closed by "-->"
    AnalysePageText(PageText(page), "broken.asp");
    AnalysePageText(PageText("<!--#include file=\"b.inc\"\n"), "other.asp");
    zv::SetProgramFolder("");

    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) log += zvtest::ReadFile(e.path());
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("(broken.asp)"), 21u);  // twenty entries and the note that more were left out
    EXPECT_EQ(count("Further skipped entries of this file are not logged."), 1u);
    EXPECT_EQ(count("(other.asp)"), 1u);  // the next file is logged again
}
