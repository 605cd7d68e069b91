// windowscan SITE_FOLDER DOC_FOLDER: makes a new project of SITE_FOLDER in
// DOC_FOLDER through the main window, as File > New's OK does, and prints
// what a user waits for: from OK to the finished dialog (the run's 500 ms
// start timer included), the run itself inside it, and from the dialog's OK
// to the first page of the new project. Run it under a real display (Xvfb)
// to count drawing; without one it uses the offscreen platform. A folder that
// holds a project already is refused, its project left as it was.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/progress/frmScanningProgress.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"
#include "bench/folderrefused.h"
#include "bench/lockrefused.h"
#include "platform/core/systemerror.h"

int main(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write as a full disk does
    if (argc != 3) {
        std::fprintf(stderr, "usage: windowscan SITE_FOLDER DOC_FOLDER\n");
        return 2;
    }
    // The new-project dialog, which this run passes by, refuses such a folder.
    if (int rc = zvbench::FolderInsideSite("windowscan", argv[2], argv[1])) return rc;
    // A project already there is the user's: it is never replaced (the
    // window would ask), and one another program holds is refused in the
    // window's words.
    const std::string project = store::NormalProjectPath(store::EnsureFolder(argv[2]) + "Qmark.qmk");
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(project, ec))) {
        std::fprintf(stderr, "windowscan: %s already holds a project database\n", argv[2]);
        return 1;
    }
    {
        store::ProjectLock lock = store::ProjectLock::Take(project);
        if (!lock.MayOpen()) {
            return zvbench::LockRefused("windowscan", lock);
        }
        lock.Withdraw();  // the window takes it itself
    }
    if (qgetenv("DISPLAY").isEmpty() && qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pages::PrepareWebEngine();
    QApplication app(argc, argv);
    const QString site = QString::fromLocal8Bit(argv[1]), doc = QString::fromLocal8Bit(argv[2]);

    frmMain window;
    window.show();
    QElapsedTimer clock;
    qint64 finished = -1, closed = -1;
    // Watches for the scan dialog: notes when its run has ended and presses
    // its OK, as the user would once the button is enabled.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dlg = window.findChild<frmScanningProgress*>();
        if (!dlg || dlg->StillWorking() || !dlg->isVisible()) return;
        if (finished < 0) finished = clock.elapsed();
        if (auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("cmdFunc")); ok && ok->isEnabled()) {
            closed = clock.elapsed();
            ok->click();
        }
    });
    watch.start();
    clock.start();
    {
        const zvbench::WindowRefusal refusal;
        window.CreateNewProject(QStringLiteral("Bench"), doc, site);
        if (const int code = refusal.Ended("windowscan")) return code;
    }
    const qint64 firstPage = clock.elapsed();
    watch.stop();
    if (finished < 0) {
        std::fprintf(stderr, "windowscan: the run did not finish\n");
        return 1;
    }
    std::printf("OK to finished dialog     %8.3f s  (of which the start timer 0.500 s)\n", finished / 1000.0);
    std::printf("run inside the dialog     %8.3f s\n", (finished - 500) / 1000.0);
    std::printf("dialog OK to first page   %8.3f s\n", (firstPage - closed) / 1000.0);
    return 0;
}
