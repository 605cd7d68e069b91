#pragma once
// How each file extension of the open project is analysed: "File Types"
// lists the current scan's extensions, "Analyze As" changes one of them and
// writes it at once.
#include <QDialog>
#include <QString>

#include "app/store/projectfile/project.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class frmFileTypes : public QDialog {
public:
    explicit frmFileTypes(const store::Project& project, QWidget* parent = nullptr);
    // Shows the list of the project's scan modally; true when at least one
    // type was changed.
    static bool Launch(QWidget* parent, const store::Project& project);
    bool Changed() const { return bChanged_; }

    // Fills the list again from the project database.
    void SetupFileTypes();
    // Opens "Analyze As" for the selected extension.
    void Command2_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    store::Project project_;
    QTreeWidget* lvwFileTypes = nullptr;
    bool bChanged_ = false;
};

class frmTypes : public QDialog {
public:
    // lPKID: the FileExt row; lCurType: its code; sExtension: as stored.
    frmTypes(const store::Project& project, long lPKID, long lCurType, const QString& sExtension,
             QWidget* parent = nullptr);
    // Shows the choice modally; true when a different type was chosen and written.
    static bool Launch(const store::Project& project, long lPKID, long lCurType, const QString& sExtension,
                       QWidget* parent = nullptr);
    bool Changed() const { return bChanged_; }

    // The text above the list, naming the extension.
    static QString PromptFor(const QString& sExtension);

private:
    void SetupTypes();
    void cmdFunc_Click(int index);

    store::Project project_;
    QTreeWidget* lvwTypes = nullptr;
    long lPKID_;
    long lCurType_;
    bool bChanged_ = false;
};
