// scanbench SITE_FOLDER DOC_FOLDER: creates a project in DOC_FOLDER from
// SITE_FOLDER with every step of a new project but the tree, without
// windows. scanbench --rescan [--describe[=SHARE]] DOC_FOLDER: rescans the
// project there as the program does, its texts as they are; with --describe,
// every element of the newest scan first gets texts of its own (in place of
// the user's: only for a project made to be measured), so the carry-over has
// all the work it can have; with a SHARE (0 to 1, say 0.333) only that share
// of each kind, spread evenly over its rows. Prints each step's time and peak memory, the
// time to only read every file's bytes, and the ratio of the two; beside
// them the floor SQLite itself sets: its own insert of the new scan's rows
// (a new project) and its own update of the rows the carry-over wrote (a
// rescan), each timed in a transaction that is then rolled back.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/scanner/analysers/pageanalysers.h"
#include "app/scanner/analysers/textread.h"
#include "app/scanner/carryover/carryover.h"
#include "app/scanner/databases.h"
#include "app/scanner/filepass.h"
#include "app/scanner/scanrun.h"
#include "app/scanner/scanwalk.h"
#include "app/store/errorlog.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/projectlock.h"
#include "app/store/projectfile/scanstate.h"
#include "bench/filewalk.h"
#include "bench/folderrefused.h"
#include "bench/lockrefused.h"
#include "bench/toolmain.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"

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

// Reads every regular file below the folder once, as the baseline; a
// folder that cannot be listed is skipped (`unlisted` counts them), as the
// scan skips it.
long long ReadAll(const std::string& folder, long& files, long& unlisted) {
    long long bytes = 0;
    files = 0;
    std::vector<char> buf(1 << 16);
    unlisted = zvbench::ForEachFile(folder, [&](const fs::path& path) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) bytes += static_cast<long long>(n);
        std::fclose(f);
        ++files;
    });
    return bytes;
}

// Times the steps of a scan run as it reports them.
class StepClock : public store::NullProgress {
public:
    void BeginStep(int step, const std::string& picture) override {
        start_ = Clock::now();
        name_ = picture;
        (void)step;
    }
    void EndStep(int step) override {
        if (name_.empty()) return;  // a step ended without work (the rescan's first row)
        const auto end = Clock::now();
        const double t = Seconds(start_, end);
        total_ += t;
        std::printf("  step %d %-14s %8.3f s, peak memory %ld KB\n", step, name_.c_str(), t, PeakRssKb());
        // The reference pass announces itself: what comes before it in the
        // step is the rescan's carry-over.
        if (step == 3 && referencesSeen_) {
            carryOver_ = Seconds(start_, references_);
            std::printf(
                "         of which before the reference pass (a rescan's carry-over) %.3f s, references %.3f "
                "s\n",
                Seconds(start_, references_), Seconds(references_, end));
        }
        name_.clear();
        referencesSeen_ = false;
    }
    void SetProgressDescription(const std::string& text) override {
        running_ = text;
        if (text == "Resolving References." && !referencesSeen_) {
            references_ = Clock::now();
            referencesSeen_ = true;
        }
    }
    void SetDescription(const std::string& text) override { description_ = text; }
    // The dialog's last two lines, as the window would end them.
    std::string EndText() const { return running_ + " " + description_; }
    double Total() const { return total_; }
    double CarryOver() const { return carryOver_; }

private:
    double carryOver_ = 0;
    Clock::time_point start_, references_;
    bool referencesSeen_ = false;
    std::string name_, running_, description_;
    double total_ = 0;
};

// Asks the kernel to drop the site's files from the page cache, so a read
// comes from the disk as on a first scan (no rights beyond the files' own).
void Evict(const std::string& folder) {
    zvbench::ForEachFile(folder, [](const fs::path& path) {
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    });
}

// A whole run (new project or rescan) against the read-only baseline. With
// SCANBENCH_COLD set, both the baseline and the run start from a cold cache.
struct Timing {
    double read = 0, run = 0, carryOver = 0;
};

// The tables a scan writes rows to, parents first.
const char* const kScanTables[] = {"FileStructure",
                                   "FileExt",
                                   "FileIncludes",
                                   "FileProcedures",
                                   "FileProcedureParams",
                                   "FileRedirects",
                                   "FilePosts",
                                   "FileHRefs",
                                   "FileHRefProcedureRelations",
                                   "Databasetables",
                                   "DatabaseFields"};

// SQLite's own insert of the scan's rows: a copy of each, made by one
// statement a table (no program code between), then rolled back.
void InsertFloor(store::Project& project, const Timing& timing) {
    db::Connection cn;
    project.Open(cn);
    const modScans::ScanRows rows = modScans::ScanRows::Of(cn, project.SiteID());
    db::Transaction tr(cn);
    long long count = 0;
    const auto t0 = Clock::now();
    for (const char* table : kScanTables) {
        std::string columns;
        for (const std::string& c : cn.ColumnNames(table))
            if (c != "PKID") columns += (columns.empty() ? "" : ", ") + c;
        count += cn.Execute(std::string("INSERT INTO ") + table + " (" + columns + ") SELECT " + columns +
                                " FROM " + table + " WHERE SiteID=? AND PKID>? ORDER BY PKID",
                            {project.SiteID(), rows.After(table)});
    }
    const double insert = Seconds(t0, Clock::now());
    std::printf(
        "floor: SQLite's own insert of the same %lld rows %.3f s; read-only + insert %.3f s = %.2f x the "
        "read-only time; the run is %.2f x that floor\n",
        count, insert, timing.read + insert, (timing.read + insert) / timing.read,
        timing.run / (timing.read + insert));
}

// SQLite's own update of the rows the carry-over gave a text, each set to
// the text it holds, by one statement a table over the new scan's keys;
// rolled back.
void UpdateFloor(store::Project& project, const Timing& timing) {
    db::Connection cn;
    project.Open(cn);
    const modScans::ScanRows rows = modScans::ScanRows::Of(cn, project.SiteID());
    db::Transaction tr(cn);
    long long count = 0;
    const auto t0 = Clock::now();
    for (const char* table : {"FileStructure", "FileHRefs", "FilePosts", "FileProcedures", "FileRedirects",
                              "Databasetables", "DatabaseFields", "FileProcedureParams", "FileIncludes"}) {
        const bool hasShort =
            std::string(table) != "FileProcedureParams" && std::string(table) != "FileIncludes";
        count += cn.Execute(
            std::string("UPDATE ") + table + " SET " +
                (hasShort ? "ShortDescription=ShortDescription, " : "") +
                "Description=Description WHERE SiteID=? AND PKID>=?+1 AND (COALESCE(Description,'')<>''" +
                (hasShort ? " OR COALESCE(ShortDescription,'')<>''" : "") + ")",
            {project.SiteID(), rows.After(table)});
    }
    const double update = Seconds(t0, Clock::now());
    if (count == 0 || timing.carryOver <= 0) return;
    std::printf(
        "carry-over: %lld described rows, %.2f us a row; floor: SQLite's own update of the same rows %.3f s "
        "= "
        "%.2f us a row; the carry-over is %.2f x that floor\n",
        count, 1e6 * timing.carryOver / static_cast<double>(count), update,
        1e6 * update / static_cast<double>(count), timing.carryOver / update);
}

int TimedRun(store::Project& project, bool rescan, std::string site, std::string doc, Timing& timing,
             store::ProjectLock* newProjectLock = nullptr) {
    const bool cold = std::getenv("SCANBENCH_COLD") != nullptr;
    long readFiles = 0, unlisted = 0;
    if (cold)
        Evict(site);
    else
        ReadAll(site, readFiles, unlisted);  // warms the page cache
    auto r0 = Clock::now();
    const long long bytes = ReadAll(site, readFiles, unlisted);
    const double readTime = Seconds(r0, Clock::now());
    std::printf("read only:   %ld files, %lld bytes, %s %.3f s", readFiles, bytes, cold ? "cold" : "warm",
                readTime);
    // The run says why in its own words (a site folder not there among them).
    if (unlisted > 0) std::printf("; %ld folder(s) could not be listed and were skipped", unlisted);
    std::printf("\n");
    if (cold) Evict(site);

    StepClock clock;
    const long logged = modMain::ProgramLog().Entries();
    auto t0 = Clock::now();
    const bool ok =
        rescan ? modScanRun::RescanProject(clock, project, "scanbench", doc, site, {})
               : modScanRun::CreateProject(clock, project, "scanbench", doc, site, {}, newProjectLock);
    const double runTime = Seconds(t0, Clock::now());
    if (!ok) {
        std::printf("end text: %s\n", clock.EndText().c_str());
        std::fflush(stdout);
        // The log is named only when this run wrote to it.
        if (modMain::ProgramLog().Entries() != logged)
            std::cerr << "scanbench: the run failed (" << modMain::SendToErrorLog("see ", "") << ")\n";
        else
            std::cerr << "scanbench: the run failed; the message above says why\n";
        return 1;
    }
    std::printf("%s run: %.3f s = %.2f x the read-only time (goal: at most %.1f), peak memory %ld KB\n",
                rescan ? "rescan" : "new project", runTime, runTime / readTime, rescan ? 3.0 : 2.5,
                PeakRssKb());
    timing = {readTime, runTime, clock.CarryOver()};
    // A floor reads the new scan's rows again: a damaged page there costs
    // the figure, not the run, which is done.
    try {
        if (rescan)
            UpdateFloor(project, timing);
        else
            InsertFloor(project, timing);
    } catch (const std::exception& e) {
        std::printf("floor: not measured, a page of the project file could not be read (%s)\n",
                    zv::ErrorDescription(e).c_str());
    }
    return 0;
}

int Rescan(const std::string& doc, double describe) {
    const std::string path = store::EnsureFolder(doc) + modDBFunctions::kProjectFileName;
    // The run is the project's one writer while it lasts.
    store::ProjectLock lock = store::ProjectLock::Take(path);
    if (!lock.MayOpen()) {
        return zvbench::LockRefused("scanbench", lock);
    }
    // Rescanned from the scan the window shows, as the window rescans.
    store::Project project = store::OpenAtShownScan(path, modFileAnalysis::RescanPairing(), std::move(lock));
    std::string site, name, recorded;
    {
        db::Connection cn;
        project.Open(cn);
        auto rs = cn.OpenRecordset(
            "SELECT SiteIdentifier, SiteFolder, DocumentationFolder FROM Sites WHERE PKID = ?",
            {project.SiteID()});
        site = rs.Field("SiteFolder").AsText();
        name = rs.Field("SiteIdentifier").AsText();
        recorded = rs.Field("DocumentationFolder").TextOrEmpty();
    }
    // Give the share of every kind's elements a text, so the carry-over has
    // work: every n-th row by key.
    if (describe > 0) {
        const long every = std::max(1L, std::lround(1.0 / std::min(describe, 1.0)));
        const std::string which = " WHERE SiteID=? AND PKID % " + std::to_string(every) + " = 0";
        db::Connection cn;
        project.Open(cn);
        db::Transaction tr(cn);
        for (const char* t : {"FileStructure", "FileHRefs", "FilePosts", "FileProcedures", "FileRedirects",
                              "Databasetables", "DatabaseFields"})
            cn.Execute(
                std::string("UPDATE ") + t + " SET ShortDescription='s' || PKID, Description='d'" + which,
                {project.SiteID()});
        cn.Execute("UPDATE FileProcedureParams SET Description='d'" + which, {project.SiteID()});
        tr.Commit();
    }
    const long before = project.SiteID();
    Timing timing;
    // The new scan records the documentation folder as the window's rescan
    // does: the one the scan before it recorded.
    if (int rc = TimedRun(project, true, site, recorded.empty() ? doc : recorded, timing)) return rc;
    db::Connection cn;
    project.Open(cn);
    // Count the described rows the new scan carries and the distinct texts
    // among them: after --describe each element had a text of its own, so
    // alike elements must not share one. Each scan's rows are read by their
    // keys, so a damaged page of an older scan costs nothing; one of these
    // two costs the figures, not the run.
    std::printf("described rows (previous scan / new scan / distinct texts in the new scan):\n");
    try {
        const modScans::ScanRows was = modScans::ScanRows::Of(cn, before),
                                 now = modScans::ScanRows::Of(cn, project.SiteID());
        for (const char* t : {"FileStructure", "FileHRefs", "FilePosts", "FileProcedures", "FileRedirects",
                              "Databasetables", "DatabaseFields"}) {
            const std::string table = t;
            auto rs = cn.OpenRecordset("SELECT (SELECT Count(*) FROM " + table +
                                           " WHERE PKID>=?3+1 AND PKID<=?4 AND SiteID=?1 AND "
                                           "ShortDescription<>''), (SELECT Count(*) FROM " +
                                           table +
                                           " WHERE PKID>=?4+1 AND SiteID=?2 AND ShortDescription<>''), "
                                           "(SELECT Count(DISTINCT ShortDescription) FROM " +
                                           table + " WHERE PKID>=?4+1 AND SiteID=?2 AND ShortDescription<>'')",
                                       {before, project.SiteID(), was.After(table), now.After(table)});
            std::printf("  %-15s %8lld %8lld %8lld\n", t, static_cast<long long>(rs.Field(0).AsLong()),
                        static_cast<long long>(rs.Field(1).AsLong()),
                        static_cast<long long>(rs.Field(2).AsLong()));
        }
    } catch (const std::exception& e) {
        std::printf("  not counted: a page of the project file could not be read (%s)\n",
                    zv::ErrorDescription(e).c_str());
    }
    return 0;
}

}  // namespace

static int Run(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write, as a full disk does
    const bool rescan = argc >= 3 && std::string(argv[1]) == "--rescan";
    const std::string option = rescan && argc == 4 ? argv[2] : "";
    double describe = 0;
    if (option == "--describe")
        describe = 1;
    else if (option.rfind("--describe=", 0) == 0)
        describe = std::atof(option.c_str() + 11);
    if (argc != (option.empty() ? 3 : 4) || (!option.empty() && !(describe > 0))) {
        std::cerr << "usage: scanbench SITE_FOLDER DOC_FOLDER\n"
                     "       scanbench --rescan [--describe[=SHARE]] DOC_FOLDER\n";
        return 2;
    }
    zv::SetMessageSink([](const zv::Message& m) {
        std::cerr << "message: " << m.text << "\n";
        return zv::MsgResult::Ok;
    });
    // A new project is recorded in the registry: keep the bench's records
    // out of the user's own.
    std::string registry;
    if (!std::getenv("ZV_REGISTRY_DIR")) {
        registry =
            (fs::temp_directory_path() / ("scanbench-registry-" + std::to_string(::getpid()))).string();
        fs::create_directories(registry);
        ::setenv("ZV_REGISTRY_DIR", registry.c_str(), 1);
    }
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            if (!dir.empty()) fs::remove_all(dir, ec);
        }
    } cleanup{registry};
    if (rescan) {
        try {
            return Rescan(argv[argc - 1], describe);
        } catch (const std::exception& e) {
            std::cerr << "scanbench: " << e.what() << "\n";
            return 1;
        }
    }
    std::string site = argv[1], doc = argv[2];
    try {
        // The window's dialog refuses such a folder before anything is made.
        if (int rc = zvbench::FolderInsideSite("scanbench", doc, site)) return rc;
        if (fs::exists(fs::path(doc) / modDBFunctions::kProjectFileName)) {
            std::cerr << "scanbench: " << doc << " already holds a project database\n";
            return 1;
        }
        fs::create_directories(doc);
        store::ProjectLock lock =
            store::ProjectLock::Take(store::EnsureFolder(doc) + modDBFunctions::kProjectFileName, nullptr,
                                     store::ProjectLock::Purpose::Create);
        if (!lock.MayOpen()) {
            return zvbench::LockRefused("scanbench", lock);
        }
        store::Project project;
        Timing timing;
        if (int rc = TimedRun(project, false, site, doc, timing, &lock)) {
            // No project was made: no lock file of it stays, as the window leaves none.
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(fs::path(doc) / modDBFunctions::kProjectFileName, ec)))
                lock.Withdraw();
            return rc;
        }
        const long siteId = project.SiteID();
        db::Connection cn;
        project.Open(cn);

        // The share of the file pass that is reading and analysing text alone.
        {
            auto a0 = Clock::now();
            double reading = 0;
            long pages = 0, elements = 0;
            db::Recordset fs = cn.OpenRecordset(
                "SELECT [FullURL] FROM [FileStructure] WHERE [SiteID]=? AND [NumberOfLines] IS NOT NULL",
                {siteId});
            for (; !fs.EOF_(); fs.MoveNext()) {
                modFileAnalysis::PageText page;
                long n = 0;
                std::string why;
                const std::string path = fs.Field("FullURL").AsText();
                auto r0 = Clock::now();
                const bool read = modFileAnalysis::ReadPageText(path, page, n, why);
                reading += Seconds(r0, Clock::now());
                if (!read) continue;
                modFileAnalysis::PageElements el = modFileAnalysis::AnalysePageText(page, path);
                elements += static_cast<long>(el.includes.size() + el.procedures.size() +
                                              el.redirects.size() + el.posts.size() + el.hrefs.size());
                ++pages;
            }
            auto a1 = Clock::now();
            std::printf(
                "of which reading and analysing the %ld pages alone (no database): %.3f s "
                "(reading and decoding %.3f s), %ld elements\n",
                pages, Seconds(a0, a1), reading, elements);
        }

        // The database-file pass alone, once more and taken back.
        {
            db::Transaction tr(cn);
            auto d0 = Clock::now();
            modFileAnalysis::AnalyzeDatabases(cn, siteId, nullptr);
            std::printf("of which the database-file pass (run again alone, rolled back): %.3f s\n",
                        Seconds(d0, Clock::now()));
        }

        using namespace store;
        auto count = [&](long code) { return GetNumberOfElementsInSite(cn, siteId, code); };
        db::Recordset rs =
            cn.OpenRecordset("SELECT Count(PKID) AS N FROM [FileProcedureParams] WHERE [SiteID]=?", {siteId});
        db::Recordset img = cn.OpenRecordset(
            "SELECT Count(PKID) AS N FROM [FileStructure] WHERE [SiteID]=? AND [ImagePixelsX] IS NOT NULL",
            {siteId});
        std::printf(
            "rows: files %ld folders %ld includes %ld procedures %ld parameters %lld redirects %ld "
            "posts %ld hrefs %ld scriptlinks %ld images %lld\n",
            count(kCountFiles), count(kCountFolders) - 1, count(kCountIncludes), count(kCountProcedures),
            static_cast<long long>(rs.Field("N").AsLong()), count(kCountRedirects), count(kCountPosts),
            count(kCountLinks), count(kCountScriptLinks), static_cast<long long>(img.Field("N").AsLong()));
    } catch (const std::exception& e) {
        std::cerr << "scanbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return zvbench::RunTool("scanbench", Run, argc, argv);
}
