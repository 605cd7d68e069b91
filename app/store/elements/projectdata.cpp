/*
 * Reads and writes a scan's project settings (name, site folder and documentation folder in its
 * Sites row) and the analysis type of each file extension in FileExt. Saving trims blanks, passes
 * both folders through store::EnsureFolder, and updates the Sites row and the scan's root row of
 * FileStructure together, so the root's FileName and FullUrl follow the name and site folder.
 */
#include "app/store/elements/projectdata.h"

#include "app/store/pathhelpers.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/siteroot.h"
#include "platform/db/db.h"

namespace projectdata {

// Returns false and leaves out untouched when no Sites row has that key; empty columns read as
// empty strings.
bool LoadProjectProperties(db::Connection& cn, long lSiteID, ProjectProperties& out) {
    db::Recordset rs = cn.OpenRecordset(
        "SELECT SiteIdentifier, SiteFolder, DocumentationFolder FROM [Sites] WHERE ([PKID]=?)", {lSiteID});
    if (rs.EOF_()) return false;
    out.sName = rs.Field(0).TextOrEmpty();
    out.sRootFolder = rs.Field(1).TextOrEmpty();
    out.sDocumentationFolder = rs.Field(2).TextOrEmpty();
    return true;
}

void SaveProjectProperties(db::Connection& cn, long lSiteID, const ProjectProperties& values) {
    const std::string sName = modDBFunctions::TrimBlanks(values.sName);
    const std::string sDocs = store::EnsureFolder(modDBFunctions::TrimBlanks(values.sDocumentationFolder));
    const std::string sRoot = store::EnsureFolder(modDBFunctions::TrimBlanks(values.sRootFolder));
    // Commit runs only after both updates, so an exception from either skips it.
    db::Transaction trans(cn);
    cn.Execute(
        "UPDATE [Sites] SET [SiteIdentifier]=?, [DocumentationFolder]=?, [SiteFolder]=? WHERE ([PKID]=?)",
        {sName, sDocs, sRoot, lSiteID});
    // The scan's one root row: a second row without a parent is no root.
    const store::SiteRoot root = store::FindSiteRoot(cn, lSiteID);
    // With no root row found, only the Sites row changes.
    if (root.Found())
        cn.Execute("UPDATE [FileStructure] SET [FileName]=?, [FullUrl]=? WHERE ([PKID]=?)",
                   {sName, sRoot, root.row});
    trans.Commit();
}

std::vector<FileType> LoadFileTypes(db::Connection& cn, long lSiteID) {
    std::vector<FileType> out;
    // An empty AnalyzeAsType reads as 0, which AnalyzedAsText shows as "Unknown".
    for (db::Recordset rs = cn.OpenRecordset(
             "SELECT PKID, FileExt, AnalyzeAsType FROM [FileExt] WHERE ([SiteID]=?) ORDER BY [FileExt]",
             {lSiteID});
         !rs.EOF_(); rs.MoveNext())
        out.push_back(
            {long(rs.Field(0).AsLong()), rs.Field(1).TextOrEmpty(), long(rs.Field(2).LongOrZero())});
    return out;
}

void SetFileType(db::Connection& cn, long lPKID, long lType) {
    cn.Execute("UPDATE [FileExt] SET [AnalyzeAsType]=? WHERE ([PKID]=?)", {lType, lPKID});
}

// 0 and any number outside -1 to 4 give "Unknown".
std::string AnalyzedAsText(long lType) {
    switch (lType) {
        case -1:
            return "Excluded";
        case 1:
            return "ASP";
        case 2:
            return "HTML";
        case 3:
            return "Image";
        case 4:
            return "MS Accessdatabase";
        default:
            return "Unknown";
    }
}

// Only a backslash makes a name invalid, so an empty name passes.
bool IsValidProjectName(const std::string& sName) {
    return sName.find('\\') == std::string::npos;
}

}  // namespace projectdata
