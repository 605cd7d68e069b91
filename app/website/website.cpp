#include "app/website/website.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <thread>

#include "app/pages/render.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/errorlog.h"
#include "app/store/folderidentity.h"
#include "app/store/modGenerel.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/sitepictures.h"
#include "app/website/renderer.h"
#include "app/website/runstate.h"
#include "app/website/sitefiles.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/core/sitefile.h"
#include "platform/db/db.h"

namespace website {

namespace {

std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

}  // namespace

bool PrepareDocumentationFolder(RunState& run) {
    const char* proc = "PrepareDocumentationFolder";
    run.NewStep();
    std::string error;
    // The site's folder itself first: without it nothing can be written.
    if (!MakeSiteFolder(run.sHtmlRoot.substr(0, run.sHtmlRoot.size() - 1 - std::string(kSubfolder).size()),
                        std::string(kSubfolder) + "/" + kResourceFolder + "/", error)) {
        const long stopped = StoppedWriteOf(error);
        run.StepFailed(proc, zv::Error(stopped ? stopped : zv::err::kPathFileAccessError, error));
        return false;
    }
    // What stopped runs left behind goes before this run writes anew.
    RemoveLeftovers(run.sHtmlRoot);
    // Each file on its own: one missing picture costs only itself.
    auto copy = [&](const std::string& from, const std::string& name) {
        if (run.Stopped()) return;
        std::string bytes, why;
        if (!zv::ReadSiteFile(from, store::kMaxPictureBytes, bytes, why)) {
            run.PageFailed(proc, why);
            return;
        }
        if (!WriteSiteFile(run.sHtmlRoot, std::string(kResourceFolder) + "/" + name, bytes, error))
            run.PageFailed(proc, error);
    };
    copy(run.sTemplatesDir + "stylesheet.css", "stylesheet.css");
    for (const std::string& pic : ResourcePictures()) copy(run.sTemplatesDir + "pics/" + pic, pic);
    return true;
}

bool WriteStartPage(RunState& run, const std::string& sText) {
    std::string error;
    if (WriteSiteFile(run.sHtmlRoot, "default.htm", sText, error)) return true;
    run.PageFailed("WriteIndexPageForDocumentation", error);
    return false;
}

RunResult DocumentSite(db::Connection& cn, long lSiteID, const std::string& sDocFolder,
                       store::IProgress& progress, const RunOptions& options) {
    RunResult result;
    // How the run ended when not as a whole: stopped by a write every
    // later one would meet too (its words, RunState::StoppedWords), or with
    // nothing to document.
    std::string sStopped;
    bool bNothing = false, bFailed = false;
    // Another program kept the project file locked longer than a read waits.
    const unsigned long busyAtStart = db::BusyFailures();
    std::unique_ptr<IPageRenderer> own;
    IPageRenderer* renderer = options.pRenderer;
    try {
        if (!renderer) {
            own = NewElementPageRenderer();
            renderer = own.get();
        }
        if (sDocFolder.empty())
            throw zv::Error(zv::err::kPathNotFound, "The project has no documentation folder.");
        // The run's first read: a project file another program keeps locked
        // stops it here, told once, before any step reads.
        cn.OpenRecordset("SELECT [PKID] FROM [Sites] WHERE ([PKID]=?)", {lSiteID});
        RunState run(cn, progress, *renderer);
        run.lSiteID = lSiteID;
        run.sHtmlRoot = WithSlash(sDocFolder) + kSubfolder + "/";
        run.sTemplatesDir = WithSlash(options.sTemplatesDir.empty() ? zv::ProgramFolder() + "templates"
                                                                    : options.sTemplatesDir);

        // Never write into the site: the documentation may not lie inside the
        // site's folder tree, nor the site inside the documentation's.
        const std::string siteRoot = modGenerel::GetSiteRootPath(cn, lSiteID);
        if (!siteRoot.empty() && FoldersOverlap(run.sHtmlRoot, siteRoot)) {
            zv::ShowMessage("The documentation folder " + run.sHtmlRoot + " lies inside the site's folder " +
                                siteRoot +
                                " (or the site inside it).\n\nThe site is never written to. Please choose a "
                                "documentation folder outside the site in the project's properties.",
                            zv::MsgIcon::Information);
            const std::string text = "The documentation was not written: its folder lies inside the site.";
            progress.SetProgressDescription(text);
            progress.SetDescription(text);
            result.nErrors = 1;
            // No finished picture or check mark over a refusal: the dialog
            // only becomes closable.
            return result;
        }

        int threads = options.nThreads;
        if (threads <= 0) threads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
        run.nThreads = threads;
        // A footer beyond what a footer holds is written cut on every page:
        // logged once by the filter, and one error of the run.
        bool footerCut = false;
        run.sFooterHtml = modHTMLDocumentation::GetFooterText(cn, true, &footerCut);
        if (footerCut) ++run.nErrors;
        run.sSiteRealRoot = store::ResolvedFolder(siteRoot);
        run.pictures = std::make_unique<store::SitePictures>(run.sSiteRealRoot, cn.Path());
        run.toldDescriptions = std::make_unique<store::ToldDescriptions>();
        // The pages' reads of an element's rows by its holder take the
        // project's indexes, and so does the reading of the scan's rows.
        modDBFunctions::EnsureProjectIndexes(cn);
        // Which rows the site documents, and every row's depth, at once: the
        // rows too deep, out of reach or left out are then known without
        // walking up to them, and counted once.
        run.rows = std::make_unique<sitetree::DocumentedRows>(sitetree::DocumentedRows::Read(cn, lSiteID));
        // A scan without the folder its tree begins with has nothing to
        // document: nothing is written, and the last site stays as it was.
        bNothing = !run.Depths().Root().Found();
        if (!bNothing) {
            run.folders = std::make_unique<pages::OutputFolders>(cn, &run.Depths());
            run.LeftOutByTheRule();
            // Faults the pages log while they render are counted, not shown one
            // box at a time (and never from a rendering thread).
            PageMessageDiversion quietPages;
            run.pool = std::make_unique<PagePool>(run, threads);

            // Each step in turn, until a write every later one would meet
            // too stops the run.
            struct stat st {};
            run.bHadSite = ::stat((run.sHtmlRoot + "default.htm").c_str(), &st) == 0;
            if (PrepareDocumentationFolder(run)) {
                for (void (*step)(RunState&) :
                     {CreateMainDocumentation, CreateMainSiteDocumentation, CreateProceduresDocumentation,
                      CreateRedirectDocumentation, CreateLinksDocumentation, CreateFormsDocumentation,
                      CreateTablesDocumentation, CreateFieldsDocumentation})
                    if (!run.Stopped()) step(run);
                std::string startPage;
                const bool haveStart = !run.Stopped() && WriteIndexPageForDocumentation(run, startPage);
                if (!run.Stopped()) WriteFolderPages(run);
                if (!run.Stopped() && haveStart) result.bWrote = WriteStartPage(run, startPage);
            }
            run.pool.reset();
            run.ReportLeftOut();
            result.nErrors = run.nErrors;
            if (run.Stopped()) {
                result.bWrote = false;  // its start page would lead to pages it could not write
                if (!run.Busy()) sStopped = run.StoppedWords(" ");
            }
            if (result.bWrote) result.sStartPage = run.sHtmlRoot + "default.htm";
        }
    } catch (const std::exception& e) {
        bFailed = !result.bWrote;
        if (db::BusyFailures() != busyAtStart) {
            // Not an error of the run: told as the steps tell it, once.
            modMain::LogErrorOnly("modHTMLDocumentation", "DocumentSite", zv::ErrorNumber(e),
                                  zv::ErrorDescription(e));
            if (zv::IsFileInUse(e)) TellBusyRun(cn.Path());
        } else {
            ++result.nErrors;
            modMain::LogError("modHTMLDocumentation", "DocumentSite", e);
        }
    }
    std::string end;
    const bool bBusy = db::BusyFailures() != busyAtStart;
    if (bBusy) {
        end = BusyText(db::BusyWords(cn.Path()));
        modMain::LogErrorOnly("modHTMLDocumentation", "DocumentSite", zv::err::kFileInUse, end);
    } else if (bFailed)
        end = FailedText();
    else if (!sStopped.empty())
        end = "The documentation was stopped: " + sStopped;
    else if (bNothing)
        end = "Nothing was documented: scan " + std::to_string(lSiteID) +
              " holds no site folder the documentation can begin with, so nothing was written.";
    else if (result.nErrors == 0)
        end = "The documentation has now been generated.";
    else
        end = "The documentation was completed with " + std::to_string(result.nErrors) +
              (result.nErrors == 1 ? " error" : " errors") + "; " + modMain::SendToErrorLog("see ", "") + ".";
    // A run that stopped keeps its bar where it stopped.
    if (sStopped.empty() && !bBusy) progress.SetProgressValue(progress.ProgressMax());
    progress.SetProgressDescription(end);
    progress.SetDescription(end);
    if (result.bWrote) progress.EndStep(kRowIndex);
    progress.Yield();
    // The finished picture only over a site written to its start page; any
    // other run only becomes closable.
    if (result.bWrote) progress.FinishRun();
    return result;
}

std::string FailedText() {
    return "The documentation could not be written; " + modMain::SendToErrorLog("", " tells why") + ".";
}

std::string BusyText(const std::string& why) {
    return "The documentation was stopped: " + why +
           ". No row of the project was found damaged, and the project is as it was. Close the program that "
           "writes it, then create the documentation again.";
}

}  // namespace website
