// A rescan of a project file with one page damaged, every page in turn: a
// copy that opens is rescanned, and each description of the scan it shows
// goes to the new scan or is named in the log; or the rescan stops, says so
// and leaves the scan shown and its texts as they were. Nothing crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/scanner/scanrun.h"
#include "app/store/progress.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "tests/scanner/projectfixture.h"

namespace {

namespace fs = std::filesystem;

// The tables that hold texts.
const char* const kTextTables[] = {"FileStructure",  "FileHRefs",           "FilePosts",
                                   "FileProcedures", "FileProcedureParams", "FileRedirects",
                                   "FileIncludes",   "Databasetables",      "DatabaseFields"};

struct Described {
    std::string table;
    long long id;
};

class DamagedRescan : public zvtest::ScanTest {
protected:
    // A site of a few pages that gives every kind of element a page holds.
    void WriteSite() {
        site_.Write("index.asp", R"(<%@ Language="VBScript" %>
<!--#include file="inc/head.asp"-->
<a href="page.asp?id=1">Page</a> <a href="other.asp">Other</a>
<form name="f" id="fid" action="post.asp" method="post"><input name="q"></form>
<%
Sub Show(id, name)
  Response.Write id & name
End Sub
Function Total(a, b)
  Total = a + b
End Function
If Request("x") = "" Then Response.Redirect "default.asp"
%>
)");
        site_.Write("page.asp", R"(<% Sub Page(p) : End Sub %><a href="index.asp">Home</a>
<form name="g" action="index.asp"></form>
)");
        site_.Write("inc/head.asp", R"(<% Function Head(title) : Head = title : End Function %>)");
        site_.Write("other.asp", "<a href=\"index.asp\">Back</a>\n");
    }

    // Every row of every kind of the scan given a text of its own.
    void DescribeAll(db::Connection& cn, long site) {
        for (const char* t : kTextTables)
            cn.Execute(std::string("UPDATE ") + t + " SET Description='" + t + " ' || PKID WHERE SiteID=?",
                       {site});
    }

    // A whole run over the site on the project at `project`'s file.
    bool Rescan(store::Project& project) {
        store::NullProgress progress;
        std::string docFolder = fs::path(project.DatabasePath()).parent_path().string() + "/",
                    root = site_.Path();
        return modScanRun::RescanProject(progress, project, "Proj", docFolder, root, {});
    }
};

// What a row holds as text, "" when it cannot be read.
std::string TextOf(db::Connection& cn, const Described& d, bool& read) {
    try {
        auto rs =
            cn.OpenRecordset("SELECT COALESCE(Description, '') FROM " + d.table + " WHERE PKID=?", {d.id});
        read = !rs.EOF_();
        return read ? rs.Field(0).AsText() : std::string();
    } catch (const std::exception&) {
        read = false;
        return {};
    }
}

TEST_F(DamagedRescan, EveryPageDamagedInTurnLosesNoDescriptionWithoutAWord) {
    WriteSite();
    std::string docFolder = docs_.Path(), root = site_.Path();
    cn_.Close();
    store::NullProgress progress;
    ASSERT_TRUE(modScanRun::CreateProject(progress, project_, "Proj", docFolder, root, {})) << Log();
    {
        project_.Open(cn_);
        DescribeAll(cn_, project_.SiteID());
        cn_.Close();
    }
    ASSERT_TRUE(Rescan(project_)) << Log();
    const long shown = project_.SiteID();
    const std::string pristine = project_.DatabasePath();

    // The described rows of the scan shown, and the file's pages.
    std::vector<Described> described;
    long pages = 0, pageSize = 0;
    std::map<long, std::string> pageOf;  // what each page holds, by the engine's reading
    {
        project_.Open(cn_);
        for (const char* t : kTextTables)
            for (auto rs = cn_.OpenRecordset(std::string("SELECT PKID FROM ") + t +
                                                 " WHERE SiteID=? AND COALESCE(Description,'')<>''",
                                             {shown});
                 !rs.EOF_(); rs.MoveNext())
                described.push_back({t, rs.Field(0).AsLong()});
        // Every kind the site gives is there.
        EXPECT_GE(described.size(), 20u);
        // The engine reads its pages' kinds, so a copy damages each kind of page.
        EXPECT_GT(Scalar("SELECT Count(*) FROM dbstat WHERE pagetype='internal'"), 0);
        for (auto rs = cn_.OpenRecordset("SELECT pageno, name || ' ' || pagetype FROM dbstat"); !rs.EOF_();
             rs.MoveNext())
            pageOf[long(rs.Field(0).AsLong())] = rs.Field(1).AsText();
        pages = long(Scalar("PRAGMA page_count"));
        pageSize = long(Scalar("PRAGMA page_size"));
        cn_.Close();
    }
    ASSERT_GT(pages, 1);

    std::mt19937 random(62);
    int opened = 0, rescanned = 0, stopped = 0;
    for (long page = 1; page <= pages; ++page) {
        for (const bool flipped : {true, false}) {
            SCOPED_TRACE("page " + std::to_string(page) + " (" + pageOf[page] + ")" +
                         (flipped ? ", its head flipped" : ", random bytes"));
            zvtest::TempDir docs;
            const std::string copy = docs.Path() + modDBFunctions::kProjectFileName;
            fs::copy_file(pristine, copy);
            if (flipped) {
                ASSERT_TRUE(zvtest::FlipPageHead(copy, page, pageSize));
            } else {
                // 32 random bytes at a random place of the page.
                std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
                f.seekp((page - 1) * pageSize + long(random() % std::uint32_t(pageSize - 32)));
                for (int i = 0; i < 32; ++i) f.put(char(random() & 0xFF));
                ASSERT_TRUE(f.good());
            }
            store::Project project;
            try {
                project = store::OpenAtShownScan(copy, modFileAnalysis::RescanPairing());
            } catch (const std::exception& e) {
                // Refused in words that name the file.
                EXPECT_NE(std::string(e.what()).find(copy), std::string::npos) << e.what();
                continue;
            }
            ++opened;
            if (project.SiteID() != shown) continue;  // another scan shown: its texts are not these
            // The texts as the copy holds them before the rescan.
            std::vector<std::string> texts(described.size());
            std::vector<bool> readable(described.size());
            {
                db::Connection cn;
                project.Open(cn);
                for (std::size_t i = 0; i < described.size(); ++i) {
                    bool read = false;
                    texts[i] = TextOf(cn, described[i], read);
                    readable[i] = read;
                }
            }
            const std::size_t at = Log().size();
            messages_.messages.clear();
            const bool ok = Rescan(project);
            const std::string log = Log().substr(at);
            // A rescan that stops says so in words, in one box.
            if (!ok) {
                ASSERT_EQ(messages_.messages.size(), 1u) << log;
                EXPECT_NE(messages_.messages[0].text.find("The scan was stopped"), std::string::npos)
                    << messages_.messages[0].text;
            }
            db::Connection cn;
            store::Project after;
            try {
                after = store::OpenAtShownScan(copy, modFileAnalysis::RescanPairing());
                after.Open(cn);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the copy no longer opens after its rescan (" << (ok ? "done" : "stopped")
                              << "): " << e.what() << "\n"
                              << log;
                continue;
            }
            if (!ok) {
                // Told, and the scan shown keeps every text it held.
                ++stopped;
                EXPECT_EQ(after.SiteID(), shown);
                for (std::size_t i = 0; i < described.size(); ++i) {
                    if (!readable[i]) continue;
                    bool read = false;
                    EXPECT_EQ(TextOf(cn, described[i], read), texts[i]) << described[i].table;
                    EXPECT_TRUE(read);
                }
                continue;
            }
            ++rescanned;
            EXPECT_NE(after.SiteID(), shown);
            for (std::size_t i = 0; i < described.size(); ++i) {
                const Described& d = described[i];
                const bool named =
                    log.find("(" + d.table + " row " + std::to_string(d.id) + ") stay in scan " +
                             std::to_string(shown) + ": ") != std::string::npos;
                bool carried = false;
                if (readable[i] && !texts[i].empty()) {
                    auto rs = cn.OpenRecordset(
                        "SELECT Count(*) FROM " + d.table + " WHERE SiteID=? AND Description=?",
                        {after.SiteID(), texts[i]});
                    carried = rs.Field(0).LongOrZero() > 0;
                }
                // A row the copy cannot give at all is one the rescan could
                // not have read either: the rescan said so or stopped.
                EXPECT_TRUE(carried || named || (!readable[i] && log.find(d.table) != std::string::npos))
                    << d.table << " row " << d.id << " (" << texts[i] << ")\n"
                    << log;
            }
        }
    }
    // Some copies open and are rescanned; some rescans stop.
    EXPECT_GT(opened, 0);
    EXPECT_GT(rescanned, 0);
    std::printf("pages %ld, copies opened %d, rescanned %d, stopped %d\n", pages, opened, rescanned, stopped);
}

}  // namespace
