// sitebench DOC_FOLDER [--threads N] [--fresh]: writes the documentation
// site of the project in DOC_FOLDER (its newest scan) with the website run,
// without windows. Prints each step's time, pages per second and memory,
// the whole run's time and peak memory, and the ratio of the run's time to
// copying the HTML folder it wrote with `cp -r` (warm cache).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "app/website/website.h"
#include "bench/filewalk.h"
#include "bench/lockrefused.h"
#include "bench/toolmain.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

long PeakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

long CurrentRssKb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Times the steps as the run reports them: rows are the bar's steps.
class StepClock : public store::NullProgress {
public:
    void BeginStep(int row, const std::string& picture) override {
        Close();
        open_ = true;
        row_ = row;
        name_ = picture;
        rows_ = 0;
        start_ = Clock::now();
    }
    void SetProgressDescription(const std::string&) override { ++rows_; }
    void SetDescription(const std::string& text) override { description_ = text; }
    // The dialog's last line, as the window would end it.
    const std::string& EndText() const { return description_; }
    void EndStep(int) override { Close(); }
    void FinishRun() override { Close(); }

private:
    void Close() {
        if (!open_) return;
        open_ = false;
        const double t = Seconds(start_, Clock::now());
        const long rows = rows_ > 0 ? rows_ - 1 : 0;  // the end text is no row
        std::printf("  row %d %-10s %8ld rows %8.3f s %10.0f rows/s   memory now %ld KB\n", row_,
                    name_.c_str(), rows, t, t > 0 ? rows / t : 0.0, CurrentRssKb());
    }
    bool open_ = false;
    int row_ = 0;
    long rows_ = 0;
    std::string name_, description_;
    Clock::time_point start_;
};

long CountFiles(const std::string& folder, long long& bytes) {
    long n = 0;
    bytes = 0;
    // A folder a run stopped before it made is no folder to count.
    zvbench::ForEachFile(folder, [&](const fs::path& path) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec) return;
        ++n;
        bytes += static_cast<long long>(size);
    });
    return n;
}

double CopyTime(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    std::vector<std::string> args = {"cp", "-r", from, to};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = Seconds(t0, Clock::now());
    fs::remove_all(to);
    return t;
}

}  // namespace

static int Run(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write, as a full disk does
    if (argc < 2) {
        std::fprintf(stderr, "usage: sitebench DOC_FOLDER [--threads N] [--fresh]\n");
        return 2;
    }
    std::string doc = fs::absolute(argv[1]).string();
    if (doc.back() != '/') doc += '/';
    website::RunOptions options;
    bool fresh = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            options.nThreads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--fresh"))
            fresh = true;
    }
    store::ProjectLock lock = store::ProjectLock::Take(doc + "Qmark.qmk");
    if (!lock.MayOpen()) {
        return zvbench::LockRefused("sitebench", lock);
    }
    // As the window opens it, at the scan it shows.
    const store::Project project =
        store::OpenAtShownScan(doc + "Qmark.qmk", modFileAnalysis::RescanPairing(), std::move(lock));
    // Its documentation folder is the window's: beside the project file.
    doc = project.Folder();
    db::Connection cn;
    project.Open(cn);
    const long site = project.SiteID();
    if (fresh) fs::remove_all(doc + "HTML");

    std::printf("sitebench %s (scan %ld, threads %d)\n", doc.c_str(), site, options.nThreads);
    StepClock clock;
    const auto t0 = Clock::now();
    const website::RunResult r = website::DocumentSite(cn, site, doc, clock, options);
    const double run = Seconds(t0, Clock::now());
    cn.Close();
    if (!r.bWrote) {
        // No start page, so no site to count or copy (pages it wrote before it
        // stopped may lie there): how the run ended, in its own words.
        std::printf("run: %.3f s, no start page written, %d errors, peak memory %ld KB\n", run, r.nErrors,
                    PeakRssKb());
        std::printf("end text: %s\n", clock.EndText().c_str());
        return 1;
    }
    long long bytes = 0;
    const long files = CountFiles(doc + "HTML", bytes);
    std::printf("run: %.3f s, %ld files (%.1f MB) written, %d errors, %.0f files/s, peak memory %ld KB\n",
                run, files, bytes / 1048576.0, r.nErrors, files / run, PeakRssKb());
    std::printf("end text: %s\n", clock.EndText().c_str());
    const std::string copy = doc + "HTML.copy";
    CopyTime(doc + "HTML", copy);  // warms the cache for the copy that counts
    const double cp = CopyTime(doc + "HTML", copy);
    std::printf("cp -r of the HTML folder: %.3f s; run / cp = %.2f\n", cp, cp > 0 ? run / cp : 0.0);
    // A run that reported errors did not do what was asked of it.
    return r.nErrors == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    return zvbench::RunTool("sitebench", Run, argc, argv);
}
