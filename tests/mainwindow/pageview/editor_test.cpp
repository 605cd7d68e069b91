// The description editor under the offscreen platform: what it loads, what it
// writes, the close question, the toolbar and the font boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/pageview/editlists.h"
#include "app/mainwindow/pageview/editpane.h"
#include "app/mainwindow/pageview/frmEditHTML.h"
#include "app/mainwindow/widgets/busywaitbox.h"
#include "app/pages/pageactions.h"
#include "app/pages/render.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "platform/html/sanitize.h"
#include "tests/mainwindow/busywaittestenv.h"
#include "tests/mainwindow/dialogtestenv.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"

namespace {

constexpr const char* kStoredShort = "<P>Short <B>text</B></P>";
constexpr const char* kStoredFull = "<P>Full text</P>";
constexpr const char* kQuestion = "Save Changes?";

void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A mouse click into a pane, which makes it the active one (and, as a real
// click does, gives it the focus).
void Click(EditPane* pane) {
    pane->setFocus(Qt::MouseFocusReason);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pane->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &release);
}

QString Plain(const EditPane* pane) {
    return pane->toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogtest::App();
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
        project = store::Project(modDBFunctions::CreateProjectDatabase(dir.Path()), 1);
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        cn.Execute(
            "INSERT INTO [FileStructure] ([PKID], [FileName], [ShortDescription], [Description]) "
            "VALUES (7, 'default.asp', ?, ?)",
            {kStoredShort, kStoredFull});
        cn.Execute(
            "INSERT INTO [FileProcedureParams] ([PKID], [Parametername], [Description]) "
            "VALUES (5, 'sName', 'The name')");
    }
    void TearDown() override {
        ::unsetenv("ZV_REGISTRY_DIR");
    }

    // Opens the editor and runs `step` once it shows; the step closes it (a
    // watchdog ends it should a test fail to).
    bool Run(long key, long type, std::function<void(frmEditHTML&)> step) {
        WhenShown(std::move(step));
        return frmEditHTML::Launch(project, key, type);
    }
    // Runs `step` in the editor that the caller is about to open.
    static void WhenShown(std::function<void(frmEditHTML&)> step) {
        QTimer::singleShot(0, [step] {
            frmEditHTML* w = Editor();
            if (!w) {
                ADD_FAILURE() << "the editor did not show";
                return;
            }
            QPointer<frmEditHTML> guard(w);
            QTimer::singleShot(15000, w, [guard] {
                if (guard && guard->isVisible()) {
                    ADD_FAILURE() << "the editor was still open";
                    guard->QDialog::done(QDialog::Rejected);
                }
            });
            step(*w);
        });
    }

    static frmEditHTML* Editor() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<frmEditHTML*>(w); e && e->isVisible()) return e;
        return nullptr;
    }
    static EditPane* Upper(QWidget& w) { return w.findChild<EditPane*>("DHTMLEditShort"); }
    static EditPane* Lower(QWidget& w) { return w.findChild<EditPane*>("DHTMLEdit1"); }
    static void Press(QWidget& w, const char* button) {
        QAction* a = w.findChild<QAction*>(button);
        ASSERT_NE(a, nullptr) << button;
        a->trigger();
    }
    // Enter as the keyboard gives it: to the box, which has the focus (its
    // line edit gets keys only through it).
    static void Enter(QComboBox* box, const QString& text) {
        box->setEditText(text);
        Key(box, Qt::Key_Return);
    }

    std::string Stored(const char* table, const char* column, long key) {
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        db::Recordset rs = cn.OpenRecordset(
            std::string("SELECT [") + column + "] AS v FROM [" + table + "] WHERE [PKID]=?", {key});
        return rs.EOF_() ? "<no row>" : rs.Field("v").AsText();
    }
    int Questions() const {
        int n = 0;
        for (const zv::Message& m : messages.messages) n += m.caption == kQuestion ? 1 : 0;
        return n;
    }

    // The template database beside the program, and the error log there.
    dialogtest::ProgramFolderWithClips programFolder{false};
    zvtest::TempDir registry, dir;
    zvtest::MessageRecorder messages{zv::MsgResult::Cancel};
    // The project the editor works on, at its scan 1.
    store::Project project;
};

TEST_F(EditorTest, OpensWithBothTextsOfTheRowAndTheTypesCaption) {
    EXPECT_FALSE(Run(7, 1, [](frmEditHTML& w) {
        EXPECT_EQ(w.windowTitle(), "Description of File.");
        EXPECT_EQ(w.findChild<QLabel*>("lblDescr")->text(),
                  "Here you can enter the description and remarks of this file or folder. Press 'Save' on "
                  "the toolbar when you are done.");
        EXPECT_EQ(Plain(Upper(w)), "Short text");
        EXPECT_EQ(Plain(Lower(w)), "Full text");
        EXPECT_FALSE(Upper(w)->isReadOnly());
        // Opening is no change.
        w.close();
    }));
    EXPECT_EQ(Questions(), 0);
}

TEST_F(EditorTest, AParameterHasAGreyReadOnlyUpperPaneAndSavesItsRemarksOnly) {
    EXPECT_TRUE(Run(5, 4, [](frmEditHTML& w) {
        EXPECT_EQ(w.windowTitle(), "Description of Parameter.");
        EXPECT_TRUE(Upper(w)->isReadOnly());
        EXPECT_EQ(Upper(w)->palette().color(QPalette::Base), QColor(0xc0, 0xc0, 0xc0));
        EXPECT_EQ(Upper(w)->toPlainText(), "");
        EXPECT_EQ(Plain(Lower(w)), "The name");
        // Buttons show that the grey pane takes no formatting.
        Click(Upper(w));
        EXPECT_FALSE(w.findChild<QAction*>("Bold")->isEnabled());
        Click(Lower(w));
        EXPECT_TRUE(w.findChild<QAction*>("Bold")->isEnabled());
        Lower(w)->moveCursor(QTextCursor::End);
        Type(Lower(w), "!");
        Press(w, "Save");
    }));
    EXPECT_EQ(Stored("FileProcedureParams", "Description", 5), "<div>The name!</div>");
}

// The close question: nothing changed closes silently; a change asks; Cancel
// stays, No closes unsaved, Yes saves and closes; a failed save stays open
// with the texts and asks again.
TEST_F(EditorTest, ClosingAsksOnlyAfterAChangeAndKeepsTheTextWhenTheSaveFails) {
    EXPECT_FALSE(Run(7, 0, [](frmEditHTML& w) { Key(&w, Qt::Key_Escape); }));
    EXPECT_EQ(Questions(), 0);

    // Formatting alone is a change.
    EXPECT_FALSE(Run(7, 0, [this](frmEditHTML& w) {
        Click(Lower(w));
        Lower(w)->selectAll();
        Press(w, "Bold");
        messages.answer = zv::MsgResult::Cancel;
        w.close();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Questions(), 1);
        messages.answer = zv::MsgResult::No;
        Key(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }));
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(Stored("FileStructure", "Description", 7), kStoredFull);

    // The change mark does not outlive the window.
    EXPECT_FALSE(Run(7, 0, [](frmEditHTML& w) { w.close(); }));
    EXPECT_EQ(Questions(), 2);

    EXPECT_TRUE(Run(7, 0, [this](frmEditHTML& w) {
        Lower(w)->moveCursor(QTextCursor::End);
        Type(Lower(w), " more");
        messages.answer = zv::MsgResult::Yes;
        w.close();
    }));
    EXPECT_EQ(Questions(), 3);
    EXPECT_EQ(Stored("FileStructure", "Description", 7), "<p>Full text more</p>");

    EXPECT_FALSE(Run(7, 0, [this](frmEditHTML& w) {
        Type(Upper(w), "x");
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        cn.Execute("DELETE FROM [FileStructure] WHERE [PKID]=7");
        messages.answer = zv::MsgResult::Yes;
        const size_t before = messages.messages.size();
        w.close();
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(messages.messages.size(), before + 2);  // the question, then the failure
        EXPECT_EQ(messages.messages.back().icon, zv::MsgIcon::Exclamation);
        EXPECT_EQ(Plain(Upper(w)), "xShort text");
        w.close();
        EXPECT_TRUE(w.isVisible());
        messages.answer = zv::MsgResult::No;
        w.close();
    }));
    EXPECT_EQ(Questions(), 6);
}

// A save on a full disk says so in words, the number kept, and leaves the
// editor open with the text as typed; the stored text stays as it was.
TEST_F(EditorTest, ASaveOnAFullDiskSaysSoInWordsAndKeepsTheText) {
    zvtest::TempDir mount;
    const std::string folder = mount.Path();
    const std::string made = project.DatabasePath();
    const std::string why = zvtest::OnSmallFilesystem(folder, std::filesystem::file_size(made), [&] {
        std::filesystem::copy_file(made, folder + modDBFunctions::kProjectFileName);
        project = store::Project(folder + modDBFunctions::kProjectFileName, 1);
        EXPECT_FALSE(Run(7, 0, [this, folder](frmEditHTML& w) {
            Lower(w)->moveCursor(QTextCursor::End);
            Type(Lower(w), " more");
            const size_t before = messages.messages.size();
            Press(w, "Save");
            EXPECT_TRUE(w.isVisible());
            ASSERT_EQ(messages.messages.size(), before + 1);
            EXPECT_EQ(messages.messages.back().text,
                      "3026 - The description could not be saved: the disk that holds \"" + folder +
                          "Qmark.qmk\" is full. Your text is still in the editor. Make room on the disk and save "
                          "it again.");
            EXPECT_EQ(Plain(Lower(w)), "Full text more");
            messages.answer = zv::MsgResult::No;
            w.close();
        }));
        EXPECT_EQ(Stored("FileStructure", "Description", 7), kStoredFull);
    });
    if (!why.empty()) GTEST_SKIP() << why;
}

// A Save while another program holds the project file: the box shows the
// wait (its button clicked through the editor's modality); the file let go,
// the text is saved and the editor closes; the wait stopped or run out, one
// box says the description could not be saved, and the editor stays open
// with the text as typed, the stored text as it was; its next Save waits
// again and saves.
TEST_F(EditorTest, ASaveWaitsVisiblyForTheProjectFileAndNeverLosesTheText) {
    BusyWaitShown shown(nullptr);
    const std::string path = project.DatabasePath();
    for (const busytest::AtTheBox at :
         {busytest::AtTheBox::Stop, busytest::AtTheBox::LetGo, busytest::AtTheBox::WaitItOut}) {
        SCOPED_TRACE(busytest::Name(at));
        messages.messages.clear();
        const bool saved = Run(7, 0, [&](frmEditHTML& w) {
            Lower(w)->moveCursor(QTextCursor::End);
            Type(Lower(w), " more");
            const busytest::SeenWait seen =
                busytest::WhileHeld(ZV_OUTSIDE_WRITER, path, at, w, shown.Box(), [&] { Press(w, "Save"); });
            busytest::ExpectShown(seen, path, at);
            if (at == busytest::AtTheBox::LetGo) {
                EXPECT_FALSE(w.isVisible());
                EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
                return;
            }
            EXPECT_TRUE(w.isVisible());
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text,
                      "3045 - The description could not be saved: " + busytest::Words(path, at) +
                          " (database is locked). Your text is still in the editor. Close the program that "
                          "writes it, then save it again.");
            EXPECT_EQ(Plain(Lower(w)), "Full text more");
            EXPECT_EQ(Stored("FileStructure", "Description", 7), kStoredFull);
            messages.messages.clear();
            const busytest::SeenWait again =
                busytest::WhileHeld(ZV_OUTSIDE_WRITER, path, busytest::AtTheBox::LetGo, w, shown.Box(),
                                    [&] { Press(w, "Save"); });
            busytest::ExpectShown(again, path, busytest::AtTheBox::LetGo);
            EXPECT_FALSE(w.isVisible());
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
        });
        EXPECT_TRUE(saved);
        EXPECT_EQ(Stored("FileStructure", "Description", 7), "<p>Full text more</p>");
        db::Connection cn;
        cn.OpenFile(path);
        cn.Execute("UPDATE [FileStructure] SET [Description]=? WHERE [PKID]=7", {kStoredFull});
    }
}

// Typed while a Save waited for the project file, a text comes into the pane
// after what the save took: the editor stays open with it, marked changed,
// and the stored text is what the save took (the editor tells its caller
// that a text was saved).
TEST_F(EditorTest, TextTypedWhileASaveWaitsStaysInTheEditor) {
    BusyWaitShown shown(nullptr);
    const std::string path = project.DatabasePath();
    EXPECT_TRUE(Run(7, 0, [&](frmEditHTML& w) {
        Lower(w)->moveCursor(QTextCursor::End);
        Type(Lower(w), " more");
        QObject::connect(&shown.Box(), &BusyWaitBox::Appeared, Lower(w), [&w] { Type(Lower(w), " and more"); });
        busytest::WhileHeld(ZV_OUTSIDE_WRITER, path, busytest::AtTheBox::LetGo, w, shown.Box(),
                            [&] { Press(w, "Save"); });
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Plain(Lower(w)), "Full text more and more");
        EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
        messages.answer = zv::MsgResult::No;
        w.close();
        EXPECT_EQ(Questions(), 1) << "closing asks for what the save did not take";
    }));
    EXPECT_EQ(Stored("FileStructure", "Description", 7), "<p>Full text more</p>");
}

// Save writes the changed pane and leaves the untouched one as stored; the
// window closes without a question.
TEST_F(EditorTest, SaveWritesOnlyTheChangedPaneAndCloses) {
    EXPECT_TRUE(Run(7, 0, [](frmEditHTML& w) {
        Lower(w)->selectAll();
        Key(Lower(w), Qt::Key_Delete);
        Type(Lower(w), "  it's");
        Press(w, "Save");
        EXPECT_FALSE(w.isVisible());
    }));
    EXPECT_EQ(Questions(), 0);
    EXPECT_EQ(Stored("FileStructure", "ShortDescription", 7), kStoredShort);
    EXPECT_EQ(Stored("FileStructure", "Description", 7), "<p>&nbsp;&nbsp;it's</p>");
    // Leading blanks and the apostrophe come back.
    EXPECT_TRUE(Run(7, 0, [](frmEditHTML& w) {
        EXPECT_EQ(Plain(Lower(w)), "  it's");
        // An emptied pane is stored as the empty text.
        Upper(w)->selectAll();
        Key(Upper(w), Qt::Key_Backspace);
        Press(w, "Save");
    }));
    EXPECT_EQ(Stored("FileStructure", "ShortDescription", 7), "");
    EXPECT_EQ(Stored("FileStructure", "Description", 7), "<p>&nbsp;&nbsp;it's</p>");
}

TEST_F(EditorTest, APaneThatCouldNotBeReadIsNeverWrittenOver) {
    {
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        cn.Execute("ALTER TABLE [FileStructure] RENAME COLUMN [Description] TO [Remarks]");
    }
    EXPECT_TRUE(Run(7, 0, [this](frmEditHTML& w) {
        ASSERT_FALSE(messages.messages.empty());
        EXPECT_EQ(messages.messages.back().icon, zv::MsgIcon::Exclamation);
        EXPECT_TRUE(Lower(w)->isReadOnly());
        Type(Lower(w), "lost?");
        Type(Upper(w), "new ");
        Press(w, "Save");
    }));
    EXPECT_EQ(Stored("FileStructure", "Remarks", 7), kStoredFull);
    EXPECT_EQ(Stored("FileStructure", "ShortDescription", 7), "<p>new Short <b>text</b></p>");
}

TEST_F(EditorTest, ATextBeyondADescriptionsBoundsOpensAsTheOutputsShowItAndStaysStored) {
    // 100,000 nested elements: Qt's import of them takes minutes.
    std::string bomb;
    for (int i = 0; i < 100000; ++i) bomb += "<b>";
    bomb += "deep";
    {
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        cn.Execute("UPDATE [FileStructure] SET [Description]=? WHERE [PKID]=7", {bomb});
    }
    EXPECT_FALSE(Run(7, 0, [](frmEditHTML& w) {
        EXPECT_EQ(Plain(Lower(w)), "deep");
        EXPECT_EQ(Plain(Upper(w)), "Short text");  // a text within the bounds opens as stored
        w.close();
    }));
    EXPECT_EQ(Questions(), 0);
    EXPECT_EQ(Stored("FileStructure", "Description", 7), bomb);  // unchanged panes are never written
    EXPECT_NE(zvtest::ReadFile(modMain::GetErrorLogFileName()).find("left out: "), std::string::npos);
}

// A stored text is outside input: the panes show a picture of this computer
// only as the outputs do, a whole picture of the site's folder (by a
// relative address, one from the root or a file: address). Another file a
// text names (one outside the site, a device, a pipe) is never read; its
// place shows as a picture that is not there, and the text stays as stored.
TEST_F(EditorTest, APaneShowsOnlyThePicturesOfTheSitesFolder) {
    const std::string gif = zvtest::WholeGif(1, 1);
    zvtest::TempDir site, elsewhere;
    site.Write("images/logo.gif", gif);
    const std::string outside = elsewhere.Write("outside.gif", gif);
    // In the site's folder, but no file to read: opening the pipe would wait
    // for a writer, reading the device would not end.
    ASSERT_EQ(::mkfifo((site.Path() + "images/pipe.gif").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", site.Path() + "images/zero.gif");
    const std::string text =
        "<div><img src=\"images/logo.gif\" alt=\"relative\"> <img src=\"file://" + site.Path() +
        "images/logo.gif\"> <img src=\"file://" + outside + "\"> <img src=\"" + outside +
        "\"> <img src=\"../" + std::filesystem::path(elsewhere.Path()).parent_path().filename().string() +
        "/outside.gif\"> <img src=\"images/pipe.gif\"> <img src=\"images/zero.gif\"></div>";
    {
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        cn.Execute("INSERT INTO [Sites] ([PKID], [SiteIdentifier], [SiteFolder]) VALUES (1, 'Site', ?)",
                   {site.Path()});
        cn.Execute(
            "INSERT INTO [FileStructure] ([PKID], [SiteID], [ParentID], [IsFolder], [FileName], [FullURL]) "
            "VALUES (1, 1, 0, -1, 'Site', ?)",
            {site.Path()});
        cn.Execute("UPDATE [FileStructure] SET [SiteID]=1, [ParentID]=1, [Description]=? WHERE [PKID]=7",
                   {text});
    }
    EXPECT_FALSE(Run(7, 0, [&](frmEditHTML& w) {
        QTextDocument* doc = Lower(w)->document();
        std::vector<QString> names;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    names.push_back(it.fragment().charFormat().toImageFormat().name());
        ASSERT_EQ(names.size(), 7u);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            // The site's 1x1 picture, or the mark of one not read.
            const QImage shown = doc->resource(QTextDocument::ImageResource, QUrl(names[i])).value<QImage>();
            EXPECT_FALSE(shown.isNull());
            EXPECT_EQ(shown.size() == QSize(1, 1), i < 2);
        }
        w.close();
    }));
    EXPECT_EQ(Questions(), 0);
    EXPECT_EQ(Stored("FileStructure", "Description", 7), text);
}

TEST_F(EditorTest, AnUnsupportedTypeSaysSoAndSavesNothing) {
    EXPECT_FALSE(Run(7, 15, [](frmEditHTML& w) {
        EXPECT_EQ(w.windowTitle(), "Unsupported type.");
        Type(Lower(w), "x");
        Press(w, "Save");
        EXPECT_TRUE(w.isVisible());
        w.close();
    }));
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.front().caption, "Sorry!");
    EXPECT_EQ(messages.messages.front().text, "This type is not supported yet!");
    EXPECT_EQ(Stored("FileStructure", "Description", 7), kStoredFull);
}

// The colour dialog starts on black; the choice is stored as "#RRGGBB".
TEST_F(EditorTest, ColourChoiceColoursTheSelection) {
    EXPECT_EQ(modForms::HtmlColorText(10 | (11 << 8) | (12 << 16)), "#0A0B0C");
    EXPECT_EQ(modForms::HtmlColorText(255), "#FF0000");
    EXPECT_TRUE(Run(7, 0, [](frmEditHTML& w) {
        Click(Lower(w));
        Lower(w)->selectAll();
        for (const bool choose : {false, true}) {
            QTimer::singleShot(0, [choose] {
                QColorDialog* dlg = nullptr;
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QColorDialog*>(t); d && d->isVisible()) dlg = d;
                ASSERT_NE(dlg, nullptr);
                EXPECT_EQ(dlg->currentColor(), QColor(Qt::black));
                dlg->setCurrentColor(QColor(10, 11, 12));
                if (choose)
                    dlg->accept();
                else
                    dlg->reject();
            });
            Press(w, "Color");
            EXPECT_EQ(Lower(w)->IsModified(), choose);
        }
        Press(w, "Save");
    }));
    EXPECT_EQ(Stored("FileStructure", "Description", 7), "<p><font color=\"#0A0B0C\">Full text</font></p>");
}

// Only the seven sizes apply; anything else puts the current size back.
TEST_F(EditorTest, SizeBoxAppliesOneToSevenAndRestoresOtherwise) {
    EXPECT_TRUE(Run(7, 0, [](frmEditHTML& w) {
        auto* box = w.findChild<QComboBox*>("FontSizeCombo");
        Click(Lower(w));
        Lower(w)->selectAll();
        EXPECT_EQ(box->currentText(), "3");
        for (const char* bad : {"8", "0", "abc"}) {
            Enter(box, bad);
            EXPECT_EQ(box->currentText(), "3") << bad;
        }
        EXPECT_FALSE(Lower(w)->IsModified());
        Enter(box, "4");
        EXPECT_EQ(box->currentText(), "4");
        // A choice from the list, on part of the text: the box then shows
        // nothing for the mixed selection.
        QTextCursor c = Lower(w)->textCursor();
        c.setPosition(0);
        c.setPosition(4, QTextCursor::KeepAnchor);
        Lower(w)->setTextCursor(c);
        box->activated(6);
        Lower(w)->selectAll();
        EXPECT_EQ(box->currentText(), "");
        EXPECT_TRUE(box->isEnabled());
        Press(w, "Save");
    }));
    EXPECT_EQ(Stored("FileStructure", "Description", 7),
              "<p><font size=\"7\">Full</font><font size=\"4\"> text</font></p>");
}

// Buttons and boxes act on the pane the user was last in, also while a box
// has the focus.
TEST_F(EditorTest, ButtonsActOnTheLastActivePane) {
    EXPECT_TRUE(Run(7, 0, [](frmEditHTML& w) {
        Click(Upper(w));
        Upper(w)->selectAll();
        w.findChild<QComboBox*>("FontCombo")->setFocus();
        Press(w, "Italic");
        Click(Lower(w));
        Lower(w)->selectAll();
        Press(w, "Center");
        // A typed name applies as typed, also one the list does not hold.
        Enter(w.findChild<QComboBox*>("FontCombo"), "Georgia");
        Press(w, "Save");
    }));
    EXPECT_EQ(Stored("FileStructure", "ShortDescription", 7), "<p><i>Short </i><b><i>text</i></b></p>");
    EXPECT_EQ(Stored("FileStructure", "Description", 7),
              "<p align=\"center\"><font face=\"Georgia\">Full text</font></p>");
}

// The toolbar shows the format at the cursor: on, off or mixed.
TEST_F(EditorTest, ButtonsAndBoxesFollowTheFormatAtTheCursor) {
    EXPECT_FALSE(Run(7, 0, [](frmEditHTML& w) {
        EditPane* pane = Upper(w);
        Click(pane);
        QAction* bold = w.findChild<QAction*>("Bold");
        auto* font = w.findChild<QComboBox*>("FontCombo");
        QTextCursor c = pane->textCursor();
        c.setPosition(8);  // inside "text"
        pane->setTextCursor(c);
        EXPECT_TRUE(bold->isChecked());
        c.setPosition(2);
        pane->setTextCursor(c);
        EXPECT_FALSE(bold->isChecked());
        EXPECT_TRUE(w.findChild<QAction*>("Leftjustify")->isChecked());
        EXPECT_FALSE(w.findChild<QAction*>("Outdent")->isEnabled());
        pane->selectAll();
        EXPECT_FALSE(bold->isChecked());
        EXPECT_TRUE(bold->isEnabled());
        EXPECT_EQ(font->currentText(), "Arial");
        Press(w, "Indent");
        EXPECT_TRUE(w.findChild<QAction*>("Outdent")->isEnabled());
        Press(w, "Numbers");
        EXPECT_TRUE(w.findChild<QAction*>("Numbers")->isChecked());
        EXPECT_FALSE(w.findChild<QAction*>("Bullets")->isChecked());
        EXPECT_TRUE(w.findChild<QAction*>("Save")->isEnabled());
        w.findChild<QAction*>("Save")->setEnabled(true);
        QMetaObject::invokeMethod(
            &w, [&w] { w.done(QDialog::Rejected); }, Qt::QueuedConnection);
    }));
}

// Any change marks the pane changed, through its document.
TEST_F(EditorTest, EveryKindOfChangeMarksThePane) {
    dialogtest::App();
    const std::vector<std::pair<const char*, std::function<void(EditPane&)>>> changes = {
        {"typing", [](EditPane& p) { Type(&p, "a"); }},
        {"delete", [](EditPane& p) { Key(&p, Qt::Key_Delete); }},
        {"paste",
         [](EditPane& p) {
             QApplication::clipboard()->setText("pasted");
             p.paste();
         }},
        {"bold",
         [](EditPane& p) {
             p.selectAll();
             p.ExecCommand(editcmd::kBold);
         }},
        {"colour",
         [](EditPane& p) {
             p.selectAll();
             p.ExecCommand(editcmd::kSetForeColor, "#FF0000");
         }},
        {"font",
         [](EditPane& p) {
             p.selectAll();
             p.ExecCommand(editcmd::kSetFontName, "Tahoma");
         }},
        {"size",
         [](EditPane& p) {
             p.selectAll();
             p.ExecCommand(editcmd::kSetFontSize, 6);
         }},
        {"list", [](EditPane& p) { p.ExecCommand(editcmd::kUnorderedList); }},
        {"indent", [](EditPane& p) { p.ExecCommand(editcmd::kIndent); }},
        {"right", [](EditPane& p) { p.ExecCommand(editcmd::kJustifyRight); }},
    };
    for (const auto& [name, change] : changes) {
        EditPane pane;
        pane.SetBodyHtml(kStoredFull);
        pane.moveCursor(QTextCursor::Start);
        EXPECT_FALSE(pane.IsModified()) << name;
        change(pane);
        EXPECT_TRUE(pane.IsModified()) << name;
    }
}

// The stored form of a pane: a clean body fragment that reads back the same.
TEST_F(EditorTest, PaneTextIsACleanBodyFragmentThatReadsBackTheSame) {
    const struct {
        const char* html;
        const char* body;
    } cases[] = {
        {"", ""},
        {"<p>&nbsp;</p>", ""},
        {"<div>a  b </div>", "<div>a b&nbsp;</div>"},  // loaded blanks collapse as in a browser
        {"<div>a&nbsp;&nbsp;b&nbsp;</div>", "<div>a&nbsp;&nbsp;b&nbsp;</div>"},
        {"<P>Old <B>bold</B> &amp; &lt;tag&gt;</P>", "<p>Old <b>bold</b> &amp; &lt;tag&gt;</p>"},
        {"<font size=5 color=#ff0000 face=Verdana>r</font>",
         "<div><font face=\"Verdana\" size=\"5\" color=\"#FF0000\">r</font></div>"},
        {"<ol><li>one</li><li>two</li></ol><ul><li>dot</li></ul>",
         "<ol><li>one</li><li>two</li></ol><ul><li>dot</li></ul>"},
        {"<div align=center>c</div><div align=right>r</div>",
         "<div align=\"center\">c</div><div align=\"right\">r</div>"},
        {"<div style=\"margin-left:40px\">i</div>", "<div style=\"margin-left:40px\">i</div>"},
        {"<div>line<br>next</div>", "<div>line<br>next</div>"},
        {"<div><i><u>iu</u></i></div>", "<div><i><u>iu</u></i></div>"},
        {"<div><a href=\"x.htm?a=1&amp;b=&quot;2&quot;\">link</a></div>",
         "<div><a href=\"x.htm?a=1&amp;b=&quot;2&quot;\">link</a></div>"},
        // A table keeps its rows, cells, spans and look.
        {"<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"50%\"><tr><th "
         "colspan=\"2\">Head</th></tr>"
         "<tr><td>a <b>b</b></td><td rowspan=\"2\" valign=\"middle\">c</td></tr><tr><td>d</td></tr></table>",
         "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"50%\"><tr><td colspan=\"2\"><div "
         "align=\"center\"><b>Head</b></div></td></tr><tr><td><div>a <b>b</b></div></td><td rowspan=\"2\" "
         "valign=\"middle\"><div>c</div></td></tr><tr><td><div>d</div></td></tr></table>"},
        {"<div>before</div><table><tr><td>x</td></tr></table><table><tr><td><ul><li>y</li></ul></td></tr></"
         "table>"
         "<div>after</div>",
         "<div>before</div><table cellspacing=\"2\"><tr><td><div>x</div></td></tr></table>"
         "<table cellspacing=\"2\"><tr><td><ul><li>y</li></ul></td></tr></table><div>after</div>"},
        // A picture keeps its alternative text, also one of a page on this
        // computer (a picture pasted from it).
        {"<div>a <img src=\"file:///home/me/site/images/x.gif\" alt=\"The &quot;logo&quot; &amp; more\"> "
         "b <img src=\"pics/a.gif\"></div>",
         "<div>a <img src=\"file:///home/me/site/images/x.gif\" alt=\"The &quot;logo&quot; &amp; more\"> b "
         "<img src=\"pics/a.gif\"></div>"},
        // A page's break opportunities in a long word, pasted from the page.
        {"<div>AAAA<wbr>BBBB<wbr/>CC</div>", "<div>AAAABBBBCC</div>"},
        // Markup the pane does not hold is not written back; script never.
        {"<div onclick=\"evil()\"><script>evil()</script><a href=\" JavaScript:evil()\">x</a></div>",
         "<div>x</div>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EditPane pane;
        pane.SetBodyHtml(QString::fromUtf8(c.html));
        EXPECT_EQ(pane.BodyHtml().toStdString(), c.body);
        EditPane again;
        again.SetBodyHtml(pane.BodyHtml());
        EXPECT_EQ(again.BodyHtml().toStdString(), pane.BodyHtml().toStdString());
        // What the pane stores passes the pages' filter unchanged.
        EXPECT_EQ(html::SanitizeDescription(c.body), c.body);
    }
    // So do the pane's other formats.
    for (const char* more :
         {"<div><s>s</s><sup>2</sup><sub>x</sub><strike>t</strike></div>",
          "<ol type=a><li>a</li></ol><ol type=I><li>i</li></ol><ul type=square><li>s</li></ul>"
          "<ul type=circle><li>c</li></ul>",
          "<p align=justify style=\"margin-left:80px\"><a href=\"mailto:me@example.com\">m</a> "
          "<a href=\"https://example.com/\"><font color=green>g</font></a> <img src=\"pics/a.gif\"></p>",
          "<blockquote><p>quoted</p></blockquote><ul><li>one<ul><li>nested</li></ul></li></ul>",
          "<font face=\"Times New Roman\" size=1>small</font><font size=7><b><i><u>big</u></i></b></font>"}) {
        SCOPED_TRACE(more);
        EditPane pane;
        pane.SetBodyHtml(QString::fromUtf8(more));
        const std::string body = pane.BodyHtml().toStdString();
        EXPECT_NE(body.find('<'), std::string::npos);
        EXPECT_EQ(html::SanitizeDescription(body), body);
    }
    // Typed blanks that a browser would drop are kept.
    EditPane typed;
    Type(&typed, " a  b ");
    EXPECT_EQ(typed.BodyHtml().toStdString(), "<div>&nbsp;a &nbsp;b&nbsp;</div>");
}

// The main window's side of a page's edit link, recorded: it opens the editor
// as the main window does.
class RecordingHost : public pages::IPageHost {
public:
    explicit RecordingHost(const store::Project& project) : project_(project) {}
    std::vector<std::string> calls;
    bool EditDescription(long lKey, long lEditType) override {
        calls.push_back("edit " + std::to_string(lKey) + " " + std::to_string(lEditType));
        return frmEditHTML::Launch(project_, lKey, lEditType);
    }
    bool ShowNodeByKey(const std::string& sKey) override {
        calls.push_back("select " + sKey);
        return true;
    }
    void NewProject() override { calls.push_back("new"); }
    void OpenProject() override { calls.push_back("open"); }
    void RedrawPage() override { calls.push_back("redraw"); }

private:
    store::Project project_;
};

// An edit link on a page opens the editor; after a save the page is drawn
// again and shows the new text, after a cancel it is left alone.
TEST_F(EditorTest, AnEditFromAPageRedrawsThePageAfterASaveOnly) {
    {
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        cn.Execute("INSERT INTO [Sites] ([PKID], [SiteIdentifier]) VALUES (1, 'Shop')");
        cn.Execute("INSERT INTO [FileExt] ([SiteID], [FileExt], [AnalyzeAsType]) VALUES (1, 'ASP', 1)");
        cn.Execute(
            "UPDATE [FileStructure] SET [SiteID]=1, [ParentID]=1, [IsFolder]=0, [FolderLevel]=1, "
            "[FileExt]='ASP', [AnalyzeAsType]=1, [RelationalURL]='' WHERE [PKID]=7");
    }
    RecordingHost host(project);

    WhenShown([](frmEditHTML& w) {
        Lower(w)->selectAll();
        Type(Lower(w), "Checks the login");
        Lower(w)->selectAll();
        Press(w, "Bold");
        Press(w, "Save");
    });
    pages::ResolveAction("FDPAGEID7", host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"edit 7 1", "redraw"}));
    {
        db::Connection cn;
        cn.OpenFile(project.DatabasePath());
        pages::RenderContext ctx;
        ctx.sTemplatesDir = ZV_SOURCE_DIR "/templates";
        ctx.lSiteID = project.SiteID();
        const pages::RenderResult page = pages::RenderNode(cn, "SITEID7", ctx);
        ASSERT_EQ(page.status, pages::RenderStatus::Ok);
        EXPECT_NE(page.sHtml.find("<b>Checks the login</b>"), std::string::npos);
    }

    host.calls.clear();
    WhenShown([this](frmEditHTML& w) {
        Type(Upper(w), "unsaved ");
        messages.answer = zv::MsgResult::No;
        Key(&w, Qt::Key_Escape);
    });
    pages::ResolveAction("SDPAGEID7", host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"edit 7 0"}));
    EXPECT_EQ(Stored("FileStructure", "ShortDescription", 7), kStoredShort);

    host.calls.clear();
    WhenShown([](frmEditHTML& w) { w.close(); });
    pages::ResolveAction("PARAMID5", host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"edit 5 4"}));
}

}  // namespace
