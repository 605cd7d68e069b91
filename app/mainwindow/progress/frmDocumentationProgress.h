#pragma once
// The modal dialog under which the website documentation is written. Its
// timer starts the run once the dialog shows; the run reports on its seven
// step rows, its bar and its texts; the dialog refuses to close until the
// run has ended, and always ends closable.
//
// Every run uses a new dialog object, so nothing carries over from an
// earlier one.
#include <QString>
#include <functional>

#include "app/mainwindow/progress/progressdialog.h"
#include "app/store/projectfile/project.h"
#include "app/website/website.h"

class frmDocumentationProgress : public ProgressDialogBase {
public:
    // The work under the dialog: the run on a project (DocumentProject), or
    // one of its own (tests).
    using WebsiteRun = std::function<website::RunResult(store::IProgress&)>;

    explicit frmDocumentationProgress(QWidget* parent = nullptr, WebsiteRun run = {});

    // Writes the documentation site of the project at its scan under a fresh
    // dialog. True when the dialog was closed with OK and the run wrote its
    // start page; the caller then opens the documentation folder's
    // "HTML/default.htm" (also handed back in sStartPage when given).
    static bool Launch(QWidget* parent, const store::Project& project, QString* sStartPage = nullptr);

    // Shows this dialog modally until it is closed; the same result.
    bool Exec();
    const website::RunResult& Result() const { return result_; }

    // The run on a project: its own connection, the documentation folder of
    // the project's scan, the website run.
    static website::RunResult DocumentProject(const store::Project& project, store::IProgress& progress);

protected:
    bool RunWork() override;
    QString RunProcedureName() const override;
    std::string RunFailedText() const override { return website::FailedText(); }
    std::string RunBusyText(const std::string& why) const override { return website::BusyText(why); }

private:
    WebsiteRun run_;
    website::RunResult result_;
};
