#pragma once
// The file pass body: every file of a scan, level by level, analysed by its
// file type (pages by the five analysers over one reading, images by their
// header).
#include <string>
#include <unordered_map>

#include "app/scanner/analysers/imagesize.h"
#include "app/scanner/analysers/pageanalysers.h"
#include "app/scanner/elementwriter.h"
#include "app/store/elements/elementcounts.h"
#include "app/store/progress.h"
#include "app/store/projectfile/scanstate.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

// One file pass over a scan: the prepared statements and the scan's file
// types, kept for all its files.
class FilePass {
public:
    FilePass(db::Connection& cn, long lSiteID, store::IProgress& progress,
             const modScans::ScanRows& rows = {});

    // Every file of `level` and of each deeper level, until a level without rows.
    void ProcessFolderLevel(long lLevel);
    // Runs the analysis the extension's file type asks for.
    void AnalyseFile(const std::string& sPath, const std::string& sExt, long lFileID);
    // Stores the picture's width and height in pixels.
    void CheckForImageSize(const std::string& sPath, long lFileID);
    // Reads the page once and writes what the five analysers find.
    void AnalysePage(const std::string& sPath, long lFileID);

    // 1 server page, 2 HTML page, 3 image, 4 database, -1 excluded, 0 otherwise.
    long FileTypeOf(const std::string& sExt) const;

private:
    struct Examined;
    // What a file's analysis finds, without writing it: read on a helper
    // thread while this one writes the files before it.
    Examined Examine(const std::string& sPath, const std::string& sExt) const;
    void Store(const Examined& found, const std::string& sPath, long lFileID);

    db::Connection& cn_;
    long siteId_;
    long long filesAfter_;  // where the scan's FileStructure rows begin
    store::IProgress& progress_;
    ElementWriter writer_;
    std::unordered_map<std::string, long> types_;  // upper-case extension -> type
};

// The same operations for callers outside a pass; each prepares its own
// statements. ProcessFolderLevel runs inside one transaction.
void ProcessFolderLevel(db::Connection& cn, long lSiteID, long lLevel, store::IProgress& progress,
                        const modScans::ScanRows& rows = {});
void AnalyseFile(db::Connection& cn, long lSiteID, const std::string& sPath, const std::string& sExt,
                 long lFileID);
void CheckForImageSize(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID);

// One analyser each, reading the file by itself.
void CheckForIncludeFiles(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID);
void CheckForProcedures(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID);
void CheckForRedirects(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID);
void CheckForPosts(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID);
void CheckForHRefs(db::Connection& cn, long lSiteID, const std::string& sPath, long lFileID);

}  // namespace modFileAnalysis
