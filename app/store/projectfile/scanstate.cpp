#include "app/store/projectfile/scanstate.h"

#include <strings.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/schema.h"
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

ScanRows ScanRows::Of(db::Connection& cn, long lSiteID, const char* only) {
    ScanRows rows;
    auto wanted = [only](const char* table) { return !only || ::strcasecmp(only, table) == 0; };
    // A number read, or none (no row, or an empty value).
    auto value = [&](const std::string& sql, const db::Params& params) -> std::optional<long long> {
        auto rs = cn.OpenRecordset(sql, params);
        if (rs.EOF_() || rs.Field(0).IsNull()) return std::nullopt;
        return rs.Field(0).AsLong();
    };
    if (value("SELECT Count(*) FROM [Sites]", {}).value_or(0) <= 1) return rows;
    // The scan's first key is its root's (a root row whose key was lost is
    // read on its own by those who need it).
    const long long root = FindSiteRoot(cn, lSiteID).key;
    if (root <= 0) return rows;
    rows.after_.emplace_back("FileStructure", root - 1);
    // The first key of the rows below `parentColumn` from `parentAfter` on;
    // with none, the table's last key (the scan has no rows there). Only a
    // key a row can hold bounds the scan: a crafted key below 1 (read apart
    // by every reader of a scan's rows) would move the bound below the rows
    // of the scans before it, or past the scan's own rows.
    // A number of `table`'s keys as the engine reads it best, or, where a
    // page it reads is damaged, through the index on the rows' holder alone,
    // or through the table's own pages alone: one damaged page of the table
    // or of its index costs the rows on it, not the scan's bounds.
    auto keyValue = [&](const std::string& table, const std::string& what, const std::string& where,
                        const db::Params& params) {
        const std::string ways[] = {"", store::IndexedBy(table.c_str()), " NOT INDEXED"};
        for (std::size_t way = 0;; ++way) {
            try {
                return value("SELECT " + what + " FROM [" + table + "]" + ways[way] + where, params);
            } catch (const std::exception& e) {
                if (zv::ErrorNumber(e) != zv::err::kNotADatabase || way + 1 == std::size(ways)) throw;
            }
        }
    };
    auto firstBelow = [&](const char* table, const char* parentColumn, long long parentAfter) {
        const std::string t = table;
        // "+0": Min of the key itself would walk the table from its first row.
        std::optional<long long> first = keyValue(
            t, "Min([PKID]+0)", std::string(" WHERE ([") + parentColumn + "]>?) AND ([PKID]+0>0)", {parentAfter});
        if (!first) first = std::max(0LL, keyValue(t, "Max([PKID])", "", {}).value_or(0)) + 1;
        rows.after_.emplace_back(t, *first - 1);
    };
    // A holder's bound is needed for its parameters' or fields' too.
    auto needed = [&](const char* table) {
        return wanted(table) ||
               (::strcasecmp(table, "FileProcedures") == 0 && wanted("FileProcedureParams")) ||
               (::strcasecmp(table, "Databasetables") == 0 && wanted("DatabaseFields"));
    };
    for (const char* table :
         {"FileHRefs", "FileIncludes", "FilePosts", "FileProcedures", "FileRedirects", "Databasetables"})
        if (needed(table)) firstBelow(table, "tblFileStructureID", root - 1);
    // Parameters and fields hang below the keys their holders had when the
    // scan wrote them: beyond the last holder of the scans before, also where
    // the scan's first holder lost its key (its rows then lie above the
    // bound of its table).
    auto lastBefore = [&](const char* table) {
        return keyValue(table, "Max([PKID])", " WHERE ([PKID]<=?) AND ([PKID]>0)", {rows.After(table)})
            .value_or(0);
    };
    if (wanted("FileProcedureParams"))
        firstBelow("FileProcedureParams", "tblFileProceduresID", lastBefore("FileProcedures"));
    if (wanted("DatabaseFields"))
        firstBelow("DatabaseFields", "tblDatabaseTablesID", lastBefore("Databasetables"));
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
                                   "Databasetables",
                                   "FileExt",
                                   "FileStructure"};

// Tables that hold the user's texts and whether they have a short one.
struct TextTable {
    const char* table;
    bool hasShort;
};
const TextTable kTextTables[] = {
    {"FileStructure", true}, {"FileHRefs", true},      {"FileIncludes", false},
    {"FilePosts", true},     {"FileProcedures", true}, {"FileProcedureParams", false},
    {"FileRedirects", true}, {"Databasetables", true}, {"DatabaseFields", true}};

// Whether a row of the table (as `alias`, "" for none) holds a text.
std::string HasTextSql(const TextTable& t, const std::string& alias = "") {
    const std::string a = alias.empty() ? "" : alias + ".";
    std::string sql = "(COALESCE(" + a + "[Description],'')<>''";
    if (t.hasShort) sql += " OR COALESCE(" + a + "[ShortDescription],'')<>''";
    return sql + ")";
}

// Where one scan's rows lie in each table, as every reader of a scan finds
// them (ScanRows::Of): above its first key less one, and up to the first
// key less one of the scan after it, where there is one. Judging a scan so
// reads its own pages, none of a scan before it or after it.
class ScanKeys {
public:
    ScanKeys(db::Connection& cn, long lSiteID, long lNextSiteID)
        : from_(ScanRows::Of(cn, lSiteID)),
          to_(lNextSiteID > 0 ? ScanRows::Of(cn, lNextSiteID) : ScanRows()) {}
    // The keys of `table`'s rows as a condition on `alias`'s key.
    std::string Of(const std::string& table, const std::string& alias) const {
        // ">= first + 1": the engine seeks the first row without reading the
        // page of the row before it, another scan's.
        std::string sql = "(" + alias + ".[PKID]>=" + std::to_string(from_.After(table) + 1);
        if (const long long last = to_.After(table); last > 0)
            sql += " AND " + alias + ".[PKID]<=" + std::to_string(last);
        return sql + ")";
    }

private:
    ScanRows from_, to_;
};

// Whether the scan `site` (an SQL expression) counts by the rule for scans
// made before the column existed; its rows read by their keys where `keys`
// gives them.
std::string LegacyComplete(const std::string& site, const ScanKeys* keys = nullptr) {
    auto within = [keys](const char* table, const char* alias) {
        return keys ? keys->Of(table, alias) + " AND " : std::string();
    };
    // "+": the index on the parent key would read the root of every scan.
    std::string sql = "(EXISTS (SELECT 1 FROM [FileStructure] r WHERE " + within("FileStructure", "r") +
                      "r.[SiteID]=" + site + " AND +r.[ParentID]=0 AND r.[FileSize] IS NOT NULL)";
    for (const TextTable& t : kTextTables)
        sql += std::string(" OR EXISTS (SELECT 1 FROM [") + t.table + "] x WHERE " + within(t.table, "x") +
               "x.[SiteID]=" + site + " AND " + HasTextSql(t, "x") + ")";
    return sql + ")";
}

// How a scan's run is recorded to have ended, and what that makes of it.
struct ScanState {
    long site = 0;
    enum Flag { kComplete, kUnfinished, kUnknown } flag = kUnknown;
    bool counts = false;
    // Marked unfinished: whether it is a copy of the scans that count before
    // it (a stopped rescan: each of its texts is on the element of one of
    // them that a rescan pairs it with), and how many of its described rows
    // hold texts that no such element holds.
    bool copy = false;
    long long ownTexts = 0;
    long long texts = 0;         // its described rows
    std::vector<long> before;    // the scans that count before it, newest first
    bool beforeComplete = true;  // each of them recorded as ended
    bool unread = false;         // marked unfinished, and what it holds could not be read
    NotRemoved unreadWhy;        // why, in words
};

// Judges a scan marked unfinished against the scans that count before it,
// element by element: a rescan copies each text to the element it pairs
// with the earlier one, so a stopped one holds no text that the element it
// pairs with does not hold. A text the user wrote, also the same text as on
// another element of the file, is the user's. Without a pairing (only where
// no scan holds a text) every text would be the scan's own.
void JudgeUnfinished(db::Connection& cn, ScanState& scan, const TextPairing* pairing, const ScanKeys& keys) {
    for (const TextTable& t : kTextTables)
        scan.texts +=
            cn.OpenRecordset(std::string("SELECT Count(*) FROM [") + t.table + "] x WHERE " +
                                 keys.Of(t.table, "x") + " AND (x.[SiteID]=?) AND " + HasTextSql(t, "x"),
                             {scan.site})
                .Field(0)
                .LongOrZero();
    long long held = 0;
    if (scan.texts > 0 && !scan.before.empty() && pairing)
        held = std::clamp(pairing->TextsHeldBefore(cn, scan.site, scan.before), 0LL, scan.texts);
    scan.ownTexts = scan.texts - held;
    scan.copy = !scan.before.empty() && scan.ownTexts == 0;
}

// A scan marked unfinished that cannot be judged (a page of the file that
// the judging reads is damaged) is kept and not shown, as a stopped run's
// scan that could not be removed; logged in words.
void NotJudged(db::Connection& cn, ScanState& scan, const std::exception& e) {
    scan.counts = false;
    scan.unread = true;
    scan.unreadWhy = {zv::ErrorNumber(e), "rows could not be read (" + zv::ErrorDescription(e) + ")"};
    modMain::LogErrorOnly("modScans", "JudgeScans", zv::ErrorNumber(e),
                          "Scan " + std::to_string(scan.site) + " of the project '" + cn.Path() +
                              "' is recorded as not ended, and what it holds could not be read (" +
                              zv::ErrorDescription(e) + "): it is kept and not shown.");
}

// Every scan of the project, oldest first, judged: a scan whose run is
// recorded as ended counts. One marked unfinished is a copy of the scans that
// count before it where there are any and each text it holds is on the
// element of one of them it pairs with: it never counts. Any other (one whose
// end is not recorded as a number, in a damaged file, or one marked
// unfinished that is no such copy) counts by the rule for files made before
// the flag was; one marked unfinished that cannot be read for it does not.
std::vector<ScanState> JudgeScans(db::Connection& cn, const TextPairing* pairing) {
    const bool flagged = HasScanState(cn);
    const std::string flag = flagged ? "(CASE WHEN typeof([ScanComplete]) IN ('integer','real') THEN "
                                       "(CASE WHEN [ScanComplete]<>0 THEN 0 ELSE 1 END) ELSE 2 END)"
                                     : "2";
    std::vector<ScanState> scans;
    for (auto rs = cn.OpenRecordset("SELECT s.[PKID], " + flag + " FROM [Sites] s ORDER BY s.[PKID]");
         !rs.EOF_(); rs.MoveNext()) {
        ScanState scan;
        scan.site = static_cast<long>(rs.LongAt(0));
        scan.flag = static_cast<ScanState::Flag>(rs.LongAt(1));
        scan.counts = scan.flag == ScanState::kComplete;
        scans.push_back(scan);
    }
    // The rule, asked of each scan apart: what one reads cannot stop another.
    // Each reads its own rows by their keys, no page of another scan.
    auto next = [&scans](std::size_t i) { return i + 1 < scans.size() ? scans[i + 1].site : 0; };
    for (std::size_t i = 0; i < scans.size(); ++i) {
        ScanState& scan = scans[i];
        if (scan.flag == ScanState::kComplete) continue;
        try {
            const ScanKeys keys(cn, scan.site, next(i));
            scan.counts =
                cn.OpenRecordset("SELECT " + LegacyComplete("?1", &keys), {scan.site}).LongAt(0) != 0;
        } catch (const std::exception& e) {
            if (scan.flag == ScanState::kUnfinished)
                NotJudged(cn, scan, e);
            else
                scan.counts = true;  // its end unknown, as in files made before ends were recorded
        }
    }
    // The rule decides every scan but a copy, which never counts (a scan
    // marked unfinished that holds a text of its own holds a text, so the
    // rule counts it). A scan marked unfinished with a complete scan after it
    // is no stopped rescan left to remove (a rescan removes those before it
    // begins): it is kept, and the rule decides it without pairing it again
    // at every open.
    std::size_t lastComplete = 0;  // one past the newest scan recorded as ended
    for (std::size_t i = 0; i < scans.size(); ++i)
        if (scans[i].flag == ScanState::kComplete) lastComplete = i + 1;
    std::vector<const ScanState*> counting;  // oldest first
    for (std::size_t i = 0; i < scans.size(); ++i) {
        ScanState& scan = scans[i];
        if (scan.flag == ScanState::kUnfinished && i >= lastComplete && !scan.unread) {
            for (auto it = counting.rbegin(); it != counting.rend(); ++it) {
                scan.before.push_back((*it)->site);
                scan.beforeComplete = scan.beforeComplete && (*it)->flag == ScanState::kComplete;
            }
            try {
                JudgeUnfinished(cn, scan, pairing, ScanKeys(cn, scan.site, next(i)));
                if (scan.copy) scan.counts = false;
            } catch (const std::exception& e) {
                scan.copy = false;
                NotJudged(cn, scan, e);
            }
        }
        if (scan.counts) counting.push_back(&scan);
    }
    return scans;
}

// "scan 3" or "scans 1 and 3", newest last.
std::string ScansNamed(std::vector<long> scans) {
    std::sort(scans.begin(), scans.end());
    std::vector<std::string> names;
    for (long s : scans) names.push_back(std::to_string(s));
    return (scans.size() == 1 ? "scan " : "scans ") + modGenerel::ListInWords(names);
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

long long RememberedPairing::TextsHeldBefore(db::Connection& cn, long lSiteID,
                                             const std::vector<long>& earlier) const {
    auto key = std::make_pair(lSiteID, earlier);
    if (const auto it = answers_.find(key); it != answers_.end()) return it->second;
    const long long held = pairing_.TextsHeldBefore(cn, lSiteID, earlier);
    answers_.emplace(std::move(key), held);
    return held;
}

std::vector<long> CompleteScans(db::Connection& cn, const TextPairing& pairing, long lBeforeSiteID) {
    std::vector<long> out;
    const std::vector<ScanState> scans = JudgeScans(cn, &pairing);
    for (auto it = scans.rbegin(); it != scans.rend(); ++it)
        if (it->counts && (lBeforeSiteID <= 0 || it->site < lBeforeSiteID)) out.push_back(it->site);
    return out;
}

ScanChoice ChooseScan(db::Connection& cn, const std::string& sProjectFile, const TextPairing& pairing) {
    ScanChoice choice;
    const std::vector<ScanState> scans = JudgeScans(cn, &pairing);
    // A scan whose key no row can hold (0, -1, 2^31: its Sites row is
    // damaged) is never shown; its words say so below.
    for (auto it = scans.rbegin(); it != scans.rend() && choice.lSiteID == 0; ++it) {
        if (!it->counts || !store::IsRowKey(it->site)) continue;
        choice.lSiteID = it->site;
        if (it->flag != ScanState::kUnfinished) break;
        const std::string scan = "scan " + std::to_string(it->site);
        const std::string texts =
            std::to_string(it->ownTexts) + (it->ownTexts == 1 ? " description" : " descriptions");
        // A scan that counts with none before it holds texts or the sizes
        // of a finished run; one with scans before it holds texts of its own,
        // judged element by element.
        const std::string why =
            it->before.empty()
                ? (it->ownTexts > 0
                       ? "it holds " + texts + " that no complete scan before it holds"
                       : std::string("no complete scan comes before it, and its last pass was kept"))
                : "it holds " + texts +
                      (it->beforeComplete ? " that no complete scan before it holds"
                                          : " that the scans kept before it do not hold") +
                      " for the same element";
        choice.sNotice = "The run of " + scan + " of the project '" + sProjectFile +
                         "' is recorded as not ended, but the scan is no copy of a complete scan: " + why +
                         ". It is kept and shown, as a scan whose end is not known; a rescan makes a "
                         "complete scan that carries its descriptions over.";
    }
    if (choice.lSiteID > 0) return choice;
    const std::string project = "The project '" + sProjectFile + "' holds no scan that can be shown: ";
    // A scan whose key no row can hold is damaged, whatever its run
    // recorded. No other scan counts, so none is a copy of one: each holds
    // neither the sizes a finished run writes nor any description.
    std::vector<std::string> keyless, unfinished, unknown;
    for (auto it = scans.rbegin(); it != scans.rend(); ++it)
        (!store::IsRowKey(it->site)           ? keyless
         : it->flag == ScanState::kUnfinished ? unfinished
                                              : unknown)
            .push_back(std::to_string(it->site));
    if (scans.empty()) {
        choice.sProblem = project + "it has no scan.";
        return choice;
    }
    std::string said;
    if (!keyless.empty())
        said = std::string(keyless.size() == 1 ? "its scan " : "its scans ") +
               modGenerel::ListInWords(keyless) + (keyless.size() == 1 ? " has a key" : " have keys") +
               " no row can hold (the file is damaged)";
    const std::size_t rest = unfinished.size() + unknown.size();
    if (rest > 0) {
        const bool one = rest == 1;
        std::string what;
        if (!unfinished.empty())
            what = std::string(unfinished.size() == 1 ? "the run of its scan " : "the runs of its scans ") +
                   modGenerel::ListInWords(unfinished) + (unfinished.size() == 1 ? " is" : " are") +
                   " recorded as not ended";
        if (!unknown.empty())
            what += std::string(what.empty() ? "" : ", ") + "whether the run of its " +
                    (unknown.size() == 1 ? "scan " : "scans ") + modGenerel::ListInWords(unknown) +
                    " ended is not recorded (the file is damaged)";
        said += std::string(said.empty() ? "" : "; ") + what + ", and " +
                (one ? "it holds neither" : "none holds either") + " the sizes a finished run writes " +
                (one ? "nor" : "or") + " any description, so " + (one ? "it is not" : "none is") +
                " taken for complete";
    }
    choice.sProblem = project + said + ".";
    return choice;
}

bool IsUnfinishedProject(db::Connection& cn) {
    if (!cn.TableExists("Sites")) return false;
    for (const TextTable& t : kTextTables)
        if (!cn.OpenRecordset(std::string("SELECT 1 FROM [") + t.table + "] WHERE " + HasTextSql(t) +
                              " LIMIT 1")
                 .EOF_())
            return false;
    if (!cn.OpenRecordset("SELECT 1 FROM [Sites] WHERE COALESCE([Description],'')<>'' OR "
                          "COALESCE([ShortDescription],'')<>'' LIMIT 1")
             .EOF_())
        return false;
    // No scan holds a text, so none needs pairing to be judged.
    const std::vector<ScanState> scans = JudgeScans(cn, nullptr);
    return std::none_of(scans.begin(), scans.end(), [](const ScanState& scan) { return scan.counts; });
}

void MarkScanComplete(db::Connection& cn, long lSiteID) {
    db::Transaction tr(cn);
    if (cn.Execute("UPDATE [Sites] SET [ScanComplete]=-1 WHERE ([PKID]=?)", {lSiteID}) != 1)
        throw zv::Error(zv::err::kNoSuchColumn,
                        "The scan " + std::to_string(lSiteID) + " is no longer in the project.");
    tr.Commit();
}

ScanExtent ScanExtent::Added(db::Connection& cn, const ScanRows& before) {
    const ScanRows now = ScanRows::Before(cn);
    ScanExtent extent;
    for (const char* t : kScanTables)
        if (now.After(t) > before.After(t)) extent.ranges_.push_back({t, before.After(t), now.After(t)});
    return extent;
}

ScanExtent ScanExtent::Newest(db::Connection& cn, long lSiteID, std::string* failedTable) {
    ScanExtent extent;
    for (const char* t : kScanTables) {
        if (failedTable) *failedTable = t;
        // From the last row back: the scan's rows and those of scans after
        // it, up to the first row of a scan before it (a row whose scan is
        // damaged is no such row). Keys below 1 are no scan's own.
        std::optional<long long> lowest, below;
        try {
            for (db::Recordset rs = cn.OpenRecordset(std::string("SELECT [PKID], (typeof([SiteID])='integer' "
                                                                 "AND [SiteID]<?) FROM [") +
                                                         t + "] WHERE ([PKID]>0) ORDER BY [PKID] DESC",
                                                     {lSiteID});
                 !rs.EOF_(); rs.MoveNext()) {
                if (rs.LongAt(1) != 0) {
                    below = rs.LongAt(0);
                    break;
                }
                lowest = rs.LongAt(0);
            }
        } catch (const std::exception& e) {
            // A page that cannot be read below the rows read: a scan's rows
            // were written after it, on pages of their own, so it is an
            // earlier scan's. Not even the last rows read: the table's.
            if (zv::ErrorNumber(e) != zv::err::kNotADatabase || !lowest) throw;
            below = *lowest - 1;
        }
        if (!below && !lowest) continue;  // no row
        extent.ranges_.push_back({t, below ? *below : 0, std::numeric_limits<long long>::max()});
    }
    return extent;
}

long long DeleteScanRows(db::Connection& cn, long lSiteID, const ScanExtent& extent,
                         std::string* failedTable) {
    long long rows = 0;
    std::string table;
    try {
        // The tables in the order of kScanTables: children before their parents.
        for (const ScanExtent::Range& r : extent.Ranges()) {
            table = r.table;
            rows += cn.Execute(
                "DELETE FROM [" + r.table + "] WHERE ([PKID]>=?+1) AND ([PKID]<=?) AND ([SiteID]=?)",
                {r.after, r.last, lSiteID});
        }
        table = "Sites";
        return rows + cn.Execute("DELETE FROM [Sites] WHERE ([PKID]=?)", {lSiteID});
    } catch (...) {
        if (failedTable) *failedTable = table;
        throw;
    }
}

NotRemoved NotRemovedBecause(const std::exception& e, const std::string& table, const std::string& sPath) {
    NotRemoved out;
    out.number = zv::ErrorNumber(e);
    if (zv::IsFileInUse(e))
        out.why = db::BusyWords(sPath);
    else if (zv::IsRefusedWrite(out.number))
        out.why = modGenerel::RefusedWriteWords(sPath, out.number);
    else if (out.number == zv::err::kNotADatabase && !table.empty())
        out.why = "its table " + table + " cannot be changed (" + zv::ErrorDescription(e) + ")";
    else
        out.why = "what it holds could not be read (" + zv::ErrorDescription(e) + ")";
    return out;
}

bool TakeBackScan(db::Connection& cn, long lSiteID, const ScanRows& before, const char* sModule,
                  NotRemoved& why) {
    std::string table;
    try {
        const ScanExtent extent = ScanExtent::Added(cn, before);
        db::Transaction tr(cn);
        DeleteScanRows(cn, lSiteID, extent, &table);
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        why = NotRemovedBecause(e, table, cn.Path());
        modMain::LogErrorOnly(sModule, "RemoveScan", why.number,
                              "Scan " + std::to_string(lSiteID) + " of the project '" + cn.Path() +
                                  "', made by a run that did not end, could not be taken back: " + why.why +
                                  ". It is kept, marked as not ended, and not shown.");
        return false;
    }
}

namespace {

// "Removed 1 scan of the project '…' …: scan 3 (…)." of the scans removed.
void LogRemoved(db::Connection& cn, const char* sModule,
                const std::vector<std::pair<const ScanState*, long long>>& removed) {
    if (removed.empty()) return;
    std::string words;
    for (const auto& [scan, rows] : removed) {
        // Each text is on the same element of a scan before it that stays.
        const std::string holders = scan->beforeComplete ? std::string("a complete scan before it")
                                                         : (scan->before.size() == 1 ? "" : "one of ") +
                                                               ScansNamed(scan->before) + ", kept before it";
        words += (words.empty() ? "" : "; ") + std::string("scan ") + std::to_string(scan->site) + " (" +
                 std::to_string(rows) + (rows == 1 ? " row, " : " rows, ") +
                 (scan->texts == 0
                      ? std::string("no description")
                      : std::to_string(scan->texts) + (scan->texts == 1 ? " description" : " descriptions") +
                            ", each held for the same element by " + holders) +
                 ")";
    }
    const std::size_t n = removed.size();
    modMain::LogErrorOnly(sModule, "RemoveIncompleteScans", zv::err::kNoCurrentRecord,
                          "Removed " + std::to_string(n) + (n == 1 ? " scan" : " scans") +
                              " of the project '" + cn.Path() + "' whose run did not end and that held " +
                              "nothing of " + (n == 1 ? "its" : "their") +
                              " own (a rescan that was stopped): " + words + ".");
}

// Notes a scan left in the file, and why in words.
void Left(StoppedScans& out, long site, const std::string& what, const NotRemoved& why) {
    out.left.push_back(site);
    out.number = why.number;
    out.words += (out.words.empty() ? "" : "; ") + std::string("scan ") + std::to_string(site) + ", " + what +
                 " " + why.why;
}

long long DataVersion(db::Connection& cn) {
    return cn.OpenRecordset("PRAGMA data_version").LongAt(0);
}

}  // namespace

StoppedScans RemoveIncompleteScans(db::Connection& cn, const char* sModule, const TextPairing& pairing) {
    StoppedScans out;
    try {
        if (cn.IsReadOnly() || !HasScanState(cn)) return out;
        // Judged, and where their rows lie found, before the removal writes:
        // a page that cannot be read there costs that judgement, and a read
        // that fails inside a transaction that writes would fail its writes
        // too. The removal then checks that no other connection wrote
        // meanwhile; one that did has the scans judged again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            out = StoppedScans();
            const long long version = DataVersion(cn);
            const std::vector<ScanState> scans = JudgeScans(cn, &pairing);
            for (auto it = scans.rbegin(); it != scans.rend() && out.shown == 0; ++it)
                if (it->counts && store::IsRowKey(it->site)) out.shown = it->site;
            // The scans left by a run that did not end, after every complete
            // one, that do not count: stopped rescans, and those that could
            // not be read to be judged.
            std::size_t lastComplete = 0;
            for (std::size_t i = 0; i < scans.size(); ++i)
                if (scans[i].flag == ScanState::kComplete) lastComplete = i + 1;
            std::vector<const ScanState*> copies;
            for (std::size_t i = lastComplete; i < scans.size(); ++i) {
                if (scans[i].copy) copies.push_back(&scans[i]);
                if (scans[i].unread)
                    Left(out, scans[i].site, "left by a run that did not end, whose", scans[i].unreadWhy);
            }
            auto notRemoved = [&](const ScanState& scan, const NotRemoved& why) {
                Left(out, scan.site, "left by a rescan that was stopped, which could not be removed:", why);
                modMain::LogErrorOnly(sModule, "RemoveIncompleteScans", why.number,
                                      "Scan " + std::to_string(scan.site) + " of the project '" + cn.Path() +
                                          "', left by a rescan that was stopped, could not be removed: " +
                                          why.why + ". It is kept and not shown.");
            };
            std::vector<std::pair<const ScanState*, ScanExtent>> extents;
            for (const ScanState* scan : copies) {
                std::string table;
                try {
                    extents.emplace_back(scan, ScanExtent::Newest(cn, scan->site, &table));
                } catch (const std::exception& e) {
                    notRemoved(*scan, NotRemovedBecause(e, table, cn.Path()));
                }
            }
            if (extents.empty()) break;
            std::vector<std::pair<const ScanState*, long long>> removed;
            bool changed = false;
            for (const auto& [scan, extent] : extents) {
                std::string table;
                try {
                    db::Transaction tr(cn);
                    if (DataVersion(cn) != version) {
                        changed = true;
                        break;
                    }
                    const long long rows = DeleteScanRows(cn, scan->site, extent, &table);
                    tr.Commit();
                    removed.emplace_back(scan, rows);
                } catch (const std::exception& e) {
                    notRemoved(*scan, NotRemovedBecause(e, table, cn.Path()));
                }
            }
            LogRemoved(cn, sModule, removed);
            if (!changed) break;
        }
    } catch (const std::exception& e) {
        const NotRemoved why = NotRemovedBecause(e, "", cn.Path());
        modMain::LogErrorOnly(
            sModule, "RemoveIncompleteScans", why.number,
            "The scans of the project '" + cn.Path() +
                "' that a rescan which was stopped may have left could not be judged: " + why.why + ".");
    }
    return out;
}

}  // namespace modScans
