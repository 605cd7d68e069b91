#include "app/worddoc/worddoc.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/store/elements/documentedrows.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/elements/folderdepth.h"
#include "app/store/errorlog.h"
#include "app/store/folderidentity.h"
#include "app/store/modGenerel.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/worddoc/sections.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/systemerror.h"
#include "platform/db/db.h"
#include "platform/word/word.h"

namespace worddoc {

namespace {

constexpr const char* kModule = "modNewWord";
constexpr const char* kProcedure = "DocumentSite";
constexpr int kRowsPerSave = 21;
// Every 21st row saves while the document is short (a few hundred rows);
// beyond that, a save point saves once the body has doubled since the last
// save, so all interim saves of a long document together write about twice
// its text. Saving every 21st row writes a volume that grows with the square
// of the length: on a generated 2,000-file project its 101 saves took 1.9 s
// of processor time (3.7 s in all) where the whole run with this rule takes
// 0.3 s (0.5 s), and ten times the rows would cost a hundred times that.

// What a run dead by a kill or a crash left in the Word folder: the
// document's temporary files and the package it was saving (".zvdoc-*",
// the zip library's half-written copies of it among them), such copies
// beside the document that older runs left ("Documentation.docx.XXXXXX")
// and its incomplete document. Only
// one run writes a project at a time, so none of them is in use.
void RemoveLeftovers(const std::string& sWordFolder) {
    DIR* dir = ::opendir(sWordFolder.c_str());
    if (!dir) return;
    const std::string doc = std::string(kDocFileName) + ".", incomplete = std::string(kIncompleteFileName) + ".";
    auto temporaryOf = [](const std::string& name, const std::string& stem) {
        return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0;
    };
    std::vector<std::string> gone;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(".zvdoc-", 0) == 0 || temporaryOf(name, doc) || temporaryOf(name, incomplete) ||
            name == kIncompleteFileName)
            gone.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : gone) {
        struct stat st {};
        const std::string path = sWordFolder + name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

// A path in running text: a word processor's file name may hold anything.
std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A row of the scan, read by its key in the order the document places it.
constexpr const char* kRowSql =
    "SELECT [PKID], [ParentID], [IsFolder], [FileName], [RelationalURL], [FileSize], [FileExt], "
    "[ShortDescription], [Description], [AnalyzeAsType] FROM [FileStructure] WHERE ([PKID]=?)";

// Each row's path from the site's root, from its chain of parents as the
// document places it (never from a stored path, which a damaged project may
// hold wrong): the rows come depth first, so a row's parent is the last row
// met one level up, and the path of its folder is the head of that row's.
class Paths {
public:
    // The path of a row at `depth` (1 in the root's folder) named `name`.
    std::string Of(int depth, const std::string& name) {
        const std::size_t level = std::size_t(std::max(depth, 1));
        // (A parent that was never met, which depth first cannot give,
        // takes the last path read in its place.)
        heads_.resize(level, path_.size());
        path_.resize(heads_[level - 1]);
        path_ += name;
        std::string shown = path_;
        path_ += '/';
        heads_.push_back(path_.size());
        // No path on disk holds more than PATH_MAX bytes; a longer one (a
        // crafted chain of parents) is shown from its last folders, its name
        // whole, so that the document grows with its rows, not with the
        // square of their depth.
        if (shown.size() > PATH_MAX && shown.size() > name.size()) {
            std::size_t cut = shown.find('/', shown.size() - PATH_MAX);
            if (cut == std::string::npos) cut = shown.size() - name.size() - 1;
            shown = "\u2026/" + shown.substr(cut + 1);
        }
        return shown;
    }

private:
    std::string path_;                   // the last row's path and a "/"
    std::vector<std::size_t> heads_{0};  // [d]: where the last path's part of level d + 1 begins
};

RowData ReadRow(const db::Recordset& rs) {
    RowData r;
    r.PKID = static_cast<long>(rs["PKID"].LongOrZero());
    r.bIsFolder = rs["IsFolder"].LongOrZero() != 0;
    r.FileName = rs["FileName"].TextOrEmpty();
    r.RelationalURL = rs["RelationalURL"].TextOrEmpty();
    r.FileExt = rs["FileExt"].TextOrEmpty();
    r.ShortDescription = rs["ShortDescription"].TextOrEmpty();
    r.Description = rs["Description"].TextOrEmpty();
    r.FileSize = rs["FileSize"].DoubleOrZero();
    return r;
}

class Run {
public:
    Run(db::Connection& cn, long lSiteID, store::IProgress& progress, const std::atomic<bool>& cancel)
        : cn_(cn), lSiteID_(lSiteID), progress_(progress), cancel_(cancel) {}

    RunResult Go(const std::string& sDocFolder);

private:
    // Interim saves and a cancelled run's document go to the incomplete
    // document; only a complete run replaces the document itself.
    bool Save(word::Document& doc, word::Document::SaveKind kind, bool bComplete = false) {
        const std::string& path = bComplete ? result_.sDocFile : sIncomplete_;
        // The incomplete document a save replaces goes first: beside the
        // run's work files (about the document's size) a save then needs room
        // for one document only, the one it writes.
        if (bIncompleteWritten_) {
            ::unlink(sIncomplete_.c_str());
            bIncompleteWritten_ = false;
        }
        try {
            doc.SaveAs(path, kind);
            ++result_.nSaves;
            (bComplete ? result_.bWrote : bIncompleteWritten_) = true;
            lastSavedBody_ = doc.BodyBytes();
            return true;
        } catch (const std::exception& e) {
            Failure(e);
            return false;
        }
    }
    // A failure that ends the run: logged, and told in one box in words
    // (the log keeps the details and the number).
    void Failure(const std::exception& e) {
        std::string why;
        if (Busy()) {
            why = db::BusyWords(cn_.Path()) +
                  "; no row of the project was found damaged, and the project is as "
                  "it was. Close the program that writes it, then create the document again.";
        } else if (zv::IsRefusedWrite(zv::ErrorNumber(e))) {
            lStoppedWrite_ = zv::ErrorNumber(e);
            why = StoppedWords() + ".";
        } else if (const std::string folder = WritingFolder();
                   !folder.empty() && ::access(folder.c_str(), W_OK) != 0) {
            why = "the folder \"" + folder + "\" cannot be written (" + zv::SystemErrorText(errno) + ").";
        } else {
            why = zv::ErrorDescription(e);
            if (why.empty() || why.back() != '.') why += '.';
        }
        modMain::LogError(kModule, kProcedure, e,
                          "The document could not be written: " + why + " " + Kept() +
                              (lStoppedWrite_ ? " " + modGenerel::RefusedWriteRemedy(lStoppedWrite_) +
                                              " and create the document again."
                                        : std::string()));
    }
    // Another program kept the project file locked for longer than a read
    // waits, at any read of the run, whoever caught it: the run stops, and
    // says so, not that rows could not be read.
    bool Busy() const { return db::BusyFailures() != busyAtStart_; }
    // What stopped the writes (lStoppedWrite_), in words: a read-only folder is
    // named as one that is there.
    std::string StoppedWords() const {
        return modGenerel::RefusedWriteWords(
            lStoppedWrite_ == zv::err::kReadOnly ? WritingFolder() : sWordFolder_, lStoppedWrite_);
    }
    // What a run that did not complete left, in words.
    std::string Kept() const {
        const bool last = LastDocumentThere();
        if (bIncompleteWritten_)
            return "What was written is in " + Quoted(sIncomplete_) +
                   (last ? "; the last complete document is as it was."
                         : "; no complete document was written.");
        if (last) return "The last complete document " + Quoted(result_.sDocFile) + " is as it was.";
        return "No document was written.";
    }
    // A document is in the document's place (one this run did not replace).
    bool LastDocumentThere() const {
        struct stat st {};
        return !result_.sDocFile.empty() && ::stat(result_.sDocFile.c_str(), &st) == 0;
    }
    // The folder the run writes in: the Word folder, or the documentation
    // folder while the Word folder is not there.
    std::string WritingFolder() const {
        if (sWordFolder_.empty() || IsFolder(sWordFolder_)) return sWordFolder_;
        return sWordFolder_.substr(0, sWordFolder_.size() - std::string(kWordFolder).size());
    }
    bool SaveDue(const word::Document& doc) const {
        const std::uint64_t body = doc.BodyBytes();
        return body < kSmallBody || body >= 2 * lastSavedBody_;
    }
    void Step() { store::StepProgress(progress_); }
    // The rows that could not be read from the project file, each once: those
    // the rule's read met (as the tree and the website count them) and those
    // the sections met. One line for each table, in the words the tree and
    // the website use; counted in nUnreadable. Returns them by kind, in
    // words ("1 table", "3 parameters").
    std::vector<std::string> LogNotRead() {
        struct Table {
            std::set<std::int64_t> keys;
            bool rest = false;
            std::string why;
            long number = 0;
        };
        std::map<std::string, Table> all;
        std::vector<std::string> order;
        auto table = [&](const std::string& name) -> Table& {
            if (!all.count(name)) order.push_back(name);
            return all[name];
        };
        for (int k = 0; k < sitetree::kRowKindCount; ++k) {
            const auto kind = sitetree::RowKind(k);
            if (rows_->NotRead(kind).empty() && !rows_->NotReadRest(kind)) continue;
            Table& t = table(sitetree::TableOf(kind));
            t.keys.insert(rows_->NotRead(kind).begin(), rows_->NotRead(kind).end());
            t.rest = rows_->NotReadRest(kind);
            t.why = rows_->NotReadWhy(kind);
            t.number = rows_->NotReadNumber(kind);
        }
        for (const auto& [name, u] : notRead_) {
            if (u.keys.empty() && !u.rest) continue;
            Table& t = table(name);
            t.keys.insert(u.keys.begin(), u.keys.end());
            t.rest = t.rest || u.rest;
            if (t.number == 0) t.number = zv::err::kNotADatabase;
        }
        std::vector<std::string> words;
        result_.nUnreadable = 0;
        for (const std::string& name : order) {
            const Table& t = all[name];
            const long n = long(t.keys.size()) + (t.rest ? 1 : 0);
            result_.nUnreadable += n;
            modMain::LogErrorOnly(kModule, kProcedure, t.number,
                                  sitetree::DocumentedRows::NotReadLine(
                                      name, n, "document", t.why,
                                      t.keys.empty() ? std::nullopt : std::optional(*t.keys.begin())));
            words.push_back(sitetree::DocumentedRows::RowsInWords(name, n));
        }
        return words;
    }
    void End(Outcome outcome) {
        result_.outcome = outcome;
        // The rows the rule leaves out, each kind and reason once in the
        // log, in the words the tree and the website use: a complete
        // document's.
        std::vector<std::string> notReadWords;
        if (rows_ && outcome == Outcome::Created) {
            result_.nLeftOut = rows_->LeftOutCount();
            rows_->LogLeftOut(
                kModule, [](sitetree::RowKind) { return kProcedure; }, "document");
            notReadWords = LogNotRead();
        }
        progress_.SetProgressValue(progress_.ProgressMax());
        switch (outcome) {
            case Outcome::Created: {
                // What could not be documented, each logged with its reason.
                std::vector<std::string> lost;
                auto say = [&lost](long n, const char* one, const char* many) {
                    if (n > 0) lost.push_back(std::to_string(n) + (n == 1 ? one : many));
                };
                // By kind, in the words of the log's lines.
                if (result_.nUnreadable > 0) lost.push_back(modGenerel::ListInWords(notReadWords) + " could not be read");
                say(result_.nMissingPictures, " picture is missing", " pictures are missing");
                // By kind, as many as the website counts.
                if (result_.nLeftOut > 0)
                    lost.push_back(rows_->LeftOutInWords() +
                                   (result_.nLeftOut == 1 ? " was left out" : " were left out"));
                if (result_.bFooterCut) lost.push_back("the footer was cut to what a footer holds");
                result_.sEndText = lost.empty()
                                       ? std::string(kCreatedText)
                                       : std::string(kCreatedText) + " " + modGenerel::ListInWords(lost) +
                                             "; " + modMain::SendToErrorLog("", " tells why") + ".";
                break;
            }
            case Outcome::Cancelled:
                result_.sEndText = kCancelledText;
                break;
            case Outcome::Failed:
                result_.sEndText = Busy() ? BusyText(db::BusyWords(cn_.Path()))
                                   : lStoppedWrite_
                                       ? "The documentation could not be created: " + StoppedWords() + "."
                                       : FailedText();
                break;
            case Outcome::Refused:
                result_.sEndText = kRefusedText;
                break;
            case Outcome::Nothing:
                result_.sEndText = kNothingText;
                break;
        }
        if (bIncompleteWritten_) result_.sIncompleteFile = sIncomplete_;
        // Where the result lies: always said, so no word of the run's
        // start stays under its end.
        result_.sWhere =
            outcome == Outcome::Created ? "The document is " + Quoted(result_.sDocFile) + "." : Kept();
        progress_.SetDescription(result_.sWhere);
        progress_.SetProgressDescription(result_.sEndText);
        // The step's check mark says it was done; a run that failed, was
        // refused or found nothing to document gets none.
        if (outcome == Outcome::Created || outcome == Outcome::Cancelled) progress_.EndStep(0);
        progress_.Yield();
    }

    db::Connection& cn_;
    long lSiteID_;
    store::IProgress& progress_;
    const std::atomic<bool>& cancel_;
    RunResult result_;
    std::string sWordFolder_;
    std::string sIncomplete_;
    bool bIncompleteWritten_ = false;
    long lStoppedWrite_ = 0;  // a write every later one would meet too: its number (zv::IsRefusedWrite), else 0
    const unsigned long busyAtStart_ = db::BusyFailures();
    std::uint64_t lastSavedBody_ = 0;
    // The rows the document documents, by the rule the tree and the website
    // follow; none before they are read.
    std::unique_ptr<sitetree::DocumentedRows> rows_;
    // The rows the sections could not read.
    std::map<std::string, SectionWriter::Unread> notRead_;
};

RunResult Run::Go(const std::string& sDocFolderIn) {
    std::string sDocFolder = sDocFolderIn;
    if (!sDocFolder.empty() && sDocFolder.back() != '/') sDocFolder += '/';
    // Only an existing absolute folder: a relative one would land wherever
    // the program happens to run.
    if (sDocFolder.empty() || sDocFolder[0] != '/' || !IsFolder(sDocFolder)) {
        zv::ShowMessage("The documentation folder \"" + sDocFolderIn +
                            "\" does not exist.\n\nChoose an existing folder in the project's properties "
                            "and create the document again.",
                        zv::MsgIcon::Information);
        End(Outcome::Failed);
        return result_;
    }
    const std::string sWordFolder = sDocFolder + kWordFolder;
    sWordFolder_ = sWordFolder;
    result_.sDocFile = sWordFolder + kDocFileName;
    sIncomplete_ = sWordFolder + kIncompleteFileName;

    try {
        // The run's first read: a project file another program keeps locked
        // stops it here, told once, before any step reads.
        cn_.OpenRecordset("SELECT [PKID] FROM [Sites] WHERE ([PKID]=?)", {lSiteID_});
        // Never write into the site: the documentation may not lie inside the
        // site's folder tree, nor the site inside the documentation's.
        const std::string siteRoot = modGenerel::GetSiteRootPath(cn_, lSiteID_);
        if (!siteRoot.empty() && store::FoldersOverlap(sWordFolder, siteRoot)) {
            zv::ShowMessage("The documentation folder " + sWordFolder + " lies inside the site's folder " +
                                siteRoot +
                                " (or the site inside it).\n\nThe site is never written to. Please choose a "
                                "documentation folder outside the site in the project's properties.",
                            zv::MsgIcon::Information);
            End(Outcome::Refused);
            return result_;
        }
        if (::mkdir(sWordFolder.c_str(), 0777) != 0 && errno != EEXIST) {
            const int err = errno;
            const long stopped = zv::StoppingWriteNumber(err);
            throw zv::Error(stopped ? stopped : zv::err::kPathFileAccessError,
                            "Path/File access error: cannot create the folder " + sWordFolder + " (" +
                                zv::SystemErrorText(err) + ")");
        }
        RemoveLeftovers(sWordFolder);
        // The sections read the element tables by their parent's key: without
        // the project's indexes (a file opened without its revision) every
        // read walks a whole table.
        modDBFunctions::EnsureProjectIndexes(cn_);
        progress_.SetProgressMax(
            store::CappedProgressMax(store::GetNumberOfElementsInSite(cn_, lSiteID_, 2)));
        progress_.SetProgressValue(0);
        progress_.BeginStep(0, "");
        // Filtered once: the footer closes many sections. One beyond what a
        // footer holds is cut (logged once) and told in the end text.
        const std::string sFooter = modHTMLDocumentation::FilterFooter(
            modHTMLDocumentation::GetFooterText(cn_, false), &result_.bFooterCut);
        // Every row of the scan but its root, in the tree's order: a
        // folder's section, its own files, then its folders, each the same
        // way. A row the tree leaves out (no way up to the root, a second
        // row without a parent, too deep, an element its holder may not
        // hold) is left out here too, counted and named.
        std::vector<std::int64_t> placed;
        rows_ = std::make_unique<sitetree::DocumentedRows>(
            sitetree::DocumentedRows::Read(cn_, lSiteID_, &placed));
        const sitetree::FolderDepths& depths = rows_->Files();
        // Every row in key order, for those left out, walked after the
        // sections. Open from here on, it keeps the project read as one
        // while the sections read their rows, as a single walk of the rows
        // did, instead of taking the file's lock anew for each read.
        db::Recordset rest = cn_.OpenRecordset(
            "SELECT [PKID], [IsFolder], [AnalyzeAsType], [RelationalURL], [FileName] FROM [FileStructure] "
            "WHERE (([PKID]>=?+1) AND ([SiteID]=?) AND ([PKID]<>?)) ORDER BY [PKID]",
            {rows_->Bounds().After("FileStructure"), lSiteID_, depths.Root().row});
        if (rest.EOF_()) {
            End(Outcome::Nothing);
            return result_;
        }

        word::Document doc(sWordFolder);
        word::Selection& sel = doc.Selection();
        // Title page: 24 pt, bold, centred; all of it reset before the contents.
        sel.TypeParagraph();
        sel.Font.Bold = true;
        sel.Font.Size = 24;
        sel.ParagraphFormat.Alignment = word::wdAlignParagraphCenter;
        sel.TypeText("Documentation for website");
        sel.TypeParagraph();
        sel.Font.Bold = true;
        // A scan without its Sites row gets a title page without a name.
        std::string sProject;
        {
            db::Recordset site =
                cn_.OpenRecordset("SELECT [SiteIdentifier] FROM [Sites] WHERE ([PKID]=?)", {lSiteID_});
            if (!site.EOF_()) sProject = site["SiteIdentifier"].TextOrEmpty();
        }
        sel.TypeText(sProject);
        sel.Font.Size = 24;
        sel.InsertBreak(word::wdPageBreak);
        sel.Font.Bold = false;
        sel.TypeParagraph();
        sel.Font = word::Font{};
        sel.ParagraphFormat = word::ParagraphFormat{};
        sel.Style = word::wdStyleNormal;
        doc.SetTitle("Documentation for website " + sProject);

        doc.AddTableOfContents();
        sel.InsertBreak(word::wdPageBreak);
        if (!Save(doc, word::Document::SaveKind::Interim)) {
            End(Outcome::Failed);
            return result_;
        }

        SectionWriter sections(cn_, doc, sFooter, store::ResolvedFolder(siteRoot), *rows_);
        Paths paths;
        int sinceSave = 0;
        bool bFailed = false;
        // A cancel stops the run between rows; one that comes during the
        // last row stops nothing, and the document is complete.
        bool bComplete = false;
        std::size_t walked = 0;
        for (const std::int64_t key : placed) {
            ++walked;
            db::Recordset rs;
            try {
                rs = cn_.OpenRecordset(kRowSql, {key});
            } catch (const std::exception& e) {
                if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
                // A row the placing read that reads as malformed whole (a
                // damaged page of the file): counted as a row that could not
                // be read, its section a line that says so under its name.
                modMain::LogErrorOnly(kModule, kProcedure, zv::ErrorNumber(e), zv::ErrorDescription(e));
                sections.NotRead(sitetree::TableOf(sitetree::RowKind::Files), key);
                std::string sName;
                try {
                    db::Recordset named =
                        cn_.OpenRecordset("SELECT [FileName] FROM [FileStructure] WHERE ([PKID]=?)", {key});
                    if (!named.EOF_()) sName = named["FileName"].TextOrEmpty();
                } catch (const std::exception&) {
                }
                Step();
                ++result_.nRows;
                sections.Unreadable(sName, 2, paths.Of(depths.Of(key), sName));
                continue;
            }
            if (rs.EOF_()) {
                // The placing read it, its key finds it no more: a damaged
                // page of the file (its keys out of order), counted as a row
                // that could not be read.
                sections.NotRead(sitetree::TableOf(sitetree::RowKind::Files), key);
                continue;
            }
            // The row's names are read as text, which never fails; a value of
            // the wrong type in another column fails this row only.
            const std::string sName = rs["RelationalURL"].TextOrEmpty() + rs["FileName"].TextOrEmpty();
            if (!cancel_) progress_.SetProgressDescription("Documenting: " + sName);
            Step();
            progress_.Yield();
            const std::string sPath = paths.Of(depths.Of(key), rs["FileName"].TextOrEmpty());
            ++sinceSave;
            ++result_.nRows;
            bool bRead = false;
            try {
                RowData row = ReadRow(rs);
                row.Path = sPath;
                bRead = true;
                // The file's own type, as the tree and the website read it.
                const short type = row.bIsFolder ? 0 : short(sitetree::FileTypeOf(rs["AnalyzeAsType"]));
                sections.Write(row, type);
            } catch (const std::exception& e) {
                // A document that could not write its own files ends the run,
                // and so does a busy project file; any other failure of a row
                // stays the row's: the run goes on.
                if (doc.Broken() || Busy()) {
                    Failure(e);
                    bFailed = true;
                    break;
                }
                // Logged, not shown: counted with the rows that could not be
                // read, and told once in the end text.
                modMain::LogErrorOnly(kModule, kProcedure, zv::ErrorNumber(e), zv::ErrorDescription(e));
                sections.NotRead(sitetree::TableOf(sitetree::RowKind::Files), key);
                // A row that could not be read gets its heading from its name,
                // as an element that could not be loaded does.
                sections.Unreadable(bRead ? "" : rs["FileName"].TextOrEmpty(), 2, sPath);
            }
            if (sinceSave >= kRowsPerSave && SaveDue(doc)) {
                if (!Save(doc, word::Document::SaveKind::Interim)) {
                    bFailed = true;
                    break;
                }
                sinceSave = 0;
                progress_.Yield();
            }
            if (cancel_ || Busy()) break;
        }
        // A busy file the sections met and caught: the document lacks rows
        // it would have held.
        if (!bFailed && Busy()) {
            Failure(zv::Error(zv::err::kFileInUse, db::BusyWords(cn_.Path())));
            bFailed = true;
        }
        result_.nMissingPictures = sections.MissingPictures();
        notRead_ = sections.RowsNotRead();
        bComplete = !bFailed && walked == placed.size();
        // Then the rows left out, in key order, each a step of the bar: they
        // write nothing (the rule counted them), so a cancel that came with
        // the last section does not stop them.
        if (bComplete)
            for (; !rest.EOF_(); rest.MoveNext()) {
                if (depths.Of(rest["PKID"].LongOrZero()) >= 0) continue;
                if (!cancel_)
                    progress_.SetProgressDescription("Documenting: " + rest["RelationalURL"].TextOrEmpty() +
                                                     rest["FileName"].TextOrEmpty());
                Step();
                progress_.Yield();
            }
        rest.Close();
        if (bFailed) {
            End(Outcome::Failed);
            return result_;
        }

        // The index of the procedures, then the contents of every heading.
        sel.GoToEnd();
        sel.TypeParagraph();
        // The index starts a page: its heading cannot be kept with its first
        // entries across the section break before them, and a reader left it
        // alone at the foot of a page.
        sel.InsertBreak(word::wdPageBreak);
        sel.TypeText("Index");
        sel.Style = word::wdStyleHeading1;
        sel.TypeParagraph();
        doc.AddIndex(2);
        sel.TypeParagraph();
        doc.UpdateTableOfContents();
        if (!Save(doc, word::Document::SaveKind::Final, bComplete)) {
            End(Outcome::Failed);
            return result_;
        }
        End(bComplete ? Outcome::Created : Outcome::Cancelled);
    } catch (const std::exception& e) {
        Failure(e);
        End(Outcome::Failed);
    }
    return result_;
}

}  // namespace

std::string FailedText() {
    return "The documentation could not be created; " + modMain::SendToErrorLog("", " tells why") + ".";
}

std::string BusyText(const std::string& why) {
    return "The documentation could not be created: " + why +
           ". No row of the project was found damaged, and the project is as it was.";
}

RunResult DocumentSite(db::Connection& cn, long lSiteID, const std::string& sDocFolder,
                       store::IProgress& progress, const std::atomic<bool>& cancel) {
    Run run(cn, lSiteID, progress, cancel);
    return run.Go(sDocFolder);
}

}  // namespace worddoc
