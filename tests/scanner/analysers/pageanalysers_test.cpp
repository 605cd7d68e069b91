// The five analysers over page texts: the cases of their rules that real
// pages reach, and the ones that would have cut a negative length.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "app/scanner/analysers/pageanalysers.h"
#include "app/store/errorlog.h"
#include "platform/core/programfolder.h"
#include "tests/support/testsupport.h"

using namespace modFileAnalysis;

// Rows printed as they read, so a failing table case shows what was found.
namespace modFileAnalysis {
void PrintTo(const ProcedureElement& p, std::ostream* os) {
    *os << (p.isFunction ? "Function " : "Sub ") << p.name << "(";
    for (size_t i = 0; i < p.params.size(); ++i) *os << (i ? " | " : "") << p.params[i];
    *os << ")";
}
void PrintTo(const RedirectElement& r, std::ostream* os) {
    *os << "{" << r.target << " | " << r.params << "}";
}
void PrintTo(const PostElement& f, std::ostream* os) {
    *os << "{" << f.action << " | " << f.params << " | " << f.name << " | " << f.id << " | " << f.method
        << "}";
}
void PrintTo(const HRefElement& h, std::ostream* os) {
    *os << "{" << h.href << " | " << h.params << " | " << h.type << "}";
}
}  // namespace modFileAnalysis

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
        // The list ends at its own ")": a comma in the comment after it is no parameter.
        {"Function One(x) ' a, b\nSub Two(y)", {{"One", true, {"x"}}, {"Two", false, {"y"}}}},
        // A list that does not close on its line: skipped (logged), the file goes on.
        {"Sub Open(a, b\nSub Next(c)", {{"Open", false, {}}, {"Next", false, {"c"}}}},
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

// Parameters are the declaration's own list, whatever follows its ")" on
// the line; names are identifiers of their language, letters beyond ASCII
// included.
TEST(ScannerProcedures, ParameterListsAndNames) {
    zvtest::MessageRecorder quiet;
    using P = ProcedureElement;
    struct Case {
        std::string text;
        std::vector<P> procs;
    } cases[] = {
        // One-line functions: the code after ")" is no parameter.
        {"<script>\nfunction openWindow(url) { popupWin = window.open(url, 'new_page', 'width=400, "
         "height=400') }",
         {{"openWindow", true, {"url"}}}},
        {"<script>function hide(id, a) { document.getElementById(id).style.display = 'none'; }</script>",
         {{"hide", true, {"id", "a"}}}},
        // Defaults keep their expression, a rest parameter its "...".
        {"<script>function f(a, b = g(1, 2), ...rest) { }</script>",
         {{"f", true, {"a", "b = g(1, 2)", "...rest"}}}},
        {"<script>function d(s = \"a,b\", o = {x: 1, y: [2, 3]}, u = `${a},${b}`, r = 'it\\'s, ok') "
         "{}</script>",
         {{"d", true, {"s = \"a,b\"", "o = {x: 1, y: [2, 3]}", "u = `${a},${b}`", "r = 'it\\'s, ok'"}}}},
        // A comment in the list is written there; a trailing comma adds nothing.
        {"<script>function c(a /* , b */, d,) {}</script>", {{"c", true, {"a /* , b */", "d"}}}},
        // A line comment's ")" closes nothing: the list goes on below, skipped.
        {"<script>function c2(a, // the end :)\n b) {}</script>", {{"c2", true, {}}}},
        // Generators, and names beyond ASCII.
        {"<script>function* gen(a) { yield a; }\nfunction *gen2(b) {}\nfunction * gen3() {}</script>",
         {{"gen", true, {"a"}}, {"gen2", true, {"b"}}, {"gen3", true, {}}}},
        {"<script>function gr\xC3\xBC\xC3\x9F\x65(a) {}\nvar x = function \xC3\xA9t\xC3\xA9$(b) {};</script>",
         {{"gr\xC3\xBC\xC3\x9F\x65", true, {"a"}}, {"\xC3\xA9t\xC3\xA9$", true, {"b"}}}},
        // A symbol is no letter: "function" followed by one names nothing.
        {"<script>function \xC2\xABq\xC2\xBB(a) {}</script>", {}},
        // VBScript: passing modes stay, nothing after ")" is a parameter.
        {"<%\nSub Save(ByVal id, ByRef rs) : x = Mid(s, 1, 2)\n%>",
         {{"Save", false, {"ByVal id", "ByRef rs"}}}},
        {"<%\nFunction Q(s) : Q = Replace(s, \"'\", \"''\") : End Function\n%>", {{"Q", true, {"s"}}}},
        {"<%\nFunction Pad(s, c)  ' fills (a, b) up\n%>", {{"Pad", true, {"s", "c"}}}},
        {"<%\nFunction F(a = \"x, y\", b)\n%>", {{"F", true, {"a = \"x, y\"", "b"}}}},
        // Function without parentheses, as Sub already was.
        {"<%\nFunction deserialize\n\tPublic Function Clone ' a copy\nPrivate Function Count:Count = 1\n%>",
         {{"deserialize", true, {}}, {"Clone", true, {}}, {"Count", true, {}}}},
        {"<%\nFunction Total x\n%>", {}},
        {"<%\nSub Gr\xC3\xBC\xC3\x9F\x65(a)\nEnd Sub\n%>", {{"Gr\xC3\xBC\xC3\x9F\x65", false, {"a"}}}},
    };
    for (auto& c : cases) EXPECT_EQ(FindProcedures(PageText(c.text), "t.asp"), c.procs) << c.text;

    // A Windows-1252 page: its letters are letters once read.
    const std::string cp1252 = "<%\r\nSub Gr\xFC\xDF\x65(\xE4nderung)\r\nFunction \xC9t\xE9(a)\r\n%>\r\n";
    EXPECT_EQ(FindProcedures(PageText(DecodeText(std::string_view(cp1252))), "w.asp"),
              (std::vector<P>{{"Gr\xC3\xBC\xC3\x9F\x65", false, {"\xC3\xA4nderung"}},
                              {"\xC3\x89t\xC3\xA9", true, {"a"}}}));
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
        {"Response.Redirect(\"login.asp?ret=1\")", {{"login.asp", "ret=1"}}},
        {"Response.Redirect(\"login.asp\")", {{"login.asp", ""}}},
        {"Response.Redirect \"x.asp\"", {{"\"x.asp\"", ""}}},
        {"Response.Redirect(\"a.asp\") ' note", {{"a.asp", ""}}},
        {"response.redirect(sUrl)", {{"(sUrl)", ""}}},
        {"Response.Redirect(\"x.asp?", {}},  // "?" at the end: skipped, logged
        {"Response.Redirect(\")", {}},       // no room for an address: skipped, logged
        {"If a Then Response.Redirect(\"a.asp\") Else Response.Redirect(\"b.asp\")",
         {{"a.asp", ""}, {"b.asp", ""}}},
        {"Response.Redirect(\"p.asp?a=1\t&b=2\")", {{"p.asp", "a=1&b=2"}}},
        {"Response.Redirect(", {}},  // no address at all: skipped, logged
        {"Response.Redirect( \"", {}},
    };
    for (auto& c : cases) {
        const std::string page = "<%\n" + c.line + "\n%>";
        EXPECT_EQ(FindRedirects(PageText(page), "r.asp"), c.rows) << c.line;
    }
    EXPECT_NE(LogText().find("CheckForRedirects (r.asp)"), std::string::npos);
}

// A redirect is a statement of server code, never text, a comment or a
// string, and its target ends with its statement; the target keeps its
// quotes and expression as before.
TEST(ScannerRedirects, ServerStatementsOnly) {
    zvtest::MessageRecorder quiet;
    using R = RedirectElement;
    struct Case {
        std::string page;
        std::vector<R> rows;
    } cases[] = {
        {"<% Response.Redirect \"default.asp\" %>", {{"\"default.asp\"", ""}}},
        {"<% Response.Redirect \"next.asp\" : Response.End %>", {{"\"next.asp\"", ""}}},
        {"<% If x Then Response.Redirect \"a.asp\" End If %>", {{"\"a.asp\"", ""}}},
        {"<% Response.Redirect \"b.asp?from=\" & Server.URLEncode(s) ' back %>",
         {{"\"b.asp?from=\" & Server.URLEncode(s)", ""}}},
        // The query is its string's: a string joined to more gives its own text.
        {"<% Response.Redirect(\"c.asp?id=\" & id) : Response.End %>", {{"c.asp", "id="}}},
        // A string joined to more before any "?": the address is the string's text.
        {"<% Response.Redirect(\"a.asp\" & qs) %>", {{"a.asp", ""}}},
        {"<% Response.Redirect(\"p.asp\" & \"?id=\" & id) %>", {{"p.asp", ""}}},
        {"<%@ Language=JScript %>\n<% Response.Redirect(\"js.asp\" + qs); %>", {{"js.asp", ""}}},
        // A string in parentheses names the address only as the call's own argument.
        {"<% Response.Redirect \"login.asp?ret=\" & Server.URLEncode(\"admin.asp\") : Response.End %>",
         {{"\"login.asp?ret=\" & Server.URLEncode(\"admin.asp\")", ""}}},
        {"<% If a Then Response.Redirect sUrl Else Call Response.Redirect(\"e.asp\") %>",
         {{"sUrl", ""}, {"e.asp", ""}}},
        {"<% Response.Redirect \"x.asp?%>\" %>", {{"\"x.asp?", ""}}},  // "%>" ends the block, in a string too
        // A continued statement is joined; its tabs go as before.
        {"<%\nResponse.Redirect \"list.asp?page=\" & _\n\tnPage & \"&q=\" & q ' next\n%>",
         {{"\"list.asp?page=\" & nPage & \"&q=\" & q", ""}}},
        {"<%@ Language=JScript %>\n<% if (!ok) { Response.Redirect(\"js.asp\"); } %>", {{"js.asp", ""}}},
        {"<script runat=\"server\" language=\"VBScript\">Response.Redirect \"s.asp\"</script>",
         {{"\"s.asp\"", ""}}},
        // Not server code, or not the call.
        {"<% x = 1 %><p>in Classic ASP, you can \"redirect\" to multiple divs with Response.Redirect "
         "\"a.asp\"</p>",
         {}},
        {"<% x = 1 %>\n<!-- Response.Redirect \"c.asp\" -->", {}},
        {"<% s = \"Response.Redirect x\" ' Response.Redirect y\nRem Response.Redirect z %>", {}},
        {"<script>Response.Redirect(\"client.asp\")</script>", {}},
        {"<% Set r = objResponse.Redirect : x = y Response.Redirect %>", {}},
        {"Response.Redirect \"plain.asp\"", {}},  // a page of text only: no server code
    };
    for (auto& c : cases) EXPECT_EQ(FindRedirects(PageText(c.page), "r.asp"), c.rows) << c.page;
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

namespace {

// A page and the links and forms it gives.
struct TagCase {
    std::string page;
    std::vector<HRefElement> links;
    std::vector<PostElement> forms;
};

void ExpectTags(const std::vector<TagCase>& cases) {
    zvtest::MessageRecorder quiet;
    for (const TagCase& c : cases) {
        PageElements el = AnalysePageText(PageText(c.page), "s.asp");
        EXPECT_EQ(el.hrefs, c.links) << c.page;
        EXPECT_EQ(el.posts, c.forms) << c.page;
    }
}

}  // namespace

// A tag that a script string writes is read as the browser receives it:
// no quote of the string's own writing reaches a stored value, and a value
// the run time completes keeps its literal part (a link with none is left
// out, a form keeps its other values).
TEST(ScannerLinks, TagsWrittenByScriptStrings) {
    ExpectTags({
        // VBScript: "" is one ".
        {R"(<% Response.Write "<a href=""default.asp"">Home</a> | <a href=""forum.asp?FORUM_ID=" & rs("id") & """>" & rs("name") & "</a>" %>)",
         {{"default.asp", "", 0}, {"forum.asp", "FORUM_ID=", 0}},
         {}},
        {R"(<% Response.Write("<form action=""active.asp?mode=2"" method=""post"" name=""f1"" id=""i"">") %>)",
         {},
         {{"active.asp", "mode=2", "f1", "i", "post"}}},
        // Targets built at run time.
        {R"(<% Response.Write "<a href=""" & URL & "?page=" & n + 1 & """>Next</a>" %>)", {}, {}},
        {R"(<% Response.Write "<form action=""" & sAction & """ method=""post"" name=""frm"">" %>)",
         {},
         {{"", "", "frm", "", "post"}}},
        {R"(<%= "<a href=""show.asp?id=" & id & "&amp;mode=" & m & """>" %>)", {{"show.asp", "id=", 0}}, {}},
        // A value that closes right before what the run time writes.
        {R"(<% Response.Write "<a href=""page.asp?id=1""" & sTarget & ">P</a><form action=""save.asp""" & sExtra & " method=""post"">" %>)",
         {{"page.asp", "id=1", 0}},
         {{"save.asp", "", "", "", "post"}}},
        {R"(<script>document.write('<a href="j.htm"' + (blank ? ' target="_blank"' : '') + '>J</a>');</script>)",
         {{"j.htm", "", 0}},
         {}},
        // Single quotes spare the doubling: a quote alone is nothing literal.
        {R"(<% Response.Write "<a href='" & rs("url") & "'>" & rs("title") & "</a>" %>)", {}, {}},
        {R"(<script>document.write("<a href='" + url + "'>" + '<form action=\'' + a + '\' name=\'f\'>');</script>)",
         {},
         {{"", "", "'f'", "", ""}}},
        {R"(<% Response.Write "<a href=" & Chr(34) & "chr.asp" & Chr(34) & ">" %>)",
         {{"chr.asp", "", 0}},
         {}},
        // JavaScript: \" and \' are one quote; a single-quoted value keeps its
        // quotes, as in HTML.
        {R"(<script>document.write("<a href=\"javascript:openWindow('help.asp')\">Help</a>");</script>)",
         {{"javascript:openWindow('help.asp')", "", 1}},
         {}},
        {R"(<script>document.write("<a href=\'s.htm\'>S</a>" + '<a href="' + url + '">U</a>');</script>)",
         {{"'s.htm'", "", 0}},
         {}},
        {R"(<script>el.innerHTML = `<a href="${base}/x.asp">x</a><a href="list.asp?p=${n}">`;</script>)",
         {{"list.asp", "p=", 0}},
         {}},
        {R"(<script>document.write("<a href=\"page.asp?id=<%=id%>\">");</script>)",
         {{"page.asp", "id=<%=id%>", 0}},
         {}},
        {"<%@ Language=JScript %>\n<% Response.Write('<form action=\"js.asp\" method=\"get\">'); %>",
         {},
         {{"js.asp", "", "", "", "get"}}},
        // A marker in code outside strings is a comparison, no tag: the
        // string's tag after it is read as received.
        {R"(<% If n<a Then Response.Write "<a href=""y.asp"">" Else x = n<form %>)", {{"y.asp", "", 0}}, {}},
        {R"(<script>for (i = 0; i<a.length; i++) s += "<a href=\"p.asp?i=" + i + "\">";</script>)",
         {{"p.asp", "i=", 0}},
         {}},
        {R"(<% Response.Write "<a href=""a.asp"">" <a href=""b.asp"">" %>)", {{"a.asp", "", 0}}, {}},
        // After "return" or "typeof" a "/" opens a regular expression: its
        // quote opens no string.
        {R"(<script>function ok(s) { return /^[^"]*$/.test(s) ? "<a href=\"r.asp\">" : ""; }
if (typeof /'/ == "object" && x.return / 2) document.write('<a href="t.asp">');</script>)",
         {{"r.asp", "", 0}, {"t.asp", "", 0}},
         {}},
        // Commented-out code keeps what it wrote; a comment's own text is text.
        {"<%\n' Response.Write \"<a href=\"\"old.asp\"\">\" : see <a href=\"doc.htm\">\n%>\n"
         "<script>// document.write(\"<a href=\\\"gone.asp\\\">\");\n</script>",
         {{"old.asp", "", 0}, {"doc.htm", "", 0}, {"gone.asp", "", 0}},
         {}},
        // HTML is read as written, also around code and in a page of text only.
        {"<% x = 1 %><a href=\"item.asp?id=<%=id%>\">i</a>", {{"item.asp", "id=<%=id%>", 0}}, {}},
        {"<p>\"Quoted <a href=\"x.asp\">x</a>\" and don't <a href=\"y.asp\">y</a></p>",
         {{"x.asp", "", 0}, {"y.asp", "", 0}},
         {}},
    });
}

// Values the reading before the page's language was followed stored for a
// link or a form (commit 7096099 stored these very values from these
// lines): read as this reading reads the page, each is the value the page
// gives now, and a value read so, read again, stays as it is.
TEST(ScannerEarlierValues, ReadAsThePageGivesThemNowAndOnceOnly) {
    zvtest::MessageRecorder quiet;
    struct Case {
        const char* page;
        std::vector<std::string> earlier;  // a link's target; a form's action and name
    };
    const Case cases[] = {
        // The literal part before the run-time part, in a script's own string.
        {R"p(<script>document.write('<a href="javascript:set_datetime('+dt.valueOf()+')">x</a>');</script>)p",
         {"javascript:set_datetime('+dt.valueOf()+')"}},
        {R"p(<script>st += '<A HREF="javascript:' + this.stObject + '.MoveDate(-1);">'</script>)p",
         {"javascript:' + this.stObject + '.MoveDate(-1);"}},
        // The quote or escape of the script's writing goes.
        {R"p(<% Response.Write "<a href=""Javascript:insertsmilie('" & code & "');"">x</a>" %>)p",
         {"\"Javascript:insertsmilie('"}},
        {R"p(<script>document.write('<a href=\"mailto:' + email + '\">');</script>)p", {"\\\"mailto:'"}},
        // A value the string ended before: the run time writes all of it.
        {R"p(<% response.Write "<form method=" & DblQt("post") & " name=" & DblQt("frmError") & " action=" & DblQt("/SendErrorReport.asp") & ">" %>)p",
         {"& DblQt(\"/SendErrorReport.asp\") &", "& DblQt(\"frmError\") &"}},
        // The blank after an unquoted value's string ended its value.
        {R"p(<% response.write "<a href=readmessage.asp?id=" & rs("id") & ">delete</a>" %>)p",
         {"readmessage.asp?id=\""}},
        // Shapes read so before.
        {R"p(<% Response.Write "<a href='x.asp?id=" & id & "'>" %>)p", {"'x.asp?id=\""}},
        {R"p(<script>document.write("<a href=\'s.htm\'>S</a>");</script>)p", {"\\'s.htm\\'"}},
        {R"p(<script>document.write('<a href="item.asp?id=' + id + '">');</script>)p",
         {"item.asp?id=' + id + '"}},
        {R"p(<% Response.Write "<a href=""topic.asp?TOPIC_ID="& rs("TOPIC_ID") & """>" %>)p",
         {R"("topic.asp?TOPIC_ID="& rs("TOPIC_ID") & "")"}},
        // Stored alike by both readings.
        {R"p(<a href="javascript:go('a'+b)">g</a>)p", {"javascript:go('a'+b)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const PageText page(c.page);
        std::vector<std::string> now;
        if (const auto links = FindHRefs(page, "t.asp"); !links.empty()) {
            now.push_back(links[0].href + (links[0].params.empty() ? "" : "?" + links[0].params));
        } else {
            const auto forms = FindPosts(page, "t.asp");
            ASSERT_EQ(forms.size(), 1u);
            now = {forms[0].action, forms[0].name};
        }
        ASSERT_EQ(now.size(), c.earlier.size());
        for (size_t i = 0; i < now.size(); ++i) {
            std::string read = c.earlier[i], again;
            TagValueAsReadNow(c.earlier[i], read);
            EXPECT_EQ(read, now[i]) << c.earlier[i];
            EXPECT_FALSE(TagValueAsReadNow(read, again)) << read << " read again gives " << again;
        }
    }
}

// A string that opens a tag and leaves it to the next string, or to the
// run time, writes no tag of its own: every tag after it on the line is
// read, one shape a line, in JavaScript and in VBScript strings. A tag
// still closes on its line or is none.
TEST(ScannerLinks, ATagAStringLeavesOpenHidesNoLaterTag) {
    ExpectTags({
        // JavaScript: left to the next string of a list, of a call, of a statement.
        {R"(<script>var x=['<a id="q" class="b"','>x</a>','<a id="c" href="#c"></a>'];</script>)",
         {{"#c", "", 0}},
         {}},
        {R"(<script>w("<a href=\"open.asp\" "); w("<a href=\"next.asp\">N</a>");</script>)",
         {{"next.asp", "", 0}},
         {}},
        {R"(<script>h='<a class="m" ';h+='>M</a>';h+='<a href="m.htm">';</script>)", {{"m.htm", "", 0}}, {}},
        {R"(<script>s = '<a href="' + u + '"', t = '<a href="t.htm">';</script>)", {{"t.htm", "", 0}}, {}},
        {R"(<script>s = `<a href="${u}"` // the rest below
</script><script>f(`<a class="x"`, `<a href="tpl.htm">`);</script>)",
         {{"tpl.htm", "", 0}},
         {}},
        {R"(<script>var f=['<form name="f"','>','<form action="go.asp" method="post">'];</script>)",
         {},
         {{"go.asp", "", "", "", "post"}}},
        // JScript in server blocks: the block ends the string's statement.
        {"<%@ Language=JScript %>\n<% Response.Write('<a class=\"j\" ') %><a href=\"after.asp\">A</a>",
         {{"after.asp", "", 0}},
         {}},
        // VBScript: left open at ":", at "%>", at the end of the call, to Chr(34).
        {R"(<% Response.Write "<a class=""x"" " : Response.Write "<a href=""v.asp"">V</a>" %>)",
         {{"v.asp", "", 0}},
         {}},
        {R"(<% Response.Write "<a class=""x"" " %><a href="h.asp">H</a>)", {{"h.asp", "", 0}}, {}},
        {R"(<% s = "<a href=""" & u & """ " : t = "<a href=""w.asp"">" %>)", {{"w.asp", "", 0}}, {}},
        {R"(<% Response.Write("<form id=""i"" ") : Response.Write("<form action=""f.asp"">") %>)",
         {},
         {{"f.asp", "", "", "", ""}}},
        {R"(<% Response.Write "<a href=" & Chr(34) & "k.asp" & Chr(34) : Response.Write "<a href=""l.asp"">" %>)",
         {{"l.asp", "", 0}},
         {}},
        // Left open to the next line: no tag, nothing read on from it.
        {"<script>document.write(\"<a href=\\\"late.asp\\\" \" +\n\">L</a>\");</script>", {}, {}},
        {"<%\nResponse.Write \"<a href=\"\"cont.asp\"\" \" & _\n\">C</a>\"\n%>", {}, {}},
    });
}

// A small classic-ASP site made for this test (a forum writing its HTML
// with Response.Write, a CMS with run-time targets and JavaScript strings, a
// JSON class, a page of prose about redirects, a Windows-1252 page, a script
// file of generators and defaults): every row it gives, page by page, in
// the order found: procedures, redirects, forms, links.
TEST(ScannerSite, AHandMadeClassicSiteGivesWhatItsPagesSay) {
    zvtest::MessageRecorder quiet;
    const std::filesystem::path root = std::filesystem::path(ZV_FIXTURES_DIR) / "classicsite";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> rows;
    for (const auto& f : files) {
        PageText page;
        long number = 0;
        std::string error;
        ASSERT_TRUE(ReadPageText(f.string(), page, number, error)) << f << ": " << error;
        const PageElements el = AnalysePageText(page, f.string());
        const std::string file = std::filesystem::relative(f, root).generic_string() + ": ";
        for (const auto& p : el.procedures) {
            std::string list;
            for (const auto& a : p.params) list += (list.empty() ? "" : " | ") + a;
            rows.push_back(file + (p.isFunction ? "Function " : "Sub ") + p.name + "(" + list + ")");
        }
        for (const auto& r : el.redirects) rows.push_back(file + "redirect " + r.target + " ? " + r.params);
        for (const auto& form : el.posts)
            rows.push_back(file + "form " + form.action + " ? " + form.params + " | " + form.name + " | " +
                           form.id + " | " + form.method);
        for (const auto& h : el.hrefs)
            rows.push_back(file + "link " + h.href + " ? " + h.params + (h.type ? " (script)" : ""));
    }
    const std::vector<std::string> expected = {
        "cms/admin.asp: Sub SaveItem(id)",
        "cms/admin.asp: Sub DeleteItem(id)",
        "cms/admin.asp: Sub ShowEditor(id)",
        "cms/admin.asp: redirect \"login.asp?ret=\" & Server.URLEncode(\"admin.asp\") ? ",
        "cms/admin.asp: redirect list.asp ? msg=saved",
        "cms/admin.asp: redirect \"list.asp?msg=deleted\" ? ",
        "cms/admin.asp: redirect \"list.asp\" ? ",
        "cms/admin.asp: redirect \"list.asp\" ? ",
        "cms/admin.asp: form admin.asp ?  | editor |  | post",
        "cms/admin.asp: link list.asp ? ",
        "cms/page.asp: Sub WritePager()",
        "cms/page.asp: Function MenuItem(sLink | sTitle)",
        "cms/page.asp: Function EditLink(nId)",
        "cms/page.asp: Function toggle(id)",
        "cms/page.asp: Function shareLinks(url | title)",
        "cms/page.asp: form <%= URL %> ?  | search |  | get",
        "cms/page.asp: form  ?  |  | editform | post",
        "cms/page.asp: link edit.asp ? id=",
        "cms/page.asp: link javascript:toggle('menu') ?  (script)",
        "cms/page.asp: link https://twitter.com/share ? url=",
        "cms/page.asp: link mailto: ? subject=",
        "cms/page.asp: link sitemap.asp ? ",
        "cms/uebersicht.asp: Sub Gr\xC3\xBC\xC3\x9F\x65(strName)",
        "cms/uebersicht.asp: Function Eintr\xC3\xA4ge(nKategorie | ByVal strSortierung)",
        "cms/uebersicht.asp: Function Gr\xC3\xB6\xC3\x9F\x65()",
        "cms/uebersicht.asp: link \xC3\xBC\x62\x65rsicht.asp ? seite=",
        "cms/uebersicht.asp: link kontakt.asp ? ",
        "forum/default.asp: Function openWindow(url)",
        "forum/default.asp: Function openWindow2(url)",
        "forum/default.asp: Function jumpTo(s)",
        "forum/default.asp: redirect \"default.asp\" ? ",
        "forum/default.asp: redirect \"admin_home.asp\" ? ",
        "forum/default.asp: form search.asp ? mode=DoIt | SearchForm |  | post",
        "forum/default.asp: form default.asp ?  | Jump |  | get",
        "forum/default.asp: link default.asp ? ",
        "forum/default.asp: link search.asp ? ",
        "forum/default.asp: link faq.asp ? ",
        "forum/default.asp: link forum.asp ? FORUM_ID=",
        "forum/default.asp: link post.asp ? method=Topic&FORUM_ID=",
        "forum/default.asp: link members.asp ? ",
        "forum/default.asp: link javascript:openWindow('pop_help.asp') ?  (script)",
        "forum/default.asp: link http://example.org/ ? ",
        "forum/post.asp: Sub ShowForm(strAction | strTitle)",
        "forum/post.asp: Sub ShowPreview(ByVal strText | ByRef blnShown)",
        "forum/post.asp: Function submitonce(theform)",
        "forum/post.asp: Function openWindow3(url)",
        "forum/post.asp: Function AddText(text)",
        "forum/post.asp: redirect default.asp ? msg=nomethod",
        "forum/post.asp: form  ?  | PostTopic |  | post",
        "forum/post.asp: form post_info.asp ? mode=quick | Quick |  | post",
        "forum/post.asp: link javascript:openWindow3('pop_preview.asp') ?  (script)",
        "forum/post.asp: link topic.asp ? TOPIC_ID=",
        "inc/config.asp: Function ChkString(pString | fField_Type)",
        "inc/config.asp: Function doublenum(fNum)",
        "inc/config.asp: Sub ShowError(strMsg)",
        "inc/config.asp: Sub RequireLogin()",
        "inc/config.asp: Function IsAdmin()",
        "inc/config.asp: redirect \"../login.asp?target=\" & "
        "Server.URLEncode(Request.ServerVariables(\"SCRIPT_NAME\")) ? ",
        "js/app.js: Function idGenerator(start = 1)",
        "js/app.js: Function pages(list | size = 10)",
        "js/app.js: Function fetchPage(url | options = { method: 'GET', cache: 'no-cache' } | ...handlers)",
        "js/app.js: Function extend(target | ...sources)",
        "js/app.js: Function formatDate(d | pattern = \"dd.mm.yyyy\" | locale = navigator.language || "
        "'de-DE')",
        "js/app.js: Function gr\xC3\xBC\xC3\x9F\x65(name | ort = `Z\xC3\xBCrich, ${land}`)",
        "js/app.js: Function renderLink(item)",
        "js/app.js: Function menu()",
        "js/app.js: link item.asp ? id=",
        "js/app.js: link default.asp ? ",
        "js/app.js: link 'help.htm' ? ",
        "js/app.js: link #c ? ",
        "js/app.js: link top.htm ? ",
        "lib/json.asp: Sub Class_Initialize()",
        "lib/json.asp: Function Clone()",
        "lib/json.asp: Function Serialize()",
        "lib/json.asp: Function deserialize()",
        "lib/json.asp: Function Value(ByVal prop)",
        "lib/json.asp: Function parseValue(ByRef str | ByRef pos | ByVal strict)",
        "lib/json.asp: Function JSONredirect(url | ByVal status)",
        "lib/json.asp: redirect url ? ",
        "lib/readme.asp: Function goTo(url)",
        "lib/readme.asp: link default.asp ? ",
        "lib/readme.asp: link 'changes.htm' ? ",
    };
    EXPECT_EQ(rows, expected);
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
    for (int i = 0; i < 50000; ++i) line += "<!--#include file=\"a\" ";
    // A server block opens also after the unclosed "<!--", and stays open
    // for the chain.
    line += "<%";
    for (int i = 0; i < 50000; ++i) line += " Response.Redirect x :";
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

    // Lines of many elements that each would search the rest of the line:
    // keywords that declare nothing (tabs before them, so each one's place
    // in the joined line moves), HTML comments and script elements with no
    // server block after them, a block comment around many server blocks,
    // and many "-->" in code after a long indent.
    std::string many = "<% x = 1 %>\n<script>";
    for (int i = 0; i < 100000; ++i) many += "\tvar f = function (x) {};";
    many += "\tfunction last(a) {}\n" + std::string(100000, ' ');
    for (int i = 0; i < 100000; ++i) many += "while (i-->0) ;";
    many += "\n</script>\n";
    for (int i = 0; i < 100000; ++i) many += "<!-- c --><script>x()</script>";
    many += "<a href=\"after.asp\">\n<script>/* ";
    for (int i = 0; i < 100000; ++i) many += "<%=a%> ";
    many += "*/ document.write(\"<a href=\\\"js.asp\\\">\")</script>\n";
    el = AnalysePageText(PageText(many), "many.asp");
    EXPECT_EQ(el.procedures, (std::vector<ProcedureElement>{{"last", true, {"a"}}}));
    EXPECT_EQ(el.hrefs, (std::vector<HRefElement>{{"after.asp", "", 0}, {"js.asp", "", 0}}));

    // Long values come out as if they had been copied whole and then cut.
    const std::string longer = "<%\nResponse.Redirect " + std::string(5000, 'y') +
                               "\n%>\n<!--#include file=\"" + std::string(5000, 'z') +
                               "\"-->\n<%\nResponse.Redirect(\"a.asp?" + std::string(5000, 'q') + "\")\n%>";
    el = AnalysePageText(PageText(longer), "long2.asp");
    ASSERT_EQ(el.redirects.size(), 2u);
    EXPECT_EQ(el.redirects[0].target, std::string(251, 'y') + "...");
    EXPECT_EQ(el.redirects[1].target, "a.asp");
    EXPECT_EQ(el.redirects[1].params, std::string(252, 'q') + "...");
    ASSERT_EQ(el.includes.size(), 1u);
    EXPECT_EQ(el.includes[0].path, std::string(252, 'z') + "...");
}

// A line of many thousand markers of every kind, in code, strings and a
// comment's strings: what each kind knows of the line (where its next tag
// may begin, after a tag closed or left open by its string, where a
// comment's strings stand) holds for the whole line, however many markers
// come before.
TEST(ScannerText, ALineOfThousandsOfMarkersGivesEveryElement) {
    zvtest::MessageRecorder quiet;
    const int n = 6000;
    std::string script = "<script>";
    for (int i = 0; i < 2 * n; ++i) {
        const std::string k = std::to_string(i);
        script += "if (n<a) w(\"<a href=\\\"s" + k + ".asp\\\">\", '<form action=\"f" + k + ".asp\">'); ";
        if (i == n - 1) script += "w(\"<a href=\\\"open.asp\\\" \"); ";  // left open: no tag, hides none
    }
    script += "</script>\n<%\n'";
    for (int i = 0; i < n; ++i)
        script += " Response.Write \"<a href=\"\"c" + std::to_string(i) + ".asp\"\">\" : Response.Redirect x";
    script += "\nResponse.Redirect \"end.asp\"\n%>\n";
    const PageElements el = AnalysePageText(PageText(script), "many.asp");
    ASSERT_EQ(el.hrefs.size(), 3u * n);
    EXPECT_EQ(el.hrefs[n - 1].href, "s" + std::to_string(n - 1) + ".asp");
    EXPECT_EQ(el.hrefs[n].href, "s" + std::to_string(n) + ".asp");
    EXPECT_EQ(el.hrefs[2 * n].href, "c0.asp");
    EXPECT_EQ(el.hrefs.back().href, "c" + std::to_string(n - 1) + ".asp");
    ASSERT_EQ(el.posts.size(), 2u * n);
    EXPECT_EQ(el.posts.back().action, "f" + std::to_string(2 * n - 1) + ".asp");
    EXPECT_EQ(el.redirects, (std::vector<RedirectElement>{{"\"end.asp\"", ""}}));
    for (const HRefElement& h : el.hrefs) ASSERT_EQ(h.href.find('"'), std::string::npos) << h.href;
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
    auto count = [&](const std::string& what) { return zvtest::Occurrences(log, what); };
    EXPECT_EQ(count("(broken.asp)"), 21u);  // twenty entries and the note that more were left out
    EXPECT_EQ(count("Further skipped entries of this file are not logged."), 1u);
    EXPECT_EQ(count("(other.asp)"), 1u);  // the next file is logged again
}
