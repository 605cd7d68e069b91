#include "app/mainwindow/progress/frmDocumentationProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "app/mainwindow/progress/CAnimate.h"
#include "app/store/errorlog.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace {

ProgressDialogBase::Layout WebLayout() {
    ProgressDialogBase::Layout l;
    l.sWindowName = QStringLiteral("frmDocumentationProgress");
    l.sCaption = QStringLiteral("Documentation in progress...");
    l.sHeaderPicture = QStringLiteral("WRITEINDEX");
    // By row number; "Documenting other items." (row 6) stands above the
    // last row, the index and navigation files (row 5).
    l.stepTexts = {QStringLiteral("Creating file and folder documentation."),
                   QStringLiteral("Documenting procedures."),
                   QStringLiteral("Documenting redirects."),
                   QStringLiteral("Documenting links."),
                   QStringLiteral("Documenting forms."),
                   QStringLiteral("Creating index and navigational files."),
                   QStringLiteral("Documenting other items.")};
    l.rowPlaces = {0, 1, 2, 3, 4, 6, 5};
    l.sProgressDescription = QStringLiteral("Creating Projectdatabase...");
    l.sDescription = QStringLiteral("Please wait while your site is being documented.");
    l.sRefusalText = QStringLiteral(
        "It is not possible to cancel the documentation process.\n\n"
        "Please wait until the site has been documented.");
    l.sRefusalCaption = QStringLiteral("Documentation in Progress");
    // Its own form: seven step rows at the left, the picture at the right;
    // a fixed tool window like the scan's, without a cancel key.
    ProgressDialogBase::Geometry& g = l.geometry = ProgressDialogBase::DocumentationGeometry();
    g.clientWidth = 7155;
    g.clientHeight = 4515;
    g.markLeft = 420;
    g.textLeft = 900;
    g.firstRowTop = 660;
    g.designedRows = 7;
    return l;
}

}  // namespace

frmDocumentationProgress::frmDocumentationProgress(QWidget* parent, WebsiteRun run)
    : ProgressDialogBase(WebLayout(), parent), run_(std::move(run)) {
    SetHeaderText(QStringLiteral("Creating Documentation"));
}

bool frmDocumentationProgress::Launch(QWidget* parent, const store::Project& project, QString* sStartPage) {
    try {
        frmDocumentationProgress dlg(
            parent, [project](store::IProgress& progress) { return DocumentProject(project, progress); });
        const bool ok = dlg.Exec();
        if (sStartPage) *sStartPage = ok ? QString::fromStdString(dlg.Result().sStartPage) : QString();
        return ok;
    } catch (const std::exception& e) {
        modMain::LogError("frmDocumentationProgress", "Launch", e);
        return false;
    }
}

bool frmDocumentationProgress::Exec() {
    return LaunchModal() && result_.bWrote;
}

website::RunResult frmDocumentationProgress::DocumentProject(const store::Project& project,
                                                             store::IProgress& progress) {
    db::Connection cn;
    project.Open(cn);
    // Beside the project file, wherever it lies now: never into the folder
    // of the project it was copied from.
    website::RunResult r = website::DocumentSite(cn, project.SiteID(), project.Folder(), progress);
    cn.Close();
    return r;
}

QString frmDocumentationProgress::RunProcedureName() const {
    return QStringLiteral("DocumentProject");
}

bool frmDocumentationProgress::RunWork() {
    if (!run_) throw zv::Error(zv::err::kInvalidProcedureCall, "No website run is installed.");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    result_ = run_(*this);
    // The run ends with the finished state; a run that did not get there
    // still leaves the dialog closable (the base sees to it).
    return !StillWorking();
}
