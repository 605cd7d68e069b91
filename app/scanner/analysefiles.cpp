#include "app/scanner/analysispasses.h"
#include "app/scanner/databases.h"
#include "app/scanner/filepass.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

bool AnalyseFiles(db::Connection& cn, long lSiteID, store::IProgress& progress) {
    try {
        const long rows = GetNumberOfElementsInSite(cn, lSiteID, kCountAllRows);
        progress.SetProgressMax(store::CappedProgressMax(rows));
        progress.SetProgressValue(0);
        progress.SetProgressDescriptionVisible(true);
        progress.SetDescription("Please wait while the files contained in your project are being analyzed.");
        progress.SetProgressVisible(true);

        db::Transaction tr(cn);
        ProcessFolderLevel(cn, lSiteID, 1, progress);
        if (!AnalyzeDatabases(cn, lSiteID, &progress)) return false;  // the guard rolls the pass back
        tr.Commit();

        progress.SetProgressDescription("Website Analyzed.");
        progress.SetProgressValue(progress.ProgressMax());
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("modFileAnalysis", "AnalyseFiles", e);
        return false;
    }
}

bool AnalyseFiles(long lSiteID, store::IProgress& progress) {
    try {
        db::Connection cn;
        cn.Open(modDBFunctions::GetConnectionString());
        return AnalyseFiles(cn, lSiteID, progress);
    } catch (const std::exception& e) {
        modMain::LogError("modFileAnalysis", "AnalyseFiles", e);
        return false;
    }
}

}  // namespace modFileAnalysis
