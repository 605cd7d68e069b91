#pragma once
// The open project's two options: whether the main window shows its help
// pane ("View") and the footer of the generated documentation
// ("Documentation").
#include <QDialog>
#include <QString>

#include "app/store/projectfile/project.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

class frmOptions : public QDialog {
public:
    explicit frmOptions(const store::Project& project, QWidget* parent = nullptr);
    // Loads the project's options, shows page 0 modally; true when OK saved
    // them after a change. Loading a shown help pane counts as a change.
    static bool Launch(QWidget* parent, const store::Project& project);
    // Shows page No and hides the others.
    void SetVisible(int No);
    bool Saved() const { return bResult_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadOptions();
    void SaveOptions();
    void cmdFunc_Click(int index);
    // Tells under the footer box what a footer holds once the text goes
    // beyond it; hidden while it does not.
    void ShowFooterBound();

    store::Project project_;
    QTabWidget* TabStrip1 = nullptr;
    QCheckBox* chkShowHelpPane = nullptr;
    QPlainTextEdit* txtFooterText = nullptr;
    QLabel* lblFooterBound = nullptr;
    bool bChanged_ = false;
    bool bLoading_ = false;
    bool bResult_ = false;
};
