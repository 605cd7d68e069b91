/*
 * Applies one rule to the element rows of a scan and records, per kind, a verdict on each row
 * read: documented, of an excluded type, or a negative LeftOutWhy. ReadElements walks a kind's
 * table in two key ranges through store::RowWalk and passes each row to Judge. Judge looks up the
 * holder's verdict, from FolderDepths for files and from the holder kind's sealed table for
 * procedures and tables, so holders must be read and sealed before what they hold. Note keeps a
 * count and lowest key per kind and reason, and the unread keys are gathered apart. The query,
 * count, wording and log members then report from these tables.
 */
#include "app/store/elements/documentedrows.h"

#include <strings.h>

#include <algorithm>
#include <exception>

#include "app/store/elements/records.h"
#include "app/store/elements/rowwalk.h"
#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/projectfile/scanstate.h"
#include "app/store/siteroot.h"
#include "platform/db/db.h"

namespace sitetree {

// A link's record gives its key through sHREFPKID, not the PKID() the generic RowKeyOf calls, so
// it needs this overload.
std::int64_t RowKeyOf(const clsHref& r) {
    return r.sHREFPKID();
}

namespace {

struct KindInfo {
    const char* table;
    const char* holderColumn;  // none for the files
    const char* one;           // in an end text
    const char* many;
};
// One row per RowKind, in the enum's order, because Info and the loops index this array by the
// enum's value. A new kind needs its row at the same place and a higher kRowKindCount.
const KindInfo kKinds[kRowKindCount] = {
    {"FileStructure", nullptr, "file", "files"},
    {"FileProcedures", "tblFileStructureID", "procedure", "procedures"},
    {"FileProcedureParams", "tblFileProceduresID", "parameter", "parameters"},
    {"FileRedirects", "tblFileStructureID", "redirect", "redirects"},
    {"FilePosts", "tblFileStructureID", "form", "forms"},
    {"FileHRefs", "tblFileStructureID", "link", "links"},
    {"Databasetables", "tblFileStructureID", "table", "tables"},
    {"DatabaseFields", "tblDatabaseTablesID", "field", "fields"},
    {"FileIncludes", "tblFileStructureID", "include", "includes"},
};

const KindInfo& Info(RowKind kind) {
    return kKinds[int(kind)];
}

// The kind that holds a parameter or a field; Files for the rest.
RowKind HolderKind(RowKind kind) {
    return kind == RowKind::Parameters ? RowKind::Procedures
           : kind == RowKind::Fields   ? RowKind::Tables
                                       : RowKind::Files;
}

// Whether a file that may hold `holds` holds elements of `kind`.
bool HoldsKind(Holds holds, RowKind kind) {
    // Parameters and fields hang below a procedure or table, and Judge only asks this when the
    // holder is a file, so they fall to false here.
    switch (kind) {
        case RowKind::Procedures:
        case RowKind::Redirects:
        case RowKind::Forms:
        case RowKind::Links:
        case RowKind::Includes:
            return holds == Holds::Page;
        case RowKind::Tables:
            return holds == Holds::Database;
        default:
            return false;
    }
}

// Turns a reason (-1 down to -kLeftOutWhyCount) into an array index: -1 gives 0 and -3 gives 2.
int At(int why) {
    return -why - 1;
}

// "1 table", "14 fields".
std::string CountInWords(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* TableOf(RowKind kind) {
    return Info(kind).table;
}

// Folders are already among of[Files], so they are not added again.
long RowsByKind::Total() const {
    long n = 0;
    for (long c : of) n += c;
    return n;
}

RowsByKind& RowsByKind::operator+=(const RowsByKind& more) {
    folders += more.folders;
    for (int k = 0; k < kRowKindCount; ++k) of[k] += more.of[k];
    return *this;
}

std::string RowsByKind::InWords() const {
    std::vector<std::string> items;
    if (folders > 0) items.push_back(CountInWords(folders, "folder", "folders"));
    // Files are counted without the folders among them: of[Files] 5 with 2 folders gives "2
    // folders" and "3 files".
    if (const long files = of[int(RowKind::Files)] - folders; files > 0)
        items.push_back(CountInWords(files, Info(RowKind::Files).one, Info(RowKind::Files).many));
    // Starts at 1 because the files were worded just above.
    for (int k = 1; k < kRowKindCount; ++k)
        if (of[k] > 0) items.push_back(CountInWords(of[k], kKinds[k].one, kKinds[k].many));
    return modGenerel::ListInWords(items);
}

DocumentedRows::DocumentedRows(FolderDepths files, long lSiteID)
    : files_(std::move(files)), lSiteID_(lSiteID) {
    // Row 0 (Files) of the left-out tables comes whole from FolderDepths. Note only ever fills the
    // element kinds.
    for (int why = -1; why >= -kLeftOutWhyCount; --why) {
        leftOut_[0][At(why)] = files_.LeftOut(why);
        firstLeftOut_[0][At(why)] = files_.FirstLeftOut(why);
    }
}

DocumentedRows DocumentedRows::Read(db::Connection& cn, long lSiteID, std::vector<std::int64_t>* outline) {
    // Takes the scan's starting keys per table first, so the files and every element kind are read
    // from the same bounds.
    const modScans::ScanRows bounds = modScans::ScanRows::Of(cn, lSiteID);
    DocumentedRows out(FolderDepths::Read(cn, lSiteID, bounds.After("FileStructure"), outline), lSiteID);
    out.bounds_ = bounds;
    // Enum order reads procedures before parameters and tables before fields, as Judge needs. The
    // callback is empty because only the verdicts are wanted here.
    for (int k = 1; k < kRowKindCount; ++k) {
        const RowKind kind = RowKind(k);
        out.ReadElements(cn, kind, bounds.After(TableOf(kind)), {},
                         [](const db::Recordset&, const Judged&) {});
    }
    return out;
}

std::string DocumentedRows::ElementSelect(RowKind kind, const std::string& moreColumns) {
    const KindInfo& info = Info(kind);
    // Column positions are fixed: 0 key, 1 holder, 2 SiteID, 3 file type. Judge reads them by
    // position, and moreColumns start at 4. Only element kinds have a holder column.
    return std::string("SELECT [PKID], [") + info.holderColumn + "], [SiteID], [AnalyzeContainerFileAs]" +
           moreColumns + " FROM [" + info.table + "]";
}

void DocumentedRows::ReadElements(db::Connection& cn, RowKind kind, long long after,
                                  const std::string& moreColumns,
                                  const std::function<void(const db::Recordset&, const Judged&)>& each) {
    const char* table = TableOf(kind);
    const std::string select = ElementSelect(kind, moreColumns);
    // Sealed however the reads end: what was judged holds for the rows the
    // kind holds.
    struct Seal {
        DocumentedRows& rows;
        RowKind kind;
        // Runs even when `each` throws, so a later kind that asks this one as holder still finds a
        // built table.
        ~Seal() { rows.Sealed(kind); }
    } seal{*this, kind};
    // The rows of a key no row can hold lie below the scan's first key (keys
    // below ?1 = 1); then the scan's own (beyond ?1 = `after`). ?2: the key a
    // walk goes on after where the table's pages cannot be walked.
    struct Walk {
        store::RowWalk::Queries queries;
        long long bound;
    };
    // First the keys below 1, which no scan's range holds, then the scan's own. With after 500 the
    // second walk reads 501 and up, since >= 500+1 is > 500.
    const Walk walks[] = {
        {{select + " WHERE ([PKID]<?1) ORDER BY [PKID]",
          store::RowWalk::Keys(table, "([PKID]<?1) AND ([PKID]>?2)"), select + " WHERE ([PKID]=?2)"},
         1},
        {{select + " WHERE ([PKID]>=?1+1) ORDER BY [PKID]",
          store::RowWalk::Keys(table, "([PKID]>?1) AND ([PKID]>?2)"), select + " WHERE ([PKID]=?2)"},
         after},
    };
    Unread& unread = notRead_[int(kind)];
    for (const Walk& walk : walks) {
        store::RowWalk rows(cn, walk.queries, {walk.bound});
        while (rows.Next()) each(rows.Row(), Judge(kind, rows.Row()));
        // Why and error number are kept from the first walk that lost rows, while nothing was lost
        // before, so NotReadWhy tells the first failure.
        if (rows.NotRead() > 0 && unread.keys.empty() && !unread.rest) {
            unread.why = rows.Why();
            unread.number = rows.Number();
        }
        unread.keys.insert(unread.keys.end(), rows.NotReadKeys().begin(), rows.NotReadKeys().end());
        unread.rest = unread.rest || rows.RestNotRead();
    }
    // What both reads met counts once.
    std::sort(unread.keys.begin(), unread.keys.end());
    // Sorting here is also what lets WasNotRead use binary_search.
    unread.keys.erase(std::unique(unread.keys.begin(), unread.keys.end()), unread.keys.end());
}

DocumentedRows::Judged DocumentedRows::Judge(RowKind kind, const db::Recordset& rs) {
    // Read without a value in between: every row of the scan passes here.
    Judged out;
    out.key = rs.LongAt(0);
    out.holder = rs.LongAt(1);
    const std::int64_t key = out.key, holder = out.holder;
    // An empty file type reads as 0 but is kept apart, so it gets kNoFileType rather than passing
    // as a type.
    const bool noType = rs.IsNullAt(3);
    const std::int64_t type = noType ? 0 : rs.LongAt(3);
    const RowKind holderKind = HolderKind(kind);
    // An element of another scan is none of this one's, unless it hangs
    // below a row of this scan: then its SiteID is damaged (an empty one
    // reads as 0, no scan's key).
    const bool ofScan = rs.LongAt(2) == lSiteID_;
    std::int8_t holderVerdict = std::int8_t(kNotOfScan);
    if (holderKind == RowKind::Files) {
        // This only marks the file as a row of the scan. Its real placement is asked later through
        // files_.Of.
        if (files_.Contains(holder)) holderVerdict = kDocumented;
    } else {
        // Sealed builds the holder kind's table if still open. A holder never judged reads as
        // kNotOfScan.
        holderVerdict = Sealed(holderKind).table.Find(holder);
    }
    const bool holderOfScan = holderVerdict != kNotOfScan;
    // A row that is neither of this scan, nor below one of its rows, nor below an unread holder
    // returns with verdict kNotOfScan, uncounted and unrecorded.
    if (!ofScan && !holderOfScan && !WasNotRead(holderKind, holder)) return out;

    // Reasons are tried in this order and the first that holds wins. An excluded type comes first,
    // so such rows are never counted as left out.
    int verdict = kDocumented;
    if (type == -1) {
        verdict = kExcludedType;
    } else if (!store::IsRowKey(key)) {
        verdict = kBadKey;
    } else if (!ofScan) {
        verdict = kOtherScan;
    } else if (noType) {
        verdict = kNoFileType;
    } else if (!holderOfScan) {
        // The holder names no row of the scan: either its row sat on a page that could not be
        // read, or it does not exist.
        verdict = WasNotRead(holderKind, holder) ? int(kHolderNotRead) : int(kNoWay);
    } else if (holderKind != RowKind::Files) {
        // A parameter or a field goes with its procedure or table.
        verdict = holderVerdict == kExcludedType ? int(kBelowExcluded) : int(holderVerdict);
    } else if (const int depth = files_.Of(holder); depth < 0) {
        verdict = depth;  // left out for its file's reason
    } else if (depth == 0) {
        verdict = kWrongHolder;  // the site's root
    } else if (const Holds holds = files_.HoldsOf(holder); holds == Holds::Excluded) {
        verdict = kBelowExcluded;
    } else if (!HoldsKind(holds, kind)) {
        verdict = kWrongHolder;
    }
    Verdicts& v = verdicts_[int(kind)];
    v.read.emplace_back(key, std::int8_t(verdict));
    v.sealed = false;
    // Only negative verdicts are reasons. kExcludedType (0) and kDocumented are not counted.
    if (verdict < 0) Note(kind, verdict, key);
    // Stored as (procedure, parameter), so sorting groups each procedure's parameters by key.
    if (verdict == kDocumented && kind == RowKind::Parameters) parameters_.emplace_back(holder, key);
    // A file's elements come one after another: each file once, mostly.
    if (verdict == kDocumented && holderKind == RowKind::Files &&
        (holders_.empty() || holders_.back() != holder))
        holders_.push_back(holder);
    out.verdict = verdict;
    return out;
}

void DocumentedRows::Note(RowKind kind, int why, std::int64_t key) {
    long& count = leftOut_[int(kind)][At(why)];
    std::int64_t& first = firstLeftOut_[int(kind)][At(why)];
    // Keeps the lowest key whatever order rows arrive in: 40, 12, 30 leave first at 12.
    if (count++ == 0 || key < first) first = key;
}

const DocumentedRows::Verdicts& DocumentedRows::Sealed(RowKind kind) {
    Verdicts& v = verdicts_[int(kind)];
    if (!v.sealed) {
        // Keys absent from the table read as kNotOfScan, which Documented and ReadAndLeftOut rely
        // on.
        v.table = KeyTable<std::int8_t>(std::move(v.read), std::int8_t(kNotOfScan));
        v.read.clear();
        v.sealed = true;
        if (kind == RowKind::Parameters) std::sort(parameters_.begin(), parameters_.end());
        // holders_ is shared by every file-held kind, so it is sorted and deduplicated again each
        // time one of them seals.
        if (HolderKind(kind) == RowKind::Files) {
            std::sort(holders_.begin(), holders_.end());
            holders_.erase(std::unique(holders_.begin(), holders_.end()), holders_.end());
        }
    }
    return v;
}

bool DocumentedRows::Documented(RowKind kind, std::int64_t key) const {
    return verdicts_[int(kind)].table.Find(key) == kDocumented;
}

bool DocumentedRows::ReadAndLeftOut(RowKind kind, std::int64_t key) const {
    const int verdict = verdicts_[int(kind)].table.Find(key);
    // True for excluded-type rows too (verdict 0), since the rule read them and counts them
    // itself.
    return verdict != kDocumented && verdict != kNotOfScan;
}

bool DocumentedRows::HoldsElements(std::int64_t fileKey) const {
    return std::binary_search(holders_.begin(), holders_.end(), fileKey);
}

long DocumentedRows::DocumentedParameters(std::int64_t procedureKey, std::int64_t* first) const {
    const auto from =
        std::lower_bound(parameters_.begin(), parameters_.end(), std::make_pair(procedureKey, INT64_MIN));
    auto to = from;
    while (to != parameters_.end() && to->first == procedureKey) ++to;
    if (first && from != to) *first = from->second;
    return long(to - from);
}

bool DocumentedRows::WasNotRead(RowKind kind, std::int64_t key) const {
    const std::vector<std::int64_t>& keys = notRead_[int(kind)].keys;
    // Relies on the keys being sorted at the end of ReadElements.
    return std::binary_search(keys.begin(), keys.end(), key);
}

long DocumentedRows::NotReadCount() const {
    return NotReadByKind().Total();
}

RowsByKind DocumentedRows::NotReadByKind() const {
    RowsByKind out;
    for (int k = 0; k < kRowKindCount; ++k)
        out.of[k] = long(notRead_[k].keys.size()) + (notRead_[k].rest ? 1 : 0);
    return out;
}

std::string DocumentedRows::NotReadLine(const std::string& table, long count, const char* output,
                                        const std::string& why, std::optional<std::int64_t> first) {
    // With count 3, why empty and first 12: "3 row(s) of T left out of the <output> because they
    // could not be read from the project file (first: 12)."
    return std::to_string(count) + " row(s) of " + table + " left out of the " + output +
           " because they could not be read from the project file" +
           (why.empty() ? std::string() : " (" + why + ")") +
           (first ? " (first: " + std::to_string(*first) + ")" : std::string()) + ".";
}

void DocumentedRows::LogNotRead(const char* module, const std::function<const char*(RowKind)>& procedureOf,
                                const char* output) const {
    for (int k = 0; k < kRowKindCount; ++k) {
        const Unread& u = notRead_[k];
        if (u.keys.empty() && !u.rest) continue;
        modMain::LogErrorOnly(
            module, procedureOf(RowKind(k)), u.number,
            NotReadLine(kKinds[k].table, long(u.keys.size()) + (u.rest ? 1 : 0), output, u.why,
                        u.keys.empty() ? std::nullopt : std::optional(u.keys.front())));
    }
}

long DocumentedRows::LeftOut(RowKind kind, int why) const {
    return leftOut_[int(kind)][At(why)];
}

std::int64_t DocumentedRows::FirstLeftOut(RowKind kind, int why) const {
    return firstLeftOut_[int(kind)][At(why)];
}

long DocumentedRows::LeftOutCount(RowKind kind) const {
    long n = 0;
    for (long c : leftOut_[int(kind)]) n += c;
    return n;
}

long DocumentedRows::LeftOutCount() const {
    long n = 0;
    for (int k = 0; k < kRowKindCount; ++k) n += LeftOutCount(RowKind(k));
    return n;
}

std::string DocumentedRows::RowsInWords(const std::string& table, long count) {
    const char* one = nullptr;
    const char* many = nullptr;
    for (const KindInfo& info : kKinds)
        if (strcasecmp(info.table, table.c_str()) == 0) {
            one = info.one;
            many = info.many;
        }
    if (!one) return std::to_string(count) + (count == 1 ? " row of " : " rows of ") + table;
    return CountInWords(count, one, many);
}

RowsByKind DocumentedRows::LeftOutByKind(int why) const {
    RowsByKind out;
    // The folders come from FolderDepths per reason, and of[Files] from the row the constructor
    // copied.
    out.folders = files_.FoldersLeftOut(why);
    for (int k = 0; k < kRowKindCount; ++k) out.of[k] = leftOut_[k][At(why)];
    return out;
}

RowsByKind DocumentedRows::LeftOutByKind() const {
    RowsByKind out;
    // Sums every reason into one count per kind.
    for (int why = -1; why >= -kLeftOutWhyCount; --why) out += LeftOutByKind(why);
    return out;
}

void DocumentedRows::LogLeftOut(const char* module, const std::function<const char*(RowKind)>& procedureOf,
                                const char* output) const {
    for (int k = 0; k < kRowKindCount; ++k)
        for (int why = -1; why >= -kLeftOutWhyCount; --why) {
            const long n = leftOut_[k][At(why)];
            // Only reasons that left rows out are logged, each with its lowest key.
            if (n == 0) continue;
            modMain::LogErrorOnly(module, procedureOf(RowKind(k)), LeftOutWhyNumber(why),
                                  std::to_string(n) + " row(s) of " + kKinds[k].table + " left out of the " +
                                      output + " because they " + LeftOutWhyText(why) +
                                      " (first: " + std::to_string(firstLeftOut_[k][At(why)]) + ").");
        }
}

}  // namespace sitetree
