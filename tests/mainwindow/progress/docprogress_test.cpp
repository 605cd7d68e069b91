// The website progress dialog: its seven step rows, the refusal to close
// while the run works, OK only after it and a true result only when the run
// wrote its start page, and a real run over a scanned project.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/mainwindow/progress/frmDocumentationProgress.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/error.h"
#include "tests/mainwindow/dialogtestenv.h"
#include "tests/website/fixturesite.h"

namespace {

namespace fs = std::filesystem;
using namespace dialogtest;

bool Marked(const QLabel* mark) {
    return !mark->pixmap().isNull() &&
           mark->pixmap().toImage() == ProgressDialogBase::CheckmarkPicture().toImage();
}

class DocDialogTest : public ::testing::Test {
protected:
    dialogtest::ProgramFolderWithClips program;
    zvtest::MessageRecorder boxes;
};

TEST_F(DocDialogTest, SevenRowsWithOtherItemsAboveTheIndexRow) {
    frmDocumentationProgress dlg;
    EXPECT_EQ(dlg.windowTitle(), "Documentation in progress...");
    EXPECT_EQ(Label(dlg, "lblHeader").text(), "Creating Documentation");
    ASSERT_EQ(StepRows(dlg), 7);
    const char* texts[] = {"Creating file and folder documentation.",
                           "Documenting procedures.",
                           "Documenting redirects.",
                           "Documenting links.",
                           "Documenting forms.",
                           "Creating index and navigational files.",
                           "Documenting other items."};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(StepText(dlg, i).text(), texts[i]);
    // Top to bottom: 0, 1, 2, 3, 4, 6, 5, 300 twips apart, marks at 420 and
    // texts at 900 twips from the left.
    const int place[] = {0, 1, 2, 3, 4, 6, 5};
    for (int i = 0; i < 7; ++i) {
        const int top = (660 + 300 * place[i]) / 15;
        EXPECT_EQ(StepMark(dlg, i).geometry(), QRect(420 / 15, top, 240 / 15, 240 / 15)) << i;
        EXPECT_EQ(StepText(dlg, i).pos(), QPoint(900 / 15, top)) << i;
    }
    auto px = [](int l, int t, int w, int h) { return QRect(l / 15, t / 15, w / 15, h / 15); };
    EXPECT_EQ(dlg.size(), QSize(7155 / 15, 4515 / 15));
    struct Case {
        const char* name;
        QRect place;
    } cases[] = {
        {"ZVPanel3", px(0, 0, 7200, 555)},
        {"Image2", px(4020, 540, 3180, 2265)},
        {"ZVPanel1", px(0, 2790, 7200, 30)},
        {"ProgressBar", px(120, 3180, 5535, 315)},
        {"cmdFunc", px(5820, 3180, 975, 315)},
        {"ZVPanel2", px(0, 3660, 7200, 30)},
        {"imgIllustration", px(120, 3840, 480, 480)},
        {"lbldescr", px(900, 3840, 5895, 495)},
    };
    for (const Case& c : cases) EXPECT_EQ(Control(dlg, c.name).geometry(), c.place) << c.name;
    // The picture reaches a row into the band and lies under it.
    EXPECT_EQ(dialogtest::BandEdgeCoveredAt(dlg), std::vector<int>{});
    EXPECT_EQ(Label(dlg, "lblProgressDescription").pos(), QPoint(120 / 15, 2940 / 15));
    // A fixed tool window: no minimise or maximise box, not in the task bar.
    const Qt::WindowFlags f = dlg.windowFlags();
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
}

// Esc is no key of this dialog: it neither closes nor asks, during the run
// or after it.
TEST_F(DocDialogTest, EscNeitherClosesNorAsks) {
    bool bEscDuringRun = false;
    frmDocumentationProgress* self = nullptr;
    frmDocumentationProgress dlg(nullptr, [&](store::IProgress& p) {
        QTest::keyClick(self, Qt::Key_Escape);
        bEscDuringRun = self->isVisible();
        p.FinishRun();
        website::RunResult r;
        r.bWrote = true;
        return r;
    });
    self = &dlg;
    dialogtest::Watchdog(&dlg);
    dialogtest::WhenRunEnded(&dlg, [&] {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        FuncButton(dlg).click();
    });
    EXPECT_TRUE(dlg.Exec());
    EXPECT_TRUE(bEscDuringRun);
    EXPECT_TRUE(boxes.messages.empty());
}

TEST_F(DocDialogTest, RefusesToCloseWhileRunningAndIsTrueOnlyForAWrittenSite) {
    for (bool wrote : {true, false}) {
        boxes.messages.clear();
        frmDocumentationProgress* self = nullptr;
        frmDocumentationProgress dlg(nullptr, [&](store::IProgress& p) {
            self->reject();  // the close box during the run
            p.BeginStep(0, "");
            p.EndStep(0);
            p.FinishRun();
            website::RunResult r;
            r.bWrote = wrote;
            return r;
        });
        self = &dlg;
        dialogtest::Watchdog(&dlg);
        dialogtest::WhenRunEnded(&dlg, [&] {
            EXPECT_TRUE(FuncButton(dlg).isEnabled());
            EXPECT_TRUE(Marked(&StepMark(dlg, 0)));
            FuncButton(dlg).click();
        });
        EXPECT_EQ(dlg.Exec(), wrote);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].caption, "Documentation in Progress");
        EXPECT_EQ(boxes.messages[0].text,
                  "It is not possible to cancel the documentation process.\n\n"
                  "Please wait until the site has been documented.");
    }
}

TEST_F(DocDialogTest, AFailingRunEndsClosable) {
    frmDocumentationProgress dlg(nullptr, [](store::IProgress&) -> website::RunResult {
        throw zv::Error(3024, "Could not find file");
    });
    dialogtest::Watchdog(&dlg);
    dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
    EXPECT_FALSE(dlg.Exec());
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(boxes.messages[0].text.find("3024"), std::string::npos);
    // It ends saying so, in place of the words of its start.
    EXPECT_EQ(Label(dlg, "lblProgressDescription").text().toStdString(), website::FailedText());
    EXPECT_EQ(Label(dlg, "lbldescr").text().toStdString(), website::FailedText());
}

// An end text that names the error log by its path is wider than the
// dialog: the running text and the description show it whole, wrapped, the
// dialog growing to hold it. Only in a font so large that the text would
// take more than four lines does the path give up its leading folders; what
// went wrong and the log's file name stay, and the tooltip has it all.
TEST_F(DocDialogTest, AnEndTextWiderThanTheDialogIsShownWhole) {
    const QString words =
        QStringLiteral("The documentation was completed with 5 errors; see the error log \"");
    const QString text =
        words +
        QStringLiteral(
            "/home/someone/.local/state/zvquill/a/folder/deep/below/the/home/folder/Err261215.ERR\".");
    for (const int pixels : {0, 22}) {
        SCOPED_TRACE(pixels);
        frmDocumentationProgress dlg(nullptr, [&](store::IProgress& p) -> website::RunResult {
            p.SetProgressDescription(text.toStdString());
            p.SetDescription(text.toStdString());
            return {};
        });
        QLabel& running = Label(dlg, "lblProgressDescription");
        QLabel& descr = Label(dlg, "lbldescr");
        for (QLabel* label : {&running, &descr}) {
            QFont font = label->font();
            if (pixels) font.setPixelSize(pixels);
            label->setFont(font);
        }
        const int designedHeight = dlg.height();
        dialogtest::Watchdog(&dlg);
        dialogtest::WhenRunEnded(&dlg, [&] { FuncButton(dlg).click(); });
        dlg.Exec();
        EXPECT_GT(dlg.height(), designedHeight);
        for (QLabel* label : {&running, &descr}) {
            EXPECT_EQ(label->text(), text);
            EXPECT_TRUE(Fits(dlg, *label));
            if (!pixels) {
                EXPECT_TRUE(ShowsWhole(dlg, *label, text));
                EXPECT_TRUE(label->toolTip().isEmpty());
                continue;
            }
            const QString shown = ShownWithoutBreaks(*label);
            EXPECT_TRUE(shown.startsWith(words)) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("/Err261215.ERR\"."))) << shown.toStdString();
            EXPECT_LT(shown.size(), text.size());
            const QFontMetrics metrics(label->font());
            EXPECT_LE(
                metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, ShownText(*label)).height(),
                4 * metrics.lineSpacing());
            EXPECT_EQ(label->toolTip(), text);
        }
    }
}

TEST_F(DocDialogTest, LaunchDocumentsTheOpenProjectAndMarksEveryRow) {
    // The templates and pictures beside the program, a scanned project.
    fs::copy(fs::path(ZV_SOURCE_DIR) / "templates", fs::path(program.dir.Path()) / "templates",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    zvtest::TempDir registry, work;
    ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
    const std::string site = work.Mkdir("site"), doc = work.Mkdir("doc");
    webtest::WriteSite(site);
    const store::Project project = webtest::ScanSite(site, doc);
    ASSERT_GT(project.SiteID(), 0);

    frmDocumentationProgress* shown = nullptr;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<frmDocumentationProgress*>(w);
                d && d->isVisible() && !d->StillWorking()) {
                shown = d;
                for (int row = 0; row < 7; ++row) EXPECT_TRUE(Marked(&StepMark(*d, row))) << row;
                EXPECT_EQ(Bar(*d).value(), Bar(*d).maximum());
                EXPECT_EQ(Label(*d, "lbldescr").text(), "The documentation has now been generated.");
                if (const char* shot = std::getenv("ZV_SCREENSHOT")) d->grab().save(shot);
                FuncButton(*d).click();
            }
    });
    poll->start(50);
    QString start;
    EXPECT_TRUE(frmDocumentationProgress::Launch(nullptr, project, &start));
    EXPECT_EQ(start.toStdString(), doc + "HTML/default.htm");
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(fs::exists(doc + "HTML/default.htm"));
    EXPECT_TRUE(fs::exists(doc + "HTML/zvQMRes/plus.gif"));
    EXPECT_TRUE(boxes.messages.empty());

    // The project file copied into another folder is documented beside the
    // copy; the folder its scan recorded, the first project's, is left alone.
    const std::string copied = work.Mkdir("copy");
    fs::copy_file(project.DatabasePath(), copied + modDBFunctions::kProjectFileName);
    fs::remove(doc + "HTML/default.htm");
    shown = nullptr;
    EXPECT_TRUE(frmDocumentationProgress::Launch(
        nullptr, store::Project(copied + modDBFunctions::kProjectFileName, project.SiteID()), &start));
    delete poll;
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(start.toStdString(), copied + "HTML/default.htm");
    EXPECT_TRUE(fs::exists(copied + "HTML/zvQMRes/plus.gif"));
    EXPECT_FALSE(fs::exists(doc + "HTML/default.htm"));
    EXPECT_TRUE(boxes.messages.empty());
    ::unsetenv("ZV_REGISTRY_DIR");
}

}  // namespace
