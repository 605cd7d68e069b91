// Flipped bytes in one page of a project file: the tree, the website and the
// Word document read on past it, and each counts the rows it could not read
// once, by their table, in the same words ("3 row(s) of DatabaseFields left
// out of the <output> because they could not be read from the project file
// ..."), with what hangs below them; the Word run's end text says them by
// kind ("1 table could not be read").
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "app/store/elements/documentedrows.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/elements/sitenodes.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/website/website.h"
#include "app/worddoc/worddoc.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/support/damagedpages.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"
#include "tests/website/scannedsite.h"

namespace fs = std::filesystem;

namespace {

// Each case damages a page of a copy of the scanned fixture project.
class DamagedPages : public webtest::ScannedSite {};

// The lines of an output's part of the log that name rows it left out, its
// name taken out, each with its count: "N row(s) of T left out of the OUTPUT
// because they ...", up to the reason's end.
std::multiset<std::string> LeftOutLines(const std::string& log, const std::string& output) {
    std::multiset<std::string> lines;
    const std::regex line(
        "([0-9]+ row\\(s\\) of [A-Za-z]+ left out of the )" + output +
        "( because they (could not be read from the project file|belong to a row that could "
        "not be read from the project file))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        lines.insert((*it)[1].str() + "OUTPUT" + (*it)[2].str());
    return lines;
}

// A page of each element table, its head flipped: the rows on it cannot be
// read, nor what hangs below them; every other row is documented.
TEST_F(DamagedPages, APageOfEachElementTableIsCountedOnceByKindInTheSameWordsByAllThree) {
    struct Case {
        sitetree::RowKind kind;
        const char* below;  // the kind whose rows hang below it ("" for none)
    };
    const Case cases[] = {
        {sitetree::RowKind::Procedures, "FileProcedureParams"},
        {sitetree::RowKind::Parameters, ""},
        {sitetree::RowKind::Redirects, ""},
        {sitetree::RowKind::Forms, ""},
        {sitetree::RowKind::Links, ""},
        {sitetree::RowKind::Tables, "DatabaseFields"},
        {sitetree::RowKind::Fields, ""},
    };
    const std::string logFile = modMain::GetErrorLogFileName();
    for (const Case& c : cases) {
        const std::string table = sitetree::TableOf(c.kind);
        SCOPED_TRACE(table);
        zvtest::TempDir docs;
        const store::Project project = CopyIn(docs);
        const std::string path = project.DatabasePath();
        long page = 0, onPage = 0, pageSize = 0;
        {
            db::Connection cn;
            project.Open(cn);
            db::Recordset rs = cn.OpenRecordset(
                "SELECT pageno, ncell FROM dbstat WHERE lower(name)=lower(?) AND pagetype='leaf' ORDER BY "
                "pageno LIMIT 1",
                {table});
            ASSERT_FALSE(rs.EOF_());
            page = long(rs.Field(0).AsLong());
            onPage = long(rs.Field(1).AsLong());
            rs.Close();
            pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
        }
        ASSERT_GT(onPage, 0);
        ASSERT_TRUE(zvtest::FlipPageHead(path, page, pageSize));
        db::Connection cn;
        project.Open(cn);
        const std::string notRead = std::to_string(onPage) + " row(s) of " + table +
                                    " left out of the OUTPUT" +
                                    " because they could not be read from the project file";

        std::size_t at = zvtest::ReadFile(logFile).size();
        boxes.messages.clear();
        const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
        EXPECT_TRUE(tree.LevelWalkComplete());
        const std::multiset<std::string> treeLines =
            LeftOutLines(zvtest::ReadFile(logFile).substr(at), "tree");
        EXPECT_EQ(treeLines.count(notRead), 1u);
        if (*c.below) {
            EXPECT_EQ(std::count_if(treeLines.begin(), treeLines.end(),
                                    [&](const std::string& l) {
                                        return l.find(std::string(" of ") + c.below + " ") !=
                                               std::string::npos;
                                    }),
                      1);
        }
        // One box of the tree's, in words, none of the engine's.
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_NE(boxes.messages[0].text.find("could not be read from the project file"), std::string::npos)
            << boxes.messages[0].text;
        boxes.messages.clear();

        at = zvtest::ReadFile(logFile).size();
        const website::RunResult web = RunSite(cn, docs, 2);
        EXPECT_TRUE(web.bWrote);
        const std::multiset<std::string> siteLines =
            LeftOutLines(zvtest::ReadFile(logFile).substr(at), "website");
        EXPECT_EQ(siteLines, treeLines);
        long rows = 0;
        for (const std::string& l : siteLines) rows += std::stol(l);
        EXPECT_EQ(web.nErrors, rows);

        at = zvtest::ReadFile(logFile).size();
        const worddoc::RunResult word = RunWord(cn, docs);
        EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
        EXPECT_EQ(LeftOutLines(zvtest::ReadFile(logFile).substr(at), "document"), treeLines);
        EXPECT_EQ(word.nUnreadable, onPage);
        EXPECT_NE(
            word.sEndText.find(sitetree::DocumentedRows::RowsInWords(table, onPage) + " could not be read"),
            std::string::npos)
            << word.sEndText;
        // No box.
        EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front().text;
    }
}

using zvtest::pagewalk::Varint;

// One row of a file on a page of FileStructure reads as malformed past its
// first columns (its record's header gives its Description more bytes than
// the row holds, as flipped bytes there may): the tree reads what it shows
// of it; the website and the Word run, which read it whole, count it once as
// a file that could not be read, in the same words, and write every other
// page and section; no box.
TEST_F(DamagedPages, AFileRowThatReadsAsMalformedIsCountedAlikeByTheRuns) {
    zvtest::TempDir docs;
    const store::Project project = CopyIn(docs);
    const std::string path = project.DatabasePath();
    long page = 0, pageSize = 0;
    std::set<std::int64_t> files;  // the rows of files below the root
    {
        db::Connection cn;
        project.Open(cn);
        page =
            long(cn.OpenRecordset("SELECT pageno FROM dbstat WHERE name='FileStructure' AND pagetype='leaf' "
                                  "ORDER BY pageno LIMIT 1")
                     .Field(0)
                     .AsLong());
        pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
        for (db::Recordset rs = cn.OpenRecordset(
                 "SELECT PKID FROM FileStructure WHERE IsFolder=0 AND ParentID>0 AND AnalyzeAsType>=0");
             !rs.EOF_(); rs.MoveNext())
            files.insert(rs.Field(0).AsLong());
    }
    std::string bytes = zvtest::ReadFile(path);
    const std::size_t base = std::size_t(page - 1) * std::size_t(pageSize);
    const int cells =
        (static_cast<unsigned char>(bytes[base + 3]) << 8) | static_cast<unsigned char>(bytes[base + 4]);
    std::int64_t damaged = 0;
    for (int c = 0; c < cells && damaged == 0; ++c) {
        std::size_t at = base + ((static_cast<unsigned char>(bytes[base + 8 + 2 * c]) << 8) |
                                 static_cast<unsigned char>(bytes[base + 9 + 2 * c]));
        Varint(bytes, at);  // the payload's size
        const std::int64_t key = Varint(bytes, at);
        if (!files.count(key)) continue;
        const std::size_t head = at;
        const std::int64_t headSize = Varint(bytes, at);
        // Column 12, Description: a one-byte serial type made a long text.
        for (int column = 0; at < head + std::size_t(headSize); ++column) {
            const std::size_t type = at;
            Varint(bytes, at);
            if (column == 12 && at == type + 1) {
                bytes[type] = char(0x7f);
                damaged = key;
            }
        }
    }
    ASSERT_GT(damaged, 0);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good());
    }

    db::Connection cn;
    project.Open(cn);
    const std::string logFile = modMain::GetErrorLogFileName();
    const std::string line =
        "1 row(s) of FileStructure left out of the OUTPUT because they could not be read "
        "from the project file";
    boxes.messages.clear();
    const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, siteId);
    EXPECT_GE(tree.Find("SITEID" + std::to_string(damaged)), 0);  // the tree reads what it shows of it

    std::size_t at = zvtest::ReadFile(logFile).size();
    const website::RunResult web = RunSite(cn, docs, 2);
    EXPECT_TRUE(web.bWrote);
    EXPECT_EQ(web.nErrors, 1);
    EXPECT_EQ(LeftOutLines(zvtest::ReadFile(logFile).substr(at), "website"),
              std::multiset<std::string>{line});

    at = zvtest::ReadFile(logFile).size();
    const worddoc::RunResult word = RunWord(cn, docs);
    EXPECT_EQ(word.outcome, worddoc::Outcome::Created);
    EXPECT_EQ(LeftOutLines(zvtest::ReadFile(logFile).substr(at), "document"),
              std::multiset<std::string>{line});
    EXPECT_NE(word.sEndText.find("1 file could not be read"), std::string::npos) << word.sEndText;
    EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front().text;
}

// The counts that size the runs' progress bars, on every page of a project
// of two scans damaged in turn: each count reads its own table alone, on
// past a damaged page of it as the runs read it, so it is the number of the
// scan's rows they step through. A page with its head flipped costs exactly
// the scan's rows of the count on it or below it; a page of another table or
// of an index costs none. No count logs the engine's bare words.
TEST_F(DamagedPages, TheElementCountsReadTheirOwnTableOnPastADamagedPage) {
    zvtest::TempDir two;
    store::Project project = CopyIn(two);
    {
        db::Connection cn;
        project.Open(cn);
        zvtest::DescribeEveryRow(cn);
    }
    ASSERT_TRUE(webtest::RescanSite(site.Path(), two.Path(), project));
    const long scan = project.SiteID();
    // What each count counts: the scan's rows of a table that meet a condition.
    struct Count {
        long code;
        const char* table;
        const char* where;
        std::set<std::int64_t> keys;  // in the undamaged file
    };
    Count counts[] = {
        {store::kCountFiles, "FileStructure", "IsFolder=0", {}},
        {store::kCountFolders, "FileStructure", "IsFolder=-1", {}},
        {store::kCountAllRows, "FileStructure", "1", {}},
        {store::kCountScriptLinks, "FileHRefs", "HRefType=1", {}},
        {store::kCountIncludes, "FileIncludes", "1", {}},
        {store::kCountProcedures, "FileProcedures", "1", {}},
        {store::kCountRedirects, "FileRedirects", "1", {}},
        {store::kCountLinks, "FileHRefs", "1", {}},
        {store::kCountPosts, "FilePosts", "1", {}},
        {store::kCountTables, "Databasetables", "1", {}},
        {store::kCountFields, "DatabaseFields", "1", {}},
    };
    {
        db::Connection cn;
        project.Open(cn);
        for (Count& c : counts) {
            for (db::Recordset rs = cn.OpenRecordset(
                     std::string("SELECT PKID FROM [") + c.table + "] WHERE SiteID=? AND " + c.where, {scan});
                 !rs.EOF_(); rs.MoveNext())
                c.keys.insert(rs.Field(0).AsLong());
            EXPECT_EQ(store::GetNumberOfElementsInSite(cn, scan, c.code), long(c.keys.size())) << c.table;
        }
    }
    // The fixture holds rows of every kind counted.
    for (const Count& c : counts) EXPECT_FALSE(c.keys.empty()) << c.code;

    const std::string logFile = modMain::GetErrorLogFileName();
    const zvtest::TempDir copies;
    int exact = 0;
    for (const zvtest::DamagedCopy& copy : zvtest::DamagedCopies(project.DatabasePath(), copies.Path())) {
        const zvtest::ProjectPage& page = copy.page;
        // A file whose schema or list of scans cannot be read is opened by
        // no run.
        if (page.object == "sqlite_master" || page.object == "Sites") continue;
        const bool flipped = copy.damage == zvtest::PageDamage::Flipped;
        SCOPED_TRACE("page " + std::to_string(page.page) + " of " + page.object +
                     (flipped ? ", flipped" : ", random"));
        db::Connection cn;
        store::Project(copy.path, scan).Open(cn);
        // Nor one whose scan has no tree: the window does not open it.
        const sitetree::SiteNodes tree = sitetree::SiteNodes::Read(cn, scan);
        if (!tree.Damage().empty() || !tree.LevelWalkComplete() || tree.Count() == 0) continue;
        const std::size_t at = zvtest::ReadFile(logFile).size();
        for (const Count& c : counts) {
            const long n = store::GetNumberOfElementsInSite(cn, scan, c.code);
            const bool ofTable = !page.index && page.object == c.table;
            long onPage = 0;
            if (ofTable)
                for (const std::int64_t k : page.keys) onPage += long(c.keys.count(k));
            const long whole = long(c.keys.size());
            // Random bytes may change a value the count reads: only the
            // words it logs are checked, below.
            if (!flipped) continue;
            if (page.kind == zvtest::PageKind::Overflow) {
                // An overflow page costs a row only where the count reads a
                // column it holds.
                EXPECT_LE(n, whole) << c.table;
                EXPECT_GE(n, whole - onPage) << c.table;
            } else {
                EXPECT_EQ(n, whole - onPage) << c.table << " (code " << c.code << ")";
                exact += onPage > 0;
            }
        }
        const std::string log = zvtest::ReadFile(logFile).substr(at);
        EXPECT_FALSE(std::regex_search(log, std::regex("GetNumberOfElementsInSite: -?[0-9]+ - [a-z]")))
            << log;
    }
    // Pages of the counted rows were among them.
    EXPECT_GT(exact, 5);

    // The root pages of a table and of its index both damaged, so that not
    // even its bounds can be read: every other count is whole.
    const std::string both = copies.Path() + "both/" + modDBFunctions::kProjectFileName;
    std::filesystem::create_directories(copies.Path() + "both");
    std::filesystem::copy_file(project.DatabasePath(), both);
    {
        long pageSize = 0;
        std::vector<long> roots;
        {
            db::Connection cn;
            cn.OpenFile(both, true);
            pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
            for (db::Recordset rs = cn.OpenRecordset(
                     "SELECT rootpage FROM sqlite_master WHERE tbl_name='Databasetables' AND rootpage>0");
                 !rs.EOF_(); rs.MoveNext())
                roots.push_back(long(rs.Field(0).AsLong()));
        }
        ASSERT_EQ(roots.size(), 2u);  // the table and its index
        for (const long root : roots) ASSERT_TRUE(zvtest::FlipPageHead(both, root, pageSize));
    }
    db::Connection cn;
    store::Project(both, scan).Open(cn);
    const std::size_t at = zvtest::ReadFile(logFile).size();
    for (const Count& c : counts)
        if (std::string(c.table) != "Databasetables" && std::string(c.table) != "DatabaseFields") {
            EXPECT_EQ(store::GetNumberOfElementsInSite(cn, scan, c.code), long(c.keys.size())) << c.table;
        }
    const std::string log = zvtest::ReadFile(logFile).substr(at);
    EXPECT_EQ(log.find("GetNumberOfElementsInSite"), std::string::npos) << log;
}

}  // namespace
