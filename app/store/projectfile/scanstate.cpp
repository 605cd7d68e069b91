#include "app/store/projectfile/scanstate.h"

#include <strings.h>

#include <algorithm>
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

// Whether the scan `site` (an SQL expression) counts by the rule for scans
// made before the column existed.
std::string LegacyComplete(const std::string& site) {
    std::string sql = "(EXISTS (SELECT 1 FROM [FileStructure] r WHERE r.[SiteID]=" + site +
                      " AND r.[ParentID]=0 AND r.[FileSize] IS NOT NULL)";
    for (const TextTable& t : kTextTables)
        sql += std::string(" OR EXISTS (SELECT 1 FROM [") + t.table + "] x WHERE x.[SiteID]=" + site +
               " AND " + HasTextSql(t, "x") + ")";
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
};

// Judges a scan marked unfinished against the scans that count before it,
// element by element: a rescan copies each text to the element it pairs
// with the earlier one, so a stopped one holds no text that the element it
// pairs with does not hold. A text the user wrote, also the same text as on
// another element of the file, is the user's. Without a pairing (only where
// no scan holds a text) every text would be the scan's own.
void JudgeUnfinished(db::Connection& cn, ScanState& scan, const TextPairing* pairing) {
    for (const TextTable& t : kTextTables)
        scan.texts += cn.OpenRecordset(std::string("SELECT Count(*) FROM [") + t.table +
                                           "] x WHERE (x.[SiteID]=?) AND " + HasTextSql(t, "x"),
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
    for (ScanState& scan : scans) {
        if (scan.flag == ScanState::kComplete) continue;
        try {
            scan.counts = cn.OpenRecordset("SELECT " + LegacyComplete("?1"), {scan.site}).LongAt(0) != 0;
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
                JudgeUnfinished(cn, scan, pairing);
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

long long DeleteScanRows(db::Connection& cn, long lSiteID) {
    long long rows = 0;
    for (const char* t : kScanTables)
        rows += cn.Execute(std::string("DELETE FROM [") + t + "] WHERE ([SiteID]=?)", {lSiteID});
    return rows + cn.Execute("DELETE FROM [Sites] WHERE ([PKID]=?)", {lSiteID});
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

bool RemoveIncompleteScans(db::Connection& cn, const char* sModule, const TextPairing& pairing) {
    try {
        if (cn.IsReadOnly() || !HasScanState(cn)) return true;
        // The list is read inside the transaction that deletes: no other
        // connection can complete or add a scan between the two.
        db::Transaction tr(cn);
        std::vector<ScanState> copies;
        for (const ScanState& scan : JudgeScans(cn, &pairing))
            if (scan.copy) copies.push_back(scan);
        if (copies.empty()) return true;
        std::string removed;
        for (const ScanState& scan : copies) {
            const long long rows = DeleteScanRows(cn, scan.site);
            // Each text is on the same element of a scan before it that stays.
            const std::string holders = scan.beforeComplete
                                            ? std::string("a complete scan before it")
                                            : (scan.before.size() == 1 ? "" : "one of ") +
                                                  ScansNamed(scan.before) + ", kept before it";
            removed += (removed.empty() ? "" : "; ") + std::string("scan ") + std::to_string(scan.site) +
                       " (" + std::to_string(rows) + (rows == 1 ? " row, " : " rows, ") +
                       (scan.texts == 0 ? std::string("no description")
                                        : std::to_string(scan.texts) +
                                              (scan.texts == 1 ? " description" : " descriptions") +
                                              ", each held for the same element by " + holders) +
                       ")";
        }
        tr.Commit();
        const std::size_t n = copies.size();
        modMain::LogErrorOnly(sModule, "RemoveIncompleteScans", zv::err::kNoCurrentRecord,
                              "Removed " + std::to_string(n) + (n == 1 ? " scan" : " scans") +
                                  " of the project '" + cn.Path() + "' whose run did not end and that held " +
                                  "nothing of " + (n == 1 ? "its" : "their") +
                                  " own (a rescan that was stopped): " + removed + ".");
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(sModule, "RemoveIncompleteScans", e);
        return false;
    }
}

}  // namespace modScans
