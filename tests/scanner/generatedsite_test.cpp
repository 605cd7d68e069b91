// A generated site scans with every element row the generator put there.
#include <gtest/gtest.h>

#include "app/scanner/filepass.h"
#include "app/scanner/scanwalk.h"
#include "app/store/errorlog.h"
#include "bench/sitegenlib.h"
#include "tests/scanner/scannertesthelpers.h"

using namespace modFileAnalysis;

TEST(ScannerGeneratedSite, EveryGeneratedRowIsFound) {
    scantest::Project p;
    zvtest::MessageRecorder boxes;
    const zvbench::SiteCounts c = zvbench::GenerateSite(450, p.site, ZV_FIXTURES_DIR);
    store::NullProgress progress;
    std::string doc = p.doc, site = p.site;
    const long id = modScanning::AddNewSite(p.File(), "Generated", doc, site, progress);
    ASSERT_GT(id, 0);
    ProcessFolderLevel(p.Db(), id, 1, progress);

    auto count = [&](long code) { return store::GetNumberOfElementsInSite(p.Db(), id, code); };
    EXPECT_EQ(count(store::kCountFiles), c.files);
    EXPECT_EQ(count(store::kCountFolders), c.folders + 1);
    EXPECT_EQ(count(store::kCountIncludes), c.includes);
    EXPECT_EQ(count(store::kCountProcedures), c.procedures);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileProcedureParams WHERE SiteID=?", {id}), c.params);
    EXPECT_EQ(count(store::kCountRedirects), c.redirects);
    EXPECT_EQ(count(store::kCountPosts), c.posts);
    EXPECT_EQ(count(store::kCountLinks), c.hrefs);
    EXPECT_EQ(count(store::kCountScriptLinks), c.scriptLinks);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND ImagePixelsX > 0", {id}),
              c.images);
    EXPECT_EQ(p.Count("SELECT Count(*) FROM FileStructure WHERE SiteID=? AND NumberOfLines > 0", {id}),
              c.pages);
    EXPECT_GT(c.includes + c.procedures + c.redirects + c.posts + c.hrefs, 1000);
    EXPECT_TRUE(boxes.messages.empty());
}
