// The picker's dialogs are driven through its dialog hook: every test
// accepts or cancels the dialog from a zero-delay timer, so nothing blocks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "picker/aboutbox.h"
#include "picker/browselist.h"
#include "picker/zvadvanceddialog.h"
#include "tests/support/testsupport.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "zv-picker-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class FakeComputers : public ZVAdvDlg::IComputerSource {
public:
    explicit FakeComputers(QStringList names) : names_(std::move(names)) {}
    QStringList Computers() override {
        ++calls;
        return names_;
    }
    int calls = 0;

private:
    QStringList names_;
};

class FakePrinters : public ZVAdvDlg::IPrinterSource {
public:
    explicit FakePrinters(QStringList names) : names_(std::move(names)) {}
    QStringList Printers() override { return names_; }

private:
    QStringList names_;
};

// Runs `act` on the dialog once its modal loop runs; closes it anyway after a
// while so a failing test cannot hang.
void Later(QDialog& dialog, std::function<void(QDialog&)> act) {
    QPointer<QDialog> p(&dialog);
    QTimer::singleShot(0, &dialog, [p, act] {
        if (p) act(*p);
    });
    QTimer::singleShot(10000, &dialog, [p] {
        if (p && p->isVisible()) {
            ADD_FAILURE() << "the dialog was still open";
            p->reject();
        }
    });
}

class PickerTest : public ::testing::Test {
protected:
    bool appReady = (App(), true);  // before any widget of the fixture
    QWidget host;
    ZVAdvancedDialog* picker = new ZVAdvancedDialog(&host);
};

TEST_F(PickerTest, GetDirectoryReturnsTheChosenFolderWithoutTrailingSlash) {
    zvtest::TempDir tmp;
    const QString base = QString::fromStdString(tmp.Path());
    QDir(base).mkpath(QStringLiteral("plain"));
    QDir(base).mkpath(QStringLiteral("with blank and \u00e4\u03a9"));
    const QStringList cases = {base + "plain", base + "with blank and \u00e4\u03a9", "/"};
    for (const QString& folder : cases) {
        picker->SetDialogHook([folder](QDialog& d) {
            Later(d, [folder](QDialog& dd) {
                auto& fd = static_cast<QFileDialog&>(dd);
                fd.setDirectory(folder);
                static_cast<QDialog&>(fd).accept();  // QFileDialog checks the folder
            });
        });
        EXPECT_EQ(picker->GetDirectory(), folder) << folder.toStdString();
    }
}

TEST_F(PickerTest, GetDirectoryCancelledGivesEmptyTextAndEachReadIsAFreshDialog) {
    std::vector<QDialog*> seen;
    QString startDir;
    picker->SetDialogHook([&](QDialog& d) {
        seen.push_back(&d);
        auto& fd = static_cast<QFileDialog&>(d);
        EXPECT_EQ(fd.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(fd.testOption(QFileDialog::ShowDirsOnly));
        startDir = fd.directory().absolutePath();
        Later(d, [](QDialog& dd) {
            static_cast<QFileDialog&>(dd).setDirectory(QStringLiteral("/"));
            dd.reject();
        });
    });
    EXPECT_EQ(picker->GetDirectory(), QString());
    EXPECT_EQ(picker->GetDirectory(), QString());
    ASSERT_EQ(seen.size(), 2u);
    // The second read does not start where the first one was left.
    EXPECT_EQ(startDir, QDir::homePath());
}

TEST_F(PickerTest, DialogsAreOwnedByTheHostWindow) {
    QWidget* owner = nullptr;
    picker->SetDialogHook([&](QDialog& d) {
        owner = d.parentWidget();
        Later(d, [](QDialog& dd) { dd.reject(); });
    });
    picker->GetDirectory();
    EXPECT_EQ(owner, &host);
}

TEST_F(PickerTest, GetComputerAndGetNetworkPrinterReturnTheChosenNameOrEmpty) {
    auto* computers = new FakeComputers({"alpha.local", "beta.local"});
    picker->SetComputerSource(std::unique_ptr<ZVAdvDlg::IComputerSource>(computers));
    picker->SetPrinterSource(std::make_unique<FakePrinters>(QStringList{"Laser", "Office/duplex"}));
    struct Case {
        bool printer;
        QString choose;  // "" cancels
        QString expected;
        QString prompt;
    };
    const QString computerPrompt = "Please select a computer and click the OK button.";
    const QString printerPrompt = "Please select a printer and click the OK button.";
    const Case cases[] = {
        {false, "beta.local", "beta.local", computerPrompt},
        {false, "", "", computerPrompt},
        {true, "Office/duplex", "Office/duplex", printerPrompt},
        {true, "", "", printerPrompt},
    };
    for (const Case& c : cases) {
        QString prompt;
        picker->SetDialogHook([&](QDialog& d) {
            auto& list = static_cast<ZVAdvDlg::frmBrowseList&>(d);
            prompt = list.lblPrompt->text();
            Later(d, [&c](QDialog& dd) {
                auto& l = static_cast<ZVAdvDlg::frmBrowseList&>(dd);
                if (c.choose.isEmpty()) {
                    l.cmdButtons->button(QDialogButtonBox::Cancel)->click();
                    return;
                }
                ASSERT_TRUE(l.SelectItem(c.choose));
                l.cmdButtons->button(QDialogButtonBox::Ok)->click();
            });
        });
        const QString got = c.printer ? picker->GetNetworkPrinter() : picker->GetComputer();
        EXPECT_EQ(got, c.expected) << c.choose.toStdString();
        EXPECT_EQ(prompt, c.prompt);
    }
    // Every read asks the source again.
    EXPECT_EQ(computers->calls, 2);
}

TEST_F(PickerTest, OkNeedsASelectionSoAConfirmedChoiceIsNeverEmpty) {
    picker->SetComputerSource(std::make_unique<FakeComputers>(QStringList{}));
    bool okEnabled = true;
    bool stillOpenAfterOk = false;
    picker->SetDialogHook([&](QDialog& d) {
        Later(d, [&](QDialog& dd) {
            auto& l = static_cast<ZVAdvDlg::frmBrowseList&>(dd);
            QPushButton* ok = l.cmdButtons->button(QDialogButtonBox::Ok);
            okEnabled = ok->isEnabled();
            // Enter on an empty list does not confirm anything either.
            emit l.cmdButtons->accepted();
            stillOpenAfterOk = l.isVisible();
            dd.reject();
        });
    });
    EXPECT_EQ(picker->GetComputer(), QString());
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(stillOpenAfterOk);
}

TEST_F(PickerTest, AboutBoxShowsTheLibrarysTextsFreshOnEveryCall) {
    std::vector<QDialog*> boxes;
    std::vector<QStringList> texts;
    picker->SetDialogHook([&](QDialog& d) {
        auto& box = static_cast<zvabout::frmAbout&>(d);
        boxes.push_back(&d);
        texts.push_back({box.windowTitle(), box.Label[0]->text(), box.Label[1]->text(), box.Label[2]->text(),
                         box.Label[3]->text()});
        // The one-line labels size themselves to their text and stay clear of
        // the OK button: nothing is cut or hidden.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(box.Label[i]->width(), box.Label[i]->sizeHint().width()) << i;
            EXPECT_FALSE(box.Label[i]->geometry().intersects(box.cmdOK->geometry())) << i;
            EXPECT_LE(box.Label[i]->geometry().right(), box.width()) << i;
        }
        EXPECT_LE(box.cmdOK->geometry().right(), box.width());
        // Scribble on the box: the next call must not show this.
        box.Label[0]->setText(QStringLiteral("changed"));
        Later(d, [](QDialog& dd) { dd.reject(); });
    });
    picker->AboutBox();
    picker->AboutBox();
    ASSERT_EQ(texts.size(), 2u);
    const QStringList expected = {
        "About ZVAdvancedDialog", "Zorvik AdvancedDialog Control - Version 1.0", "Build 1.0.0",
        ZVAdvDlg::ThisLibraryVersion().LegalCopyright,
        "For more information about Zorvik AdvancedDialog Control and other fine products, "
        "visit our home page on the Internet."};
    EXPECT_EQ(texts[0], expected);
    EXPECT_EQ(texts[1], expected);
}

TEST(PickerAboutTexts, ShortControlNamesKeepTheTwoBlanks) {
    const zvabout::LibraryVersion v{2, 3, 45, "(c) test"};
    const auto t = zvabout::ComposeAboutTexts("ZV", v);
    EXPECT_EQ(t.ProductName, "Zorvik  Control");
    EXPECT_EQ(t.Title, "Zorvik  Control - Version 2.3");
    EXPECT_EQ(t.Build, "Build 2.3.45");
    EXPECT_EQ(zvabout::ComposeAboutTexts("Z", v).ProductName, "Zorvik  Control");
}

TEST_F(PickerTest, TheControlKeepsItsSizeAndStaysInvisibleAtRunTime) {
    picker->resize(200, 120);
    EXPECT_EQ(picker->size(), QSize(38, 38));
    host.show();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->focusPolicy(), Qt::NoFocus);
}

TEST(PickerSources, SystemSourcesAnswerWithoutDuplicates) {
    // Whatever this machine has (often no Avahi daemon and no printers), the
    // lists come back, each name once.
    const QStringList computers = ZVAdvDlg::MakeAvahiComputerSource(300)->Computers();
    EXPECT_EQ(computers.size(), QSet<QString>(computers.begin(), computers.end()).size());
    const QStringList printers = ZVAdvDlg::MakeCupsPrinterSource(300)->Printers();
    EXPECT_EQ(printers.size(), QSet<QString>(printers.begin(), printers.end()).size());
    for (const QString& p : printers) EXPECT_FALSE(p.isEmpty());
}

}  // namespace
