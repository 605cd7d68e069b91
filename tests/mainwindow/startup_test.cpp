// Start-up of the program under the offscreen platform: the engine test and
// its window, the splash and about windows, the picture lists, the toolbar,
// the message boxes and the program itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

#include "app/mainwindow/dialogs/frmAbout.h"
#include "app/mainwindow/dialogs/frmJetNotInstalled.h"
#include "app/mainwindow/dialogs/frmSplash.h"
#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/widgets/imagelists.h"
#include "app/mainwindow/widgets/messagebox.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "controls/widgets/zvlabel.h"
#include "platform/core/programfolder.h"
#include "tests/mainwindow/apptestenv.h"
#include "tests/support/testsupport.h"

namespace {

QApplication& App() {
    // argc and argv are static because a QApplication keeps referring to them after construction,
    // so they must outlive it.
    static int argc = 1;
    static char name[] = "zv-startup-tests";
    static char* argv[] = {name, nullptr};
    // The lambda builds the application. Inside it the WebEngine preparation runs before the
    // QApplication object is constructed, as the order of its two calls requires.
    return apptest::App([] {
        // The main window holds the page view: its engine first.
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        pages::PrepareWebEngine();
        return new QApplication(argc, argv);
    });
}

// Sends a key to the dialog once its modal loop runs, then checks and closes.
void PressLater(QDialog& d, int key, std::function<void(QDialog&)> after = {}) {
    // The QPointer turns null if the dialog is destroyed before a timer fires, so both callbacks
    // test p instead of touching d.
    QPointer<QDialog> p(&d);
    // A zero-delay single shot fires only once an event loop runs, which here is the dialog's
    // exec(), so the key arrives while the dialog is modal. Parenting the timer to the dialog
    // drops the callback if the dialog goes away first.
    QTimer::singleShot(0, &d, [p, key, after] {
        if (!p) return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(p, &press);
        // The follow-up check runs after the key has been handled, and only while the dialog still
        // exists.
        if (after && p) after(*p);
    });
    // This is a guard against a hung test. If the dialog is still showing after ten seconds, it
    // records a failure and rejects the dialog, so exec() returns instead of blocking the run.
    QTimer::singleShot(10000, &d, [p] {
        if (p && p->isVisible()) {
            ADD_FAILURE() << "the dialog was still open";
            p->done(QDialog::Rejected);
        }
    });
}

// Each test gets its own registry directory, exported through ZV_REGISTRY_DIR, and a message
// recorder. TearDown clears that variable and resets the program folder and the engine-missing
// hook, so one test's overrides do not leak into the next.
class StartupTest : public ::testing::Test {
protected:
    // Start-up reads the last project from the registry: a registry of its own.
    void SetUp() override {
        // The application must exist before any widget in the test body is created.
        App();
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZV_REGISTRY_DIR");
        zv::SetProgramFolder("");
        // Installing an empty hook undoes the counting lambdas that the engine tests install.
        modDBFunctions::SetEngineMissingWindow({});
    }
    zvtest::TempDir registry;
    // A start-up that completes is expected to leave this recorder with no messages.
    zvtest::MessageRecorder messages;
};

// ---- engine test ------------------------------------------------------------

TEST_F(StartupTest, MissingOrDamagedTemplateShowsTheEngineWindowAndEndsStartUp) {
    struct Case {
        const char* name;
        // The name labels each failure. A null bytes pointer means no template file is written at
        // all.
        const char* bytes;  // nullptr: no file at all
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty file", ""},
        {"not a database", "Standard Jet DB, or so it says"},
        {"damaged database", "SQLite format 3\0garbage garbage garbage garbage garbage garbage"},
    };
    for (const Case& c : cases) {
        zvtest::TempDir dir;
        if (c.bytes) {
            // The damaged literal has an embedded NUL, so building the string from the char
            // pointer alone would stop there. Taking the first 16 bytes keeps the 15-character
            // header plus its NUL, and 4080 filler bytes bring the file to 4096 bytes.
            const std::string bytes = std::string(c.name) == "damaged database"
                                          ? std::string(c.bytes, 16) + std::string(4080, '\x5a')
                                          : std::string(c.bytes);
            dir.Write("quillmark.dat", bytes);
        }
        // This points start-up at the temporary folder, so the template is looked for there.
        zv::SetProgramFolder(dir.Path());
        int shown = 0;
        // The hook counts calls instead of showing the engine window.
        modDBFunctions::SetEngineMissingWindow([&] { ++shown; });
        frmMain w;
        // With a bad or absent template, Form_Load must report failure and fire the hook exactly
        // once.
        EXPECT_FALSE(w.Form_Load()) << c.name;
        EXPECT_EQ(shown, 1) << c.name;
        // Nothing else of start-up ran: no toolbar, no splash left behind.
        EXPECT_TRUE(w.Buttons().empty()) << c.name;
        // Every top-level widget is scanned, so a splash left over from the failed start-up would
        // be caught.
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_EQ(dynamic_cast<frmSplash*>(top), nullptr) << c.name;
    }
}

TEST_F(StartupTest, StartUpWithTheTemplateBuildsToolbarAndRestsInTheNoProjectState) {
    // The test runs beside the program, where the build put quillmark.dat.
    ASSERT_TRUE(std::filesystem::exists(zv::ProgramFolder() + "quillmark.dat"));
    int shown = 0;
    modDBFunctions::SetEngineMissingWindow([&] { ++shown; });
    frmMain w;
    // This is an ASSERT because everything below inspects the toolbar that a successful Form_Load
    // builds.
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(w.NoSite());
    EXPECT_FALSE(w.InDocumentationMode());
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark");
    EXPECT_TRUE(w.HelpFile().endsWith("/help/index.html"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the splash has gone

    // An empty key marks an unnamed separator. Sep1 has a key because it is looked up and toggled
    // by name.
    struct Entry {
        QString key;
        bool separator;
        QString tooltip;
        bool enabledWithoutProject;
    };
    const Entry expected[] = {
        {"", true, "", true},
        {"New", false, "Create New Project", true},
        {"Open", false, "Open Project", true},
        {"", true, "", true},
        {"Rescan", false, "Rescan the Project", false},
        {"Sep1", true, "", true},
        {"New Website", false, "Create Documentation as Website", false},
        {"New Worddoc", false, "Create Documentation as Word document", false},
    };
    // Buttons() and the TB1 toolbar must agree in count and order: entry i of Buttons() is action
    // i of the toolbar.
    ASSERT_EQ(w.Buttons().size(), std::size(expected));
    ASSERT_EQ(w.findChild<QToolBar*>("TB1")->actions().size(), static_cast<int>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        // Each element of Buttons() is a key paired with its action.
        const auto& [key, action] = w.Buttons()[i];
        EXPECT_EQ(key, expected[i].key) << i;
        EXPECT_EQ(w.findChild<QToolBar*>("TB1")->actions()[static_cast<int>(i)], action) << i;
        EXPECT_EQ(action->isSeparator(), expected[i].separator) << i;
        if (!expected[i].separator) {
            EXPECT_EQ(action->toolTip(), expected[i].tooltip);
            // The button is its menu command's own action.
            EXPECT_FALSE(action->text().isEmpty());
            EXPECT_FALSE(action->icon().isNull()) << key.toStdString();
            EXPECT_EQ(action->isEnabled(), expected[i].enabledWithoutProject) << key.toStdString();
        }
    }
    // Sep1 stays hidden while no project is open.
    EXPECT_FALSE(w.Button("Sep1")->isVisible());
    // A disabled button looks disabled, as its menu item does: greyed from
    // its normal picture, coloured or not.
    for (const char* key : {"Rescan", "New Website", "New Worddoc"}) {
        const QAction* button = w.Button(key);
        ASSERT_FALSE(button->isEnabled()) << key;
        // Both pictures are converted to ARGB32, so the comparison depends on pixels and not on
        // the storage format.
        const QImage normal =
            modImageLists::imlTB().Picture(key).toImage().convertToFormat(QImage::Format_ARGB32);
        // The icon is rendered in its Disabled mode at 21 by 20 pixels, the toolbar picture size
        // checked in the picture-list test.
        const QImage drawn = button->icon()
                                 .pixmap(QSize(21, 20), QIcon::Disabled)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        EXPECT_NE(drawn, normal) << key;
        // Greyed: no pixel drawn keeps a colour.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Fully transparent pixels are skipped. Every visible pixel must have an HSV
                // saturation of at most 40 out of 255.
                if (c.alpha() > 0) {
                    ASSERT_LE(c.hsvSaturation(), 40) << key << " at " << x << "," << y;
                }
            }
    }

    // Leaving the no-project state enables all five buttons and shows Sep1. Returning to it
    // disables Rescan again and hides Sep1, so the toggle works both ways.
    w.SetNoSite(false);
    for (const char* key : {"New", "Open", "Rescan", "New Website", "New Worddoc"})
        EXPECT_TRUE(w.Button(key)->isEnabled()) << key;
    EXPECT_TRUE(w.Button("Sep1")->isVisible());
    w.SetNoSite(true);
    EXPECT_FALSE(w.Button("Rescan")->isEnabled());
    EXPECT_FALSE(w.Button("Sep1")->isVisible());
    // An unknown key yields a null action rather than failing.
    EXPECT_EQ(w.Button("Nothing"), nullptr);
}

// ---- picture lists ----------------------------------------------------------

TEST_F(StartupTest, ToolbarListsAreFilledOnceWithMagentaTransparent) {
    ASSERT_TRUE(modImageLists::SetupImageLists());
    // Both calls succeed. The exact key lists checked below show that the second call added no
    // duplicates.
    ASSERT_TRUE(modImageLists::SetupImageLists());  // a second call adds nothing
    auto& tb = modImageLists::imlTB();
    auto& hot = modImageLists::imlTBHot();
    const QStringList keys = {"Save",    "Bold",    "Italic",      "Underline",   "Color",  "Numbers",
                              "Bullets", "Outdent", "Indent",      "Leftjustify", "Center", "Rightjustify",
                              "New",     "Open",    "New Website", "New Worddoc", "Rescan"};
    // Keys come back in insertion order, and the normal and hover lists hold the same keys.
    EXPECT_EQ(tb.Keys(), keys);
    EXPECT_EQ(hot.Keys(), keys);
    for (const QString& k : keys) {
        const QImage normal = tb.Picture(k).toImage();
        const QImage hover = hot.Picture(k).toImage();
        EXPECT_EQ(normal.size(), QSize(21, 20)) << k.toStdString();
        // The magenta background is transparent; the corners are background.
        EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0) << k.toStdString();
        EXPECT_EQ(hover.pixelColor(20, 19).alpha(), 0) << k.toStdString();
        // These four keys use the same picture in both lists. Every other key must have a hover
        // picture that differs from its normal one.
        const bool same = k == "Open" || k == "New Website" || k == "New Worddoc" || k == "Rescan";
        EXPECT_EQ(normal == hover, same) << k.toStdString();
    }
}

TEST_F(StartupTest, DialogAndTreePicturesComeWithTheirKeysAndSizes) {
    auto& icons = modImageLists::imlIcons();
    // The list holds 23 entries, from ASP through TABLE. The 32 by 32 size is checked only for the
    // keys listed below.
    EXPECT_EQ(icons.Count(), 23);
    EXPECT_EQ(icons.Keys().first(), "ASP");
    EXPECT_EQ(icons.Keys().last(), "TABLE");
    for (const char* key : {"NEWDATABASE", "SCANNING", "ANALYZING", "LINK", "SITESTRUCTURE", "FINISHED",
                            "NEWDOCPROJ", "WRITEINDEX", "FIELD"}) {
        EXPECT_EQ(icons.Picture(key).size(), QSize(32, 32)) << key;
    }
    EXPECT_FALSE(icons.Picture("finished").isNull());  // keys regardless of case
    // A key that was never added yields a null pixmap.
    EXPECT_TRUE(icons.Picture("CHECKMARK").isNull());
    auto& tree = modImageLists::imlTreeview();
    // The tree list is filled separately, with 21 smaller pictures of 16 by 16.
    EXPECT_EQ(tree.Count(), 21);
    EXPECT_EQ(tree.Keys().mid(0, 5), (QStringList{"FOLDER", "ASP", "HTML", "IMAGE", "UNKNOWN"}));
    EXPECT_EQ(tree.Picture("FIELD").size(), QSize(16, 16));
    // Looking again does not fill again.
    EXPECT_EQ(modImageLists::imlIcons().Count(), 23);
}

TEST(ImageListTest, KeysAreUniqueWithoutRegardToCase) {
    App();
    // The list fixes its picture size at 8 by 8. Add rejects a key that differs only in case, an
    // empty key and a null pixmap, so only "One" is stored.
    ImageList list(QSize(8, 8));
    QPixmap pm(4, 4);
    pm.fill(Qt::red);
    EXPECT_TRUE(list.Add("One", pm));
    EXPECT_FALSE(list.Add("ONE", pm));
    EXPECT_FALSE(list.Add("", pm));
    EXPECT_FALSE(list.Add("Two", QPixmap()));
    EXPECT_EQ(list.Count(), 1);
    // The 4 by 4 red pixmap comes back at 8 by 8, and the lookup ignores case.
    EXPECT_EQ(list.Picture("one").size(), QSize(8, 8));  // scaled to the list's size
}

// ---- splash and about ----------------------------------------------------------

TEST_F(StartupTest, SplashShowsTheShortVersionAndAlwaysLeavesTheDefaultPointer) {
    {
        frmSplash splash;
        // Just constructing the splash sets an override cursor.
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // Launch returns false on each call, and the splash stays visible afterwards.
        EXPECT_FALSE(splash.Launch());
        EXPECT_FALSE(splash.Launch());
        EXPECT_TRUE(splash.isVisible());
        EXPECT_TRUE(splash.lbltitle->isVisible());
        EXPECT_EQ(splash.lbltitle->text(), "Zorvik Quillmark");
        EXPECT_EQ(splash.lblVersion->text(), "Version 1.0");
        // Other start-up steps may push pointers of their own meanwhile.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StartupTest, AboutBoxShowsTheFullVersionAndClosesWithEscapeOrEnter) {
    // A fresh box is built on each pass. Escape must give Rejected and Return must give Accepted.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        ZVQuill::frmAbout box;
        EXPECT_EQ(box.windowTitle(), "About Zorvik Quillmark");
        EXPECT_EQ(box.lblTitle->text(), "Zorvik Quillmark");
        EXPECT_EQ(box.lblVersion->text(), "Version 1.0.7");
        EXPECT_FALSE(box.lblCopyright->text().isEmpty());
        EXPECT_FALSE(box.lblDisclaimer->text().isEmpty());
        EXPECT_FALSE(box.picIcon->pixmap().isNull());
        // The key press is scheduled before exec(), and it fires once the modal loop is running.
        PressLater(box, key);
        const int result = box.exec();
        EXPECT_EQ(result, key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

// ---- engine-missing window -------------------------------------------------------

TEST_F(StartupTest, EngineWindowSaysTwoSentencesAndEscapeDoesNotCloseIt) {
    frmJetNotInstalled window;
    EXPECT_EQ(window.windowTitle(), "SQLite Not Installed");
    // The text is two paragraphs separated by a blank line. Each paragraph is a single line with
    // no wrap breaks of its own.
    const QStringList parts = window.Label1->text().split("\n\n");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_FALSE(parts[0].contains('\n'));
    EXPECT_FALSE(parts[1].contains('\n'));
    EXPECT_EQ(parts[0], "Zorvik Quillmark has detected that SQLite is not installed on this system.");
    EXPECT_EQ(parts[1],
              "In order for Zorvik Quillmark to function the SQLite database engine must be installed.");
    // Three texts, two links, one button: nothing else speaks.
    EXPECT_EQ(window.findChildren<QLabel*>().size(), 4);  // the picture and three texts
    EXPECT_EQ(window.findChildren<QPushButton*>().size(), 1);
    bool openAfterEscape = false;
    QWidget* focused = nullptr;
    // Escape is sent first, and the callback records that the window is still open. It then
    // presses Return on the focused widget, but only if that widget is Command1; otherwise exec()
    // runs until the ten-second guard rejects it.
    PressLater(window, Qt::Key_Escape, [&](QDialog& d) {
        openAfterEscape = d.isVisible();
        // Enter where the window put the focus: on OK, not on a link.
        focused = d.focusWidget();
        if (focused != window.Command1) return;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focused, &enter);
    });
    // Accepted can only come from the Return pressed on the OK button.
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(focused, window.Command1);
    EXPECT_TRUE(openAfterEscape);
}

// The window keeps its designed size, 5460 twips wide, where its texts fit
// in it; in a wider font it grows as far as they need, and every text shows
// whole.
TEST_F(StartupTest, EngineWindowKeepsItsDesignedWidthWhereItsTextsFit) {
    // The application font is changed only while the window is constructed, then restored at once.
    // The checks below rely on the layout that was made at construction.
    const QFont before = QApplication::font();
    for (const double points : {6.0, 9.0, 14.0}) {
        SCOPED_TRACE(points);
        QFont font = before;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        frmJetNotInstalled window;
        QApplication::setFont(before);
        if (points == 6.0) {
            // At 15 twips per pixel, 5460 twips is 364 pixels. At 6 points the texts fit, so the
            // window keeps exactly this width.
            EXPECT_EQ(window.width(), 5460 / 15);
        }
        // Larger fonts may widen the window, but it is never narrower than the designed width.
        EXPECT_GE(window.width(), 5460 / 15);
        for (QLabel* text : {window.Label2, window.Label3}) {
            // Each one-line text is at least as wide as its size hint and ends within the window's
            // width.
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->objectName().toStdString();
            EXPECT_LE(text->geometry().right(), window.width()) << text->objectName().toStdString();
        }
        // Label1 is tall enough for its wrapped text at its current width, and the OK button ends
        // within the window's height.
        EXPECT_GE(window.Label1->height(), window.Label1->heightForWidth(window.Label1->width()));
        EXPECT_LE(window.Command1->geometry().bottom(), window.height());
    }
}

TEST_F(StartupTest, EngineWindowLinksAreTheLibrarysLinkLabels) {
    frmJetNotInstalled window;
    // The window is shown so that isVisible() can be true for its links.
    window.show();
    const QList<ZVLabel*> links = window.findChildren<ZVLabel*>();
    // There are two links, and the first one found is ZVLabel1.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0], window.ZVLabel1);
    EXPECT_EQ(window.ZVLabel1->Caption(), "Download SQLite.");
    EXPECT_EQ(window.ZVLabel1->URL(), frmJetNotInstalled::DownloadUrl());
    EXPECT_TRUE(window.ZVLabel1->URL().startsWith("https://"));
    EXPECT_EQ(window.ZVLabel2->Caption(), frmJetNotInstalled::SupportAddress());
    EXPECT_EQ(window.ZVLabel2->URL(), "mailto:" + frmJetNotInstalled::SupportAddress());
    for (ZVLabel* link : links) {
        // The colours are written in blue-green-red order, which is why 0xFF0000 is noted as blue.
        EXPECT_EQ(link->ForeColor(), 0xFF0000u);      // blue
        EXPECT_EQ(link->HoverForeColor(), 0x0000FFu);  // red
        // The whole caption is seen: the label is as large as its text.
        const QSize text = QFontMetrics(link->Font()).size(0, link->Caption());
        EXPECT_GE(link->width(), text.width());
        EXPECT_GE(link->height(), text.height());
        EXPECT_TRUE(link->isVisible());
    }
}

// ---- message boxes ---------------------------------------------------------------

TEST_F(StartupTest, MessagesBecomeMessageBoxesWithTheirIconAndButtons) {
    struct Case {
        zv::MsgIcon icon;
        zv::MsgButtons buttons;
        QMessageBox::Icon qicon;
        QMessageBox::StandardButtons qbuttons;
    };
    const Case cases[] = {
        {zv::MsgIcon::Exclamation, zv::MsgButtons::Ok, QMessageBox::Warning, QMessageBox::Ok},
        {zv::MsgIcon::Critical, zv::MsgButtons::Ok, QMessageBox::Critical, QMessageBox::Ok},
        {zv::MsgIcon::Information, zv::MsgButtons::OkCancel, QMessageBox::Information,
         QMessageBox::Ok | QMessageBox::Cancel},
        {zv::MsgIcon::Question, zv::MsgButtons::YesNo, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {zv::MsgIcon::None, zv::MsgButtons::YesNoCancel, QMessageBox::NoIcon,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        QMessageBox box;
        // The text contains markup-like tags. The box must keep it verbatim and in plain-text
        // format, so the tags are shown and not rendered.
        modMessageBox::Fill(box, zv::Message{"53 - <b>not</b> found", "Zorvik Quillmark", c.icon, c.buttons});
        EXPECT_EQ(box.icon(), c.qicon);
        EXPECT_EQ(box.standardButtons(), c.qbuttons);
        EXPECT_EQ(box.windowTitle(), "Zorvik Quillmark");
        EXPECT_EQ(box.text(), "53 - <b>not</b> found");
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(modMessageBox::ResultOf(QMessageBox::Yes), zv::MsgResult::Yes);
    EXPECT_EQ(modMessageBox::ResultOf(QMessageBox::No), zv::MsgResult::No);
    EXPECT_EQ(modMessageBox::ResultOf(QMessageBox::Ok), zv::MsgResult::Ok);
    EXPECT_EQ(modMessageBox::ResultOf(QMessageBox::Cancel), zv::MsgResult::Cancel);
    // The Escape button maps to Cancel, the same as Cancel itself.
    EXPECT_EQ(modMessageBox::ResultOf(QMessageBox::Escape), zv::MsgResult::Cancel);
}

// ---- the program -------------------------------------------------------------------

TEST(ProgramTest, ZvquillStartsAndEndsCleanly) {
    // This runs the built program as a child process. It uses the offscreen platform, asks the
    // program to quit after start-up, and points XDG_CONFIG_HOME at a fresh directory so the
    // user's own settings are not read or written.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZV_QUIT_AFTER_STARTUP", "1");
    zvtest::TempDir config;
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path()));
    program.setProcessEnvironment(env);
    // ZV_BIN_DIR is a string literal given at build time, joined here with the program name.
    program.start(QStringLiteral(ZV_BIN_DIR "/zvquill"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The program is allowed 60 seconds to finish. On a nonzero exit code, its standard error is
    // printed with the failure.
    ASSERT_TRUE(program.waitForFinished(60000)) << "zvquill did not end after start-up";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

}  // namespace
