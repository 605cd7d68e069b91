#pragma once
// What the window tests of the progress dialogs share: one QApplication, a
// program folder that holds the clips, and a guard that ends a modal dialog
// should a test fail to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainwindow/progress/progressdialog.h"
#include "platform/core/programfolder.h"
#include "tests/mainwindow/apptestenv.h"
#include "tests/support/testsupport.h"

namespace dialogtest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "zv-dialog-tests";
    static char* argv[] = {name, nullptr};
    return apptest::App([] { return new QApplication(argc, argv); });
}

// Points the program folder at a temporary one holding templates/pics with
// the clips of the source tree and the template database of the build (so the error log lands there too).
class ProgramFolderWithClips {
public:
    explicit ProgramFolderWithClips(bool withClips = true) {
        App();
        namespace fs = std::filesystem;
        // The empty template database of the build goes along, for scans.
        const fs::path tmpl = fs::path(zv::ProgramFolder()) / "quillmark.dat";
        if (fs::exists(tmpl)) fs::copy_file(tmpl, fs::path(dir.Path()) / "quillmark.dat");
        const fs::path pics = fs::path(dir.Path()) / "templates" / "pics";
        fs::create_directories(pics);
        if (withClips) {
            for (const char* f : {"working.gif", "newproject.gif"})
                fs::copy_file(fs::path(ZV_SOURCE_DIR) / "templates" / "pics" / f, pics / f);
        }
        zv::SetProgramFolder(dir.Path());
    }
    ~ProgramFolderWithClips() { zv::SetProgramFolder(""); }
    zvtest::TempDir dir;
};

// Ends a modal loop after `ms` even when the dialog still refuses to close,
// so a failing test fails instead of hanging.
template <class Dialog>
void Watchdog(Dialog* dlg, int ms = 20000) {
    QPointer<Dialog> p(dlg);
    QTimer::singleShot(ms, [p] {
        if (!p || !p->isVisible()) return;
        ADD_FAILURE() << "watchdog closed the dialog";
        p->QDialog::done(QDialog::Rejected);  // past the dialog's refusal
    });
}

// Runs `action` once the dialog shows and its run has ended (or failed), so
// no test depends on how fast the run's timer comes round.
template <class Dialog, class Action>
void WhenRunEnded(Dialog* dlg, Action action) {
    auto* poll = new QTimer(dlg);
    QObject::connect(poll, &QTimer::timeout, dlg, [dlg, poll, action] {
        if (!dlg->isVisible() || dlg->StillWorking()) return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(20);
}

// A control of a window by its object name; a missing one fails the test.
template <class T = QWidget>
T& Control(const QObject& window, const QString& name) {
    T* control = window.findChild<T*>(name);
    if (!control) throw std::runtime_error("no control named " + name.toStdString());
    return *control;
}
// The progress dialogs' controls by name.
inline QPushButton& FuncButton(const QObject& dlg) {
    return Control<QPushButton>(dlg, "cmdFunc");
}
inline QProgressBar& Bar(const QObject& dlg) {
    return Control<QProgressBar>(dlg, "ProgressBar");
}
inline QLabel& Label(const QObject& dlg, const char* name) {
    return Control<QLabel>(dlg, name);
}
// Step row i: its mark and its text.
inline QLabel& StepMark(const QObject& dlg, int i) {
    return Control<QLabel>(dlg, QStringLiteral("imgNewProjImg%1").arg(i));
}
inline QLabel& StepText(const QObject& dlg, int i) {
    return Control<QLabel>(dlg, QStringLiteral("lblNewProjCheck%1").arg(i));
}
inline int StepRows(const QObject& dlg) {
    int n = 0;
    while (dlg.findChild<QLabel*>(QStringLiteral("lblNewProjCheck%1").arg(n))) ++n;
    return n;
}

// A progress dialog's wrapping label (the running text, the description)
// fits what it shows: that text, wrapped in the label's font, lies inside
// the label's contents at the dialog's size; the label lies inside the
// dialog, clear of every other control.
inline ::testing::AssertionResult Fits(const QWidget& dlg, const QLabel& label) {
    const std::string name = label.objectName().toStdString();
    const QRect box = label.contentsRect();
    const QRect need = QFontMetrics(label.font())
                           .boundingRect(box, int(label.alignment()) | Qt::TextWordWrap, ShownText(label));
    if (!box.contains(need))
        return ::testing::AssertionFailure() << name << " needs " << need.width() << " x " << need.height()
                                             << " pixels and has " << box.width() << " x " << box.height();
    if (!dlg.rect().contains(label.geometry()))
        return ::testing::AssertionFailure() << name << " runs past the dialog";
    for (const QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != &label && !w->isHidden() && w->geometry().intersects(label.geometry()))
            return ::testing::AssertionFailure() << name << " lies over " << w->objectName().toStdString();
    return ::testing::AssertionSuccess();
}

// What the label shows, without the invisible breaks after "/".
inline QString ShownWithoutBreaks(const QLabel& label) {
    return ShownText(label).remove(QChar(0x200B));
}

// The label shows `text` whole and fits it.
inline ::testing::AssertionResult ShowsWhole(const QWidget& dlg, const QLabel& label, const QString& text) {
    if (ShownWithoutBreaks(label) != text)
        return ::testing::AssertionFailure() << label.objectName().toStdString() << " shows \""
                                             << ShownWithoutBreaks(label).toStdString() << "\"";
    return Fits(dlg, label);
}

// The label shows `text` and fits it; where `text` holds a path too long
// for the label's lines (a test's folder lies wherever TMPDIR puts it), the
// label may show its leading folders as "…", keeping its file name and the
// words around it.
inline ::testing::AssertionResult ShowsWholeButAPathsHead(const QWidget& dlg, const QLabel& label,
                                                          const QString& text) {
    const QString shown = ShownWithoutBreaks(label);
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    if (shown != text && dots >= 0) {
        // "before…tail after": what stands before the dots and the rest are
        // the text's own, and the dots stand for folders of a path.
        const QString before = shown.left(dots), rest = shown.mid(dots + 1);
        const qsizetype at = text.indexOf(rest, before.size());
        if (!text.startsWith(before) || at < 0 || !rest.contains(QLatin1Char('/')) ||
            !text.mid(before.size(), at - before.size()).contains(QLatin1Char('/')))
            return ::testing::AssertionFailure()
                   << label.objectName().toStdString() << " shows \"" << shown.toStdString() << "\"";
        return Fits(dlg, label);
    }
    return ShowsWhole(dlg, label, text);
}

// The columns of the header band's bottom row that the dialog shows other
// than the band draws it (where the picture below it paints over it).
inline std::vector<int> BandEdgeCoveredAt(QWidget& dlg) {
    QWidget& band = Control(dlg, "ZVPanel3");
    const auto image = [](QWidget& w) {
        QPixmap pm = w.grab();
        pm.setDevicePixelRatio(1.0);
        return pm.toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = image(dlg), own = image(band);
    const int y = band.height() - 1;
    std::vector<int> covered;
    for (int x = 0; x < band.width() && x < shown.width(); ++x)
        if (shown.pixel(band.x() + x, band.y() + y) != own.pixel(x, y)) covered.push_back(x);
    return covered;
}

}  // namespace dialogtest
