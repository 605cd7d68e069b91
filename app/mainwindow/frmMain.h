#pragma once
// The program's main window: a shell that owns the menus, the toolbar and one
// QAction per command, the project tree beside the page view and the help
// pane, and hands the work to the tree, the dialogs and the runs.
//
// The window is in one of two states: no project (bNoSite) or a project
// open. It owns the open project and hands it to everything that works on
// it; a failed open or scan keeps the project it had. Nodes of the tree are addressed by their keys ("SITEID12", ...), so a
// rebuild never leaves a stale node behind.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/widgets/imagelists.h"
#include "app/pages/pageactions.h"
#include "app/store/progress.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/projectlock.h"

namespace pages {
class PageView;
struct RenderResult;
}  // namespace pages
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QUrl;
class QToolBar;
class QTreeView;
class SiteTreeModel;
class BusyWaitShown;
class ZVPanel;
class ZVSplitter;

class frmMain : public QMainWindow, public pages::IPageHost {
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // True while no project is open.
    bool NoSite() const { return bNoSite; }
    // The open project's name (its current scan's identifier).
    const std::string& ProjectIdentifier() const { return sProjectIdentifier; }
    // True only while the website command writes the documentation.
    bool InDocumentationMode() const { return bInDocumentationMode; }

    // Start-up. sCommandLine is the program's whole argument text, taken as a
    // project path when it is not empty; otherwise the registry's last
    // project is opened. Returns false when the database engine cannot work:
    // the engine-missing window has been shown and the program must end.
    bool Form_Load(const QString& sCommandLine = {});

    // Switches the project commands between the no-project state (true) and
    // the project state (false).
    void SetNoSite(bool bYes);
    // Places tree, splitter, page view and help pane from the client area.
    void Form_Resize();

    // Rebuilds the tree from a scan of the open project. iShowMode 0 reports
    // on `progress` (the scan dialog) and yields; any other value builds
    // silently.
    void SetupSiteTree(long SiteID, int iShowMode, store::IProgress* progress = nullptr);

    // The open project (no project: IsOpen() is false).
    const store::Project& Project() const { return project_; }

    // Opens the project database at sPath when it is a valid one; otherwise
    // tells the user ("Invalid Fileformat") and leaves the open project as it was.
    bool OpenProjectFile(const QString& sPath);

    // Hands the three texts of the new-project dialog to the scan run.
    void CreateNewProject(const QString& Projectname, const QString& Documentationfolder,
                          const QString& SiteRootLocation);

    // Tree look-ups by key.
    QString SelectedKey() const;
    QString FirstNodeKey() const;
    bool SelectNodeByKey(const QString& key);  // selects, scrolls into view, focuses the tree
    bool IsExpanded(const QString& key) const;
    void Expand(const QString& key, bool expanded = true);

    // What the links of a page ask of the window.
    bool EditDescription(long lKey, long lEditType) override;
    bool ShowNodeByKey(const std::string& sKey) override;  // selects it and its page follows; false: no such node
    void NewProject() override { mnuNew_Click(); }
    void OpenProject() override { mnuOpen_Click(); }
    // After a save: the selected node's page again, through the click's delay
    // as every page comes.
    void RedrawPage() override { trvSites_NodeClick(SelectedKey()); }

    // A click on a node: its page follows 300 ms later unless another click
    // comes first. The pending node is kept by key.
    void trvSites_NodeClick(const QString& key);
    // The key whose page the delay timer will show ("" when none).
    const QString& PendingNodeKey() const { return sPendingNodeKey_; }
    bool ClickTimerActive() const;
    // The key of the page shown last ("" for the no-project page).
    const QString& ShownPageKey() const { return sShownPageKey_; }

    // The commands (menu items, toolbar buttons and page links share them).
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuProperties_Click();
    void mnuExit_Click();
    void mnuAnalyzefilesAs_Click();
    void mnuRescan_Click();
    void mnuOptions_Click();
    void mnuCreateWebSite_Click();
    void mnuWorddoc_Click();
    void mnuContents_Click();
    void mnuVisit_Click();
    void mnuMail_Click();
    void mnuAbout_Click();

    // The action of a command by its menu item name ("mnuNew", ...).
    QAction* Command(const QString& name) const;

    // The open-project file dialog; tests put their own chooser in its place
    // (it returns the chosen file, "" when cancelled).
    using FileChooser = std::function<QString(QWidget* parent)>;
    void SetOpenFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // What opens the help, the maker's pages, the documentation written and
    // the links of a description's page: the desktop's application for it
    // (modShell::OpenUrl) unless an opener is given here (tests see what
    // would be opened). An opener calls `failed` when the address was not
    // handed to an application; the window then says so, with the file's
    // path or the address.
    using UrlOpener = std::function<void(const QUrl& url, std::function<void()> failed)>;
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    // The help the program opens (help/index.html beside the program), set by
    // start-up; F1 opens it (nothing before start-up has set it).
    const QString& HelpFile() const { return helpFile_; }
    void ShowContextHelp();
    // The maker's home page and support mail address (settings of the program).
    static QString HomePageUrl();
    static QString SupportMailAddress();

    // The toolbar's ("TB1") buttons and separators by key ("New", "Open",
    // "Rescan", "Sep1", "New Website", "New Worddoc"); nullptr for another key.
    QAction* Button(const QString& key) const;
    // The toolbar's entries in order: the key ("" for an unnamed separator)
    // and the action.
    const std::vector<std::pair<QString, QAction*>>& Buttons() const { return buttons_; }

    // The shared picture lists.
    static ImageList& imlIcons() { return modImageLists::imlIcons(); }
    static ImageList& imlTreeview() { return modImageLists::imlTreeview(); }
    static ImageList& imlTB() { return modImageLists::imlTB(); }
    static ImageList& imlTBHot() { return modImageLists::imlTBHot(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetupImageLists();
    void SetupToolbar();
    void SetupMenus();
    void SetupPanes();
    void SetupHelpPane();
    // Shows the project file at its newest complete scan; true when it is
    // the open project now. On failure the open project stays as it was.
    // `pairing` is the open's (see modScans::RememberedPairing).
    bool SetupTheDatabase(const store::Project& candidate, const modScans::TextPairing& pairing);
    long GetLatestSiteID(const store::Project& candidate, const modScans::TextPairing& pairing,
                         std::string& sIdentifier, std::string& sProblem, std::string& sNotice);
    // The one place the open project changes.
    void SetProject(const store::Project& project);
    // The one-writer lock for opening the project file sPath (or, by
    // `purpose`, making a new one there), in `lock` (left empty when this
    // window holds that file already). False when another program has the
    // project open or its lock cannot be used: the user is told (after
    // `beforeMessage`, which may close the splash) and nothing may be opened.
    bool LockProject(const std::string& sPath, store::ProjectLock& lock,
                     const std::function<void()>& beforeMessage = {},
                     store::ProjectLock::Purpose purpose = store::ProjectLock::Purpose::Open);
    // Where a path to open came from: the user (command line, Open, New's
    // "open the existing one") is told when it is no project; the last
    // project recorded is quietly not opened.
    enum class OpenFrom { User, LastProject };
    // The one way a project file is opened, whichever way its path came:
    // normalised, locked, validated and shown, or refused in words (after
    // `beforeMessage`) with no lock file left behind. True when it is the
    // open project now.
    bool OpenProject(const std::string& sGiven, OpenFrom from, const std::function<void()>& beforeMessage = {});
    // OpenProject's work, inside the one telling of a busy project file.
    bool OpenProjectNow(const std::string& sPath, const std::string& sGiven, OpenFrom from,
                        const std::function<void()>& beforeMessage);
    // The project file sPath (at no scan yet) holding `lock`, or the lock
    // this window holds on it when `lock` was left empty.
    store::Project LockedProject(const std::string& sPath, store::ProjectLock& lock) const;
    // Records the open project as the last one. A settings store that cannot
    // save has told the user itself, so a failure here is only logged.
    void SaveLastProject(const char* sProcedure);
    void EnterNoProjectState();
    void SetCaption();
    void ShowFirstNodeNow();
    void SelectFirstNodeAndClick();
    void timerTreeDelay_Timer();
    // The one entry to the page view: shows the page of a node (by key).
    void ShowNodePage(const QString& key);
    void ShowNoProjectPage();
    void ShowPage(const pages::RenderResult& page);
    // A link of a page: its action id ("NOSITEIDCP", "SDPAGEID12", ...).
    void RunPageAction(const QString& id);
    // The scan runs' last step: the project at its new scan, its tree, the
    // project state.
    void ScanTreeStep(const store::Project& project, store::IProgress& progress);
    // A scan dialog whose runs end with this window's tree step.
    void InstallScanRuns(class frmScanningProgress& dlg);
    // After a scan run that ended: the first node of the new scan is selected
    // and shown, whatever closed the dialog.
    void AfterScanRun(bool bRunEnded);
    void TB1_ButtonClick(const QString& key);
    void OpenUrl(const QUrl& url) const;

    // Call sites of the windows other parts build.
    bool LaunchEditor(long lKey, long lEditType);
    bool LaunchDocumentationProgress(QString* sStartPage);
    bool LaunchWordProgress(QString* sDocument);

    // The open project; while it is open it holds the lock that makes this
    // process the project's one writer.
    store::Project project_;
    bool bNoSite = false;
    std::string sProjectIdentifier;
    bool bInDocumentationMode = false;
    QString helpFile_;
    QToolBar* TB1 = nullptr;
    std::vector<std::pair<QString, QAction*>> buttons_;
    std::vector<std::pair<QString, QAction*>> commands_;

    QWidget* client_ = nullptr;
    ZVPanel* ZVPanel1 = nullptr;
    ZVPanel* ZVPanel2 = nullptr;
    QTreeView* trvSites = nullptr;
    SiteTreeModel* model_ = nullptr;
    ZVSplitter* ZVSplitter1 = nullptr;
    QWidget* splitterGrip_ = nullptr;  // the bar's wider invisible handle
    QWidget* WebBrowser1 = nullptr;
    pages::PageView* pageView_ = nullptr;
    QLabel* WebBrowserCover = nullptr;
    QWidget* picDescription = nullptr;
    QLabel* imgDescription = nullptr;
    QLabel* lbldescription = nullptr;
    QTimer* timerTreeDelay = nullptr;
    // While another program keeps the project file locked, this window's
    // waits for it are shown in a box of their own.
    std::unique_ptr<BusyWaitShown> busyWait_;
    QString sPendingNodeKey_;
    QString sShownPageKey_;
    bool bTreeStepRan_ = false;
    bool bSelectingByCode_ = false;
    FileChooser chooser_;
    UrlOpener opener_;
};
