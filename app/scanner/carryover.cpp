#include "app/scanner/carryover.h"

#include <string>

#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

namespace {

constexpr const char* kModule = "modFileAnalysis";

// One kind of element row: how it hangs below its parent and what makes two
// rows the same element.
struct ElementKind {
    const char* table;
    const char* parentColumn;  // key of the parent row
    const char* parentMap;     // temp table pairing new and previous parents
    const char* ownMap;        // temp table this kind's own pairs go to
    const char* keys[3];       // columns that must be equal
    bool hasShort;             // the table has ShortDescription
};

const ElementKind kKinds[] = {
    {"FileHRefs", "tblFileStructureID", "zv_map_files", "zv_map_hrefs", {"HRef", "HRefParams", nullptr}, true},
    {"FilePosts", "tblFileStructureID", "zv_map_files", "zv_map_posts", {"FormID", "FormName", "RelationalURL"}, true},
    {"FileProcedures", "tblFileStructureID", "zv_map_files", "zv_map_procs", {"ProcedureType", "ProcedureName", nullptr}, true},
    {"FileProcedureParams", "tblFileProceduresID", "zv_map_procs", "zv_map_params", {"Parametername", nullptr, nullptr}, false},
    {"FileRedirects", "tblFileStructureID", "zv_map_files", "zv_map_redirs", {"RelationalURL", nullptr, nullptr}, true},
    {"DatabaseTables", "tblFileStructureID", "zv_map_files", "zv_map_tables", {"TableName", nullptr, nullptr}, true},
    {"DatabaseFields", "tblDatabaseTablesID", "zv_map_tables", "zv_map_fields", {"FieldName", nullptr, nullptr}, true},
};

const char* const kMaps[] = {"zv_map_files", "zv_map_hrefs", "zv_map_posts", "zv_map_procs",
                             "zv_map_params", "zv_map_redirs", "zv_map_tables", "zv_map_fields"};

// Among several previous rows that match one new row, one that carries a
// text is taken first, then the oldest; the key packs both choices into one
// number so a plain Min() picks it.
std::string HasText(const std::string& alias, bool hasShort) {
    std::string hasText = "COALESCE(" + alias + ".Description,'')<>''";
    if (hasShort) hasText += " OR COALESCE(" + alias + ".ShortDescription,'')<>''";
    return "(" + hasText + ")";
}
std::string PreferredOld(const std::string& alias, bool hasShort) {
    return "Min((CASE WHEN " + HasText(alias, hasShort) + " THEN 0 ELSE 1 END) * 1099511627776 + " + alias +
           ".PKID) % 1099511627776";
}

std::string CopyTexts(const std::string& table, const std::string& map, bool hasShort) {
    std::string set = hasShort ? "ShortDescription=o.ShortDescription, Description=o.Description"
                               : "Description=o.Description";
    return "UPDATE " + table + " SET " + set + " FROM temp." + map + " m INNER JOIN " + table +
           " o ON o.PKID=m.OldID WHERE " + table + ".PKID=m.NewID";
}

void DropMaps(db::Connection& cn) {
    for (const char* m : kMaps) cn.Execute(std::string("DROP TABLE IF EXISTS temp.") + m);
}

bool ReplaceFileExt(db::Connection& cn, long lPrev, long lNew, const char* procedure) {
    std::string sql;
    try {
        if (lPrev <= 0 || lPrev == lNew) return true;
        sql = "SELECT Count(PKID) FROM FileExt WHERE (SiteID=?)";
        auto rs = cn.OpenRecordset(sql, {lPrev});
        if (rs.EOF_() || rs.Field(0).LongOrZero() == 0) return true;  // nothing to carry: keep our own
        rs.Close();
        db::Transaction tr(cn);
        cn.Execute(sql = "DELETE FROM FileExt WHERE (SiteID=?)", {lNew});
        cn.Execute(sql = "INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) SELECT ?, FileExt, AnalyzeAsType "
                         "FROM FileExt WHERE (SiteID=?) ORDER BY PKID",
                   {lNew, lPrev});
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, std::string(procedure) + " - SQL: " + sql, zv::ErrorNumber(e), zv::ErrorDescription(e));
        return false;
    }
}

template <class Fn>
bool OnOwnConnection(const char* procedure, Fn fn) {
    try {
        db::Connection cn;
        cn.Open(modDBFunctions::GetConnectionString());
        return fn(cn);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, std::string(procedure) + " - SQL: ", zv::ErrorNumber(e), zv::ErrorDescription(e));
        return false;
    }
}

}  // namespace

long PreviousSiteID(db::Connection& cn, long lNewSiteID) {
    auto full = cn.OpenRecordset(
        "SELECT Max(s.PKID) FROM Sites s WHERE s.PKID<? AND EXISTS (SELECT 1 FROM FileStructure f "
        "WHERE f.SiteID=s.PKID AND f.FolderLevel>0)",
        {lNewSiteID});
    if (!full.EOF_() && !full.Field(0).IsNull()) return static_cast<long>(full.Field(0).AsLong());
    full.Close();
    auto any = cn.OpenRecordset("SELECT Max(PKID) FROM Sites WHERE PKID<?", {lNewSiteID});
    return any.EOF_() ? 0 : static_cast<long>(any.Field(0).LongOrZero());
}

bool HackFileExtentions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID) {
    return ReplaceFileExt(cn, lPreviousSiteID, lNewSiteID, "HackFileExtentions");
}

bool HackFileExtentions(long lPreviousSiteID, long lNewSiteID) {
    return OnOwnConnection("HackFileExtentions",
                           [&](db::Connection& cn) { return HackFileExtentions(cn, lPreviousSiteID, lNewSiteID); });
}

bool UpdateDescriptions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID) {
    if (lPreviousSiteID <= 0 || lPreviousSiteID == lNewSiteID) return true;
    std::string sql;
    try {
        db::Transaction tr(cn);
        DropMaps(cn);
        for (const char* m : kMaps)
            cn.Execute(std::string("CREATE TEMP TABLE ") + m + " (NewID INTEGER PRIMARY KEY, OldID INTEGER)");

        // Files and folders by their place in the site; the roots by being roots.
        sql = "INSERT OR IGNORE INTO temp.zv_map_files (NewID, OldID) SELECT n.PKID, Min(o.PKID) FROM FileStructure n "
              "INNER JOIN FileStructure o ON (o.FileName=n.FileName) AND (o.RelationalURL=n.RelationalURL) "
              "AND (o.IsFolder=n.IsFolder) WHERE (n.SiteID=?1) AND (o.SiteID=?2) AND (n.FolderLevel>0) "
              "AND (o.FolderLevel>0) GROUP BY n.PKID";
        cn.Execute(sql, {lNewSiteID, lPreviousSiteID});
        sql = "INSERT OR IGNORE INTO temp.zv_map_files (NewID, OldID) SELECT n.PKID, Min(o.PKID) FROM FileStructure n, "
              "FileStructure o WHERE (n.SiteID=?1) AND (n.FolderLevel=0) AND (n.ParentID=0) AND (o.SiteID=?2) "
              "AND (o.FolderLevel=0) AND (o.ParentID=0) GROUP BY n.PKID";
        cn.Execute(sql, {lNewSiteID, lPreviousSiteID});
        cn.Execute(sql = CopyTexts("FileStructure", "zv_map_files", true));

        for (const auto& k : kKinds) {
            const std::string t = k.table;
            // Pairs whose previous row has no text change nothing and are left
            // out, except for procedures and tables: their pairs lead the way
            // to their parameters and fields.
            const bool parentOfOthers = t == "FileProcedures" || t == "DatabaseTables";
            std::string match = "(o." + std::string(k.parentColumn) + "=pm.OldID)";
            for (const char* key : k.keys)
                if (key) match += " AND (o." + std::string(key) + " IS n." + key + ")";
            sql = "INSERT INTO temp." + std::string(k.ownMap) + " (NewID, OldID) SELECT n.PKID, " +
                  PreferredOld("o", k.hasShort) + " FROM " + t + " n INNER JOIN temp." + k.parentMap +
                  " pm ON pm.NewID=n." + k.parentColumn + " INNER JOIN " + t + " o ON " + match +
                  " WHERE (n.SiteID=?1) AND (o.SiteID=?2)" + (parentOfOthers ? "" : " AND " + HasText("o", k.hasShort)) +
                  " GROUP BY n.PKID";
            cn.Execute(sql, {lNewSiteID, lPreviousSiteID});
            cn.Execute(sql = CopyTexts(t, k.ownMap, k.hasShort));
        }
        DropMaps(cn);
        if (!ReplaceFileExt(cn, lPreviousSiteID, lNewSiteID, "UpdateDescriptions")) return false;
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateDescriptions - SQL: " + sql, zv::ErrorNumber(e), zv::ErrorDescription(e));
        return false;
    }
}

bool UpdateDescriptions(long lPreviousSiteID, long lNewSiteID) {
    return OnOwnConnection("UpdateDescriptions",
                           [&](db::Connection& cn) { return UpdateDescriptions(cn, lPreviousSiteID, lNewSiteID); });
}

}  // namespace modFileAnalysis
