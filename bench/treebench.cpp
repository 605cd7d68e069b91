// treebench DOC: opens the project in DOC (a folder holding Qmark.qmk, or the
// file itself) the way the main window does and prints the time to build the
// project tree, the time to read the same rows alone, their ratio, the time
// of the whole open (validated, tree built, first page shown) and peak
// memory. It also checks that expanding and selecting nodes never rebuild
// the model.
#include <sys/resource.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/sitetreemodel.h"
#include "app/store/elements/sitenodes.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "bench/lockrefused.h"
#include "bench/toolmain.h"
#include "platform/db/db.h"

namespace {

// Keeps the reads of ReadRows from being optimised away.
volatile std::size_t gReadSink = 0;

// The project tree's model, found by the tree's name.
SiteTreeModel* TreeModelOf(const QWidget& window) {
    auto* view = window.findChild<QTreeView*>("trvSites");
    return view ? dynamic_cast<SiteTreeModel*>(view->model()) : nullptr;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

}  // namespace

static int Run(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: treebench DOC   (DOC: documentation folder or its Qmark.qmk)\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    pages::PrepareWebEngine();
    QApplication app(argc, argv);
    std::string path = argv[1];
    if (std::filesystem::is_directory(path)) path = (std::filesystem::path(path) / "Qmark.qmk").string();
    {
        // A project another program holds is refused as every tool refuses
        // it; the window takes the lock itself below.
        store::ProjectLock lock = store::ProjectLock::Take(store::NormalProjectPath(path));
        if (!lock.MayOpen()) {
            return zvbench::LockRefused("treebench", lock);
        }
        lock.Withdraw();
    }
    const long kbStart = PeakKb();

    // The whole open, as File > Open does it.
    frmMain window;
    window.SetOpenFileChooser([&](QWidget*) { return QString::fromStdString(path); });
    auto t0 = std::chrono::steady_clock::now();
    {
        const zvbench::WindowRefusal refusal;
        window.mnuOpen_Click();
        if (const int code = refusal.Ended("treebench")) return code;
    }
    const double open = Seconds(t0);
    if (window.NoSite() || !window.Project().IsOpen()) {
        std::fprintf(stderr, "treebench: %s could not be opened\n", path.c_str());
        return 1;
    }
    const long kbOpen = PeakKb();

    // The tree alone, then the same rows alone, each a few times (best of).
    db::Connection cn;
    window.Project().Open(cn);
    double build = 1e9, read = 1e9;
    int nodes = 0;
    long rows = 0;
    for (int i = 0; i < 3; ++i) {
        t0 = std::chrono::steady_clock::now();
        sitetree::SiteNodes n = sitetree::SiteNodes::Read(cn, window.Project().SiteID());
        SiteTreeModel model;
        model.SetNodes(std::move(n));
        build = std::min(build, Seconds(t0));
        nodes = model.Nodes().Count();
        t0 = std::chrono::steady_clock::now();
        const sitetree::SiteNodes::RowsRead r = sitetree::SiteNodes::ReadRows(cn, window.Project().SiteID());
        rows = r.rows;
        gReadSink = r.bytes;
        read = std::min(read, Seconds(t0));
    }

    // Expanding and selecting read the model; they never reset it.
    QSignalSpy resets(TreeModelOf(window), &QAbstractItemModel::modelReset);
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("trvSites"));
    t0 = std::chrono::steady_clock::now();
    tree->expandAll();
    const double expandAll = Seconds(t0);
    const QModelIndex root = TreeModelOf(window)->index(0, 0);
    int selected = 0;
    for (int r = 0; r < TreeModelOf(window)->rowCount(root) && selected < 200; ++r, ++selected) {
        const QString key = TreeModelOf(window)->index(r, 0, root).data(SiteTreeModel::KeyRole).toString();
        window.SelectNodeByKey(key);
        window.trvSites_NodeClick(key);
    }

    std::printf("project: %s\n", path.c_str());
    std::printf("nodes: %d (rows read: %ld)\n", nodes, rows);
    std::printf("tree build (read + nodes + model): %.3f s\n", build);
    std::printf("the same rows read alone:          %.3f s\n", read);
    std::printf("ratio build/read:                  %.2f\n", read > 0 ? build / read : 0.0);
    std::printf("whole open (validated, tree built, first page shown): %.3f s\n", open);
    std::printf("expand every node: %.3f s; model resets while expanding and selecting %d nodes: %lld\n",
                expandAll, selected, static_cast<long long>(resets.count()));
    std::printf("peak memory: %.1f MB (at start %.1f MB, after the open %.1f MB)\n", PeakKb() / 1024.0,
                kbStart / 1024.0, kbOpen / 1024.0);
    return resets.count() == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    return zvbench::RunTool("treebench", Run, argc, argv);
}
