/*
 * Runs the file-analysis pass for one site. It sizes and shows the progress display from the
 * site's row count, then walks the folder tree from level 1 and analyses databases inside one
 * transaction, committing only when both succeed. The second overload opens the project's
 * connection and hands it to the first. Any exception is logged and returns false.
 */
#include "app/scanner/analysispasses.h"
#include "app/scanner/databases.h"
#include "app/scanner/filepass.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

bool AnalyseFiles(db::Connection& cn, long lSiteID, store::IProgress& progress,
                  const modScans::ScanRows& rows) {
    try {
        const long steps = store::GetNumberOfElementsInSite(cn, lSiteID, store::kCountAllRows);
        progress.SetProgressMax(store::CappedProgressMax(steps));
        progress.SetProgressValue(0);
        progress.SetProgressDescriptionVisible(true);
        progress.SetDescription("Please wait while the files contained in your project are being analyzed.");
        progress.SetProgressVisible(true);

        // Both passes share this transaction, so a database failure also discards the folder
        // pass's changes.
        db::Transaction tr(cn);
        ProcessFolderLevel(cn, lSiteID, 1, progress, rows);
        if (!AnalyzeDatabases(cn, lSiteID, &progress, rows)) return false;  // the guard rolls the pass back
        tr.Commit();

        progress.SetProgressDescription("Website Analyzed.");
        progress.SetProgressValue(progress.ProgressMax());
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("modFileAnalysis", "AnalyseFiles", e);
        return false;
    }
}

bool AnalyseFiles(const store::Project& project, long lSiteID, store::IProgress& progress,
                  const modScans::ScanRows& rows) {
    try {
        // The connection lives only for this call, so the inner overload's transaction must finish
        // before it closes.
        db::Connection cn;
        project.Open(cn);
        return AnalyseFiles(cn, lSiteID, progress, rows);
    } catch (const std::exception& e) {
        modMain::LogError("modFileAnalysis", "AnalyseFiles", e);
        return false;
    }
}

}  // namespace modFileAnalysis
