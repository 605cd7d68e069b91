#pragma once
// The modal dialog under which a new project is created and scanned or the
// open project is rescanned. Its timer starts the run once the dialog shows;
// every step of the run reports on it through the progress surface.
//
// Every opening uses a new dialog object, so nothing carries over from an
// earlier scan.
#include <QString>
#include <functional>
#include <string>

#include "app/mainwindow/progress/progressdialog.h"
#include "app/scanner/scanrun.h"

// What Launch stores for the run: the project's name, its documentation
// folder and the site's root folder, the open project (the one a rescan
// adds its scan to), and a new project's lock (the caller's, which the run
// covers the new file with; see modScanRun::CreateProject).
struct ScanTexts {
    std::string sProjectname;
    std::string sDocumentationfolder;
    std::string sSiteRootLocation;
    store::Project project;
    store::ProjectLock* newProjectLock = nullptr;
};

// A run on the dialog; false (or an exception) when it could not finish.
using ScanRun = std::function<bool(store::IProgress&, const ScanTexts&)>;

class frmScanningProgress : public ProgressDialogBase {
public:
    explicit frmScanningProgress(QWidget* parent = nullptr);

    // True makes the timer run the rescan instead of the new-project run.
    bool bInRescanMode = false;

    // Stores the texts and the open project, shows the dialog modally and
    // returns true when it was closed with OK.
    bool Launch(const QString& sProjectname, const QString& sDocumentationfolder,
                const QString& sSiteRootLocation, const store::Project& project = {},
                store::ProjectLock* newProjectLock = nullptr);

    // The scanner's new-project or rescan run on this dialog; buildTree is the
    // main window's tree rebuild at its end, handed the project at its new
    // scan (may be empty).
    static ScanRun ScannerRun(bool bRescan, modScanRun::TreeStep buildTree);

    // The two runs of this dialog (the main window gives it the scanner's,
    // with its tree rebuild). A dialog without them logs that no run is
    // installed and ends closable.
    void SetRuns(ScanRun newProject, ScanRun rescan);

    const ScanTexts& Texts() const { return texts_; }

protected:
    bool RunWork() override;
    QString RunProcedureName() const override;
    std::string RunFailedText() const override;

private:
    ScanTexts texts_;
    ScanRun newProjectRun_;
    ScanRun rescanRun_;
};
