// pagebench DOC_FOLDER [--doc] [--dump OUT_FOLDER]: renders every element
// page of the project in DOC_FOLDER (its newest scan) without a window, on
// one thread, and prints pages per second, the 95th-percentile time of one
// page and the ratio to parsing and serialising the same templates alone.
// --doc renders in documentation mode; --dump writes the first page of each
// template to OUT_FOLDER, to look at. Like the website run, it adds the
// page indexes to a project that lacks them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/render.h"
#include "app/scanner/carryover/carryover.h"
#include "app/store/elements/sitenodes.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "bench/folderrefused.h"
#include "bench/lockrefused.h"
#include "bench/toolmain.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"
#include "platform/html/html.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Micro(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The pages of the nodes the window's tree shows but parameters' (which
// share their procedure's page): the scan's rows read by their keys, as the
// tree reads them, so a damaged page of another scan costs nothing.
std::vector<std::string> NodeKeys(db::Connection& cn, long site) {
    std::vector<std::string> keys;
    const sitetree::SiteNodes nodes = sitetree::SiteNodes::Read(cn, site);
    keys.reserve(std::size_t(nodes.Count()));
    for (int i = 0; i < nodes.Count(); ++i)
        if (nodes.Kind(i) != sitetree::NodeKind::Parameter) keys.push_back(nodes.Key(i));
    return keys;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

static int Run(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write as a full disk does
    std::string docFolder, dumpFolder;
    bool documentation = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--doc")
            documentation = true;
        else if (a == "--dump" && i + 1 < argc)
            dumpFolder = argv[++i];
        else
            docFolder = a;
    }
    if (docFolder.empty()) {
        std::cerr << "usage: pagebench DOC_FOLDER [--doc] [--dump OUT_FOLDER]\n";
        return 2;
    }
    int messages = 0;
    zv::SetMessageSink([&](const zv::Message& m) {
        if (++messages <= 5) std::cerr << "message: " << m.text << "\n";
        return zv::MsgResult::Ok;
    });
    // Opening may write the project (revised, half-made scans removed,
    // indexes made): the run is its one writer while it lasts.
    const std::string path = (fs::path(docFolder) / "Qmark.qmk").string();
    store::ProjectLock lock = store::ProjectLock::Take(path);
    if (!lock.MayOpen()) {
        return zvbench::LockRefused("pagebench", lock);
    }
    // As the window opens it, at the scan it shows.
    const store::Project project =
        store::OpenAtShownScan(path, modFileAnalysis::RescanPairing(), std::move(lock));
    db::Connection cn;
    project.Open(cn);
    std::printf("page indexes         %s\n",
                modDBFunctions::EnsureProjectIndexes(cn) ? "present" : "missing (read-only file)");
    const long site = project.SiteID();
    // The pages it dumps are never written into the site.
    if (!dumpFolder.empty())
        if (int rc =
                zvbench::FolderInsideSite("pagebench", dumpFolder, modGenerel::GetSiteRootPath(cn, site)))
            return rc;
    const std::vector<std::string> keys = NodeKeys(cn, site);
    // One read transaction for the run, as a documentation run holds one:
    // SQLite then takes its file lock once instead of once per query.
    cn.BeginTrans();
    pages::RenderContext ctx;
    ctx.sTemplatesDir = zv::ProgramFolder() + "templates";
    ctx.lSiteID = site;
    if (documentation) {
        ctx.mode = pages::Mode::Documentation;
        ctx.sFooterHtml = "<p>Footer</p>";
    }
    if (!dumpFolder.empty()) fs::create_directories(dumpFolder);

    // Warm up the templates and the database's page cache.
    for (size_t i = 0; i < std::min<size_t>(keys.size(), 200); ++i) pages::RenderNode(cn, keys[i], ctx);

    std::vector<double> times;
    times.reserve(keys.size());
    std::map<std::string, long> perTemplate;
    std::vector<std::string> templates;
    templates.reserve(keys.size());
    size_t bytes = 0, notOk = 0;
    const auto start = Clock::now();
    for (const std::string& key : keys) {
        const auto t0 = Clock::now();
        pages::RenderResult r = pages::RenderNode(cn, key, ctx);
        times.push_back(Micro(t0, Clock::now()));
        bytes += r.sHtml.size();
        if (r.status != pages::RenderStatus::Ok) {
            ++notOk;
            continue;
        }
        templates.push_back(r.sTemplate);
        if (++perTemplate[r.sTemplate] == 1 && !dumpFolder.empty())
            std::ofstream(dumpFolder + "/" + r.sTemplate.substr(0, r.sTemplate.size() - 4) + "-" + key +
                          ".htm")
                << r.sHtml;
    }
    const double total = Micro(start, Clock::now());

    // The same templates, parsed from their text and serialised, page by page.
    std::map<std::string, std::string> texts;
    for (const auto& [name, n] : perTemplate) texts[name] = ReadFile(ctx.sTemplatesDir + "/" + name);
    const auto b0 = Clock::now();
    size_t baseBytes = 0;
    for (const std::string& name : templates) {
        auto doc = html::Document::Parse(texts[name]);
        baseBytes += doc->Serialize().size();
    }
    const double baseline = Micro(b0, Clock::now());

    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    std::printf("mode                 %s\n", documentation ? "documentation" : "normal");
    std::printf("pages                %zu (%zu not rendered)\n", keys.size(), notOk);
    for (const auto& [name, n] : perTemplate) std::printf("  %-19s%ld\n", name.c_str(), n);
    std::printf("total                %.3f s\n", total / 1e6);
    std::printf("pages/s              %.0f\n", keys.size() / (total / 1e6));
    std::printf("p95 per page         %.1f us\n", p95);
    std::printf("output               %.1f MB\n", bytes / 1e6);
    std::printf("templates alone      %.3f s (%zu bytes)\n", baseline / 1e6, baseBytes);
    std::printf("ratio                %.2f\n", baseline > 0 ? total / baseline : 0.0);
    if (messages) std::printf("messages             %d\n", messages);
    return 0;
}

int main(int argc, char** argv) {
    return zvbench::RunTool("pagebench", Run, argc, argv);
}
