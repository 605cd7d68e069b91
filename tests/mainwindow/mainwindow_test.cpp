// The main window on a real project: start-up, opening, the two states, the
// project tree, the delayed page of a click, rescans and window placement.
#include <sys/stat.h>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <regex>
#include <set>

#include "app/mainwindow/dialogs/frmSplash.h"
#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/sitetreemodel.h"
#include "app/mainwindow/widgets/busywaitbox.h"
#include "app/mainwindow/widgets/modForms.h"
#include "app/mainwindow/widgets/shellopen.h"
#include "app/pages/descriptions.h"
#include "app/scanner/references.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/elements/sitenodes.h"
#include "controls/widgets/zvsplitter.h"
#include "tests/mainwindow/busywaittestenv.h"
#include "tests/mainwindow/wintestenv.h"
#include "tests/support/childprocess.h"
#include "tests/support/damagedpages.h"
#include "tests/support/damagedprojects.h"
#include "tests/support/heldproject.h"
#include "tests/support/testsupport.h"

namespace {

using wintest::TreeModelOf;
using wintest::WindowTest;

// Every node as "key|text|picture|parent key", in tree order.
std::vector<std::string> Dump(const sitetree::SiteNodes& n) {
    std::vector<std::string> out;
    std::function<void(int)> walk = [&](int parent) {
        for (int r = 0; r < n.ChildCount(parent); ++r) {
            const int c = n.Child(parent, r);
            out.push_back(n.Key(c) + "|" + n.Text(c) + "|" + n.Picture(c) + "|" +
                          (parent < 0 ? std::string() : n.Key(parent)));
            walk(c);
        }
    };
    walk(sitetree::SiteNodes::kNoParent);
    return out;
}

// The tree of the project's scan.
sitetree::SiteNodes ReadTree(const store::Project& project) {
    db::Connection cn;
    project.Open(cn);
    return sitetree::SiteNodes::Read(cn, project.SiteID());
}

std::vector<std::string> ChildTexts(const sitetree::SiteNodes& n, int parent) {
    std::vector<std::string> out;
    for (int r = 0; r < n.ChildCount(parent); ++r) out.push_back(n.Text(n.Child(parent, r)));
    return out;
}

// The window's delay between a click on a node and its page: the
// program's own timer.
QTimer* ClickTimer(frmMain& w) {
    return w.findChild<QTimer*>("timerTreeDelay");
}

// Waits until the page of a pending click has come, however long a busy
// machine makes the delay; returns at once when no click is pending.
void WaitForTheClicksPage(frmMain& w) {
    QTimer* timer = ClickTimer(w);
    ASSERT_NE(timer, nullptr);
    if (!timer->isActive()) return;
    QSignalSpy fired(timer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait(120000)) << "the click's delay never ended";
}

// The project of two scans damaged copies are made of: every element of
// the project `made` described, then its site rescanned.
void DescribeAndRescan(store::Project& made, std::string sDocs, std::string sRoot) {
    {
        db::Connection cn;
        made.Open(cn);
        zvtest::DescribeEveryRow(cn);
    }
    store::NullProgress progress;
    ASSERT_TRUE(modScanRun::RescanProject(progress, made, "Fixture Site", sDocs, sRoot, {}));
}

// ---- start-up -------------------------------------------------------------------

TEST_F(WindowTest, StartUpOpensTheCommandLineOrTheLastProjectOrRestsWithoutOne) {
    const std::string project = MakeProject();
    const std::string damaged =
        docs.Write("damaged/Qmark.qmk", std::string("SQLite format 3") + std::string(3000, 'x'));
    struct Case {
        const char* name;
        QString commandLine;
        std::string lastProjectPath;  // "" leaves the registry's project list empty
        bool opens;
        const char* message;  // the one message box, or nullptr
    };
    const Case cases[] = {
        {"valid command line", QString::fromStdString(project), "", true, nullptr},
        {"invalid command line", QString::fromStdString(site.Path() + "notes.txt"), "", false,
         "is not a valid Quillmark database."},
        {"valid last project", {}, project, true, nullptr},
        {"damaged last project", {}, damaged, false, nullptr},
        {"missing last project", {}, docs.Path() + "gone/Qmark.qmk", false, nullptr},
        {"no last project", {}, "", false, nullptr},
        // Quotes are part of the path: the file they name is not there.
        {"quoted command line", QString::fromStdString("\"" + project + "\""), "", false,
         "is not a valid Quillmark database."},
        // As earlier versions recorded a quoted command line.
        {"quoted last project", {}, "\"" + project + "\"", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVRegistry reg;
        reg.SaveSetting(HKEY_LOCAL_MACHINE, wintest::kBaseKey, "Last Project",
                        ZVVariant(c.lastProjectPath.empty() ? "" : "Fixture Site"));
        reg.SaveSetting(HKEY_LOCAL_MACHINE, wintest::kBaseKey + "Fixture Site", "data",
                        ZVVariant(c.lastProjectPath));
        messages.messages.clear();
        frmMain w;
        ASSERT_TRUE(w.Form_Load(c.commandLine));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(w.NoSite(), !c.opens);
        if (c.opens) {
            EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Fixture Site]");
            EXPECT_EQ(w.Project().DatabasePath(), project);
            EXPECT_EQ(Registry(wintest::kBaseKey + "Fixture Site", "data"), project) << "recorded without quotes";
            EXPECT_EQ(w.ShownPageKey(), w.FirstNodeKey());
            EXPECT_TRUE(w.Command("mnuRescan")->isEnabled());
        } else {
            EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark");
            EXPECT_TRUE(w.ShownPageKey().isEmpty());
            EXPECT_FALSE(w.Command("mnuRescan")->isEnabled());
        }
        if (c.message) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].caption, "Invalid Fileformat");
            EXPECT_EQ(messages.messages[0].icon, zv::MsgIcon::Critical);
            EXPECT_EQ(messages.messages[0].text, "The selected file: '" + c.commandLine.toStdString() +
                                                     "' is not a valid Quillmark database.");
        } else {
            EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
        }
    }
}

// A settings store that is damaged, cannot be written or is locked by
// another process costs the project list and the placements, never the
// project: the user is told once, in plain words (what is wrong and what the
// program does instead) in a box after the splash and in the error log, and
// sees no technical box; the program starts with the settings it can have.
// A named pipe, a folder or a link that loops in the store file's place is
// told the same way, kept aside, and never holds start-up up.
TEST_F(WindowTest, StartUpWithABrokenSettingsStoreSaysSoInWords) {
    namespace fs = std::filesystem;
    const std::string project = MakeProject();
    const std::string file = registry.Path() + "HKEY_LOCAL_MACHINE.zvreg";
    std::unique_ptr<zvtest::ChildProcess> holder;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* told;
        const char* keptAs;  // what is set aside, "" for nothing
    } cases[] = {
        {"cut off",
         [&] { registry.Write("HKEY_LOCAL_MACHINE.zvreg", "ZVREG 1\nK SOFTWARE\ngarbage without an end mark\n"); },
         "is damaged (", "HKEY_LOCAL_MACHINE.zvreg.damaged-"},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "is damaged (it is a named pipe, not a file)", "HKEY_LOCAL_MACHINE.zvreg.damaged-"},
        {"folder", [&] { fs::create_directories(file + "/x"); }, "is damaged (it is a folder, not a file)",
         "HKEY_LOCAL_MACHINE.zvreg.damaged-"},
        {"symbolic link in a loop", [&] { fs::create_symlink("HKEY_LOCAL_MACHINE.zvreg", file); },
         "is damaged (it is a symbolic link that leads round in a loop, not to a file); it was kept as",
         "HKEY_LOCAL_MACHINE.zvreg.damaged-"},
        // As a read-only folder is for any user but root: no file can be
        // made in it (here, because it lies below a file).
        {"folder that cannot be written",
         [&] { ::setenv("ZV_REGISTRY_DIR", (registry.Write("blocker", "a file") + "/store").c_str(), 1); },
         "cannot be written (Not a directory); the program goes on with the settings it has and does not "
         "save changes to them while it cannot.",
         ""},
        // Waited for about five seconds, once.
        {"lock held by another process",
         [&] {
             holder = std::make_unique<zvtest::ChildProcess>(
                 std::vector<std::string>{ZV_LOCK_HOLDER, registry.Path() + "HKEY_LOCAL_MACHINE"});
             ASSERT_EQ(holder->ReadLine(), "held");
         },
         "is locked by another process", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        for (const auto& e : fs::directory_iterator(registry.Path()))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) fs::remove_all(e.path());
        c.make();
        messages.messages.clear();
        {
            frmMain w;
            ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
            EXPECT_FALSE(w.NoSite()) << "the project opens all the same";
            w.close();  // and its placement is saved, or not
        }
        ASSERT_EQ(messages.messages.size(), 1u) << messages.messages.back().text;
        const std::string& text = messages.messages[0].text;
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        // Words alone in the box; the log keeps the number.
        EXPECT_EQ(text.find("1015"), std::string::npos) << text;
        EXPECT_EQ(messages.messages[0].caption, "Settings");
        EXPECT_NE(zvtest::ReadFile(modMain::GetErrorLogFileName())
                      .find("ZVRegistry, SettingsStore: 1015 - " + text),
                  std::string::npos);
        bool kept = false;
        for (const auto& e : fs::directory_iterator(registry.Path()))
            kept = kept || (*c.keptAs && e.path().filename().string().rfind(c.keptAs, 0) == 0);
        EXPECT_EQ(kept, *c.keptAs != 0);
        ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);
        holder.reset();
    }
}

#ifdef ZV_SCANBENCH
// One writer per project: a project another program has open is not opened
// (told with an information icon), at start-up or over another project; the
// one this window opens is its own, so another program's rescan or page run
// is refused and an edit made afterwards lands in the newest scan, where it
// stays.
TEST_F(WindowTest, AProjectOpenInAnotherProgramIsNotOpenedAndTheOpenOneIsThisWindowsAlone) {
    const std::string project = MakeProject();
    zvtest::TempDir otherDocs;
    const std::string other = MakeProject("Other Site", &otherDocs);
    frmMain w;
    auto toldInUse = [&](const std::string& path, pid_t holder) {
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, "Project in Use");
        EXPECT_EQ(messages.messages[0].icon, zv::MsgIcon::Information);
        EXPECT_EQ(messages.messages[0].text.rfind("The project '" + path +
                                                      "' is open in another Zorvik Quillmark window or run "
                                                      "(process " +
                                                      std::to_string(holder) + ").",
                                                  0),
                  0u)
            << messages.messages[0].text;
        messages.messages.clear();
    };
    {
        zvtest::ChildProcess holder({ZV_LOCK_HOLDER, project});
        ASSERT_EQ(holder.ReadLine(), "held");
        ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
        EXPECT_TRUE(w.NoSite());
        EXPECT_FALSE(w.Project().IsOpen());
        toldInUse(project, holder.Pid());

        ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(other)));
        EXPECT_FALSE(w.OpenProjectFile(QString::fromStdString(project)));
        EXPECT_EQ(w.Project().DatabasePath(), other);
        EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Other Site]");
        toldInUse(project, holder.Pid());
    }
    // The other program has gone: the project opens, and is this window's
    // alone from now on; the project it had before is free again.
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_TRUE(messages.messages.empty());
    {
        zvtest::ChildProcess second({ZV_LOCK_HOLDER, project});
        EXPECT_EQ(second.ReadLine().rfind("refused The project '" + project + "' is open in another", 0), 0u);
        zvtest::ChildProcess previous({ZV_LOCK_HOLDER, other});
        EXPECT_EQ(previous.ReadLine(), "held");
    }
    const long scan = w.Project().SiteID();
    // Another program's rescan, or page run (opening may revise the file),
    // is refused.
    std::vector<std::vector<std::string>> others = {{ZV_SCANBENCH, "--rescan", docs.Path()}};
#ifdef ZV_PAGEBENCH
    others.push_back({ZV_PAGEBENCH, docs.Path()});
#endif
    for (const std::vector<std::string>& other : others) {
        zvtest::ChildProcess run(other);
        const std::string said = run.ReadAll();
        EXPECT_EQ(run.ExitCode(), 3) << said;
        EXPECT_NE(said.find("is open in another"), std::string::npos) << said;
    }

    const long root =
        long(Scalar("SELECT PKID FROM FileStructure WHERE SiteID = ? AND FolderLevel = 0", {scan}));
    {
        db::Connection cn;
        w.Project().Open(cn);
        pages::SaveDescriptions(cn, 0, root, {std::string("kept short"), std::string("<P>kept</P>")});
    }
    EXPECT_EQ(Scalar("SELECT Max(PKID) FROM Sites"), scan) << "the edited scan is the newest";
    EXPECT_EQ(Scalar("SELECT Count(*) FROM FileStructure WHERE ShortDescription = 'kept short'"), 1);
    EXPECT_EQ(Scalar("SELECT SiteID FROM FileStructure WHERE ShortDescription = 'kept short'"), scan);
}
#endif

// File > New: the new project's file is this window's from the moment it
// exists. Another program that reaches it during the scan through a hard
// link in another folder is refused and told which process holds it; so is
// one once the first page is shown.
TEST_F(WindowTest, ANewProjectsFileIsThisWindowsFromItsFirstMomentThroughEveryLink) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    zvtest::TempDir newDocs, links;
    const std::string project = newDocs.Path() + "Qmark.qmk";
    const std::string made = project + ".new-" + std::to_string(::getpid());
    const std::string hard = links.Path() + "Linked.qmk";
    std::string said;
    // The scan yields to the window at every file: the other program tries
    // the first time the file is there.
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        std::error_code ec;
        if (!said.empty() || !std::filesystem::exists(made, ec)) return;
        std::filesystem::create_hard_link(made, hard);
        zvtest::ChildProcess other({ZV_LOCK_HOLDER, hard});
        said = other.ReadLine();
    });
    during.start(0);
    wintest::FinishScanDialog(true);
    w.CreateNewProject("Linked", QString::fromStdString(newDocs.Path()), QString::fromStdString(site.Path()));
    during.stop();
    EXPECT_EQ(said.rfind("refused The project '" + hard +
                             "' is open in another Zorvik Quillmark window or run (process " +
                             std::to_string(::getpid()) + ").",
                         0),
              0u)
        << said;
    ASSERT_FALSE(w.NoSite());
    EXPECT_EQ(w.Project().DatabasePath(), project);
    EXPECT_TRUE(std::filesystem::equivalent(hard, project));
    // The first page comes through the click's delay, later on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ShownPageKey() == w.FirstNodeKey(); }, 20000));
    for (const std::string& path : {hard, project}) {
        zvtest::ChildProcess other({ZV_LOCK_HOLDER, path});
        EXPECT_EQ(other.ReadLine().rfind("refused The project '" + path + "' is open in another", 0), 0u)
            << path;
    }
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

// The open project's file replaced by a copy moved over it (a backup put
// back), or removed: the window still holds the lock file beside it, and
// knows it for its own. File > Open opens the copy and File > New makes a
// new project there, each letting go of the project before; another program
// is refused the new one and told it is this window's.
TEST_F(WindowTest, TheOpenProjectsFileReplacedOrRemovedIsStillThisWindowsToOpenOrMakeAnew) {
    namespace fs = std::filesystem;
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    zvtest::TempDir links;
    const std::string earlier = links.Path() + "Earlier.qmk";
    auto refusedAsThisWindows = [&](const std::string& path) {
        zvtest::ChildProcess other({ZV_LOCK_HOLDER, path});
        EXPECT_EQ(other.ReadLine().rfind("refused The project '" + path +
                                             "' is open in another Zorvik Quillmark window or run (process " +
                                             std::to_string(::getpid()) + ")",
                                         0),
                  0u)
            << path;
    };
    auto letGo = [&] {
        zvtest::ChildProcess other({ZV_LOCK_HOLDER, earlier});
        EXPECT_EQ(other.ReadLine(), "held") << "the file before is let go";
    };

    fs::create_hard_link(project, earlier);
    fs::copy_file(project, docs.Path() + "b");
    fs::rename(docs.Path() + "b", project);
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
    EXPECT_TRUE(w.Project().HoldsFile(project));
    EXPECT_EQ(w.ShownPageKey(), w.FirstNodeKey());
    refusedAsThisWindows(project);
    letGo();

    fs::remove(earlier);
    fs::create_hard_link(project, earlier);
    fs::remove(project);
    wintest::FinishScanDialog(true);
    w.CreateNewProject("Made Again", QString::fromStdString(docs.Path()),
                       QString::fromStdString(site.Path()));
    EXPECT_TRUE(messages.messages.empty())
        << messages.messages.front().caption << ": " << messages.messages.front().text;
    ASSERT_FALSE(w.NoSite());
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Made Again]");
    EXPECT_EQ(w.Project().DatabasePath(), project);
    EXPECT_TRUE(w.Project().HoldsFile(project));
    refusedAsThisWindows(project);
    letGo();
}

#if defined(ZV_ZVQUILL) && defined(ZV_LOCK_HOLDER)
// The program itself, beside another program that holds its project. A path
// in quotes, as a desktop launcher may pass it, names a file whose name holds
// the quotes: the lock and the database look for that same file, so nothing
// is opened unlocked; the program says the file is no project and records
// nothing. A path relative to the working folder is the same project as its
// full path, to the lock as to the settings; so is a symbolic or hard link to
// the project file.
TEST_F(WindowTest, TheProgramLocksTheFileItOpensHoweverItsPathIsWritten) {
    const std::string project = MakeProject();
    auto run = [&](const std::string& arg) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZV_QUIT_AFTER_STARTUP", "1");
        env.insert("ZV_REGISTRY_DIR", QString::fromStdString(registry.Path()));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(docs.Path()));
        program.start(QStringLiteral(ZV_ZVQUILL), {QString::fromStdString(arg)});
        EXPECT_TRUE(program.waitForFinished(60000)) << arg;
        EXPECT_EQ(program.exitCode(), 0) << arg;
        return program.readAllStandardError().toStdString();
    };
    const std::string quoted = "\"" + project + "\"";
    const std::string notAProject =
        "Invalid Fileformat: The selected file: '" + quoted + "' is not a valid Quillmark database.";
    ZVRegistry().DeleteSetting(HKEY_LOCAL_MACHINE, wintest::kBaseKey + "Fixture Site", "data");
    {
        zvtest::ChildProcess holder({ZV_LOCK_HOLDER, project});
        ASSERT_EQ(holder.ReadLine(), "held");
        std::string said = run(quoted);
        EXPECT_NE(said.find(notAProject), std::string::npos) << said;
        EXPECT_EQ(said.find("Project in Use"), std::string::npos) << said;
        said = run(modDBFunctions::kProjectFileName);
        EXPECT_NE(said.find("Project in Use: The project '" + project +
                            "' is open in another Zorvik Quillmark window or run (process " +
                            std::to_string(holder.Pid()) + ")."),
                  std::string::npos)
            << said;
    }
    // Every link to the project file reaches its one lock: the program
    // opened through a link while another holds the real path, and the
    // other way round.
    zvtest::TempDir links;
    const std::string symbolic = links.Path() + "Linked.qmk", hard = links.Path() + "Hard.qmk",
                      sameFolder = docs.Path() + "Same.qmk";
    std::filesystem::create_symlink(project, symbolic);
    std::filesystem::create_hard_link(project, hard);
    std::filesystem::create_hard_link(project, sameFolder);
    for (const std::string& link : {symbolic, hard, sameFolder}) {
        SCOPED_TRACE(link);
        for (const auto& [held, opened] : {std::pair{project, link}, std::pair{link, project}}) {
            zvtest::ChildProcess holder({ZV_LOCK_HOLDER, held});
            ASSERT_EQ(holder.ReadLine(), "held");
            const std::string said = run(opened);
            EXPECT_NE(said.find("Project in Use: The project '" + opened +
                                "' is open in another Zorvik Quillmark window or run (process " +
                                std::to_string(holder.Pid()) + ")."),
                      std::string::npos)
                << said;
        }
    }
    // A path refused as no project leaves no lock file beside it.
    for (const std::string& refused : {project + " ", site.Path() + "notes.txt"}) {
        const std::string said = run(refused);
        EXPECT_NE(said.find("Invalid Fileformat"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(store::ProjectLock::LockFileOf(refused))) << refused;
    }

    // The holder gone, the quoted path is still no project; the plain one
    // opens and is recorded as the full path.
    std::string said = run(quoted);
    EXPECT_NE(said.find(notAProject), std::string::npos) << said;
    EXPECT_EQ(Registry(wintest::kBaseKey + "Fixture Site", "data"), "");
    said = run(modDBFunctions::kProjectFileName);
    EXPECT_EQ(said.find("Invalid Fileformat"), std::string::npos) << said;
    EXPECT_EQ(Registry(wintest::kBaseKey + "Fixture Site", "data"), project);
    EXPECT_EQ(Registry(wintest::kBaseKey, "Last Project"), "Fixture Site");
}
#endif

// A damaged project opened in the window: told once, in words without a
// number, and what can open opens at its complete scan. A file refused as
// no project leaves no lock file.
TEST_F(WindowTest, ADamagedProjectIsToldOnceInWordsAndOpensWhatItCan) {
    MakeProject();
    for (const zvtest::DamagedProject& d : zvtest::DamagedProjects()) {
        SCOPED_TRACE(d.what);
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
        zvtest::TempDir copy;
        const std::string path = zvtest::MakeDamagedCopy(made.DatabasePath(), copy.Path(), d);
        messages.messages.clear();
        EXPECT_EQ(w.OpenProjectFile(QString::fromStdString(path)), d.opens);
        EXPECT_EQ(w.NoSite(), !d.opens);
        if (d.opens) {
            EXPECT_EQ(w.Project().DatabasePath(), path);
            EXPECT_EQ(w.Project().SiteID(), made.SiteID() + d.moved);
            EXPECT_EQ(w.ShownPageKey(), w.FirstNodeKey());
        }
        ASSERT_EQ(messages.messages.size(), *d.told ? 1u : 0u);
        if (*d.told) {
            const std::string& text = messages.messages[0].text;
            EXPECT_NE(text.find(d.told), std::string::npos) << text;
            EXPECT_EQ(text.find(" - "), std::string::npos) << text;
        }
    }
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    const std::string empty = docs.Write("empty/Qmark.qmk", "");
    messages.messages.clear();
    EXPECT_FALSE(w.OpenProjectFile(QString::fromStdString(empty)));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Invalid Fileformat");
    EXPECT_FALSE(std::filesystem::exists(store::ProjectLock::LockFileOf(empty)));
    // A link to another program's file, beside that program's lock file: the
    // lock file keeps its content.
    const std::string gemfile = docs.Write("victim/Gemfile", "source 'https://rubygems.org'\n");
    const std::string theirs = docs.Write("victim/Gemfile.lock", "GEM\n  specs:\n");
    const std::string linked = docs.Mkdir("linked") + "Qmark.qmk";
    std::filesystem::create_symlink(gemfile, linked);
    messages.messages.clear();
    EXPECT_FALSE(w.OpenProjectFile(QString::fromStdString(linked)));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Invalid Fileformat");
    EXPECT_EQ(zvtest::ReadFile(theirs), "GEM\n  specs:\n");
}

// A project another program holds (an exclusive write transaction) while
// the window opens it: held for longer than a read waits, one box says that
// program is writing the project, nothing is called damaged or invalid, the
// project is not opened and its file is as it was; held for less, the open
// waits and shows the tree.
TEST_F(WindowTest, AProjectAnotherProgramIsWritingIsToldAsSuchOrWaitedFor) {
    MakeProject();
    // A copy: the window opens the project it made as its last one.
    zvtest::TempDir copy;
    const std::string path = copy.Path() + "Qmark.qmk";
    std::filesystem::copy_file(made.DatabasePath(), path);
    const std::string before = zvtest::ReadFile(path);
    for (const bool longer : {true, false}) {
        SCOPED_TRACE(longer ? "held longer than the wait" : "held shorter than the wait");
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
        ASSERT_NE(w.Project().DatabasePath(), path);
        messages.messages.clear();
        const bool opened = zvtest::WhileProjectHeld(ZV_OUTSIDE_WRITER, path, longer, [&] {
            return w.OpenProjectFile(QString::fromStdString(path));
        });
        if (longer) {
            EXPECT_FALSE(opened);
            EXPECT_NE(w.Project().DatabasePath(), path);
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].caption, "Project Busy");
            const std::string& text = messages.messages[0].text;
            EXPECT_NE(text.find("another program is writing the project file '" + path + "'"),
                      std::string::npos)
                << text;
            for (const char* untrue : {"is damaged", "not a valid", "could not be read"})
                EXPECT_EQ(text.find(untrue), std::string::npos) << text;
            EXPECT_FALSE(std::filesystem::exists(store::ProjectLock::LockFileOf(path)));
        } else {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
            EXPECT_EQ(w.Project().DatabasePath(), path);
            EXPECT_EQ(w.Project().SiteID(), made.SiteID());
            EXPECT_EQ(w.ShownPageKey(), w.FirstNodeKey());
        }
        EXPECT_TRUE(zvtest::ReadFile(path) == before) << "the project is as it was";
    }
}

// The window's box while another program holds the project file, on each
// road a user takes: within about a second of waiting it comes up, names
// the program, the window behind it paints, and stopping ends the wait at
// once; a wait stopped or run out is told in one box of words with what
// was kept, and one let go does what was asked.
class WindowWaits : public WindowTest {
protected:
    BusyWaitBox& BoxOf(frmMain& w) {
        auto* box = w.findChild<BusyWaitBox*>("frmBusyWait");
        EXPECT_NE(box, nullptr);
        return *box;
    }
    // The one box a wait that did not end well left, in `expected`'s words.
    void ExpectToldOnce(const std::string& expected) {
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, "Project Busy");
        EXPECT_EQ(messages.messages[0].text.rfind(expected, 0), 0u) << messages.messages[0].text;
        for (const char* untrue : {"is damaged", "not a valid", "could not be read from", "does not exist"})
            EXPECT_EQ(messages.messages[0].text.find(untrue), std::string::npos) << messages.messages[0].text;
    }
    static constexpr busytest::AtTheBox kEvery[] = {busytest::AtTheBox::Stop, busytest::AtTheBox::LetGo,
                                                    busytest::AtTheBox::WaitItOut};
};

TEST_F(WindowWaits, ForAPage) {
    const std::string path = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    for (const busytest::AtTheBox at : kEvery) {
        SCOPED_TRACE(busytest::Name(at));
        const QString before = w.ShownPageKey();
        ASSERT_FALSE(before.isEmpty());
        SiteTreeModel* model = TreeModelOf(w);
        ASSERT_NE(model, nullptr);
        const QModelIndex root = model->index(0, 0);
        ASSERT_GT(model->rowCount(root), 0);
        const QString other = model->index(0, 0, root).data(SiteTreeModel::KeyRole).toString();
        ASSERT_FALSE(other.isEmpty());
        messages.messages.clear();
        const busytest::SeenWait seen = busytest::WhileHeld(ZV_OUTSIDE_WRITER, path, at, w, BoxOf(w), [&] {
            ASSERT_TRUE(w.ShowNodeByKey(other.toStdString()));
            WaitForTheClicksPage(w);
        });
        busytest::ExpectShown(seen, path, at);
        if (at == busytest::AtTheBox::LetGo) {
            EXPECT_EQ(w.ShownPageKey(), other);
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
        } else {
            EXPECT_EQ(w.ShownPageKey(), before);
            ExpectToldOnce("The page of the element you chose is not shown: " + busytest::Words(path, at) +
                           ". The page shown before stays;");
        }
        // Back to the first page for the next case.
        w.ShowNodeByKey(w.FirstNodeKey().toStdString());
        WaitForTheClicksPage(w);
    }
}

TEST_F(WindowWaits, ForAnOpen) {
    MakeProject();
    for (const busytest::AtTheBox at : kEvery) {
        SCOPED_TRACE(busytest::Name(at));
        // A copy of its own: the window opens the project it made as its last one.
        zvtest::TempDir copy;
        const std::string path = copy.Path() + "Qmark.qmk";
        std::filesystem::copy_file(made.DatabasePath(), path);
        const std::string before = zvtest::ReadFile(path);
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
        w.show();
        ASSERT_NE(w.Project().DatabasePath(), path);
        messages.messages.clear();
        bool opened = false;
        const busytest::SeenWait seen = busytest::WhileHeld(ZV_OUTSIDE_WRITER, path, at, w, BoxOf(w), [&] {
            opened = w.OpenProjectFile(QString::fromStdString(path));
        });
        busytest::ExpectShown(seen, path, at);
        if (at == busytest::AtTheBox::LetGo) {
            EXPECT_TRUE(opened);
            EXPECT_EQ(w.Project().DatabasePath(), path);
            EXPECT_EQ(w.ShownPageKey(), w.FirstNodeKey());
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
        } else {
            EXPECT_FALSE(opened);
            EXPECT_NE(w.Project().DatabasePath(), path);
            ExpectToldOnce("The project '" + path + "' is not opened: " + busytest::Words(path, at) +
                           ". Nothing in it was found damaged, and the file is as it was;");
            EXPECT_FALSE(std::filesystem::exists(store::ProjectLock::LockFileOf(path)));
        }
        EXPECT_TRUE(zvtest::ReadFile(path) == before) << "the project is as it was";
    }
}

TEST_F(WindowWaits, ForTheWebsite) {
    const std::string path = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& url, const std::function<void()>&) { opened.push_back(url); });
    for (const busytest::AtTheBox at : kEvery) {
        SCOPED_TRACE(busytest::Name(at));
        std::filesystem::remove_all(docs.Path() + "HTML");
        opened.clear();
        messages.messages.clear();
        const QString page = w.ShownPageKey();
        // OK is clicked once the run let its dialog close.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* ok = dialog ? dialog->findChild<QPushButton*>("cmdFunc") : nullptr;
            if (ok && ok->isEnabled()) ok->click();
        });
        closer.start(100);
        // The command as the menu and the toolbar give it.
        const busytest::SeenWait seen = busytest::WhileHeld(
            ZV_OUTSIDE_WRITER, path, at, w, BoxOf(w), [&] { w.Command("mnuCreateWebSite")->trigger(); });
        closer.stop();
        busytest::ExpectShown(seen, path, at);
        if (at == busytest::AtTheBox::LetGo) {
            EXPECT_EQ(opened.size(), 1u);
            // (The test's program folder lacks some of the site's pictures.)
            for (const zv::Message& m : messages.messages)
                EXPECT_EQ(m.text.find("another program"), std::string::npos) << m.text;
            WaitForTheClicksPage(w);
            continue;
        }
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(std::filesystem::exists(docs.Path() + "HTML/default.htm"));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text.rfind(
                      "3045 - The documentation was stopped: " + busytest::Words(path, at) +
                          " (database is locked). No row of the project was found "
                          "damaged, and the project is as it was.",
                      0),
                  0u)
            << messages.messages[0].text;
        // The page stays: reading it again would only wait again.
        EXPECT_FALSE(w.ClickTimerActive());
        EXPECT_EQ(w.ShownPageKey(), page);
    }
}

TEST_F(WindowWaits, ForARescan) {
    const std::string path = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    for (const busytest::AtTheBox at : kEvery) {
        SCOPED_TRACE(busytest::Name(at));
        const long scan = w.Project().SiteID();
        const long long scans = Scalar("SELECT Count(*) FROM Sites");
        messages.messages.clear();
        if (at == busytest::AtTheBox::LetGo) wintest::FinishScanDialog(true);
        const busytest::SeenWait seen = busytest::WhileHeld(ZV_OUTSIDE_WRITER, path, at, w, BoxOf(w),
                                                            [&] { w.Command("mnuRescan")->trigger(); });
        busytest::ExpectShown(seen, path, at);
        if (at == busytest::AtTheBox::LetGo) {
            EXPECT_GT(w.Project().SiteID(), scan);
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text;
        } else {
            EXPECT_EQ(w.Project().SiteID(), scan);
            EXPECT_EQ(Scalar("SELECT Count(*) FROM Sites"), scans);
            ExpectToldOnce("The rescan could not begin: " + busytest::Words(path, at) +
                           ". Nothing of the new scan was kept; the project is as it was.");
        }
        WaitForTheClicksPage(w);
    }
}

// A project that lost the list of its scans, or whose list of scans or
// folders and files cannot be read (flipped bytes in a page of the file), is
// told of in one box that names the file and says what is true (which scans
// cannot be shown, the file is left as it was), not in a box of mending
// followed by one of refusal, nor in the engine's bare words; the file is
// not opened, stays as it was, and no lock file is left beside it.
TEST_F(WindowTest, AProjectThatLostItsScansIsToldInOneTrueBox) {
    MakeProject();
    const std::string rest = " The file is left as it was: what it holds stays in it.";
    const std::string malformed = " cannot be read (database disk image is malformed), so ";
    struct Case {
        const char* what;
        const char* sql;    // a statement that damages the copy, or
        const char* table;  // a table whose first page's head is flipped
        std::string told;
    };
    const Case cases[] = {
        {"the Sites table gone", "DROP TABLE [Sites]", nullptr,
         "its table Sites is missing, so none of its scans can be shown and it is not opened." + rest},
        {"a damaged page of Sites", nullptr, "Sites",
         "its table Sites" + malformed + "none of its scans can be shown and it is not opened." + rest},
        {"a damaged page of FileStructure", nullptr, "FileStructure",
         "its table FileStructure" + malformed + "its scan " + std::to_string(made.SiteID()) +
             " cannot be shown and it is not opened." + rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
        zvtest::TempDir copy;
        const zvtest::DamagedProject d{c.what, c.sql ? c.sql : "SELECT 1", "", false};
        const std::string path = zvtest::MakeDamagedCopy(made.DatabasePath(), copy.Path(), d);
        if (c.table) {
            long page = 0, pageSize = 0;
            {
                db::Connection cn;
                cn.OpenFile(path);
                page = long(cn.OpenRecordset("SELECT rootpage FROM sqlite_master WHERE name=?", {c.table})
                                .Field(0)
                                .AsLong());
                pageSize = long(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
            }
            ASSERT_TRUE(zvtest::FlipPageHead(path, page, pageSize));
        }
        const std::string before = zvtest::ReadFile(path);
        messages.messages.clear();
        EXPECT_FALSE(w.OpenProjectFile(QString::fromStdString(path)));
        EXPECT_EQ(w.Project().DatabasePath(), made.DatabasePath());  // the one it had open
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, "Damaged Project");
        EXPECT_EQ(messages.messages[0].text, "The project file '" + path + "' is damaged: " + c.told);
        EXPECT_EQ(zvtest::ReadFile(path), before);
        EXPECT_FALSE(std::filesystem::exists(store::ProjectLock::LockFileOf(path)));
    }
}

// Every page of a project of two scans (scan, every element described,
// rescan) damaged in turn, with flipped and with random bytes, opened in the
// window: no box gives the engine's bare words, at most one box tells what
// is damaged (or what the tree leaves out), the file stays as it was, and a
// project not opened leaves no lock file. Only the file's schema, its list
// of scans or version, or a page of the newest scan's folders and files
// keep it from opening: a page of the older scan's rows never does.
TEST_F(WindowTest, EveryDamagedPageOfAProjectOfTwoScansOpensOrIsToldInOneBox) {
    MakeProject();
    DescribeAndRescan(made, docs.Path(), site.Path());
    const long newest = made.SiteID();
    std::set<std::int64_t> newestFiles;
    for (long long k = Scalar("SELECT Min(PKID) FROM FileStructure WHERE SiteID=?", {newest}),
                   last = Scalar("SELECT Max(PKID) FROM FileStructure WHERE SiteID=?", {newest});
         k <= last; ++k)
        newestFiles.insert(k);
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    zvtest::TempDir copies;
    int opened = 0;
    for (const zvtest::DamagedCopy& copy : zvtest::DamagedCopies(made.DatabasePath(), copies.Path())) {
        SCOPED_TRACE("page " + std::to_string(copy.page.page) + " of " + copy.page.object +
                     (copy.damage == zvtest::PageDamage::Flipped ? ", flipped" : ", random"));
        const std::string before = zvtest::ReadFile(copy.path);
        messages.messages.clear();
        const bool shown = w.OpenProjectFile(QString::fromStdString(copy.path));
        EXPECT_EQ(zvtest::ReadFile(copy.path), before);
        EXPECT_LE(messages.messages.size(), 1u);
        for (const zv::Message& m : messages.messages)
            EXPECT_FALSE(std::regex_search(m.text, std::regex("^-?[0-9]+ - "))) << m.text;
        if (shown) {
            ++opened;
            EXPECT_EQ(w.Project().SiteID(), newest);
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(store::ProjectLock::LockFileOf(copy.path)));
        bool ofNewest = false;
        for (const std::int64_t k : copy.page.keys) ofNewest = ofNewest || newestFiles.count(k);
        const std::string& o = copy.page.object;
        EXPECT_TRUE(o == "sqlite_master" || o == "Sites" || o == "Version" || (o == "FileStructure" && ofNewest))
            << (messages.messages.empty() ? std::string() : messages.messages[0].text);
    }
    EXPECT_GT(opened, 0);
}

#ifdef ZV_TREEBENCH
// Every page of a project of two scans damaged in turn, flipped and random,
// each copy opened as `zvquill PATH` opens it: a copy whose open leaves rows
// out gives, once, the box treebench gives for it, and its words name the
// kinds of the rows left out with the counts the log's lines give them;
// expanding the whole tree gives no other box. A copy that leaves nothing
// out gives none.
TEST_F(WindowTest, EveryCopyWhoseOpenLeavesRowsOutGivesTreebenchsBoxNamingTheirKinds) {
    // A page of many elements: described, each table's rows of a scan fill
    // several pages, so a page of the newest scan's rows lies below others.
    std::string many = "<%\r\n";
    for (int i = 0; i < 12; ++i)
        many += "Sub Step" + std::to_string(i) +
                "(sFrom, sTo)\r\nResponse.Redirect \"zeta/page.asp?s=" + std::to_string(i) +
                "\"\r\nEnd Sub\r\n";
    many += "%>\r\n<!--#include file=\"alpha.asp\"-->\r\n";
    for (int i = 0; i < 40; ++i) many += "<a href=\"default.htm?p=" + std::to_string(i) + "\">Page</a>\r\n";
    for (int i = 0; i < 8; ++i)
        many +=
            "<form name=\"frm" + std::to_string(i) + "\" action=\"alpha.asp\" method=\"post\"></form>\r\n";
    site.Write("many.asp", many);
    MakeProject();
    DescribeAndRescan(made, docs.Path(), site.Path());
    // "N row(s) of T left out of the tree because they ...": the count, the
    // table and the reason.
    const std::regex leftOut(
        "([0-9]+) row\\(s\\) of ([A-Za-z]+) left out of the tree because they ([a-z ']+)");
    // The box without the log's file, which a run at midnight names anew.
    auto words = [](const std::string& box) {
        return std::regex_replace(box, std::regex("the error log \"[^\"]*\""), "the error log");
    };
    const std::string logFile = modMain::GetErrorLogFileName();
    zvtest::TempDir copies;
    int leaving = 0, kinds = 0;
    std::map<std::string, int> byPage;  // the copies that leave rows out, by the kind of their page
    const std::vector<zvtest::DamagedCopy> damaged =
        zvtest::DamagedCopies(made.DatabasePath(), copies.Path());
    // The tables whose rows fill more than one page: a leaf of theirs lies below another page.
    std::set<std::string> deep;
    for (const zvtest::DamagedCopy& copy : damaged)
        if (copy.page.kind == zvtest::PageKind::Interior) deep.insert(copy.page.object);
    for (const zvtest::DamagedCopy& copy : damaged) {
        SCOPED_TRACE("page " + std::to_string(copy.page.page) + " of " + copy.page.object +
                     (copy.damage == zvtest::PageDamage::Flipped ? ", flipped" : ", random"));
        std::vector<std::smatch> lines;
        std::string log;
        std::vector<zv::Message> told;
        {
            messages.messages.clear();
            const std::size_t at = zvtest::ReadFile(logFile).size();
            frmMain w;
            ASSERT_TRUE(w.Form_Load(QString::fromStdString(copy.path)));
            if (w.NoSite()) continue;  // refused: told in one box of its own (the test above)
            w.findChild<QTreeView*>("trvSites")->expandAll();
            QApplication::processEvents();
            told = messages.messages;
            log = zvtest::ReadFile(logFile).substr(at);
        }  // the window lets go of the copy
        for (auto it = std::sregex_iterator(log.begin(), log.end(), leftOut); it != std::sregex_iterator();
             ++it)
            lines.push_back(*it);
        if (lines.empty()) {
            for (const zv::Message& m : told)
                EXPECT_EQ(m.text.find("not shown in the tree"), std::string::npos);
            continue;
        }
        ++leaving;
        ++byPage[copy.page.kind == zvtest::PageKind::Interior   ? "interior"
                 : copy.page.kind == zvtest::PageKind::Overflow ? "overflow"
                 : deep.count(copy.page.object)                 ? "leaf below another"
                                                                : "root leaf"];
        ASSERT_EQ(told.size(), 1u) << "the tree's log:\n" << log;
        const std::string& box = told[0].text;
        zvtest::ChildProcess bench({ZV_TREEBENCH, copy.path});
        const std::string said = "\n" + bench.ReadAll();
        EXPECT_EQ(bench.ExitCode(), 0) << said;
        // Its first box, as it prints one: a line of "Zorvik Quillmark: <text>".
        const std::string prefix = "\n" + std::string(zv::kProgramTitle) + ": ";
        const std::size_t first = said.find(prefix);
        ASSERT_NE(first, std::string::npos) << said;
        const std::size_t from = first + prefix.size();
        EXPECT_EQ(words(box), words(said.substr(from, said.find('\n', from) - from)));
        // Each table's rows by their kind, with their count, for each reason.
        for (const std::smatch& l : lines) {
            const std::string table = l[2].str();
            const long n = std::stol(l[1].str());
            if (table == "FileStructure") {
                EXPECT_TRUE(box.find(" file") != std::string::npos ||
                            box.find(" folder") != std::string::npos)
                    << box;
                continue;
            }
            const bool notRead = l[3].str().rfind("could not be read", 0) == 0;
            const std::string kind = sitetree::DocumentedRows::RowsInWords(table, n);
            EXPECT_NE(box.find(kind + (notRead ? " could not be read" : " because")), std::string::npos)
                << box << "\n"
                << l[0].str();
            ++kinds;
        }
    }
    std::cout << damaged.size() << " damaged copies, " << leaving << " opened leaving rows out";
    for (const auto& [what, n] : byPage) std::cout << "; " << what << ": " << n;
    std::cout << std::endl;
    // Leaves below another page among them, as on a real site's project.
    EXPECT_GT(byPage["leaf below another"], 5);
    EXPECT_GT(kinds, leaving);
}
#endif

// A described project whose only scan a damaged file marks unfinished
// opens in the window at that scan, every text there, and one box says what
// was found: the scan is kept for the descriptions it holds.
TEST_F(WindowTest, ADescribedProjectWhoseOnlyScanIsMarkedUnfinishedOpensWithEveryText) {
    MakeProject();
    const char* const tables[] = {"FileStructure", "FileHRefs", "FileProcedures", "FileIncludes"};
    for (const char* t : tables) Execute(std::string("UPDATE ") + t + " SET Description='D' || PKID");
    Execute("UPDATE Sites SET ScanComplete=0");
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    messages.messages.clear();
    ASSERT_TRUE(w.OpenProjectFile(QString::fromStdString(made.DatabasePath())));
    EXPECT_EQ(w.Project().SiteID(), made.SiteID());
    EXPECT_FALSE(w.NoSite());
    for (const char* t : tables) {
        EXPECT_GT(Scalar(std::string("SELECT Count(*) FROM ") + t), 0) << t;
        EXPECT_EQ(Scalar(std::string("SELECT Count(*) FROM ") + t + " WHERE Description<>'D' || PKID"), 0)
            << t;
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Unfinished Scan Kept");
    const long described =
        Scalar("SELECT Count(*) FROM FileStructure") + Scalar("SELECT Count(*) FROM FileHRefs") +
        Scalar("SELECT Count(*) FROM FileProcedures") + Scalar("SELECT Count(*) FROM FileIncludes");
    const std::string found =
        "is recorded as not ended, but the scan is no copy of a complete scan: it holds " +
        std::to_string(described) + " descriptions that no complete scan before it holds";
    EXPECT_NE(messages.messages[0].text.find(found), std::string::npos) << messages.messages[0].text;
}

TEST_F(WindowTest, OpeningAProjectWithTwoScansShowsTheNewestUnderItsNewName) {
    const std::string project = MakeProject();
    std::string sDocs = docs.Path(), sRoot = site.Path();
    store::NullProgress progress;
    ASSERT_TRUE(modScanRun::RescanProject(progress, made, "Fixture Site", sDocs, sRoot, {}));
    const long newest = made.SiteID();
    Execute("UPDATE Sites SET SiteIdentifier = 'Renamed' WHERE PKID = ?", {newest});

    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    w.SetOpenFileChooser([&](QWidget*) { return QString::fromStdString(project); });
    w.mnuOpen_Click();
    EXPECT_EQ(w.Project().SiteID(), newest);
    EXPECT_EQ(w.ProjectIdentifier(), "Renamed");
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Renamed]");
    EXPECT_EQ(Registry(wintest::kBaseKey, "Last Project"), "Renamed");
    EXPECT_EQ(Registry(wintest::kBaseKey + "Renamed", "data"), project);
    // The root of the newest scan, selected, expanded and shown at once.
    const long root =
        long(Scalar("SELECT PKID FROM FileStructure WHERE SiteID = ? AND FolderLevel = 0", {newest}));
    const QString rootKey = QStringLiteral("SITEID%1").arg(root);
    EXPECT_EQ(w.FirstNodeKey(), rootKey);
    EXPECT_EQ(w.SelectedKey(), rootKey);
    EXPECT_TRUE(w.IsExpanded(rootKey));
    EXPECT_EQ(w.ShownPageKey(), rootKey);
    EXPECT_FALSE(w.ClickTimerActive());
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

TEST_F(WindowTest, NoSiteSwitchesTreeSplitterCommandsAndButtonsBothWays) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    auto* tree = w.findChild<QTreeView*>("trvSites");
    auto* splitter = w.findChild<ZVSplitter*>("ZVSplitter1");
    ASSERT_TRUE(tree && splitter);
    const char* projectCommands[] = {"mnuCreateWebSite", "mnuWorddoc",    "mnuRescan",
                                     "mnuOptions",       "mnuProperties", "mnuAnalyzefilesAs"};
    const char* alwaysCommands[] = {"mnuNew",   "mnuOpen", "mnuExit", "mnuContents",
                                    "mnuVisit", "mnuMail", "mnuAbout"};
    for (bool noSite : {false, true}) {
        SCOPED_TRACE(noSite ? "no project" : "project");
        w.SetNoSite(noSite);
        EXPECT_EQ(tree->isVisible(), !noSite);
        EXPECT_EQ(splitter->isVisible(), !noSite);
        for (const char* name : projectCommands) EXPECT_EQ(w.Command(name)->isEnabled(), !noSite) << name;
        for (const char* name : alwaysCommands) EXPECT_TRUE(w.Command(name)->isEnabled()) << name;
        for (const char* key : {"Rescan", "New Website", "New Worddoc"})
            EXPECT_EQ(w.Button(key)->isEnabled(), !noSite);
        EXPECT_EQ(w.Button("Sep1")->isVisible(), !noSite);
        // Menu item and toolbar button are one action.
        EXPECT_EQ(w.Button("Rescan"), w.Command("mnuRescan"));
        EXPECT_EQ(w.Button("New Website"), w.Command("mnuCreateWebSite"));
    }
    EXPECT_EQ(w.Command("mnuExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(w.Command("mnuOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

// The splitter bar is drawn two pixels wide; a drag that starts a few
// pixels beside it moves it all the same, and the panes follow.
TEST_F(WindowTest, TheSplitterIsGrabbedBesideItsThinBar) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    w.resize(900, 600);
    w.show();
    auto* tree = w.findChild<QTreeView*>("trvSites");
    auto* bar = w.findChild<ZVSplitter*>("ZVSplitter1");
    auto* grip = w.findChild<QWidget*>("ZVSplitter1Grip");
    auto* page = w.findChild<pages::PageView*>();
    ASSERT_TRUE(tree && bar && grip && page);
    EXPECT_EQ(bar->width(), 2);
    EXPECT_TRUE(grip->isVisible());
    EXPECT_GE(grip->width(), 3 * bar->width());
    EXPECT_EQ(grip->geometry().center().x(), bar->geometry().center().x());
    EXPECT_FALSE(grip->autoFillBackground());

    const int barLeft = bar->x();
    QSignalSpy moved(bar, &ZVSplitter::SplitterMoved);
    auto send = [&](QEvent::Type type, QPoint atInGrip, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(atInGrip), QPointF(grip->mapTo(&w, atInGrip)),
                      QPointF(grip->mapToGlobal(atInGrip)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    // Pressed at the grip's right edge, over the page view, not on the bar.
    const QPoint start(grip->width() - 1, 100);
    ASSERT_FALSE(bar->geometry().contains(grip->mapTo(grip->parentWidget(), start)));
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip->mapFromGlobal(bar->mapToGlobal(QPoint(0, 100))) + QPoint(40, 0),
         Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(bar->x(), barLeft + 40);
    EXPECT_EQ(bar->width(), 2);
    EXPECT_EQ(tree->x() + tree->width() + 1, bar->x());  // the tree ends at the bar, less its offset
    EXPECT_EQ(page->x(), bar->x() + bar->width());
    EXPECT_EQ(grip->geometry().center().x(), bar->geometry().center().x());
    // Without a project there is no bar, and nothing to grab.
    w.SetNoSite(true);
    EXPECT_FALSE(grip->isVisible());
}

TEST_F(WindowTest, TheNoProjectPageOpenLinkOpensAProject) {
    const std::string project = MakeProject();
    ZVRegistry().SaveSetting(HKEY_LOCAL_MACHINE, wintest::kBaseKey, "Last Project", ZVVariant(""));
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    ASSERT_TRUE(w.NoSite());
    w.SetOpenFileChooser([&](QWidget*) { return QString::fromStdString(project); });
    auto* view = w.findChild<pages::PageView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->CurrentHtml().contains("No project is open"));
    emit view->ActionRequested(QStringLiteral("NOSITEIDOP"));
    EXPECT_FALSE(w.NoSite());
    EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Fixture Site]");
    EXPECT_EQ(w.ShownPageKey(), w.FirstNodeKey());
}

// ---- the tree -------------------------------------------------------------------

TEST_F(WindowTest, TreeShowsEveryKindInItsOrderAndARebuildGivesTheSameTree) {
    MakeProject();
    const long siteID = made.SiteID();
    // The text file's type is excluded: it leaves the tree.
    Execute("UPDATE FileExt SET AnalyzeAsType = -1 WHERE SiteID = ? AND FileExt = 'TXT'", {siteID});
    ASSERT_TRUE(modFileAnalysis::UpdateFileStructureExtensionTypes(made));

    const sitetree::SiteNodes n = ReadTree(made);
    ASSERT_TRUE(n.LevelWalkComplete());
    ASSERT_EQ(n.ChildCount(sitetree::SiteNodes::kNoParent), 1);
    const int root = n.Child(sitetree::SiteNodes::kNoParent, 0);
    EXPECT_EQ(n.Text(root), "Fixture Site");
    EXPECT_EQ(n.Picture(root), "SITE");
    EXPECT_EQ(
        n.Key(root),
        "SITEID" + std::to_string(Scalar(
                       "SELECT PKID FROM FileStructure WHERE SiteID = ? AND FolderLevel = 0", {siteID})));
    // Folders before files, each by name; the excluded file is absent.
    EXPECT_EQ(ChildTexts(n, root),
              (std::vector<std::string>{"zeta", "alpha.asp", "data.mdb", "default.htm", "logo.gif"}));

    std::map<std::string, std::string> byKey;  // key -> text|picture|parent
    for (const std::string& line : Dump(n))
        byKey[line.substr(0, line.find('|'))] = line.substr(line.find('|') + 1);
    const long greet = long(
        Scalar("SELECT PKID FROM FileProcedures WHERE ProcedureName = 'Greet' AND SiteID = ?", {siteID}));
    const long alpha =
        long(Scalar("SELECT PKID FROM FileStructure WHERE FileName = 'alpha.asp' AND SiteID = ?", {siteID}));
    const long sName = long(Scalar(
        "SELECT PKID FROM FileProcedureParams WHERE Parametername = 'sName' AND SiteID = ?", {siteID}));
    EXPECT_EQ(byKey["PROCID" + std::to_string(greet)],
              "Function Greet|FUNCTION|SITEID" + std::to_string(alpha));
    EXPECT_EQ(byKey["PARAMID" + std::to_string(sName) + "-" + std::to_string(greet)],
              "sName|PROPERTY|PROCID" + std::to_string(greet));
    // Under the file: procedures, redirects, forms, links, in that order.
    std::vector<std::string> pictures;
    const int alphaNode = n.Find("SITEID" + std::to_string(alpha));
    ASSERT_GE(alphaNode, 0);
    for (int r = 0; r < n.ChildCount(alphaNode); ++r) pictures.push_back(n.Picture(n.Child(alphaNode, r)));
    EXPECT_EQ(pictures, (std::vector<std::string>{"FUNCTION", "SUB", "REDIRECT", "FORM", "LINK"}));
    // The database file's table and its fields by name.
    const int data =
        n.Find("SITEID" +
               std::to_string(Scalar(
                   "SELECT PKID FROM FileStructure WHERE FileName = 'data.mdb' AND SiteID = ?", {siteID})));
    ASSERT_EQ(ChildTexts(n, data), std::vector<std::string>{"Table: Customers"});
    EXPECT_EQ(ChildTexts(n, n.Child(data, 0)), (std::vector<std::string>{"Field: aid", "Field: zname"}));
    // Keys are found whole only.
    EXPECT_EQ(n.Find("PROCID0" + std::to_string(greet)), -1);
    EXPECT_EQ(n.Find("PARAMID" + std::to_string(sName) + "-999"), -1);
    EXPECT_EQ(n.Find("SITEID"), -1);

    EXPECT_EQ(Dump(ReadTree(made)), Dump(n));
    // In progress mode the same tree, with the bar ending at its maximum:
    // every row of the scan (the excluded file too) plus one.
    zvtest::RecordingProgress progress;
    {
        db::Connection cn;
        made.Open(cn);
        EXPECT_EQ(Dump(sitetree::SiteNodes::Read(cn, siteID, &progress)), Dump(n));
    }
    const long long rows = Scalar("SELECT Count(*) FROM FileStructure WHERE SiteID = ?", {siteID});
    EXPECT_EQ(progress.max, double(rows + 1));
    EXPECT_EQ(progress.value, progress.max);
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "progress: Finished."),
              progress.calls.end());
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(),
                        "descr: Please wait while the SiteStructure is being optimized for displaying."),
              progress.calls.end());
    EXPECT_GE(progress.yields, int(rows) + 2);

    SiteTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetNodes(ReadTree(made));
    model.SetNodes(ReadTree(made));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(
        model.FindKey(QString::fromStdString("PROCID" + std::to_string(greet))).parent().data().toString(),
        "alpha.asp");
    EXPECT_TRUE(messages.messages.empty());

    // A table's fields by name whatever their keys, case aside, and by key
    // where names are the same.
    const long long customers =
        Scalar("SELECT PKID FROM Databasetables WHERE TableName = 'Customers' AND SiteID = ?", {siteID});
    for (const char* name : {"Zed", "bee", "Ant", "same", "SAME"})
        Execute(
            "INSERT INTO DatabaseFields (SiteID, tblDatabaseTablesID, FieldName, AnalyzeContainerFileAs) "
            "VALUES (?, ?, ?, 4)",
            {siteID, customers, std::string(name)});
    const sitetree::SiteNodes more = ReadTree(made);
    const int table = more.Child(more.Find(n.Key(data)), 0);
    EXPECT_EQ(ChildTexts(more, table),
              (std::vector<std::string>{"Field: aid", "Field: Ant", "Field: bee", "Field: same",
                                        "Field: SAME", "Field: Zed", "Field: zname"}));
}

// The tree reads only the rows of the scan it shows: every scan of a project
// with three, the oldest included, gives the same tree (its keys aside).
TEST_F(WindowTest, EveryScanOfAProjectWithSeveralGivesItsOwnWholeTree) {
    MakeProject();
    std::vector<long> scans{made.SiteID()};
    std::string sDocs = docs.Path(), sRoot = site.Path();
    store::NullProgress progress;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(modScanRun::RescanProject(progress, made, "Fixture Site", sDocs, sRoot, {}));
        scans.push_back(made.SiteID());
    }
    // Texts, pictures and depth: the keys differ from scan to scan.
    auto shape = [](const sitetree::SiteNodes& n) {
        std::vector<std::string> out;
        std::function<void(int, int)> walk = [&](int parent, int depth) {
            for (int r = 0; r < n.ChildCount(parent); ++r) {
                const int c = n.Child(parent, r);
                out.push_back(std::to_string(depth) + "|" + n.Text(c) + "|" + n.Picture(c));
                walk(c, depth + 1);
            }
        };
        walk(sitetree::SiteNodes::kNoParent, 0);
        return out;
    };
    const std::vector<std::string> first = shape(ReadTree(made.AtScan(scans[0])));
    EXPECT_GT(first.size(), 10u);
    for (long scan : scans) {
        const sitetree::SiteNodes n = ReadTree(made.AtScan(scan));
        EXPECT_EQ(shape(n), first) << "scan " << scan;
        const long root =
            long(Scalar("SELECT PKID FROM FileStructure WHERE SiteID = ? AND FolderLevel = 0", {scan}));
        EXPECT_GE(n.Find("SITEID" + std::to_string(root)), 0) << "scan " << scan;
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WindowTest, ARowWithoutItsParentIsLoggedAndSkippedAndTheRestOfItsKindStays) {
    MakeProject();
    const long siteID = made.SiteID();
    Execute(
        "INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
        "AnalyzeContainerFileAs) "
        "VALUES (?, 999999, 'Orphan', 'Sub', 1)",
        {siteID});
    const sitetree::SiteNodes n = ReadTree(made);
    int procedures = 0;
    for (int i = 0; i < n.Count(); ++i) procedures += n.Kind(i) == sitetree::NodeKind::Procedure;
    EXPECT_EQ(procedures, 2);  // Greet and Hello
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(
        messages.messages[0].text.rfind("1 row of the project is not shown in the tree: 1 procedure because "
                                        "its parent is missing from the project",
                                        0),
        0u)
        << messages.messages[0].text;
    EXPECT_NE(zvtest::ReadFile(modMain::GetErrorLogFileName())
                  .find("PopulateFileProcedures: 35601 - 1 row(s) of FileProcedures left out of the tree"),
              std::string::npos);
    // The parameters of the procedures that are there still come.
    int parameters = 0;
    for (int i = 0; i < n.Count(); ++i) parameters += n.Kind(i) == sitetree::NodeKind::Parameter;
    EXPECT_EQ(parameters, 2);
}

// A page beside the tree lists what the tree shows: an element the tree
// leaves out (here a procedure whose scan is damaged) is no line of its
// file's page either, so no line of a page leads to a node that is not there.
// Includes, which have no node, go by the same rule: one whose scan is
// damaged is no line of its page, another of the same file is.
TEST_F(WindowTest, APageListsOnlyTheElementsTheTreeShows) {
    const std::string project = MakeProject();
    Execute("UPDATE FileProcedures SET SiteID=-1 WHERE ProcedureName='Greet'");
    Execute(
        "INSERT INTO FileIncludes (SiteID, tblFileStructureID, IncludeFileID, RelationalURL, "
        "AnalyzeContainerFileAs, AnalyzeRelationalFileAs) SELECT SiteID, tblFileStructureID, 0, "
        "'../kept.asp', AnalyzeContainerFileAs, -1 FROM FileIncludes WHERE RelationalURL='../alpha.asp'");
    Execute("UPDATE FileIncludes SET SiteID=-1 WHERE RelationalURL='../alpha.asp'");
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    ASSERT_EQ(messages.messages.size(), 1u);
    // The procedure with its two parameters, and the include.
    EXPECT_EQ(messages.messages[0].text.rfind("4 rows of the project are not shown in the tree", 0), 0u)
        << messages.messages[0].text;
    messages.messages.clear();
    auto* view = w.findChild<pages::PageView*>();
    ASSERT_NE(view, nullptr);
    auto show = [&](const char* file) {
        const QString key =
            "SITEID" + QString::number(Scalar("SELECT PKID FROM FileStructure WHERE FileName=?", {file}));
        EXPECT_TRUE(w.SelectNodeByKey(key));
        w.trvSites_NodeClick(key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.ShownPageKey() == key; }, 20000));
        return view->CurrentHtml();
    };
    const QString alpha = show("alpha.asp");
    EXPECT_TRUE(alpha.contains("Hello"));
    EXPECT_FALSE(alpha.contains("Greet"));
    const QString page = show("page.asp");
    EXPECT_TRUE(page.contains("../kept.asp"));
    EXPECT_FALSE(page.contains("../alpha.asp"));
    const sitetree::SiteNodes& n = TreeModelOf(w)->Nodes();
    for (int i = 0; i < n.Count(); ++i) EXPECT_EQ(n.Text(i).find("Greet"), std::string::npos);
    EXPECT_TRUE(messages.messages.empty());
}

// A crafted chain of folders 100,000 deep, each the parent of the next:
// "*" (expand all) on its first folder expands every level the tree holds,
// which stops where no path on disk can reach, and the window goes on; the
// rows below were told once, in words, when the project opened.
TEST_F(WindowTest, ExpandingAllOfAChainOfFoldersDeeperThanAnyPathStopsAtTheDeepestLevel) {
    const std::string project = MakeProject();
    const long siteID = made.SiteID();
    const long long zeta = Scalar("SELECT PKID FROM FileStructure WHERE FileName='zeta' AND SiteID=?", {siteID});
    constexpr long kChain = 100000;
    Execute(
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < ?) "
        "INSERT INTO FileStructure (PKID, SiteID, FileName, ParentID, IsFolder, FolderLevel, AnalyzeAsType) "
        "SELECT 5000000 + n, ?, 'a', CASE n WHEN 1 THEN ? ELSE 4999999 + n END, -1, 1 + n, 0 FROM c",
        {kChain, siteID, zeta});
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    // zeta lies at level 1: the chain shows to level 2048.
    const long shown = sitetree::kMaxFolderDepth - 1;
    EXPECT_EQ(messages.messages.size(), 1u);
    const std::string told = messages.messages.empty() ? std::string() : messages.messages[0].text;
    EXPECT_EQ(told.rfind(std::to_string(kChain - shown) + " rows of the project are not shown in the tree: " +
                             std::to_string(kChain - shown) +
                             " folders because they lie deeper than 2048 folders below the site's root",
                         0),
              0u)
        << told;

    auto* tree = w.findChild<QTreeView*>("trvSites");
    SiteTreeModel* model = TreeModelOf(w);
    const QString zetaKey = "SITEID" + QString::number(zeta);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.SelectNodeByKey(zetaKey));
    QTest::keyClick(tree, Qt::Key_Asterisk);
    QApplication::processEvents();
    // Down the chain, every folder expanded, to the deepest one the tree has.
    QModelIndex at = model->FindKey(zetaKey);
    long levels = 0;
    while (model->rowCount(at) > 0) {
        ASSERT_TRUE(tree->isExpanded(at)) << levels;
        at = model->index(0, 0, at);
        ++levels;
    }
    EXPECT_EQ(levels, shown);
    EXPECT_EQ(at.data(SiteTreeModel::KeyRole).toString(), "SITEID" + QString::number(5000000 + shown));
    // The view lays out every level down to it, and draws itself.
    tree->scrollTo(at);
    QApplication::processEvents();
    EXPECT_EQ(tree->indexAbove(at), at.parent());
    EXPECT_FALSE(tree->grab().isNull());
    EXPECT_EQ(messages.messages.size(), 1u);
}

// A box shown while the program starts (here, that a damaged project's row
// is left out of the tree) closes the splash first, which would hide it.
TEST_F(WindowTest, ABoxDuringStartUpIsNotHiddenBehindTheSplash) {
    const std::string project = MakeProject();
    Execute("INSERT INTO FileProcedures (SiteID, tblFileStructureID, ProcedureName, ProcedureType, "
            "AnalyzeContainerFileAs) VALUES (?, 999999, 'Orphan', 'Sub', 1)",
            {made.SiteID()});
    std::vector<bool> splashShown;
    const zv::MessageSink recorder = zv::GetMessageSink();
    zv::SetMessageSink([&](const zv::Message& m) {
        bool shown = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            shown = shown || (dynamic_cast<frmSplash*>(top) && top->isVisible());
        splashShown.push_back(shown);
        return recorder(m);
    });
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    zv::SetMessageSink(recorder);
    EXPECT_FALSE(w.NoSite());
    ASSERT_EQ(splashShown.size(), 1u);
    EXPECT_FALSE(splashShown[0]);
}

TEST_F(WindowTest, ClicksWithin300msShowOnePageOfTheLastNodeAndSelectingNeverRebuilds) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    QSignalSpy resets(TreeModelOf(w), &QAbstractItemModel::modelReset);
    const QModelIndex root = TreeModelOf(w)->index(0, 0);
    std::vector<QString> keys;
    for (int r = 0; r < 3; ++r)
        keys.push_back(TreeModelOf(w)->index(r, 0, root).data(SiteTreeModel::KeyRole).toString());
    const QString before = w.ShownPageKey();
    // The delay is the program's 300 ms, once. The test holds its clock
    // while it clicks, so the clicks come within it however slow the
    // machine, and then lets the 300 ms pass.
    QTimer* timer = ClickTimer(w);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_TRUE(timer->isSingleShot());
    timer->setInterval(std::numeric_limits<int>::max());
    for (const QString& key : keys) {
        ASSERT_TRUE(w.SelectNodeByKey(key));
        w.trvSites_NodeClick(key);
        EXPECT_TRUE(w.ClickTimerActive());
        EXPECT_EQ(w.PendingNodeKey(), key);
    }
    QApplication::processEvents();
    EXPECT_EQ(w.ShownPageKey(), before);  // nothing shown while the delay runs
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->setInterval(0);  // restarts it, due now
    ASSERT_TRUE(fired.wait(120000));
    timer->setInterval(300);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EQ(w.ShownPageKey(), keys.back());
    EXPECT_FALSE(w.ClickTimerActive());
    w.findChild<QTreeView*>("trvSites")->expandAll();
    EXPECT_EQ(resets.count(), 0);
}

// The page drawn again after a save comes as every page does: the selected
// node's, after the click's delay.
TEST_F(WindowTest, ThePageRedrawnAfterASaveComesThroughTheClicksDelay) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(MakeProject())));
    WaitForTheClicksPage(w);
    const QModelIndex root = TreeModelOf(w)->index(0, 0);
    const QString key = TreeModelOf(w)->index(0, 0, root).data(SiteTreeModel::KeyRole).toString();
    const QString before = w.ShownPageKey();
    ASSERT_NE(before, key);
    ASSERT_TRUE(w.SelectNodeByKey(key));
    w.RedrawPage();
    EXPECT_TRUE(w.ClickTimerActive());
    EXPECT_EQ(w.PendingNodeKey(), key);
    EXPECT_EQ(w.ShownPageKey(), before);
    WaitForTheClicksPage(w);
    EXPECT_EQ(w.ShownPageKey(), key);
}

// A node whose row went away (a rescan in another program) leaves the page
// and the help pane as they were; it is only logged.
TEST_F(WindowTest, ANodeWhoseRowIsGoneLeavesThePageAndTheHelpPaneAsTheyWere) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const QModelIndex root = TreeModelOf(w)->index(0, 0);
    const QString gone = TreeModelOf(w)->index(0, 0, root).data(SiteTreeModel::KeyRole).toString();
    ASSERT_TRUE(gone.startsWith("SITEID"));
    {
        db::Connection cn;
        cn.OpenFile(project);
        cn.Execute("DELETE FROM [FileStructure] WHERE [PKID]=?", {gone.mid(6).toLong()});
    }
    auto* help = w.findChild<QLabel*>("lbldescription");
    ASSERT_TRUE(help);
    const QString shown = w.ShownPageKey(), helpText = help->text();
    w.trvSites_NodeClick(gone);
    WaitForTheClicksPage(w);
    EXPECT_EQ(w.ShownPageKey(), shown);
    EXPECT_EQ(help->text(), helpText);
    EXPECT_TRUE(messages.messages.empty());  // logged, no box
}

// ---- commands -------------------------------------------------------------------

TEST_F(WindowTest, OpenCancelledOrOfAnInvalidFileLeavesTheOpenProjectAsItWas) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const long siteID = w.Project().SiteID();
    const QString first = w.FirstNodeKey();
    const std::string invalid = docs.Write("other/notes.qmk", "no database at all");
    for (const std::string& chosen : {std::string(), invalid}) {
        SCOPED_TRACE(chosen.empty() ? "cancelled" : "invalid");
        messages.messages.clear();
        w.SetOpenFileChooser([&](QWidget*) { return QString::fromStdString(chosen); });
        w.mnuOpen_Click();
        if (chosen.empty()) {
            EXPECT_TRUE(messages.messages.empty());
        } else {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].caption, "Invalid Fileformat");
        }
        EXPECT_EQ(w.Project().DatabasePath(), project);
        EXPECT_EQ(w.Project().SiteID(), siteID);
        EXPECT_EQ(w.windowTitle(), "Zorvik Quillmark - [Fixture Site]");
        EXPECT_EQ(w.FirstNodeKey(), first);
        EXPECT_FALSE(w.NoSite());
    }
}

// Every scan through the window ends in words that say what happened, under
// its step rows: a new project and a rescan say they were made, a new
// project whose site folder is gone says none was made; none still asks to
// wait (the tree's loading asks to, as it works).
TEST_F(WindowTest, EveryScanEndsInWordsAndNoneAsksToWait) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    struct End {
        std::string running, descr;
    };
    // Closes the next scan dialog once its run has ended, keeping its words.
    auto keepEnd = [](End& end) {
        wintest::FinishScanDialog(true, [&end](frmScanningProgress& dlg) {
            end.running = dlg.findChild<QLabel*>("lblProgressDescription")->text().toStdString();
            end.descr = dlg.findChild<QLabel*>("lbldescr")->text().toStdString();
        });
    };
    End made, rescanned, none;
    keepEnd(made);
    w.CreateNewProject("Words", QString::fromStdString(docs.Path()), QString::fromStdString(site.Path()));
    EXPECT_EQ(made.running, "Finished.");
    EXPECT_EQ(made.descr, "The new project \"" + docs.Path() + "Qmark.qmk\" has been created.");
    keepEnd(rescanned);
    w.mnuRescan_Click();
    EXPECT_EQ(rescanned.running, "Finished.");
    EXPECT_EQ(rescanned.descr, "The project has been rescanned.");
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;

    zvtest::TempDir other;
    keepEnd(none);
    w.CreateNewProject("None", QString::fromStdString(other.Path()),
                       QString::fromStdString(site.Path() + "gone/"));
    EXPECT_EQ(none.running, "The project was not created.");
    EXPECT_EQ(none.descr, "No project was made; nothing of it was left in the documentation folder.");
    EXPECT_EQ(messages.messages.size(), 1u);  // the site folder that cannot be read
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(other.Path()))
        left.push_back(e.path().filename());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

TEST_F(WindowTest, RescanRefusesAMissingRootAndOtherwiseShowsTheNewScanWhateverClosesTheDialog) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    const long first = w.Project().SiteID();

    // The root folder gone: the message names it as stored; no scan is added.
    const std::string moved = site.Path().substr(0, site.Path().size() - 1) + "-moved";
    std::filesystem::rename(site.Path(), moved);
    w.mnuRescan_Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Root Location Missing!");
    EXPECT_EQ(messages.messages[0].icon, zv::MsgIcon::Critical);
    EXPECT_EQ(messages.messages[0].text, "The path to the root location \"" + site.Path() +
                                             "\" does not exist or is not accessible at the moment!\n\n"
                                             "Rescanning only works when this folder is available.\n\n"
                                             "Please make this folder available again.");
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Sites"), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    std::filesystem::rename(moved, site.Path());
    messages.messages.clear();

    for (bool withOK : {true, false}) {
        SCOPED_TRACE(withOK ? "OK" : "close box");
        // A page of the old scan is on screen before the rescan.
        const QString oldFirst = w.FirstNodeKey();
        w.ShowNodeByKey(oldFirst.toStdString());
        WaitForTheClicksPage(w);
        ASSERT_EQ(w.ShownPageKey(), oldFirst);
        wintest::FinishScanDialog(withOK);
        w.mnuRescan_Click();
        EXPECT_EQ(w.Project().SiteID(), withOK ? first + 1 : first + 2);
        const QString newFirst = w.FirstNodeKey();
        EXPECT_NE(newFirst, oldFirst);
        EXPECT_EQ(w.SelectedKey(), newFirst);
        EXPECT_TRUE(w.IsExpanded(newFirst));
        // The new scan's page comes through the click's delay.
        EXPECT_TRUE(w.ClickTimerActive());
        EXPECT_EQ(w.PendingNodeKey(), newFirst);
        WaitForTheClicksPage(w);
        EXPECT_EQ(w.ShownPageKey(), newFirst);
        EXPECT_FALSE(w.NoSite());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

TEST_F(WindowTest, WordCommandOpensTheDocumentItWrote) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    w.show();
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& url, const std::function<void()>&) { opened.push_back(url); });
    // The Word dialog runs for real; OK is clicked once the run let it close.
    QString descr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* ok = dialog ? dialog->findChild<QPushButton*>("cmdFunc") : nullptr;
        if (ok && ok->isEnabled() && ok->text() == "OK") {
            descr = dialog->findChild<QLabel*>("lbldescr")->text();
            ok->click();
        }
    });
    closer.start(100);
    w.mnuWorddoc_Click();
    closer.stop();
    ASSERT_EQ(opened.size(), 1u);
    const QString doc = opened[0].toLocalFile();
    EXPECT_TRUE(doc.endsWith("/Word/Documentation.docx")) << doc.toStdString();
    EXPECT_TRUE(std::filesystem::exists(doc.toStdString()));
    // The final text names it (it may wrap after each "/").
    EXPECT_TRUE(descr.remove(QChar(0x200B)).contains(doc)) << descr.toStdString();
}

TEST_F(WindowTest, WebsiteCommandAlwaysReturnsToNormalMode) {
    const std::string project = MakeProject();
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(project)));
    w.show();
    w.trvSites_NodeClick(w.FirstNodeKey());  // a click still pending
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& url, const std::function<void()>&) { opened.push_back(url); });
    // The website dialog runs for real; OK is clicked once the run let it close.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* ok = dialog ? dialog->findChild<QPushButton*>("cmdFunc") : nullptr;
        if (ok && ok->isEnabled()) ok->click();
    });
    closer.start(100);
    w.mnuCreateWebSite_Click();
    closer.stop();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/HTML/default.htm"));
    EXPECT_TRUE(std::filesystem::exists(opened[0].toLocalFile().toStdString()));
    EXPECT_FALSE(w.InDocumentationMode());
    EXPECT_FALSE(w.findChild<QWidget*>("WebBrowserCover")->isVisible());
    // The selected node's page again, through the click's delay.
    EXPECT_TRUE(w.ClickTimerActive());
    EXPECT_EQ(w.PendingNodeKey(), w.SelectedKey());
    WaitForTheClicksPage(w);
    EXPECT_EQ(w.ShownPageKey(), w.SelectedKey());
}

TEST_F(WindowTest, F1AndHelpContentsOpenTheHelpFile) {
    std::vector<QUrl> opened;
    {
        frmMain w;
        w.SetUrlOpener([&](const QUrl& url, const std::function<void()>&) { opened.push_back(url); });
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(w.HelpFile().isEmpty());
        QTest::keyClick(&w, Qt::Key_F1);  // before start-up has set the help file
        EXPECT_TRUE(opened.empty());
        ASSERT_TRUE(w.Form_Load(QString::fromStdString(MakeProject())));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.findChild<QTreeView*>("trvSites"), Qt::Key_F1);
        w.Command("mnuContents")->trigger();
    }
    ASSERT_EQ(opened.size(), 2u);
    for (const QUrl& url : opened) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile().toStdString(), zv::ProgramFolder() + "help/index.html");
    }
}

// What the desktop cannot open (no application for the file's type, a
// browser that will not start) is said in words with the file's path, so the
// user can open it by hand: the help, the website and the Word document.
TEST_F(WindowTest, WhatTheDesktopCannotOpenIsNamedInWords) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(MakeProject())));
    w.show();
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& url, const std::function<void()>& failed) {
        opened.push_back(url);
        failed();
    });
    // The runs' dialogs are closed with OK once their runs let them.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* ok = dialog ? dialog->findChild<QPushButton*>("cmdFunc") : nullptr;
        if (ok && ok->isEnabled() && ok->text() == "OK") ok->click();
    });
    closer.start(100);
    messages.messages.clear();
    w.Command("mnuContents")->trigger();
    w.mnuCreateWebSite_Click();
    w.mnuWorddoc_Click();
    closer.stop();
    const char* const ends[] = {"/help/index.html", "/HTML/default.htm", "/Word/Documentation.docx"};
    ASSERT_EQ(opened.size(), 3u);
    // (The website's run has its own say about the pictures this program
    // folder lacks.)
    std::vector<zv::Message> told;
    for (const zv::Message& m : messages.messages)
        if (m.text.starts_with("The desktop")) told.push_back(m);
    ASSERT_EQ(told.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string path = opened[i].toLocalFile().toStdString();
        EXPECT_TRUE(path.ends_with(ends[i])) << path;
        EXPECT_EQ(told[i].text, "The desktop could not open this file:\n\n" + path + "\n\nPlease open it by hand.");
        EXPECT_EQ(told[i].icon, zv::MsgIcon::Exclamation);
    }
}

// The desktop's opener (here a stand-in in the test's folder) gets the
// address as its one argument, no shell between, and a failure is told when
// the address was not handed to an application: the opener exits in failure
// at once (4: the tool failed; 2: the file is missing) or dies, or it is
// missing and Qt finds no launcher either. An opener that succeeds is not
// told, nor one that ran the application itself and ends in failure long
// after (here past a grace period made short for the test).
TEST_F(WindowTest, TheDesktopsOpenerToldOnlyWhenTheAddressWasNotHandedOver) {
    zvtest::TempDir bin;
    const QUrl url = QUrl::fromLocalFile(
        QString::fromStdString(docs.Path() + "Word/Documentation (incomplete); $HOME.docx"));
    struct Case {
        const char* name;
        const char* script;  // "" for a missing opener
        int graceMs;
        bool bFallbackOpens;
        bool bTold;
    } cases[] = {
        {"tool failed", "exit 4", modShell::DesktopOpener::kGraceMs, false, true},
        {"file missing", "exit 2", modShell::DesktopOpener::kGraceMs, false, true},
        {"died", "kill -KILL $$", modShell::DesktopOpener::kGraceMs, false, true},
        {"handed over", "exit 0", modShell::DesktopOpener::kGraceMs, false, false},
        {"application ended later", "sleep 2; exit 1", 500, false, false},
        {"missing", "", modShell::DesktopOpener::kGraceMs, false, true},
        {"missing, Qt opens it", "", modShell::DesktopOpener::kGraceMs, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "opener-" + std::to_string(&c - cases);
        const std::string program = bin.Path() + name, argument = program + ".argument";
        if (*c.script) {
            bin.Write(name,
                      "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + argument + "'\n" + c.script + "\n");
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        std::vector<QUrl> fellBack;
        const modShell::DesktopOpener opener(QString::fromStdString(program), c.graceMs, [&](const QUrl& u) {
            fellBack.push_back(u);
            return c.bFallbackOpens;
        });
        bool told = false;
        QPointer<QObject> watch = opener.Open(url, [&] {
            EXPECT_FALSE(told) << "told twice";
            told = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(told, c.bTold);
        if (*c.script) {
            EXPECT_EQ(zvtest::ReadFile(argument), "1\n" + std::string(url.toEncoded().constData()));
            EXPECT_EQ(QUrl(QString::fromStdString(zvtest::ReadFile(argument).substr(2))), url);
            EXPECT_TRUE(fellBack.empty());
        } else {
            EXPECT_EQ(fellBack, std::vector<QUrl>{url});
        }
    }
}

// A link clicked in a description's page goes to the window's opener, as the
// help and the outputs do, and what it cannot open is told with the address.
TEST_F(WindowTest, ADescriptionsLinkGoesToTheWindowsOpener) {
    frmMain w;
    ASSERT_TRUE(w.Form_Load(QString::fromStdString(MakeProject())));
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& url, const std::function<void()>& failed) {
        opened.push_back(url);
        failed();
    });
    auto* view = w.findChild<pages::PageView*>();
    ASSERT_NE(view, nullptr);
    messages.messages.clear();
    const QUrl url(QStringLiteral("https://example.com/a%20page?q=1"));
    emit view->LinkRequested(url);
    EXPECT_EQ(opened, std::vector<QUrl>{url});
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              "The desktop could not open this address:\n\n"
              "https://example.com/a page?q=1\n\nPlease open it by hand.");
    EXPECT_EQ(messages.messages[0].icon, zv::MsgIcon::Exclamation);
}

// ---- placement ------------------------------------------------------------------

TEST_F(WindowTest, PlacementRestoresWhereTheWindowWasAndKeepsItOnAScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::string key = wintest::kBaseKey + "Screen Settings\\frmMain";
    {
        // First start: top left, as wide as the screen, 30 pixels less high.
        frmMain w;
        modForms::FormDisplay(w, true);
        EXPECT_EQ(w.geometry(), QRect(screen.left(), screen.top(), screen.width(), screen.height() - 30));
    }
    {
        frmMain w;
        w.setGeometry(40, 50, 600, 400);
        modForms::FormDisplay(w, false);
        EXPECT_EQ(Registry(key, "Maximized"), "No");
        EXPECT_EQ(Registry(key, "Left"), std::to_string(w.x() * 15));
        EXPECT_EQ(Registry(key, "Width"), "9000");
        frmMain again;
        modForms::FormDisplay(again, true);
        EXPECT_EQ(again.pos(), w.pos());
        EXPECT_EQ(again.size(), QSize(600, 400));
    }
    {
        // Closed minimised: nothing is written.
        frmMain w;
        w.setWindowState(Qt::WindowMinimized);
        modForms::FormDisplay(w, false);
        EXPECT_EQ(Registry(key, "Maximized"), "No");
    }
    {
        // Closed maximised: only the state; the next start is maximised.
        frmMain w;
        w.setWindowState(Qt::WindowMaximized);
        modForms::FormDisplay(w, false);
        EXPECT_EQ(Registry(key, "Maximized"), "Yes");
        EXPECT_EQ(Registry(key, "Width"), "9000");
        frmMain again;
        modForms::FormDisplay(again, true);
        EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    }
    {
        // A placement on a screen that is no longer there comes back onto the primary one.
        ZVRegistry reg;
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Maximized", ZVVariant("No"));
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Left", ZVVariant(-60000), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Top", ZVVariant(90000), zvLong);
        frmMain w;
        modForms::FormDisplay(w, true);
        EXPECT_TRUE(screen.intersects(QRect(w.pos(), w.size())));
        EXPECT_EQ(w.pos(), screen.topLeft());
    }
    {
        // A placement whose title bar lies above the screen (saved by a window
        // whose client area, not frame, was put at the corner) comes down so
        // the title bar can be reached; left and size stay.
        ZVRegistry reg;
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Maximized", ZVVariant("No"));
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Left", ZVVariant(-15), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Top", ZVVariant(-300), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Width", ZVVariant(9000), zvLong);
        reg.SaveSetting(HKEY_LOCAL_MACHINE, key, "Height", ZVVariant(6000), zvLong);
        frmMain w;
        modForms::FormDisplay(w, true);
        EXPECT_EQ(w.pos(), QPoint(-1, screen.top()));
        EXPECT_EQ(w.size(), QSize(600, 400));
        // A window lower on the screen is left where it was.
        EXPECT_EQ(modForms::KeepOnScreen(QRect(-1, 20, 600, 400)), QRect(-1, 20, 600, 400));
    }
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
