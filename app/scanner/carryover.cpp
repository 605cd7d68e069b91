#include "app/scanner/carryover.h"

#include <string>
#include <vector>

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

// Whether a previous row carries a text worth copying (1 or 0).
std::string HasText(const std::string& alias, bool hasShort) {
    std::string hasText = "COALESCE(" + alias + ".Description,'')<>''";
    if (hasShort) hasText += " OR COALESCE(" + alias + ".ShortDescription,'')<>''";
    return "(" + hasText + ")";
}
// How new rows of one kind are joined to the previous scan's rows that may be
// the same: `from` names the new rows n and previous rows o, `where` limits
// them to the two scans, `parent` tells which new parent a new row hangs below.
struct Pairing {
    std::string map;
    std::string from;
    std::string where;
    std::string parent;
    bool hasShort;
};

// Pairs candidates (temp.zv_cand) that meet `cond` and are not paired yet.
// Alike rows (two links to the same page in one file, say) are paired in the
// order they were found, so each keeps its own texts; when fewer remain than
// there were, the described ones are kept first.
std::string PairInOrder(const std::string& map, const std::string& cond) {
    return "INSERT INTO temp." + map + " (NewID, OldID) SELECT nid, oid FROM (SELECT nid, oid, rnNew, "
           "ROW_NUMBER() OVER (PARTITION BY nid ORDER BY CASE WHEN cntOld>cntNew THEN 1-ht ELSE 0 END, oid) AS rnOld "
           "FROM (SELECT nid, oid, ht, ROW_NUMBER() OVER (PARTITION BY np, oid ORDER BY nid) AS rnNew, "
           "COUNT(*) OVER (PARTITION BY np, oid) AS cntNew, COUNT(*) OVER (PARTITION BY nid) AS cntOld "
           "FROM temp.zv_cand WHERE " + cond + " AND nid NOT IN (SELECT NewID FROM temp." + map +
           ") AND oid NOT IN (SELECT OldID FROM temp." + map + "))) WHERE rnNew=rnOld";
}

// Most rows have exactly one match, which has no other; these pairs are
// taken first, without the cost of numbering.
std::string PairAlone(const std::string& map, const std::string& cond) {
    const std::string open = "FROM temp.zv_cand WHERE " + cond + " AND nid NOT IN (SELECT NewID FROM temp." + map +
                             ") AND oid NOT IN (SELECT OldID FROM temp." + map + ")";
    return "INSERT INTO temp." + map + " (NewID, OldID) SELECT nid, oid " + open + " AND nid IN (SELECT nid " + open +
           " GROUP BY nid HAVING Count(*)=1) AND oid IN (SELECT oid " + open + " GROUP BY oid HAVING Count(*)=1)";
}

// Every pair of a new and a previous row whose keys match in any case is a
// candidate. Names equal in their exact letters are paired first (on this
// system two files may differ only in case), then names equal in any case; a
// new row left over then takes, of all rows that match it, one that carries a
// text, else the oldest.
void PairRows(db::Connection& cn, const Pairing& p, const std::vector<std::string>& keyColumns, long lNew, long lPrev,
              std::string& sql) {
    std::string exact = "(1=1)", anyCase = "(1=1)";
    for (const auto& k : keyColumns) {
        exact += " AND (o." + k + " IS n." + k + " COLLATE BINARY)";
        anyCase += " AND (o." + k + " IS n." + k + ")";
    }
    cn.Execute("DELETE FROM temp.zv_cand");
    cn.Execute(sql = "INSERT INTO temp.zv_cand (nid, oid, np, ht, ex) SELECT n.PKID, o.PKID, " + p.parent + ", " +
                     HasText("o", p.hasShort) + ", (" + exact + ") FROM " + p.from + " AND " + anyCase + " WHERE " + p.where,
               {lNew, lPrev});
    for (const char* cond : {"(ex=1)", "(1=1)"}) {
        cn.Execute(sql = PairAlone(p.map, cond));
        cn.Execute(sql = PairInOrder(p.map, cond));
        // Usually every candidate is paired by now: no need to look again.
        auto left = cn.OpenRecordset(sql = "SELECT EXISTS (SELECT 1 FROM temp.zv_cand WHERE nid NOT IN (SELECT NewID FROM temp." +
                                           p.map + "))");
        if (left.Field(0).LongOrZero() == 0) return;
    }
    cn.Execute(sql = "INSERT INTO temp." + p.map + " (NewID, OldID) SELECT nid, Min((1-ht) * 1099511627776 + oid) % "
                     "1099511627776 FROM temp.zv_cand WHERE nid NOT IN (SELECT NewID FROM temp." + p.map + ") GROUP BY nid");
}

// Copies the texts of each pair whose previous row has any.
std::string CopyTexts(const std::string& table, const std::string& map, bool hasShort) {
    std::string set = hasShort ? "ShortDescription=o.ShortDescription, Description=o.Description"
                               : "Description=o.Description";
    return "UPDATE " + table + " SET " + set + " FROM temp." + map + " m INNER JOIN " + table +
           " o ON o.PKID=m.OldID WHERE " + table + ".PKID=m.NewID AND " + HasText("o", hasShort);
}

void DropMaps(db::Connection& cn) {
    for (const char* m : kMaps) cn.Execute(std::string("DROP TABLE IF EXISTS temp.") + m);
    cn.Execute("DROP TABLE IF EXISTS temp.zv_cand");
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
        for (const char* m : kMaps) {
            cn.Execute(std::string("CREATE TEMP TABLE ") + m + " (NewID INTEGER PRIMARY KEY, OldID INTEGER)");
            cn.Execute(std::string("CREATE INDEX temp.") + m + "_old ON " + m + " (OldID)");
        }
        cn.Execute("CREATE TEMP TABLE zv_cand (nid INTEGER, oid INTEGER, np INTEGER, ht INTEGER, ex INTEGER)");

        // Files and folders by their place in the site; the roots by being roots.
        const Pairing files{"zv_map_files",
                            "FileStructure n INNER JOIN FileStructure o ON (o.IsFolder=n.IsFolder)",
                            "(n.SiteID=?1) AND (o.SiteID=?2) AND (n.FolderLevel>0) AND (o.FolderLevel>0)", "0", true};
        PairRows(cn, files, {"RelationalURL", "FileName"}, lNewSiteID, lPreviousSiteID, sql);
        sql = "INSERT OR IGNORE INTO temp.zv_map_files (NewID, OldID) SELECT n.PKID, Min(o.PKID) FROM FileStructure n, "
              "FileStructure o WHERE (n.SiteID=?1) AND (n.FolderLevel=0) AND (n.ParentID=0) AND (o.SiteID=?2) "
              "AND (o.FolderLevel=0) AND (o.ParentID=0) GROUP BY n.PKID";
        cn.Execute(sql, {lNewSiteID, lPreviousSiteID});
        cn.Execute(sql = CopyTexts("FileStructure", "zv_map_files", true));

        for (const auto& k : kKinds) {
            const std::string t = k.table, parent = k.parentColumn;
            const Pairing pairing{k.ownMap,
                                  t + " n INNER JOIN temp." + k.parentMap + " pm ON pm.NewID=n." + parent + " INNER JOIN " +
                                      t + " o ON (o." + parent + "=pm.OldID)",
                                  "(n.SiteID=?1) AND (o.SiteID=?2)", "n." + parent, k.hasShort};
            std::vector<std::string> keys;
            for (const char* key : k.keys)
                if (key) keys.emplace_back(key);
            PairRows(cn, pairing, keys, lNewSiteID, lPreviousSiteID, sql);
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
