// A real scan of a small site inside the dialog: a new project and then a
// rescan run to their end on the dialog's step rows and leave it closable;
// a site folder that has vanished ends in a closable dialog too, with the
// scanner's one message.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "app/mainwindow/progress/frmScanningProgress.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/error.h"
#include "platform/db/db.h"
#include "tests/mainwindow/dialogtestenv.h"

namespace {

using namespace dialogtest;

bool Marked(const QLabel* mark) {
    return !mark->pixmap().isNull() &&
           mark->pixmap().toImage() == ProgressDialogBase::CheckmarkPicture().toImage();
}

struct ScanInDialogTest : ::testing::Test {
    dialogtest::ProgramFolderWithClips folder;
    zvtest::TempDir registry, docs, site;
    zvtest::MessageRecorder recorder;
    std::vector<long> treeBuiltFor;
    // The project the last run handed its tree step.
    store::Project project;
    ScanRun newProjectRun, rescanRun;

    void SetUp() override {
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
        ProgressDialogBase::SetDefaultPictureProvider([](const QString&) {
            QPixmap pm(32, 32);
            pm.fill(Qt::darkBlue);
            return pm;
        });
        auto tree = [this](const store::Project& p, store::IProgress& progress) {
            project = p;
            treeBuiltFor.push_back(p.SiteID());
            progress.Yield();
        };
        newProjectRun = frmScanningProgress::ScannerRun(false, tree);
        rescanRun = frmScanningProgress::ScannerRun(true, tree);
        site.Write("default.htm",
                   "<html><body><a href=\"sub/page.asp?id=1\">Page</a>"
                   "<img src=\"logo.gif\"></body></html>\r\n");
        site.Write("sub/page.asp",
                   "<!--#include file=\"../inc/lib.asp\"-->\r\n<% Response.Write \"x\" %>\r\n");
        site.Write("inc/lib.asp",
                   "<%\r\nFunction Greet(sName)\r\nGreet = \"Hi \" & sName\r\nEnd Function\r\n%>\r\n");
        site.Write("logo.gif", "GIF89a\x02\x00\x03\x00\x00\x00\x00;");
    }
    void TearDown() override {
        ProgressDialogBase::SetDefaultPictureProvider(nullptr);
        ::unsetenv("ZV_REGISTRY_DIR");
    }

    // Opens a fresh dialog, lets the run end and clicks OK once it may.
    bool RunDialog(bool rescan, const std::string& root, std::vector<bool>* marks = nullptr,
                   QString* row0 = nullptr) {
        frmScanningProgress dlg;
        dialogtest::Watchdog(&dlg, 60000);
        dlg.bInRescanMode = rescan;
        dlg.SetRuns(newProjectRun, rescanRun);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
            if (!dlg.isVisible() || dlg.StillWorking() || !FuncButton(dlg).isEnabled()) return;
            if (marks)
                for (int r = 0; r < StepRows(dlg); ++r) marks->push_back(Marked(&StepMark(dlg, r)));
            if (row0) *row0 = StepText(dlg, 0).text();
            poll.stop();
            FuncButton(dlg).click();
        });
        poll.start(50);
        return dlg.Launch("Test Site", QString::fromStdString(docs.Path()), QString::fromStdString(root),
                          project);
    }

    long long Count(const std::string& sql) {
        db::Connection cn;
        project.Open(cn);
        auto rs = cn.OpenRecordset(sql);
        return rs.EOF_() ? -1 : rs.Field(0).LongOrZero();
    }
};

TEST_F(ScanInDialogTest, NewProjectAndRescanRunToTheirEnd) {
    std::vector<bool> marks;
    EXPECT_TRUE(RunDialog(false, site.Path(), &marks));
    EXPECT_EQ(marks, std::vector<bool>(5, true));
    ASSERT_EQ(project.DatabasePath(), docs.Path() + "Qmark.qmk");
    const long first = project.SiteID();
    EXPECT_GT(first, 0);
    EXPECT_EQ(treeBuiltFor, std::vector<long>{first});
    // The root, two folders and four files.
    EXPECT_EQ(Count("SELECT Count(*) FROM FileStructure WHERE SiteID = " + std::to_string(first)), 7);
    EXPECT_EQ(Count("SELECT Count(*) FROM FileProcedures WHERE SiteID = " + std::to_string(first)), 1);
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages.front().text;

    marks.clear();
    QString row0;
    EXPECT_TRUE(RunDialog(true, site.Path(), &marks, &row0));
    EXPECT_EQ(row0, "Projectdatabase exists.");
    EXPECT_EQ(marks, std::vector<bool>(5, true));
    EXPECT_EQ(project.SiteID(), first + 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM Sites"), 2);
    EXPECT_EQ(treeBuiltFor, (std::vector<long>{first, first + 1}));
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages.front().text;
}

// A run that fails with an exception of its own ends saying so, in place of
// the words of its start, its box from the error log.
TEST_F(ScanInDialogTest, ARunThatFailsEndsSayingSo) {
    for (bool rescan : {false, true}) {
        SCOPED_TRACE(rescan);
        recorder.messages.clear();
        const ScanRun failing = [](store::IProgress&, const ScanTexts&) -> bool {
            throw zv::Error(zv::err::kNotEnoughSpace, "database or disk is full");
        };
        frmScanningProgress dlg;
        dialogtest::Watchdog(&dlg, 60000);
        dlg.bInRescanMode = rescan;
        dlg.SetRuns(failing, failing);
        dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
        dlg.Launch("Test Site", QString::fromStdString(docs.Path()), QString::fromStdString(site.Path()),
                   project);
        const std::string said = std::string(rescan ? "The rescan was stopped; the project is as it was. "
                                                    : "The project was not created. ") +
                                 "Why is in " + modMain::ErrorLogNamed() + ".";
        EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), said);
        EXPECT_EQ(Label(dlg, "lbldescr").text().toStdString(), said);
        EXPECT_EQ(recorder.messages.size(), 1u);
    }
}

TEST_F(ScanInDialogTest, AVanishedSiteFolderEndsInAClosableDialog) {
    EXPECT_TRUE(RunDialog(false, site.Path() + "gone/"));
    EXPECT_TRUE(treeBuiltFor.empty());
    // The scanner's explanation only: the dialog neither repeats it in a
    // second box nor logs the run's false result.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages.front().icon, zv::MsgIcon::Critical);
    EXPECT_EQ(zvtest::ReadFile(modMain::GetErrorLogFileName()).find("frmScanningProgress"),
              std::string::npos);
}

}  // namespace
