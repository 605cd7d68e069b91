// Every page of a small project file damaged in turn, with flipped bytes and
// with random ones, in a project of one scan and in one of two (scan,
// describe, rescan): each copy is opened as the window and the benchmarks
// open it, then shown in the tree, written as the website and as the Word
// document. The file stays as it was; no box gives the engine's bare words;
// a project refused leaves no lock file, and is refused only where the shown
// scan's list of scans or its folders and files cannot be read; otherwise
// the three outputs count the same rows they could not read, by table, in
// the same words, and none of them a row of another scan. Each copy of two
// scans that opens is rescanned too (EveryDamagedPageRescanned).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/scanner/scanrun.h"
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
        std::map<std::string, std::set<std::int64_t>> rows;  // of the element tables, by table
        // The rows of every table a scan writes (Sites: the scan's own),
        // the scan's and those of every other scan, by table; and each
        // table's highest key, above which a rescan's rows lie.
        std::map<std::string, std::set<std::int64_t>> scanRows, otherRows;
        std::map<std::string, std::int64_t> lastKey;
    };
    static Pristine Facts(const std::string& path, long site) {
        Pristine p{path, site, {}, {}, {}, {}};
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
        std::vector<std::string> tables;
        for (db::Recordset rs = cn.OpenRecordset(
                 "SELECT m.name FROM sqlite_master m WHERE m.type='table' AND EXISTS (SELECT 1 FROM "
                 "pragma_table_info(m.name) c WHERE c.name='SiteID')");
             !rs.EOF_(); rs.MoveNext())
            tables.push_back(rs.Field(0).AsText());
        for (const std::string& table : tables)
            for (db::Recordset rs = cn.OpenRecordset("SELECT PKID, SiteID=? FROM [" + table + "]", {site});
                 !rs.EOF_(); rs.MoveNext())
                (rs.LongAt(1) ? p.scanRows : p.otherRows)[table].insert(rs.LongAt(0));
        for (db::Recordset rs = cn.OpenRecordset("SELECT PKID FROM Sites"); !rs.EOF_(); rs.MoveNext())
            (rs.LongAt(0) == site ? p.scanRows : p.otherRows)["Sites"].insert(rs.LongAt(0));
        for (const auto& [table, keys] : p.scanRows) p.lastKey[table] = *keys.rbegin();
        for (const auto& [table, keys] : p.otherRows)
            p.lastKey[table] = std::max(p.lastKey[table], *keys.rbegin());
        return p;
    }

    // The free pages of the file: they hold nothing, so no copy damages one.
    static long FreePages(const std::string& path) {
        db::Connection cn;
        cn.OpenFile(path, true);
        return long(cn.OpenRecordset("PRAGMA freelist_count").Field(0).AsLong());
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
        // Every page of the file is one of a table or an index, or free: a
        // free page holds nothing to read, and is left out on purpose.
        EXPECT_EQ(long(damaged.size()), 2 * (pageCount - FreePages(p.path)));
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

// The project of two scans, every page damaged in turn, each copy that opens
// rescanned as the window rescans it. A page that holds none of the shown
// scan's rows (the older scan's alone) never stops the rescan, but for the
// last leaves of a table, which the engine reads where it writes the new
// rows (LastLeaves). A rescan
// that is done carried every text of the shown scan the copy could give, or
// named it on a line of its own; one that stopped left the project as its
// words say (a part they say goes is gone at the next open, one they say
// stays is there), and a second rescan adds no second unfinished scan. No
// open, before or after, shows a box of the engine's bare words. The pages
// of the element tables are one case and every other page another, so CTest
// runs them side by side.
enum class Pages { OfElementTables, OfIndexesAndOtherTables };
void PrintTo(Pages pages, std::ostream* os) {
    *os << (pages == Pages::OfElementTables ? "of the element tables" : "of the indexes and other tables");
}

class EveryDamagedPageRescanned : public EveryDamagedPage, public ::testing::WithParamInterface<Pages> {
protected:
    using Texts = std::map<std::pair<std::string, std::int64_t>, std::string>;  // by table and key
    using Scans = std::vector<std::pair<long, long>>;                           // key, ScanComplete

    // Opens the copy as the window opens it: the scan shown, 0 when refused.
    static long Open(const std::string& path) {
        try {
            return store::OpenAtShownScan(path, modFileAnalysis::RescanPairing(),
                                          store::ProjectLock::Take(path))
                .SiteID();
        } catch (const std::exception&) {
            return 0;
        }
    }
    // The boxes since the last look, each said in the program's own words:
    // an open's with no error number before them, a run's at most with the
    // number of what stopped it, never the engine's bare words.
    void ExpectToldInWords(bool open, const std::string& when) {
        for (const zv::Message& m : boxes.messages)
            EXPECT_TRUE(std::regex_search(m.text, std::regex(open ? "^The " : "^(-?[0-9]+ - )?The ")))
                << when << ": " << m.text;
    }
    static std::string Boxes(const std::vector<zv::Message>& messages) {
        std::string all;
        for (const zv::Message& m : messages) all += m.text + "\n";
        return all;
    }
    // The texts the copy gives of the shown scan's described rows, each read
    // by its key; a row that cannot be read gives none.
    // As every reader of a scan reads its rows: in key order over the
    // scan's keys, and where a page cannot be stepped past, on by key after
    // it. (Random bytes may give a row of a page a key out of order: a walk
    // in order then sees no row after it on that page, without an error,
    // and neither does the rescan, the tree or an output.)
    static Texts ReadableTexts(const std::string& path, const Pristine& p) {
        Texts texts;
        db::Connection cn;
        cn.OpenFile(path, true);
        for (const auto& [table, keys] : p.rows) {
            if (keys.empty()) continue;
            std::int64_t last = *keys.begin() - 1;
            auto take = [&](const db::Recordset& rs) {
                last = rs.LongAt(0);
                if (!rs.Field(1).AsText().empty()) texts[{table, last}] = rs.Field(1).AsText();
            };
            try {
                for (db::Recordset rs =
                         cn.OpenRecordset("SELECT PKID, COALESCE(Description, '') FROM [" + table +
                                              "] WHERE PKID>=? AND PKID<=? ORDER BY PKID",
                                          {*keys.begin(), *keys.rbegin()});
                     !rs.EOF_(); rs.MoveNext())
                    take(rs);
            } catch (const std::exception&) {
                for (auto key = keys.upper_bound(last); key != keys.end(); ++key) {
                    try {
                        db::Recordset rs = cn.OpenRecordset(
                            "SELECT PKID, COALESCE(Description, '') FROM [" + table + "] WHERE PKID=?",
                            {*key});
                        if (!rs.EOF_()) take(rs);
                    } catch (const std::exception&) {
                    }
                }
            }
        }
        return texts;
    }
    // The texts of a new scan's rows: they lie above every key the copy held.
    static std::map<std::string, std::multiset<std::string>> NewTexts(const std::string& path,
                                                                      const Pristine& p, long site) {
        std::map<std::string, std::multiset<std::string>> texts;  // by table
        db::Connection cn;
        cn.OpenFile(path, true);
        for (const auto& [table, keys] : p.rows)
            for (db::Recordset rs = cn.OpenRecordset(
                     // From the first new key, as the program reads a scan: "PKID>last"
                     // would read the page that holds the last older row too.
                     "SELECT COALESCE(Description, '') FROM [" + table + "] WHERE PKID>=?+1 AND SiteID=?",
                     {p.lastKey.at(table), site});
                 !rs.EOF_(); rs.MoveNext())
                if (!rs.Field(0).AsText().empty()) texts[table].insert(rs.Field(0).AsText());
        return texts;
    }
    static Scans ScansOf(const std::string& path) {
        Scans scans;
        db::Connection cn;
        cn.OpenFile(path, true);
        for (db::Recordset rs = cn.OpenRecordset("SELECT PKID, ScanComplete FROM Sites ORDER BY PKID");
             !rs.EOF_(); rs.MoveNext())
            scans.emplace_back(long(rs.LongAt(0)), long(rs.LongAt(1)));
        return scans;
    }
    static long Unfinished(const Scans& scans) {
        return long(std::count_if(scans.begin(), scans.end(), [](const auto& s) { return s.second == 0; }));
    }
    // The rows the log names as left behind by the rescan from `from` to
    // `to`, each with the number of its lines.
    static std::map<std::pair<std::string, std::int64_t>, int> Named(const std::string& log, long from,
                                                                     long to) {
        std::map<std::pair<std::string, std::int64_t>, int> named;
        const std::regex line("\\(([A-Za-z]+) row (-?[0-9]+)\\) stay in scan " + std::to_string(from) +
                              ": scan " + std::to_string(to) + " has nothing that matches it\\.\n");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            ++named[{(*it)[1].str(), std::stoll((*it)[2].str())}];
        return named;
    }
    // The last three leaves of each table: the rows a rescan adds go to the
    // end of the table, and where the engine writes a leaf full it shares
    // the rows out among it and the two leaves before it, reading them. In
    // a table whose shown scan's rows fit on one leaf, one of them may hold
    // only the older scan's rows.
    static std::set<long> LastLeaves(const std::string& path) {
        std::map<std::string, std::map<std::int64_t, long>> leaves;  // by table, by first key
        for (const zvtest::ProjectPage& page : zvtest::ProjectPages(path))
            if (!page.index && page.kind == zvtest::PageKind::Leaf && !page.keys.empty())
                leaves[page.object][*page.keys.begin()] = page.page;
        std::set<long> last;
        for (const auto& [table, byKey] : leaves) {
            auto it = byKey.rbegin();
            for (int n = 0; n < 3 && it != byKey.rend(); ++n, ++it) last.insert(it->second);
        }
        return last;
    }
    // Whether the page holds rows of a table a scan writes, none of them
    // the shown scan's: the older scan's alone.
    static bool OfOtherScansOnly(const zvtest::ProjectPage& page, const Pristine& p) {
        if (page.index || page.keys.empty() || !p.otherRows.count(page.object)) return false;
        const auto mine = p.scanRows.find(page.object);
        return std::none_of(page.keys.begin(), page.keys.end(), [&](std::int64_t k) {
            return mine != p.scanRows.end() && mine->second.count(k);
        });
    }
    bool Rescan(store::Project& project) const {
        store::NullProgress progress;
        std::string doc = project.Folder(), root = site.Path();
        return modScanRun::RescanProject(progress, project, "Fixture <Shop>", doc, root, {});
    }

    void RescanEveryPage(const Pristine& p, Pages pages) {
        const zvtest::TempDir copies;
        std::vector<zvtest::DamagedCopy> damaged = zvtest::DamagedCopies(p.path, copies.Path());
        damaged.erase(std::remove_if(damaged.begin(), damaged.end(),
                                     [&](const zvtest::DamagedCopy& c) {
                                         return p.rows.count(c.page.object) !=
                                                (pages == Pages::OfElementTables);
                                     }),
                      damaged.end());
        ASSERT_FALSE(damaged.empty());
        const std::string logFile = modMain::GetErrorLogFileName();
        const std::set<long> lastLeaves = LastLeaves(p.path);
        std::map<std::string, int> outcomes;
        std::string stops;
        int olderOnly = 0;  // copies of a page of the older scan's rows only
        for (const zvtest::DamagedCopy& copy : damaged) {
            const bool flipped = copy.damage == zvtest::PageDamage::Flipped;
            const std::string what = "page " + std::to_string(copy.page.page) + " of " + copy.page.object +
                                     (copy.page.index ? " (index)" : "") +
                                     (flipped ? ", flipped" : ", random");
            SCOPED_TRACE(what);
            boxes.messages.clear();
            const long shown = Open(copy.path);
            ExpectToldInWords(true, "the open before the rescan");
            if (shown == 0) {
                ++outcomes[std::string(flipped ? "flipped" : "random") + ", refused at its open"];
                continue;
            }
            EXPECT_EQ(shown, p.site);
            const Texts before = ReadableTexts(copy.path, p);
            const Scans scans = ScansOf(copy.path);
            // None of the shown scan's rows is on the page, nor is it a
            // leaf the engine reads where it writes the new rows.
            const bool others = OfOtherScansOnly(copy.page, p) && !lastLeaves.count(copy.page.page);
            if (OfOtherScansOnly(copy.page, p)) ++olderOnly;

            std::size_t at = zvtest::ReadFile(logFile).size();
            boxes.messages.clear();
            store::Project project(copy.path, shown);
            const bool done = Rescan(project);
            const std::string log = zvtest::ReadFile(logFile).substr(at);
            const std::vector<zv::Message> told = boxes.messages;
            ExpectToldInWords(false, "the rescan");
            // None of the rescan's business.
            if (others) {
                EXPECT_TRUE(done) << Boxes(told) << log;
            }
            if (done) {
                const long made = project.SiteID();
                EXPECT_GT(made, shown);
                // Every text the copy gave is carried to the new scan, or the
                // row it was on is named on a line of its own; no row of
                // another scan is named.
                const auto carried = NewTexts(copy.path, p, made);
                const auto named = Named(log, shown, made);
                for (const auto& [row, text] : before) {
                    const auto n = named.find(row);
                    const int lines = n == named.end() ? 0 : n->second;
                    const auto in = carried.find(row.first);
                    EXPECT_EQ(lines + int(in == carried.end() ? 0 : in->second.count(text)), 1)
                        << row.first << " row " << row.second << ": named on " << lines << " lines\n"
                        << log;
                }
                for (const auto& [row, lines] : named) {
                    const auto other = p.otherRows.find(row.first);
                    EXPECT_FALSE(other != p.otherRows.end() && other->second.count(row.second))
                        << row.first << " row " << row.second << "\n"
                        << log;
                }
                boxes.messages.clear();
                EXPECT_EQ(Open(copy.path), made);
                ExpectToldInWords(true, "the open after the rescan");
                ++outcomes[std::string(flipped ? "flipped" : "random") + ", rescanned"];
                continue;
            }
            // Stopped: one box says so, and what it kept.
            ASSERT_EQ(told.size(), 1u) << log;
            const std::string& box = told[0].text;
            EXPECT_TRUE(box.find("The scan was stopped") != std::string::npos ||
                        box.find("The rescan could not begin") != std::string::npos)
                << box;
            // The site is whole: what stopped it is the project file's page.
            if (box.find("The scan was stopped") != std::string::npos) {
                EXPECT_NE(box.find("The scan was stopped: the project file '" + copy.path + "' is damaged"),
                          std::string::npos)
                    << box;
            }
            const Scans left = ScansOf(copy.path);
            boxes.messages.clear();
            EXPECT_EQ(Open(copy.path), shown) << box;
            ExpectToldInWords(true, "the open after the stopped rescan");
            const Scans reopened = ScansOf(copy.path);
            // The scan shown keeps every text the copy gave.
            EXPECT_EQ(ReadableTexts(copy.path, p), before);
            std::string kept;
            if (box.find("Nothing of the new scan was kept; the project is as it was.") !=
                std::string::npos) {
                kept = "nothing kept";
                EXPECT_EQ(left, scans) << box;
                EXPECT_EQ(reopened, scans) << box;
            } else if (box.find("its next open removes that part") != std::string::npos) {
                kept = "a part its next open removes";
                EXPECT_EQ(left.size(), scans.size() + 1) << box;
                EXPECT_EQ(reopened, scans) << box << "\n" << zvtest::ReadFile(logFile).substr(at);
            } else if (box.find("That part stays in the file") != std::string::npos) {
                kept = "a part that stays";
                EXPECT_EQ(left.size(), scans.size() + 1) << box;
                EXPECT_EQ(reopened, left) << box;
            } else {
                ADD_FAILURE() << "the box does not say what was kept: " << box;
            }
            // A second rescan adds no second unfinished scan.
            boxes.messages.clear();
            store::Project again(copy.path, shown);
            const bool twice = Rescan(again);
            ExpectToldInWords(false, "the second rescan");
            EXPECT_LE(Unfinished(ScansOf(copy.path)), 1) << Boxes(boxes.messages);
            if (!twice) {
                EXPECT_EQ(boxes.messages.size(), 1u) << Boxes(boxes.messages);
            }
            boxes.messages.clear();
            EXPECT_EQ(Open(copy.path), twice ? again.SiteID() : shown);
            ExpectToldInWords(true, "the open after the second rescan");
            ++outcomes[std::string(flipped ? "flipped" : "random") + ", stopped, " + kept];
            stops += "\n  " + what + (OfOtherScansOnly(copy.page, p) ? " (older scan's rows only)" : "") +
                     ": " + box.substr(0, box.find('\n'));
        }
        std::cout << "rescans of the two scans' copies " << ::testing::PrintToString(pages) << ": "
                  << damaged.size() << " copies";
        for (const auto& [what, n] : outcomes) std::cout << "; " << what << ": " << n;
        std::cout << "; of the older scan's rows only: " << olderOnly << stops << std::endl;
    }
};

INSTANTIATE_TEST_SUITE_P(Pages, EveryDamagedPageRescanned,
                         ::testing::Values(Pages::OfElementTables, Pages::OfIndexesAndOtherTables),
                         [](const ::testing::TestParamInfo<Pages>& info) {
                             return std::string(info.param == Pages::OfElementTables
                                                    ? "OfElementTables"
                                                    : "OfIndexesAndOtherTables");
                         });

TEST_P(EveryDamagedPageRescanned, OfAProjectOfTwoScans) {
    const zvtest::TempDir two;
    store::Project project = CopyIn(two);
    Describe(project);
    // A page added since, whose include names no file of the site: the
    // include keeps no key of a row, as on many a site.
    site.Write("lost.asp", "<!--#include file=\"gone.asp\"-->\n");
    ASSERT_TRUE(webtest::RescanSite(site.Path(), two.Path(), project));
    ASSERT_NE(project.SiteID(), siteId);
    RescanEveryPage(Facts(project.DatabasePath(), project.SiteID()), GetParam());
}

}  // namespace
