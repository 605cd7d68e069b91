#include "app/scanner/scanrun.h"

#include <dirent.h>

#include "app/scanner/analysispasses.h"
#include "app/scanner/carryover.h"
#include "app/scanner/scanwalk.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"

namespace modScanRun {

namespace {

constexpr const char* kWindow = "frmScanningProgress";

bool CanList(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    ::closedir(d);
    return true;
}

void Tell(const std::string& text) { zv::ShowMessage(text, zv::MsgIcon::Critical); }

std::string RootMissingText(const std::string& root) {
    return "The site folder \"" + root + "\" cannot be read.\n\nThe scan was stopped; nothing of it was kept.";
}

// What the two runs share from the folder walk on.
class Run {
public:
    Run(store::IProgress& p, const char* name) : p_(p), name_(name), oldSiteID_(modMain::lCurrentSiteID) {}

    // Step 1: the folder walk. Returns the new scan's key, 0 when it failed.
    long Walk(const std::string& sProjectName, std::string& sDocumentationFolder, std::string& sRootFolder) {
        p_.BeginStep(1, "SCANNING");
        if (!CanList(sRootFolder)) {
            Tell(RootMissingText(sRootFolder));
            return 0;
        }
        // Keys start at 1: a site id still 0 afterwards means no Sites row was written.
        modMain::lCurrentSiteID = 0;
        const bool walked = modScanning::AddNewSite(sProjectName, sDocumentationFolder, sRootFolder, p_);
        if (modMain::lCurrentSiteID <= 0) {
            modMain::lCurrentSiteID = oldSiteID_;
            Tell("The new scan could not be recorded in the project database.\n\n"
                 "The scan was stopped; the project is as it was.");
            return 0;
        }
        newSiteID_ = modMain::lCurrentSiteID;
        if (!walked) return Fail(RootMissingText(sRootFolder));
        p_.EndStep(1);
        return newSiteID_;
    }

    // Takes the new scan back and tells the user; always false.
    bool Fail(const std::string& text) {
        if (newSiteID_ > 0) RemoveScan(newSiteID_);
        modMain::lCurrentSiteID = oldSiteID_;
        Tell(text);
        return false;
    }
    bool PassFailed() {
        return Fail("The site could not be analysed completely; the error log beside the program has the details."
                    "\n\nThe scan was stopped; nothing of it was kept.");
    }

    // Steps 4 and the end.
    bool Finish(const TreeStep& buildTree) {
        p_.BeginStep(4, "SITESTRUCTURE");
        if (buildTree) buildTree(newSiteID_, p_);
        p_.EndStep(4);
        p_.FinishRun();
        return true;
    }

    // A failure of the run's own statements: logged, and the scan taken back.
    bool Failed(const std::exception& e) {
        modMain::LogError(kWindow, name_, zv::ErrorNumber(e), zv::ErrorDescription(e));
        if (newSiteID_ > 0) Fail("The scan was stopped; nothing of it was kept.");
        return false;
    }

private:
    store::IProgress& p_;
    const char* name_;
    long oldSiteID_;
    long newSiteID_ = 0;
};

}  // namespace

bool CreateProject(store::IProgress& progress, const std::string& sProjectName, std::string& sDocumentationFolder,
                   std::string& sRootFolder, const TreeStep& buildTree) {
    Run run(progress, "CreateProject");
    try {
        progress.BeginStep(0, "NEWDATABASE");
        if (!modDBFunctions::PopulateDefaultDatabase(sProjectName, sDocumentationFolder, sRootFolder, progress))
            return false;  // it told the user already
        progress.EndStep(0);

        const long site = run.Walk(sProjectName, sDocumentationFolder, sRootFolder);
        if (site == 0) return false;

        progress.BeginStep(2, "ANALYZING");
        if (!modFileAnalysis::AnalyseFiles(site, progress)) return run.PassFailed();
        progress.EndStep(2);

        progress.BeginStep(3, "LINK");
        if (!modFileAnalysis::CalculateReferences(site, progress)) return run.PassFailed();
        progress.EndStep(3);

        return run.Finish(buildTree);
    } catch (const std::exception& e) {
        return run.Failed(e);
    }
}

bool RescanProject(store::IProgress& progress, const std::string& sProjectName, std::string& sDocumentationFolder,
                   std::string& sRootFolder, const TreeStep& buildTree) {
    Run run(progress, "RescanProject");
    try {
        progress.SetStepText(0, "Projectdatabase exists.");
        progress.EndStep(0);

        const long site = run.Walk(sProjectName, sDocumentationFolder, sRootFolder);
        if (site == 0) return false;

        long previous = 0;
        {
            db::Connection cn;
            cn.Open(modDBFunctions::GetConnectionString());
            previous = modFileAnalysis::PreviousSiteID(cn, site);
        }

        progress.BeginStep(2, "ANALYZING");
        if (!modFileAnalysis::HackFileExtentions(previous, site)) return run.PassFailed();
        if (!modFileAnalysis::AnalyseFiles(site, progress)) return run.PassFailed();
        progress.EndStep(2);

        progress.BeginStep(3, "LINK");
        if (!modFileAnalysis::UpdateDescriptions(previous, site)) return run.PassFailed();
        if (!modFileAnalysis::CalculateReferences(site, progress)) return run.PassFailed();
        progress.EndStep(3);

        return run.Finish(buildTree);
    } catch (const std::exception& e) {
        return run.Failed(e);
    }
}

bool RemoveScan(long lSiteID) {
    static const char* const kTables[] = {"FileHRefProcedureRelations", "FileHRefs", "FileIncludes", "FilePosts",
                                          "FileProcedureParams", "FileProcedures", "FileRedirects", "DatabaseFields",
                                          "DatabaseTables", "FileExt", "FileStructure"};
    try {
        db::Connection cn;
        cn.Open(modDBFunctions::GetConnectionString());
        db::Transaction tr(cn);
        for (const char* t : kTables) cn.Execute(std::string("DELETE FROM [") + t + "] WHERE ([SiteID]=?)", {lSiteID});
        cn.Execute("DELETE FROM [Sites] WHERE ([PKID]=?)", {lSiteID});
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("modScanning", "RemoveScan", zv::ErrorNumber(e), zv::ErrorDescription(e));
        return false;
    }
}

}  // namespace modScanRun
