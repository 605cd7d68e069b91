// The word-processor document's progress dialog: its waiting and running
// states, the cancel question (No leaves the run alone, Yes stops it after
// the row), the refused close while running, OK and the close box at the
// end, a failing run, and the real run on a small project, also when it
// cannot write (a file-size limit, told as that limit).
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/resource.h>

#include "platform/core/systemerror.h"

#include "app/mainwindow/progress/frmWordProgress.h"
#include "app/store/errorlog.h"
#include "tests/mainwindow/dialogtestenv.h"
#include "tests/worddoc/wordfixture.h"

namespace {

using namespace dialogtest;

QPixmap Picture(const QString&) {
    QPixmap pm(32, 32);
    pm.fill(Qt::gray);
    return pm;
}

struct WordProgressTest : ::testing::Test {
    dialogtest::ProgramFolderWithClips folder;
    zvtest::MessageRecorder recorder;
    void SetUp() override { ProgressDialogBase::SetDefaultPictureProvider(Picture); }
    void TearDown() override { ProgressDialogBase::SetDefaultPictureProvider({}); }
};

// A run of `rows` rows that calls `onRow` with the row number between rows
// and stops after the row in which the cancel flag was set.
WordRun FakeRun(int rows, std::function<void(int)> onRow) {
    return [rows, onRow](store::IProgress& p, const std::atomic<bool>& cancel) {
        worddoc::RunResult r;
        p.SetProgressMax(rows + 1);
        p.SetProgressValue(0);
        for (int i = 1; i <= rows; ++i) {
            if (!cancel) p.SetProgressDescription("Documenting: row" + std::to_string(i));
            p.SetProgressValue(i);
            p.Yield();
            onRow(i);
            ++r.nRows;
            if (cancel) break;
        }
        r.outcome = cancel ? worddoc::Outcome::Cancelled : worddoc::Outcome::Created;
        r.sEndText = cancel ? worddoc::kCancelledText : worddoc::kCreatedText;
        p.SetProgressValue(rows + 1);
        p.SetProgressDescription(r.sEndText);
        p.EndStep(0);
        return r;
    };
}

TEST_F(WordProgressTest, WaitsThenRunsWithCancelThenEndsWithOK) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    EXPECT_EQ(dlg.windowTitle(), "Documentation in progress...");
    EXPECT_EQ(Label(dlg, "lblHeader").text(), "Creating Documentation");
    EXPECT_EQ(StepRows(dlg), 1);
    EXPECT_EQ(StepText(dlg, 0).text(), "Documenting file and folders");
    std::vector<std::string> seen;
    dlg.SetRun(FakeRun(3, [&](int row) {
        QPushButton* button = &FuncButton(dlg);
        if (row == 1) {
            seen.push_back(button->text().toStdString() + (button->isEnabled() ? " enabled" : " disabled"));
            // A close request while running is refused with a message.
            dlg.close();
            seen.push_back(dlg.isVisible() ? "still open" : "closed");
        }
    }));
    // Before the run starts: "OK", disabled.
    QTimer::singleShot(100, &dlg, [&] {
        seen.push_back("waiting: " + FuncButton(dlg).text().toStdString() +
                       (FuncButton(dlg).isEnabled() ? " enabled" : " disabled"));
    });
    dialogtest::WhenRunEnded(&dlg, [&] {
        seen.push_back("end: " + FuncButton(dlg).text().toStdString() +
                       (FuncButton(dlg).isEnabled() ? " enabled" : " disabled"));
        FuncButton(dlg).click();
    });
    EXPECT_TRUE(dlg.LaunchDialog());
    const std::vector<std::string> expected = {"waiting: OK disabled", "Cancel enabled", "still open",
                                               "end: OK enabled"};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Documentation in Progress");
    EXPECT_EQ(recorder.messages[0].text,
              "It is not possible to cancel the documentation process.\n\n"
              "Please wait until the site has been documented.");
    EXPECT_EQ(dlg.Result().nRows, 3);
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), worddoc::kCreatedText);
    EXPECT_EQ(Bar(dlg).value(), Bar(dlg).maximum());
    EXPECT_FALSE(StepMark(dlg, 0).pixmap().isNull());
}

TEST_F(WordProgressTest, CancelNoLeavesTheRunYesStopsItAfterTheRow) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    std::vector<std::string> seen;
    dlg.SetRun(FakeRun(10, [&](int row) {
        if (row == 2) {
            recorder.answer = zv::MsgResult::No;
            FuncButton(dlg).click();
            seen.push_back(std::string(dlg.CancelRequested() ? "flag" : "no flag") + ", " +
                           Label(dlg, "lblProgressDescription").text().toStdString());
        }
        if (row == 4) {
            recorder.answer = zv::MsgResult::Yes;
            FuncButton(dlg).click();
            seen.push_back(std::string(dlg.CancelRequested() ? "flag" : "no flag") + ", " +
                           Label(dlg, "lblProgressDescription").text().toStdString() +
                           (FuncButton(dlg).isEnabled() ? ", enabled" : ", disabled"));
        }
    }));
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    const std::vector<std::string> expected = {
        "no flag, Documenting: row2",
        "flag, Please wait while the documentation progress is being cancelled..., disabled"};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].caption, "Cancel Documentation?");
    EXPECT_EQ(recorder.messages[0].text,
              "This will cancel the creation of the Word document.\n"
              "Are you sure you wish to cancel the documentation process?");
    EXPECT_EQ(recorder.messages[0].icon, zv::MsgIcon::Question);
    EXPECT_EQ(recorder.messages[0].buttons, zv::MsgButtons::YesNo);
    EXPECT_EQ(dlg.Result().nRows, 4);
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), worddoc::kCancelledText);
    EXPECT_TRUE(FuncButton(dlg).isEnabled());
    EXPECT_EQ(FuncButton(dlg).text(), "OK");
}

// Cancel clicked as a user clicks it, between the run's rows: the question
// holds the run while it is open (the box lets window events through, as a
// real one does), the run goes on when it closes, and a Yes stops it after
// the row it was on.
TEST_F(WordProgressTest, TheCancelQuestionHoldsTheRunWhileOpen) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    dlg.SetRun(FakeRun(5000, [&](int row) {
        if (row == 3) QTimer::singleShot(0, &FuncButton(dlg), &QPushButton::click);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a row takes its time
    }));
    int atOpen = -1, atClose = -1;
    zv::SetMessageSink([&](const zv::Message& m) {
        recorder.messages.push_back(m);
        atOpen = Bar(dlg).value();
        QEventLoop open;
        QTimer::singleShot(300, &open, &QEventLoop::quit);
        open.exec();
        atClose = Bar(dlg).value();
        return zv::MsgResult::Yes;
    });
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Cancel Documentation?");
    EXPECT_GT(atOpen, 3);
    EXPECT_EQ(atClose, atOpen);
    EXPECT_EQ(dlg.Result().nRows, atOpen);
    EXPECT_EQ(dlg.Result().outcome, worddoc::Outcome::Cancelled);
}

// Cancel pressed and confirmed as the run writes its last save: the run
// was complete, and the dialog ends with its text, not with "being
// cancelled".
TEST_F(WordProgressTest, ACancelAsTheRunEndsLeavesTheCreatedText) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    dlg.SetRun([&](store::IProgress& p, const std::atomic<bool>&) {
        worddoc::RunResult r;
        p.SetProgressMax(3);
        for (int i = 1; i <= 2; ++i) {
            p.SetProgressDescription("Documenting: row" + std::to_string(i));
            p.SetProgressValue(i);
            p.Yield();
        }
        r.outcome = worddoc::Outcome::Created;
        r.bWrote = true;
        r.sEndText = worddoc::kCreatedText;
        p.SetProgressValue(3);
        p.SetProgressDescription(r.sEndText);
        p.EndStep(0);
        recorder.answer = zv::MsgResult::Yes;
        FuncButton(dlg).click();
        p.Yield();
        return r;
    });
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    EXPECT_TRUE(dlg.CancelRequested());
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Cancel Documentation?");
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), worddoc::kCreatedText);
    EXPECT_EQ(FuncButton(dlg).text(), "OK");
    EXPECT_TRUE(FuncButton(dlg).isEnabled());
    EXPECT_FALSE(StepMark(dlg, 0).pixmap().isNull());
}

TEST_F(WordProgressTest, CloseBoxAtTheEndReturnsFalse) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    dlg.SetRun(FakeRun(1, [](int) {}));
    dialogtest::WhenRunEnded(&dlg, [&] { dlg.close(); });
    EXPECT_FALSE(dlg.LaunchDialog());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(WordProgressTest, AFailingRunEndsClosableAndSaysSo) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    dlg.SetRun([](store::IProgress&, const std::atomic<bool>&) -> worddoc::RunResult {
        throw zv::Error(3024, "Could not find file");
    });
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), worddoc::FailedText());
    EXPECT_EQ(Label(dlg, "lbldescr").text().toStdString(), worddoc::FailedText());
    ASSERT_EQ(recorder.messages.size(), 1u);  // the error log's box
    EXPECT_NE(recorder.messages[0].text.find("3024"), std::string::npos);
}

// A run that fails without throwing (a missing or unwritable folder) ends
// closable with its text, but with no check mark and no finished picture.
TEST_F(WordProgressTest, AFailedRunShowsNoSuccessPictures) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    std::vector<QString> asked;
    dlg.SetPictureProvider([&](const QString& key) {
        asked.push_back(key);
        return Picture(key);
    });
    dlg.SetRun([](store::IProgress& p, const std::atomic<bool>&) {
        worddoc::RunResult r;
        r.outcome = worddoc::Outcome::Failed;
        r.sEndText = worddoc::FailedText();
        p.SetProgressDescription(r.sEndText);
        return r;
    });
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), worddoc::FailedText());
    EXPECT_EQ(FuncButton(dlg).text(), "OK");
    EXPECT_TRUE(dialogtest::StepMark(dlg, 0).pixmap().isNull());
    EXPECT_EQ(std::count(asked.begin(), asked.end(), QStringLiteral("FINISHED")), 0);
}

// Every end of a run is said in words, none asking to wait; the finished
// picture and the check mark come only with a document (a complete one, or
// a cancelled run's): never over a run that failed, was refused or found
// nothing to document.
TEST_F(WordProgressTest, EveryEndSaysWhatHappenedAndOnlyADocumentIsMarkedFinished) {
    struct Case {
        worddoc::Outcome outcome;
        std::string end, where;
        bool finished;
    } const cases[] = {
        {worddoc::Outcome::Created, worddoc::kCreatedText, "The document is \"/d/Word/Documentation.docx\".",
         true},
        {worddoc::Outcome::Cancelled, worddoc::kCancelledText, "What was written is in \"/d/Word/x.docx\".",
         true},
        {worddoc::Outcome::Failed, worddoc::FailedText(), "No document was written.", false},
        {worddoc::Outcome::Refused, worddoc::kRefusedText, "No document was written.", false},
        {worddoc::Outcome::Nothing, worddoc::kNothingText, "No document was written.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        frmWordProgress dlg;
        dialogtest::Watchdog(&dlg);
        std::vector<QString> asked;
        dlg.SetPictureProvider([&](const QString& key) {
            asked.push_back(key);
            return Picture(key);
        });
        dlg.SetRun([&c](store::IProgress& p, const std::atomic<bool>&) {
            worddoc::RunResult r;
            r.outcome = c.outcome;
            r.sEndText = c.end;
            r.sWhere = c.where;
            if (c.finished) p.EndStep(0);
            return r;
        });
        dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
        EXPECT_TRUE(dlg.LaunchDialog());
        EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), c.end);
        EXPECT_EQ(Label(dlg, "lbldescr").text().toStdString(), c.where);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), QStringLiteral("FINISHED")), c.finished ? 1 : 0);
        EXPECT_EQ(dialogtest::StepMark(dlg, 0).pixmap().isNull(), !c.finished);
    }
}

// The form's places, frame and keys, read from the widgets (twips / 15).
TEST_F(WordProgressTest, FormHasItsPlacesASizableFrameAndNoCancelKey) {
    frmWordProgress dlg;
    dialogtest::Watchdog(&dlg);
    auto px = [](int l, int t, int w, int h) { return QRect(l / 15, t / 15, w / 15, h / 15); };
    EXPECT_EQ(dlg.size(), QSize(7185 / 15, 4455 / 15));
    struct Case {
        const char* name;
        QRect place;
    } cases[] = {
        {"ZVPanel3", px(0, 0, 7200, 555)},          {"Image2", px(4020, 540, 3180, 2265)},
        {"imgNewProjImg0", px(360, 720, 240, 240)}, {"ZVPanel1", px(0, 2790, 7200, 30)},
        {"ProgressBar", px(120, 3180, 5535, 315)},  {"cmdFunc", px(5820, 3180, 975, 315)},
        {"ZVPanel2", px(0, 3660, 7200, 30)},        {"imgIllustration", px(120, 3840, 480, 480)},
        {"lbldescr", px(900, 3840, 5895, 495)},
    };
    for (const Case& c : cases) {
        const auto* w = dlg.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.place) << c.name;
    }
    // The picture reaches a row into the band and lies under it.
    EXPECT_EQ(dialogtest::BandEdgeCoveredAt(dlg), std::vector<int>{});
    EXPECT_EQ(StepText(dlg, 0).pos(), QPoint(840 / 15, 720 / 15));
    EXPECT_EQ(StepText(dlg, 0).text(), "Documenting file and folders");
    EXPECT_EQ(Label(dlg, "lblProgressDescription").pos(), QPoint(120 / 15, 2940 / 15));
    EXPECT_EQ(dlg.findChildren<QLabel*>(QRegularExpression("^imgNewProjImg")).size(), 1);
    // Sizable, with minimise and maximise boxes, a window of its own.
    const Qt::WindowFlags f = dlg.windowFlags();
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Window);
    EXPECT_NE(dlg.minimumSize(), dlg.maximumSize());
    // Esc neither closes nor asks, while the run works or after it.
    bool bEscDuringRun = false;
    dlg.SetRun(FakeRun(3, [&](int i) {
        if (i == 2) {
            QTest::keyClick(&dlg, Qt::Key_Escape);
            bEscDuringRun = dlg.isVisible();
        }
    }));
    dialogtest::WhenRunEnded(&dlg, [&] {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        FuncButton(dlg).click();
    });
    EXPECT_TRUE(dlg.LaunchDialog());
    EXPECT_TRUE(bEscDuringRun);
    EXPECT_TRUE(recorder.messages.empty());
}

// The real run of the open project, on the dialog.
struct WordProgressProject : zvtest::WordProject {
    void SetUp() override {
        zvtest::WordProject::SetUp();
        dialogtest::App();
        ProgressDialogBase::SetDefaultPictureProvider(Picture);
    }
    void TearDown() override {
        ProgressDialogBase::SetDefaultPictureProvider({});
        zvtest::WordProject::TearDown();
    }
};

TEST_F(WordProgressProject, WritesTheOpenProjectsDocument) {
    frmWordProgress dlg(nullptr, project_);
    dialogtest::Watchdog(&dlg);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    EXPECT_EQ(dlg.Result().outcome, worddoc::Outcome::Created);
    // The project's gone and damaged pictures are counted after the text,
    // which the dialog shows whole, as it does the document's place.
    const QString end = QString::fromStdString(dlg.Result().sEndText);
    EXPECT_TRUE(end.startsWith(worddoc::kCreatedText)) << end.toStdString();
    EXPECT_TRUE(end.contains("2 pictures are missing; the error log \"")) << end.toStdString();
    EXPECT_EQ(dlg.Result().nMissingPictures, 2);
    EXPECT_TRUE(ShowsWhole(dlg, Label(dlg, "lblProgressDescription"), end));
    EXPECT_TRUE(ShowsWhole(dlg, Label(dlg, "lbldescr"), QString::fromStdString(dlg.Result().sWhere)));
    EXPECT_TRUE(std::filesystem::exists(docFolder + "Word/Documentation.docx"));
    EXPECT_EQ(Bar(dlg).maximum(), 13);
    EXPECT_EQ(Bar(dlg).value(), 13);
}

// A run cancelled as a user cancels it (Cancel, then Yes) once its first
// page is written: its end text and where its incomplete document lies, to
// the last words, are in sight whole at the dialog's size (the
// documentation folder's name makes that text take three lines or more).
// The project file is a copy in that folder: the document is written beside
// it, not into the folder its scan recorded.
TEST_F(WordProgressProject, ACancelledRunsTextsAreShownWhole) {
    const std::string folder = docFolder + "the documentation of the shop, kept beside its site/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(project_.DatabasePath(), folder + modDBFunctions::kProjectFileName);
    struct CancellingDialog : frmWordProgress {
        using frmWordProgress::frmWordProgress;
        void SetProgressDescription(const std::string& text) override {
            frmWordProgress::SetProgressDescription(text);
            if (text == "Documenting: default.asp") FuncButton().click();
        }
    } dlg(nullptr, store::Project(folder + modDBFunctions::kProjectFileName, 1));
    messages_.answer = zv::MsgResult::Yes;
    const int designedHeight = dlg.height();
    dialogtest::Watchdog(&dlg);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    ASSERT_EQ(dlg.Result().outcome, worddoc::Outcome::Cancelled);
    const QString where = QString::fromStdString(dlg.Result().sWhere);
    // No document was there before it: none is said to be kept.
    EXPECT_TRUE(where.endsWith("; no complete document was written.")) << where.toStdString();
    EXPECT_TRUE(where.contains(QString::fromStdString(folder + "Word/"))) << where.toStdString();
    EXPECT_FALSE(std::filesystem::exists(docFolder + "Word"));
    EXPECT_TRUE(ShowsWhole(dlg, Label(dlg, "lblProgressDescription"), worddoc::kCancelledText));
    EXPECT_TRUE(ShowsWholeButAPathsHead(dlg, Label(dlg, "lbldescr"), where));
    EXPECT_GT(dlg.height(), designedHeight);
}

// A run that cannot write its document (the process's file-size limit, as
// a full disk would fail it) tells the user once, and as the limit it is,
// not a full disk: one box from the error log and the end text, not a box
// for every row or save after it; the log keeps the system's words; the
// document of the last complete run stays as it was.
TEST_F(WordProgressProject, ARunThatCannotWriteSaysSoOnce) {
    std::filesystem::create_directories(docFolder + "Word");
    const std::string last = docFolder + "Word/Documentation.docx";
    {
        std::FILE* f = std::fopen(last.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("the last complete document", f);
        std::fclose(f);
    }
    zv::IgnoreFileSizeSignal();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    messages_.messages.clear();
    frmWordProgress dlg(nullptr, project_);
    dialogtest::Watchdog(&dlg);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_TRUE(dlg.LaunchDialog());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(dlg.Result().outcome, worddoc::Outcome::Failed);
    // Said in words: the limit stopped a write, the last document was kept.
    const std::string full =
        "the file-size limit of this process (ulimit -f) stopped a write to \"" + docFolder + "Word/\"";
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(),
              "The documentation could not be created: " + full + ".");
    EXPECT_EQ(Label(dlg, "lbldescr").text().toStdString(),
              "The last complete document \"" + last + "\" is as it was.");
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(
        messages_.messages[0].text.rfind(
            "27 - The document could not be written: " + full + ". The last complete document \"" + last +
                "\" is as it was. Raise the file-size limit and create the document "
                "again.",
            0),
        0u)
        << messages_.messages[0].text;
    const std::string log = zvtest::ReadFile(modMain::GetErrorLogFileName());
    EXPECT_NE(log.find("File too large"), std::string::npos) << log;
    EXPECT_EQ(log.find("No space left on device"), std::string::npos) << log;
    EXPECT_EQ(zvtest::ReadFile(last), "the last complete document");
}

}  // namespace
