// The page loops of the run: files and folders, the site entry, procedures,
// redirects, links, forms, tables and fields. Each reads its rows once and
// has every page rendered and written, on one thread or several.
#include <sys/stat.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "app/pages/pagenames.h"
#include "app/store/elements/documentedrows.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/elements/rowwalk.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/sitepictures.h"
#include "app/website/runstate.h"
#include "app/website/sitefiles.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"

namespace website {

RunState::RunState(db::Connection& c, store::IProgress& p, IPageRenderer& r)
    : cn(c), progress(p), renderer(r), busyAtStart_(db::BusyFailures()) {}
RunState::~RunState() = default;

namespace {

// What a failure's box says was wrong, to show each cause once a run: the
// system's words that end a failed write ("...: Permission denied"), else
// the whole text.
std::string CauseOf(const std::string& text) {
    const size_t colon = text.rfind(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

std::string RunState::StoppedWords(const char* sBetween) const {
    // A read-only folder is named as one that is there: the site's folder
    // may not have been made.
    std::string folder = sHtmlRoot;
    struct stat st {};
    if (lStoppedWrite == zv::err::kReadOnly && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        folder = folder.substr(0, folder.size() - std::string(kSubfolder).size() - 1);
    return modGenerel::RefusedWriteWords(folder, lStoppedWrite) + "." + sBetween +
           (bHadSite ? "The last site's start page and every page this run did not write are as they were"
                     : "No start page was written, so there is no site to open") +
           "; no page is left half-written. " + modGenerel::RefusedWriteRemedy(lStoppedWrite) +
           " and create the documentation again.";
}

void RunState::WriteStopped(const std::string& sProcedure, long lNumber, const std::string& sDescription) {
    modMain::LogErrorOnly("modHTMLDocumentation", sProcedure, lNumber, sDescription);
    if (lStoppedWrite) return;
    lStoppedWrite = lNumber;
    try {
        zv::ShowMessage(std::to_string(lNumber) + " - The documentation could not be written: " +
                            StoppedWords("\n\nThe run was stopped. "),
                        zv::MsgIcon::Exclamation);
    } catch (...) {
    }
}

bool RunState::Busy() const {
    return db::BusyFailures() != busyAtStart_;
}

void RunState::TellBusy(const std::string& sProcedure, const std::string& sDescription) {
    modMain::LogErrorOnly("modHTMLDocumentation", sProcedure, zv::err::kFileInUse, sDescription);
    if (toldBusy_) return;
    toldBusy_ = true;
    TellBusyRun(cn.Path());
}

void TellBusyRun(const std::string& sProject) noexcept {
    try {
        zv::ShowMessage(std::to_string(zv::err::kFileInUse) +
                            " - The documentation could not be written: " + db::BusyWords(sProject) +
                            ".\n\nThe run was stopped; the project is as it was. Close the program that "
                            "writes it, then create the documentation again.",
                        zv::MsgIcon::Exclamation);
    } catch (...) {
    }
}

void RunState::PageFailed(const std::string& sProcedure, const std::string& sDescription,
                          const std::string& sShown) {
    // A page a busy file kept from its rows is no fault of the page.
    if (Busy()) {
        TellBusy(sProcedure, sDescription.empty() ? sShown : sDescription);
        return;
    }
    ++nErrors;
    ++nStepFailed_;
    if (const long stopped = StoppedWriteOf(sDescription)) {
        WriteStopped(sProcedure, stopped, sDescription);
        return;
    }
    // An empty reason: the page's own render has logged why already.
    if (!sDescription.empty())
        modMain::LogErrorOnly("modHTMLDocumentation", sProcedure, zv::err::kPathFileAccessError,
                              sDescription);
    if (nShownStep == nStep) return;
    nShownStep = nStep;
    const std::string text =
        !sShown.empty() ? sShown : std::to_string(zv::err::kPathFileAccessError) + " - " + sDescription;
    // The same cause in every step (a folder that cannot be written) is told once.
    if (!shownCauses_.insert(CauseOf(text)).second) return;
    try {
        zv::ShowMessage(text, zv::MsgIcon::Exclamation);
    } catch (...) {
    }
}

void RunState::LeftOut(const char* sProcedure, const char* sTable, const std::string& sWhy, long lKey,
                       long lNumber, long lCount) {
    if (lCount <= 0) return;
    nErrors += int(lCount);
    Tally& t = leftOut_[{sProcedure, sTable, sWhy}];
    if (t.count == 0 || lKey < t.first) t.first = lKey;
    if (t.count == 0) t.number = lNumber;
    t.count += lCount;
}

namespace {
// The step that leaves out the rows of a kind.
const char* StepOf(sitetree::RowKind kind) {
    switch (kind) {
        case sitetree::RowKind::Files:
        case sitetree::RowKind::Includes:  // listed on their file's page
            return "CreateMainDocumentation";
        case sitetree::RowKind::Procedures:
        case sitetree::RowKind::Parameters:
            return "CreateProceduresDocumentation";
        case sitetree::RowKind::Redirects:
            return "CreateRedirectDocumentation";
        case sitetree::RowKind::Forms:
            return "CreateFormsDocumentation";
        case sitetree::RowKind::Links:
            return "CreateLinksDocumentation";
        case sitetree::RowKind::Tables:
            return "CreateTablesDocumentation";
        case sitetree::RowKind::Fields:
            return "CreateFieldsDocumentation";
    }
    return "DocumentSite";
}
}  // namespace

void RunState::LeftOutByTheRule() {
    for (int k = 0; k < sitetree::kRowKindCount; ++k) {
        const auto kind = sitetree::RowKind(k);
        for (int why = -1; why >= -sitetree::kLeftOutWhyCount; --why)
            // The rows too deep share their line with those too deep for the
            // site's own folders (PlaceJob).
            LeftOut(StepOf(kind), sitetree::TableOf(kind),
                    why == sitetree::kTooDeep ? TooDeepWhy() : sitetree::LeftOutWhyText(why),
                    long(rows->FirstLeftOut(kind, why)), sitetree::LeftOutWhyNumber(why),
                    rows->LeftOut(kind, why));
        // The rows it could not read, each counted once with those the
        // pages meet.
        for (const std::int64_t key : rows->NotRead(kind))
            NotRead(sitetree::TableOf(kind), key, rows->NotReadWhy(kind), rows->NotReadNumber(kind));
        if (rows->NotReadRest(kind))
            NotRead(sitetree::TableOf(kind), std::nullopt, rows->NotReadWhy(kind), rows->NotReadNumber(kind));
    }
}

void RunState::NotRead(const char* sTable, std::optional<std::int64_t> lKey, const std::string& sWhy,
                       long lNumber) {
    if (Busy()) return;  // kept from it by a busy file, not damaged
    Unread& u = notRead_[sTable];
    if (u.why.empty() && !sWhy.empty()) {
        u.why = sWhy;
        u.number = lNumber;
    }
    if (!lKey) {
        if (!u.rest) ++nErrors;
        u.rest = true;
    } else if (u.keys.insert(*lKey).second) {
        ++nErrors;
    }
}

void RunState::ReportLeftOut() {
    for (const auto& [where, t] : leftOut_)
        modMain::LogErrorOnly("modHTMLDocumentation", std::get<0>(where), t.number,
                              std::to_string(t.count) + " row(s) of " + std::get<1>(where) +
                                  " left out of the website because they " + std::get<2>(where) +
                                  " (first: " + std::to_string(t.first) + ").");
    leftOut_.clear();
    for (const auto& [table, u] : notRead_)
        modMain::LogErrorOnly("modHTMLDocumentation", "DocumentSite", u.number,
                              sitetree::DocumentedRows::NotReadLine(
                                  table, long(u.keys.size()) + (u.rest ? 1 : 0), "website", u.why,
                                  u.keys.empty() ? std::nullopt : std::optional(*u.keys.begin())));
    notRead_.clear();
}

std::string TooDeepWhy() {
    return std::string(sitetree::LeftOutWhyText(sitetree::kTooDeep)) + ", or deeper than a path can reach";
}

bool RunState::CopyOnce(const std::string& sRelPath, const std::string& sSource, std::string& sError) {
    const zv::OnceEach::Outcome o = copies_.Get(sRelPath, [&](std::string& why) {
        return CopySiteFile(sHtmlRoot, sRelPath, sSource, sSiteRealRoot, why);
    });
    sError = o.why;
    return o.ok;
}

bool RunState::EnsureFolder(const std::string& sRelFolder, std::string& sError) {
    if (sRelFolder.empty() || madeFolders_.count(sRelFolder)) return true;
    if (!MakeSiteFolder(sHtmlRoot, sRelFolder, sError)) return false;
    madeFolders_.insert(sRelFolder);
    return true;
}

namespace {
// Messages the element pages raise while one page renders, on this thread,
// and the first of them (what the run shows for the page).
thread_local bool tl_inPage = false;
thread_local int tl_pageMessages = 0;
thread_local std::string tl_firstMessage;
}  // namespace

PageMessageDiversion::PageMessageDiversion() : previous_(zv::GetMessageSink()) {
    zv::SetMessageSink([prev = previous_](const zv::Message& m) {
        if (tl_inPage) {
            if (tl_pageMessages++ == 0) tl_firstMessage = m.text;
            return zv::MsgResult::Ok;
        }
        if (prev) return prev(m);
        std::fprintf(stderr, "%s: %s\n", m.caption.c_str(), m.text.c_str());
        return zv::MsgResult::Ok;
    });
}

PageMessageDiversion::~PageMessageDiversion() {
    zv::SetMessageSink(previous_);
}

void RunState::StepFailed(const std::string& sProcedure, const std::exception& e) {
    if (Busy()) {
        TellBusy(sProcedure, zv::ErrorDescription(e));
        return;
    }
    ++nErrors;
    if (zv::IsRefusedWrite(zv::ErrorNumber(e))) {
        WriteStopped(sProcedure, zv::ErrorNumber(e), zv::ErrorDescription(e));
        return;
    }
    modMain::LogError("modHTMLDocumentation", sProcedure, e);
}

namespace {

// What became of one page: written whole, or failed with the text for the
// log (empty: the render has logged it) and for the box.
struct Outcome {
    bool ok = true;
    std::string error;
    std::string shown;
    long missingPictures = 0;                // logged by the render, counted by the run
    std::vector<pages::RowRef> rowsNotRead;  // the same
};

// The key of a file's or folder's page ("SITEID12"); none for another page.
std::optional<std::int64_t> FileKeyOf(const std::string& sNodeKey) {
    constexpr std::string_view kFile = "SITEID";
    if (sNodeKey.compare(0, kFile.size(), kFile) != 0 || sNodeKey.size() == kFile.size()) return std::nullopt;
    std::int64_t key = 0;
    const char* end = sNodeKey.data() + sNodeKey.size();
    const auto [at, ec] = std::from_chars(sNodeKey.data() + kFile.size(), end, key);
    if (ec != std::errc() || at != end) return std::nullopt;
    return key;
}

// Whether the row of FileStructure of that key can be read whole by its key,
// as a page reads it: not on a damaged page of the project file (a row that
// reads as malformed, keys out of order).
bool FileRowReadable(db::Connection& cn, std::int64_t key) {
    try {
        return !cn.OpenRecordset("SELECT * FROM [FileStructure] WHERE ([PKID]=?)", {static_cast<long long>(key)})
                    .EOF_();
    } catch (const std::exception&) {
        return false;
    }
}

// Renders one page, writes it and copies the files it needs beside it.
// Nothing it meets leaves it as an exception: it runs on the rendering
// threads, where nobody would catch one.
Outcome DoPage(RunState& run, db::Connection& cn, const PageJob& job) noexcept {
    Outcome out;
    const std::string page = job.sRelFolder + job.sPageName;
    auto fail = [&](std::string error) {
        out.ok = false;
        out.error = std::move(error);
        return out;
    };
    try {
        PageRequest req;
        req.sNodeKey = job.sNodeKey;
        req.sTemplatesDir = run.sTemplatesDir;
        const std::string up = pages::UpFromFolder(job.sRelFolder);
        req.sRootRelation = up + kResourceFolder;
        req.sFooterHtml = run.sFooterHtml;
        req.lPageFolderLevel = long(up.size() / 3) + 1;
        req.lSiteID = run.lSiteID;
        req.sSiteRealRoot = run.sSiteRealRoot;
        req.pSitePictures = run.pictures.get();
        req.pToldDescriptions = run.toldDescriptions.get();
        req.pRows = run.rows.get();
        req.copyBeside = [&run, &job](const std::string& sSource, const std::string& sName,
                                      std::string& sWhy) {
            return run.CopyOnce(job.sRelFolder + sName, sSource, sWhy);
        };
        RenderedPage rendered;
        std::string error;
        tl_inPage = true;
        const int before = tl_pageMessages;
        tl_firstMessage.clear();
        bool ok = false;
        try {
            ok = run.renderer.RenderPage(cn, req, rendered, error);
        } catch (...) {
            tl_inPage = false;
            throw;
        }
        tl_inPage = false;
        const bool raised = tl_pageMessages != before;
        // The run's walk read the page's row, its key cannot: a damaged page
        // of the project file. Counted once as a row that could not be read,
        // as the tree and the document count it, not as a failed page.
        if (!ok)
            if (const std::optional<std::int64_t> key = FileKeyOf(job.sNodeKey);
                key && !FileRowReadable(cn, *key)) {
                out.rowsNotRead.push_back({sitetree::TableOf(sitetree::RowKind::Files), key});
                return out;
            }
        if (!ok) {
            if (raised) {
                out.shown = tl_firstMessage;
                return fail({});
            }
            return fail(page + ": " + (error.empty() ? std::string("The page could not be rendered.") : error));
        }
        out.missingPictures = rendered.nMissingPictures;
        out.rowsNotRead = std::move(rendered.rowsNotRead);
        // The render has logged a fault of its own: the page is written as
        // far as it got and counts as an error (already in the log).
        if (!WriteSiteFile(run.sHtmlRoot, page, rendered.sHtml, error)) return fail(error);
        for (const PageCopy& copy : rendered.copies)
            if (!run.CopyOnce(job.sRelFolder + copy.sName, copy.sSourcePath, error))
                return fail(page + ": " + error);
        if (raised) {
            out.shown = tl_firstMessage;
            return fail({});
        }
        return out;
    } catch (const std::exception& e) {
        tl_inPage = false;
        std::string why;
        try {
            why = zv::ErrorDescription(e);
        } catch (...) {
        }
        return fail(page + ": " + why);
    } catch (...) {
        tl_inPage = false;
        return fail(page + ": the page could not be written.");
    }
}

// Rows handed to the threads at a time; bounds the memory of a run.
constexpr size_t kBatch = 256;

}  // namespace

struct PagePool::Impl {
    RunState& run;
    struct Slot {
        PageJob job;
        bool done = false;
        Outcome outcome;
    };
    std::vector<Slot> batch;
    size_t next = 0;
    bool stop = false;
    std::mutex m;
    std::condition_variable work, done;
    std::vector<std::thread> threads;

    explicit Impl(RunState& r) : run(r) {}

    void Worker() {
        db::Connection cn;
        std::string openError;
        try {
            // Opened to write, then barred from writing: a reader must play
            // back the journal an outside writer left behind when it died
            // mid-write (a hot journal), which a read-only connection cannot,
            // and every page it reads would fail.
            cn.OpenFile(run.cn.Path());
            cn.Execute("PRAGMA query_only = ON");
            cn.SetBadValueHandler(run.cn.GetBadValueHandler());  // each bad value told once per run
        } catch (const std::exception& e) {
            openError = zv::ErrorDescription(e);
        }
        std::unique_lock<std::mutex> lock(m);
        while (true) {
            work.wait(lock, [&] { return stop || next < batch.size(); });
            if (stop) return;
            const size_t i = next++;
            const PageJob& job = batch[i].job;  // nobody changes it until the batch is done
            lock.unlock();
            Outcome outcome;
            if (!job.sNodeKey.empty()) {
                if (!openError.empty()) {
                    outcome.ok = false;
                    try {
                        outcome.error = job.sRelFolder + job.sPageName + ": " + openError;
                    } catch (...) {
                    }
                } else {
                    outcome = DoPage(run, cn, job);
                }
            }
            lock.lock();
            batch[i].outcome = std::move(outcome);
            batch[i].done = true;
            done.notify_all();
        }
    }
};

PagePool::PagePool(RunState& run, int nThreads) : impl_(std::make_unique<Impl>(run)) {
    if (nThreads > 1)
        for (int i = 0; i < nThreads; ++i) impl_->threads.emplace_back([this] { impl_->Worker(); });
}

PagePool::~PagePool() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->stop = true;
    }
    impl_->work.notify_all();
    for (std::thread& t : impl_->threads) t.join();
}

void PagePool::Run(const std::string& sProcedure, bool bReport, const std::function<bool(PageJob&)>& next) {
    Impl& d = *impl_;
    RunState& run = d.run;
    auto report = [&](const PageJob& job) {
        if (!bReport) return;
        run.progress.SetProgressDescription(job.sProgressText);
        store::StepProgress(run.progress);
        run.progress.Yield();
    };
    if (d.threads.empty()) {
        PageJob job;
        while (!run.Stopped() && next(job)) {
            report(job);
            if (!job.sNodeKey.empty()) {
                const Outcome o = DoPage(run, run.cn, job);
                run.nErrors += static_cast<int>(o.missingPictures);
                for (const pages::RowRef& r : o.rowsNotRead) run.NotRead(r.table, r.key, {}, 0);
                if (!o.ok)
                    run.PageFailed(sProcedure, o.error, o.shown);
                else
                    run.PageWritten();
            }
            job = PageJob{};
        }
        return;
    }
    bool more = !run.Stopped();
    while (more) {
        std::vector<Impl::Slot> fresh;
        fresh.reserve(kBatch);
        while (fresh.size() < kBatch) {
            PageJob job;
            if (!next(job)) {
                more = false;
                break;
            }
            fresh.push_back({std::move(job), false, {}});
        }
        if (fresh.empty()) break;
        {
            std::lock_guard<std::mutex> lock(d.m);
            d.batch = std::move(fresh);
            d.next = 0;
        }
        d.work.notify_all();
        for (size_t i = 0; i < d.batch.size(); ++i) {
            report(d.batch[i].job);
            std::unique_lock<std::mutex> lock(d.m);
            // A reader waiting for a file another program holds is shown by
            // this thread meanwhile (where it has a window), not as a freeze.
            while (!d.done.wait_for(lock, std::chrono::milliseconds(20), [&] { return d.batch[i].done; })) {
                lock.unlock();
                db::ServeOtherThreadsWaits();
                lock.lock();
            }
            run.nErrors += static_cast<int>(d.batch[i].outcome.missingPictures);
            for (const pages::RowRef& r : d.batch[i].outcome.rowsNotRead) run.NotRead(r.table, r.key, {}, 0);
            if (!d.batch[i].outcome.ok) {
                const Outcome o = d.batch[i].outcome;
                lock.unlock();
                run.PageFailed(sProcedure, o.error, o.shown);
            } else if (!d.batch[i].job.sNodeKey.empty()) {
                run.PageWritten();
            }
            if (run.Stopped()) {
                // No page of the batch starts any more; those under way end
                // before the batch goes.
                if (!lock.owns_lock()) lock.lock();
                const size_t started = d.next;
                d.next = d.batch.size();
                d.done.wait(lock, [&] {
                    for (size_t k = i + 1; k < started; ++k)
                        if (!d.batch[k].done) return false;
                    return true;
                });
                more = false;
                break;
            }
        }
    }
    db::ServeOtherThreadsWaits();  // a wait shown is over with the run
    std::lock_guard<std::mutex> lock(d.m);
    d.batch.clear();
    d.next = 0;
}

bool PlaceJob(RunState& run, const char* sProcedure, const char* sTable, long lKey, long lParentKey,
              PageJob& job, const std::function<void(const std::string&)>& leftOutWith) {
    std::string error;
    if (!run.folders->PageFolderOfParent(lParentKey, job.sRelFolder, error)) {
        const auto why = run.folders->Why();
        if (why == pages::OutputFolders::Unplaced::None) {
            run.PageFailed(sProcedure, job.sPageName + ": " + error);
        } else {
            const std::string text = why == pages::OutputFolders::Unplaced::TooDeep
                                         ? TooDeepWhy()
                                         : std::string(sitetree::LeftOutWhyText(sitetree::kNoWay));
            run.LeftOut(sProcedure, sTable, text, lKey, zv::err::kElementNotFound);
            if (leftOutWith) leftOutWith(text);
        }
        return false;
    }
    if (!run.EnsureFolder(job.sRelFolder, error)) {
        run.PageFailed(sProcedure, job.sPageName + ": " + error);
        return false;
    }
    return true;
}

void BeginPageStep(RunState& run, long lCountCode, int row, const char* picture, const char* description) {
    const long count = store::GetNumberOfElementsInSite(run.cn, run.lSiteID, lCountCode);
    run.NewStep();
    run.progress.SetProgressMax(store::CappedProgressMax(count));
    run.progress.SetProgressValue(0);
    run.progress.BeginStep(row, picture);
    run.progress.SetDescription(description);
}

void EndPageStep(RunState& run, int markRow, const std::string& endText) {
    // A run stopped by a full disk ends in the run's own words.
    if (run.Stopped()) return;
    run.progress.SetProgressValue(run.progress.ProgressMax());
    run.progress.SetProgressDescription(endText);
    if (markRow >= 0 && !run.StepWroteNothing()) run.progress.EndStep(markRow);
    run.progress.Yield();
}

namespace {

// One element loop: its query's rows become pages in the mirror folder of
// the file that holds each element.
struct ElementLoop {
    const char* procedure;
    sitetree::RowKind kind;
    long countCode;
    int row;
    const char* picture;
    const char* description;
    // PKID, the holding file's [FileParent] beside its key (a value of its
    // row the column cannot hold is logged under the row), the texts; one
    // parameter: the key the scan's rows of the table follow
    // (modScans::ScanRows::After), so no page of another scan is read (a row
    // of a key no row can hold is one the rule left out, and has no page)
    const char* sql;
    std::string (*progressText)(const db::Recordset&);
    std::string (*nodeKey)(long);
    std::string (*pageName)(long, const db::Recordset&);
    const char* endText;
    int markRow;
};

void RunElementLoop(RunState& run, const ElementLoop& loop) {
    const char* table = sitetree::TableOf(loop.kind);
    try {
        BeginPageStep(run, loop.countCode, loop.row, loop.picture, loop.description);
        // Read on past a damaged page of the project file: its rows alone
        // are left out, counted and named.
        const store::RowWalk::Queries queries{
            loop.sql, store::RowWalk::Keys(table, "([PKID]>=?1+1) AND ([PKID]>?2)"),
            "SELECT * FROM (" + std::string(loop.sql) + ") WHERE ([PKID]=?)"};
        store::RowWalk rows(run.cn, queries, {run.rows->Bounds().After(table)});
        run.pool->Run(loop.procedure, true, [&](PageJob& job) {
            if (!rows.Next()) return false;
            const db::Recordset& rs = rows.Row();
            const long key = long(rs["PKID"].LongOrZero());
            job.sPageName = loop.pageName(key, rs);
            job.sProgressText = loop.progressText(rs);
            // A row the rule leaves out has no page; the rule counted it.
            if (!run.rows->Documented(loop.kind, key)) return true;
            // Beside the page of the file that holds the element. A
            // procedure whose page the site cannot hold leaves its
            // parameters out with it.
            auto parameters = [&](const std::string& why) {
                std::int64_t firstParameter = 0;
                const long n = run.rows->DocumentedParameters(key, &firstParameter);
                run.LeftOut(loop.procedure, sitetree::TableOf(sitetree::RowKind::Parameters), why,
                            long(firstParameter), zv::err::kElementNotFound, n);
            };
            if (PlaceJob(run, loop.procedure, table, key, long(store::ParentKey(rs["FileParent"])), job,
                         loop.kind == sitetree::RowKind::Procedures
                             ? parameters
                             : std::function<void(const std::string&)>()))
                job.sNodeKey = loop.nodeKey(key);
            return true;
        });
        // A row the rule read and left out is counted so already: its read
        // here failed on a row it joins (a table that could not be read).
        for (const std::int64_t key : rows.NotReadKeys())
            if (!run.rows->ReadAndLeftOut(loop.kind, key)) run.NotRead(table, key, rows.Why(), rows.Number());
        if (rows.RestNotRead()) run.NotRead(table, std::nullopt, rows.Why(), rows.Number());
        EndPageStep(run, loop.markRow, loop.endText);
    } catch (const std::exception& e) {
        run.StepFailed(loop.procedure, e);
    }
}

std::string Text(const db::Recordset& rs, const char* name) {
    return rs[name].TextOrEmpty();
}

}  // namespace

void CreateMainDocumentation(RunState& run) {
    try {
        BeginPageStep(
            run, store::kCountAllRows, kRowFiles, "SCANNING",
            "Please wait while documentation is being created for the files and folders in the project.");
        // Every row of the scan but its root, in the scan's order (by its
        // keys: no page of another scan is read); each
        // page's folder comes from the row's parents, never from the level it
        // records. A row the tree leaves out (no way up to the root, a second
        // row without a parent, too deep) is left out here too, counted and
        // named by the rule of documented rows. A file of an empty type is
        // shown, as the tree shows it.
        const std::int64_t rootRow = run.Depths().Root().row;
        db::Recordset rs = run.cn.OpenRecordset(
            "SELECT [PKID], [ParentID], [FileName], [RelationalURL], [IsFolder], [AnalyzeAsType] "
            "FROM [FileStructure] WHERE (([PKID]>=?+1) AND ([PKID]<>?)) ORDER BY [PKID]",
            {run.rows->Bounds().After("FileStructure"), rootRow});
        const char* proc = "CreateMainDocumentation";
        bool first = true;
        run.pool->Run(proc, true, [&](PageJob& job) {
            if (!first) rs.MoveNext();
            first = false;
            if (rs.EOF_()) return false;
            const long key = long(rs["PKID"].LongOrZero());
            const std::string name = Text(rs, "FileName");
            const bool folder = rs["IsFolder"].LongOrZero() != 0;
            const db::Value& type = rs["AnalyzeAsType"];
            job.sProgressText = "Documenting: " + Text(rs, "RelationalURL") + name;
            job.sPageName = pages::FilePageName(key, name);
            // An excluded file has no page, and so no place to find; a row
            // the rule leaves out has none either (the rule counted it).
            if (sitetree::IsExcludedFile(rs["IsFolder"], type) || run.Depths().Of(key) < 0) return true;
            if (!PlaceJob(run, proc, "FileStructure", key, long(store::ParentKey(rs["ParentID"])), job))
                return true;
            // A folder's own output folder, for the pages inside it (none for
            // one too deep: what lies in it is left out as it comes).
            if (folder) {
                std::string own, error;
                if (!run.folders->FolderOf(key, own, error)) {
                    if (run.folders->Why() == pages::OutputFolders::Unplaced::None) run.PageFailed(proc, error);
                } else if (!run.EnsureFolder(own, error)) {
                    run.PageFailed(proc, error);
                }
            }
            job.sNodeKey = "SITEID" + std::to_string(key);
            return true;
        });
        rs.Close();
        EndPageStep(run, kRowFiles, "Files and folders are now documented.");
    } catch (const std::exception& e) {
        run.StepFailed("CreateMainDocumentation", e);
    }
}

void CreateMainSiteDocumentation(RunState& run) {
    try {
        // The scan's one root, its pages at the top of the site: another row
        // without a parent was left out with the rows of the scan.
        const store::SiteRoot& root = run.Depths().Root();
        run.NewStep();
        bool done = !root.Found();
        run.pool->Run("CreateMainSiteDocumentation", false, [&](PageJob& job) {
            if (done) return false;
            done = true;
            job.sNodeKey = "SITEID" + std::to_string(root.key);
            job.sRelFolder.clear();
            job.sPageName = pages::SiteEntryPageName(long(root.key));
            return true;
        });
    } catch (const std::exception& e) {
        run.StepFailed("CreateMainSiteDocumentation", e);
    }
}

void CreateProceduresDocumentation(RunState& run) {
    RunElementLoop(
        run,
        {"CreateProceduresDocumentation", sitetree::RowKind::Procedures, store::kCountProcedures,
         kRowProcedures, "FUNCTION",
         "Please wait while documentation is being created for the procedures in the project.",
         "SELECT p.[PKID], p.[ProcedureName], p.[ProcedureType], f.[PKID] AS [FileKey], f.[ParentID] AS [FileParent] "
         "FROM [FileProcedures] AS p LEFT JOIN [FileStructure] AS f ON p.[tblFileStructureID] = f.[PKID] "
         "WHERE (p.[PKID]>=?+1) ORDER BY p.[PKID]",
         [](const db::Recordset& rs) {
             return "Documenting: " + Text(rs, "ProcedureType") + " " + Text(rs, "ProcedureName");
         },
         [](long k) { return "PROCID" + std::to_string(k); },
         [](long k, const db::Recordset& rs) {
             return pages::ProcedurePageName(k, Text(rs, "ProcedureName"));
         },
         "Procedures are now documented.", kRowProcedures});
}

void CreateRedirectDocumentation(RunState& run) {
    RunElementLoop(
        run,
        {"CreateRedirectDocumentation", sitetree::RowKind::Redirects, store::kCountRedirects, kRowRedirects,
         "REDIRECT", "Please wait while documentation is being created for the redirects in the project.",
         "SELECT r.[PKID], r.[RelationalURL] AS [RedirectURL], f.[PKID] AS [FileKey], f.[ParentID] AS [FileParent] "
         "FROM [FileRedirects] AS r LEFT JOIN [FileStructure] AS f ON r.[tblFileStructureID] = f.[PKID] "
         "WHERE (r.[PKID]>=?+1) ORDER BY r.[PKID]",
         [](const db::Recordset& rs) { return "Documenting redirect to: " + Text(rs, "RedirectURL"); },
         [](long k) { return "REDIRID" + std::to_string(k); },
         [](long k, const db::Recordset&) { return pages::RedirectPageName(k); },
         "Redirects are now documented.", kRowRedirects});
}

void CreateLinksDocumentation(RunState& run) {
    RunElementLoop(
        run, {"CreateLinksDocumentation", sitetree::RowKind::Links, store::kCountLinks, kRowLinks, "LINK",
              "Please wait while documentation is being created for the links in the project.",
              "SELECT h.[PKID], h.[HRef], f.[PKID] AS [FileKey], f.[ParentID] AS [FileParent] "
              "FROM [FileHRefs] AS h LEFT JOIN [FileStructure] AS f ON h.[tblFileStructureID] = f.[PKID] "
              "WHERE (h.[PKID]>=?+1) ORDER BY h.[PKID]",
              [](const db::Recordset& rs) { return "Documenting link to: " + Text(rs, "HRef"); },
              [](long k) { return "HREFID" + std::to_string(k); },
              [](long k, const db::Recordset&) { return pages::LinkPageName(k); },
              "Links are now documented.", kRowLinks});
}

void CreateFormsDocumentation(RunState& run) {
    RunElementLoop(
        run, {"CreateFormsDocumentation", sitetree::RowKind::Forms, store::kCountPosts, kRowForms, "FORM",
              "Please wait while documentation is being created for the forms in the project.",
              "SELECT p.[PKID], p.[FormName], f.[PKID] AS [FileKey], f.[ParentID] AS [FileParent] "
              "FROM [FilePosts] AS p LEFT JOIN [FileStructure] AS f ON p.[tblFileStructureID] = f.[PKID] "
              "WHERE (p.[PKID]>=?+1) ORDER BY p.[PKID]",
              [](const db::Recordset& rs) { return "Documenting form: " + Text(rs, "FormName"); },
              [](long k) { return "POSTID" + std::to_string(k); },
              [](long k, const db::Recordset&) { return pages::FormPageName(k); },
              "Forms are now documented.", kRowForms});
}

void CreateTablesDocumentation(RunState& run) {
    RunElementLoop(
        run,
        {"CreateTablesDocumentation", sitetree::RowKind::Tables, store::kCountTables, kRowOther, "TABLE",
         "Please wait while documentation is being created for the tables in the project.",
         "SELECT t.[PKID], t.[TableName], f.[PKID] AS [FileKey], f.[ParentID] AS [FileParent] "
         "FROM [Databasetables] AS t LEFT JOIN [FileStructure] AS f ON t.[tblFileStructureID] = f.[PKID] "
         "WHERE (t.[PKID]>=?+1) ORDER BY t.[PKID]",
         [](const db::Recordset& rs) { return "Documenting table: " + Text(rs, "TableName"); },
         [](long k) { return "TABLEID" + std::to_string(k); },
         [](long k, const db::Recordset& rs) { return pages::TablePageName(k, Text(rs, "TableName")); },
         "Tables are now documented.", -1});
}

void CreateFieldsDocumentation(RunState& run) {
    RunElementLoop(
        run,
        {"CreateFieldsDocumentation", sitetree::RowKind::Fields, store::kCountFields, kRowOther, "FIELD",
         "Please wait while documentation is being created for the fields in the tables contained in the "
         "project.",
         "SELECT d.[PKID], d.[FieldName], f.[PKID] AS [FileKey], f.[ParentID] AS [FileParent] "
         "FROM [DatabaseFields] AS d LEFT JOIN [Databasetables] AS t ON d.[tblDatabaseTablesID] = t.[PKID] "
         "LEFT JOIN [FileStructure] AS f ON t.[tblFileStructureID] = f.[PKID] "
         "WHERE (d.[PKID]>=?+1) ORDER BY d.[PKID]",
         [](const db::Recordset& rs) { return "Documenting field: " + Text(rs, "FieldName"); },
         [](long k) { return "FIELDID" + std::to_string(k); },
         [](long k, const db::Recordset& rs) { return pages::FieldPageName(k, Text(rs, "FieldName")); },
         "Fields are now documented.", kRowOther});
}

}  // namespace website
