#include "app/mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/mainwindow/dialogs/frmAbout.h"
#include "app/mainwindow/dialogs/frmCreateNewProject.h"
#include "app/mainwindow/dialogs/frmFileTypes.h"
#include "app/mainwindow/dialogs/frmOptions.h"
#include "app/mainwindow/dialogs/frmSplash.h"
#include "app/mainwindow/pageview/frmEditHTML.h"
#include "app/mainwindow/pageview/pageview.h"
#include "app/mainwindow/progress/frmDocumentationProgress.h"
#include "app/mainwindow/progress/frmScanningProgress.h"
#include "app/mainwindow/progress/frmWordProgress.h"
#include "app/mainwindow/sitetreemodel.h"
#include "app/mainwindow/widgets/busywaitbox.h"
#include "app/mainwindow/widgets/modForms.h"
#include "app/mainwindow/widgets/shellopen.h"
#include "app/mainwindow/widgets/waitcursor.h"
#include "app/pages/render.h"
#include "app/scanner/carryover/carryover.h"
#include "app/scanner/references.h"
#include "app/store/elements/projectdata.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/modOptions.h"
#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/scanstate.h"
#include "controls/twips.h"
#include "controls/widgets/zvpanel.h"
#include "controls/widgets/zvsplitter.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "platform/registry/registry.h"
#include "systools/zvregistry.h"

namespace {

constexpr const char* kBaseKey = "SOFTWARE\\Zorvik\\Quillmark\\";
// Twips of the layout, in pixels (15 twips each).
constexpr int kGap = zvcomctl::TwipsToPixels(60);              // space below the toolbar, right margin
constexpr int kHelpPaneSpace = zvcomctl::TwipsToPixels(1280);  // what the help pane leaves the page view
constexpr int kSplitterWidth = zvcomctl::TwipsToPixels(30);
constexpr int kPanelLine = zvcomctl::TwipsToPixels(30);

// A problem of the settings store, in the store's own words: the log keeps
// its number, the box tells the words alone.
void TellSettingsProblem(const std::string& text) {
    modMain::LogErrorOnly("ZVRegistry", "SettingsStore", zv::err::kRegistryCorrupt, text);
    zv::ShowMessage(text, zv::MsgIcon::Exclamation, zv::MsgButtons::Ok, "Settings");
}

// A project that cannot be shown, in words: logged, and told in a box
// without the number the log gives it.
void TellProjectNotOpened(const std::string& text) {
    modMain::LogErrorOnly("frmMain", "SetupTheDatabase", zv::err::kElementNotFound, text);
    zv::ShowMessage(text, zv::MsgIcon::Exclamation, zv::MsgButtons::Ok, "Project Not Opened");
}

// What a person can grab of the splitter: an invisible strip this wide,
// centred on the bar, that hands the pointer to the bar. The bar itself stays
// as it is drawn, two pixels wide.
constexpr int kSplitterGripWidth = 8;

class SplitterGrip : public QWidget {
public:
    SplitterGrip(ZVSplitter* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        setObjectName(QStringLiteral("ZVSplitter1Grip"));
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
    }
    // Follows the bar: its place, whether it shows, its pointer.
    void Place() {
        setGeometry(bar_->x() - (kSplitterGripWidth - bar_->width()) / 2, bar_->y(), kSplitterGripWidth,
                    bar_->height());
        setCursor(bar_->cursor());
        setVisible(bar_->isVisibleTo(parentWidget()));
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* e) override { Pass(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Pass(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Pass(e); }

private:
    void Pass(QMouseEvent* e) {
        QMouseEvent passed(e->type(), bar_->mapFromGlobal(e->globalPosition()), e->scenePosition(),
                           e->globalPosition(), e->button(), e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(bar_, &passed);
        Place();
    }

    ZVSplitter* bar_;
};

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(zv::kProgramTitle));
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    TB1 = new QToolBar(QStringLiteral("TB1"), client_);
    TB1->setObjectName(QStringLiteral("TB1"));
    TB1->setMovable(false);
    TB1->setFloatable(false);
    TB1->setIconSize(QSize(21, 20));
    TB1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TB1->setFixedHeight(zvcomctl::TwipsToPixels(540));
    timerTreeDelay = new QTimer(this);
    timerTreeDelay->setObjectName(QStringLiteral("timerTreeDelay"));
    timerTreeDelay->setInterval(300);
    timerTreeDelay->setSingleShot(true);
    connect(timerTreeDelay, &QTimer::timeout, this, [this] { timerTreeDelay_Timer(); });
    busyWait_ = std::make_unique<BusyWaitShown>(this);
    SetupMenus();
    SetupPanes();
    // F1 is the program's context help: it opens the help file start-up set.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("F1"));
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] { ShowContextHelp(); });
    resize(800, 560);
}

void frmMain::OpenUrl(const QUrl& url) const {
    // Said in words, so the user can open the file by hand.
    auto failed = [url] { zv::ShowMessage(modShell::NotOpenedText(url), zv::MsgIcon::Exclamation); };
    if (opener_)
        opener_(url, failed);
    else
        modShell::OpenUrl(url, failed);
}

void frmMain::ShowContextHelp() {
    if (helpFile_.isEmpty()) return;
    OpenUrl(QUrl::fromLocalFile(helpFile_));
}

frmMain::~frmMain() {
    zv::reg::SetProblemReporter(nullptr);  // its boxes had this window behind them
}

// ---- building the window ------------------------------------------------------

void frmMain::SetupMenus() {
    struct Item {
        const char* menu;  // nullptr: a separator in the current menu
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        void (frmMain::*handler)();
    };
    const Item kItems[] = {
        {"&File", "mnuNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N), &frmMain::mnuNew_Click},
        {"&File", "mnuOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O), &frmMain::mnuOpen_Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {"&File", "mnuProperties", "Properties", {}, &frmMain::mnuProperties_Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {"&File", "mnuExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_X), &frmMain::mnuExit_Click},
        {"Tools", "mnuAnalyzefilesAs", "Analyze Files As", {}, &frmMain::mnuAnalyzefilesAs_Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {"Tools", "mnuRescan", "Rescan", {}, &frmMain::mnuRescan_Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {"Tools", "mnuOptions", "Options", {}, &frmMain::mnuOptions_Click},
        {"Create Documentation", "mnuCreateWebSite", "As Website", {}, &frmMain::mnuCreateWebSite_Click},
        {"Create Documentation", "mnuWorddoc", "As Word Document", {}, &frmMain::mnuWorddoc_Click},
        {"&Help", "mnuContents", "Contents", {}, &frmMain::mnuContents_Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {"&Help", "mnuVisit", "Zorvik on the web", {}, &frmMain::mnuVisit_Click},
        {"&Help", "mnuMail", "E-mail Zorvik", {}, &frmMain::mnuMail_Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {"&Help", "mnuAbout", "About", {}, &frmMain::mnuAbout_Click},
    };
    const std::pair<const char*, const char*> kMenus[] = {{"&File", "mnuFile"},
                                                          {"Tools", "mnuTools"},
                                                          {"Create Documentation", "mnuCreateDocumentation"},
                                                          {"&Help", "mnuHelp"}};
    std::vector<std::pair<QString, QMenu*>> menus;
    for (const auto& [caption, name] : kMenus) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        menus.emplace_back(QString::fromLatin1(caption), menu);
    }
    QMenu* current = nullptr;
    for (const Item& item : kItems) {
        if (!item.menu) {
            current->addSeparator();
            continue;
        }
        for (const auto& [caption, menu] : menus)
            if (caption == QLatin1String(item.menu)) current = menu;
        QAction* action = current->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        if (!item.shortcut.isEmpty()) action->setShortcut(item.shortcut);
        const auto handler = item.handler;
        const std::string caption = QString::fromLatin1(item.caption).remove(QLatin1Char('&')).toStdString();
        connect(action, &QAction::triggered, this, [this, handler, caption] {
            // A command that met the busy project file and said nothing of
            // it says so here, once.
            const std::string path = project_.DatabasePath();
            const modDBFunctions::BusyCommand busy;
            (this->*handler)();
            if (busy.MetBusyFile())
                busy.Tell(path, "\"" + caption + "\" was not done",
                          "Close the program that writes it, then try again.");
        });
        commands_.emplace_back(QString::fromLatin1(item.name), action);
    }
}

void frmMain::SetupPanes() {
    ZVPanel1 = new ZVPanel(client_);
    ZVPanel1->setObjectName(QStringLiteral("ZVPanel1"));
    ZVPanel1->SetCaption(QString());
    ZVPanel1->SetStyle(zvcomctl::zvInset);
    ZVPanel2 = new ZVPanel(client_);
    ZVPanel2->setObjectName(QStringLiteral("ZVPanel2"));
    ZVPanel2->SetCaption(QString());
    ZVPanel2->SetStyle(zvcomctl::zvInset);

    trvSites = new QTreeView(client_);
    trvSites->setObjectName(QStringLiteral("trvSites"));
    trvSites->setHeaderHidden(true);
    trvSites->setUniformRowHeights(true);
    trvSites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvSites->setSelectionMode(QAbstractItemView::SingleSelection);
    trvSites->setIconSize(QSize(16, 16));
    model_ = new SiteTreeModel(this);
    trvSites->setModel(model_);
    trvSites->setGeometry(0, 0, zvcomctl::TwipsToPixels(3675), 100);
    // A click or a key that moves the selection shows the node's page.
    connect(trvSites->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !bSelectingByCode_)
                    trvSites_NodeClick(current.data(SiteTreeModel::KeyRole).toString());
            });
    connect(trvSites, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        trvSites_NodeClick(index.data(SiteTreeModel::KeyRole).toString());
    });

    ZVSplitter1 = new ZVSplitter(client_);
    ZVSplitter1->setObjectName(QStringLiteral("ZVSplitter1"));
    ZVSplitter1->SetControl1(QStringLiteral("trvsites"));
    ZVSplitter1->SetOffset(15);
    ZVSplitter1->setGeometry(zvcomctl::TwipsToPixels(3720), 0, kSplitterWidth, 100);
    connect(ZVSplitter1, &ZVSplitter::SplitterMoved, this, [this] { Form_Resize(); });
    splitterGrip_ = new SplitterGrip(ZVSplitter1, client_);

    // The page view; its action links and addresses come back to this window.
    pageView_ = new pages::PageView(client_);
    connect(pageView_, &pages::PageView::ActionRequested, this,
            [this](const QString& id) { RunPageAction(id); });
    // A description's links open as the help and the outputs do.
    connect(pageView_, &pages::PageView::LinkRequested, this, [this](const QUrl& url) { OpenUrl(url); });
    WebBrowser1 = pageView_;

    WebBrowserCover = new QLabel(client_);
    WebBrowserCover->setObjectName(QStringLiteral("WebBrowserCover"));
    WebBrowserCover->hide();

    picDescription = new QWidget(client_);
    picDescription->setObjectName(QStringLiteral("picDescription"));
    picDescription->setAutoFillBackground(true);
    QPalette pal = picDescription->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    picDescription->setPalette(pal);
    imgDescription = new QLabel(picDescription);
    imgDescription->setObjectName(QStringLiteral("imgDescription"));
    imgDescription->setGeometry(8, 8, 32, 32);
    lbldescription = new QLabel(picDescription);
    lbldescription->setObjectName(QStringLiteral("lbldescription"));
    lbldescription->setWordWrap(true);
    lbldescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void frmMain::SetupImageLists() {
    modImageLists::SetupImageLists();
}

void frmMain::SetupToolbar() {
    try {
        TB1->clear();
        buttons_.clear();
        struct Entry {
            const char* key;
            const char* command;  // nullptr: a separator
            const char* tooltip;
        };
        static const Entry kEntries[] = {
            {"", nullptr, ""},
            {"New", "mnuNew", "Create New Project"},
            {"Open", "mnuOpen", "Open Project"},
            {"", nullptr, ""},
            {"Rescan", "mnuRescan", "Rescan the Project"},
            {"Sep1", nullptr, ""},
            {"New Website", "mnuCreateWebSite", "Create Documentation as Website"},
            {"New Worddoc", "mnuWorddoc", "Create Documentation as Word document"},
        };
        for (const Entry& e : kEntries) {
            QAction* action = nullptr;
            if (!e.command) {
                action = TB1->addSeparator();
                action->setObjectName(QString::fromLatin1(e.key));
            } else {
                // The button is the menu command's own action: one enabled
                // state, one handler. The picture key equals the button key.
                action = Command(QString::fromLatin1(e.command));
                action->setIcon(modImageLists::ToolbarIcon(QString::fromLatin1(e.key)));
                action->setToolTip(QString::fromLatin1(e.tooltip));
                TB1->addAction(action);
            }
            buttons_.emplace_back(QString::fromLatin1(e.key), action);
        }
    } catch (const std::exception& ex) {
        modMain::LogError("frmMain", "SetupToolbar", zv::ErrorNumber(ex), zv::ErrorDescription(ex));
    }
}

QAction* frmMain::Button(const QString& key) const {
    if (key.isEmpty()) return nullptr;
    for (const auto& [k, action] : buttons_)
        if (k == key) return action;
    return nullptr;
}

QAction* frmMain::Command(const QString& name) const {
    for (const auto& [n, action] : commands_)
        if (n == name) return action;
    return nullptr;
}

QString frmMain::HomePageUrl() {
    return QStringLiteral("https://www.zorvik.com/");
}
QString frmMain::SupportMailAddress() {
    return QStringLiteral("support@zorvik.com");
}

// ---- start-up and shut-down --------------------------------------------------

bool frmMain::Form_Load(const QString& sCommandLine) {
    // The database engine must open the empty template beside the program;
    // without it nothing can work and the program ends.
    if (!modDBFunctions::IsJetInstalled()) return false;

    std::unique_ptr<frmSplash> splash;
    // A problem with the settings store (a damaged file set aside, a store
    // that cannot be written or is locked elsewhere) is told by the store in
    // plain words: in the error log and a box, once the splash is gone, and
    // directly from then on. Otherwise it would go to standard error only.
    std::vector<std::string> registryProblems;
    zv::reg::SetProblemReporter(
        [&registryProblems](const std::string& text) { registryProblems.push_back(text); });
    // Any other box of start-up (a project whose rows are damaged, say)
    // closes the splash first: the splash stays on top and would hide it.
    struct SplashFirst {
        zv::MessageSink previous = zv::GetMessageSink();
        explicit SplashFirst(std::unique_ptr<frmSplash>& splash) {
            if (!previous) return;  // no boxes: messages go to standard error
            zv::SetMessageSink([&splash, next = previous](const zv::Message& m) {
                splash.reset();
                return next(m);
            });
        }
        ~SplashFirst() {
            if (previous) zv::SetMessageSink(previous);
        }
    } splashFirst(splash);
    try {
        ZVRegistry reg;
        splash = std::make_unique<frmSplash>();
        splash->Launch();
        bInDocumentationMode = false;
        helpFile_ = modShell::HelpFile();
        SetupImageLists();
        SetupToolbar();
        bNoSite = true;
        bool bOpened = false;
        // Another program's project is told about once the splash is gone.
        auto closeSplash = [&splash] { splash.reset(); };
        if (!sCommandLine.isEmpty()) {
            // The whole text is the path, quotes and blanks included: a path
            // in quotes names a file whose name holds them, which the lock
            // and the database look for alike, and which is no project.
            bOpened = OpenProject(sCommandLine.toStdString(), OpenFrom::User, closeSplash);
        } else {
            std::string sLast;
            reg.GetSetting(HKEY_LOCAL_MACHINE, kBaseKey, "Last Project", ZVVariant("")).ToText(sLast);
            if (!sLast.empty()) {
                std::string sPath;
                reg.GetSetting(HKEY_LOCAL_MACHINE, kBaseKey + sLast, "data", ZVVariant("")).ToText(sPath);
                // Earlier versions recorded a quoted command line as it came;
                // the project it meant is the one between the quotes.
                if (sPath.size() > 2 && sPath.front() == '"' && sPath.back() == '"')
                    sPath = sPath.substr(1, sPath.size() - 2);
                if (!sPath.empty()) bOpened = OpenProject(sPath, OpenFrom::LastProject, closeSplash);
            }
        }
        if (!bOpened) EnterNoProjectState();
        modForms::FormDisplay(*this, true);
    } catch (const std::exception& e) {
        // The splash goes first, so the message is not hidden behind it.
        splash.reset();
        modMain::LogError("frmMain", "Form_Load", e);
        EnterNoProjectState();
    }
    // From here on errors are ignored: closing the splash resets the pointer.
    splash.reset();
    zv::reg::SetProblemReporter([](const std::string& text) { TellSettingsProblem(text); });
    for (const std::string& text : registryProblems) TellSettingsProblem(text);
    return true;
}

void frmMain::EnterNoProjectState() {
    bNoSite = true;
    SetProject({});  // and its lock goes
    timerTreeDelay->stop();
    sPendingNodeKey_.clear();
    SetNoSite(true);
    setWindowTitle(QString::fromLatin1(zv::kProgramTitle));
    ShowNoProjectPage();
    trvSites->hide();
    Form_Resize();
}

void frmMain::closeEvent(QCloseEvent* event) {
    try {
        modForms::FormDisplay(*this, false);
    } catch (...) {
        // Shut-down ignores every error.
    }
    QMainWindow::closeEvent(event);
}

void frmMain::SetCaption() {
    setWindowTitle(QString::fromLatin1(zv::kProgramTitle) + QStringLiteral(" - [") +
                   QString::fromStdString(sProjectIdentifier) + QStringLiteral("]"));
}

long frmMain::GetLatestSiteID(const store::Project& candidate, const modScans::TextPairing& pairing,
                              std::string& sIdentifier, std::string& sProblem, std::string& sNotice) {
    try {
        db::Connection cn;
        candidate.Open(cn);
        // The newest scan that finished is the current one and carries the
        // project's current name; a scan a run left unfinished never shows.
        const modScans::ScanChoice choice = modScans::ChooseScan(cn, candidate.DatabasePath(), pairing);
        sProblem = choice.sProblem;
        sNotice = choice.sNotice;
        db::Recordset rs =
            cn.OpenRecordset("SELECT SiteIdentifier FROM [Sites] WHERE PKID = ?", {choice.lSiteID});
        if (choice.lSiteID == 0 || rs.EOF_()) {
            sIdentifier.clear();
            return 0;
        }
        sIdentifier = rs.Field(0).TextOrEmpty();
        return choice.lSiteID;
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "GetLatestSiteID", e);
        return 0;
    }
}

void frmMain::SetProject(const store::Project& project) {
    project_ = project;
}

bool frmMain::SetupTheDatabase(const store::Project& candidate, const modScans::TextPairing& pairing) {
    WaitCursor wait;
    const unsigned long busyBefore = db::BusyFailures();
    try {
        // Everything is read before the window changes, so a project that
        // cannot be shown leaves the one on screen exactly as it was.
        std::string sIdentifier = sProjectIdentifier, sProblem, sNotice;
        const long lSiteID = GetLatestSiteID(candidate, pairing, sIdentifier, sProblem, sNotice);
        // The project on screen stays; with none, the window says so.
        auto notShown = [&] {
            if (!project_.IsOpen() || bNoSite) EnterNoProjectState();
            return false;
        };
        if (lSiteID == 0) {
            // Said in words once: the file holds no scan to show, and why.
            if (!sProblem.empty()) TellProjectNotOpened(sProblem);
            return notShown();
        }
        db::Connection cn;
        candidate.Open(cn);
        sitetree::SiteNodes nodes = sitetree::SiteNodes::Read(cn, lSiteID);
        cn.Close();
        if (db::BusyFailures() != busyBefore) {
            // Another program kept the file locked for longer than the tree's
            // reads wait: the tree lacks what it could not read, which is no
            // damage. Nothing is shown of it.
            modDBFunctions::TellBusyProject(candidate.DatabasePath());
            return notShown();
        }
        if (!nodes.Damage().empty()) {
            // A damaged page of the scan's folders and files: one box that
            // names the file and what cannot be read.
            modDBFunctions::TellDamagedProject(
                candidate.DatabasePath(),
                modDBFunctions::UnreadableTableWords("FileStructure", nodes.Damage(), lSiteID));
            return notShown();
        }
        if (!nodes.LevelWalkComplete() || nodes.Count() == 0) {
            TellProjectNotOpened(modDBFunctions::NoFolderToShowWords(candidate.DatabasePath(), lSiteID));
            return notShown();
        }

        bNoSite = false;
        SetProject(candidate.AtScan(lSiteID));
        sProjectIdentifier = sIdentifier;
        SetCaption();
        timerTreeDelay->stop();
        sPendingNodeKey_.clear();
        model_->SetNodes(std::move(nodes));
        trvSites->show();
        ShowFirstNodeNow();
        SetNoSite(false);
        // The scan shown is marked unfinished but kept for what it holds:
        // said once it shows, so the user knows to rescan.
        if (!sNotice.empty()) {
            modMain::LogErrorOnly("frmMain", "SetupTheDatabase", zv::err::kNoCurrentRecord, sNotice);
            zv::ShowMessage(sNotice, zv::MsgIcon::Information, zv::MsgButtons::Ok, "Unfinished Scan Kept");
        }
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetupTheDatabase", e);
        if (!project_.IsOpen() || bNoSite) EnterNoProjectState();
        return false;
    }
    SaveLastProject("SetupTheDatabase");
    SetupHelpPane();
    return true;
}

void frmMain::SaveLastProject(const char* sProcedure) {
    try {
        modDBFunctions::SaveProjectSetting(kBaseKey + sProjectIdentifier, "data", project_.DatabasePath());
        modDBFunctions::SaveProjectSetting(kBaseKey, "Last Project", sProjectIdentifier);
    } catch (const std::exception& e) {
        // The settings store has told why it cannot save, in words; the
        // project stays open all the same.
        modMain::LogErrorOnly("frmMain", sProcedure, zv::ErrorNumber(e), zv::ErrorDescription(e));
    }
}

bool frmMain::LockProject(const std::string& sPath, store::ProjectLock& lock,
                          const std::function<void()>& beforeMessage, store::ProjectLock::Purpose purpose) {
    if (project_.HoldsFile(sPath)) return true;
    // Where the open project's file was removed or replaced (a copy moved
    // over it), this window still holds the lock file beside the path: the
    // take shares it, so this window is not taken for another.
    lock = store::ProjectLock::Take(sPath, project_.Lock(), purpose);
    if (lock.MayOpen()) return true;
    if (beforeMessage) beforeMessage();
    store::TellRefusal(lock);
    return false;
}

store::Project frmMain::LockedProject(const std::string& sPath, store::ProjectLock& lock) const {
    const store::Project file(sPath, 0);
    if (lock.GetStatus() == store::ProjectLock::Status::None) return file.SharingLockOf(project_);
    return file.WithLock(std::move(lock));
}

void frmMain::SetNoSite(bool bYes) {
    try {
        trvSites->setVisible(!bYes);
        ZVSplitter1->setVisible(!bYes);
        static_cast<SplitterGrip*>(splitterGrip_)->Place();
        for (const char* name : {"mnuCreateWebSite", "mnuWorddoc", "mnuRescan", "mnuOptions", "mnuProperties",
                                 "mnuAnalyzefilesAs"})
            if (QAction* a = Command(QString::fromLatin1(name))) a->setEnabled(!bYes);
        // The three toolbar buttons are these commands' own actions.
        if (QAction* sep = Button(QStringLiteral("Sep1"))) sep->setVisible(!bYes);
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetNoSite", e);
    }
}

// ---- layout -------------------------------------------------------------------

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize() {
    const int scaleWidth = client_->width();
    const int scaleHeight = client_->height();
    // The bands aligned to the top: a sunken line, the toolbar, a sunken line.
    ZVPanel1->setGeometry(0, 0, scaleWidth, kPanelLine);
    TB1->setGeometry(0, kPanelLine, scaleWidth, TB1->height());
    ZVPanel2->setGeometry(0, TB1->y() + TB1->height(), scaleWidth, kPanelLine);

    // Each size is set on its own; one that would be negative is skipped.
    auto setHeight = [](QWidget* w, int h) {
        if (h >= 0) w->resize(w->width(), h);
    };
    auto setWidth = [](QWidget* w, int width) {
        if (width >= 0) w->resize(width, w->height());
    };
    trvSites->move(0, TB1->y() + TB1->height() + kGap);
    setHeight(trvSites, scaleHeight - trvSites->y());
    ZVSplitter1->move(ZVSplitter1->x(), trvSites->y());
    ZVSplitter1->resize(kSplitterWidth, trvSites->height());

    static_cast<SplitterGrip*>(splitterGrip_)->Place();

    if (bNoSite) {
        WebBrowser1->move(trvSites->x(), trvSites->y());
        setHeight(WebBrowser1, trvSites->height());
        setWidth(WebBrowser1, scaleWidth - trvSites->x() - kGap);
    } else {
        WebBrowser1->move(ZVSplitter1->x() + ZVSplitter1->width(), trvSites->y());
        setHeight(WebBrowser1,
                  picDescription->isVisibleTo(this) ? scaleHeight - kHelpPaneSpace : trvSites->height());
        setWidth(WebBrowser1, scaleWidth - ZVSplitter1->x() + ZVSplitter1->width() - kGap);
    }
    picDescription->move(WebBrowser1->x(), WebBrowser1->y() + WebBrowser1->height() + kGap);
    setWidth(picDescription, WebBrowser1->width());
    setHeight(picDescription, scaleHeight - (WebBrowser1->height() + WebBrowser1->y() + kGap));
    imgDescription->move(8, 8);
    lbldescription->move(imgDescription->x() + imgDescription->width() + 16, imgDescription->y());
    setWidth(lbldescription, picDescription->width() - lbldescription->x() - 16);
    setHeight(lbldescription, picDescription->height() - 8);
}

void frmMain::SetupHelpPane() {
    try {
        const std::string value = modOptions::GetOption(project_, "ShowHelpPane");
        picDescription->setVisible(value.empty() || value == "TRUE");
    } catch (const std::exception& e) {
        modMain::LogError("modOptions", "GetOption", e);
    }
}

// ---- the tree -----------------------------------------------------------------

void frmMain::SetupSiteTree(long SiteID, int iShowMode, store::IProgress* progress) {
    db::Connection cn;
    try {
        project_.Open(cn);
    } catch (const std::exception& e) {
        // The tree keeps what it showed.
        modMain::LogError("frmMain", "SetupSiteTree", e);
        return;
    }
    // A pending click names a node of the tree being replaced.
    timerTreeDelay->stop();
    sPendingNodeKey_.clear();
    sitetree::SiteNodes nodes = sitetree::SiteNodes::Read(cn, SiteID, iShowMode == 0 ? progress : nullptr);
    const bool complete = nodes.LevelWalkComplete();
    model_->SetNodes(std::move(nodes));
    if (complete) trvSites->setVisible(true);
}

void frmMain::InstallScanRuns(frmScanningProgress& dlg) {
    auto tree = [this](const store::Project& project, store::IProgress& progress) {
        ScanTreeStep(project, progress);
    };
    dlg.SetRuns(frmScanningProgress::ScannerRun(false, tree), frmScanningProgress::ScannerRun(true, tree));
}

void frmMain::ScanTreeStep(const store::Project& project, store::IProgress& progress) {
    // The new scan counts: it is the open project from here on (a rescan's
    // project keeps the lock this window holds on its file).
    SetProject(project.SharingLockOf(project_));
    SetupSiteTree(project.SiteID(), 0, &progress);
    bNoSite = false;
    SetNoSite(false);
    Form_Resize();
    bTreeStepRan_ = true;
}

QString frmMain::SelectedKey() const {
    const QModelIndex current = trvSites->currentIndex();
    return current.isValid() ? current.data(SiteTreeModel::KeyRole).toString() : QString();
}

QString frmMain::FirstNodeKey() const {
    const QModelIndex first = model_->index(0, 0);
    return first.isValid() ? first.data(SiteTreeModel::KeyRole).toString() : QString();
}

bool frmMain::SelectNodeByKey(const QString& key) {
    const QModelIndex index = model_->FindKey(key);
    if (!index.isValid()) return false;
    // Selecting here is not a click: the caller decides about the page.
    bSelectingByCode_ = true;
    trvSites->setCurrentIndex(index);
    bSelectingByCode_ = false;
    trvSites->scrollTo(index);
    if (trvSites->isVisible()) trvSites->setFocus();
    return true;
}

bool frmMain::IsExpanded(const QString& key) const {
    const QModelIndex index = model_->FindKey(key);
    return index.isValid() && trvSites->isExpanded(index);
}

void frmMain::Expand(const QString& key, bool expanded) {
    const QModelIndex index = model_->FindKey(key);
    if (index.isValid()) trvSites->setExpanded(index, expanded);
}

void frmMain::trvSites_NodeClick(const QString& key) {
    timerTreeDelay->stop();
    sPendingNodeKey_ = key;
    timerTreeDelay->start();
}

bool frmMain::ClickTimerActive() const {
    return timerTreeDelay->isActive();
}

void frmMain::timerTreeDelay_Timer() {
    timerTreeDelay->stop();
    const QString key = sPendingNodeKey_;
    sPendingNodeKey_.clear();
    ShowNodePage(key);
}

// The first node selected, expanded and shown at once, with no delayed
// second display.
void frmMain::ShowFirstNodeNow() {
    const QString first = FirstNodeKey();
    trvSites_NodeClick(first);
    timerTreeDelay->stop();
    sPendingNodeKey_.clear();
    SelectNodeByKey(first);
    Expand(first);
    ShowNodePage(first);
}

void frmMain::SelectFirstNodeAndClick() {
    const QString first = FirstNodeKey();
    SelectNodeByKey(first);
    Expand(first);
    trvSites_NodeClick(first);
}

// ---- the page view ------------------------------------------------------------

void frmMain::ShowNodePage(const QString& requestedKey) {
    // No selection reloads the first node; an empty tree is no project.
    const QString key = requestedKey.isEmpty() ? FirstNodeKey() : requestedKey;
    if (key.isEmpty()) {
        ShowNoProjectPage();
        return;
    }
    const modDBFunctions::BusyCommand busy;
    pages::RenderResult page;
    try {
        db::Connection cn;
        project_.Open(cn);
        pages::RenderContext ctx;
        ctx.lSiteID = project_.SiteID();
        // A page lists the elements the tree shows: each is a node to go to.
        ctx.pRows = model_->Nodes().Rows();
        page = pages::RenderNode(cn, key.toStdString(), ctx);
    } catch (const std::exception& e) {
        if (!busy.MetBusyFile()) {
            modMain::LogError("frmMain", "ShowNodePage", e);
            return;
        }
    }
    // Read while another program kept the file locked, the page lacks what
    // its reads could not get: it is not shown for whole.
    if (busy.MetBusyFile()) {
        busy.Tell(project_.DatabasePath(), "The page of the element you chose is not shown",
                  "The page shown before stays; close the program that writes it, then choose the element "
                  "again.");
        return;
    }
    // A row gone since the tree was read (a rescan elsewhere): the page and
    // the help pane stay as they were.
    if (page.status == pages::RenderStatus::NotFound) {
        modMain::LogErrorOnly("frmMain", "ShowNodePage", zv::err::kElementNotFound,
                              "Element not found: '" + key.toStdString() + "'");
        return;
    }
    ShowPage(page);
    sShownPageKey_ = key;
}

void frmMain::ShowNoProjectPage() {
    sShownPageKey_.clear();
    ShowPage(pages::RenderNoProject(pages::RenderContext{}));
}

// The one place a page reaches the page view.
void frmMain::ShowPage(const pages::RenderResult& page) {
    const QString templates = QString::fromStdString(zv::ProgramFolder()) + QStringLiteral("templates/");
    pageView_->ShowPage(QString::fromStdString(page.sHtml), QUrl::fromLocalFile(templates));
    lbldescription->setText(QString::fromStdString(page.sHelpText));
    const QString picture = QString::fromStdString(page.sHelpPicture);
    imgDescription->setPixmap(modImageLists::imlIcons().Picture(
        modImageLists::imlIcons().Exists(picture) ? picture : QStringLiteral("INFO")));
}

void frmMain::RunPageAction(const QString& id) {
    const std::string path = project_.DatabasePath();
    const modDBFunctions::BusyCommand busy;
    pages::ResolveAction(id.toStdString(), *this);
    if (busy.MetBusyFile())
        busy.Tell(path, "What the page's link asks for was not done",
                  "Close the program that writes it, then try again.");
}

bool frmMain::EditDescription(long lKey, long lEditType) {
    return LaunchEditor(lKey, lEditType);
}

bool frmMain::ShowNodeByKey(const std::string& sKey) {
    const QString key = QString::fromStdString(sKey);
    if (!SelectNodeByKey(key)) return false;
    trvSites_NodeClick(key);
    return true;
}

// ---- commands -----------------------------------------------------------------

void frmMain::mnuNew_Click() {
    frmCreateNewProject dlg(this);
    const frmCreateNewProject::Choice choice = dlg.Run();
    if (choice == frmCreateNewProject::Choice::Create)
        CreateNewProject(dlg.ProjectName(), dlg.DocumentationFolder(), dlg.RootLocation());
    else if (choice == frmCreateNewProject::Choice::OpenExisting)
        OpenProjectFile(dlg.ExistingProjectPath());
}

void frmMain::CreateNewProject(const QString& Projectname, const QString& Documentationfolder,
                               const QString& SiteRootLocation) {
    WaitCursor wait;
    try {
        frmScanningProgress dlg(this);
        dlg.setWindowTitle(QStringLiteral("Creating new project..."));
        dlg.SetHeaderText(QStringLiteral("Creating New Documentation Project"));
        dlg.SetDescription("Please wait while your new project is being created.");
        dlg.SetAviID(CAnimate::kIllustrationClip);
        InstallScanRuns(dlg);
        bTreeStepRan_ = false;
        // The new project is this window's from its first byte: no other
        // program may open it half made. The run locks its file with this
        // lock the moment the file exists, through every path to it, and
        // refuses the project when it cannot.
        const std::string sProjectFile = store::NormalProjectPath(
            store::EnsureFolder(Documentationfolder.toStdString()) + modDBFunctions::kProjectFileName);
        const std::string sFolder = sProjectFile.substr(0, sProjectFile.rfind('/') + 1);
        store::ProjectLock lock;
        if (!LockProject(sProjectFile, lock, {}, store::ProjectLock::Purpose::Create)) return;
        dlg.Launch(Projectname, QString::fromStdString(sFolder), SiteRootLocation, project_, &lock);
        if (bTreeStepRan_) {
            // Held from the template's copy on; the project holds it before
            // its first page is shown.
            SetProject(project_.WithLock(std::move(lock)));
        } else {
            // No project was made: no lock file of it stays in the folder.
            std::error_code ec;
            if (!std::filesystem::exists(std::filesystem::symlink_status(sProjectFile, ec))) lock.Withdraw();
            // The run stopped, perhaps after it had recorded the new project:
            // the window still shows the open one, and so does the registry.
            if (!bNoSite && !sProjectIdentifier.empty()) SaveLastProject("CreateNewProject");
        }
        AfterScanRun(bTreeStepRan_);
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "CreateNewProject", e);
    }
}

void frmMain::AfterScanRun(bool bRunEnded) {
    if (!bRunEnded) return;
    // The scan's tree is in place; its name, first node and page follow,
    // however the dialog was closed: a page left from the previous project
    // or scan would carry that one's keys, and its edit links would write
    // into whichever element of the new scan has the same key.
    try {
        db::Connection cn;
        project_.Open(cn);
        sProjectIdentifier = modGenerel::GetProjectName(cn, project_.SiteID());
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "AfterScanRun", e);
    }
    SetCaption();
    SetNoSite(false);
    SetupHelpPane();
    Form_Resize();
    SelectFirstNodeAndClick();
}

bool frmMain::OpenProjectFile(const QString& sGiven) {
    const bool bOpened = OpenProject(sGiven.toStdString(), OpenFrom::User);
    if (bOpened) Form_Resize();
    return bOpened;
}

bool frmMain::OpenProject(const std::string& sGiven, OpenFrom from, const std::function<void()>& beforeMessage) {
    const std::string sPath = store::NormalProjectPath(sGiven);
    const modDBFunctions::BusyCommand busy;
    const bool bOpened = OpenProjectNow(sPath, sGiven, from, beforeMessage);
    if (busy.MetBusyFile()) {
        if (beforeMessage) beforeMessage();
        if (bOpened)
            busy.Tell(sPath, "Not all of the project could be read",
                      "What the window shows may lack it; close the program that writes it, then open the "
                      "project again.");
        else
            busy.TellNotOpened(sPath);
    }
    return bOpened;
}

bool frmMain::OpenProjectNow(const std::string& sPath, const std::string& sGiven, OpenFrom from,
                             const std::function<void()>& beforeMessage) {
    store::ProjectLock lock;
    if (!LockProject(sPath, lock, beforeMessage)) return false;
    bool bToldWhy = false;
    // The removal of stopped rescans and the choice of the scan shown pair
    // the same kept scans: once for both, for this open only.
    const modScans::RememberedPairing pairing(modFileAnalysis::RescanPairing());
    if (modDBFunctions::IsThisAValidProjectDatabase(sPath, pairing, modDBFunctions::FileAccess::AsPermitted,
                                                    &bToldWhy)) {
        const bool bTaken = lock.GetStatus() == store::ProjectLock::Status::Held;
        const store::Project candidate = LockedProject(sPath, lock);
        if (SetupTheDatabase(candidate, pairing)) return true;
        // Not opened (no scan it holds can be shown): no lock file this open
        // made is left beside it.
        if (bTaken) candidate.WithdrawLock();
        return false;
    }
    lock.Withdraw();  // no project there: no lock file left beside it
    // A last project that is gone or no longer a project is simply not
    // opened: the user did not ask for it this time. A damaged one has
    // been told of in words already.
    if (from == OpenFrom::LastProject || bToldWhy) return false;
    if (beforeMessage) beforeMessage();
    zv::ShowMessage("The selected file: '" + sGiven + "' is not a valid Quillmark database.", zv::MsgIcon::Critical,
                    zv::MsgButtons::Ok, "Invalid Fileformat");
    return false;
}

void frmMain::mnuOpen_Click() {
    try {
        const QString file =
            chooser_ ? chooser_(this)
                     : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QStringLiteral("*.qmk"),
                                                    QStringLiteral("Zorvik Quillmark files (*.qmk)"));
        if (file.isEmpty()) return;  // cancelled
        OpenProjectFile(file);
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "mnuOpen_Click", e);
    }
}

void frmMain::mnuProperties_Click() {
    // The dialog writes the project's rows itself; caption, tree and the
    // registry's project list take the new values at the next open.
    frmProperties::Launch(this, project_);
}

void frmMain::mnuExit_Click() {
    close();
}

void frmMain::mnuAnalyzefilesAs_Click() {
    if (!frmFileTypes::Launch(this, project_)) return;
    WaitCursor wait;
    try {
        if (!modFileAnalysis::UpdateFileStructureExtensionTypes(project_)) return;
        const QString selected = SelectedKey();
        const bool wasExpanded = IsExpanded(selected);
        SetupSiteTree(project_.SiteID(), 1);
        if (!SelectNodeByKey(selected)) {
            // The node is gone (its type is excluded now): the first node.
            SelectFirstNodeAndClick();
        } else {
            trvSites_NodeClick(selected);
            if (wasExpanded) Expand(selected);
        }
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "mnuAnalyzefilesAs_Click", e);
    }
}

void frmMain::mnuRescan_Click() {
    WaitCursor wait;
    const modDBFunctions::BusyCommand busy;
    const auto toldBusy = [&] {
        if (!busy.MetBusyFile()) return false;
        busy.Tell(project_.DatabasePath(), "The rescan could not begin",
                  "Nothing of the new scan was kept; the project is as it was. Close the program that writes "
                  "it, then try again.");
        return true;
    };
    try {
        db::Connection cn;
        project_.Open(cn);
        const std::string sDocumentation = modGenerel::GetDocumentationFolder(cn, project_.SiteID());
        const std::string sName = modGenerel::GetProjectName(cn, project_.SiteID());
        const std::string sRoot = modGenerel::GetSiteRootPath(cn, project_.SiteID());
        cn.Close();
        // What could not be read is no missing folder.
        if (toldBusy()) return;
        if (!IsFolder(modDBFunctions::TrimBlanks(sRoot))) {
            zv::ShowMessage("The path to the root location \"" + sRoot +
                                "\" does not exist or is not accessible at the moment!\n\n"
                                "Rescanning only works when this folder is available.\n\n"
                                "Please make this folder available again.",
                            zv::MsgIcon::Critical, zv::MsgButtons::Ok, "Root Location Missing!");
            return;
        }
        frmScanningProgress dlg(this);
        dlg.bInRescanMode = true;
        dlg.setWindowTitle(QStringLiteral("Rescanning project..."));
        dlg.SetHeaderText(QStringLiteral("Rescanning Project"));
        dlg.SetDescription("Please wait while your project is being rescanned.");
        InstallScanRuns(dlg);
        bTreeStepRan_ = false;
        dlg.Launch(QString::fromStdString(sName), QString::fromStdString(sDocumentation),
                   QString::fromStdString(sRoot), project_);
        AfterScanRun(bTreeStepRan_);
    } catch (const std::exception& e) {
        if (!toldBusy()) modMain::LogError("frmMain", "mnuRescan_click", e);
    }
}

void frmMain::mnuOptions_Click() {
    if (!frmOptions::Launch(this, project_)) return;
    SetupHelpPane();
    Form_Resize();
}

void frmMain::mnuCreateWebSite_Click() {
    // Documentation mode, the cover and the click timer are put back on every
    // path out of the command, a failure included.
    struct NormalState {
        frmMain& w;
        ~NormalState() {
            w.WebBrowserCover->hide();
            w.bInDocumentationMode = false;
            w.timerTreeDelay->stop();
            w.sPendingNodeKey_.clear();
        }
    };
    const unsigned long busyBefore = db::BusyFailures();
    try {
        NormalState restore{*this};
        timerTreeDelay->stop();
        sPendingNodeKey_.clear();
        bInDocumentationMode = true;
        // The cover shows a copy of the page while the generator uses the view.
        WebBrowserCover->setGeometry(WebBrowser1->geometry());
        WebBrowserCover->setPixmap(WebBrowser1->grab());
        WebBrowserCover->show();
        Form_Resize();
        WebBrowserCover->raise();
        // The start page opens only when this run wrote it.
        QString sStartPage;
        if (LaunchDocumentationProgress(&sStartPage) && !sStartPage.isEmpty())
            OpenUrl(QUrl::fromLocalFile(sStartPage));
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "mnuCreateWebSite_Click", e);
    }
    // Back in normal mode: the selected node's page again, after the delay;
    // after a run another program kept from the project file, the page stays
    // as it was (reading it again would only wait for that program again).
    if (db::BusyFailures() == busyBefore) trvSites_NodeClick(SelectedKey());
}

void frmMain::mnuWorddoc_Click() {
    try {
        // The document opens in the desktop's word processor only when this
        // run wrote it whole.
        QString sDocument;
        if (LaunchWordProgress(&sDocument) && !sDocument.isEmpty())
            OpenUrl(QUrl::fromLocalFile(sDocument));
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "mnuWorddoc_Click", e);
    }
    trvSites_NodeClick(SelectedKey());
}

// The description editor (frmEditHTML::Launch): true when the texts were saved.
bool frmMain::LaunchEditor(long lKey, long lEditType) {
    return frmEditHTML::Launch(project_, lKey, lEditType, this);
}

// The website's progress dialog and run (frmDocumentationProgress::Launch):
// true when it wrote the documentation and was closed with OK.
bool frmMain::LaunchDocumentationProgress(QString* sStartPage) {
    return frmDocumentationProgress::Launch(this, project_, sStartPage);
}

// The Word document's progress dialog and run (frmWordProgress::Launch):
// true when it was closed with OK; sDocument is the document when this run
// wrote it.
bool frmMain::LaunchWordProgress(QString* sDocument) {
    return frmWordProgress::Launch(this, project_, sDocument);
}

void frmMain::mnuContents_Click() {
    OpenUrl(modShell::HelpUrl());
}

void frmMain::mnuVisit_Click() {
    OpenUrl(QUrl(HomePageUrl()));
}

void frmMain::mnuMail_Click() {
    OpenUrl(QUrl(QStringLiteral("mailto:") + SupportMailAddress()));
}

void frmMain::mnuAbout_Click() {
    ZVQuill::frmAbout::Launch(this);
}
