#pragma once
// The open project's two options: whether the main window shows its help
// pane ("View") and the footer of the generated documentation
// ("Documentation").
#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;
class QTabWidget;

class frmOptions : public QDialog {
public:
    explicit frmOptions(QWidget* parent = nullptr);
    // Loads the options, shows page 0 modally; true only when OK saved a
    // change (a value that differs from what was loaded).
    static bool Launch(QWidget* parent = nullptr);
    // Shows page No and hides the others.
    void SetVisible(int No);
    bool Saved() const { return bResult_; }

private:
    void LoadOptions();
    void SaveOptions();
    void cmdFunc_Click(int index);

    QTabWidget* TabStrip1 = nullptr;
    QCheckBox* chkShowHelpPane = nullptr;
    QPlainTextEdit* txtFooterText = nullptr;
    bool bLoadedHelpPane_ = true;
    QString sLoadedFooter_;
    bool bResult_ = false;
};
