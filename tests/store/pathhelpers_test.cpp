#include <gtest/gtest.h>

#include <filesystem>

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
    for (const auto& c : cases) EXPECT_EQ(modScanning::EnsureFolder(c.in), c.out) << c.in;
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
    for (const auto& c : cases) EXPECT_EQ(modScanning::ReturnRelationalURL(c.folder, c.len), c.out);

    zvtest::MessageRecorder boxes;
    EXPECT_EQ(modScanning::ReturnRelationalURL(root, -1), "");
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
        EXPECT_EQ(modScanning::GetFileExtention(name), c.ext) << c.name;
        EXPECT_EQ(name, c.left) << c.name;
    }
}

// Folders compared by what they lead to: links, ".." parts and folders not
// made yet all count where they land.
TEST(PathHelpers, FoldersOverlapByDeviceAndInode) {
    zvtest::TempDir d;
    const std::string root = d.Path();
    d.Mkdir("site/docs");
    d.Mkdir("site/sub");
    d.Mkdir("sitelong");
    d.Mkdir("doc");
    std::filesystem::create_directory_symlink(root + "site/docs", root + "linktodocs");
    std::filesystem::create_directory_symlink(root + "site", root + "doc/linktosite");
    struct Case {
        std::string a, b;
        bool overlap;
    } cases[] = {
        {root + "site/", root + "site", true},
        {root + "site/docs/", root + "site/", true},
        {root + "site/", root + "site/docs", true},        // either way round
        {root + "doc/", root + "site/", false},
        {root + "sitelong", root + "site", false},          // a longer name is no child
        {root + "linktodocs/", root + "site/", true},       // a link into the site
        {root + "doc/linktosite/sub", root + "site", true},
        {root + "doc/linktosite/../", root + "site", true},  // the target's parent holds the site
        {root + "site/sub/../docs", root + "site/docs", true},
        {root + "site/new/HTML/", root + "site/", true},    // not made yet, below the site
        {root + "doc/HTML/", root + "doc/HTML/site/", true}, // neither made yet
        {root + "doc/HTML/", root + "doc/Word/", false},
        {root + "nowhere/a", root + "nowhere/b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modScanning::FoldersOverlap(c.a, c.b), c.overlap) << c.a << " | " << c.b;
}
