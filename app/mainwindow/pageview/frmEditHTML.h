#pragma once
// The description editor: a modal window with two rich-text panes, the
// element's short description ("Description:") and its remarks ("Remarks:"),
// a formatting toolbar with font boxes, and a help line. It reads both texts
// of one row when it opens and writes the changed ones back on Save.
#include <QDialog>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <vector>

#include "app/store/projectfile/project.h"

class EditPane;
class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class ZVPanel;

class frmEditHTML : public QDialog {
    Q_OBJECT
public:
    // Opens the editor for the row PKID of the edit type's table (0 to 14) of
    // the project, modally. True when the texts were saved while it was open.
    static bool Launch(const store::Project& project, long PKID, long lType, QWidget* parent = nullptr);
    ~frmEditHTML() override;
    // Closing for good: saves the window's placement.
    void done(int r) override;

protected:
    // Every close request (close box, Esc) passes the close question.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmEditHTML(QWidget* parent);

    void Form_Load();
    void SetupToolbar();
    void SetupFontComboes();
    void SetupText();
    // Reads one pane's text; false (reported) when it could not be read.
    bool LoadPane(EditPane& pane, bool bShort);
    bool SaveText();
    bool Form_QueryUnload();
    bool Changed() const;

    EditPane* ActivePane() const;
    void SetActiveEditor(EditPane* pane);
    void RefreshStatus();
    void UpdateFontCombos();
    void Tb1_ButtonClick(const QString& sKey);
    // Runs a box's command on the active pane, when the boxes are ready and
    // the pane takes it.
    void ApplyFromBox(const char* sProcedure, long lCommand, const QVariant& value);
    void FontCombo_Click(int index);
    void FontCombo_Enter();
    void FontSizeCombo_Click(int index);
    void FontSizeCombo_Enter();
    // Gives both panes the site's rule for the pictures a text shows.
    void SetupPictures();

    store::Project project_;
    long lPKID = 0;
    long lType = 0;
    bool bSaved = false;
    // Only a pane whose text was read is ever written back.
    bool bFullLoaded = false;
    bool shortLoaded_ = false;
    QString sActiveEditor;
    bool bCombosReady = false;
    std::vector<std::int16_t> iCommandIDs;
    std::vector<QString> sButtonKeys;

    QToolBar* Tb1 = nullptr;
    std::map<QString, QAction*> buttons_;
    QComboBox* FontCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    EditPane* DHTMLEditShort = nullptr;
    EditPane* DHTMLEdit1 = nullptr;
    ZVPanel* ZVPanel2 = nullptr;
    QLabel* imgIllustration = nullptr;
    QLabel* lblDescr = nullptr;
};
