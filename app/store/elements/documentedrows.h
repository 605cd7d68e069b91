#pragma once
// Which rows of a scan the tree, the website and the Word document
// document: one rule for all three, so that they show the same rows, and
// each counts every row it leaves out and names it once in the log, in the
// same words.
//
// Files and folders are placed by their chain of parents (FolderDepths). An
// element is documented where the row that holds it is, and only where that
// row may hold its kind, as a scan writes them (FileHolds): procedures,
// redirects, forms, links and includes on a page, tables on a database file,
// parameters on their procedure and fields on their table. An element of an
// excluded type (AnalyzeContainerFileAs -1) is not documented and not
// missed. Every other element row that names a row of the scan as its
// holder, or the scan as its own, is left out for the first of these that
// holds: its key is one no row can hold (-1, 0, beyond 2^31 - 1); its SiteID
// is not the scan's; its AnalyzeContainerFileAs is empty; its holder is
// missing, or left out (for its holder's reason); its holder is the site's
// root, a folder, a picture (or holds no such element); its file is of an
// excluded type; the row that holds it could not be read.
//
// The rows are read on past a damaged page of the project file
// (store::RowWalk): the rows on it are not judged, each output counts them
// where it meets them (NotRead), and what hangs below them is left out.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/store/elements/folderdepth.h"
#include "app/store/projectfile/scanstate.h"

namespace db {
class Connection;
class Recordset;
}  // namespace db

class clsHref;

namespace sitetree {

// The kinds of row the outputs document, holders before what they hold.
// Includes have no node in the tree: a file's page lists them.
enum class RowKind : std::uint8_t {
    Files,
    Procedures,
    Parameters,
    Redirects,
    Forms,
    Links,
    Tables,
    Fields,
    Includes
};
inline constexpr int kRowKindCount = 9;
// The table that holds the kind's rows ("FileStructure", "FileProcedures", ...).
const char* TableOf(RowKind kind);

// A number of rows by kind, the folders among the files apart, as the
// outputs tell the user of rows they leave out.
struct RowsByKind {
    long folders = 0;  // of those of RowKind::Files
    long of[kRowKindCount] = {};
    long Total() const;
    RowsByKind& operator+=(const RowsByKind& more);
    // As an end text or a box says them ("1 folder, 67 procedures and 2
    // links"); empty when there are none.
    std::string InWords() const;
};

class DocumentedRows {
public:
    // What Judge says of a documented row, of one of an excluded type, and
    // of one that is no row of the scan (not counted); else a LeftOutWhy.
    static constexpr int kDocumented = 1;
    static constexpr int kExcludedType = 0;
    static constexpr int kNotOfScan = sitetree::kNotOfScan;

    DocumentedRows() = default;
    // The scan's files and folders, placed; no element judged yet.
    DocumentedRows(FolderDepths files, long lSiteID);
    // Every row of the scan read and judged, for the runs; `outline` as
    // FolderDepths::Read gives it. Throws what the reads throw.
    static DocumentedRows Read(db::Connection& cn, long lSiteID,
                               std::vector<std::int64_t>* outline = nullptr);

    // One element row as the rule read it: its key, its holder's key, and
    // what the rule says of it (kDocumented, kExcludedType or a LeftOutWhy).
    struct Judged {
        std::int64_t key = 0;
        std::int64_t holder = 0;
        int verdict = kNotOfScan;
    };
    // The rule's "SELECT [PKID], [holder], [SiteID], [AnalyzeContainerFileAs]
    // <moreColumns> FROM [table]" of one element kind.
    static std::string ElementSelect(RowKind kind, const std::string& moreColumns);
    // Reads the element rows of one kind the rule judges, those of a key no
    // row can hold and then those from `after` on
    // (modScans::ScanRows::After: the rows of earlier scans are not read),
    // in key order, judges each, and hands each to `each` with what the rule
    // said. `moreColumns` (", [Name], ..."; may be empty) follow the rule's
    // own four (key, holder, SiteID, file type) in the recordset. A row that
    // cannot be read is noted (NotRead), and the rows after it are read.
    // Each kind is read once, holders first: parameters after procedures,
    // fields after tables. Throws what `each` throws.
    void ReadElements(db::Connection& cn, RowKind kind, long long after, const std::string& moreColumns,
                      const std::function<void(const db::Recordset&, const Judged&)>& each);

    const FolderDepths& Files() const { return files_; }
    // Where the scan's rows begin in each table, as Read found it: an output
    // that reads the scan's rows itself reads them by these keys, never a
    // page of another scan's rows.
    const modScans::ScanRows& Bounds() const { return bounds_; }
    // Whether an element row is documented (false for a key no row of the
    // kind judged holds). Only after every row of the kind was read.
    bool Documented(RowKind kind, std::int64_t key) const;
    // Whether the rule read the element row and left it out (or it is of an
    // excluded type): counted by the rule, so an output whose own read of it
    // fails (a join with a row that could not be read) counts it no more.
    bool ReadAndLeftOut(RowKind kind, std::int64_t key) const;
    // Whether a file holds any documented procedure, redirect, form, link,
    // table or include.
    bool HoldsElements(std::int64_t fileKey) const;
    // The documented parameters of a documented procedure, and the lowest
    // key among them.
    long DocumentedParameters(std::int64_t procedureKey, std::int64_t* first = nullptr) const;

    // The rows left out, of one kind for one reason, and the lowest key
    // among them.
    long LeftOut(RowKind kind, int why) const;
    std::int64_t FirstLeftOut(RowKind kind, int why) const;
    // All the rows left out, and those of one kind.
    long LeftOutCount() const;
    long LeftOutCount(RowKind kind) const;
    // The rows of a kind that could not be read (a damaged page of the
    // project file), by key, each once: not judged, so in no count above. An
    // output that shows them counts each once where it meets them; the tree
    // counts them all (LogNotRead).
    const std::vector<std::int64_t>& NotRead(RowKind kind) const { return notRead_[int(kind)].keys; }
    // Whether, where not even their keys could be read, rows after those
    // read were lost: of no known key, they count as one row of the kind.
    bool NotReadRest(RowKind kind) const { return notRead_[int(kind)].rest; }
    // Why the first of them could not be read, and its error number.
    const std::string& NotReadWhy(RowKind kind) const { return notRead_[int(kind)].why; }
    long NotReadNumber(RowKind kind) const { return notRead_[int(kind)].number; }
    long NotReadCount() const;
    // The same by kind (rows of no known key counting as one of their kind).
    RowsByKind NotReadByKind() const;
    // One line in the error log for each kind of which rows could not be
    // read, under `module` and procedureOf(kind); the website says the same
    // of what it meets (NotReadLine).
    void LogNotRead(const char* module, const std::function<const char*(RowKind)>& procedureOf,
                    const char* output) const;
    // "3 row(s) of FileProcedures left out of the <output> because they could
    // not be read from the project file (<why>) (first: 12)."; no first
    // where none of them has a known key.
    static std::string NotReadLine(const std::string& table, long count, const char* output,
                                   const std::string& why, std::optional<std::int64_t> first);
    // `count` rows of the table `table` by their kind, as an end text says
    // it ("1 table", "14 fields", "2 includes"; "3 rows of T" for a table of
    // no kind).
    static std::string RowsInWords(const std::string& table, long count);
    // The rows left out for the reason `why`, by kind; all of them by kind.
    RowsByKind LeftOutByKind(int why) const;
    RowsByKind LeftOutByKind() const;
    // What was left out by kind, as the end text of a run says it ("1
    // folder, 67 procedures and 2 links"); empty when nothing was.
    std::string LeftOutInWords() const { return LeftOutByKind().InWords(); }
    // One line in the error log for each kind and reason: "3 row(s) of
    // FileProcedures left out of the <output> because they <why> (first:
    // 12).", under `module` and procedureOf(kind).
    void LogLeftOut(const char* module, const std::function<const char*(RowKind)>& procedureOf,
                    const char* output) const;

private:
    // One kind's verdicts on the rows read, by key; judged rows come in
    // first, the table is made from them once the kind is read.
    struct Verdicts {
        std::vector<std::pair<std::int64_t, std::int8_t>> read;
        KeyTable<std::int8_t> table;
        bool sealed = false;
    };
    Judged Judge(RowKind kind, const db::Recordset& rs);
    void Note(RowKind kind, int why, std::int64_t key);
    const Verdicts& Sealed(RowKind kind);

    // The rows of one kind that could not be read, sorted by key, and
    // whether rows of no known key were.
    struct Unread {
        std::vector<std::int64_t> keys;
        bool rest = false;
        std::string why;
        long number = 0;
    };
    bool WasNotRead(RowKind kind, std::int64_t key) const;

    FolderDepths files_;
    long lSiteID_ = 0;
    modScans::ScanRows bounds_;
    Unread notRead_[kRowKindCount];
    Verdicts verdicts_[kRowKindCount];
    long leftOut_[kRowKindCount][kLeftOutWhyCount] = {};
    std::int64_t firstLeftOut_[kRowKindCount][kLeftOutWhyCount] = {};
    // The files that hold documented elements, sorted once each kind is read.
    std::vector<std::int64_t> holders_;
    // The documented parameters: their procedure's key and their own, sorted
    // once read.
    std::vector<std::pair<std::int64_t, std::int64_t>> parameters_;
};

// An element record's key: its PKID, which a link's record names apart.
template <class Record>
std::int64_t RowKeyOf(const Record& r) {
    return r.PKID();
}
std::int64_t RowKeyOf(const clsHref& r);

// The items of a list an output shows (a collection of element records,
// store::RecordCollection): those `rows` documents of `kind`; every item
// where there is no rule.
template <class Coll>
std::vector<typename Coll::Record> DocumentedItems(const std::shared_ptr<Coll>& coll,
                                                   const DocumentedRows* rows, RowKind kind) {
    std::vector<typename Coll::Record> out;
    if (!coll) return out;
    for (const typename Coll::Record& item : *coll)
        if (item && (!rows || rows->Documented(kind, RowKeyOf(*item)))) out.push_back(item);
    return out;
}

}  // namespace sitetree
