// docbench DOC_FOLDER: writes the word-processor document of the project in
// DOC_FOLDER (its newest scan) without a window, then zips the same parts
// with `zip -r` as the baseline. Prints rows per second, saves, peak memory
// and the ratio of the run's time to the baseline's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scanner/carryover/carryover.h"
#include "app/store/errorlog.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "app/worddoc/worddoc.h"
#include "bench/lockrefused.h"
#include "bench/toolmain.h"
#include "platform/core/messages.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Processor time (user and system) of this process or of its waited-for
// children so far: on a shared machine it moves less than the wall clock.
double CpuSeconds(int who = RUSAGE_SELF) {
    rusage ru{};
    getrusage(who, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Runs a program (no shell) in `dir`; true when it exits with 0.
bool RunIn(const std::string& dir, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    // Nothing to read: unzip asks whether to go on after a failed write (a
    // file-size limit), and must not wait for an answer.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps the bar's numbers and shows nothing.
using CountingProgress = store::NullProgress;

}  // namespace

static int Run(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write, as a full disk does
    if (argc != 2) {
        std::fprintf(stderr, "usage: docbench DOC_FOLDER\n");
        return 2;
    }
    zv::SetMessageSink([](const zv::Message& m) {
        std::fprintf(stderr, "message: %s\n", m.text.c_str());
        return zv::MsgResult::Ok;
    });
    const std::string doc = store::EnsureFolder(fs::absolute(argv[1]).string());
    store::ProjectLock lock = store::ProjectLock::Take(doc + modDBFunctions::kProjectFileName);
    if (!lock.MayOpen()) {
        return zvbench::LockRefused("docbench", lock);
    }
    // The scan the window shows: never one a killed rescan left unfinished.
    const store::Project project = store::OpenAtShownScan(doc + modDBFunctions::kProjectFileName,
                                                          modFileAnalysis::RescanPairing(), std::move(lock));
    db::Connection cn;
    project.Open(cn);

    CountingProgress progress;
    std::atomic<bool> cancel{false};
    const double c0 = CpuSeconds();
    const auto t0 = Clock::now();
    // Into the window's documentation folder: beside the project file.
    const worddoc::RunResult r =
        worddoc::DocumentSite(cn, project.SiteID(), project.Folder(), progress, cancel);
    const auto t1 = Clock::now();
    const double cpu = CpuSeconds() - c0;
    const double run = Seconds(t0, t1);
    // The document's place is named only where this run wrote it.
    if (r.outcome == worddoc::Outcome::Created)
        std::printf("document: %s\n", r.sDocFile.c_str());
    else
        std::printf("document: none was written\n");
    std::printf("end text: %s\n", r.sEndText.c_str());
    std::printf("rows: %ld in %.2f s, %.0f rows/s; saves %ld; unreadable %ld\n", r.nRows, run,
                run > 0 ? r.nRows / run : 0.0, r.nSaves, r.nUnreadable);
    std::printf("processor time of the run: %.2f s\n", cpu);
    std::printf("document size: %.1f MB\n",
                fs::exists(r.sDocFile) ? fs::file_size(r.sDocFile) / 1048576.0 : 0.0);
    std::printf("peak memory: %.1f MB\n", PeakRssKb() / 1024.0);
    if (r.outcome != worddoc::Outcome::Created) return 1;  // no document to measure against

    // Baseline: the package's own parts, unpacked, zipped again with zip -r.
    const fs::path parts = fs::temp_directory_path() / ("docbench-parts-" + std::to_string(::getpid()));
    fs::remove_all(parts);
    fs::create_directories(parts);
    if (!RunIn(parts.string(), {"unzip", "-q", r.sDocFile, "-d", "."})) {
        std::fprintf(stderr, "unzip failed\n");
        return 1;
    }
    const auto z0 = Clock::now();
    const double zc0 = CpuSeconds(RUSAGE_CHILDREN);
    const bool zipped =
        RunIn(parts.string(), {"zip", "-q", "-r", "../" + parts.filename().string() + ".zip", "."});
    const double zipCpu = CpuSeconds(RUSAGE_CHILDREN) - zc0;
    const auto z1 = Clock::now();
    fs::remove_all(parts);
    fs::remove(parts.string() + ".zip");
    if (!zipped) {
        std::fprintf(stderr, "zip failed\n");
        return 1;
    }
    const double zip = Seconds(z0, z1);
    std::printf("zip -r of the parts: %.2f s; ratio run/zip: %.2f\n", zip, zip > 0 ? run / zip : 0.0);
    std::printf("processor time of zip: %.2f s; ratio of processor times: %.2f\n", zipCpu,
                zipCpu > 0 ? cpu / zipCpu : 0.0);
    return r.outcome == worddoc::Outcome::Created ? 0 : 1;
}

int main(int argc, char** argv) {
    return zvbench::RunTool("docbench", Run, argc, argv);
}
