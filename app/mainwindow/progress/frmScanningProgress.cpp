/*
 * Shows the creation or rescan of a documentation project under the shared progress dialog. The
 * caller installs both runs with SetRuns, sets bInRescanMode, then calls Launch, which stores the
 * texts and shows the dialog modally. Once the dialog shows, the base's timer calls RunWork, which
 * picks the run for the current mode and hands it this dialog as its progress surface. ScannerRun
 * builds such a run around the scanner's create or rescan procedure.
 */
#include "app/mainwindow/progress/frmScanningProgress.h"

#include <exception>

#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace {

ProgressDialogBase::Layout ScanLayout() {
    ProgressDialogBase::Layout l;
    l.sWindowName = QStringLiteral("frmScanningProgress");
    l.sCaption = QStringLiteral("Creating New Documentation Project");
    l.sHeaderPicture = QStringLiteral("NEWDOCPROJ");
    // One step row per text, in this order; a run addresses rows by index, and an index past the
    // last row throws.
    l.stepTexts = {QStringLiteral("Creating projectdatabase."), QStringLiteral("Scanning Website files."),
                   QStringLiteral("Analysing Website files."), QStringLiteral("Resolving references."),
                   QStringLiteral("Optimizing sitestructure for display.")};
    l.sProgressDescription = QStringLiteral("Creating Projectdatabase...");
    l.sDescription = QStringLiteral("Please wait while your site is being scanned.");
    l.sRefusalText = QStringLiteral(
        "It is not possible to cancel the scan in progress.\n\n"
        "Please wait until the site has been scanned.");
    l.sRefusalCaption = QStringLiteral("Scan in Progress");
    return l;
}

}  // namespace

ScanRun frmScanningProgress::ScannerRun(bool bRescan, modScanRun::TreeStep buildTree) {
    return [bRescan, buildTree = std::move(buildTree)](store::IProgress& progress, const ScanTexts& t) {
        // The run hands the folders back in their stored form; the dialog's
        // copies stay as the caller gave them.
        std::string sDocumentationFolder = t.sDocumentationfolder;
        std::string sRootFolder = t.sSiteRootLocation;
        store::Project project = t.project;
        // Only a new project gets the caller's lock; a rescan works on the open project it was
        // given.
        return bRescan ? modScanRun::RescanProject(progress, project, t.sProjectname, sDocumentationFolder,
                                                   sRootFolder, buildTree)
                       : modScanRun::CreateProject(progress, project, t.sProjectname, sDocumentationFolder,
                                                   sRootFolder, buildTree, t.newProjectLock);
    };
}

frmScanningProgress::frmScanningProgress(QWidget* parent)
    : ProgressDialogBase(ScanLayout(), parent) {}

void frmScanningProgress::SetRuns(ScanRun newProject, ScanRun rescan) {
    newProjectRun_ = std::move(newProject);
    rescanRun_ = std::move(rescan);
}

bool frmScanningProgress::Launch(const QString& sProjectname, const QString& sDocumentationfolder,
                                 const QString& sSiteRootLocation, const store::Project& project,
                                 store::ProjectLock* newProjectLock) {
    // Stored before the dialog shows, because the run reads these texts only later, from the
    // timer.
    texts_ = {sProjectname.toStdString(), sDocumentationfolder.toStdString(), sSiteRootLocation.toStdString(),
              project, newProjectLock};
    return LaunchModal();
}

QString frmScanningProgress::RunProcedureName() const {
    return bInRescanMode ? QStringLiteral("RescanProject") : QStringLiteral("CreateProject");
}

std::string frmScanningProgress::RunFailedText() const {
    return std::string(bInRescanMode ? "The rescan was stopped; the project is as it was. "
                                     : "The project was not created. ") +
           modMain::SendToErrorLog("Why is in ", "") + ".";
}

bool frmScanningProgress::RunWork() {
    // The mode is read when the timer fires, so it must be set before Launch; a missing run
    // throws, and the timer logs that and leaves the dialog closable.
    const ScanRun& run = bInRescanMode ? rescanRun_ : newProjectRun_;
    if (!run) throw zv::Error(zv::err::kInvalidProcedureCall, "No scan run is installed.");
    // A false result leaves the dialog closable with no second message.
    return run(*this, texts_);
}
