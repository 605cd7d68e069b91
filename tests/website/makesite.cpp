// zv_webfixture_site OUT: writes the fixture site into OUT/site, scans it
// into a project in OUT/doc and documents it with the program's own run.
// Prints the start page. The browser test browses what it wrote.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "app/store/modOptions.h"
#include "app/website/website.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"
#include "tests/website/fixturesite.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zv_webfixture_site OUT\n");
        return 2;
    }
    const std::string out = std::filesystem::absolute(argv[1]).string() + "/";
    ::setenv("ZV_REGISTRY_DIR", (out + "registry").c_str(), 1);
    std::filesystem::create_directories(out + "registry");
    const std::string site = out + "site/", doc = out + "doc/";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(doc);
    webtest::WriteSite(site);
    webtest::WriteOddNames(site);
    const long id = webtest::ScanSite(site, doc);
    if (id == 0) return 1;
    modOptions::SetExtendedOption("DocumentationFooterText", "Written by <b>\"us\"</b>, it's ours");
    db::Connection cn;
    cn.Open(modDBFunctions::GetConnectionString());
    store::NullProgress progress;
    const website::RunResult r = website::DocumentSite(cn, id, doc, progress);
    std::printf("%s\n%d\n", r.sStartPage.c_str(), r.nErrors);
    return r.bWrote ? 0 : 1;
}
