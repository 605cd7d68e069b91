#pragma once
// What the steps of one website run share: the connection, the site, the
// output folder, the progress surface, the renderer and the error count.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "app/pages/pagenames.h"
#include "app/store/progress.h"
#include "app/website/renderer.h"
#include "app/website/website.h"
#include "platform/core/messages.h"
#include "platform/core/onceeach.h"

namespace db {
class Connection;
}
namespace sitetree {
class DocumentedRows;
class FolderDepths;
}  // namespace sitetree
namespace store {
class SitePictures;
class ToldDescriptions;
}  // namespace store

namespace website {

class PagePool;

struct RunState {
    db::Connection& cn;
    long lSiteID = 0;
    std::string sHtmlRoot;      // the documentation folder's "HTML/", absolute, ending with "/"
    std::string sSiteRealRoot;  // the site's folder, resolved, ending with "/": files are read only below it
    store::IProgress& progress;
    IPageRenderer& renderer;
    std::string sTemplatesDir;
    std::string sFooterHtml;
    int nThreads = 1;
    int nErrors = 0;  // pages and files not written, pictures not shown, rows not read: each logged
    // A write that every later write would meet too: its number (a full
    // disk, the file-size limit, a read-only folder, an I/O error, as
    // zv::IsRefusedWrite knows them), else 0. Told once, and the run stops.
    long lStoppedWrite = 0;
    // The folder held a start page when the run began: the last site, which
    // keeps its start page until this run writes its last file.
    bool bHadSite = false;
    // What stopped the run, what of the output was kept and the remedy,
    // in words: "<why>.<between><kept> <remedy> and create the
    // documentation again."
    std::string StoppedWords(const char* sBetween) const;
    std::unique_ptr<PagePool> pool;
    // Which rows the run documents, by the rule the tree and the document
    // follow, and how deep each file and folder lies (rows->Files()).
    std::unique_ptr<sitetree::DocumentedRows> rows;
    const sitetree::FolderDepths& Depths() const { return rows->Files(); }
    // Where the pages go, from the tree (main thread only).
    std::unique_ptr<pages::OutputFolders> folders;
    // The site's pictures, each read and checked once a run.
    std::unique_ptr<store::SitePictures> pictures;
    // The descriptions whose missing pictures the run has counted and logged.
    std::unique_ptr<store::ToldDescriptions> toldDescriptions;

    RunState(db::Connection& c, store::IProgress& p, IPageRenderer& r);
    ~RunState();

    // A step of the run begins: its first failure will be shown again.
    void NewStep() {
        ++nStep;
        nStepWritten_ = nStepFailed_ = 0;
    }
    // A page or file that could not be written: logged and counted. The
    // first failure of a step is also shown (sShown: the box its render
    // raised, else the log line's number and text), unless a box of this
    // run said the same cause already; the others of that step are only
    // logged, and the run tells the count at its end. A write that found no
    // room is shown once a run, in words, and stops the run (Stopped()).
    void PageFailed(const std::string& sProcedure, const std::string& sDescription,
                    const std::string& sShown = {});
    // A step that failed as a whole: logged and shown, counted (a full disk
    // as PageFailed tells it).
    void StepFailed(const std::string& sProcedure, const std::exception& e);
    // A page of the step was written.
    void PageWritten() { ++nStepWritten_; }
    // The step's writes all failed: it gets no mark.
    bool StepWroteNothing() const { return nStepFailed_ > 0 && nStepWritten_ == 0; }
    // Another program kept the project file locked for longer than a read
    // waits, at any read of the run (whoever caught it): no row of it is
    // damaged, and every later read would wait as long, so the run stops.
    bool Busy() const;
    // The run was stopped by a write every later one would meet too, or by
    // a busy project file: no further step runs.
    bool Stopped() const { return lStoppedWrite != 0 || Busy(); }
    // Makes an output folder ("" or "a/b/") once per run; false with the reason.
    bool EnsureFolder(const std::string& sRelFolder, std::string& sError);
    // Rows left out of the site (`lCount` of them, the lowest key lKey), for
    // lying too deep or for a value they cannot do without (`sWhy`: "lie
    // deeper than ...", "have an empty ParentID"): counted as errors of the
    // run, and logged once per step, table and reason, with the lowest key,
    // by ReportLeftOut.
    void LeftOut(const char* sProcedure, const char* sTable, const std::string& sWhy, long lKey, long lNumber,
                 long lCount = 1);
    // Every row the rule of documented rows leaves out, so, and every row it
    // could not read, as NotRead (rows).
    void LeftOutByTheRule();
    void ReportLeftOut();
    // A row that could not be read from the project file (a damaged page of
    // it), wherever the run met it: the rule's read of the rows, the row's
    // page, a list of another page, a folder's lines. Counted once a run
    // among the errors, however many pages lack it, and logged with
    // ReportLeftOut, once per table, with the lowest key and the first reason
    // given (`sWhy`: what the read said, or empty where the read logged it
    // itself).
    // No key: rows after those a read met where not even their keys could
    // be read; counted once a run for each table, as one row.
    void NotRead(const char* sTable, std::optional<std::int64_t> lKey, const std::string& sWhy, long lNumber);
    // Copies the site's file sSource beside the pages as sRelPath the first
    // time a run asks for it (from any thread); a later ask is told what
    // became of that copy. Pages of one folder that show one picture share
    // its one copy, no two threads write it at once, and a copy that failed
    // fails for every page that asks. false with the reason.
    bool CopyOnce(const std::string& sRelPath, const std::string& sSource, std::string& sError);

private:
    // The one box of a write every later one would meet too: a full disk,
    // the file-size limit, a read-only folder, an I/O error.
    void WriteStopped(const std::string& sProcedure, long lNumber, const std::string& sDescription);

    // The one box of a busy project file.
    void TellBusy(const std::string& sProcedure, const std::string& sDescription);

    unsigned long busyAtStart_;  // the process's busy failures when the run began
    bool toldBusy_ = false;
    int nStep = 0;
    int nShownStep = -1;
    long nStepWritten_ = 0, nStepFailed_ = 0;
    std::set<std::string> shownCauses_;  // of the boxes shown
    std::set<std::string> madeFolders_;
    struct Tally {
        long count = 0;
        long first = 0;
        long number = 0;
    };
    std::map<std::tuple<std::string, std::string, std::string>, Tally> leftOut_;  // procedure, table, why
    struct Unread {
        std::set<std::int64_t> keys;
        bool rest = false;  // rows of no key
        long number = 0;
        std::string why;
    };
    std::map<std::string, Unread> notRead_;  // by table
    zv::OnceEach copies_;
};

// Why a run leaves a row out that lies too deep.
std::string TooDeepWhy();

// The one box of a run stopped by a busy project file (RunState::Busy).
void TellBusyRun(const std::string& sProject) noexcept;

// While it lives, a message the element pages raise while rendering a page
// (on any of the run's threads) is not shown: the render has logged it and
// the page counts as an error of the run. Other messages go on as before.
class PageMessageDiversion {
public:
    PageMessageDiversion();
    ~PageMessageDiversion();
    PageMessageDiversion(const PageMessageDiversion&) = delete;
    PageMessageDiversion& operator=(const PageMessageDiversion&) = delete;

private:
    zv::MessageSink previous_;
};

// One page of a step: which element, where its file goes, and the progress
// line shown before it. An empty key requests no page (an excluded file
// still counts on the bar).
struct PageJob {
    std::string sNodeKey;
    std::string sRelFolder;  // output folder below HTML/: "" or "a/b/"
    std::string sPageName;
    std::string sProgressText;
};

// Renders and writes pages on the run's threads, reporting each in row order
// on the main thread exactly as the one-thread run does.
class PagePool {
public:
    PagePool(RunState& run, int nThreads);
    ~PagePool();
    // Rows come from `next` (main thread) until it returns false. With
    // bReport, each row shows its progress line, steps the bar and yields
    // before its page is awaited.
    void Run(const std::string& sProcedure, bool bReport, const std::function<bool(PageJob&)>& next);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Puts a job's page into the output folder of the row lParentKey (the
// folder that holds the page's row, or the file that holds its element's)
// and makes that folder. false (logged, counted) when the tree gives none;
// a row too deep or out of reach (sTable's row lKey) is left out
// (RunState::LeftOut), and `leftOutWith`, where given, is told why, for the
// rows that go with it.
bool PlaceJob(RunState& run, const char* sProcedure, const char* sTable, long lKey, long lParentKey,
              PageJob& job, const std::function<void(const std::string&)>& leftOutWith = {});

// The steps, in run order.
bool PrepareDocumentationFolder(RunState& run);
void CreateMainDocumentation(RunState& run);
void CreateMainSiteDocumentation(RunState& run);
void CreateProceduresDocumentation(RunState& run);
void CreateRedirectDocumentation(RunState& run);
void CreateLinksDocumentation(RunState& run);
void CreateFormsDocumentation(RunState& run);
void CreateTablesDocumentation(RunState& run);
void CreateFieldsDocumentation(RunState& run);
// The frame pages but the start page, whose text goes to sStartPage;
// false when the step failed as a whole.
bool WriteIndexPageForDocumentation(RunState& run, std::string& sStartPage);
void WriteFolderPages(RunState& run);
// The start page, the run's last file: until it is written the last site
// keeps its own, and a first run that stops leaves no site to open.
bool WriteStartPage(RunState& run, const std::string& sText);

// The step protocol's start and end: count + 1 (capped) as the bar's
// maximum, value 0, the row's animation and picture, the description; then
// a full bar, the end text and (unless markRow < 0) the row's mark.
void BeginPageStep(RunState& run, long lCountCode, int row, const char* picture, const char* description);
void EndPageStep(RunState& run, int markRow, const std::string& endText);

}  // namespace website
