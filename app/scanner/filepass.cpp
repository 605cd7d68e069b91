#include "app/scanner/filepass.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/scanner/analysers/imagesize.h"
#include "app/scanner/analysers/textread.h"
#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace modFileAnalysis {

namespace {
constexpr const char* kModule = "modFileAnalysis";
}  // namespace

FilePass::FilePass(db::Connection& cn, long lSiteID, store::IProgress& progress,
                   const modScans::ScanRows& rows)
    : cn_(cn), siteId_(lSiteID), filesAfter_(rows.After("FileStructure")), progress_(progress), writer_(cn) {
    db::Recordset rs = cn.OpenRecordset(
        "SELECT [FileExt], [AnalyzeAsType] FROM [FileExt] WHERE ([SiteID]=?) ORDER BY [PKID]", {lSiteID});
    for (; !rs.EOF_(); rs.MoveNext()) {
        // The first row of an extension decides, as a lookup would.
        types_.emplace(UpperAscii(rs.Field("FileExt").AsText()), rs.Field("AnalyzeAsType").LongOrZero());
    }
}

long FilePass::FileTypeOf(const std::string& sExt) const {
    auto it = types_.find(UpperAscii(sExt));
    return it == types_.end() ? 0 : it->second;
}

// A file's findings, or the failure to log in their place.
struct FilePass::Examined {
    enum class Kind { Nothing, Page, Image } kind = Kind::Nothing;
    long type = 0;  // the file type its extension gives
    PageElements elements;
    ImageSize size;
    bool failed = false;
    std::string procedure;  // where a failure is logged
    long number = 0;
    std::string text;
};

FilePass::Examined FilePass::Examine(const std::string& sPath, const std::string& sExt) const {
    Examined out;
    auto fail = [&](const std::string& procedure, long number, const std::string& text) {
        out.failed = true;
        out.procedure = procedure;
        out.number = number;
        out.text = text;
    };
    try {
        out.type = FileTypeOf(sExt);
        switch (out.type) {
            case 1:
            case 2: {
                PageText page;
                long number = 0;
                std::string text;
                if (!ReadPageText(sPath, page, number, text)) {
                    fail("AnalyseFile (" + sPath + ")", number, text);
                    break;
                }
                out.elements = AnalysePageText(page, sPath);
                out.kind = Examined::Kind::Page;
                break;
            }
            case 3:
                try {
                    long number = 0;
                    std::string text;
                    if (!ReadImageSize(sPath, out.size, number, text)) {
                        fail("CheckForImageSize (" + sPath + ")", number, text);
                        break;
                    }
                    out.kind = Examined::Kind::Image;
                } catch (const std::exception& e) {
                    fail("CheckForImageSize (" + sPath + ")", zv::ErrorNumber(e), zv::ErrorDescription(e));
                }
                break;
            default:
                break;  // excluded, unknown, or a database file (its own pass)
        }
    } catch (const std::exception& e) {
        out.kind = Examined::Kind::Nothing;
        fail("AnalyseFile (" + sPath + ")", zv::ErrorNumber(e), zv::ErrorDescription(e));
    }
    return out;
}

void FilePass::Store(const Examined& found, const std::string& sPath, long lFileID) {
    if (found.failed) {
        modMain::LogError(kModule, found.procedure, found.number, found.text);
        return;
    }
    try {
        if (found.kind == Examined::Kind::Page) {
            // What the reference pass will find the page to be, most likely.
            writer_.SetContainerType(found.type);
            writer_.WritePage(siteId_, lFileID, sPath, found.elements);
            writer_.SetContainerType(nullptr);
        } else if (found.kind == Examined::Kind::Image) {
            try {
                writer_.WriteImageSize(lFileID, found.size.width, found.size.height);
            } catch (const std::exception& e) {
                if (db::WritingStopped(cn_, e)) throw;
                modMain::LogError(kModule, "CheckForImageSize (" + sPath + ")", e);
            }
        }
    } catch (const std::exception& e) {
        // Nothing more can be written: the pass stops here.
        if (db::WritingStopped(cn_, e)) throw;
        modMain::LogError(kModule, "AnalyseFile (" + sPath + ")", e);
    }
}

namespace {

// Files examined ahead of the writing by a few helper threads, handed back
// in their order; at most kAhead of them wait, so memory stays flat however
// many files a level holds. A wake-up costs far more than a small file's
// examination, so a thread is only woken when it sleeps: the writer when
// the result it waits for is in, a helper when half the window is free again.
template <typename Item, typename Result>
class Lookahead {
public:
    static constexpr std::size_t kAhead = 256;

    template <typename Fn>
    Lookahead(const std::vector<Item>& items, Fn examine) : items_(items), slots_(kAhead) {
        const unsigned cores = std::thread::hardware_concurrency();
        // Two helpers keep ahead of the writing; more only contend.
        const std::size_t helpers = std::min<std::size_t>(items.size(), cores <= 2 ? 1 : 2);
        for (std::size_t i = 0; i < helpers; ++i)
            workers_.emplace_back([this, examine]() mutable { Work(examine); });
    }
    ~Lookahead() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        roomCv_.notify_all();
        for (auto& w : workers_) w.join();
    }
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // The next item's result, in the items' order.
    Result Next() {
        std::unique_lock<std::mutex> lock(m_);
        std::optional<Result>& slot = slots_[taken_ % kAhead];
        if (!slot.has_value()) {
            writerWaits_ = true;
            readyCv_.wait(lock, [&] { return slot.has_value(); });
            writerWaits_ = false;
        }
        Result r = std::move(*slot);
        slot.reset();
        ++taken_;
        const bool wake = helpersWaiting_ > 0 && next_ + kAhead / 2 <= taken_ + kAhead;
        lock.unlock();
        if (wake) roomCv_.notify_all();
        return r;
    }

private:
    template <typename Fn>
    void Work(Fn& examine) {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(m_);
                if (!stop_ && next_ < items_.size() && next_ >= taken_ + kAhead) {
                    ++helpersWaiting_;
                    roomCv_.wait(lock, [&] {
                        return stop_ || next_ >= items_.size() || next_ + kAhead / 2 <= taken_ + kAhead;
                    });
                    --helpersWaiting_;
                }
                if (stop_ || next_ >= items_.size()) return;
                i = next_++;
            }
            Result r = examine(items_[i]);
            bool wake;
            {
                std::lock_guard<std::mutex> lock(m_);
                slots_[i % kAhead] = std::move(r);
                wake = writerWaits_ && i == taken_;
            }
            if (wake) readyCv_.notify_one();
        }
    }

    const std::vector<Item>& items_;
    std::mutex m_;
    std::condition_variable readyCv_, roomCv_;
    std::vector<std::optional<Result>> slots_;  // item i waits in slot i % kAhead
    std::size_t next_ = 0;                      // the next item to examine
    std::size_t taken_ = 0;                     // items handed back so far
    bool writerWaits_ = false;                  // the writer sleeps for item taken_
    std::size_t helpersWaiting_ = 0;            // helpers asleep for room
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

void FilePass::ProcessFolderLevel(long lLevel) {
    struct Row {
        long id;
        std::string fullUrl, relUrl, name, ext;
    };
    try {
        // Every level in one reading, sorted once; the rows are taken a level
        // at a time. The pass changes none of the columns read here.
        db::Recordset rs = cn_.OpenRecordset(
            "SELECT PKID, FullURL, IsFolder, RelationalURL, FileName, FileExt, FolderLevel FROM "
            "[FileStructure] "
            "WHERE ([SiteID]=?) AND ([PKID]>?) AND ([FolderLevel]>=?) ORDER BY FolderLevel, PKID",
            {siteId_, filesAfter_, lLevel});
        for (long level = lLevel;; ++level) {
            std::vector<Row> files;
            bool anyRow = false;
            for (; !rs.EOF_() && rs.Field(6).AsLong() == level; rs.MoveNext()) {
                anyRow = true;
                if (rs.Field(2).LongOrZero() != 0) continue;  // folders take no step
                files.push_back({static_cast<long>(rs.Field(0).AsLong()), rs.Field(1).AsText(),
                                 rs.Field(3).AsText(), rs.Field(4).AsText(), rs.Field(5).AsText()});
            }
            if (!anyRow) break;  // no deeper level either
            Lookahead<Row, Examined> ahead(files, [this](const Row& f) { return Examine(f.fullUrl, f.ext); });
            for (const Row& f : files) {
                store::StepProgress(progress_);
                progress_.SetProgressDescription("Analyzing: " + f.relUrl + f.name);
                progress_.Yield();
                Store(ahead.Next(), f.fullUrl, f.id);
            }
        }
    } catch (const std::exception& e) {
        if (db::WritingStopped(cn_, e)) throw;
        modMain::LogError(kModule, "ProcessFolderLevel", e);
    }
    writer_.Flush();
}

void FilePass::AnalyseFile(const std::string& sPath, const std::string& sExt, long lFileID) {
    try {
        switch (FileTypeOf(sExt)) {
            case 1:
            case 2:
                AnalysePage(sPath, lFileID);
                break;
            case 3:
                CheckForImageSize(sPath, lFileID);
                break;
            default:
                break;  // excluded, unknown, or a database file (its own pass)
        }
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AnalyseFile (" + sPath + ")", e);
    }
}

void FilePass::AnalysePage(const std::string& sPath, long lFileID) {
    PageText page;
    long number = 0;
    std::string text;
    if (!ReadPageText(sPath, page, number, text)) {
        modMain::LogError(kModule, "AnalyseFile (" + sPath + ")", number, text);
        return;
    }
    writer_.WritePage(siteId_, lFileID, sPath, AnalysePageText(page, sPath));
}

void FilePass::CheckForImageSize(const std::string& sPath, long lFileID) {
    try {
        ImageSize size;
        long number = 0;
        std::string text;
        if (!ReadImageSize(sPath, size, number, text)) throw zv::Error(number, text);
        writer_.WriteImageSize(lFileID, size.width, size.height);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "CheckForImageSize (" + sPath + ")", e);
    }
}

void ProcessFolderLevel(db::Connection& cn, long lSiteID, long lLevel, store::IProgress& progress,
                        const modScans::ScanRows& rows) {
    try {
        db::Transaction tx(cn);
        {
            FilePass pass(cn, lSiteID, progress, rows);
            pass.ProcessFolderLevel(lLevel);
        }
        tx.Commit();
    } catch (const std::exception& e) {
        // The pass's caller ends the run, and logs why once.
        if (db::WritingStopped(cn, e)) throw;
        modMain::LogError(kModule, "ProcessFolderLevel", e);
    }
}

void AnalyseFile(db::Connection& cn, long lSiteID, const std::string& sPath, const std::string& sExt,
                 long lFileID) {
    try {
        store::NullProgress none;
        FilePass pass(cn, lSiteID, none);
        pass.AnalyseFile(sPath, sExt, lFileID);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "AnalyseFile (" + sPath + ")", e);
    }
}

void CheckForImageSize(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID) {
    try {
        store::NullProgress none;
        FilePass pass(cn, lSiteID, none);
        pass.CheckForImageSize(sPath, lFileID);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "CheckForImageSize (" + sPath + ")", e);
    }
}

namespace {

template <typename Run>
void OneAnalyser(db::Connection& cn, const char* name, const std::string& sPath, Run run) {
    try {
        PageText page;
        long number = 0;
        std::string text;
        if (!ReadPageText(sPath, page, number, text)) throw zv::Error(number, text);
        ElementWriter writer(cn);
        run(writer, page);
        writer.Flush();
    } catch (const std::exception& e) {
        modMain::LogError(kModule, std::string(name) + " (" + sPath + ")", e);
    }
}

}  // namespace

void CheckForIncludeFiles(db::Connection& cn, long site, const std::string& path, long file) {
    OneAnalyser(cn, "CheckForIncludeFiles", path, [&](ElementWriter& w, const PageText& page) {
        w.WriteIncludes(site, file, path, FindIncludeFiles(page, path));
        w.WriteNumberOfLines(file, static_cast<long>(page.LineCount()));
    });
}
void CheckForProcedures(db::Connection& cn, long site, const std::string& path, long file) {
    OneAnalyser(cn, "CheckForProcedures", path, [&](ElementWriter& w, const PageText& page) {
        w.WriteProcedures(site, file, path, FindProcedures(page, path));
    });
}
void CheckForRedirects(db::Connection& cn, long site, const std::string& path, long file) {
    OneAnalyser(cn, "CheckForRedirects", path, [&](ElementWriter& w, const PageText& page) {
        w.WriteRedirects(site, file, path, FindRedirects(page, path));
    });
}
void CheckForPosts(db::Connection& cn, long site, const std::string& path, long file) {
    OneAnalyser(cn, "CheckForPosts", path, [&](ElementWriter& w, const PageText& page) {
        w.WritePosts(site, file, path, FindPosts(page, path));
    });
}
void CheckForHRefs(db::Connection& cn, long site, const std::string& path, long file) {
    OneAnalyser(cn, "CheckForHRefs", path, [&](ElementWriter& w, const PageText& page) {
        w.WriteHRefs(site, file, path, FindHRefs(page, path));
    });
}

}  // namespace modFileAnalysis
