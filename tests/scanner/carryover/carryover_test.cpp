// The rescan carry-over on scans written straight into a project database:
// which earlier row each new row takes its texts from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/scanner/scanrun.h"
#include "app/store/progress.h"
#include "app/store/projectfile/scanstate.h"
#include "tests/scanner/projectfixture.h"

namespace {

namespace fs = std::filesystem;

class CarryOverTest : public zvtest::ScanTest {
protected:
    // A scan with its root; returns the scan's key, the root's in `root`.
    long Scan(long& root) {
        const long s = AddSite();
        root = AddRow(s, 0, 0, "", "p", true);
        return s;
    }
    void Describe(const std::string& table, long id, const std::string& text) {
        cn_.Execute("UPDATE " + table + " SET Description=? WHERE PKID=?", {text, id});
    }
    long Link(long site, long file, const db::Value& href, const db::Value& params,
              const std::string& text = "") {
        cn_.Execute(
            "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams, ShortDescription, "
            "Description) VALUES (?, ?, ?, ?, '', ?)",
            {site, file, href, params, text});
        return static_cast<long>(cn_.LastInsertId());
    }
    long Procedure(long site, long file, const std::string& name, const std::string& text = "") {
        cn_.Execute(
            "INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureType, ProcedureName, "
            "Description) VALUES (?, ?, 'Sub', ?, ?)",
            {site, file, name, text});
        return static_cast<long>(cn_.LastInsertId());
    }
    long Parameter(long site, long procedure, const std::string& name, const std::string& text = "") {
        cn_.Execute(
            "INSERT INTO FileProcedureParams (SiteID, tblFileProceduresID, Parametername, Description) "
            "VALUES (?, ?, ?, ?)",
            {site, procedure, name, text});
        return static_cast<long>(cn_.LastInsertId());
    }
    // An include directive of a file, with the text an earlier version let
    // the user give it (the table has no short description).
    long Include(long site, long file, const std::string& path, const std::string& text = "") {
        cn_.Execute(
            "INSERT INTO FileIncludes (SiteID, tblFileStructureID, IncludeFileID, RelationalURL, "
            "Description) VALUES (?, ?, 0, ?, ?)",
            {site, file, path, text});
        return static_cast<long>(cn_.LastInsertId());
    }
    std::string TextOf(const std::string& table, long id) {
        return Text("SELECT COALESCE(Description, '') FROM " + table + " WHERE PKID=?", {id});
    }
    bool Carry(long site, const std::vector<long>& earlier) {
        return modFileAnalysis::UpdateDescriptions(cn_, site, earlier, progress_);
    }
    // A whole run over the test's site (a new project, its documentation
    // folder one of its own, or a rescan of it); the project is open on cn_
    // again after, at its newest scan.
    bool Run(bool create) {
        cn_.Close();
        if (docFolder_.empty()) docFolder_ = runDocs_.Mkdir("docs");
        std::string docFolder = docFolder_, root = site_.Path();
        const bool ok = create ? modScanRun::CreateProject(progress_, project_, "Proj", docFolder, root, {})
                               : modScanRun::RescanProject(progress_, project_, "Proj", docFolder, root, {});
        project_.Open(cn_);
        return ok;
    }

    // Whether the log names a described row of scan `from` left behind by
    // scan `to`: its kind, values and file (`what`), then its row.
    static bool NamesLeftBehind(const std::string& log, const std::string& what, long from, long to) {
        const std::string head = "The texts of the " + what + " (";
        const std::string tail = ") stay in scan " + std::to_string(from) + ": scan " + std::to_string(to) +
                                 " has nothing that matches it.\n";
        for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
            const size_t row = at + head.size(), end = log.find('\n', row);
            const std::string rest = log.substr(row, end + 1 - row);  // "FileHRefs row 12" and the tail
            if (rest.size() > tail.size() &&
                rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0 &&
                rest.find(" row ") != std::string::npos)
                return true;
        }
        return false;
    }

    store::NullProgress progress_;
    zvtest::TempDir runDocs_;
    std::string docFolder_;
};

// Alike links of one file, earlier and new, and the texts the new ones end
// with, in the order found. Null stands apart from the empty text.
TEST_F(CarryOverTest, AlikeLinksOfAFileEachTakeTheirOwnEarlierText) {
    struct Old {
        const char* href;
        const char* params;  // nullptr: Null
        const char* text;
    };
    struct New {
        const char* href;
        const char* params;
    };
    struct Case {
        const char* name;
        std::vector<Old> earlier;
        std::vector<New> fresh;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"alike pair in the order found",
         {{"a", "", "1"}, {"a", "", "2"}, {"a", "", "3"}},
         {{"a", ""}, {"a", ""}, {"a", ""}},
         {"1", "2", "3"}},
        {"fewer new: described first",
         {{"a", "", ""}, {"a", "", "2"}, {"a", "", "3"}},
         {{"a", ""}, {"a", ""}},
         {"2", "3"}},
        {"more new: the one left over takes a described one",
         {{"a", "", ""}, {"a", "", "2"}},
         {{"a", ""}, {"a", ""}, {"a", ""}},
         {"", "2", "2"}},
        {"exact letters before any case",
         {{"A", "", "1"}, {"a", "", "2"}},
         {{"a", ""}, {"A", ""}},
         {"2", "1"}},
        {"a name found again in its exact letters pairs there",
         {{"Ab", "", "1"}, {"aB", "", "2"}},
         {{"AB", ""}, {"Ab", ""}},
         {"2", "1"}},
        {"a change of case alone keeps the text", {{"Page.htm", "", "1"}}, {{"page.HTM", ""}}, {"1"}},
        {"exact group first, then the others in any case",
         {{"A", "", "1"}, {"a", "", "2"}},
         {{"a", ""}, {"a", ""}, {"A", ""}},
         {"2", "1", "1"}},
        {"Null parameters are not empty ones",
         {{"a", nullptr, "1"}, {"a", "", "2"}},
         {{"a", ""}, {"a", nullptr}},
         {"2", "1"}},
        {"parameters must match too",
         {{"a", "x=1", "1"}, {"a", "x=2", "2"}},
         {{"a", "x=2"}, {"a", "x=3"}},
         {"2", ""}},
        {"other targets are left alone",
         {{"b", "", "1"}, {"a", "", "2"}, {"c", "", "3"}},
         {{"c", ""}, {"d", ""}, {"a", ""}},
         {"3", "", "2"}},
    };
    for (const Case& c : cases) {
        long root = 0;
        const long s1 = Scan(root);
        const long f1 = AddRow(s1, root, 1, "", "nav.htm", false);
        for (const Old& o : c.earlier)
            Link(s1, f1, o.href, o.params ? db::Value(o.params) : db::Value(), o.text);
        const long s2 = Scan(root);
        const long f2 = AddRow(s2, root, 1, "", "nav.htm", false);
        std::vector<long> ids;
        for (const New& n : c.fresh)
            ids.push_back(Link(s2, f2, n.href, n.params ? db::Value(n.params) : db::Value()));
        ASSERT_TRUE(Carry(s2, {s1})) << c.name << "\n" << Log();
        std::vector<std::string> got;
        for (long id : ids) got.push_back(TextOf("FileHRefs", id));
        EXPECT_EQ(got, c.texts) << c.name;
    }
}

// Values an earlier version stored from inside script strings (a link's or
// form's values with the string's quotes) and redirect targets with the
// rest of their line: each new row, read as the page means it, takes the
// text of the row it was.
TEST_F(CarryOverTest, ValuesReadAsThePageMeansThemKeepTheirTexts) {
    struct Case {
        const char* table;
        std::vector<std::string> earlier;  // the keys as stored before
        std::vector<std::string> fresh;    // and now
        bool carried;
    };
    const std::vector<Case> cases = {
        {"FileHRefs", {"\"default.asp\"", ""}, {"default.asp", ""}, true},
        {"FileHRefs", {"\"forum.asp", "FORUM_ID="}, {"forum.asp", "FORUM_ID="}, true},
        {"FileHRefs", {"\"topic.asp", "id=1\""}, {"topic.asp", "id=1"}, true},
        {"FileHRefs", {"\"page.asp", "id=1\"\""}, {"page.asp", "id=1"}, true},
        {"FilePosts", {"", "", "\"save.asp\"\""}, {"", "", "save.asp"}, true},
        {"FileHRefs", {"\\\"javascript:go()\\\"", ""}, {"javascript:go()", ""}, true},
        {"FileHRefs", {"\\'s.htm\\'", ""}, {"'s.htm'", ""}, true},
        {"FileHRefs", {"'b.asp'", ""}, {"'b.asp'", ""}, true},  // a single-quoted value is as it was
        {"FileHRefs", {"\"a.asp\"", ""}, {"b.asp", ""}, false},
        {"FilePosts", {"", "\"f1\"", "\"active.asp\""}, {"", "f1", "active.asp"}, true},
        {"FilePosts", {"\"i\"", "", "\"save.asp"}, {"i", "", "save.asp"}, true},
        {"FilePosts", {"", "\"f1\"", "\"active.asp\""}, {"", "f2", "active.asp"}, false},
        // A form whose earlier values ran on into the script pairs with the
        // form at its place (here the only one), whatever it holds now.
        {"FilePosts", {"", "& DblQt(\"f\") &", "& DblQt(\"/a.asp\") &"}, {"", "frmA", "/a.asp"}, true},
        {"FilePosts", {"", "f1", "& DblQt(\"/a.asp\") &"}, {"", "f2", "/b.asp"}, true},
        {"FileRedirects", {"\"default.asp\" %>"}, {"\"default.asp\""}, true},
        {"FileRedirects", {"\"next.asp\" : Response.End"}, {"\"next.asp\""}, true},
        {"FileRedirects", {"\"a.asp\" End If %>"}, {"\"a.asp\""}, true},
        {"FileRedirects", {"sUrl ' back"}, {"sUrl"}, true},
        {"FileRedirects", {"a.asp\" & qs"}, {"a.asp"}, true},
        {"FileRedirects", {"sUrl & \"?x=1\""}, {"sUrl & \"?x=1\""}, true},
        // A JScript page's statement ends at ";" or a "//" comment.
        {"FileRedirects", {"(sUrl); %>"}, {"(sUrl)"}, true},
        {"FileRedirects", {"(sUrl + \"?x=1\") // back"}, {"(sUrl + \"?x=1\")"}, true},
        {"FileRedirects", {"\"a.asp\" %>"}, {"\"b.asp\""}, false},
        // The script after the value's string, with or without a blank.
        {"FileHRefs",
         {"\"topic.asp", "TOPIC_ID=\"& rs(\"TOPIC_ID\") & \"\""},
         {"topic.asp", "TOPIC_ID="},
         true},
        {"FileHRefs", {"item.asp", "id=' + id + '"}, {"item.asp", "id="}, true},
        {"FileHRefs", {"item.asp", "id=${item.id}"}, {"item.asp", "id="}, true},
        {"FileHRefs", {"'x.asp", "id=\""}, {"'x.asp", "id="}, true},
        {"FilePosts", {"", "f", "'+C+'"}, {"", "f", ""}, true},
        {"FilePosts", {"", "'\" & sName & \"'", "save.asp"}, {"", "", "save.asp"}, true},
        {"FileHRefs",
         {"\"topic.asp", "TOPIC_ID=\"& rs(\"TOPIC_ID\") & \"\""},
         {"topic.asp", "FORUM_ID="},
         false},
        // JavaScript escapes.
        {"FileHRefs", {"\\\"mailto\\:$1\\\"", ""}, {"mailto:$1", ""}, true},
        {"FileHRefs", {"http:\\/\\/example.com\\/", ""}, {"http://example.com/", ""}, true},
        {"FileHRefs", {"\\\"mailto\\:$1\\\"", ""}, {"mailto:$2", ""}, false},
        // Values both readings store alike pair as they are.
        {"FileHRefs", {"javascript:go('a'+b)", ""}, {"javascript:go('a'+b)", ""}, true},
        {"FileHRefs", {"javascript:go('a'+b)", ""}, {"javascript:go('c'+b)", ""}, false},
        {"FileHRefs", {"..\\img\\a.gif", ""}, {"..\\img\\a.gif", ""}, true},
        // A target an earlier version cut out of the first ("...") of the line.
        {"FileRedirects", {"TOPIC_ID"}, {"\"topic.asp?TOPIC_ID=\" & Request(\"TOPIC_ID\")"}, true},
        {"FileRedirects", {"admin.asp"}, {"\"login.asp?ret=\" & Server.URLEncode(\"admin.asp\")"}, true},
        {"FileRedirects", {")"}, {"(sPage + \"?x=\" + escape(\" )\"))"}, true},
        {"FileRedirects", {"TOPIC_ID"}, {"\"topic.asp?TOPIC_ID=\" & Request(\"FORUM_ID\")"}, false},
    };
    auto insert = [&](const Case& c, long site, long file, const std::vector<std::string>& keys,
                      const std::string& text) {
        const std::string table = c.table;
        const bool link = table == "FileHRefs", form = table == "FilePosts";
        const std::string columns = link   ? "HRef, HRefParams"
                                    : form ? "FormID, FormName, RelationalURL"
                                           : "RelationalURL";
        const std::string keyValues = link ? "?3, ?4" : form ? "?3, ?4, ?5" : "?3";
        auto key = [&keys](size_t i) { return i < keys.size() ? keys[i] : std::string(); };
        cn_.Execute("INSERT INTO " + table + " (SiteID, tblFileStructureID, ShortDescription, Description, " +
                        columns + ") VALUES (?1, ?2, '', ?6, " + keyValues + ")",
                    {site, file, key(0), key(1), key(2), text});
        return static_cast<long>(cn_.LastInsertId());
    };
    for (const Case& c : cases) {
        long root = 0;
        const long s1 = Scan(root);
        const long f1 = AddRow(s1, root, 1, "", "forum.asp", false);
        insert(c, s1, f1, c.earlier, "described");
        const long s2 = Scan(root);
        const long f2 = AddRow(s2, root, 1, "", "forum.asp", false);
        const long id = insert(c, s2, f2, c.fresh, "");
        ASSERT_TRUE(Carry(s2, {s1})) << c.table << " " << c.earlier[0] << "\n" << Log();
        EXPECT_EQ(TextOf(c.table, id), c.carried ? "described" : "") << c.table << " " << c.earlier[0];
    }
}

// Parameters an earlier version cut at every comma up to the first ")"
// after the first one: a one-line function's code became parameters, a
// default's expression was cut in pieces. Each procedure's list is read as
// now: a parameter pairs by its value read up to the declaration's ")", and
// where that does not tell (a default cut short, a string's comma) by the
// name it declares, in its place in the list first. A value stored alike by
// both pairs only as it is.
TEST_F(CarryOverTest, EarlierParameterListsPairAsTheListIsReadNow) {
    struct Old {
        const char* name;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Old> earlier;
        std::vector<std::string> fresh;
        std::vector<std::string> texts;  // of the new ones, in their order
    };
    const std::vector<Case> cases = {
        {"the code after a one-line function's list",
         {{"url) { popupWin = window.open(url", "1"},
          {"'new_page'", "2"},
          {"'width=400", "3"},
          {"height=400'", "4"}},
         {"url"},
         {"1"}},
        {"VBScript after a colon",
         {{"s) : Q = Replace(s", "1"}, {"\"'\"", "2"}, {"\"''\"", "3"}},
         {"s"},
         {"1"}},
        {"a default cut at its comma",
         {{"a", "1"}, {"b = g(1", "2"}, {"2", "3"}},
         {"a", "b = g(1, 2)", "...rest"},
         {"1", "2", ""}},
        {"a default cut at its own \")\"", {{"a", "1"}, {"b = g(1", "2"}}, {"a", "b = g(1)"}, {"1", "2"}},
        {"a string's comma", {{"s = \"a", "1"}, {"b\"", "2"}, {"t", "3"}}, {"s = \"a, b\"", "t"}, {"1", "3"}},
        {"names that tell win over places", {{"a", "1"}, {"b", "2"}}, {"b", "a"}, {"2", "1"}},
        {"a renamed parameter takes nothing", {{"id", "1"}, {"sName", "2"}}, {"nId", "sName"}, {"", "2"}},
        {"the name of a reread one tells, in its place or not",
         {{"x = f(1", "1"}, {"2", ""}},
         {"y", "x = f(1, 2)"},
         {"", "1"}},
        {"a reread one of another name takes nothing", {{"x = f(1", "1"}, {"2", ""}}, {"y = f(1, 2)"}, {""}},
    };
    for (const Case& c : cases) {
        long root = 0;
        const long s1 = Scan(root);
        const long f1 = AddRow(s1, root, 1, "", "page.asp", false);
        const long p1 = Procedure(s1, f1, "Show");
        for (const Old& o : c.earlier) Parameter(s1, p1, o.name, o.text);
        const long s2 = Scan(root);
        const long f2 = AddRow(s2, root, 1, "", "page.asp", false);
        const long p2 = Procedure(s2, f2, "Show");
        std::vector<long> ids;
        for (const std::string& n : c.fresh) ids.push_back(Parameter(s2, p2, n));
        ASSERT_TRUE(Carry(s2, {s1})) << c.name << "\n" << Log();
        std::vector<std::string> got;
        for (long id : ids) got.push_back(TextOf("FileProcedureParams", id));
        EXPECT_EQ(got, c.texts) << c.name;
    }
}

// Described rows with nothing to match in the new scan, whether their own
// element is gone or the file or procedure they belong to: each is named
// once in the log; what carried over is not.
TEST_F(CarryOverTest, EachDescribedRowLeftBehindIsNamedInTheLog) {
    long root = 0;
    const long s1 = Scan(root);
    const long gone = AddRow(s1, root, 1, "", "gone.asp", false);
    Describe("FileStructure", gone, "a page taken away");
    Link(s1, gone, "a.asp", "", "a link on it");
    const long page1 = AddRow(s1, root, 1, "", "page.asp", false);
    Link(s1, page1, "kept.asp", "", "kept");
    Link(s1, page1, "old.asp", "x=1", "changed");
    const long renamed = Procedure(s1, page1, "Old", "renamed");
    Parameter(s1, renamed, "id", "its parameter");
    const long kept = Procedure(s1, page1, "Kept");
    Parameter(s1, kept, "a", "kept too");
    Parameter(s1, kept, "b", "dropped");
    Include(s1, gone, "inc/menu.asp", "an include of it");
    Include(s1, page1, "inc/head.asp", "the head");
    Include(s1, page1, "inc/old.asp", "an include taken away");

    const long s2 = Scan(root);
    const long page2 = AddRow(s2, root, 1, "", "page.asp", false);
    const long keptLink = Link(s2, page2, "kept.asp", "");
    Link(s2, page2, "old.asp", "x=2");
    Procedure(s2, page2, "New");
    const long kept2 = Procedure(s2, page2, "Kept");
    const long a = Parameter(s2, kept2, "a");
    Include(s2, page2, "inc/new.asp");
    const long head = Include(s2, page2, "INC/Head.asp");
    ASSERT_TRUE(Carry(s2, {s1})) << Log();
    EXPECT_EQ(TextOf("FileHRefs", keptLink), "kept");
    EXPECT_EQ(TextOf("FileProcedureParams", a), "kept too");
    EXPECT_EQ(TextOf("FileIncludes", head), "the head");

    const std::string log = Log();
    std::vector<std::string> named;  // each without its row
    for (size_t p = log.find("The texts of the "); p != std::string::npos;
         p = log.find("The texts of the ", p + 1))
        named.push_back(log.substr(p + 17, log.rfind(" (", log.find(" stay in scan ", p)) - p - 17));
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{
                         R"(file "gone.asp")",
                         R"(include "inc/menu.asp" of "gone.asp")",
                         R"(include "inc/old.asp" of "page.asp")",
                         R"(link "a.asp" of "gone.asp")",
                         R"(link "old.asp?x=1" of "page.asp")",
                         R"(parameter "b" of "Sub Kept" of "page.asp")",
                         R"(parameter "id" of "Sub Old" of "page.asp")",
                         R"(procedure "Sub Old" of "page.asp")",
                     }))
        << log;
    EXPECT_NE(log.find("The texts of the file \"gone.asp\" (FileStructure row " + std::to_string(gone) +
                       ") stay in scan " + std::to_string(s1) + ": scan " + std::to_string(s2) +
                       " has nothing that matches it.\n"),
              std::string::npos)
        << log;
}

// The earlier scan's root is its own root folder whatever one value of its
// row holds: its text goes to the new scan's root.
TEST_F(CarryOverTest, TheRootKeepsItsTextWhateverOneValueOfTheEarlierRootsRowHolds) {
    for (const char* damage : {"ParentID='abc'", "ParentID=-1", "FolderLevel=7", "IsFolder='yes'"}) {
        SCOPED_TRACE(damage);
        long root1 = 0, root2 = 0;
        const long s1 = Scan(root1);
        Describe("FileStructure", root1, "the site");
        cn_.Execute(std::string("UPDATE FileStructure SET ") + damage + " WHERE PKID=?", {root1});
        const long s2 = Scan(root2);
        ASSERT_TRUE(Carry(s2, {s1}));
        EXPECT_EQ(TextOf("FileStructure", root2), "the site");
    }
}

// Scan 1 holds everything; scan 2 lacks the folder "sub" (it could not be
// read) and the user rewrote one text and cleared another there; scan 3
// holds everything again.
class NewestEarlierScanTest : public CarryOverTest {
protected:
    struct Ids {
        long site = 0, root = 0, sub = 0, page = 0, link = 0, proc = 0, param = 0, index = 0, calc = 0;
    };
    Ids Build(int scan) {
        Ids i;
        i.site = Scan(i.root);
        const std::string t = std::to_string(scan) + ":";
        const bool texts = scan < 3;
        if (scan != 2) {
            i.sub = AddRow(i.site, i.root, 1, "", "sub", true);
            i.page = AddRow(i.site, i.sub, 2, "sub\\", "page.asp", false);
            i.link = Link(i.site, i.page, "other.asp", "", texts ? t + "link" : "");
            i.proc = Procedure(i.site, i.page, "Show", texts ? t + "proc" : "");
            i.param = Parameter(i.site, i.proc, "id", texts ? t + "param" : "");
            if (texts) {
                Describe("FileStructure", i.sub, t + "sub");
                Describe("FileStructure", i.page, t + "page");
            }
        }
        i.index = AddRow(i.site, i.root, 1, "", "index.asp", false);
        i.calc = Procedure(i.site, i.index, "Calc", scan == 1 ? t + "calc" : "");  // cleared in scan 2
        if (texts) Describe("FileStructure", i.index, t + "index");
        return i;
    }
};

TEST_F(NewestEarlierScanTest, AFolderMissingFromOneScanGetsItsTextsBackAndNewerEditsWin) {
    const Ids s1 = Build(1), s2 = Build(2), s3 = Build(3);
    ASSERT_TRUE(Carry(s3.site, {s2.site, s1.site})) << Log();
    EXPECT_EQ(TextOf("FileStructure", s3.sub), "1:sub");
    EXPECT_EQ(TextOf("FileStructure", s3.page), "1:page");
    EXPECT_EQ(TextOf("FileHRefs", s3.link), "1:link");
    EXPECT_EQ(TextOf("FileProcedures", s3.proc), "1:proc");
    EXPECT_EQ(TextOf("FileProcedureParams", s3.param), "1:param");
    EXPECT_EQ(TextOf("FileStructure", s3.index), "2:index");
    EXPECT_EQ(TextOf("FileProcedures", s3.calc), "");  // cleared in scan 2, not brought back from scan 1
    // The earlier scans are only read.
    EXPECT_EQ(TextOf("FileStructure", s1.index), "1:index");
    EXPECT_EQ(TextOf("FileProcedures", s2.calc), "");
}

TEST_F(NewestEarlierScanTest, OnlyTheListedScansGiveTexts) {
    const Ids s1 = Build(1), s2 = Build(2), s3 = Build(3);
    // Scan 2 is not listed (say it never completed): everything comes from scan 1.
    ASSERT_TRUE(Carry(s3.site, {s1.site})) << Log();
    EXPECT_EQ(TextOf("FileStructure", s3.index), "1:index");
    EXPECT_EQ(TextOf("FileProcedures", s3.calc), "1:calc");
    EXPECT_EQ(TextOf("FileStructure", s3.page), "1:page");
    (void)s2;
}

TEST_F(NewestEarlierScanTest, ThePreviousScanEntryPointLooksIntoOlderScansToo) {
    const Ids s1 = Build(1), s2 = Build(2), s3 = Build(3);
    ASSERT_TRUE(modFileAnalysis::UpdateDescriptions(cn_, s2.site, s3.site)) << Log();
    EXPECT_EQ(TextOf("FileStructure", s3.sub), "1:sub");
    EXPECT_EQ(TextOf("FileProcedureParams", s3.param), "1:param");
    EXPECT_EQ(TextOf("FileStructure", s3.index), "2:index");
    EXPECT_EQ(TextOf("FileProcedures", s3.calc), "");
    (void)s1;
}

// The same through whole rescans of a site whose folder is away for one.
TEST_F(CarryOverTest, AFolderAwayForOneRescanGetsItsTextsBackOnTheNext) {
    site_.Write("index.asp", "<a href=\"sub/page.asp\">x</a>\n");
    site_.Write("sub/page.asp", "<% Sub Show(id)\nEnd Sub %>\n<a href=\"../index.asp\">back</a>\n");
    ASSERT_TRUE(Run(true)) << Log();
    const long first = project_.SiteID();
    for (const char* t : {"FileStructure", "FileHRefs", "FileProcedures"})
        cn_.Execute(std::string("UPDATE ") + t + " SET Description='T' || PKID WHERE SiteID=?", {first});
    cn_.Execute("UPDATE FileProcedureParams SET Description='P' || PKID WHERE SiteID=?", {first});
    const std::string texts =
        "SELECT COALESCE(f.Description,'') || '|' || COALESCE(h.Description,'') "
        "FROM FileStructure f LEFT JOIN FileHRefs h ON h.tblFileStructureID=f.PKID WHERE f.SiteID=? "
        "ORDER BY f.RelationalURL, f.FileName, h.PKID";
    const std::string procs =
        "SELECT p.Description || '|' || x.Description FROM FileProcedures p JOIN "
        "FileProcedureParams x ON x.tblFileProceduresID=p.PKID WHERE p.SiteID=?";
    const auto before = Column(texts, {first});
    const auto beforeProcs = Column(procs, {first});
    ASSERT_EQ(beforeProcs.size(), 1u);

    zvtest::TempDir aside;
    cn_.Close();
    fs::rename(site_.Path() + "sub", aside.Path() + "away");
    ASSERT_TRUE(Run(false)) << Log();
    EXPECT_EQ(Scalar("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND FileName='page.asp'",
                     {project_.SiteID()}),
              0);

    cn_.Close();
    fs::rename(aside.Path() + "away", site_.Path() + "sub");
    ASSERT_TRUE(Run(false)) << Log();
    EXPECT_EQ(Column(texts, {project_.SiteID()}), before);
    EXPECT_EQ(Column(procs, {project_.SiteID()}), beforeProcs);
}

// A project made by the earlier reading, rescanned: its rows as that
// reading stored them from this page (values cut out of the tags' script
// text, redirects out of the first ("...") of their line or the rest of it,
// parameter lists cut at every comma), each described. Every element still on the page keeps
// its texts; each described row that has no element now is named in the
// log with its kind, file and value.
TEST_F(CarryOverTest, AProjectOfTheEarlierReadingKeepsItsTextsOnRescan) {
    site_.Write("forum.asp", R"(<%@ Language="VBScript" %>
<%
Response.Write "<a href=""topic.asp?TOPIC_ID="& rs("TOPIC_ID") & """>" & rs("T") & "</a>"
Response.Write "<a href=""" & sUrl & """>Back</a>"
If bBack Then Response.Redirect "topic.asp?TOPIC_ID=" & Request("TOPIC_ID")
If Request("id") = "" Then Response.Redirect "list.asp" Else ShowEditor Request("id")
Function Q(s) : Q = Replace(s, "'", "''") : End Function
%>
<% Response.Redirect "list.asp" %>
<script type="text/javascript">
function openWindow(url) { popupWin = window.open(url, 'new_page', 'width=400, height=400') }
function pages(a, b = g(1, 2), ...rest) { }
var mail = "<a href=\"mailto\:$1\">$1</a>", item = '<a href="item.asp?id=' + id + '">';
document.write('<form name="f" action="'+C+'" method="post">');
</script>
)");
    ASSERT_TRUE(Run(true)) << Log();
    const long first = project_.SiteID();

    // The rows of the earlier reading, each described by its own values.
    cn_.Execute("DELETE FROM FileHRefs WHERE SiteID=?", {first});
    cn_.Execute("DELETE FROM FileProcedureParams WHERE SiteID=?", {first});
    const long file =
        Scalar("SELECT PKID FROM FileStructure WHERE SiteID=? AND FileName='forum.asp'", {first});
    const std::vector<std::pair<std::string, std::string>> links = {
        {R"("topic.asp)", R"(TOPIC_ID="& rs("TOPIC_ID") & "")"},
        {R"(")", ""},
        {R"(\"mailto\:$1\")", ""},
        {"item.asp", "id=' + id + '"},
    };
    for (const auto& [href, params] : links)
        cn_.Execute(
            "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams, HRefType, HRefProcedureID, "
            "Description) VALUES (?, ?, ?, ?, 0, 0, ?)",
            {first, file, href, params, "link " + href + "|" + params});
    cn_.Execute("UPDATE FilePosts SET RelationalURL=?, Description=? WHERE SiteID=?",
                {"'+C+'", "form '+C+'", first});
    cn_.Execute("DELETE FROM FileRedirects WHERE SiteID=?", {first});
    for (const char* target : {"TOPIC_ID", "id", R"("list.asp" %>)"})
        cn_.Execute(
            "INSERT INTO FileRedirects (SiteID, tblFileStructureID, RelationalURL, RedirectParams, "
            "Description) "
            "VALUES (?, ?, ?, '', ?)",
            {first, file, target, std::string("redirect ") + target});
    const std::vector<std::pair<std::string, std::vector<std::string>>> lists = {
        {"Q", {"s) : Q = Replace(s", R"("'")", R"("''")"}},
        {"openWindow", {"url) { popupWin = window.open(url", "'new_page'", "'width=400", "height=400'"}},
        {"pages", {"a", "b = g(1", "2"}},
    };
    for (const auto& [procedure, params] : lists) {
        const long id =
            Scalar("SELECT PKID FROM FileProcedures WHERE SiteID=? AND ProcedureName=?", {first, procedure});
        for (const std::string& p : params)
            cn_.Execute(
                "INSERT INTO FileProcedureParams (SiteID, tblFileProceduresID, Parametername, Description) "
                "VALUES (?, ?, ?, ?)",
                {first, id, p, "parameter " + p});
    }

    ASSERT_TRUE(Run(false)) << Log();
    const long second = project_.SiteID();
    ASSERT_GT(second, first);
    auto rows = [&](const std::string& sql) { return Column(sql, {second}); };
    EXPECT_EQ(rows("SELECT HRef || '?' || HRefParams || ' ' || Description FROM FileHRefs WHERE SiteID=? "
                   "ORDER BY PKID"),
              (std::vector<std::string>{
                  R"(topic.asp?TOPIC_ID= link "topic.asp|TOPIC_ID="& rs("TOPIC_ID") & "")",
                  R"(mailto:$1? link \"mailto\:$1\"|)",
                  "item.asp?id= link item.asp|id=' + id + '",
              }));
    EXPECT_EQ(
        rows("SELECT RelationalURL || '|' || FormName || ' ' || Description FROM FilePosts WHERE SiteID=?"),
        std::vector<std::string>{"|f form '+C+'"});
    // The second's target was cut out of the rest of its line, past its
    // statement: its page tells which statement it was.
    EXPECT_EQ(
        rows("SELECT RelationalURL || ' ' || Description FROM FileRedirects WHERE SiteID=? ORDER BY PKID"),
        (std::vector<std::string>{R"("topic.asp?TOPIC_ID=" & Request("TOPIC_ID") redirect TOPIC_ID)",
                                  R"("list.asp" redirect id)", R"("list.asp" redirect "list.asp" %>)"}));
    EXPECT_EQ(rows("SELECT Parametername || ' ' || COALESCE(Description, '') FROM FileProcedureParams "
                   "WHERE SiteID=? ORDER BY PKID"),
              (std::vector<std::string>{
                  "s parameter s) : Q = Replace(s",
                  "url parameter url) { popupWin = window.open(url",
                  "a parameter a",
                  "b = g(1, 2) parameter b = g(1",
                  "...rest ",
              }));

    // What the page no longer holds stays behind, named in the log.
    const std::string log = Log();
    for (const std::string left :
         {R"(link """)", R"(parameter "'new_page'" of "Function openWindow")",
          R"(parameter ""''"" of "Function Q")", R"(parameter "2" of "Function pages")"})
        EXPECT_TRUE(NamesLeftBehind(log, left + " of \"forum.asp\"", first, second)) << left << "\n" << log;
    // The link, and six pieces of parameter lists past their ends.
    EXPECT_EQ(zvtest::Occurrences(log, "The texts of the "), 7u) << log;
}

// Links and forms a script writes whose values the earlier reading cut out
// of the script's text, so they ran on into what the run time writes. Each
// file's rows are as commit 7096099 (the build before the page's language
// was followed) stored them from these very pages, each described; the
// rescan is made by this build. Each description reaches the element the
// page still holds, also on a second rescan; a link whose literal part
// changed stays behind, named in the log.
TEST_F(CarryOverTest, ValuesThatRanOnIntoTheScriptKeepTheirTextsOnRescan) {
    struct Shape {
        const char* file;
        const char* page;
        std::vector<std::pair<std::string, std::string>> links;  // target, query, as stored then
        std::vector<std::pair<std::string, std::string>> forms;  // action, name, as stored then
        std::vector<std::string> now;  // the new rows' values and texts, in the order found
    };
    const std::vector<Shape> shapes = {
        {"calendar.asp",
         R"p(<script type="text/javascript">
function show(dt) {
  document.write('<a href="javascript:set_datetime('+dt.valueOf()+')">x</a>');
}
</script>
)p",
         {{"javascript:set_datetime('+dt.valueOf()+')", ""}},
         {},
         {"javascript:set_datetime(? link javascript:set_datetime('+dt.valueOf()+')"}},
        {"smilies.asp",
         R"p(<%
Response.Write "<a href=""Javascript:insertsmilie('" & code & "');"">x</a>"
%>
)p",
         {{"\"Javascript:insertsmilie('", ""}},
         {},
         {"Javascript:insertsmilie('? link \"Javascript:insertsmilie('"}},
        {"mail.asp",
         R"p(<script type="text/javascript">
document.write('<a href=\"mailto:' + email + '\">');
</script>
)p",
         {{"\\\"mailto:'", ""}},
         {},
         {"mailto:? link \\\"mailto:'"}},
        {"datepicker.js",
         R"p(function Draw() {
  st += '<A HREF="javascript:' + this.stObject + '.MoveDate(-1);">'
}
)p",
         {{"javascript:' + this.stObject + '.MoveDate(-1);", ""}},
         {},
         {"javascript:? link javascript:' + this.stObject + '.MoveDate(-1);"}},
        {"error.asp",
         R"p(<%
response.Write "<form method=" & DblQt("post") & " name=" & DblQt("frmError") & " action=" & DblQt("/SendErrorReport.asp") & ">"
%>
)p",
         {},
         {{"& DblQt(\"/SendErrorReport.asp\") &", "& DblQt(\"frmError\") &"}},
         {"| form & DblQt(\"/SendErrorReport.asp\") &"}},
        {"twoforms.asp",
         R"p(<%
response.Write "<form method=" & DblQt("post") & " name=" & DblQt("frmOne") & " action=" & DblQt("/one.asp") & ">"
response.Write "<form method=" & DblQt("get") & " name=" & DblQt("frmTwo") & " action=" & DblQt("/two.asp") & ">"
%>
)p",
         {},
         {{"& DblQt(\"/one.asp\") &", "& DblQt(\"frmOne\") &"},
          {"& DblQt(\"/two.asp\") &", "& DblQt(\"frmTwo\") &"}},
         {"| form & DblQt(\"/one.asp\") &", "| form & DblQt(\"/two.asp\") &"}},
        // The page changed what it holds before the run-time part.
        {"changed.asp",
         R"p(<script>document.write('<a href="javascript:set_date('+d+')">x</a>');</script>
)p",
         {{"javascript:set_datetime('+d+')", ""}},
         {},
         {"javascript:set_date(? "}},
    };
    for (const Shape& shape : shapes) site_.Write(shape.file, shape.page);
    ASSERT_TRUE(Run(true)) << Log();
    const long first = project_.SiteID();
    cn_.Execute("DELETE FROM FileHRefs WHERE SiteID=?", {first});
    cn_.Execute("DELETE FROM FilePosts WHERE SiteID=?", {first});
    for (const Shape& shape : shapes) {
        const long file =
            Scalar("SELECT PKID FROM FileStructure WHERE SiteID=? AND FileName=?", {first, shape.file});
        ASSERT_GT(file, 0) << shape.file;
        for (const auto& [href, params] : shape.links)
            cn_.Execute(
                "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams, HRefType, "
                "HRefProcedureID, Description) VALUES (?, ?, ?, ?, 1, 0, ?)",
                {first, file, href, params, "link " + href + (params.empty() ? "" : "?" + params)});
        for (const auto& [action, name] : shape.forms)
            cn_.Execute(
                "INSERT INTO FilePosts (SiteID, tblFileStructureID, RelationalURL, PostParams, FormName, "
                "FormID, "
                "Description) VALUES (?, ?, ?, '', ?, '', ?)",
                {first, file, action, name, "form " + action});
    }
    long firstRescan = 0;
    for (int round = 1; round <= 2; ++round) {
        const long before = project_.SiteID();
        ASSERT_TRUE(Run(false)) << Log();
        const long scan = project_.SiteID();
        ASSERT_GT(scan, before);
        if (round == 1) firstRescan = scan;
        for (const Shape& shape : shapes) {
            const long file =
                Scalar("SELECT PKID FROM FileStructure WHERE SiteID=? AND FileName=?", {scan, shape.file});
            const std::string sql =
                shape.forms.empty()
                    ? "SELECT HRef || '?' || HRefParams || ' ' || COALESCE(Description, '') FROM FileHRefs "
                      "WHERE tblFileStructureID=? ORDER BY PKID"
                    : "SELECT RelationalURL || '|' || FormName || ' ' || COALESCE(Description, '') FROM "
                      "FilePosts WHERE tblFileStructureID=? ORDER BY PKID";
            EXPECT_EQ(Column(sql, {file}), shape.now) << shape.file << ", rescan " << round;
        }
    }
    // Only the changed link stays behind, named once, by the first rescan.
    const std::string log = Log();
    EXPECT_EQ(zvtest::Occurrences(log, "The texts of the "), 1u) << log;
    EXPECT_TRUE(NamesLeftBehind(log, "link \"javascript:set_datetime('+d+')\" of \"changed.asp\"", first,
                                firstRescan))
        << log;
}

// Alike rows of one file left behind (the same link written 19 times on a
// page) are each named on a line of their own, by their row, and each value
// as the row holds it, so it can be searched for in the project file.
TEST_F(CarryOverTest, AlikeRowsLeftBehindAreEachNamedOnALineOfTheirOwn) {
    long root = 0;
    const long s1 = Scan(root);
    const long page1 = AddRow(s1, root, 1, "", "page.asp", false);
    const std::string href = R"(javascript:go(\'x\'))";
    std::vector<long> links;
    for (int i = 0; i < 19; ++i) links.push_back(Link(s1, page1, href, "", "TODO"));
    const long s2 = Scan(root);
    AddRow(s2, root, 1, "", "page.asp", false);
    ASSERT_TRUE(Carry(s2, {s1})) << Log();
    const std::string log = Log();
    EXPECT_EQ(zvtest::Occurrences(log, "The texts of the "), links.size()) << log;
    EXPECT_EQ(log.find("repeated"), std::string::npos) << log;
    for (long id : links)
        EXPECT_NE(log.find("The texts of the link \"" + href + "\" of \"page.asp\" (FileHRefs row " +
                           std::to_string(id) + ") stay in scan " + std::to_string(s1) + ": scan " +
                           std::to_string(s2) + " has nothing that matches it.\n"),
                  std::string::npos)
            << id << "\n"
            << log;
}

// A tiny scan of every kind of element that holds a text, each row's key
// and the key of what it hangs below damaged in turn in the scan a rescan
// takes texts from (with and without an older scan before it): every text
// goes to the new scan or the log names its row, and what the row belongs
// to is named as it can be read, or in words that say it could not be.
class DamagedKeysTest : public CarryOverTest {
protected:
    struct Element {
        const char* table;
        int parent;  // the element it hangs below, by its place here; -1 for none
        const char* parentColumn;
        const char* noun;  // what the log calls the parent, when it is this
    };
    static constexpr Element kElements[] = {
        {"FileStructure", -1, "ParentID", "folder"},  // the root
        {"FileStructure", 0, "ParentID", "folder"},   // sub
        {"FileStructure", 1, "ParentID", "folder"},   // sub\page.asp
        {"FileHRefs", 2, "tblFileStructureID", "file"},
        {"FilePosts", 2, "tblFileStructureID", "file"},
        {"FileProcedures", 2, "tblFileStructureID", "file"},
        {"FileProcedureParams", 5, "tblFileProceduresID", "procedure"},
        {"FileRedirects", 2, "tblFileStructureID", "file"},
        {"FileIncludes", 2, "tblFileStructureID", "file"},
        {"Databasetables", 2, "tblFileStructureID", "file"},
        {"DatabaseFields", 9, "tblDatabaseTablesID", "table"},
    };
    static std::string TextFor(std::size_t i) { return "text " + std::to_string(i); }

    // One scan of the elements, each described when `described`. The rows'
    // keys, in the order above.
    std::vector<long> Build(bool described) {
        long root = 0;
        const long s = Scan(root);
        std::vector<long> ids{root};
        ids.push_back(AddRow(s, root, 1, "", "sub", true));
        ids.push_back(AddRow(s, ids[1], 2, "sub\\", "page.asp", false));
        const long page = ids[2];
        auto insert = [&](const std::string& sql, const db::Params& p) {
            cn_.Execute(sql, p);
            ids.push_back(static_cast<long>(cn_.LastInsertId()));
        };
        insert(
            "INSERT INTO FileHRefs (SiteID, tblFileStructureID, HRef, HRefParams) VALUES (?, ?, 'a.asp', "
            "'x=1')",
            {s, page});
        insert(
            "INSERT INTO FilePosts (SiteID, tblFileStructureID, RelationalURL, FormName, FormID) VALUES (?, "
            "?, "
            "'post.asp', 'f', 'fid')",
            {s, page});
        insert(
            "INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureType, ProcedureName) VALUES "
            "(?, ?, 'Sub', 'Show')",
            {s, page});
        insert(
            "INSERT INTO FileProcedureParams (SiteID, tblFileProceduresID, Parametername) VALUES (?, ?, "
            "'id')",
            {s, ids[5]});
        insert(
            "INSERT INTO FileRedirects (SiteID, tblFileStructureID, RelationalURL) VALUES (?, ?, "
            "'default.asp')",
            {s, page});
        insert(
            "INSERT INTO FileIncludes (SiteID, tblFileStructureID, IncludeFileID, RelationalURL) VALUES (?, "
            "?, 0, 'inc/head.asp')",
            {s, page});
        insert("INSERT INTO Databasetables (SiteID, tblFileStructureID, TableName) VALUES (?, ?, 'Users')",
               {s, page});
        insert("INSERT INTO DatabaseFields (SiteID, tblDatabaseTablesID, FieldName) VALUES (?, ?, 'Name')",
               {s, ids[9]});
        if (described)
            for (std::size_t i = 0; i < ids.size(); ++i) Describe(kElements[i].table, ids[i], TextFor(i));
        return ids;
    }
};

TEST_F(DamagedKeysTest, EveryTextOfTheEarlierScanIsCarriedOrNamed) {
    for (const bool older : {false, true}) {
        for (std::size_t e = 0; e < std::size(kElements); ++e) {
            const Element& el = kElements[e];
            const std::string table = el.table;
            // Each damage: what is set, and whether it is the key of what the row hangs below.
            std::vector<std::pair<std::string, bool>> damages = {
                {"PKID=-1", false},
                {"PKID=0", false},
                {"PKID=(SELECT Max(PKID)+1000 FROM " + table + ")", false},  // past the scan's rows
            };
            if (older) damages.push_back({"PKID=?", false});  // into the older scan's keys
            if (el.parent >= 0) {
                const std::string parent = std::string(el.parentColumn) + "=";
                for (const char* key : {"-1", "0", "NULL"}) damages.push_back({parent + key, true});
                damages.push_back(
                    {parent + "(SELECT Max(PKID)+1000 FROM " + kElements[el.parent].table + ")", true});
            }
            if (table == "FileStructure")
                for (const char* level : {"0", "-1", "NULL"})
                    damages.push_back({std::string("FolderLevel=") + level, false});
            for (const auto& [set, parentKey] : damages) {
                const std::string what =
                    (older ? "after an older scan: " : "") + table + " row " + std::to_string(e) + ": " + set;
                SCOPED_TRACE(what);
                // Each case's log begins with an entry of its own: the log sums
                // up a line repeated, and each case's keys are the same.
                modMain::LogErrorOnly("DamagedKeysTest", "case", 0, what);
                db::Transaction undone(cn_);  // each case on the same empty project
                long s0 = 0, free = 0;
                if (older) {
                    Build(false);
                    s0 = static_cast<long>(Scalar("SELECT Max(PKID) FROM Sites"));
                    // A key between the two scans' that no row holds.
                    cn_.Execute("INSERT INTO " + table + " (SiteID) VALUES (?)", {s0});
                    free = static_cast<long>(cn_.LastInsertId());
                    cn_.Execute("DELETE FROM " + table + " WHERE PKID=?", {free});
                }
                std::vector<long> ids1 = Build(true);
                const long s1 = static_cast<long>(Scalar("SELECT Max(PKID) FROM Sites"));
                cn_.Execute("UPDATE " + table + " SET " + set + " WHERE PKID=?",
                            set == "PKID=?" ? db::Params{free, ids1[e]} : db::Params{ids1[e]});
                ids1[e] = static_cast<long>(
                    Scalar("SELECT PKID FROM " + table + " WHERE Description=?", {TextFor(e)}));
                // The rescan: the new scan's rows come after every key there.
                const modScans::ScanRows before = modScans::ScanRows::Before(cn_);
                const std::vector<long> ids2 = Build(false);
                const long s2 = static_cast<long>(Scalar("SELECT Max(PKID) FROM Sites"));
                const std::size_t at = Log().size();
                std::vector<long> scans{s1};
                if (older) scans.push_back(s0);
                ASSERT_TRUE(modFileAnalysis::UpdateDescriptions(cn_, s2, scans, progress_, before));
                const std::string log = Log().substr(at);
                EXPECT_EQ(log.find("SQL"), std::string::npos) << log;
                for (std::size_t i = 0; i < ids1.size(); ++i) {
                    const std::string row =
                        std::string(kElements[i].table) + " row " + std::to_string(ids1[i]);
                    const bool named =
                        log.find("(" + row + ") stay in scan " + std::to_string(s1) + ": scan " +
                                 std::to_string(s2) + " has nothing that matches it.\n") != std::string::npos;
                    EXPECT_TRUE(named || TextOf(kElements[i].table, ids2[i]) == TextFor(i)) << row << "\n"
                                                                                            << log;
                }
                // Never an empty owner; a parent's damaged key in words that say so.
                EXPECT_EQ(log.find("of \"\""), std::string::npos) << log;
                EXPECT_EQ(log.find("of \" \""), std::string::npos) << log;
                if (parentKey && table != "FileStructure") {
                    const std::string key = Text("SELECT COALESCE(CAST(" + std::string(el.parentColumn) +
                                                     " AS TEXT), 'empty') FROM " + table + " WHERE PKID=?",
                                                 {ids1[e]});
                    EXPECT_NE(
                        log.find(std::string("of a ") + el.noun + " that could not be read (its key is " +
                                 key + ") (" + table + " row " + std::to_string(ids1[e]) + ")"),
                        std::string::npos)
                        << log;
                }
            }
        }
    }
}

}  // namespace
