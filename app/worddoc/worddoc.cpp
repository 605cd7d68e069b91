#include "app/worddoc/worddoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>

#include "app/store/elementcounts.h"
#include "app/store/modDBFunctions.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/modMain.h"
#include "app/worddoc/sections.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"
#include "platform/word/word.h"

namespace worddoc {

namespace {

constexpr const char* kModule = "modNewWord";
constexpr const char* kProcedure = "DocumentSite";
constexpr int kRowsPerSave = 21;
// Every save point saves while the document is short (a few hundred rows);
// beyond that, once the body has doubled since the last save, so all interim
// saves of a long document together write about twice its text, instead of
// a volume growing with the square of its length.
constexpr std::uint64_t kSmallBody = 1u << 20;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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
    bool Save(word::Document& doc, word::Document::SaveKind kind) {
        try {
            doc.SaveAs(result_.sDocFile, kind);
            ++result_.nSaves;
            result_.bWrote = true;
            lastSavedBody_ = doc.BodyBytes();
            return true;
        } catch (const std::exception& e) {
            modMain::LogError(kModule, kProcedure, e);
            return false;
        }
    }
    bool SaveDue(const word::Document& doc) const {
        const std::uint64_t body = doc.BodyBytes();
        return body < kSmallBody || body >= 2 * lastSavedBody_;
    }
    void Step() { store::StepProgress(progress_); }
    void End(Outcome outcome) {
        result_.outcome = outcome;
        progress_.SetProgressValue(progress_.ProgressMax());
        switch (outcome) {
            case Outcome::Created:
                result_.sEndText = result_.nUnreadable == 0
                                       ? kCreatedText
                                       : std::string(kCreatedText) + " " +
                                             std::to_string(result_.nUnreadable) +
                                             (result_.nUnreadable == 1 ? " element" : " elements") +
                                             " could not be read; the error log tells why.";
                break;
            case Outcome::Cancelled:
                result_.sEndText = kCancelledText;
                break;
            case Outcome::Failed:
                result_.sEndText = kFailedText;
                break;
            case Outcome::Nothing:
                result_.sEndText = kNothingText;
                break;
        }
        progress_.SetProgressDescription(result_.sEndText);
        // The step's check mark says it was done; a failed run gets none.
        if (outcome != Outcome::Failed) progress_.EndStep(0);
        progress_.Yield();
    }
    short FileType(const std::string& ext) {
        auto it = types_.find(ext);
        if (it == types_.end())
            it = types_.emplace(ext, modHTMLDocumentation::GetAnalyzeFileAsType(cn_, lSiteID_, ext)).first;
        return it->second;
    }

    db::Connection& cn_;
    long lSiteID_;
    store::IProgress& progress_;
    const std::atomic<bool>& cancel_;
    RunResult result_;
    std::uint64_t lastSavedBody_ = 0;
    std::map<std::string, short> types_;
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
    result_.sDocFile = sWordFolder + kDocFileName;

    try {
        if (::mkdir(sWordFolder.c_str(), 0777) != 0 && errno != EEXIST)
            throw zv::Error(75, "Path/File access error: cannot create the folder " + sWordFolder + " (" +
                                    std::strerror(errno) + ")");
        // The sections read the element tables by their parent's key: without
        // the project's indexes (a file opened without its revision) every
        // read walks a whole table.
        modDBFunctions::EnsureProjectIndexes(cn_);
        progress_.SetProgressMax(
            store::CappedProgressMax(modFileAnalysis::GetNumberOfElementsInSite(cn_, lSiteID_, 2)));
        progress_.SetProgressValue(0);
        progress_.BeginStep(0, "");
        const std::string sFooter = modHTMLDocumentation::GetFooterText(false);

        db::Recordset rs = cn_.OpenRecordset(
            "SELECT [PKID], [IsFolder], [FileName], [RelationalURL], [FileSize], [FileExt], "
            "[ShortDescription], "
            "[Description] FROM [FileStructure] WHERE (([SiteID]=?) AND ([FolderLevel]>0)) ORDER BY [PKID]",
            {lSiteID_});
        if (rs.EOF_()) {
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

        SectionWriter sections(cn_, doc, sFooter);
        int sinceSave = 0;
        bool bFailed = false;
        for (; !rs.EOF_(); rs.MoveNext()) {
            // The row's names are read as text, which never fails; a value of
            // the wrong type in another column fails this row only.
            const std::string sName = rs["RelationalURL"].TextOrEmpty() + rs["FileName"].TextOrEmpty();
            if (!cancel_) progress_.SetProgressDescription("Documenting: " + sName);
            Step();
            progress_.Yield();
            ++sinceSave;
            ++result_.nRows;
            bool bRead = false;
            try {
                const RowData row = ReadRow(rs);
                bRead = true;
                const short type = row.bIsFolder ? 0 : FileType(row.FileExt);
                result_.nUnreadable += sections.Write(row, type);
            } catch (const std::exception& e) {
                // The row's failure stays the row's: the run goes on.
                modMain::LogError(kModule, kProcedure, e);
                ++result_.nUnreadable;
                // A row that could not be read gets its heading from its name,
                // as an element that could not be loaded does.
                sections.Unreadable(bRead ? "" : rs["FileName"].TextOrEmpty(), 2, sName);
            }
            if (sinceSave >= kRowsPerSave && SaveDue(doc)) {
                if (!Save(doc, word::Document::SaveKind::Interim)) {
                    bFailed = true;
                    break;
                }
                sinceSave = 0;
                progress_.Yield();
            }
            if (cancel_) break;
        }
        rs.Close();
        if (bFailed) {
            End(Outcome::Failed);
            return result_;
        }

        // The index of the procedures, then the contents of every heading.
        sel.GoToEnd();
        sel.TypeParagraph();
        sel.TypeText("Index");
        sel.Style = word::wdStyleHeading1;
        sel.TypeParagraph();
        doc.AddIndex(2);
        sel.TypeParagraph();
        doc.UpdateTableOfContents();
        if (!Save(doc, word::Document::SaveKind::Final)) {
            End(Outcome::Failed);
            return result_;
        }
        End(cancel_ ? Outcome::Cancelled : Outcome::Created);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, kProcedure, e);
        End(Outcome::Failed);
    }
    return result_;
}

}  // namespace

RunResult DocumentSite(db::Connection& cn, long lSiteID, const std::string& sDocFolder,
                       store::IProgress& progress, const std::atomic<bool>& cancel) {
    Run run(cn, lSiteID, progress, cancel);
    return run.Go(sDocFolder);
}

}  // namespace worddoc
