#include "app/mainwindow/frmMain.h"

#include <QAction>
#include <QToolBar>
#include <exception>
#include <memory>

#include "app/mainwindow/frmSplash.h"
#include "app/mainwindow/shellopen.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(zv::kProgramTitle));
    TB1 = new QToolBar(QStringLiteral("TB1"), this);
    TB1->setObjectName(QStringLiteral("TB1"));
    TB1->setMovable(false);
    TB1->setFloatable(false);
    TB1->setIconSize(QSize(21, 20));
    TB1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, TB1);
    setCentralWidget(new QWidget(this));
    resize(800, 560);
}

frmMain::~frmMain() = default;

bool frmMain::Form_Load() {
    // The database engine must open the empty template beside the program;
    // without it nothing can work and the program ends.
    if (!modDBFunctions::IsJetInstalled()) return false;

    std::unique_ptr<frmSplash> splash;
    try {
        splash = std::make_unique<frmSplash>();
        splash->Launch();
        bInDocumentationMode = false;
        sHelpFile = modShell::HelpFile();
        SetupImageLists();
        SetupToolbar();
        // No project is opened yet: the window rests in the no-project state.
        bNoSite = true;
        SetNoSite(true);
        setWindowTitle(QString::fromLatin1(zv::kProgramTitle));
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "Form_Load", zv::ErrorNumber(e), zv::ErrorDescription(e));
    }
    // From here on errors are ignored: closing the splash resets the pointer.
    splash.reset();
    return true;
}

void frmMain::SetupImageLists() { modImageLists::SetupImageLists(); }

void frmMain::SetupToolbar() {
    try {
        TB1->clear();
        for (auto& entry : buttons_) delete entry.second;
        buttons_.clear();
        struct Entry {
            const char* key;
            bool separator;
            const char* tooltip;
        };
        static const Entry kEntries[] = {
            {"", true, ""},
            {"New", false, "Create New Project"},
            {"Open", false, "Open Project"},
            {"", true, ""},
            {"Rescan", false, "Rescan the Project"},
            {"Sep1", true, ""},
            {"New Website", false, "Create Documentation as Website"},
            {"New Worddoc", false, "Create Documentation as Word document"},
        };
        for (const Entry& e : kEntries) {
            QAction* action = nullptr;
            if (e.separator) {
                action = TB1->addSeparator();
            } else {
                // The picture key equals the button key; buttons carry no caption.
                action = TB1->addAction(modImageLists::ToolbarIcon(QString::fromLatin1(e.key)),
                                        QString());
                action->setToolTip(QString::fromLatin1(e.tooltip));
            }
            action->setObjectName(QString::fromLatin1(e.key));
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

void frmMain::SetNoSite(bool bYes) {
    try {
        for (const char* key : {"New Website", "New Worddoc", "Rescan"})
            if (QAction* a = Button(QString::fromLatin1(key))) a->setEnabled(!bYes);
        if (QAction* sep = Button(QStringLiteral("Sep1"))) sep->setVisible(!bYes);
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetNoSite", zv::ErrorNumber(e), zv::ErrorDescription(e));
    }
}
