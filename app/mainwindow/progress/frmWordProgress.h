#pragma once
// The modal dialog under which the open project is written as a word-processor
// document. Its timer starts the run once the dialog shows; while the run
// works the dialog refuses to close and its button asks whether to cancel;
// when the run is over the button reads "OK" and closes the dialog.
//
// Every opening uses a new dialog object, so no cancel request carries over.
#include <QString>
#include <atomic>
#include <functional>

#include "app/mainwindow/progress/progressdialog.h"
#include "app/store/projectfile/project.h"
#include "app/worddoc/worddoc.h"

// A run on the dialog: writes on the progress surface, reads the cancel flag.
using WordRun = std::function<worddoc::RunResult(store::IProgress&, const std::atomic<bool>& cancel)>;

class frmWordProgress : public ProgressDialogBase {
public:
    // A dialog over the project at its scan; a dialog may get another run
    // (tests).
    explicit frmWordProgress(QWidget* parent = nullptr, const store::Project& project = {});

    // The main window's "As Word Document": a new dialog over the project
    // shown modally. True when it was closed with OK, after the run ended;
    // then `sDocument` gets the document's path when this run wrote it whole
    // (else it is emptied).
    static bool Launch(QWidget* parent, const store::Project& project, QString* sDocument = nullptr);

    // Shows this dialog modally with its run; true when closed with OK.
    bool LaunchDialog();

    // The run of a project at its scan.
    static WordRun ProjectRun(const store::Project& project);
    void SetRun(WordRun run) { run_ = std::move(run); }

    bool CancelRequested() const { return bCancelWordDocumentation_; }
    const worddoc::RunResult& Result() const { return result_; }

protected:
    bool RunWork() override;
    QString RunProcedureName() const override { return QStringLiteral("DocumentProject"); }
    std::string RunFailedText() const override { return worddoc::FailedText(); }
    std::string RunBusyText(const std::string& why) const override { return worddoc::BusyText(why); }
    void cmdFunc_Click() override;

private:
    WordRun run_;
    std::atomic<bool> bCancelWordDocumentation_{false};
    worddoc::RunResult result_;
};
