// The project dialogs: new project, properties, file types and options, each
// driven as a user would, on a real project.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "app/mainwindow/dialogs/dialogparts.h"
#include "app/mainwindow/dialogs/frmCreateNewProject.h"
#include "app/mainwindow/dialogs/frmFileTypes.h"
#include "app/mainwindow/dialogs/frmOptions.h"
#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/sitetreemodel.h"
#include "app/store/modOptions.h"
#include "picker/zvadvanceddialog.h"
#include "tests/mainwindow/wintestenv.h"

namespace {

using wintest::OnModal;
using wintest::TreeModelOf;
using wintest::WindowTest;

QLineEdit* Field(QWidget& dlg, const char* name) {
    return dlg.findChild<QLineEdit*>(name);
}
void Click(QWidget& dlg, const char* name) {
    dlg.findChild<QPushButton*>(name)->click();
}

void Fill(QWidget& dlg, const QString& name, const QString& docs, const QString& root) {
    Field(dlg, "txtNameOfProject")->setText(name);
    Field(dlg, "txtDocumentationFolder")->setText(docs);
    Field(dlg, "txtRootLocation")->setText(root);
}

// File > New of a project "Another" into `docs`: the dialog's questions are
// recorded and each answered by `answer` (told how many came before it);
// `afterOk` acts on the dialog once its OK was clicked.
std::vector<zv::Message> NewProjectAsking(frmMain& w, const std::string& docs, const std::string& site,
                                          const std::function<zv::MsgResult(size_t)>& answer,
                                          const std::function<void(frmCreateNewProject&)>& afterOk) {
    std::vector<zv::Message> asked;
    OnModal<frmCreateNewProject>([&](frmCreateNewProject& dlg) {
        Fill(dlg, "Another", QString::fromStdString(docs), QString::fromStdString(site));
        dlg.SetAsker([&](const zv::Message& m) {
            asked.push_back(m);
            return answer(asked.size() - 1);
        });
        Click(dlg, "cmdNav0");
        afterOk(dlg);
    });
    w.mnuNew_Click();
    return asked;
}

// ---- new project and properties -------------------------------------------------

TEST_F(WindowTest, ProjectChecksStopAtTheFirstFailureWithItsMessageAndFocus) {
    const QString folder = QString::fromStdString(docs.Path());
    const QString file = QString::fromStdString(site.Path() + "notes.txt");
    const QString missing = QString::fromStdString(site.Path() + "nowhere");
    struct Case {
        QString name, docs, root;
        const char* title;
        const char* focus;
    };
    const Case cases[] = {
        {"", "", "", "Missing Projectname!", "txtNameOfProject"},
        {"   ", folder, folder, "Missing Projectname!", "txtNameOfProject"},
        {"\\Site", folder, folder, "Invalid Projectname!", "txtNameOfProject"},
        {"Mine\\\\Yours", folder, folder, "Invalid Projectname!", "txtNameOfProject"},
        {"Site\\", folder, folder, "Invalid Projectname!", "txtNameOfProject"},
        {"Mine\\Yours", "", folder, "Missing Documentationfolder!", "txtDocumentationFolder"},
        {"Site", "  ", folder, "Missing Documentationfolder!", "txtDocumentationFolder"},
        {"Site", file, folder, "Folder Does Not Exist!", "txtDocumentationFolder"},
        {"Site", folder, "", "Missing Website!", "txtRootLocation"},
        {"Site", folder, missing, "Folder Does Not Exist!", "txtRootLocation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        messages.messages.clear();
        frmCreateNewProject dlg;
        dlg.show();
        Fill(dlg, c.name, c.docs, c.root);
        Click(dlg, "cmdNav0");
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, c.title);
        EXPECT_EQ(messages.messages[0].icon, zv::MsgIcon::Information);
        EXPECT_EQ(dlg.focusWidget(), Field(dlg, c.focus));
        EXPECT_TRUE(dlg.isVisible());
    }
    messages.messages.clear();
    frmCreateNewProject dlg;
    dlg.show();
    Fill(dlg, "", file, "");
    Click(dlg, "cmdNav0");
    EXPECT_EQ(messages.messages[0].text, "Please enter a name for this project.");
    Fill(dlg, "Site", file, "");
    Click(dlg, "cmdNav0");
    EXPECT_EQ(messages.messages[1].text,
              "The path to the folder which you wish to contain your documentation does not exist!\n\n"
              "This folder must exist.\n\nPlease create the folder, or select an existing one.");
    // A cancelled folder picker empties its own field only.
    Field(dlg, "txtRootLocation")->setText(folder);
    dlg.findChild<ZVAdvancedDialog*>("ZVAdvancedDialog1")->SetDialogHook([](QDialog& d) {
        QTimer::singleShot(0, &d, [&d] { d.reject(); });
    });
    Click(dlg, "cmdBrowse0");
    EXPECT_EQ(Field(dlg, "txtDocumentationFolder")->text(), "");
    EXPECT_EQ(Field(dlg, "txtRootLocation")->text(), folder);
    EXPECT_EQ(Field(dlg, "txtNameOfProject")->maxLength(), 255);
}

// The project list in the registry keys projects by name, "\" separating
// keys: a leading, a doubled or a trailing "\" cannot be recorded, or is
// recorded over another project, so the dialog refuses those; one "\" inside
// a name is a key below another, and both projects keep their own.
TEST_F(WindowTest, OnlyANameWhoseBackslashLosesItsRegistryKeyIsRefused) {
    using modDBFunctions::SaveProjectSetting;
    EXPECT_ANY_THROW(SaveProjectSetting(wintest::kBaseKey + "\\Site", "data", "/a/Qmark.qmk"));
    EXPECT_ANY_THROW(SaveProjectSetting(wintest::kBaseKey + "Mine\\\\Yours", "data", "/a/Qmark.qmk"));
    SaveProjectSetting(wintest::kBaseKey + "Site", "data", "/site/Qmark.qmk");
    SaveProjectSetting(wintest::kBaseKey + "Site\\", "data", "/other/Qmark.qmk");
    EXPECT_EQ(Registry(wintest::kBaseKey + "Site", "data"), "/other/Qmark.qmk");  // "Site" lost its project

    // "Mine" and "Mine\Yours" side by side: each opens as the last project.
    zvtest::TempDir mineDocs;
    const std::string mine = MakeProject("Mine", &mineDocs);
    const std::string yours = MakeProject("Mine\\Yours");
    EXPECT_EQ(Registry(wintest::kBaseKey + "Mine", "data"), mine);
    EXPECT_EQ(Registry(wintest::kBaseKey + "Mine\\Yours", "data"), yours);
    {
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
        EXPECT_EQ(w.Project().DatabasePath(), yours);
        EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Mine\\Yours]");
        ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(mine)));
    }
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.Project().DatabasePath(), mine);
    EXPECT_EQ(Registry(wintest::kBaseKey + "Mine\\Yours", "data"), yours);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

// The documentation folder may not lie inside the site nor hold it: both
// dialogs refuse it before anything is written (Properties, where the
// documentation folder is the project file's own, when the site's folder is
// changed to hold it).
TEST_F(WindowTest, BothDialogsRefuseADocumentationFolderInsideTheSite) {
    const std::string project = MakeProject();
    const std::string before = zvtest::ReadFile(project);
    site.Mkdir("doc");
    std::filesystem::create_directory_symlink(site.Path() + "doc", docs.Path() + "intosite");
    const QString refused[] = {QString::fromStdString(site.Path() + "doc"), QString::fromStdString(site.Path()),
                               QString::fromStdString(docs.Path() + "intosite/")};
    const QString root = QString::fromStdString(site.Path());
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    messages.messages.clear();
    for (const QString& folder : refused) {
        SCOPED_TRACE(folder.toStdString());
        bool stayedOpen = false;
        OnModal<frmCreateNewProject>([&](frmCreateNewProject& dlg) {
            Fill(dlg, "Inside", folder, root);
            Click(dlg, "cmdNav0");
            stayedOpen = dlg.isVisible() && dlg.focusWidget() == Field(dlg, "txtDocumentationFolder");
            Click(dlg, "cmdNav1");
        });
        w.mnuNew_Click();
        EXPECT_TRUE(stayedOpen);
    }
    // The site's folder changed in Properties to the project's folder, or to
    // one that holds it.
    const std::string above = std::filesystem::path(docs.Path()).parent_path().parent_path().string();
    const QString holding[] = {QString::fromStdString(docs.Path()), QString::fromStdString(above)};
    for (const QString& folder : holding) {
        SCOPED_TRACE(folder.toStdString());
        bool stayedOpen = false;
        OnModal<frmProperties>([&](frmProperties& dlg) {
            Field(dlg, "txtRootLocation")->setText(folder);
            Click(dlg, "cmdNav0");
            stayedOpen = dlg.isVisible() && dlg.focusWidget() == Field(dlg, "txtRootLocation");
            Click(dlg, "cmdNav1");
        });
        w.mnuProperties_Click();
        EXPECT_TRUE(stayedOpen);
    }
    ASSERT_EQ(messages.messages.size(), std::size(refused) + std::size(holding));
    for (const zv::Message& m : messages.messages) {
        EXPECT_EQ(m.caption, "Folder Inside Website!");
        EXPECT_EQ(m.icon, zv::MsgIcon::Information);
    }
    EXPECT_FALSE(std::filesystem::exists(site.Path() + "Qmark.qmk"));
    EXPECT_FALSE(std::filesystem::exists(site.Path() + "doc/Qmark.qmk"));
    EXPECT_EQ(w.Project().DatabasePath(), project);
    EXPECT_EQ(zvtest::ReadFile(project), before);
}

TEST_F(WindowTest, NewProjectIntoAFolderWithAProjectAsksAndOpensThatOneUntouched) {
    const std::string project = MakeProject("Existing");
    const auto size = std::filesystem::file_size(project);
    const auto written = std::filesystem::last_write_time(project);

    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    const std::vector<zv::Message> asked = NewProjectAsking(
        w, docs.Path(), site.Path(),
        [](size_t before) { return before == 0 ? zv::MsgResult::No : zv::MsgResult::Yes; },
        [](frmCreateNewProject& dlg) {
            EXPECT_TRUE(dlg.isVisible());  // No: back to the dialog
            Click(dlg, "cmdNav0");
        });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].icon, zv::MsgIcon::Question);
    EXPECT_EQ(asked[0].buttons, zv::MsgButtons::YesNo);
    EXPECT_NE(asked[0].text.find(project), std::string::npos);
    EXPECT_EQ(w.Project().DatabasePath(), project);
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Existing]");
    EXPECT_EQ(std::filesystem::file_size(project), size);
    EXPECT_EQ(std::filesystem::last_write_time(project), written);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Sites"), 1);
    EXPECT_TRUE(messages.messages.empty());
}

// An empty file of the project's name is no project: said so, nothing to
// open, and the dialog stays for another folder.
TEST_F(WindowTest, NewProjectIntoAFolderWithAnEmptyFileSaysItIsNoProject) {
    const std::string empty = docs.Write("Qmark.qmk", "");
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    const std::vector<zv::Message> asked = NewProjectAsking(
        w, docs.Path(), site.Path(), [](size_t) { return zv::MsgResult::Ok; },
        [](frmCreateNewProject& dlg) {
            EXPECT_TRUE(dlg.isVisible());
            dlg.reject();
        });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("an empty file of the project's name, which is no project"),
              std::string::npos)
        << asked[0].text;
    EXPECT_EQ(asked[0].text.find("holds a project"), std::string::npos) << asked[0].text;
    EXPECT_EQ(asked[0].buttons, zv::MsgButtons::Ok);
    EXPECT_TRUE(w.NoSite());
    EXPECT_EQ(zvtest::ReadFile(empty), "");
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WindowTest, NewProjectFromTheDialogEndsWithItsTreeShown) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    ASSERT_TRUE(w.NoSite());
    OnModal<frmCreateNewProject>([&](frmCreateNewProject& dlg) {
        Fill(dlg, "  New One ", QString::fromStdString(docs.Path()), QString::fromStdString(site.Path()));
        Click(dlg, "cmdNav0");
    });
    wintest::FinishScanDialog(true);
    w.mnuNew_Click();
    EXPECT_FALSE(w.NoSite());
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [New One]");
    EXPECT_EQ(w.Project().DatabasePath(), docs.Path() + "Qmark.qmk");
    const QString first = w.FirstNodeKey();
    EXPECT_TRUE(first.startsWith("SITEID"));
    EXPECT_EQ(TreeModelOf(w)->FindKey(first).data().toString(), "New One");
    EXPECT_EQ(w.SelectedKey(), first);
    EXPECT_TRUE(w.IsExpanded(first));
    // Its page comes through the click's delay.
    EXPECT_EQ(w.PendingNodeKey(), first);
    // The delay is 300 ms; a busy machine may take longer to fire it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ShownPageKey() == first; }, 20000));
    EXPECT_TRUE(w.findChild<QTreeView*>("trvSites")->isVisibleTo(&w));
    EXPECT_TRUE(w.Command("mnuProperties")->isEnabled());
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

TEST_F(WindowTest, ANewProjectWhoseScanFailsLeavesTheOpenProjectCurrent) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const long siteID = w.Project().SiteID();
    zvtest::TempDir otherDocs;
    wintest::FinishScanDialog(true);
    w.CreateNewProject("Other", QString::fromStdString(otherDocs.Path()),
                       QString::fromStdString(site.Path() + "vanished/"));
    EXPECT_FALSE(messages.messages.empty());  // the scan said why
    EXPECT_EQ(w.Project().DatabasePath(), project);
    EXPECT_EQ(w.Project().SiteID(), siteID);
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Fixture Site]");
    EXPECT_EQ(Registry(wintest::kBaseKey, "Last Project"), "Fixture Site");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The note Properties gives below the documentation folder of a project
// file that does not lie in the folder it records.
std::string RecordedFolderNote(const std::string& recorded) {
    return "The project records \"" + recorded +
           "\" as its documentation folder; nothing is written there: the documentation goes beside the "
           "project file.";
}

// A project file copied into another folder and opened there: Properties
// shows the copy's folder as the documentation folder and says that the
// folder the project records is not written to; saving keeps the folder the
// scan recorded (the runs' place is tested with their dialogs). A project
// whose documentation folder an earlier build's Properties set elsewhere,
// without moving the file, is told the same: that folder is recorded, it
// was never made there.
TEST_F(WindowTest, ACopiedProjectsPropertiesSayItsDocumentationGoesBesideTheCopy) {
    const std::string project = MakeProject();
    zvtest::TempDir other;
    const std::string copy = other.Path() + "Qmark.qmk";
    std::filesystem::copy_file(project, copy);
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(copy)));
    QString shownDocs, note;
    bool noteShown = false;
    OnModal<frmProperties>([&](frmProperties& dlg) {
        shownDocs = Field(dlg, "txtDocumentationFolder")->text();
        auto* label = dlg.findChild<QLabel*>("lblDocumentationNote");
        note = label->text();
        noteShown = label->isVisibleTo(&dlg);
        Field(dlg, "txtNameOfProject")->setText("Copy");
        Click(dlg, "cmdNav0");
    });
    w.mnuProperties_Click();
    EXPECT_EQ(shownDocs.toStdString(), other.Path());
    EXPECT_TRUE(noteShown);
    EXPECT_TRUE(
        note.contains("the website is written into its HTML folder and the Word document into its "
                      "Word folder"))
        << note.toStdString();
    EXPECT_TRUE(note.endsWith(QString::fromStdString("\n\n" + RecordedFolderNote(docs.Path()))))
        << note.toStdString();
    db::Connection cn;
    w.Project().Open(cn);
    auto rs = cn.OpenRecordset("SELECT SiteIdentifier, DocumentationFolder FROM Sites WHERE PKID=?",
                               {w.Project().SiteID()});
    EXPECT_EQ(rs.Field(0).AsText(), "Copy");
    EXPECT_EQ(rs.Field(1).AsText(), docs.Path());
    rs.Close();
    cn.Close();
    // The project file the copy was taken from lies in the folder its scan
    // recorded: its Properties add no word of a folder elsewhere.
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(project)));
    OnModal<frmProperties>([&](frmProperties& dlg) {
        note = dlg.findChild<QLabel*>("lblDocumentationNote")->text();
        Click(dlg, "cmdNav1");
    });
    w.mnuProperties_Click();
    EXPECT_FALSE(note.contains("as its documentation folder")) << note.toStdString();
    // Its recorded folder set elsewhere, as an earlier build's Properties set it.
    const zvtest::TempDir earlier;
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(copy)));  // the window lets go of it meanwhile
    {
        db::Connection set;
        made.Open(set);
        set.Execute("UPDATE Sites SET DocumentationFolder=? WHERE PKID=?", {earlier.Path(), made.SiteID()});
    }
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(project)));
    OnModal<frmProperties>([&](frmProperties& dlg) {
        shownDocs = Field(dlg, "txtDocumentationFolder")->text();
        note = dlg.findChild<QLabel*>("lblDocumentationNote")->text();
        Click(dlg, "cmdNav1");
    });
    w.mnuProperties_Click();
    EXPECT_EQ(shownDocs.toStdString(), docs.Path());
    EXPECT_TRUE(note.endsWith(QString::fromStdString("\n\n" + RecordedFolderNote(earlier.Path()))))
        << note.toStdString();
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WindowTest, PropertiesStoreTheValuesIntactInTheCurrentScanAndTheWindowFollowsAtTheNextOpen) {
    const std::string project = MakeProject();
    std::string sDocs = docs.Path(), sRoot = site.Path();
    store::NullProgress progress;
    ASSERT_TRUE(modScanRun::RescanProject(progress, made, "Fixture Site", sDocs, sRoot, {}));
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const long current = w.Project().SiteID();
    const QString selected = w.SelectedKey(), shown = w.ShownPageKey();
    ASSERT_FALSE(shown.isEmpty());

    QString loadedName, loadedDocs;
    bool docsFixed = false;
    OnModal<frmProperties>([&](frmProperties& dlg) {
        loadedName = Field(dlg, "txtNameOfProject")->text();
        loadedDocs = Field(dlg, "txtDocumentationFolder")->text();
        // The documentation goes beside the project file: moving the file
        // moves it, the field does not.
        docsFixed = Field(dlg, "txtDocumentationFolder")->isReadOnly() &&
                    !dlg.findChild<QPushButton*>("cmdBrowse0")->isEnabled();
        Field(dlg, "txtNameOfProject")->setText("O'Hara");
        Click(dlg, "cmdNav0");
    });
    w.mnuProperties_Click();
    EXPECT_EQ(loadedName, "Fixture Site");
    EXPECT_EQ(loadedDocs.toStdString(), docs.Path());
    EXPECT_TRUE(docsFixed);

    db::Connection cn;
    w.Project().Open(cn);
    auto rs = cn.OpenRecordset(
        "SELECT PKID, SiteIdentifier, DocumentationFolder, SiteFolder FROM Sites ORDER BY PKID");
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Field(1).AsText(), "Fixture Site");  // the earlier scan keeps its values
    rs.MoveNext();
    ASSERT_EQ(rs.Field(0).AsLong(), current);
    EXPECT_EQ(rs.Field(1).AsText(), "O'Hara");
    EXPECT_EQ(rs.Field(2).AsText(), docs.Path());
    EXPECT_EQ(rs.Field(3).AsText(), site.Path());
    rs.Close();
    auto roots =
        cn.OpenRecordset("SELECT SiteID, FileName FROM FileStructure WHERE ParentID = 0 ORDER BY SiteID");
    EXPECT_EQ(roots.Field(1).AsText(), "Fixture Site");
    roots.MoveNext();
    EXPECT_EQ(roots.Field(1).AsText(), "O'Hara");

    cn.Close();

    // The window is left as it was: caption, tree, selection, page, registry.
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Fixture Site]");
    EXPECT_EQ(TreeModelOf(w)->index(0, 0).data().toString(), "Fixture Site");
    EXPECT_EQ(w.SelectedKey(), selected);
    EXPECT_EQ(w.ShownPageKey(), shown);
    EXPECT_FALSE(w.ClickTimerActive());
    EXPECT_EQ(Registry(wintest::kBaseKey, "Last Project"), "Fixture Site");
    EXPECT_EQ(Registry(wintest::kBaseKey + "Fixture Site", "data"), project);
    // The next open takes the new name everywhere.
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [O'Hara]");
    EXPECT_EQ(TreeModelOf(w)->index(0, 0).data().toString(), "O'Hara");
    EXPECT_EQ(Registry(wintest::kBaseKey, "Last Project"), "O'Hara");
    EXPECT_EQ(Registry(wintest::kBaseKey + "O'Hara", "data"), project);
    EXPECT_TRUE(messages.messages.empty());
}

// ---- file types -----------------------------------------------------------------

TEST_F(WindowTest, FileTypesChangeOnlyWhenATypeChangesAndTheTreeFollows) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const long siteID = w.Project().SiteID();

    // Nothing changed: OK gives false, also after choosing the same type.
    OnModal<frmTypes>([](frmTypes& dlg) { Click(dlg, "cmdFunc1"); });
    bool sawBlank = false;
    OnModal<frmFileTypes>([&](frmFileTypes& dlg) {
        auto* list = dlg.findChild<QTreeWidget*>("lvwFileTypes");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            sawBlank |= list->topLevelItem(i)->text(0) == "(Blank)";
            if (list->topLevelItem(i)->text(0) == "ASP") list->setCurrentItem(list->topLevelItem(i));
        }
        dlg.Command2_Click();
        Click(dlg, "cmdFunc");
    });
    EXPECT_FALSE(frmFileTypes::Launch(&w, w.Project()));
    EXPECT_TRUE(sawBlank);

    // Excluding the type of the selected file: FileExt, the tree and the
    // selection (the first node) follow.
    const long notes =
        long(Scalar("SELECT PKID FROM FileStructure WHERE FileName = 'notes.txt' AND SiteID = ?", {siteID}));
    const QString notesKey = QStringLiteral("SITEID%1").arg(notes);
    ASSERT_TRUE(w.SelectNodeByKey(notesKey));
    QString prompt, analyzedAs;
    OnModal<frmTypes>([&](frmTypes& dlg) {
        prompt = dlg.findChild<QLabel*>("Label1")->text();
        auto* list = dlg.findChild<QTreeWidget*>("lvwTypes");
        list->setCurrentItem(list->topLevelItem(0));  // "Excluded"
        Click(dlg, "cmdFunc1");
    });
    OnModal<frmFileTypes>([&](frmFileTypes& dlg) {
        auto* list = dlg.findChild<QTreeWidget*>("lvwFileTypes");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == "TXT") list->setCurrentItem(list->topLevelItem(i));
        dlg.Command2_Click();
        analyzedAs =
            list->currentItem() ? list->currentItem()->text(0) + "=" + list->currentItem()->text(1) : "";
        Click(dlg, "cmdFunc");
    });
    w.mnuAnalyzefilesAs_Click();
    EXPECT_EQ(prompt, "Click the file type you want to use when analyzing *.txt files.");
    EXPECT_EQ(analyzedAs, "TXT=Excluded");
    EXPECT_EQ(Scalar("SELECT AnalyzeAsType FROM FileExt WHERE FileExt = 'TXT' AND SiteID = ?", {siteID}), -1);
    EXPECT_FALSE(TreeModelOf(w)->FindKey(notesKey).isValid());
    EXPECT_EQ(w.SelectedKey(), w.FirstNodeKey());
    EXPECT_TRUE(w.IsExpanded(w.FirstNodeKey()));
    EXPECT_EQ(w.PendingNodeKey(), w.FirstNodeKey());
    EXPECT_TRUE(messages.messages.empty());
}

// The dialogs' fields select their text on entry and drop the blanks around
// it on leaving. A field destroyed while it has the focus gets a focus-out
// from its destructor, once it is no line edit any more: the field's filter
// leaves that alone (run under UndefinedBehaviorSanitizer, a cast of it to
// a line edit is reported).
TEST_F(WindowTest, AFieldSelectsOnEntryTrimsOnLeavingAndIsLeftAloneWhileDestroyed) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* first = dialogparts::ProjectField(&window, QStringLiteral("first"));
    QLineEdit* second = dialogparts::ProjectField(&window, QStringLiteral("second"));
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    QTest::keyClicks(first, "  The name ");
    second->setText("/a/path");
    second->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }));
    EXPECT_EQ(first->text(), "The name");
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->selectedText() == "/a/path"; }));
    // The second field goes while it has the focus; the first stays as it is.
    delete second;
    QTest::qWait(50);
    EXPECT_EQ(first->text(), "The name");
    EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 1);
}

// ---- options ---------------------------------------------------------------------

// The footer box tells what a footer holds as soon as the text goes beyond
// it, naming the tags and their nesting for markup, and says nothing once
// it is back within; OK stores the whole text as typed (the runs cut it).
TEST_F(WindowTest, TheFooterBoxTellsWhatAFooterHoldsOnceTheTextGoesBeyondIt) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const QString within = QString(4090, QLatin1Char('f'));
    QString nested;
    for (int i = 0; i < 10; ++i) nested += "<ul><li>";
    nested += "deep";
    OnModal<frmOptions>([&](frmOptions& d) {
        d.SetVisible(1);
        auto* box = d.findChild<QPlainTextEdit*>("txtFooterText");
        auto* bound = d.findChild<QLabel*>("lblFooterBound");
        ASSERT_TRUE(box && bound);
        box->setFocus();
        box->insertPlainText(within);
        EXPECT_FALSE(bound->isVisible());
        QTest::keyClicks(box, "12345678");  // two bytes past 4096
        EXPECT_TRUE(bound->isVisible());
        EXPECT_EQ(bound->text().toStdString(),
                  "A footer holds at most 4 KB (4096 bytes). This one has 2 bytes more: every page and "
                  "section leaves them out.");
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_FALSE(bound->isVisible());
        box->setPlainText(nested);
        EXPECT_TRUE(bound->isVisible());
        EXPECT_NE(bound->text().indexOf("4 KB (4096 bytes) and 256 tags, nested at most 8 deep."), -1)
            << bound->text().toStdString();
        EXPECT_NE(bound->text().indexOf("tags nested deeper"), -1) << bound->text().toStdString();
        box->setPlainText(within + "\u00e9\u00e9\u00e9\u00e9");  // eight bytes in four characters
        EXPECT_NE(bound->text().indexOf("2 bytes more"), -1) << bound->text().toStdString();
        Click(d, "cmdFunc0");
    });
    EXPECT_TRUE(frmOptions::Launch(&w, w.Project()));
    EXPECT_EQ(modOptions::GetExtendedOption(w.Project(), "DocumentationFooterText"),
              (within + "\u00e9\u00e9\u00e9\u00e9").toStdString());
}

TEST_F(WindowTest, OptionsOKSavesAfterAnyChangeLoadingAShownHelpPaneIncluded) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    w.show();
    // What the store holds is changed behind the open dialog: a save puts the
    // dialog's values back, no save leaves it.
    auto behind = [&w] { modOptions::SetExtendedOption(w.Project(), "DocumentationFooterText", "behind"); };
    auto footer = [](frmOptions& d) { return d.findChild<QPlainTextEdit*>("txtFooterText"); };
    struct Case {
        const char* name;
        std::function<void(frmOptions&)> act;
        bool saved;
        std::string help, footer;  // the stored values afterwards
    };
    const Case cases[] = {
        {"never saved, untouched, OK",
         [&](frmOptions& d) {
             EXPECT_TRUE(d.findChild<QCheckBox*>("chkShowHelpPane")->isChecked());
             EXPECT_TRUE(footer(d)->toPlainText().isEmpty());
             Click(d, "cmdFunc0");
         },
         true, "TRUE", ""},
        {"typed footer, Cancel",
         [&](frmOptions& d) {
             QTest::keyClicks(footer(d), "Typed");
             Click(d, "cmdFunc1");
         },
         false, "TRUE", ""},
        {"pasted footer, OK",
         [&](frmOptions& d) {
             footer(d)->insertPlainText("(c) Pasted footer");
             Click(d, "cmdFunc0");
         },
         true, "TRUE", "(c) Pasted footer"},
        {"help pane shown, untouched, OK",
         [&](frmOptions& d) {
             behind();
             Click(d, "cmdFunc0");
         },
         true, "TRUE", "(c) Pasted footer"},
        {"help pane off, close box",
         [&](frmOptions& d) {
             d.findChild<QCheckBox*>("chkShowHelpPane")->setChecked(false);
             d.reject();
         },
         false, "TRUE", "(c) Pasted footer"},
        {"help pane off, OK",
         [&](frmOptions& d) {
             d.findChild<QCheckBox*>("chkShowHelpPane")->setChecked(false);
             Click(d, "cmdFunc0");
         },
         true, "FALSE", "(c) Pasted footer"},
        {"help pane hidden, untouched, OK",
         [&](frmOptions& d) {
             EXPECT_FALSE(d.findChild<QCheckBox*>("chkShowHelpPane")->isChecked());
             behind();
             Click(d, "cmdFunc0");
         },
         false, "FALSE", "behind"},
        {"help pane hidden, a key that changes nothing, OK",
         [&](frmOptions& d) {
             QTest::keyClick(footer(d), Qt::Key_End);
             Click(d, "cmdFunc0");
         },
         true, "FALSE", "behind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnModal<frmOptions>(c.act);
        EXPECT_EQ(frmOptions::Launch(&w, w.Project()), c.saved);
        EXPECT_EQ(modOptions::GetOption(w.Project(), "ShowHelpPane"), c.help);
        EXPECT_EQ(modOptions::GetExtendedOption(w.Project(), "DocumentationFooterText"), c.footer);
    }
    // Through the command: the help pane goes at once; tabs show their page.
    modOptions::SetOption(w.Project(), "ShowHelpPane", "TRUE");
    ASSERT_TRUE(w.findChild<QWidget*>("picDescription")->isVisible());
    OnModal<frmOptions>([](frmOptions& d) {
        auto* tabs = d.findChild<QTabWidget*>("TabStrip1");
        EXPECT_EQ(tabs->currentIndex(), 0);
        d.SetVisible(1);
        EXPECT_TRUE(d.findChild<QWidget*>("picFrame1")->isVisible());
        EXPECT_FALSE(d.findChild<QWidget*>("picFrame0")->isVisible());
        d.findChild<QCheckBox*>("chkShowHelpPane")->setChecked(false);
        Click(d, "cmdFunc0");
    });
    w.mnuOptions_Click();
    EXPECT_FALSE(w.findChild<QWidget*>("picDescription")->isVisible());
    EXPECT_EQ(modOptions::GetOption(w.Project(), "ShowHelpPane"), "FALSE");
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
