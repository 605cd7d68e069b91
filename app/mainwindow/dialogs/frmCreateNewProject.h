#pragma once
// The two dialogs of a project's three settings (name, root folder of the
// site, documentation folder): "Create New Project" hands them to the scan,
// "Project Properties" changes the first two in the open project and shows
// the third, the folder that holds the project file, where its documentation
// is written. Both check the fields the same way and pick folders through
// the folder picker.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "app/store/projectfile/project.h"
#include "platform/core/messages.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ZVAdvancedDialog;

class ProjectSettingsDialog : public QDialog {
public:
    // Asks the user a question; the default shows a message box whose default
    // button is No. Tests answer in its place.
    using Asker = std::function<zv::MsgResult(const zv::Message&)>;
    void SetAsker(Asker asker) { asker_ = std::move(asker); }

    QString ProjectName() const;
    QString DocumentationFolder() const;
    QString RootLocation() const;

protected:
    ProjectSettingsDialog(const QString& sFormName, const QString& sCaption, const QString& sHeading,
                          QWidget* parent);
    // Runs the checks on the trimmed fields; at the first that fails, tells
    // the user, focuses its field and returns false.
    bool CheckFields();
    // What OK does after the checks; true closes the dialog.
    virtual bool Commit() = 0;
    zv::MsgResult Ask(const zv::Message& message) const;

    QLineEdit* txtNameOfProject = nullptr;
    QLineEdit* txtRootLocation = nullptr;
    QLineEdit* txtDocumentationFolder = nullptr;
    QPushButton* cmdBrowseDocs = nullptr;
    // Below the documentation folder; hidden unless a dialog fills it.
    QLabel* lblDocumentationNote = nullptr;
    QString sFormName_;

private:
    void cmdNav_Click(int index);
    void cmdBrowse_Click(int index);

    ZVAdvancedDialog* ZVAdvancedDialog1 = nullptr;
    Asker asker_;
};

class frmCreateNewProject : public ProjectSettingsDialog {
public:
    explicit frmCreateNewProject(QWidget* parent = nullptr);

    enum class Choice { Cancelled, Create, OpenExisting };
    // Shows the dialog modally. Create: the three trimmed fields are to be
    // scanned as a new project. OpenExisting: the documentation folder holds
    // a project already, which the user chose to open (ExistingProjectPath).
    Choice Run();
    QString ExistingProjectPath() const { return sExisting_; }

protected:
    bool Commit() override;

private:
    Choice choice_ = Choice::Cancelled;
    QString sExisting_;
};

class frmProperties : public ProjectSettingsDialog {
public:
    explicit frmProperties(const store::Project& project, QWidget* parent = nullptr);
    // Shows the project's settings; true when they were changed and saved.
    static bool Launch(QWidget* parent, const store::Project& project);
    bool Saved() const { return bSaved_; }

protected:
    bool Commit() override;

private:
    void LoadProjectProperties();
    store::Project project_;
    std::string sStoredDocumentationFolder_;  // as the scan's row holds it, saved back as it was
    bool bSaved_ = false;
};
