// The document's sections read back against the project tree: each folder's
// heading (its path from the site's root), then its own files' sections
// (each with its path in its "Filename:" line), then its folders, each the
// same way, in the order the tree lists them; the contents nest the same
// headings so. Checked on sites of each kind the other tests build: folders
// mixing files and folders with twin names, the website's fixture site (odd
// names, pictures, a database file, excluded files), a generated site and a
// chain of folders deeper than anything shows.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/store/elements/folderdepth.h"
#include "app/store/elements/sitenodes.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/worddoc/worddoc.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"
#include "tests/worddoc/docxread.h"
#ifdef ZV_WITH_SITEGEN
#include "bench/sitegenlib.h"
#endif

namespace {

// One section as the document shows it: a folder's or a file's, with its
// path from the site's root.
struct Section {
    bool folder = false;
    std::string path;
};
std::string Text(const Section& s) {
    return (s.folder ? "folder " : "file ") + s.path;
}

// The sections of the body in their order: a level-1 heading "Folder: P"
// opens folder P's; a level-2 heading a file's, whose path its next line
// gives ("Filename: P", or "(P could not be read)"). The index's heading
// ends them.
std::vector<Section> DocumentSections(const std::vector<zvtest::Para>& paras,
                                      std::vector<std::string>& names) {
    std::vector<Section> out;
    for (std::size_t i = 0; i < paras.size(); ++i) {
        const zvtest::Para& p = paras[i];
        if (p.inTable) continue;
        if (p.style == "Heading1") {
            if (p.text == "Index") break;
            EXPECT_EQ(p.text.rfind("Folder: ", 0), 0u) << p.text;
            out.push_back({true, p.text.substr(8)});
            names.push_back("");
        } else if (p.style == "Heading2") {
            static const std::string kUnread = " could not be read)";
            const std::string next = i + 1 < paras.size() ? paras[i + 1].text : "";
            std::string path = next;
            if (next.rfind("Filename: ", 0) == 0)
                path = next.substr(10);
            else if (next.size() > kUnread.size() + 1 && next.front() == '(' &&
                     next.compare(next.size() - kUnread.size(), kUnread.size(), kUnread) == 0)
                path = next.substr(1, next.size() - kUnread.size() - 1);
            else
                ADD_FAILURE() << "a file's heading without its path: " << p.text << " / " << next;
            out.push_back({false, path});
            names.push_back(p.text);
        }
    }
    return out;
}

// The sections the tree gives: below each folder (the root first, without a
// section of its own) its files in the tree's order, then its folders in the
// tree's order, each the same way. Paths are the names of the tree's nodes
// from the root down.
std::vector<Section> TreeSections(const sitetree::SiteNodes& tree) {
    std::vector<Section> out;
    if (tree.ChildCount(sitetree::SiteNodes::kNoParent) == 0) return out;
    const int root = tree.Child(sitetree::SiteNodes::kNoParent, 0);
    // Depth first without recursion: the folders still to open, the next last.
    std::vector<std::pair<int, std::string>> open{{root, ""}};
    while (!open.empty()) {
        const auto [node, path] = open.back();
        open.pop_back();
        if (node != root) out.push_back({true, path});
        const std::string head = node == root ? "" : path + "/";
        std::vector<std::pair<int, std::string>> folders;
        for (int r = 0; r < tree.ChildCount(node); ++r) {
            const int c = tree.Child(node, r);
            if (tree.Kind(c) == sitetree::NodeKind::File) out.push_back({false, head + tree.Text(c)});
            if (tree.Kind(c) == sitetree::NodeKind::Folder) folders.emplace_back(c, head + tree.Text(c));
        }
        open.insert(open.end(), folders.rbegin(), folders.rend());
    }
    return out;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The first place two lists of sections part, in words; "" when they agree.
std::string FirstDifference(const std::vector<Section>& doc, const std::vector<Section>& tree) {
    for (std::size_t i = 0; i < std::max(doc.size(), tree.size()); ++i) {
        const std::string d = i < doc.size() ? Text(doc[i]) : "(none)",
                          t = i < tree.size() ? Text(tree[i]) : "(none)";
        if (d != t) return "section " + std::to_string(i) + ": the document has " + d + ", the tree " + t;
    }
    return "";
}

class Outline : public ::testing::Test {
protected:
    void SetUp() override {
        program.Write(modDBFunctions::kTemplateFileName,
                      zvtest::ReadFile(zv::ProgramFolder() + modDBFunctions::kTemplateFileName));
        zv::SetProgramFolder(program.Path());
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
    }
    void TearDown() override {
        cn.Close();
        zv::SetProgramFolder("");
        ::unsetenv("ZV_REGISTRY_DIR");
    }
    // The site scanned into a new project, open on cn.
    void Scan() {
        project = webtest::ScanSite(site.Path(), doc.Path());
        siteId = project.SiteID();
        ASSERT_GT(siteId, 0);
        project.Open(cn);
    }
    // The document written, then read back against the tree: the check the
    // file's header tells. Returns the document's sections, and each file
    // section's heading in `names` ("" for a folder's).
    std::vector<Section> WriteAndCheck(std::vector<std::string>& names) {
        store::NullProgress progress;
        std::atomic<bool> cancel{false};
        const worddoc::RunResult r = worddoc::DocumentSite(cn, siteId, doc.Path(), progress, cancel);
        EXPECT_EQ(r.outcome, worddoc::Outcome::Created) << r.sEndText;
        const std::vector<zvtest::Para> paras =
            zvtest::BodyParagraphs(zvtest::ReadPart(r.sDocFile, "word/document.xml"));
        const std::vector<Section> sections = DocumentSections(paras, names);

        // Each file's section stands after its own folder's heading and
        // before the next; each folder's heading after its parent's, and
        // before any heading outside its parent (the folders nest as on
        // disk, each heading once).
        std::vector<std::string> openFolders;  // the folders the last heading lies in, outermost first
        std::set<std::string> seen;
        std::vector<std::string> misplaced;
        for (const Section& s : sections) {
            const std::string parent = FolderOf(s.path);
            const std::string current = openFolders.empty() ? "" : openFolders.back();
            if (!s.folder) {
                if (parent != current)
                    misplaced.push_back("file " + s.path + " under the folder \"" + current + "\"");
                continue;
            }
            while (!openFolders.empty() && openFolders.back() != parent) openFolders.pop_back();
            if (!parent.empty() && openFolders.empty())
                misplaced.push_back("folder " + s.path + " outside its parent's part");
            if (!seen.insert(s.path).second) misplaced.push_back("folder " + s.path + " a second time");
            openFolders.push_back(s.path);
        }
        EXPECT_TRUE(misplaced.empty())
            << misplaced.size() << " sections misplaced, the first: " << misplaced.front();

        // The same sections as the tree, in its order. A file of an excluded
        // type is no node of the tree; whether it has a section is another
        // rule's, so where it has one, that section is not compared.
        std::set<std::string> excluded;
        const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
        for (db::Recordset rs = cn.OpenRecordset("SELECT ParentID, FileName FROM FileStructure WHERE "
                                                 "SiteID=? AND IsFolder=0 AND AnalyzeAsType=-1",
                                                 {siteId});
             !rs.EOF_(); rs.MoveNext()) {
            const int parent = tree.Find("SITEID" + rs.Field(0).AsText());
            std::string path = rs.Field(1).AsText();
            for (int n = parent; n >= 0 && tree.Kind(n) != sitetree::NodeKind::Site; n = tree.Parent(n))
                path = tree.Text(n) + "/" + path;
            excluded.insert(path);
        }
        std::vector<Section> compared;
        for (const Section& s : sections)
            if (s.folder || !excluded.count(s.path)) compared.push_back(s);
        EXPECT_EQ(FirstDifference(compared, TreeSections(tree)), "");

        // The contents list the headings, each at its level, in their order.
        std::vector<std::string> headings, contents;
        for (const zvtest::Para& p : paras) {
            if (p.style.rfind("Heading", 0) == 0) headings.push_back(p.style.substr(7) + " " + p.text);
            if (p.style.rfind("TOC", 0) == 0)
                contents.push_back(p.style.substr(3) + " " + p.text.substr(0, p.text.rfind('\t')));
        }
        EXPECT_EQ(contents, headings);
        return sections;
    }

    zvtest::TempDir program, registry, site, doc;
    zvtest::MessageRecorder boxes;
    store::Project project;
    long siteId = 0;
    db::Connection cn;
};

// Folders whose files and folders mix by name, names met in several folders
// (logout.asp in three, two folders named lib), and folders holding only
// folders, only files or nothing.
TEST_F(Outline, EachFileStandsInItsOwnFolderAndTwinsReadApart) {
    for (const char* file :
         {"a.asp", "c.asp", "login.asp", "logout.asp", "zz.htm", "b/logout.asp", "b/a/x.htm", "lib/db.asp",
          "lib/logout.asp", "lib/sub/z.htm", "cms/a.asp", "cms/lib/db.asp", "cms/lib/logout.asp",
          "cms/logout.asp", "cms/m/n/o.htm", "cms/z.asp", "julie/__dbfunct.asp"})
        site.Write(file, "<%\nSub Go()\nEnd Sub\n%>\n<p>x</p>\n");
    site.Mkdir("empty");
    ASSERT_NO_FATAL_FAILURE(Scan());
    std::vector<std::string> names;
    const std::vector<Section> sections = WriteAndCheck(names);
    // Five sections headed logout.asp, each with its own path.
    std::set<std::string> logouts;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (names[i] == "logout.asp") logouts.insert(sections[i].path);
    EXPECT_EQ(logouts, (std::set<std::string>{"logout.asp", "b/logout.asp", "lib/logout.asp",
                                              "cms/logout.asp", "cms/lib/logout.asp"}));
    std::set<std::string> libs;
    for (const Section& s : sections)
        if (s.folder &&
            (s.path == "lib" || (s.path.size() > 4 && s.path.compare(s.path.size() - 4, 4, "/lib") == 0)))
            libs.insert(s.path);
    EXPECT_EQ(libs, (std::set<std::string>{"lib", "cms/lib"}));
}

// Server pages, a picture, a database file, names in Windows-1252 bytes, a
// right-to-left override, names that clean alike, long names, an empty
// folder and excluded files.
TEST_F(Outline, TheWebsitesFixtureSite) {
    webtest::WriteSite(site.Path());
    webtest::WriteOddNames(site.Path());
    ASSERT_NO_FATAL_FAILURE(Scan());
    std::vector<std::string> names;
    const std::vector<Section> sections = WriteAndCheck(names);
    EXPECT_GT(sections.size(), 25u);
}

#ifdef ZV_WITH_SITEGEN
// A generated site: folders of pages, pictures and database files.
TEST_F(Outline, AGeneratedSite) {
    zvbench::GenerateSite(300, site.Path(), zvtest::TestDataFolder(), -1, 40);
    ASSERT_NO_FATAL_FAILURE(Scan());
    std::vector<std::string> names;
    const std::vector<Section> sections = WriteAndCheck(names);
    EXPECT_GT(sections.size(), 300u);
}
#endif

// A chain of folders deeper than the deepest level shown, with files along
// it: each file under its folder down to that level, the rest left out.
TEST_F(Outline, AChainOfFoldersDeeperThanAnythingShows) {
    webtest::WriteSite(site.Path());
    ASSERT_NO_FATAL_FAILURE(Scan());
    constexpr long kChain = sitetree::kMaxFolderDepth + 100;
    cn.Execute(
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < ?) "
        "INSERT INTO FileStructure (PKID, SiteID, FileName, ParentID, IsFolder, FolderLevel, AnalyzeAsType) "
        "SELECT 5000000 + n, ?, 'a', CASE n WHEN 1 THEN (SELECT PKID FROM FileStructure WHERE SiteID=? AND "
        "ParentID=0) ELSE 4999999 + n END, -1, n, 0 FROM c",
        {kChain, siteId, siteId});
    for (const long level : {1L, 2L, 700L, 1999L, kChain - 1})
        cn.Execute(
            "INSERT INTO FileStructure (PKID, SiteID, FileName, FileExt, ParentID, IsFolder, FolderLevel, "
            "AnalyzeAsType) VALUES (?, ?, 'f.txt', 'TXT', ?, 0, ?, 0)",
            {6000000 + level, siteId, 5000000 + level, level + 1});
    std::vector<std::string> names;
    const std::vector<Section> sections = WriteAndCheck(names);
    long files = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) files += names[i] == "f.txt";
    EXPECT_EQ(files, 4);  // the last lies too deep
}

// A chain of long names, whose deepest paths no disk holds: each is shown
// from its last folders, its own name whole.
TEST_F(Outline, APathNoDiskHoldsIsShownFromItsLastFolders) {
    site.Write("top.asp", "<p>x</p>\n");
    ASSERT_NO_FATAL_FAILURE(Scan());
    // 30 folders of 250-byte names, one in the other: from the 17th down
    // their paths are longer than any path on disk.
    std::vector<std::string> full;
    for (long n = 1; n <= 30; ++n) {
        const std::string name = std::to_string(n) + std::string(250, 'x');
        full.push_back((full.empty() ? "" : full.back() + "/") + name);
        cn.Execute(
            "INSERT INTO FileStructure (PKID, SiteID, FileName, ParentID, IsFolder, FolderLevel, "
            "AnalyzeAsType) "
            "VALUES (?, ?, ?, CASE ? WHEN 1 THEN (SELECT PKID FROM FileStructure WHERE SiteID=? AND "
            "ParentID=0) "
            "ELSE ? END, -1, ?, 0)",
            {5000000 + n, siteId, name, n, siteId, 5000000 + n - 1, n});
    }
    cn.Execute(
        "INSERT INTO FileStructure (PKID, SiteID, FileName, FileExt, ParentID, IsFolder, FolderLevel, "
        "AnalyzeAsType) VALUES (6000000, ?, 'f.txt', 'TXT', 5000030, 0, 31, 0)",
        {siteId});
    full.push_back(full.back() + "/f.txt");
    store::NullProgress progress;
    std::atomic<bool> cancel{false};
    const worddoc::RunResult r = worddoc::DocumentSite(cn, siteId, doc.Path(), progress, cancel);
    ASSERT_EQ(r.outcome, worddoc::Outcome::Created) << r.sEndText;
    std::vector<std::string> names;
    const std::vector<Section> sections =
        DocumentSections(zvtest::BodyParagraphs(zvtest::ReadPart(r.sDocFile, "word/document.xml")), names);
    ASSERT_EQ(sections.size(), 32u);  // top.asp, the folders, f.txt
    const std::string more = "\u2026/";
    for (std::size_t i = 0; i < full.size(); ++i) {
        const std::string& shown = sections[i + 1].path;
        SCOPED_TRACE(i);
        if (full[i].size() <= PATH_MAX) {
            EXPECT_EQ(shown, full[i]);
            continue;
        }
        // "…/", then the path's end from a folder's name on, its own name
        // whole, within what a path on disk holds.
        ASSERT_EQ(shown.rfind(more, 0), 0u) << shown.substr(0, 80);
        const std::string tail = shown.substr(more.size());
        EXPECT_LE(tail.size(), std::size_t(PATH_MAX));
        EXPECT_GT(tail.size(), std::size_t(PATH_MAX) - 260);
        ASSERT_GT(full[i].size(), tail.size());
        EXPECT_EQ(full[i].substr(full[i].size() - tail.size() - 1), "/" + tail);
    }
}

}  // namespace
