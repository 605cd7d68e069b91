#include "app/scanner/filepass.h"

#include <vector>

#include "app/scanner/imagesize.h"
#include "app/scanner/textread.h"
#include "app/store/modMain.h"
#include "platform/core/error.h"

namespace modFileAnalysis {

namespace {
constexpr const char* kModule = "modFileAnalysis";

void Log(const std::string& procedure, const std::exception& e) {
    modMain::LogError(kModule, procedure, zv::ErrorNumber(e), zv::ErrorDescription(e));
}
}  // namespace

double CappedProgressMax(long units) {
    return units + 1 > kProgressCap ? static_cast<double>(kProgressCap) : static_cast<double>(units + 1);
}

void StepProgress(store::IProgress& progress) {
    if (progress.ProgressValue() < kProgressCap) progress.SetProgressValue(progress.ProgressValue() + 1);
}

long GetNumberOfElementsInSite(db::Connection& cn, long lSiteID, long lCode) {
    static const char* const kStatements[] = {
        "FROM [FileStructure] WHERE ([SiteID]=?) AND ([IsFolder]=0)",
        "FROM [FileStructure] WHERE ([SiteID]=?) AND ([IsFolder]=-1)",
        "FROM [FileStructure] WHERE ([SiteID]=?)",
        "FROM [FileHRefs] WHERE ([SiteID]=?) AND ([HRefType]=1)",
        "FROM [FileIncludes] WHERE ([SiteID]=?)",
        "FROM [FileProcedures] WHERE ([SiteID]=?)",
        "FROM [FileRedirects] WHERE ([SiteID]=?)",
        "FROM [FileHRefs] WHERE ([SiteID]=?)",
        "FROM [FilePosts] WHERE ([SiteID]=?)",
        "FROM [DatabaseTables] WHERE ([SiteID]=?)",
        "FROM [DatabaseFields] WHERE ([SiteID]=?)",
    };
    try {
        if (lCode < 0 || lCode > 10)
            throw zv::Error(zv::err::kInvalidProcedureCall,
                            "Invalid procedure call or argument (element code " + std::to_string(lCode) + ")");
        db::Recordset rs = cn.OpenRecordset(
            std::string("SELECT Count(PKID) AS NoOfElements ") + kStatements[lCode], {lSiteID});
        if (rs.EOF_() || rs.Field("NoOfElements").IsNull()) return 0;
        return static_cast<long>(rs.Field("NoOfElements").AsLong());
    } catch (const std::exception& e) {
        Log("GetNumberOfElementsInSite", e);
        return 0;
    }
}

FilePass::FilePass(db::Connection& cn, long lSiteID, store::IProgress& progress)
    : cn_(cn), siteId_(lSiteID), progress_(progress), writer_(cn) {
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

void FilePass::ProcessFolderLevel(long lLevel) {
    struct Row {
        long id;
        std::string fullUrl, relUrl, name, ext;
    };
    try {
        db::Statement query = cn_.Prepare(
            "SELECT PKID, FullURL, IsFolder, RelationalURL, FileName, FileExt FROM [FileStructure] "
            "WHERE ([SiteID]=?) AND ([FolderLevel]=?) ORDER BY PKID");
        for (long level = lLevel;; ++level) {
            std::vector<Row> files;
            bool anyRow = false;
            {
                db::Recordset rs = query.Query({siteId_, level});
                for (; !rs.EOF_(); rs.MoveNext()) {
                    anyRow = true;
                    if (rs.Field("IsFolder").LongOrZero() != 0) continue;  // folders take no step
                    files.push_back({static_cast<long>(rs.Field("PKID").AsLong()), rs.Field("FullURL").AsText(),
                                     rs.Field("RelationalURL").AsText(), rs.Field("FileName").AsText(),
                                     rs.Field("FileExt").AsText()});
                }
            }
            if (!anyRow) break;  // no deeper level either
            for (const Row& f : files) {
                StepProgress(progress_);
                progress_.SetProgressDescription("Analyzing: " + f.relUrl + f.name);
                progress_.Yield();
                AnalyseFile(f.fullUrl, f.ext, f.id);
            }
        }
    } catch (const std::exception& e) {
        Log("ProcessFolderLevel", e);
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
        Log("AnalyseFile (" + sPath + ")", e);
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
        Log("CheckForImageSize (" + sPath + ")", e);
    }
}

void ProcessFolderLevel(db::Connection& cn, long lSiteID, long lLevel, store::IProgress& progress) {
    try {
        db::Transaction tx(cn);
        {
            FilePass pass(cn, lSiteID, progress);
            pass.ProcessFolderLevel(lLevel);
        }
        tx.Commit();
    } catch (const std::exception& e) {
        Log("ProcessFolderLevel", e);
    }
}

void AnalyseFile(db::Connection& cn, long lSiteID, const std::string& sPath, const std::string& sExt,
                 long lFileID) {
    try {
        store::NullProgress none;
        FilePass pass(cn, lSiteID, none);
        pass.AnalyseFile(sPath, sExt, lFileID);
    } catch (const std::exception& e) {
        Log("AnalyseFile (" + sPath + ")", e);
    }
}

void CheckForImageSize(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID) {
    try {
        store::NullProgress none;
        FilePass pass(cn, lSiteID, none);
        pass.CheckForImageSize(sPath, lFileID);
    } catch (const std::exception& e) {
        Log("CheckForImageSize (" + sPath + ")", e);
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
        Log(std::string(name) + " (" + sPath + ")", e);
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
