#include "app/store/scanstate.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "app/store/errorlog.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace modScans {

using store::FindSiteRoot;

ScanRows ScanRows::Before(db::Connection& cn) {
    ScanRows rows;
    for (auto rs = cn.OpenRecordset("SELECT [name], [seq] FROM sqlite_sequence"); !rs.EOF_(); rs.MoveNext())
        rows.after_.emplace_back(rs.Field(0).AsText(), rs.Field(1).LongOrZero());
    return rows;
}

ScanRows ScanRows::Of(db::Connection& cn, long lSiteID) {
    ScanRows rows;
    auto value = [&](const std::string& sql, const db::Params& params) {
        auto rs = cn.OpenRecordset(sql, params);
        return rs.EOF_() || rs.Field(0).IsNull() ? -1LL : rs.Field(0).AsLong();
    };
    if (value("SELECT Count(*) FROM [Sites]", {}) <= 1) return rows;
    // The scan's first key is its root's (a root row whose key was lost is
    // read on its own by those who need it).
    const long long root = FindSiteRoot(cn, lSiteID).key;
    if (root <= 0) return rows;
    rows.after_.emplace_back("FileStructure", root - 1);
    // The first key of the rows below `parentColumn` from `parentAfter` on;
    // with none, the table's last key (the scan has no rows there).
    auto firstBelow = [&](const char* table, const char* parentColumn, long long parentAfter) {
        const std::string t = table;
        // "+0": Min of the key itself would walk the table from its first row.
        long long first =
            value("SELECT Min([PKID]+0) FROM [" + t + "] WHERE ([" + parentColumn + "]>?)", {parentAfter});
        if (first < 0) first = std::max(0LL, value("SELECT Max([PKID]) FROM [" + t + "]", {})) + 1;
        rows.after_.emplace_back(t, first - 1);
    };
    for (const char* table :
         {"FileHRefs", "FileIncludes", "FilePosts", "FileProcedures", "FileRedirects", "DatabaseTables"})
        firstBelow(table, "tblFileStructureID", root - 1);
    firstBelow("FileProcedureParams", "tblFileProceduresID", rows.After("FileProcedures"));
    firstBelow("DatabaseFields", "tblDatabaseTablesID", rows.After("DatabaseTables"));
    return rows;
}

long long ScanRows::After(const std::string& table) const {
    for (const auto& [name, key] : after_)
        if (::strcasecmp(name.c_str(), table.c_str()) == 0) return key;
    return 0;
}

namespace {

constexpr const char* kColumn = "ScanComplete";

// Every table whose rows belong to one scan, children before their parents.
const char* const kScanTables[] = {"FileHRefProcedureRelations",
                                   "FileHRefs",
                                   "FileIncludes",
                                   "FilePosts",
                                   "FileProcedureParams",
                                   "FileProcedures",
                                   "FileRedirects",
                                   "DatabaseFields",
                                   "DatabaseTables",
                                   "FileExt",
                                   "FileStructure"};

// Tables that hold the user's texts, and whether they have a short one.
struct TextTable {
    const char* table;
    bool hasShort;
};
const TextTable kTextTables[] = {
    {"FileStructure", true}, {"FileHRefs", true},      {"FileIncludes", false},
    {"FilePosts", true},     {"FileProcedures", true}, {"FileProcedureParams", false},
    {"FileRedirects", true}, {"DatabaseTables", true}, {"DatabaseFields", true}};

// Whether the scan `site` (an SQL expression) counts by the rule for scans
// made before the column existed.
std::string LegacyComplete(const std::string& site) {
    std::string sql = "(EXISTS (SELECT 1 FROM [FileStructure] r WHERE r.[SiteID]=" + site +
                      " AND r.[ParentID]=0 AND r.[FileSize] IS NOT NULL)";
    for (const TextTable& t : kTextTables) {
        sql += std::string(" OR EXISTS (SELECT 1 FROM [") + t.table + "] x WHERE x.[SiteID]=" + site +
               " AND (COALESCE(x.[Description],'')<>''";
        if (t.hasShort) sql += " OR COALESCE(x.[ShortDescription],'')<>''";
        sql += "))";
    }
    return sql + ")";
}

}  // namespace

bool HasScanState(db::Connection& cn) {
    for (const std::string& c : cn.ColumnNames("Sites"))
        if (c.size() == 12 && strcasecmp(c.c_str(), kColumn) == 0) return true;
    return false;
}

void AddScanState(db::Connection& cn) {
    if (HasScanState(cn)) return;
    cn.Execute("ALTER TABLE [Sites] ADD COLUMN [ScanComplete] BIT DEFAULT -1");
    cn.Execute("UPDATE [Sites] SET [ScanComplete]=0 WHERE NOT " + LegacyComplete("[Sites].[PKID]"));
}

std::vector<long> CompleteScans(db::Connection& cn, long lBeforeSiteID) {
    // A completion the file does not record as a number (empty, or text a
    // damaged file holds) is not known: the scan is judged as one of a file
    // made before the column was, so a scan that holds the user's texts, or
    // whose last pass was kept, still counts and shows them.
    const std::string counts =
        HasScanState(cn) ? "(CASE WHEN typeof(s.[ScanComplete]) IN ('integer','real') THEN s.[ScanComplete]<>0 "
                           "ELSE " +
                               LegacyComplete("s.[PKID]") + " END)"
                         : LegacyComplete("s.[PKID]");
    std::vector<long> out;
    for (auto rs = cn.OpenRecordset("SELECT s.[PKID] FROM [Sites] s WHERE " + counts +
                                        " AND (?<=0 OR s.[PKID]<?) ORDER BY s.[PKID] DESC",
                                    {lBeforeSiteID, lBeforeSiteID});
         !rs.EOF_(); rs.MoveNext())
        out.push_back(static_cast<long>(rs.Field(0).AsLong()));
    return out;
}

long LatestCompleteSiteID(db::Connection& cn) {
    const std::vector<long> scans = CompleteScans(cn);
    return scans.empty() ? 0 : scans.front();
}

ScanChoice ChooseScan(db::Connection& cn, const std::string& sProjectFile) {
    ScanChoice choice;
    choice.lSiteID = LatestCompleteSiteID(cn);
    if (choice.lSiteID > 0) return choice;
    const std::string project = "The project '" + sProjectFile + "' holds no scan that can be shown: ";
    long scans = 0, unknowns = 0;
    std::string unknown;  // the scans whose completion is not recorded
    for (auto rs =
             cn.OpenRecordset(std::string("SELECT [PKID], ") +
                              (HasScanState(cn) ? "typeof([ScanComplete]) IN ('integer','real')" : "1") +
                              " FROM [Sites] ORDER BY [PKID] DESC");
         !rs.EOF_(); rs.MoveNext()) {
        ++scans;
        if (rs.LongAt(1) == 0) {
            unknown += (unknown.empty() ? "" : ", ") + rs.Field(0).AsText();
            ++unknowns;
        }
    }
    if (scans == 0)
        choice.sProblem = project + "it has no scan.";
    else if (!unknown.empty())
        choice.sProblem = project + "whether the run of its " + (unknowns > 1 ? "scans " : "scan ") + unknown +
                          " ended is not recorded (the file is damaged), and " +
                          (unknowns > 1 ? "they hold" : "it holds") +
                          " neither the sizes a finished run writes nor any description, so " +
                          (unknowns > 1 ? "none is" : "it is not") + " taken for complete" +
                          (scans > unknowns ? ", and no other scan of it is complete." : ".");
    else
        choice.sProblem = project + "the run of each of its scans ended before it was complete.";
    return choice;
}

bool IsUnfinishedProject(db::Connection& cn) {
    if (!cn.TableExists("Sites")) return false;
    if (!CompleteScans(cn).empty()) return false;
    for (const TextTable& t : kTextTables) {
        std::string sql = std::string("SELECT 1 FROM [") + t.table + "] WHERE COALESCE([Description],'')<>''";
        if (t.hasShort) sql += " OR COALESCE([ShortDescription],'')<>''";
        if (!cn.OpenRecordset(sql + " LIMIT 1").EOF_()) return false;
    }
    return cn
        .OpenRecordset(
            "SELECT 1 FROM [Sites] WHERE COALESCE([Description],'')<>'' OR "
            "COALESCE([ShortDescription],'')<>'' LIMIT 1")
        .EOF_();
}

void MarkScanComplete(db::Connection& cn, long lSiteID) {
    db::Transaction tr(cn);
    if (cn.Execute("UPDATE [Sites] SET [ScanComplete]=-1 WHERE ([PKID]=?)", {lSiteID}) != 1)
        throw zv::Error(zv::err::kNoSuchColumn,
                        "The scan " + std::to_string(lSiteID) + " is no longer in the project.");
    tr.Commit();
}

void DeleteScanRows(db::Connection& cn, long lSiteID) {
    for (const char* t : kScanTables)
        cn.Execute(std::string("DELETE FROM [") + t + "] WHERE ([SiteID]=?)", {lSiteID});
    cn.Execute("DELETE FROM [Sites] WHERE ([PKID]=?)", {lSiteID});
}

bool RemoveScans(db::Connection& cn, const std::vector<long>& scans, const char* sModule) {
    try {
        if (scans.empty()) return true;
        db::Transaction tr(cn);
        for (long site : scans) DeleteScanRows(cn, site);
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(sModule, "RemoveScan", e);
        return false;
    }
}

bool RemoveIncompleteScans(db::Connection& cn, const char* sModule) {
    try {
        if (cn.IsReadOnly() || !HasScanState(cn)) return true;
        // The list is read inside the transaction that deletes: no other
        // connection can complete or add a scan between the two.
        db::Transaction tr(cn);
        std::vector<long> partial;
        for (auto rs = cn.OpenRecordset("SELECT [PKID] FROM [Sites] WHERE ([ScanComplete]=0)"); !rs.EOF_();
             rs.MoveNext())
            partial.push_back(static_cast<long>(rs.Field(0).AsLong()));
        for (long site : partial) DeleteScanRows(cn, site);
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(sModule, "RemoveIncompleteScans", e);
        return false;
    }
}

}  // namespace modScans
