#pragma once
// The program's main window. This first form holds what start-up needs: the
// engine test, the splash, the picture lists, the toolbar and the two states
// (no project / project open). The tree, the page view, the menus and the
// commands are added by the parts that build them.
#include <QMainWindow>
#include <QString>
#include <string>
#include <vector>

#include "app/mainwindow/imagelists.h"

class QAction;
class QToolBar;

class frmMain : public QMainWindow {
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // True while no project is open.
    bool bNoSite = false;
    // The open project's name (its current scan's identifier).
    std::string sProjectIdentifier;
    // True only while the website command writes the documentation.
    bool bInDocumentationMode = false;

    // Start-up. Returns false when the database engine cannot work: the
    // engine-missing window has been shown and the program must end.
    bool Form_Load();

    // Switches the project commands between the no-project state (true) and
    // the project state (false).
    void SetNoSite(bool bYes);

    // The help the program opens (help/index.html beside the program), set by
    // start-up.
    QString sHelpFile;

    // The toolbar and its buttons and separators by key ("New", "Open",
    // "Rescan", "Sep1", "New Website", "New Worddoc"); nullptr for another key.
    QToolBar* TB1 = nullptr;
    QAction* Button(const QString& key) const;
    // The toolbar's entries in order: the key ("" for an unnamed separator)
    // and the action.
    const std::vector<std::pair<QString, QAction*>>& Buttons() const { return buttons_; }

    // The shared picture lists.
    static ImageList& imlIcons() { return modImageLists::imlIcons(); }
    static ImageList& imlTreeview() { return modImageLists::imlTreeview(); }
    static ImageList& imlTB() { return modImageLists::imlTB(); }
    static ImageList& imlTBHot() { return modImageLists::imlTBHot(); }
    static ImageList& imlTBDis() { return modImageLists::imlTBDis(); }

private:
    void SetupImageLists();
    void SetupToolbar();

    std::vector<std::pair<QString, QAction*>> buttons_;
};
