// coldscan SITE_FOLDER DOC_FOLDER: the folder walk and the file pass against
// reading every file's bytes, both from a cold page cache (the site's files
// are evicted before each, with posix_fadvise, which needs no privilege).
// This is what a first scan of a site on disk costs; scanbench measures the
// same work with every file already in memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/scanner/filepass.h"
#include "app/scanner/scanwalk.h"
#include "app/store/errorlog.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/projectlock.h"
#include "bench/filewalk.h"
#include "bench/folderrefused.h"
#include "bench/lockrefused.h"
#include "platform/core/messages.h"
#include "platform/core/systemerror.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Opens each file read-only and asks the kernel to drop its cached pages for the whole file
// (offset 0, length 0). A file that cannot be opened is skipped silently, and the advice's result
// is not checked, so some pages may stay cached.
void Evict(const std::string& root) {
    zvbench::ForEachFile(root, [](const fs::path& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    });
}

// Elapsed time from a to b in seconds, with fractions: 1500 ms gives 1.5.
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write as a full disk does
    if (argc != 3) {
        std::cerr << "usage: coldscan SITE_FOLDER DOC_FOLDER\n";
        return 2;
    }
    const std::string site = argv[1], doc = argv[2];
    // Every message goes to stderr and is answered Ok, so the run never waits on a person.
    zv::SetMessageSink([](const zv::Message& m) {
        std::cerr << "message: " << m.text << "\n";
        return zv::MsgResult::Ok;
    });
    try {
        if (int rc = zvbench::FolderInsideSite("coldscan", doc, site)) return rc;
        // A fresh project database is created further down, so a folder that already holds one is
        // refused rather than written over.
        if (fs::exists(fs::path(doc) / modDBFunctions::kProjectFileName)) {
            std::cerr << "coldscan: " << doc << " already holds a project database\n";
            return 1;
        }
        Evict(site);
        auto r0 = Clock::now();
        long long bytes = 0;
        long files = 0;
        std::vector<char> buf(1 << 16);
        // The read-only baseline: each file is read to its end in 64 KiB chunks. Files that fail
        // to open add nothing to `files` or `bytes`.
        zvbench::ForEachFile(site, [&](const fs::path& path) {
            if (FILE* f = std::fopen(path.c_str(), "rb")) {
                for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
                    bytes += static_cast<long long>(n);
                std::fclose(f);
                ++files;
            }
        });
        auto r1 = Clock::now();
        const double readTime = Seconds(r0, r1);
        std::printf("cold read:      %ld files, %lld bytes, %.3f s\n", files, bytes, readTime);

        // The read pass has just loaded the site into the page cache, so it is evicted again;
        // otherwise the walk would be timed warm.
        Evict(site);
        store::ProjectLock lock = store::ProjectLock::Take(store::EnsureFolder(doc) + "Qmark.qmk");
        if (!lock.MayOpen()) {
            return zvbench::LockRefused("coldscan", lock);
        }
        const store::Project project =
            store::Project(modDBFunctions::CreateProjectDatabase(doc), 0).WithLock(std::move(lock));
        store::NullProgress progress;
        std::string docFolder = doc, siteFolder = site;
        auto w0 = Clock::now();
        // The walk is timed from w0 to w1. A site ID of 0 means it failed, and the error log's
        // location is printed.
        const long siteId = modScanning::AddNewSite(project, "coldscan", docFolder, siteFolder, progress);
        if (siteId == 0) {
            std::cerr << "coldscan: the walk failed (" << modMain::SendToErrorLog("see ", "") << ")\n";
            return 1;
        }
        auto w1 = Clock::now();
        db::Connection cn;
        project.Open(cn);
        // The file pass over the new scan, from folder level 1, is timed from w1 to w2.
        modFileAnalysis::ProcessFolderLevel(cn, siteId, 1, progress);
        auto w2 = Clock::now();
        // ru_maxrss is the peak for the whole process, the read pass included.
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("cold walk:      %.3f s\ncold file pass: %.3f s\n", Seconds(w0, w1), Seconds(w1, w2));
        // For example, a 2 s walk plus a 4 s pass against a 3 s read prints 2.00.
        std::printf(
            "walk + file pass = %.2f x the cold read-only time (goal: at most 3), peak memory %ld KB\n",
            Seconds(w0, w2) / readTime, ru.ru_maxrss);
    } catch (const std::exception& e) {
        std::cerr << "coldscan: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
