// The website run on a scanned fixture site, with a recording renderer in
// place of the element pages: which files it writes and where, what each
// page is asked for, the progress it reports, failures and hostile names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "app/pages/pagenames.h"
#include "app/scanner/filepass.h"
#include "app/store/errorlog.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/website/htmltext.h"
#include "app/website/renderer.h"
#include "app/website/sitefiles.h"
#include "app/website/website.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/support/childprocess.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"

namespace fs = std::filesystem;
using zvtest::ReadFile;

namespace {

// The tree lines of a folder's script: the text its zvFill call puts in,
// its marks replaced as the script replaces them (split and join).
std::string FolderLines(const std::string& path) {
    const std::string js = ReadFile(path);
    // The script's string literals, in order, unescaped.
    std::vector<std::string> literals;
    for (size_t i = js.find('"'); i != std::string::npos && i < js.size(); i = js.find('"', i + 1)) {
        std::string out;
        for (++i; i < js.size() && js[i] != '"'; ++i) {
            if (js[i] != '\\' || i + 1 >= js.size()) {
                out += js[i];
                continue;
            }
            const char c = js[++i];
            if (c == 'u' && i + 4 < js.size()) {
                out += char(std::stoi(js.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
            }
        }
        literals.push_back(std::move(out));
    }
    if (literals.size() < 2) return {};
    std::string lines = literals[1];
    for (size_t k = 2; k + 1 < literals.size(); k += 2) {
        std::string joined;
        for (size_t from = 0;;) {
            const size_t at = lines.find(literals[k], from);
            joined += lines.substr(from, at == std::string::npos ? std::string::npos : at - from);
            if (at == std::string::npos) break;
            joined += literals[k + 1];
            from = at + literals[k].size();
        }
        lines = std::move(joined);
    }
    return lines;
}

// Answers every request with a page naming it, records what it was asked,
// and fails the keys it is told to.
class FakeRenderer : public website::IPageRenderer {
public:
    std::set<std::string> failKeys;
    bool failAll = false;
    std::map<std::string, std::vector<website::PageCopy>> copies;  // files a page asks for beside it
    std::vector<website::PageCopy> everyPage;                       // and those every page asks for
    std::string version = "1";
    bool RenderPage(db::Connection&, const website::PageRequest& r, website::RenderedPage& page,
                    std::string& error) override {
        std::lock_guard<std::mutex> lock(m_);
        requests[r.sNodeKey] = r;
        if (failAll || failKeys.count(r.sNodeKey)) {
            error = "no template";
            return false;
        }
        page.sHtml = "<HTML>" + r.sNodeKey + " " + r.sRootRelation + " v" + version + "</HTML>\n";
        if (auto it = copies.find(r.sNodeKey); it != copies.end()) page.copies = it->second;
        page.copies.insert(page.copies.end(), everyPage.begin(), everyPage.end());
        return true;
    }
    std::map<std::string, website::PageRequest> requests;

private:
    std::mutex m_;
};

class WebsiteRun : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmpl = zv::ProgramFolder() + modDBFunctions::kTemplateFileName;
        program_.Write(modDBFunctions::kTemplateFileName, ReadFile(tmpl));
        zv::SetProgramFolder(program_.Path());
        ::setenv("ZV_REGISTRY_DIR", registry_.Path().c_str(), 1);
        // The templates: a style sheet and the forty pictures.
        templates_.Write("stylesheet.css", "body{}\n");
        for (const std::string& p : website::ResourcePictures()) templates_.Write("pics/" + p, "GIF89a" + p);
        site_ = temp_.Mkdir("site");
        doc_ = temp_.Mkdir("doc");
        webtest::WriteSite(site_);
        project_ = webtest::ScanSite(site_, doc_);
        siteId_ = project_.SiteID();
        ASSERT_GT(siteId_, 0);
        project_.Open(cn_);
    }
    void TearDown() override {
        cn_.Close();
        zv::SetProgramFolder("");
        ::unsetenv("ZV_REGISTRY_DIR");
    }

    website::RunResult Run(store::IProgress& progress, int threads = 1) {
        website::RunOptions o;
        o.nThreads = threads;
        o.pRenderer = &renderer_;
        o.sTemplatesDir = templates_.Path();
        return website::DocumentSite(cn_, siteId_, doc_, progress, o);
    }
    website::RunResult Run(int threads = 1) {
        store::NullProgress p;
        return Run(p, threads);
    }

    long Key(const std::string& table, const std::string& column, const std::string& value) {
        auto rs = cn_.OpenRecordset(
            "SELECT [PKID] FROM [" + table + "] WHERE [SiteID]=? AND [" + column + "]=?", {siteId_, value});
        return rs.EOF_() ? 0 : long(rs.Field(0).LongOrZero());
    }
    std::string K(const std::string& table, const std::string& column, const std::string& value) {
        return std::to_string(Key(table, column, value));
    }
    std::string Html() const { return doc_ + "HTML/"; }
    // A run into `doc`, a folder of the site however reached, is refused in
    // one box, and nothing is written into the site.
    void ExpectRefused(const std::string& doc) {
        SCOPED_TRACE(doc);
        boxes_.messages.clear();
        website::RunOptions o;
        o.pRenderer = &renderer_;
        o.sTemplatesDir = templates_.Path();
        store::NullProgress p;
        EXPECT_FALSE(website::DocumentSite(cn_, siteId_, doc, p, o).bWrote);
        EXPECT_FALSE(fs::exists(site_ + "docs/HTML"));
        EXPECT_EQ(boxes_.messages.size(), 1u);
    }
    // Every file below HTML/, relative.
    std::set<std::string> Files() const {
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(Html()))
            if (e.is_regular_file()) out.insert(e.path().string().substr(Html().size()));
        return out;
    }

    zvtest::TempDir program_, registry_, templates_, temp_;
    std::string site_, doc_;
    store::Project project_;
    long siteId_ = 0;
    db::Connection cn_;
    FakeRenderer renderer_;
    zvtest::MessageRecorder boxes_;
};

TEST_F(WebsiteRun, WritesExactlyTheFilesOfTheProject) {
    const website::RunResult r = Run();
    EXPECT_TRUE(r.bWrote);
    EXPECT_EQ(r.nErrors, 0) << ReadFile(modMain::GetErrorLogFileName());
    EXPECT_EQ(r.sStartPage, Html() + "default.htm");

    const std::string root = K("FileStructure", "ParentID", "0");
    auto f = [&](const std::string& name) { return K("FileStructure", "FileName", name); };
    // Each folder's pages lie in an output folder named with its key.
    auto D = [&](const std::string& name) { return "zvdir" + f(name) + "_" + name.substr(0, 150) + "/"; };
    const std::string lib = D("lib"), deep = lib + D("deep"), deeper = deep + D("deeper");
    const std::string data = D("data");
    std::set<std::string> want = {"zvQMRes/stylesheet.css", "treeheader.htm", "default.htm", "contents.htm",
                                  "tree.htm"};
    for (const std::string& p : website::ResourcePictures()) want.insert("zvQMRes/" + p);
    // The site entry, then each file and folder page beside its row's folder.
    want.insert("zv" + root + "_siteentry.htm");
    // Every folder's script of tree lines in its own output folder.
    for (const std::string& folder :
         {std::string(), lib, deep, deeper, D("old.site"), D("images"), data, D("empty"), D("onlytmp"),
          D(webtest::LongFolderName(1)), D(webtest::LongFolderName(2)), D("a_b"),
          "zvdir" + f("a\nb") + "_a_b/"})
        want.insert(folder + "zvfolderindex.js");
    for (const char* top : {"lib", "old.site", "images", "data", "empty", "onlytmp", "a_b"}) {
        std::string stem = top;
        stem = stem.substr(0, stem.rfind('.') == std::string::npos ? stem.size() : stem.rfind('.'));
        want.insert("zv" + f(top) + "_" + stem + ".htm");
    }
    want.insert("zv" + f("a\nb") + "_a_b.htm");
    for (int i : {1, 2}) {
        const std::string name = webtest::LongFolderName(i);
        want.insert("zv" + f(name) + "_" + name.substr(0, 150) + ".htm");
        want.insert(D(name) + "zv" + f("inlong" + std::to_string(i) + ".htm") + "_inlong" + std::to_string(i) +
                    ".htm");
    }
    want.insert(D("a_b") + "zv" + f("two.htm") + "_two.htm");
    // Names in Windows-1252 bytes are stored decoded and give UTF-8 output names.
    const std::string umlaut = "zvdir" + f("\xC3\x9Cmlaut") + "_\xC3\x9Cmlaut/";
    want.insert("zv" + f("Pr\xC3\xA4sentation.asp") + "_Pr\xC3\xA4sentation.htm");
    want.insert("zv" + f("\xC3\x9Cmlaut") + "_\xC3\x9Cmlaut.htm");
    want.insert(umlaut + "zvfolderindex.js");
    want.insert(umlaut + "zv" + f("inner.htm") + "_inner.htm");
    want.insert("zvdir" + f("a\nb") + "_a_b/zv" + f("one.htm") + "_one.htm");
    want.insert("zv" + f("default.asp") + "_default.htm");
    want.insert("zv" + f("a'b\"<c>%27.asp") + "_a'b\"<c>%27.htm");
    want.insert("zv" + f(webtest::LongFileName()) + "_" + webtest::LongFileName().substr(0, 150) + ".htm");
    want.insert(lib + "zv" + f("menu.inc.asp") + "_menu.inc.htm");
    want.insert(lib + "zv" + f("README") + "_README.htm");
    want.insert(lib + "zv" + f("deep") + "_deep.htm");
    want.insert(deep + "zv" + f("deeper") + "_deeper.htm");
    want.insert(deeper + "zv" + f("leaf.htm") + "_leaf.htm");
    want.insert(D("old.site") + "zv" + f("page.htm") + "_page.htm");
    want.insert(D("images") + "zv" + f("logo.gif") + "_logo.htm");
    want.insert(data + "zv" + f("shop.mdb") + "_shop.htm");
    // Elements beside their file's page; none of the excluded file.
    want.insert("zvproc" + K("FileProcedures", "ProcedureName", "ShowCart") + "_ShowCart.htm");
    want.insert("zvproc" + K("FileProcedures", "ProcedureName", "Logout") + "_Logout.htm");
    want.insert("zvproc" + K("FileProcedures", "ProcedureName", "x_<i>y") + "_x_<i>y.htm");
    want.insert("zvproc" + K("FileProcedures", "ProcedureName", webtest::LongProcedureName()) + "_" +
                webtest::LongProcedureName().substr(0, 150) + ".htm");
    want.insert(lib + "zvproc" + K("FileProcedures", "ProcedureName", "DrawMenu") + "_DrawMenu.htm");
    {
        auto rs = cn_.OpenRecordset(
            "SELECT h.PKID, f.FileName FROM FileHRefs h JOIN FileStructure f ON "
            "h.tblFileStructureID=f.PKID WHERE h.SiteID=? AND f.FileName<>'skip.asp'",
            {siteId_});
        for (; !rs.EOF_(); rs.MoveNext()) {
            const std::string file = rs.Field(1).AsText();
            want.insert((file == "menu.inc.asp" ? lib : file == "leaf.htm" ? deeper : std::string()) + "zvlink" +
                        rs.Field(0).AsText() + ".htm");
        }
    }
    want.insert("zvredir" + K("FileRedirects", "RelationalURL", "login.asp") + ".htm");
    want.insert("zvform" + K("FilePosts", "FormName", "search") + ".htm");
    for (const std::string& t : {std::string("Customers"), std::string("Orders"), webtest::LongTableName()})
        want.insert(data + "zvtable" + K("Databasetables", "TableName", t) + "_" + t.substr(0, 150) + ".htm");
    for (const std::string& fld : {std::string("ID"), std::string("Name"), std::string("City"),
                                   std::string("OrderID"), std::string("CustomerID"), std::string("Total"),
                                   webtest::LongFieldName()})
        want.insert(data + "zvfield" + K("DatabaseFields", "FieldName", fld) + "_" + fld.substr(0, 150) + ".htm");

    const std::set<std::string> got = Files();
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "extra: " << ::testing::PrintToString(extra);
    // The site is read, never written.
    EXPECT_FALSE(fs::exists(site_ + "HTML"));
}

TEST_F(WebsiteRun, EachPageGetsTheRootRelationAndFolderOfItsRow) {
    ASSERT_TRUE(Run().bWrote);
    struct Case {
        std::string key, relation;
        long level;
    };
    const std::string f1 = "SITEID" + K("FileStructure", "FileName", "default.asp");
    const std::string f2 = "SITEID" + K("FileStructure", "FileName", "menu.inc.asp");
    const std::string f4 = "SITEID" + K("FileStructure", "FileName", "leaf.htm");
    const std::string p2 = "PROCID" + K("FileProcedures", "ProcedureName", "DrawMenu");
    const std::string root = "SITEID" + K("FileStructure", "ParentID", "0");
    const std::string fld = "FIELDID" + K("DatabaseFields", "FieldName", "Total");
    for (const Case& c : std::vector<Case>{{root, "zvQMRes", 1},
                                           {f1, "zvQMRes", 1},
                                           {f2, "../zvQMRes", 2},
                                           {p2, "../zvQMRes", 2},
                                           {fld, "../zvQMRes", 2},
                                           {f4, "../../../zvQMRes", 4}}) {
        ASSERT_TRUE(renderer_.requests.count(c.key)) << c.key;
        const website::PageRequest& r = renderer_.requests[c.key];
        EXPECT_EQ(r.sRootRelation, c.relation) << c.key;
        EXPECT_EQ(r.lPageFolderLevel, c.level) << c.key;
        EXPECT_EQ(r.sTemplatesDir, templates_.Path());
    }
    // Nothing is asked of an excluded file or its elements.
    EXPECT_FALSE(renderer_.requests.count("SITEID" + K("FileStructure", "FileName", "skip.asp")));
    EXPECT_FALSE(renderer_.requests.count("PROCID" + K("FileProcedures", "ProcedureName", "Hidden")));
    EXPECT_FALSE(renderer_.requests.count("SITEID" + K("FileStructure", "FileName", "notes.tmp")));
}

// The footer reaches every page with what a description may hold: its
// text and formats, not its class or script.
TEST_F(WebsiteRun, FooterGoesToEveryPageFiltered) {
    ASSERT_TRUE(modOptions::SetExtendedOption(project_, "DocumentationFooterText",
                                              "<b class=\"x\">It's ours</b><script>alert(1)</script>"));
    ASSERT_TRUE(Run().bWrote);
    ASSERT_FALSE(renderer_.requests.empty());
    for (const auto& [key, r] : renderer_.requests) {
        EXPECT_NE(r.sFooterHtml.find("<td align=center><b>It's ours</b></td>"), std::string::npos) << key;
        EXPECT_EQ(r.sFooterHtml.find("It''s"), std::string::npos);
        EXPECT_EQ(r.sFooterHtml.find("script"), std::string::npos);
    }
}

TEST_F(WebsiteRun, ProgressFollowsTheStepRows) {
    zvtest::RecordingProgress p;
    ASSERT_TRUE(Run(p).bWrote);
    std::vector<std::string> begins, ends;
    for (const std::string& c : p.calls) {
        if (c.rfind("begin ", 0) == 0) begins.push_back(c);
        if (c.rfind("end ", 0) == 0) ends.push_back(c);
    }
    std::string joined;
    for (auto& e : ends) joined += e + ";";
    ASSERT_EQ(begins.size(), 8u) << ::testing::PrintToString(begins);
    // Marks in the order 0, 1, 2, 3, 4, 6, 5; the tables step marks nothing.
    EXPECT_EQ(ends.size(), 7u) << joined;
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_EQ(ends[i], "end " + std::to_string(std::vector<int>{0, 1, 2, 3, 4, 6, 5}[i])) << joined;
    EXPECT_EQ(p.max, p.value);
    EXPECT_EQ(p.calls.back().rfind("finish", 0), 0u) << p.calls.back();
    // The files step: the bar's maximum is the count of all rows plus one.
    const long rows = store::GetNumberOfElementsInSite(cn_, siteId_, store::kCountAllRows);
    bool sawMax = false;
    for (const std::string& c : p.calls)
        if (c == "max " + std::to_string(rows + 1)) sawMax = true;
    EXPECT_TRUE(sawMax) << ::testing::PrintToString(p.calls);
    std::string all;
    for (const std::string& c : p.calls) all += c + "\n";
    EXPECT_NE(all.find("Documenting: lib/menu.inc.asp"), std::string::npos);
    EXPECT_NE(all.find("Documenting field: Total"), std::string::npos);
    EXPECT_NE(all.find("Creating files for: lib/deep"), std::string::npos);
    EXPECT_NE(all.find("The documentation has now been generated."), std::string::npos);
}

TEST_F(WebsiteRun, ABarOfMoreThan32000RowsStopsAtTheCapAndAnEmptyStepEndsFull) {
    {
        db::Transaction t(cn_);
        db::Statement ins = cn_.Prepare(
            "INSERT INTO FileRedirects (SiteID, tblFileStructureID, RelationalURL, "
            "AnalyzeContainerFileAs) VALUES (?, ?, 'x.asp', -1)");
        const long skip = Key("FileStructure", "FileName", "skip.asp");
        for (int i = 0; i < 32005; ++i) ins.Execute({siteId_, skip});
        t.Commit();
    }
    cn_.Execute("DELETE FROM FilePosts");
    struct Watch : zvtest::RecordingProgress {
        double peakMax = 0;
        std::vector<std::pair<double, double>> atEnd;
        void SetProgressMax(double m) override {
            RecordingProgress::SetProgressMax(m);
            peakMax = std::max(peakMax, m);
        }
        void EndStep(int s) override {
            RecordingProgress::EndStep(s);
            atEnd.push_back({max, value});
        }
    } p;
    ASSERT_TRUE(Run(p).bWrote);
    EXPECT_EQ(p.peakMax, 32000);
    EXPECT_LE(p.peakValue, 32000);
    ASSERT_EQ(p.atEnd.size(), 7u);
    EXPECT_EQ(p.atEnd[2], std::make_pair(32000.0, 32000.0));  // redirects
    EXPECT_EQ(p.atEnd[4], std::make_pair(1.0, 1.0));          // forms: none left
}

TEST_F(WebsiteRun, ThreadsWriteWhatOneThreadWrites) {
    zvtest::RecordingProgress one, four;
    ASSERT_TRUE(Run(one, 1).bWrote);
    std::map<std::string, std::string> first;
    for (const std::string& f : Files()) first[f] = ReadFile(Html() + f);
    fs::remove_all(Html());
    ASSERT_TRUE(Run(four, 4).bWrote);
    std::map<std::string, std::string> second;
    for (const std::string& f : Files()) second[f] = ReadFile(Html() + f);
    EXPECT_EQ(first, second);
    EXPECT_EQ(one.calls, four.calls);
}

TEST_F(WebsiteRun, ARerunReplacesEveryPageAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(Run().bWrote);
    const std::string page = "zv" + K("FileStructure", "FileName", "default.asp") + "_default.htm";
    EXPECT_NE(ReadFile(Html() + page).find(" v1<"), std::string::npos);
    fs::remove(Html() + "zvQMRes/plus.gif");
    renderer_.version = "2";
    ASSERT_TRUE(Run(3).bWrote);
    EXPECT_NE(ReadFile(Html() + page).find(" v2<"), std::string::npos);
    EXPECT_EQ(ReadFile(Html() + page).find(" v1<"), std::string::npos);
    EXPECT_TRUE(fs::exists(Html() + "zvQMRes/plus.gif"));
    for (const std::string& f : Files()) EXPECT_EQ(f.find(".zvtmp"), std::string::npos) << f;
}

TEST_F(WebsiteRun, FailedPagesAreLoggedAndSkippedAndTheOldPageStays) {
    ASSERT_TRUE(Run().bWrote);
    const std::string menu = "lib/zv" + K("FileStructure", "FileName", "menu.inc.asp") + "_menu.inc.htm";
    const std::string before = ReadFile(Html() + menu);
    // One page fails to render, one cannot be written (a folder holds its
    // name), one picture is missing beside the program.
    renderer_.failKeys = {"SITEID" + K("FileStructure", "FileName", "menu.inc.asp")};
    const std::string blocked = "zvform" + K("FilePosts", "FormName", "search") + ".htm";
    fs::remove(Html() + blocked);
    fs::create_directories(Html() + blocked + "/x");
    fs::remove(templates_.Path() + "pics/print.gif");
    renderer_.version = "2";
    zvtest::RecordingProgress p;
    const website::RunResult r = Run(p, 2);
    EXPECT_TRUE(r.bWrote);
    EXPECT_EQ(r.nErrors, 3);
    EXPECT_EQ(ReadFile(Html() + menu), before);
    EXPECT_TRUE(fs::exists(Html() + "zvQMRes/end.gif"));  // the pictures after the missing one
    const std::string log = ReadFile(modMain::GetErrorLogFileName());
    EXPECT_NE(log.find("no template"), std::string::npos) << log;
    EXPECT_NE(log.find(blocked), std::string::npos) << log;
    EXPECT_NE(log.find("print.gif"), std::string::npos) << log;
    std::string all;
    for (const std::string& c : p.calls) all += c + "\n";
    EXPECT_NE(all.find("completed with 3 errors; see the error log \"" + modMain::GetErrorLogFileName() + "\"."),
              std::string::npos)
        << all;
    // One box for each step that failed: the files, the forms and the
    // picture folder.
    EXPECT_EQ(boxes_.messages.size(), 3u);
}

TEST_F(WebsiteRun, ADocumentationFolderInsideTheSiteIsRefusedBeforeAnythingIsWritten) {
    for (const std::string& docInside : {site_ + "docs/", site_}) {
        boxes_.messages.clear();
        website::RunOptions o;
        o.pRenderer = &renderer_;
        o.sTemplatesDir = templates_.Path();
        zvtest::RecordingProgress p;
        const website::RunResult r = website::DocumentSite(cn_, siteId_, docInside, p, o);
        EXPECT_FALSE(r.bWrote);
        // A refusal shows no finished picture and no check mark.
        for (const std::string& c : p.calls) EXPECT_TRUE(c != "finish" && c.rfind("end ", 0) != 0) << c;
        EXPECT_FALSE(fs::exists(docInside + "HTML")) << docInside;
        ASSERT_EQ(boxes_.messages.size(), 1u);
        EXPECT_NE(boxes_.messages[0].text.find("inside"), std::string::npos);
    }
    // The site inside the documentation's HTML folder, as its scan recorded
    // it (and the project's properties write it).
    cn_.Execute("UPDATE Sites SET SiteFolder=? WHERE PKID=?", {doc_ + "HTML/site/", siteId_});
    cn_.Execute("UPDATE FileStructure SET FullURL=? WHERE ParentID=0", {doc_ + "HTML/site/"});
    EXPECT_FALSE(Run().bWrote);
    EXPECT_TRUE(renderer_.requests.empty());
}

TEST_F(WebsiteRun, NavigationFilesEscapeNamesAndSayUtf8) {
    ASSERT_TRUE(Run().bWrote);
    for (const char* f : {"treeheader.htm", "default.htm", "contents.htm", "tree.htm"}) {
        const std::string text = ReadFile(Html() + f);
        EXPECT_NE(text.find("charset=utf-8"), std::string::npos) << f;
        EXPECT_EQ(text.find("<Shop>"), std::string::npos) << f;  // the project's name as text
    }
    EXPECT_NE(ReadFile(Html() + "treeheader.htm").find("Fixture &lt;Shop&gt;"), std::string::npos);
    // The start page's label row with its pictures, and its elements block;
    // the tree's column keeps its frame attributes.
    const std::string contents = ReadFile(Html() + "contents.htm");
    for (const char* part :
         {"src=\"zvQMRes/search.gif\" width=\"16\" height=\"16\"></td>\n<td valign=\"middle\" nowrap "
          "width=\"55\"><font color=\"#0000FF\">Search</font></td>",
          "src=\"zvQMRes/index.gif\" width=\"16\" height=\"16\"></td>\n<td valign=\"middle\" nowrap "
          "width=\"55\"><font color=\"#0000FF\">Index</font></td>",
          "<dt>&nbsp;\n<p>Elements</p>\n<dd>\n"})
        EXPECT_NE(contents.find(part), std::string::npos) << part;
    EXPECT_NE(ReadFile(Html() + "default.htm")
                  .find("<frameset rows=\"31px,*\" frameborder=0 framespacing=0 scrolling=no "
                        "style=\"border-right: 2 inset #ffffff\">"),
              std::string::npos);
    const std::string script = ReadFile(Html() + "zvfolderindex.js");
    EXPECT_EQ(script.find("\n"), script.size() - 1);  // one script line
    EXPECT_EQ(script.find("<"), std::string::npos);
    const std::string root = FolderLines(Html() + "zvfolderindex.js");
    // The hostile file: its name shown as text, its link URL-escaped.
    const std::string hostile = K("FileStructure", "FileName", "a'b\"<c>%27.asp");
    EXPECT_NE(root.find("a&#39;b&quot;&lt;c&gt;%27.asp"), std::string::npos) << root;
    EXPECT_NE(root.find("zv" + hostile + "_a%27b%22%3Cc%3E%2527.htm"), std::string::npos) << root;
    EXPECT_EQ(root.find("<c>"), std::string::npos);
    EXPECT_EQ(website::JsString("a\"b'</script>\\\n"), "a\\\"b\\'\\u003C/script\\u003E\\\\\\n");
    EXPECT_EQ(website::HtmlText("a'b\"<c>&"), "a&#39;b&quot;&lt;c&gt;&amp;");
}

TEST_F(WebsiteRun, TreeConnectorsComeFromEachFoldersOwnParent) {
    ASSERT_TRUE(Run().bWrote);
    const std::string libDir = "zvdir" + K("FileStructure", "FileName", "lib") + "_lib/";
    const std::string deepDir = libDir + "zvdir" + K("FileStructure", "FileName", "deep") + "_deep/";
    const std::string root = FolderLines(Html() + "zvfolderindex.js");
    const std::string lib = FolderLines(Html() + libDir + "zvfolderindex.js");
    auto lineOf = [](const std::string& text, const std::string& key) {
        const size_t at = text.find("id=\"File" + key + "\"");
        const size_t start = text.rfind("<table", at);
        return text.substr(start, at - start);
    };
    // "onlytmp" holds only excluded files: no expander. "empty" neither.
    for (const char* f : {"onlytmp", "empty"}) {
        const std::string line = lineOf(root, K("FileStructure", "FileName", f));
        EXPECT_EQ(line.find("class=\"zvx\""), std::string::npos) << f << line;
    }
    EXPECT_NE(lineOf(root, K("FileStructure", "FileName", "lib")).find("class=\"zvx\""), std::string::npos);
    // "deep" is lib's only folder but files follow it in lib: a line, not a
    // space, below it; its own column in "deeper"'s page is that line.
    const std::string deepLine = lineOf(lib, K("FileStructure", "FileName", "deep"));
    EXPECT_NE(deepLine.find("plus.gif"), std::string::npos) << deepLine;
    EXPECT_EQ(deepLine.find("pluslast.gif"), std::string::npos) << deepLine;
    const std::string deep = FolderLines(Html() + deepDir + "zvfolderindex.js");
    const std::string deeperLine = lineOf(deep, K("FileStructure", "FileName", "deeper"));
    EXPECT_NE(deeperLine.find("vline.gif"), std::string::npos) << deeperLine;
    EXPECT_NE(deeperLine.find("pluslast.gif"), std::string::npos) << deeperLine;
}

TEST_F(WebsiteRun, PicturesAreCopiedOnlyFromInsideTheSite) {
    const std::string logoKey = K("FileStructure", "FileName", "logo.gif");
    const std::string imagesDir = "zvdir" + K("FileStructure", "FileName", "images") + "_images/";
    const std::string node = "SITEID" + logoKey;
    const std::string copy = Html() + imagesDir + "zv_pic" + logoKey + "_logo.gif";
    // A file outside the site, reached by a plain path, by "..", and by a
    // link inside the site.
    const std::string secret = temp_.Write("secret.txt", "not for the site");
    fs::create_symlink(secret, site_ + "images/link.gif");
    struct Case {
        std::string source;
        bool copied;
    } cases[] = {{site_ + "images/logo.gif", true},
                 {secret, false},
                 {site_ + "images/../../secret.txt", false},
                 {site_ + "images/link.gif", false},
                 {"/etc/passwd", false},
                 {site_ + "images", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        fs::remove(copy);
        renderer_.copies[node] = {{c.source, "zv_pic" + logoKey + "_logo.gif"}};
        const website::RunResult r = Run(2);
        EXPECT_EQ(fs::exists(copy), c.copied);
        EXPECT_EQ(r.nErrors, c.copied ? 0 : 1);
        if (c.copied) {
            EXPECT_EQ(ReadFile(copy), ReadFile(site_ + "images/logo.gif"));
        }
    }
    EXPECT_NE(ReadFile(modMain::GetErrorLogFileName()).find("outside the site"), std::string::npos);
}

// A picture that many pages show (one of their descriptions') is copied
// once into each folder, whichever rendering thread asks first, and no two
// threads write it at once.
TEST_F(WebsiteRun, APictureManyPagesShowIsCopiedOnceBesideThemWithoutARace) {
    renderer_.everyPage = {{site_ + "images/logo.gif", "zv_imgshared_logo.gif"}};
    for (int run = 0; run < 3; ++run) {
        const website::RunResult r = Run(8);
        EXPECT_EQ(r.nErrors, 0) << ReadFile(modMain::GetErrorLogFileName());
    }
    long copies = 0;
    for (const auto& e : fs::recursive_directory_iterator(Html())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".zvtmp-"), std::string::npos) << e.path();
        if (name != "zv_imgshared_logo.gif") continue;
        ++copies;
        EXPECT_EQ(ReadFile(e.path().string()), ReadFile(site_ + "images/logo.gif"));
    }
    EXPECT_GT(copies, 3);
}

// A picture two pages' descriptions show, whose copy beside them fails (a
// folder stands in its place), is missing on both, whichever asks first:
// with the pages' own render, each shows the picture's alternative text in
// its place, counts it and logs why; the copy is tried once.
TEST_F(WebsiteRun, ADescriptionPictureWhoseCopyFailedIsMissingOnEveryPageThatShowsIt) {
    website::RunOptions o;
    o.nThreads = 2;
    o.sTemplatesDir = ZV_TEMPLATES_DIR;
    store::NullProgress p;
    const int errorsBefore = website::DocumentSite(cn_, siteId_, doc_, p, o).nErrors;
    for (const char* name : {"default.asp", "a'b\"<c>%27.asp"})
        cn_.Execute("UPDATE FileStructure SET Description=? WHERE PKID=?",
                    {"<p>See <img src=\"images/logo.gif\" alt=\"the logo\"></p>",
                     Key("FileStructure", "FileName", name)});
    const std::string copy = Html() + pages::DescriptionPictureName("images/logo.gif");
    fs::create_directory(copy);
    std::ofstream(copy + "/in the way") << "x";
    const std::string logFile = modMain::GetErrorLogFileName();
    const std::string before = ReadFile(logFile);
    const website::RunResult r = website::DocumentSite(cn_, siteId_, doc_, p, o);
    EXPECT_EQ(r.nErrors, errorsBefore + 2);
    long pages = 0;
    for (const auto& e : fs::directory_iterator(Html())) {
        const std::string page = e.is_regular_file() ? ReadFile(e.path().string()) : std::string();
        if (page.find("See ") == std::string::npos) continue;
        ++pages;
        EXPECT_NE(page.find("See the logo"), std::string::npos) << e.path();
        EXPECT_EQ(page.find("zv_img"), std::string::npos) << e.path();
    }
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(fs::is_directory(copy));
    const std::string log = ReadFile(logFile).substr(before.size());
    long told = 0;
    for (std::size_t at = log.find(copy); at != std::string::npos; at = log.find(copy, at + 1)) ++told;
    EXPECT_EQ(told, 2) << log;
}

// One missing picture of one element is one error of the run and one line
// of the log, however often the element's descriptions name it: twice in
// one description, once in its short and once in its long one, or by two
// spellings of its address. The same picture in another element's
// description is that element's: one more.
TEST_F(WebsiteRun, OneMissingPictureOfOneElementIsOneErrorAndOneLine) {
    website::RunOptions o;
    o.nThreads = 2;
    o.sTemplatesDir = ZV_TEMPLATES_DIR;
    store::NullProgress p;
    const int errorsBefore = website::DocumentSite(cn_, siteId_, doc_, p, o).nErrors;
    const std::string img = "<img src=\"images/nothere.gif\" alt=\"gone\">";
    const std::string img2 = "<img src=\"/images/./nothere.gif\" alt=\"gone\">";
    const long page = Key("FileStructure", "FileName", "default.asp");
    const long other = Key("FileStructure", "FileName", "a'b\"<c>%27.asp");
    const struct {
        const char* what;
        std::string shortText, longText, otherText;
        int errors;
    } cases[] = {
        {"twice in one description", "", "<p>" + img + " and " + img + "</p>", "", 1},
        {"in the short and the long description", "<p>" + img + "</p>", "<p>" + img + "</p>", "", 1},
        {"by two spellings in both", "<p>" + img + img2 + "</p>", "<p>" + img2 + img + "</p>", "", 1},
        {"in two elements", "<p>" + img + "</p>", "<p>" + img + "</p>", "<p>" + img + img + "</p>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cn_.Execute("UPDATE FileStructure SET ShortDescription=?, Description=? WHERE PKID=?",
                    {c.shortText, c.longText, page});
        cn_.Execute("UPDATE FileStructure SET Description=? WHERE PKID=?", {c.otherText, other});
        const std::string logFile = modMain::GetErrorLogFileName();
        // The log sums up an entry that repeats the one before it: each case
        // begins with an entry of its own, so its lines are written out.
        modMain::LogErrorOnly("WebsiteRun", "OneMissingPicture", 0, c.what);
        const std::string before = ReadFile(logFile);
        const website::RunResult r = website::DocumentSite(cn_, siteId_, doc_, p, o);
        EXPECT_EQ(r.nErrors, errorsBefore + c.errors);
        const std::string log = ReadFile(logFile).substr(before.size());
        EXPECT_EQ(zvtest::Occurrences(log, "nothere.gif"), std::size_t(c.errors)) << log;
        EXPECT_NE(log.find("FileStructure " + std::to_string(page) + ": "), std::string::npos) << log;
    }
}

// The site's description on the contents page shows its pictures as the
// element pages do: one of the site (by its address in the site or its
// file: address) copied beside the page, one outside as its alternative
// text or the missing picture's mark, counted and logged once however it
// is spelt.
TEST_F(WebsiteRun, TheContentsPageShowsTheSitesPicturesByTheSitesRule) {
    website::RunOptions o;
    o.sTemplatesDir = ZV_TEMPLATES_DIR;
    store::NullProgress p;
    const int errorsBefore = website::DocumentSite(cn_, siteId_, doc_, p, o).nErrors;
    const std::string secret = temp_.Write("secret.gif", ReadFile(site_ + "images/logo.gif"));
    cn_.Execute("UPDATE Sites SET Description=? WHERE PKID=?",
                {"<p>SITEPICTURES <img src=\"images/logo.gif\" alt=\"inside\"> <img src=\"file://" + site_ +
                     "images/logo.gif\" alt=\"pasted\"> <img src=\"file://" + secret +
                     "\" alt=\"outside\"> <img src=\"../secret.gif\"></p>",
                 siteId_});
    const website::RunResult r = website::DocumentSite(cn_, siteId_, doc_, p, o);
    EXPECT_EQ(r.nErrors, errorsBefore + 1);
    const std::string contents = ReadFile(Html() + "contents.htm");
    const std::string copy = pages::DescriptionPictureName("images/logo.gif");
    EXPECT_NE(contents.find("SITEPICTURES <img src=\"" + copy + "\" alt=\"inside\"> <img src=\"" + copy +
                            "\" alt=\"pasted\"> outside (Picture is missing)"),
              std::string::npos)
        << contents;
    EXPECT_EQ(ReadFile(Html() + copy), ReadFile(site_ + "images/logo.gif"));
    EXPECT_EQ(contents.find("secret"), std::string::npos);
    EXPECT_NE(ReadFile(modMain::GetErrorLogFileName())
                  .find("Sites " + std::to_string(siteId_) + ": The file " + secret +
                        " lies outside the site's folder"),
              std::string::npos);
}

TEST_F(WebsiteRun, APictureCopyCutShortKeepsThePreviousPictureAndTheNextRunClearsLeftovers) {
    const std::string logoKey = K("FileStructure", "FileName", "logo.gif");
    const std::string imagesDir = Html() + "zvdir" + K("FileStructure", "FileName", "images") + "_images/";
    const std::string name = "zv_pic" + logoKey + "_logo.gif";
    renderer_.copies["SITEID" + logoKey] = {{site_ + "images/logo.gif", name}};
    ASSERT_TRUE(Run().bWrote);
    const std::string before = ReadFile(imagesDir + name);
    ASSERT_FALSE(before.empty());
    // A larger picture now, and a run whose files may not grow past 1000
    // bytes (a full disk): in a child process, which the limit ends with.
    const std::string bigger(50000, 'G');
    {
        std::ofstream(site_ + "images/logo.gif", std::ios::binary) << bigger;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        db::Connection cn;
        project_.Open(cn);
        website::RunOptions o;
        o.nThreads = 1;
        o.pRenderer = &renderer_;
        o.sTemplatesDir = templates_.Path();
        store::NullProgress p;
        const website::RunResult r = website::DocumentSite(cn, siteId_, doc_, p, o);
        ::_exit(r.nErrors > 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the limited run reported no failure";
    EXPECT_EQ(ReadFile(imagesDir + name), before);
    // What a killed run leaves: temporary files, and the folder pages of
    // earlier versions that nothing loads any more.
    std::ofstream(imagesDir + ".zvtmp-" + name) << "cut";
    std::ofstream(Html() + ".zvtmp-default.htm") << "cut";
    std::ofstream(imagesDir + "zvfolderindex.htm") << "<base href=\"../\">";
    ASSERT_TRUE(Run().bWrote);
    EXPECT_EQ(ReadFile(imagesDir + name), bigger);
    for (const std::string& f : Files()) {
        EXPECT_EQ(f.find(".zvtmp-"), std::string::npos) << f;
        EXPECT_EQ(f.find("zvfolderindex.htm"), std::string::npos) << f;
    }
}

TEST_F(WebsiteRun, CraftedLevelsAndParentsEndInALoggedErrorNotACrash) {
    const std::string leaf = K("FileStructure", "FileName", "leaf.htm");
    const std::string menu = K("FileStructure", "FileName", "menu.inc.asp");
    // A level no tree has, on a file and on a folder; a file whose parent
    // is gone; two folders that are each other's parent.
    cn_.Execute("UPDATE FileStructure SET FolderLevel=2000000000 WHERE FileName IN ('leaf.htm', 'deep')");
    cn_.Execute("UPDATE FileStructure SET ParentID=987654 WHERE FileName='README'");
    cn_.Execute(
        "UPDATE FileStructure SET ParentID=(SELECT PKID FROM FileStructure WHERE FileName='onlytmp') "
        "WHERE FileName='empty'");
    cn_.Execute(
        "UPDATE FileStructure SET ParentID=(SELECT PKID FROM FileStructure WHERE FileName='empty') "
        "WHERE FileName='onlytmp'");
    const website::RunResult r = Run(4);
    EXPECT_TRUE(r.bWrote);
    // The leaf's page where the tree puts it, its way back from the tree.
    const std::string deeper = "zvdir" + K("FileStructure", "FileName", "lib") + "_lib/zvdir" +
                               K("FileStructure", "FileName", "deep") + "_deep/zvdir" +
                               K("FileStructure", "FileName", "deeper") + "_deeper/";
    EXPECT_TRUE(fs::exists(Html() + deeper + "zv" + leaf + "_leaf.htm"));
    EXPECT_EQ(renderer_.requests["SITEID" + leaf].sRootRelation, "../../../zvQMRes");
    EXPECT_TRUE(renderer_.requests.count("SITEID" + menu));
    // The lost file and the looping folders: left out, counted and named
    // in the log, no page.
    EXPECT_GE(r.nErrors, 3);
    const std::string readme = K("FileStructure", "FileName", "README");
    EXPECT_FALSE(renderer_.requests.count("SITEID" + readme));
    const std::string log = ReadFile(modMain::GetErrorLogFileName());
    EXPECT_NE(log.find("row(s) of FileStructure left out of the website because they have no way up to the "
                       "site's root folder (a parent missing, or parents in a loop)"),
              std::string::npos)
        << log;
}

TEST_F(WebsiteRun, ManyFailuresOfOneStepShowOneBox) {
    // Every field page fails: each is logged, one box tells the first.
    for (const char* fld : {"ID", "Name", "City", "OrderID", "CustomerID", "Total"})
        renderer_.failKeys.insert("FIELDID" + K("DatabaseFields", "FieldName", fld));
    const website::RunResult r = Run(3);
    EXPECT_EQ(r.nErrors, 6);
    ASSERT_EQ(boxes_.messages.size(), 1u);
    EXPECT_NE(boxes_.messages[0].text.find("75 - "), std::string::npos) << boxes_.messages[0].text;
    EXPECT_NE(boxes_.messages[0].text.find("no template"), std::string::npos) << boxes_.messages[0].text;
    EXPECT_EQ(boxes_.messages[0].icon, zv::MsgIcon::Exclamation);
}

// A disk that fills while the pages are written stops the run: one box and
// one end text name the full disk, no step after it runs or is marked, and
// there is no finished state (nor a start page to open).
TEST_F(WebsiteRun, AFullDiskStopsTheRunWithOneBoxAndNoFinishedState) {
    ASSERT_TRUE(Run().bWrote);
    const std::size_t pagesOfARun = renderer_.requests.size();
    // Room for the picture folder (a page each on the small disk) and a
    // page or two more.
    const std::size_t room = (website::ResourcePictures().size() + 2) * 4096;
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        zvtest::TempDir mount;
        const std::string folder = mount.Path();
        const std::string why = zvtest::OnSmallFilesystem(folder, room, [&] {
            renderer_.requests.clear();
            db::Connection cn;
            project_.Open(cn);
            website::RunOptions o;
            o.nThreads = threads;
            o.pRenderer = &renderer_;
            o.sTemplatesDir = templates_.Path();
            zvtest::RecordingProgress p;
            const website::RunResult r = website::DocumentSite(cn, siteId_, folder, p, o);
            const std::string full = "the disk that holds \"" + folder + "HTML/\" is full";
            const std::string kept =
                "No start page was written, so there is no site to open; no page is left half-written.";
            EXPECT_FALSE(r.bWrote);
            EXPECT_TRUE(r.sStartPage.empty());
            ASSERT_EQ(boxes_.messages.size(), 1u);
            EXPECT_EQ(boxes_.messages[0].text, "61 - The documentation could not be written: " + full +
                                                   ".\n\nThe run was stopped. " + kept +
                                                   " Make room on the disk and create "
                                                   "the documentation again.");
            const std::string end = "The documentation was stopped: " + full + ". " + kept +
                                    " Make room on the disk and create the documentation again.";
            EXPECT_EQ(p.EndWords(), std::make_pair(end, end));
            // It stopped in the files step, where the disk filled: no later
            // step began, nothing was marked or finished.
            for (const std::string& c : p.calls)
                EXPECT_TRUE(c == "begin 0 SCANNING" ||
                            (c.rfind("begin ", 0) != 0 && c.rfind("end ", 0) != 0 && c != "finish"))
                    << c;
            // One thread stops at the page that found no room; more finish the
            // pages they had begun.
            EXPECT_GT(renderer_.requests.size(), 0u);
            EXPECT_LT(renderer_.requests.size(), threads == 1 ? 4u : pagesOfARun);
        });
        if (!why.empty()) GTEST_SKIP() << why;
    }
}

// An outside SQLite writer that dies mid-write while the pages are
// rendered leaves its journal beside the project (a hot journal): the
// renderers' connections, which only read, play it back and read on, and
// no page fails ("attempt to write a readonly database" failed them).
TEST_F(WebsiteRun, AJournalLeftByAWriterThatDiedMidWriteFailsNoPage) {
    class ReadingRenderer : public FakeRenderer {
    public:
        std::string project;
        std::string died;
        bool RenderPage(db::Connection& cn, const website::PageRequest& r, website::RenderedPage& page,
                        std::string& error) override {
            std::call_once(once_, [&] {
                zvtest::ChildProcess writer({ZV_OUTSIDE_WRITER, project, "--die-mid-write"});
                died = writer.ReadLine();
            });
            try {
                cn.OpenRecordset("SELECT Count(*) FROM FileStructure");
            } catch (const std::exception& e) {
                error = e.what();
                return false;
            }
            return FakeRenderer::RenderPage(cn, r, page, error);
        }

    private:
        std::once_flag once_;
    } reading;
    reading.project = project_.DatabasePath();
    cn_.Close();
    db::Connection cn;
    project_.Open(cn);
    website::RunOptions o;
    o.nThreads = 2;
    o.pRenderer = &reading;
    o.sTemplatesDir = templates_.Path();
    zvtest::RecordingProgress p;
    const website::RunResult r = website::DocumentSite(cn, siteId_, doc_, p, o);
    EXPECT_EQ(reading.died, "died");
    EXPECT_EQ(r.nErrors, 0) << ReadFile(modMain::GetErrorLogFileName());
    EXPECT_TRUE(r.bWrote);
    EXPECT_TRUE(boxes_.messages.empty()) << boxes_.messages[0].text;
    EXPECT_FALSE(fs::exists(project_.DatabasePath() + "-journal")) << "played back";
}

// One cause that fails the pages of every step (here every render) is told
// in one box, not one a step; a step none of whose pages was written gets no
// mark.
TEST_F(WebsiteRun, ACauseThatFailsEveryStepIsToldOnceAndMarksNoStep) {
    renderer_.failAll = true;
    zvtest::RecordingProgress p;
    const website::RunResult r = Run(p, 2);
    EXPECT_GT(r.nErrors, 20);
    ASSERT_EQ(boxes_.messages.size(), 1u);
    EXPECT_NE(boxes_.messages[0].text.find("no template"), std::string::npos) << boxes_.messages[0].text;
    for (const char* none : {"end 0", "end 1", "end 2", "end 3", "end 4", "end 6"})
        EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), none), 0) << none;
    // The index and navigation files were written: that row is done.
    EXPECT_TRUE(r.bWrote);
    EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "end 5"), 1);
}

// A scan that holds no site folder to begin with (its rows gone, or keyed
// to another scan) documents nothing and says so: nothing is written, the
// last site stays byte for byte, no box, no mark, no finished state.
TEST_F(WebsiteRun, AScanWithoutItsSiteFolderDocumentsNothingAndSaysSo) {
    ASSERT_TRUE(Run().bWrote);
    std::map<std::string, std::string> before;
    for (const std::string& f : Files()) before[f] = ReadFile(Html() + f);
    for (const char* damage : {"UPDATE FileStructure SET SiteID = SiteID + 100 WHERE SiteID = ?",
                               "DELETE FROM FileStructure WHERE SiteID = ?"}) {
        SCOPED_TRACE(damage);
        cn_.Execute(damage, {siteId_});
        renderer_.requests.clear();
        zvtest::RecordingProgress p;
        const website::RunResult r = Run(p);
        EXPECT_FALSE(r.bWrote);
        EXPECT_TRUE(boxes_.messages.empty());
        const std::string end =
            "Nothing was documented: scan " + std::to_string(siteId_) +
            " holds no site folder the documentation can begin with, so nothing was written.";
        EXPECT_EQ(p.EndWords(), std::make_pair(end, end));
        for (const std::string& c : p.calls) EXPECT_TRUE(c != "finish" && c.rfind("end ", 0) != 0) << c;
        EXPECT_TRUE(renderer_.requests.empty());
        std::map<std::string, std::string> after;
        for (const std::string& f : Files()) after[f] = ReadFile(Html() + f);
        EXPECT_TRUE(after == before);
    }
}

TEST_F(WebsiteRun, ADocumentationFolderReachedThroughALinkIsRefused) {
    // A link to a folder inside the site, as the documentation folder.
    fs::create_directories(site_ + "docs");
    const std::string viaLink = temp_.Path() + "/doclink";
    fs::create_directory_symlink(site_ + "docs", viaLink);
    ExpectRefused(viaLink + "/");
    EXPECT_TRUE(website::FoldersOverlap(site_ + "docs/HTML/", site_));
    EXPECT_FALSE(website::FoldersOverlap(doc_ + "HTML/", site_));
}

// The site mounted a second time elsewhere: the same folder under another
// path, which no path comparison can tell. Skipped without the privilege to
// mount.
TEST_F(WebsiteRun, ADocumentationFolderOnASecondMountOfTheSiteIsRefused) {
    fs::create_directories(site_ + "docs");
    const std::string mountPoint = temp_.Mkdir("second");
    if (::mount(site_.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no second mount of the site: " << std::strerror(errno);
    ExpectRefused(mountPoint + "/docs/");
    EXPECT_TRUE(website::FoldersOverlap(mountPoint + "/lib/new/", site_));
    ::umount(mountPoint.c_str());
}

}  // namespace
