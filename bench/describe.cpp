// describe DOC_FOLDER SHARE: gives SHARE (0 to 1) of the elements of every
// kind in the project's newest scan descriptions as the description editor
// writes them (see describegen.h), writing over the texts those rows had;
// for a project made to measure the Word document and the website with.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/scanner/carryover/carryover.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "bench/describegen.h"
#include "bench/lockrefused.h"
#include "platform/db/db.h"

int main(int argc, char** argv) {
    const double share = argc == 3 ? std::atof(argv[2]) : 0;
    if (argc != 3 || !(share > 0 && share <= 1)) {
        std::fprintf(stderr, "usage: describe DOC_FOLDER SHARE (0 to 1)\n");
        return 2;
    }
    try {
        // It writes: the project's one writer while it runs, at the scan the
        // window shows.
        const std::string path = store::EnsureFolder(argv[1]) + modDBFunctions::kProjectFileName;
        store::ProjectLock lock = store::ProjectLock::Take(path);
        if (!lock.MayOpen()) {
            return zvbench::LockRefused("describe", lock);
        }
        const store::Project project =
            store::OpenAtShownScan(path, modFileAnalysis::RescanPairing(), std::move(lock));
        db::Connection cn;
        project.Open(cn);
        const long site = project.SiteID();
        const zvbench::DescribeCounts c = zvbench::DescribeScan(cn, site, share);
        std::printf("rows %ld described %ld (%.1f %%): with tables %ld, lists %ld, pictures %ld, long %ld\n",
                    c.rows, c.described, c.rows ? 100.0 * c.described / c.rows : 0.0, c.tables, c.lists,
                    c.pictures, c.longTexts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "describe: %s\n", e.what());
        return 1;
    }
    return 0;
}
