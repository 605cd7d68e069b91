#include <gtest/gtest.h>

#include <filesystem>

#include "app/store/folderidentity.h"
#include "app/store/pathhelpers.h"
#include "tests/support/testsupport.h"

TEST(PathHelpers, EnsureFolderTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/site/docs", "/site/docs/"},
        {"/site/docs/", "/site/docs/"},
        {"", "/"},
        {"sub", "sub/"},
    };
    for (const auto& c : cases) EXPECT_EQ(store::EnsureFolder(c.in), c.out) << c.in;
}

TEST(PathHelpers, RelationalUrlTable) {
    const std::string root = "/srv/site/";
    struct Case {
        std::string folder;
        long len;
        const char* out;
    } cases[] = {
        {root, static_cast<long>(root.size()), ""},
        {root + "sub/", static_cast<long>(root.size()), "sub/"},
        {root + "sub/dir/", static_cast<long>(root.size()), "sub/dir/"},
        {"/a/", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(store::ReturnRelationalURL(c.folder, c.len), c.out);

    zvtest::MessageRecorder boxes;
    EXPECT_EQ(store::ReturnRelationalURL(root, -1), "");
    EXPECT_EQ(boxes.messages.size(), 1u);  // reported, as every helper failure is
}

TEST(PathHelpers, FileExtentionTable) {
    struct Case {
        const char* name;
        const char* ext;
        const char* left;
    } cases[] = {
        {"page.asp", "ASP", "page.asp"},
        {"archive.tar.gz", "GZ", "archive.tar.gz"},
        {".htaccess", "HTACCESS", ".htaccess"},
        {"README", "", "README"},
        {"trailing.", "", "trailing."},
        {"/srv/site/inc/top.Inc", "INC", "top.Inc"},
        {"dir.d/file", "", "file"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(store::GetFileExtention(name), c.ext) << c.name;
        EXPECT_EQ(name, c.left) << c.name;
    }
}

TEST(PathHelpers, FoldersOverlapTable) {
    zvtest::TempDir dir;
    const std::string site = dir.Mkdir("site");
    dir.Mkdir("site/sub");
    dir.Mkdir("other");
    std::filesystem::create_directory_symlink(site, dir.Path() + "link");
    struct Case {
        std::string a, b;
        bool overlap;
    } cases[] = {
        {site + "docs/", site, true},                 // inside, not made yet
        {site, site + "sub/", true},                  // the site inside it
        {site, site, true},                           // the same
        {dir.Path() + "link/docs/", site, true},      // through a link
        {site + "sub/../../other/", site, false},     // out again by ".."
        {dir.Path() + "other/", site, false},         // beside it
        {dir.Path() + "sitely/", site, false},        // a name that only starts alike
    };
    for (const Case& c : cases) EXPECT_EQ(store::FoldersOverlap(c.a, c.b), c.overlap) << c.a << " " << c.b;
}
