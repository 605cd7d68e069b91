// The scan progress dialog: the run its timer starts, the refusal to close
// while it works, the closable end (also after a failure), OK and Enter, the
// step rows and phase pictures, and a fresh start for every dialog object.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "app/mainwindow/progress/frmScanningProgress.h"
#include "app/store/errorlog.h"
#include "platform/core/error.h"
#include "tests/mainwindow/dialogtestenv.h"

namespace {

using namespace dialogtest;

// The exact text of the box shown whenever a close is refused while the run works.
const char* const kRefusal =
    "It is not possible to cancel the scan in progress.\n\nPlease wait until the site has been scanned.";

// Sends only a KeyPress, synchronously and straight to the widget, without a release event or
// focus handling.
void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// One picture per key, each of its own colour, and the keys asked for.
struct RecordingPictures {
    // Every key requested, in order, whether or not a picture exists for it.
    std::vector<std::string> asked;
    std::map<std::string, QColor> colours{
        {"NEWDATABASE", Qt::red},       {"SCANNING", Qt::green},  {"ANALYZING", Qt::blue}, {"LINK", Qt::cyan},
        {"SITESTRUCTURE", Qt::magenta}, {"FINISHED", Qt::yellow}, {"NEWDOCPROJ", Qt::gray}};
    // The lambda captures this, so the provider must be uninstalled before the RecordingPictures
    // dies, which the fixture's TearDown does. Unknown keys get a null QPixmap; known keys get a
    // solid 32x32 picture of their colour.
    ProgressDialogBase::PictureProvider Provider() {
        return [this](const QString& key) {
            asked.push_back(key.toStdString());
            auto it = colours.find(key.toStdString());
            if (it == colours.end()) return QPixmap();
            QPixmap pm(32, 32);
            pm.fill(it->second);
            return pm;
        };
    }
};

// Reads the top-left pixel, which is enough for a solid fill; a null pixmap gives an invalid
// QColor that equals none of the map's colours.
QColor Colour(const QLabel& label) {
    const QPixmap pm = label.pixmap();
    return pm.isNull() ? QColor() : pm.toImage().pixelColor(0, 0);
}

// A row counts as marked only when its picture is pixel for pixel the shared checkmark.
bool Marked(const QLabel& mark) {
    return !mark.pixmap().isNull() &&
           mark.pixmap().toImage() == ProgressDialogBase::CheckmarkPicture().toImage();
}

// The steps of a new-project run as the scan writes them.
bool NewProjectSteps(store::IProgress& p) {
    // Each of the five steps fills its bar (max 10, value 10) and yields, so events queued during
    // the run are handled before the step ends; FinishRun then ends the run.
    const char* phases[] = {"NEWDATABASE", "SCANNING", "ANALYZING", "LINK", "SITESTRUCTURE"};
    for (int i = 0; i < 5; ++i) {
        p.BeginStep(i, phases[i]);
        p.SetProgressMax(10);
        p.SetProgressValue(10);
        p.Yield();
        p.EndStep(i);
    }
    p.FinishRun();
    return true;
}

struct ScanDialogTest : ::testing::Test {
    dialogtest::ProgramFolderWithClips folder;
    zvtest::MessageRecorder recorder;
    RecordingPictures pictures;

    // Installed before any dialog is built, so every dialog in these tests gets the recording
    // pictures.
    void SetUp() override {
        // No test here reaches the real scanner: a new dialog has no runs
        // until it is given them.
        ProgressDialogBase::SetDefaultPictureProvider(pictures.Provider());
    }
    // Restoring the program's own provider keeps later tests from calling into a dead fixture
    // through the captured pointer.
    void TearDown() override {
        ProgressDialogBase::SetDefaultPictureProvider(nullptr);
    }
    // Reads the whole error log on each call, so checks see entries written by the run just ended.
    std::string Log() { return zvtest::ReadFile(modMain::GetErrorLogFileName()); }

    // Launches a dialog with `run` as its new-project or rescan run and closes
    // it with the close box once the run has ended: it must be closable then,
    // its working animation stopped, and the close must go through.
    void RunToAClosableEnd(bool rescan, const ScanRun& run) {
        frmScanningProgress dlg;
        dialogtest::Watchdog(&dlg);
        // The flag decides which run Launch starts; SetRuns takes the new-project run first and
        // the rescan run second.
        dlg.bInRescanMode = rescan;
        if (rescan)
            dlg.SetRuns(nullptr, run);
        else
            dlg.SetRuns(run, nullptr);
        bool closable = false, animationStopped = false;
        dialogtest::WhenRunEnded(&dlg, [&] {
            closable = FuncButton(dlg).isEnabled();
            // Stopped means not playing and either no window at all or a hidden one.
            animationStopped = !dlg.StepAnimation().IsPlaying() &&
                               (!dlg.StepAnimation().hwnd() || dlg.StepAnimation().hwnd()->isHidden());
            dlg.close();
        });
        // Launch returns false because the dialog is closed with the close box, not with OK.
        EXPECT_FALSE(dlg.Launch("Site", "/doc/", "/site/"));
        EXPECT_TRUE(closable);
        EXPECT_TRUE(animationStopped);
        EXPECT_FALSE(dlg.isVisible());
    }
};

TEST_F(ScanDialogTest, RefusesToCloseWhileTheRunWorksAndClosesAfterIt) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    bool stayed = false, okDuringRun = true;
    dlg.SetRuns(
        [&](store::IProgress& p, const ScanTexts&) {
            dlg.close();                // the close box
            Key(&dlg, Qt::Key_Escape);  // Esc
            Key(&dlg, Qt::Key_Return);  // Enter on the disabled OK
            dlg.done(QDialog::Accepted);
            p.Yield();
            stayed = dlg.isVisible();
            okDuringRun = FuncButton(dlg).isEnabled();
            return NewProjectSteps(p);
        },
        nullptr);
    dialogtest::WhenRunEnded(&dlg, [&] {
        EXPECT_TRUE(FuncButton(dlg).isEnabled());
        dlg.close();
    });
    EXPECT_FALSE(dlg.Launch("Site", "/doc/", "/site/"));  // closed with the close box
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(okDuringRun);
    EXPECT_FALSE(dlg.isVisible());
    // Three refusals: the close box, Esc and done(Accepted). Enter finds OK disabled and shows no
    // box.
    ASSERT_EQ(recorder.messages.size(), 3u);  // close box, Esc, done; Enter did nothing
    for (const zv::Message& m : recorder.messages) {
        EXPECT_EQ(m.text, kRefusal);
        EXPECT_EQ(m.caption, "Scan in Progress");
        EXPECT_EQ(m.icon, zv::MsgIcon::Information);
        EXPECT_EQ(m.buttons, zv::MsgButtons::Ok);
    }
}

TEST_F(ScanDialogTest, ClosingIsRefusedFromTheMomentItShowsUntilTheRunEnds) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    dlg.SetRuns([](store::IProgress& p, const ScanTexts&) { return NewProjectSteps(p); }, nullptr);
    bool stayed = false;
    // A zero-delay shot fires once the dialog's event loop runs, before the timer that starts the
    // run, so the refusal must already hold then.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.close();  // before the timer has started the run
        stayed = dlg.isVisible();
    });
    dialogtest::WhenRunEnded(&dlg, [&] { dlg.close(); });
    dlg.Launch("Site", "/doc/", "/site/");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(ScanDialogTest, EnterAfterTheRunWorksLikeOk) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    ScanTexts seen;
    dlg.SetRuns(
        [&](store::IProgress& p, const ScanTexts& t) {
            // The texts handed to the run are the three Launch arguments, copied here to check
            // after Launch returns.
            seen = t;
            return NewProjectSteps(p);
        },
        nullptr);
    dialogtest::WhenRunEnded(&dlg, [&] { Key(&dlg, Qt::Key_Return); });
    EXPECT_TRUE(dlg.Launch("My Site", "/docs/here/", "/var/www/site/"));
    EXPECT_TRUE(dlg.ClosedWithOK());
    EXPECT_EQ(seen.sProjectname, "My Site");
    EXPECT_EQ(seen.sDocumentationfolder, "/docs/here/");
    EXPECT_EQ(seen.sSiteRootLocation, "/var/www/site/");
    EXPECT_TRUE(recorder.messages.empty());
}

// Each failure ends the run; the log line names the procedure by mode, CreateProject for a new
// project and RescanProject for a rescan.
TEST_F(ScanDialogTest, AFailedRunIsLoggedAndLeavesTheDialogClosable) {
    struct Case {
        const char* what;
        bool rescan;
        ScanRun run;
        std::string logged;  // what the log entry holds
    };
    const Case cases[] = {
        {"exception", false,
         [](store::IProgress& p, const ScanTexts&) -> bool {
             p.BeginStep(0, "NEWDATABASE");
             throw zv::Error(3010, "Table 'Sites' already exists.");
         },
         "frmScanningProgress, CreateProject: 3010 - Table 'Sites' already exists."},
        {"picture key missing from the list", false,
         [](store::IProgress& p, const ScanTexts&) {
             // A picture key the provider does not know fails the step just like a thrown error.
             p.BeginStep(1, "NOSUCHPICTURE");
             return true;
         },
         "frmScanningProgress, CreateProject: 35601 - Element not found"},
        {"step row that does not exist", true,
         [](store::IProgress& p, const ScanTexts&) {
             // The dialog has five rows, 0 to 4, so row 5 does not exist.
             p.EndStep(5);
             return true;
         },
         "frmScanningProgress, RescanProject: 340 - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.messages.clear();
        RunToAClosableEnd(c.rescan, c.run);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        // The error's message box, and no refusal: the close went through.
        ASSERT_EQ(recorder.messages.size(), 1u);
        // The single box comes from the error itself; a refusal box would mean the close after the
        // run was turned down.
        EXPECT_NE(recorder.messages[0].caption, "Scan in Progress");
    }
}

// A run that returns false has told the user why already (the scanner's own
// message box): the dialog ends closable without a second box or log entry.
TEST_F(ScanDialogTest, AFalseResultEndsTheRunClosableWithoutASecondMessage) {
    for (bool rescan : {false, true}) {
        SCOPED_TRACE(rescan ? "rescan" : "new project");
        recorder.messages.clear();
        RunToAClosableEnd(rescan, [](store::IProgress& p, const ScanTexts&) {
            p.BeginStep(0, "NEWDATABASE");
            // Stands for the scanner telling the user itself before returning false.
            zv::ShowMessage("The site folder does not exist.", zv::MsgIcon::Critical, zv::MsgButtons::Ok,
                            "Zorvik Quillmark");
            return false;
        });
        // Only the run's own box; the close went through without a refusal.
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, "The site folder does not exist.");
        // The dialog adds no log entry of its own for a false result.
        EXPECT_EQ(Log().find("frmScanningProgress"), std::string::npos) << Log();
    }
}

TEST_F(ScanDialogTest, StepRowsAreMarkedInOrderWithThePhasePictures) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    const char* phases[] = {"NEWDATABASE", "SCANNING", "ANALYZING", "LINK", "SITESTRUCTURE"};
    std::vector<std::string> problems;
    dlg.SetRuns(
        [&](store::IProgress& p, const ScanTexts&) {
            for (int i = 0; i < 5; ++i) {
                p.BeginStep(i, phases[i]);
                const QLabel* anim = dlg.StepAnimation().hwnd();
                // The working animation must sit at row i's mark position and be visible at the
                // start of each step.
                if (!anim || anim->pos() != StepMark(dlg, i).pos() || !anim->isVisible())
                    problems.push_back("animation not beside row " + std::to_string(i));
                if (Colour(Label(dlg, "imgIllustration")) != pictures.colours[phases[i]])
                    problems.push_back(std::string("phase picture of ") + phases[i]);
                // Only rows before the current one are marked: at step 2, rows 0 and 1 carry the
                // checkmark while rows 2 to 4 do not.
                for (int r = 0; r < 5; ++r)
                    if (Marked(StepMark(dlg, r)) != (r < i))
                        problems.push_back("row " + std::to_string(r) + " at step " + std::to_string(i));
                p.Yield();
                p.EndStep(i);
            }
            p.FinishRun();
            return true;
        },
        nullptr);
    bool finished = false;
    dialogtest::WhenRunEnded(&dlg, [&] {
        // At the end the FINISHED picture (yellow) shows, every row is marked and the animation is
        // hidden.
        finished = Colour(Label(dlg, "imgIllustration")) == QColor(Qt::yellow);
        for (int r = 0; r < StepRows(dlg); ++r) finished = finished && Marked(StepMark(dlg, r));
        finished = finished && !dlg.StepAnimation().hwnd()->isVisible();
        FuncButton(dlg).click();
    });
    EXPECT_TRUE(dlg.Launch("Site", "/doc/", "/site/"));
    // The message after << is only evaluated when the check fails, so front() is never reached on
    // an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(finished);
}

TEST_F(ScanDialogTest, ProgressSurfaceWritesTheControls) {
    frmScanningProgress dlg;
    store::IProgress& p = dlg;
    dlg.show();
    p.SetProgressMax(32000);
    // The value is kept as given but the bar shows at most its maximum, here 32000.
    p.SetProgressValue(40000);  // beyond the bar's end: kept, drawn full
    EXPECT_EQ(p.ProgressValue(), 40000);
    EXPECT_EQ(Bar(dlg).value(), 32000);
    // A QProgressBar whose maximum and minimum are both 0 draws a busy indicator, so the maximum
    // must stay positive.
    p.SetProgressMax(0);  // an empty pass must not turn the bar into a busy bar
    EXPECT_GT(Bar(dlg).maximum(), 0);
    p.SetItemTextsVisible(true);
    p.SetProgressVisible(false);
    p.SetProgressDescriptionVisible(false);
    p.SetItemGroup("sub/dir/");
    p.SetCurrentItem("index.asp");
    EXPECT_TRUE(Label(dlg, "lblSearchIn").isVisible() && Label(dlg, "lblFile").isVisible());
    EXPECT_EQ(Label(dlg, "lblSearchInFolder").text(), "sub/dir/");
    EXPECT_EQ(Label(dlg, "lblFileName").text(), "index.asp");
    EXPECT_FALSE(Bar(dlg).isVisible() || Label(dlg, "lblProgressDescription").isVisible());
    p.SetStepText(0, "Projectdatabase exists.");
    EXPECT_EQ(StepText(dlg, 0).text(), "Projectdatabase exists.");
    p.SetDescription("Please wait while the filestructure of your website is being scanned.");
    EXPECT_EQ(Label(dlg, "lbldescr").text(),
              "Please wait while the filestructure of your website is being scanned.");
    p.SetProgressDescription("Filestructure scanned...");
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text(), "Filestructure scanned...");
}

// A run reports every file; the dialog must not draw itself for each one,
// yet always hold the newest text and fit it once the step ends.
TEST_F(ScanDialogTest, AFileByFileRunDrawsTheDialogFarLessOftenThanItReports) {
    // Counts paint events on the watched label and returns false, so the label still paints
    // normally.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    frmScanningProgress dlg;
    store::IProgress& p = dlg;
    dlg.show();
    p.SetItemTextsVisible(true);
    QLabel& file = Label(dlg, "lblFileName");
    file.installEventFilter(&counter);
    const int files = 5000;
    for (int i = 0; i < files; ++i) {
        // Names vary in length (i % 40 x's), so the text keeps needing a different width: i = 41
        // gives "page_x41".
        const std::string name = "page_" + std::string(static_cast<size_t>(i % 40), 'x') + std::to_string(i);
        p.SetCurrentItem(name);
        ASSERT_EQ(file.text().toStdString(), name);
        p.Yield();
    }
    // With 5000 files, fewer than 500 paints are allowed, yet every report above updated the text
    // at once.
    EXPECT_LT(counter.paints, files / 10);
    p.SetCurrentItem("a much longer name than any before it, to be fitted.asp");
    p.EndStep(1);
    // Ending the step fits the label to its newest text.
    EXPECT_GE(file.width(), file.sizeHint().width());
}

TEST_F(ScanDialogTest, WorkingAnimationShowsBesideTheFirstRowAsSoonAsTheDialogShows) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    bool ran = false;
    dlg.SetRuns(
        [&](store::IProgress& p, const ScanTexts&) {
            ran = true;
            return NewProjectSteps(p);
        },
        nullptr);
    bool runStarted = true, besideRow0 = false, playing = false;
    QSize size;
    // Runs before the run's timer fires, so ran is still false while the animation should already
    // play beside row 0 at clip 104's 16x15 size.
    QTimer::singleShot(0, &dlg, [&] {
        runStarted = ran;
        const QLabel* anim = dlg.StepAnimation().hwnd();
        besideRow0 = anim && anim->isVisible() && anim->pos() == StepMark(dlg, 0).pos();
        playing = dlg.StepAnimation().Movie() && dlg.StepAnimation().Movie()->state() == QMovie::Running;
        if (anim) size = anim->size();
    });
    dialogtest::WhenRunEnded(&dlg, [&] { dlg.close(); });
    dlg.Launch("Site", "/doc/", "/site/");
    EXPECT_FALSE(runStarted);
    EXPECT_TRUE(besideRow0);
    EXPECT_TRUE(playing);
    EXPECT_EQ(size, QSize(16, 15));
    EXPECT_TRUE(ran);
}

// The first dialog is changed throughout (rescan mode, title, header, clip); the second must show
// none of it and start the new-project run.
TEST_F(ScanDialogTest, EveryDialogObjectStartsFresh) {
    std::vector<std::string> runs;
    const ScanRun newProject = [&](store::IProgress& p, const ScanTexts&) {
        runs.push_back("new");
        return NewProjectSteps(p);
    };
    const ScanRun rescan = [&](store::IProgress& p, const ScanTexts&) {
        runs.push_back("rescan");
        p.SetStepText(0, "Projectdatabase exists.");
        p.EndStep(0);
        p.FinishRun();
        return true;
    };
    {
        frmScanningProgress first;
        first.SetRuns(newProject, rescan);
        dialogtest::Watchdog(&first);
        first.bInRescanMode = true;
        first.setWindowTitle("Rescanning Project");
        first.SetHeaderText("Rescanning Project");
        first.SetAviID(101);
        dialogtest::WhenRunEnded(&first, [&] { first.close(); });
        EXPECT_FALSE(first.Launch("Site", "/doc/", "/site/"));
    }
    frmScanningProgress second;
    second.SetRuns(newProject, rescan);
    dialogtest::Watchdog(&second);
    EXPECT_FALSE(second.bInRescanMode);
    EXPECT_FALSE(second.StillWorking());
    EXPECT_EQ(second.windowTitle(), "Creating New Documentation Project");
    EXPECT_EQ(Label(second, "lblHeader").text(), "Creating New Documentation Project");
    EXPECT_EQ(StepText(second, 0).text(), "Creating projectdatabase.");
    EXPECT_FALSE(Marked(StepMark(second, 0)));
    EXPECT_TRUE(second.Texts().sProjectname.empty());
    dialogtest::WhenRunEnded(&second, [&] { FuncButton(second).click(); });
    EXPECT_TRUE(second.Launch("Other", "/doc2/", "/site2/"));
    EXPECT_EQ(runs, (std::vector<std::string>{"rescan", "new"}));
}

// With no run installed, the failure is logged under CreateProject and OK still ends the dialog
// with true.
TEST_F(ScanDialogTest, NoRunInstalledIsLoggedAndTheDialogStaysClosable) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    dlg.SetRuns(nullptr, nullptr);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.Launch("Site", "/doc/", "/site/"));
    EXPECT_NE(Log().find("frmScanningProgress, CreateProject: 5 - "), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ScanDialogTest, ADialogObjectIsLaunchedOnceOnly) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    int runs = 0;
    dlg.SetRuns(
        [&](store::IProgress& p, const ScanTexts&) {
            ++runs;
            return NewProjectSteps(p);
        },
        nullptr);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.Launch("Site", "/doc/", "/site/"));
    // A second showing would wait for a run that never starts.
    EXPECT_FALSE(dlg.Launch("Site", "/doc/", "/site/"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.StillWorking());
    EXPECT_EQ(runs, 1);
    EXPECT_NE(Log().find("frmScanningProgress, Launch: 5 - "), std::string::npos);
}

TEST(ScanDialogPictures, TheMainWindowsPicturesHoldEveryPhaseOfTheRun) {
    dialogtest::ProgramFolderWithClips folder;
    zvtest::MessageRecorder recorder;
    // Null restores the program's own provider, so each phase key must resolve to a real 32x32
    // picture with no message box.
    ProgressDialogBase::SetDefaultPictureProvider(nullptr);  // the program's own
    frmScanningProgress dlg;
    for (const char* key : {"NEWDATABASE", "SCANNING", "ANALYZING", "LINK", "SITESTRUCTURE"}) {
        SCOPED_TRACE(key);
        EXPECT_NO_THROW(dlg.BeginStep(0, key));
        EXPECT_EQ(Label(dlg, "imgIllustration").pixmap().size(), QSize(32, 32));
    }
    EXPECT_NO_THROW(dlg.FinishRun());
    EXPECT_FALSE(Label(dlg, "imgIllustration").pixmap().isNull());
    // The header icon must be loaded as well as the phase picture.
    EXPECT_FALSE(Label(dlg, "Image1").pixmap().isNull());  // the header icon
    EXPECT_TRUE(recorder.messages.empty());
}

// A running text that names a long file wraps whole and pushes the bar and
// what lies below it down; a shorter text after it leaves the dialog as it
// grew (it does not jump with every file). Once the run has ended the dialog
// fits its end texts exactly, here back to its designed size.
TEST_F(ScanDialogTest, TheRunningTextWrapsWholeAndTheDialogGrowsOnlyWhileTheRunWorks) {
    frmScanningProgress dlg;
    dialogtest::Watchdog(&dlg);
    const QSize designed = dlg.size();
    const QString file = QStringLiteral("Analyzing: ") +
                         QStringLiteral("a folder of the site/with a long name/").repeated(3) +
                         QStringLiteral("and a page with a long name.asp");
    QLabel& running = Label(dlg, "lblProgressDescription");
    int grownHeight = 0, afterShortText = 0;
    bool barBelow = false;
    dlg.SetRuns(
        [&](store::IProgress& p, const ScanTexts&) {
            p.BeginStep(0, "NEWDATABASE");
            p.SetProgressDescription(file.toStdString());
            p.EndStep(0);
            EXPECT_TRUE(ShowsWhole(dlg, running, file));
            grownHeight = dlg.height();
            // The bar must move below the grown running text instead of overlapping it.
            barBelow = Bar(dlg).y() > running.geometry().bottom();
            p.SetProgressDescription("Website Analyzed.");
            p.EndStep(1);
            // A shorter text leaves the height as it grew, so the dialog does not jump from one
            // file to the next.
            afterShortText = dlg.height();
            p.FinishRun();
            return true;
        },
        nullptr);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.Launch("Site", "/doc/", "/site/"));
    EXPECT_GT(grownHeight, designed.height());
    EXPECT_TRUE(barBelow);
    EXPECT_EQ(afterShortText, grownHeight);
    // Once the run has ended, the dialog fits its end texts, which here means its designed size
    // again.
    EXPECT_EQ(dlg.size(), designed);
    EXPECT_TRUE(ShowsWhole(dlg, running, "Website Analyzed."));
    EXPECT_TRUE(ShowsWhole(dlg, Label(dlg, "lbldescr"), "Please wait while your site is being scanned."));
}

}  // namespace

namespace {

using namespace dialogtest;

// A dialog of the pattern with seven rows: the last two in swapped places,
// one text wider than the designed dialog.
struct SevenRowDialog : ProgressDialogBase {
    // Seven rows where the pattern designs five; row 2's text is wider than the dialog.
    static Layout SevenRows() {
        Layout l;
        l.sWindowName = QStringLiteral("frmSevenRows");
        l.sCaption = QStringLiteral("Seven rows");
        for (int i = 0; i < 7; ++i) l.stepTexts << QStringLiteral("Row %1.").arg(i);
        l.stepTexts[2] =
            QStringLiteral("A row text much wider than the dialog was ever designed for, on any font.");
        // Each entry is a row's vertical slot: row 5 takes slot 6 and row 6 takes slot 5.
        l.rowPlaces = {0, 1, 2, 3, 4, 6, 5};
        return l;
    }
    SevenRowDialog() : ProgressDialogBase(SevenRows()) {}
    // Only the layout is checked, so the dialog is never launched and its run does nothing.
    bool RunWork() override { return true; }
    QString RunProcedureName() const override { return QStringLiteral("Run"); }
};

TEST(ProgressDialogLayout, MoreAndWiderRowsGetRoomAndStandInTheirPlaces) {
    dialogtest::ProgramFolderWithClips folder;
    // The designed five rows keep the designed size.
    frmScanningProgress five;
    // At 15 twips to a pixel, 7005 by 3885 twips becomes 467 by 259 pixels after integer division.
    EXPECT_EQ(five.size(), QSize(7005 / 15, 3885 / 15));

    SevenRowDialog dlg;
    const std::vector<int> topToBottom = {0, 1, 2, 3, 4, 6, 5};
    // Marks must go strictly downward in slot order, and each text must share its mark's top.
    for (size_t i = 1; i < topToBottom.size(); ++i) {
        EXPECT_LT(StepMark(dlg, topToBottom[i - 1]).y(), StepMark(dlg, topToBottom[i]).y()) << i;
        EXPECT_EQ(StepText(dlg, topToBottom[i]).y(), StepMark(dlg, topToBottom[i]).y()) << i;
    }
    const QWidget& upperLine = Control(dlg, "ZVPanel1");
    const QWidget& lowerLine = Control(dlg, "ZVPanel2");
    // Every row text must end above the upper line and inside the dialog, so a wide row makes the
    // dialog grow rather than clip.
    for (int r = 0; r < 7; ++r) {
        EXPECT_LT(StepText(dlg, r).geometry().bottom(), upperLine.y()) << r;
        EXPECT_LE(StepText(dlg, r).geometry().right(), dlg.width()) << r;
    }
    EXPECT_LE(Label(dlg, "Image2").geometry().bottom(), upperLine.y());
    EXPECT_LT(upperLine.y(), Bar(dlg).y());
    EXPECT_LT(Bar(dlg).geometry().right(), FuncButton(dlg).x());
    EXPECT_LE(FuncButton(dlg).geometry().right(), dlg.width());
    EXPECT_LT(FuncButton(dlg).geometry().bottom(), lowerLine.y());
    EXPECT_LE(Label(dlg, "lbldescr").geometry().bottom(), dlg.height());
}

}  // namespace
