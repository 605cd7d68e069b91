#include "app/mainwindow/progress/frmWordProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <exception>

#include "app/store/errorlog.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"

namespace {

ProgressDialogBase::Layout WordLayout() {
    ProgressDialogBase::Layout l;
    l.sWindowName = QStringLiteral("frmWordProgress");
    l.sCaption = QStringLiteral("Documentation in progress...");
    l.sHeaderPicture = QStringLiteral("WRITEINDEX");
    l.stepTexts = {QStringLiteral("Documenting file and folders")};
    l.sProgressDescription = QStringLiteral("Creating Projectdatabase...");
    l.sDescription = QStringLiteral(
        "Please wait while a Microsoft Word document is being created with your documentation.");
    l.sRefusalText = QStringLiteral(
        "It is not possible to cancel the documentation process.\n\n"
        "Please wait until the site has been documented.");
    l.sRefusalCaption = QStringLiteral("Documentation in Progress");
    // Its own form: one step row at the left, the picture at the right, a
    // sizable window in the task bar, no cancel key.
    ProgressDialogBase::Geometry& g = l.geometry = ProgressDialogBase::DocumentationGeometry();
    g.clientWidth = 7185;
    g.clientHeight = 4455;
    g.bSizable = true;
    g.markLeft = 360;
    g.textLeft = 840;
    g.firstRowTop = 720;
    g.designedRows = 1;
    return l;
}

}  // namespace

frmWordProgress::frmWordProgress(QWidget* parent, const store::Project& project)
    : ProgressDialogBase(WordLayout(), parent), run_(ProjectRun(project)) {
    SetHeaderText(QStringLiteral("Creating Documentation"));
    IllustrationPicture().setPixmap(PhasePicture(QStringLiteral("WRITEINDEX"), false));
}

WordRun frmWordProgress::ProjectRun(const store::Project& project) {
    return [project](store::IProgress& progress, const std::atomic<bool>& cancel) {
        // A connection of the run's own, closed when it ends.
        db::Connection cn;
        project.Open(cn);
        // Beside the project file, as the website (project.h).
        return worddoc::DocumentSite(cn, project.SiteID(), project.Folder(), progress, cancel);
    };
}

bool frmWordProgress::Launch(QWidget* parent, const store::Project& project, QString* sDocument) {
    frmWordProgress dlg(parent, project);
    const bool ok = dlg.LaunchDialog();
    if (sDocument)
        *sDocument = ok && dlg.result_.outcome == worddoc::Outcome::Created && dlg.result_.bWrote
                         ? QString::fromStdString(dlg.result_.sDocFile)
                         : QString();
    return ok;
}

bool frmWordProgress::LaunchDialog() {
    return LaunchModal();
}

bool frmWordProgress::RunWork() {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    bCancelWordDocumentation_ = false;
    FuncButton().setText(QStringLiteral("Cancel"));
    FuncButton().setEnabled(true);
    if (!run_) throw zv::Error(zv::err::kInvalidProcedureCall, "No document run is installed.");
    try {
        result_ = run_(*this, bCancelWordDocumentation_);
    } catch (...) {
        // Reported by the dialog's timer, which ends it closable in the
        // words of a failed run.
        FuncButton().setText(QStringLiteral("OK"));
        throw;
    }
    // The end text is the run's: a cancel confirmed once the run had passed
    // its last row stopped nothing, so "being cancelled" must not stay.
    if (!result_.sEndText.empty()) SetProgressDescription(result_.sEndText);
    // Where the result lies replaces the words of the run's start.
    if (!result_.sWhere.empty()) SetDescription(result_.sWhere);
    // The finished state: closable, "OK", and the finished picture only
    // when a document was made (none over a failure, a refusal or a run
    // that found nothing to document).
    FuncButton().setText(QStringLiteral("OK"));
    if (result_.outcome == worddoc::Outcome::Created || result_.outcome == worddoc::Outcome::Cancelled)
        FinishRun();
    else
        EndClosable();
    return true;
}

void frmWordProgress::cmdFunc_Click() {
    try {
        if (!StillWorking()) {
            ProgressDialogBase::cmdFunc_Click();
            return;
        }
        if (bCancelWordDocumentation_) return;
        // The click comes through the run's own event processing between two
        // rows, so the run waits there while the question is open and goes
        // on when it closes: an answer always finds it still running.
        const zv::MsgResult answer = zv::ShowMessage(
            "This will cancel the creation of the Word document.\n"
            "Are you sure you wish to cancel the documentation process?",
            zv::MsgIcon::Question, zv::MsgButtons::YesNo, "Cancel Documentation?");
        if (answer != zv::MsgResult::Yes) return;
        bCancelWordDocumentation_ = true;
        SetProgressDescription("Please wait while the documentation progress is being cancelled...");
        QCoreApplication::processEvents();
        FuncButton().setEnabled(false);
    } catch (const std::exception& e) {
        modMain::LogError("frmWordProgress", "cmdFunc_Click", e);
    }
}
