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
// The rows of one kind to pair, gathered into temp.zv_new (nid, np: the new
// parent, op: the previous parent it pairs with, k1..k3: the keys) and
// temp.zv_old (oid, op, ht: carries a text, k1..k3). Both statements take
// their scan's id as their one parameter.
struct Pairing {
    std::string map;
    std::string newRows;
    std::string oldRows;
};

// Numbers the rows of each group of alike rows not paired yet (same parent,
// keys equal under `collate`): the new rows in the order they were found, the
// previous ones likewise and, for a group that lost rows, described ones
// first. The n-th new row of a group pairs with the n-th previous one, so
// alike rows (two links to the same page in one file, say) each keep their
// own texts. The join is on the number, so a large group costs no more than
// its rows.
std::string PairInOrder(const std::string& map, const std::string& collate) {
    const std::string keys = "k1" + collate + ", k2" + collate + ", k3" + collate;
    const std::string same = "(o.op=n.op) AND (o.k1 IS n.k1" + collate + ") AND (o.k2 IS n.k2" + collate +
                             ") AND (o.k3 IS n.k3" + collate + ")";
    return "WITH n AS MATERIALIZED (SELECT nid, op, k1, k2, k3, ROW_NUMBER() OVER (PARTITION BY np, " + keys +
           " ORDER BY nid) AS rn, COUNT(*) OVER (PARTITION BY np, " + keys + ") AS cnt FROM temp.zv_new "
           "WHERE nid NOT IN (SELECT NewID FROM temp." + map + ")), "
           "o AS MATERIALIZED (SELECT oid, op, k1, k2, k3, ROW_NUMBER() OVER (PARTITION BY op, " + keys +
           " ORDER BY oid) AS rnPlain, ROW_NUMBER() OVER (PARTITION BY op, " + keys + " ORDER BY 1-ht, oid) AS rnText, "
           "COUNT(*) OVER (PARTITION BY op, " + keys + ") AS cnt FROM temp.zv_old "
           "WHERE oid NOT IN (SELECT OldID FROM temp." + map + ")) "
           "INSERT INTO temp." + map + " (NewID, OldID) "
           "SELECT n.nid, o.oid FROM n INNER JOIN o ON " + same + " AND (o.rnPlain=n.rn) WHERE o.cnt<=n.cnt "
           "UNION ALL SELECT n.nid, o.oid FROM n INNER JOIN o ON " + same + " AND (o.rnText=n.rn) WHERE o.cnt>n.cnt";
}

// Most rows are alone in their group on both sides; these pairs are taken
// first, by index, without the cost of numbering. A new row of a larger group
// is passed over at its first look, and no more than two previous rows are
// looked at for any new row, so large groups cost no more than their rows.
std::string PairAlone(const std::string& map, const std::string& collate) {
    auto same = [&](const char* a, const char* b) {
        std::string c;
        // The plain comparison lets the index (in any case) find the group;
        // the collated one then narrows it.
        for (const char* k : {"k1", "k2", "k3"}) {
            c += std::string(" AND (") + a + "." + k + " IS " + b + "." + k + ")";
            if (!collate.empty()) c += std::string(" AND (") + a + "." + k + " IS " + b + "." + k + collate + ")";
        }
        return c;
    };
    const std::string oldOfN = "FROM temp.zv_old o WHERE (o.op=n.op)" + same("o", "n") +
                               " AND o.oid NOT IN (SELECT OldID FROM temp." + map + ")";
    return "INSERT INTO temp." + map + " (NewID, OldID) SELECT nid, oid FROM (SELECT n.nid AS nid, (SELECT o.oid " +
           oldOfN + " LIMIT 1) AS oid, (SELECT Count(*) FROM (SELECT 1 " + oldOfN + " LIMIT 2)) AS c "
           "FROM temp.zv_new n WHERE n.nid NOT IN (SELECT NewID FROM temp." + map + ") AND NOT EXISTS (SELECT 1 FROM "
           "temp.zv_new n2 WHERE (n2.np=n.np)" + same("n2", "n") + " AND (n2.nid<>n.nid) AND n2.nid NOT IN (SELECT NewID "
           "FROM temp." + map + "))) WHERE c=1";
}

// Names equal in their exact letters pair first (on this system two files
// may differ only in case), then names equal in any case; a new row left
// over then takes, of all previous rows that match it in any case, one that
// carries a text, else the oldest.
void PairRows(db::Connection& cn, const Pairing& p, long lNew, long lPrev, std::string& sql) {
    cn.Execute("DELETE FROM temp.zv_new");
    cn.Execute("DELETE FROM temp.zv_old");
    cn.Execute(sql = "INSERT INTO temp.zv_new (nid, np, op, k1, k2, k3) " + p.newRows, {lNew});
    cn.Execute(sql = "INSERT INTO temp.zv_old (oid, op, ht, k1, k2, k3) " + p.oldRows, {lPrev});
    // Usually every new row that can pair has paired after the first step.
    auto anyLeft = [&] {
        auto rs = cn.OpenRecordset(sql = "SELECT EXISTS (SELECT 1 FROM temp.zv_new n INNER JOIN temp.zv_old o ON "
                                         "(o.op=n.op) AND (o.k1 IS n.k1) AND (o.k2 IS n.k2) AND (o.k3 IS n.k3) "
                                         "WHERE n.nid NOT IN (SELECT NewID FROM temp." + p.map + "))");
        return rs.Field(0).LongOrZero() != 0;
    };
    for (const char* collate : {" COLLATE BINARY", ""}) {
        cn.Execute(sql = PairAlone(p.map, collate));
        if (!anyLeft()) return;
        cn.Execute(sql = PairInOrder(p.map, collate));
        if (!anyLeft()) return;
    }
    cn.Execute(sql = "INSERT INTO temp." + p.map + " (NewID, OldID) SELECT n.nid, Min((1-o.ht) * 1099511627776 + o.oid) "
                     "% 1099511627776 FROM temp.zv_new n INNER JOIN temp.zv_old o ON (o.op=n.op) AND (o.k1 IS n.k1) "
                     "AND (o.k2 IS n.k2) AND (o.k3 IS n.k3) WHERE n.nid NOT IN (SELECT NewID FROM temp." + p.map +
                     ") GROUP BY n.nid");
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
    cn.Execute("DROP TABLE IF EXISTS temp.zv_new");
    cn.Execute("DROP TABLE IF EXISTS temp.zv_old");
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
        // The keys compare as the project database compares text: in any case.
        cn.Execute("CREATE TEMP TABLE zv_new (nid INTEGER PRIMARY KEY, np INTEGER, op INTEGER, k1 COLLATE NOCASE, "
                   "k2 COLLATE NOCASE, k3 COLLATE NOCASE)");
        cn.Execute("CREATE TEMP TABLE zv_old (oid INTEGER PRIMARY KEY, op INTEGER, ht INTEGER, k1 COLLATE NOCASE, "
                   "k2 COLLATE NOCASE, k3 COLLATE NOCASE)");
        cn.Execute("CREATE INDEX temp.zv_new_keys ON zv_new (np, k1, k2, k3)");
        cn.Execute("CREATE INDEX temp.zv_old_keys ON zv_old (op, k1, k2, k3)");

        // Files and folders by their place in the site; the roots by being roots.
        const Pairing files{"zv_map_files",
                            "SELECT PKID, 0, 0, IsFolder, RelationalURL, FileName FROM FileStructure "
                            "WHERE (SiteID=?) AND (FolderLevel>0)",
                            "SELECT PKID, 0, " + HasText("FileStructure", true) +
                                ", IsFolder, RelationalURL, FileName FROM FileStructure WHERE (SiteID=?) AND (FolderLevel>0)"};
        PairRows(cn, files, lNewSiteID, lPreviousSiteID, sql);
        sql = "INSERT OR IGNORE INTO temp.zv_map_files (NewID, OldID) SELECT n.PKID, Min(o.PKID) FROM FileStructure n, "
              "FileStructure o WHERE (n.SiteID=?1) AND (n.FolderLevel=0) AND (n.ParentID=0) AND (o.SiteID=?2) "
              "AND (o.FolderLevel=0) AND (o.ParentID=0) GROUP BY n.PKID";
        cn.Execute(sql, {lNewSiteID, lPreviousSiteID});
        cn.Execute(sql = CopyTexts("FileStructure", "zv_map_files", true));

        for (const auto& k : kKinds) {
            const std::string t = k.table, parent = k.parentColumn;
            std::string keys;
            for (const char* key : k.keys) keys += key ? std::string(", x.") + key : std::string(", NULL");
            const Pairing pairing{k.ownMap,
                                  "SELECT x.PKID, x." + parent + ", pm.OldID" + keys + " FROM " + t +
                                      " x INNER JOIN temp." + k.parentMap + " pm ON pm.NewID=x." + parent +
                                      " WHERE (x.SiteID=?)",
                                  "SELECT x.PKID, x." + parent + ", " + HasText("x", k.hasShort) + keys + " FROM " + t +
                                      " x WHERE (x.SiteID=?) AND x." + parent + " IN (SELECT OldID FROM temp." +
                                      k.parentMap + ")"};
            PairRows(cn, pairing, lNewSiteID, lPreviousSiteID, sql);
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
