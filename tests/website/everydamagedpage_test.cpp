// Every page of a small project file damaged in turn, with flipped bytes and
// with random ones, in a project of one scan and in one of two (scan,
// describe, rescan): each copy is opened as the window and the benchmarks
// open it, then shown in the tree, written as the website and as the Word
// document. The file stays as it was; no box gives the engine's bare words;
// a project refused leaves no lock file, and is refused only where the shown
// scan's list of scans or its folders and files cannot be read; otherwise
// the three outputs count the same rows they could not read, by table, in
// the same words, and none of them a row of another scan.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/elements/sitenodes.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "app/store/projectfile/scanstate.h"
#include "app/website/website.h"
#include "app/worddoc/worddoc.h"
#include "platform/core/error.h"
#include "platform/db/db.h"
#include "tests/support/damagedpages.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"
#include "tests/website/scannedsite.h"

namespace fs = std::filesystem;

namespace {

class EveryDamagedPage : public webtest::ScannedSite {
protected:
    // A project as the test finds it before any damage: the scan it shows,
    // and that scan's rows of each table by key.
    struct Pristine {
        std::string path;
        long site = 0;
        std::map<std::string, std::set<std::int64_t>> rows;  // by table
    };
    static Pristine Facts(const std::string& path, long site) {
        Pristine p{path, site, {}};
        db::Connection cn;
        cn.OpenFile(path, true);
        const modScans::ScanRows bounds = modScans::ScanRows::Of(cn, site);
        for (int k = 0; k < sitetree::kRowKindCount; ++k) {
            const std::string table = sitetree::TableOf(sitetree::RowKind(k));
            for (db::Recordset rs =
                     cn.OpenRecordset("SELECT PKID FROM [" + table + "] WHERE PKID>? AND SiteID=?",
                                      {bounds.After(table), site});
                 !rs.EOF_(); rs.MoveNext())
                p.rows[table].insert(rs.Field(0).AsLong());
        }
        return p;
    }

    static void Describe(const store::Project& project) {
        db::Connection cn;
        project.Open(cn);
        zvtest::DescribeEveryRow(cn);
    }

    // What one damaged copy came to.
    struct Outcome {
        bool refused = false;
        std::string refusal;
        std::multiset<std::string> tree, site, word;  // lines of rows not read, the output's name taken out
        std::map<std::string, long> firstOf;          // the lowest key each output named, by table
        long treeNodes = 0;
        int siteErrors = 0;
    };

    // "N row(s) of T left out of the OUTPUT because they could not be read
    // ... (first: K)": the lines, the output's name taken out and the first
    // key dropped, and each first key by table.
    static std::multiset<std::string> NotReadLines(const std::string& log, const std::string& output,
                                                   std::map<std::string, long>& firstOf) {
        std::multiset<std::string> lines;
        const std::regex line(
            "([0-9]+) row\\(s\\) of ([A-Za-z]+) left out of the " + output +
            " because they (could not be read from the project file|belong to a row that "
            "could not be read from the project file)[^\\n]*?(\\(first: (-?[0-9]+)\\))?\\.\\n");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
             ++it) {
            lines.insert((*it)[1].str() + " of " + (*it)[2].str() + ": " + (*it)[3].str());
            if ((*it)[5].matched) {
                const long first = std::stol((*it)[5].str());
                auto [at, fresh] = firstOf.emplace((*it)[2].str(), first);
                if (!fresh && first < at->second) at->second = first;
            }
        }
        return lines;
    }

    Outcome Run(const zvtest::DamagedCopy& copy, long site) {
        Outcome out;
        const std::string logFile = modMain::GetErrorLogFileName();
        {
            store::ProjectLock lock = store::ProjectLock::Take(copy.path);
            try {
                const store::Project opened =
                    store::OpenAtShownScan(copy.path, modFileAnalysis::RescanPairing(), std::move(lock));
                EXPECT_EQ(opened.SiteID(), site);
            } catch (const std::exception& e) {
                out.refused = true;
                out.refusal = zv::ErrorDescription(e);
            }
        }
        if (out.refused) {
            EXPECT_FALSE(fs::exists(store::ProjectLock::LockFileOf(copy.path)));
            return out;
        }
        const store::Project project(copy.path, site);
        db::Connection cn;
        project.Open(cn);
        std::size_t at = zvtest::ReadFile(logFile).size();
        const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, site);
        // The open and the window's tree agree: what the one opens the other shows.
        EXPECT_TRUE(tree.Damage().empty()) << tree.Damage();
        EXPECT_TRUE(tree.LevelWalkComplete());
        out.treeNodes = tree.Count();
        out.tree = NotReadLines(zvtest::ReadFile(logFile).substr(at), "tree", out.firstOf);

        const zvtest::TempDir docs;
        at = zvtest::ReadFile(logFile).size();
        store::NullProgress progress;
        website::RunOptions options;
        options.nThreads = 1;
        options.sTemplatesDir = ZV_TEMPLATES_DIR;
        const website::RunResult web = website::DocumentSite(cn, site, docs.Path(), progress, options);
        EXPECT_TRUE(web.bWrote);
        out.siteErrors = web.nErrors;
        out.site = NotReadLines(zvtest::ReadFile(logFile).substr(at), "website", out.firstOf);

        at = zvtest::ReadFile(logFile).size();
        std::atomic<bool> cancel{false};
        const worddoc::RunResult word = worddoc::DocumentSite(cn, site, docs.Path(), progress, cancel);
        EXPECT_EQ(word.outcome, worddoc::Outcome::Created) << word.sEndText;
        out.word = NotReadLines(zvtest::ReadFile(logFile).substr(at), "document", out.firstOf);
        return out;
    }

    // Every page of `p`'s file damaged in turn; the figures are printed.
    void EveryPage(const Pristine& p, const char* name) {
        const zvtest::TempDir copies;
        const std::vector<zvtest::DamagedCopy> damaged = zvtest::DamagedCopies(p.path, copies.Path());
        ASSERT_FALSE(damaged.empty());
        // The tree of the undamaged project: every row a copy can lose is
        // counted against it.
        long pristineNodes = 0, pageCount = 0, pageSize = 0;
        {
            db::Connection cn;
            store::Project(p.path, p.site).Open(cn);
            pristineNodes = sitetree::SiteNodes::Read(cn, p.site).Count();
            pageCount = long(cn.OpenRecordset("PRAGMA page_count").Field(0).AsLong());
            pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
        }
        // Every page of the file is one of a table or an index.
        EXPECT_EQ(long(damaged.size()), 2 * pageCount);
        std::map<std::string, int> outcomes;
        for (const zvtest::DamagedCopy& copy : damaged) {
            const bool flipped = copy.damage == zvtest::PageDamage::Flipped;
            SCOPED_TRACE(std::string(name) + ": page " + std::to_string(copy.page.page) + " of " +
                         copy.page.object + (flipped ? ", flipped" : ", random"));
            const std::string before = zvtest::ReadFile(copy.path);
            boxes.messages.clear();
            const Outcome out = Run(copy, p.site);
            EXPECT_EQ(zvtest::ReadFile(copy.path), before);
            for (const zv::Message& m : boxes.messages)
                EXPECT_FALSE(std::regex_search(m.text, std::regex("^-?[0-9]+ - "))) << m.text;
            const std::string& object = copy.page.object;
            std::set<std::int64_t> ofScan;  // the shown scan's rows the page holds or leads to
            if (!copy.page.index && p.rows.count(object))
                for (const std::int64_t k : copy.page.keys)
                    if (p.rows.at(object).count(k)) ofScan.insert(k);
            if (out.refused) {
                // Only the list of scans, or the folders and files of the
                // scan shown, the schema among them, refuse it, in one box
                // of words or the open's own words.
                // The version that wrote it cannot be known either.
                EXPECT_LE(boxes.messages.size(), 1u);
                const bool may = object == "sqlite_master" || object == "Sites" || object == "Version" ||
                                 (object == "FileStructure" && !ofScan.empty());
                EXPECT_TRUE(may) << out.refusal;
                const std::string told =
                    (boxes.messages.empty() ? std::string() : boxes.messages[0].text) + out.refusal;
                if (object != "sqlite_master") {
                    EXPECT_NE(told.find("its table " + object + " cannot be read"), std::string::npos)
                        << told;
                }
                ++outcomes["refused (" +
                           (object == "FileStructure"   ? std::string("its folders and files")
                            : object == "sqlite_master" ? std::string("the schema")
                                                        : "its table " + object) +
                           ")"];
                continue;
            }
            EXPECT_EQ(out.site, out.tree);
            EXPECT_EQ(out.word, out.tree);
            // No row of another scan counted.
            for (const auto& [table, first] : out.firstOf)
                EXPECT_TRUE(first < 1 || (p.rows.count(table) && p.rows.at(table).count(first)))
                    << first << " of " << table;
            long lost = 0;
            for (const std::string& l : out.tree) lost += std::stol(l);
            // The website counts each row it could not read once among its errors.
            EXPECT_GE(out.siteErrors, lost);
            // An overflow page costs only a reader of the columns it holds.
            if (flipped && !copy.page.index && copy.page.kind != zvtest::PageKind::Overflow &&
                object != "sqlite_master") {
                // A page whose head is flipped cannot be read: exactly the
                // scan's rows it holds or leads to are lost, and no other.
                long ofTable = 0;
                for (const std::string& l : out.tree)
                    if (l.find(" of " + object + ": could not be read") != std::string::npos)
                        ofTable += std::stol(l);
                if (object == "FileStructure" || object == "Sites") {
                    EXPECT_EQ(ofTable, 0);
                } else if (sitetree::DocumentedRows::RowsInWords(object, 1).find(" row of ") ==
                           std::string::npos) {
                    EXPECT_EQ(ofTable, long(ofScan.size()));
                }
            }
            // Random bytes may make a row read as another, undamaged one.
            if (flipped && out.tree.empty()) {
                EXPECT_EQ(out.treeNodes, pristineNodes);
            }
            ++outcomes[lost == 0 ? "opened, nothing lost" : "opened, rows of the scan counted"];
        }
        std::cout << name << ": " << pageCount << " pages of " << pageSize << " bytes, " << damaged.size()
                  << " damaged copies";
        for (const auto& [what, n] : outcomes) std::cout << "; " << what << ": " << n;
        std::cout << std::endl;
    }
};

// The scanned fixture, one scan, described.
TEST_F(EveryDamagedPage, OfAProjectOfOneScan) {
    const zvtest::TempDir one;
    const store::Project project = CopyIn(one);
    Describe(project);
    EveryPage(Facts(project.DatabasePath(), siteId), "one scan");
}

// The fixture scanned, every element described, and rescanned: the older
// scan's rows share the tables' pages.
TEST_F(EveryDamagedPage, OfAProjectOfTwoScans) {
    const zvtest::TempDir two;
    store::Project project = CopyIn(two);
    Describe(project);
    ASSERT_TRUE(webtest::RescanSite(site.Path(), two.Path(), project));
    ASSERT_NE(project.SiteID(), siteId);
    EveryPage(Facts(project.DatabasePath(), project.SiteID()), "two scans");
}

}  // namespace
