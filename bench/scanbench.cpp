// scanbench SITE_FOLDER DOC_FOLDER: creates a project database in DOC_FOLDER
// and runs the folder walk and the file pass on SITE_FOLDER as a new project
// does, without windows. Prints each pass's time, files per second and peak
// memory, the time to only read every file's bytes, and the ratio.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/scanner/filepass.h"
#include "app/scanner/pageanalysers.h"
#include "app/scanner/textread.h"
#include "app/scanner/scanwalk.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long PeakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Reads every regular file below the folder once, as the baseline.
long long ReadAll(const std::string& folder, long& files) {
    long long bytes = 0;
    files = 0;
    std::vector<char> buf(1 << 16);
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file()) continue;
        FILE* f = std::fopen(it->path().c_str(), "rb");
        if (!f) continue;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) bytes += static_cast<long long>(n);
        std::fclose(f);
        ++files;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: scanbench SITE_FOLDER DOC_FOLDER\n";
        return 2;
    }
    std::string site = argv[1], doc = argv[2];
    zv::SetMessageSink([](const zv::Message& m) {
        std::cerr << "message: " << m.text << "\n";
        return zv::MsgResult::Ok;
    });
    try {
        if (fs::exists(fs::path(doc) / modDBFunctions::kProjectFileName)) {
            std::cerr << "scanbench: " << doc << " already holds a project database\n";
            return 1;
        }
        long readFiles = 0;
        auto t0 = Clock::now();
        long long bytes = ReadAll(site, readFiles);  // also warms the page cache
        auto t1 = Clock::now();
        bytes = ReadAll(site, readFiles);
        auto t2 = Clock::now();
        const double readTime = Seconds(t1, t2);
        std::printf("read only:   %ld files, %lld bytes, cold-ish %.3f s, warm %.3f s\n", readFiles, bytes,
                    Seconds(t0, t1), readTime);

        modMain::sDatabasePath = modDBFunctions::CreateProjectDatabase(doc);
        store::NullProgress progress;

        auto w0 = Clock::now();
        std::string docFolder = doc, siteFolder = site;
        if (!modScanning::AddNewSite("scanbench", docFolder, siteFolder, progress)) {
            std::cerr << "scanbench: the walk failed (see the error log)\n";
            return 1;
        }
        auto w1 = Clock::now();
        const long siteId = modMain::lCurrentSiteID;

        db::Connection cn;
        cn.Open(modDBFunctions::GetConnectionString());
        const long files = modFileAnalysis::GetNumberOfElementsInSite(cn, siteId, modFileAnalysis::kCountFiles);
        const long rows = modFileAnalysis::GetNumberOfElementsInSite(cn, siteId, modFileAnalysis::kCountAllRows);
        const double walkTime = Seconds(w0, w1);
        std::printf("walk:        %ld rows, %.3f s, %.0f files/s, peak memory %ld KB\n", rows, walkTime,
                    files / walkTime, PeakRssKb());

        auto f0 = Clock::now();
        progress.SetProgressMax(modFileAnalysis::CappedProgressMax(rows));
        progress.SetProgressValue(0);
        modFileAnalysis::ProcessFolderLevel(cn, siteId, 1, progress);
        auto f1 = Clock::now();
        const double passTime = Seconds(f0, f1);
        std::printf("file pass:   %ld files, %.3f s, %.0f files/s, peak memory %ld KB\n", files, passTime,
                    files / passTime, PeakRssKb());
        std::printf("walk + file pass %.3f s = %.2f x the read-only time (goal: at most 3)\n", walkTime + passTime,
                    (walkTime + passTime) / readTime);

        // The share of the file pass that is reading and analysing text alone.
        {
            auto a0 = Clock::now();
            long pages = 0, elements = 0;
            db::Recordset fs = cn.OpenRecordset(
                "SELECT [FullURL] FROM [FileStructure] WHERE [SiteID]=? AND [NumberOfLines] IS NOT NULL", {siteId});
            for (; !fs.EOF_(); fs.MoveNext()) {
                modFileAnalysis::PageText page;
                long n = 0;
                std::string why;
                const std::string path = fs.Field("FullURL").AsText();
                if (!modFileAnalysis::ReadPageText(path, page, n, why)) continue;
                modFileAnalysis::PageElements el = modFileAnalysis::AnalysePageText(page, path);
                elements += static_cast<long>(el.includes.size() + el.procedures.size() + el.redirects.size() +
                                              el.posts.size() + el.hrefs.size());
                ++pages;
            }
            auto a1 = Clock::now();
            std::printf("of which reading and analysing the %ld pages alone (no database): %.3f s, %ld elements\n",
                        pages, Seconds(a0, a1), elements);
        }

        using namespace modFileAnalysis;
        auto count = [&](long code) { return GetNumberOfElementsInSite(cn, siteId, code); };
        db::Recordset rs = cn.OpenRecordset("SELECT Count(PKID) AS N FROM [FileProcedureParams] WHERE [SiteID]=?",
                                            {siteId});
        db::Recordset img = cn.OpenRecordset(
            "SELECT Count(PKID) AS N FROM [FileStructure] WHERE [SiteID]=? AND [ImagePixelsX] IS NOT NULL", {siteId});
        std::printf("rows: files %ld folders %ld includes %ld procedures %ld parameters %lld redirects %ld "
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
