#pragma once
// Which scans of a project count. A scan run writes its Sites row with
// ScanComplete 0 and sets it to -1 as the very last act of the run, so a
// rescan that was killed, ran out of disk or failed leaves a scan that never
// counts: it is not the current scan, no rescan carries from it, and the next
// open or rescan removes it where it can (a full disk waits for room; a
// damaged page where its rows meet an earlier scan's keeps it for good, and
// no rescan begins beside it). Such a scan is a copy of the scans that count
// before it: what it holds of the user's, it took from them, each text from
// the same element. A scan marked unfinished that is no such copy (one of its
// texts is on no such element of the scans before it, or no scan that counts
// comes before it: the flag was damaged) is never removed; it is judged as a
// scan whose end is not known.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace modScans {

// Where one scan's rows begin in each table. Keys only grow (the tables take
// AUTOINCREMENT keys), so every row a scan adds lies above the highest key a
// table had when the scan began. A pass over the new scan bounds its reads by
// these keys as well as by SiteID: it then reads the new rows only, not those
// of every scan the project has kept, and a rescan costs the same however
// many scans came before. A table without a bound reads from its first row.
class ScanRows {
public:
    // The bounds now, before a new scan's first row; read outside or inside
    // a transaction alike. Throws on failure.
    static ScanRows Before(db::Connection& cn);
    // The bounds of a scan already made, found from its rows through the
    // indexes on their parent keys: its root folder row comes first, and its
    // elements hang below its own rows only. Worth its reading where the
    // project holds several scans; with one scan, no bounds. With `only`,
    // the bound of that table alone (and of the table whose keys bound it):
    // a reader of one table reads no page of another's. Throws on failure.
    static ScanRows Of(db::Connection& cn, long lSiteID, const char* only = nullptr);
    // The highest key of `table` that belongs to no later scan; 0 when the
    // table had no rows or no bound is known.
    long long After(const std::string& table) const;

private:
    std::vector<std::pair<std::string, long long>> after_;  // table name, highest key
};

// Whether the file's Sites table has the ScanComplete column (files of older
// versions get it from ReviseDatabase).
bool HasScanState(db::Connection& cn);

// Adds the column to a file without it, inside the caller's transaction, and
// decides for each scan already there whether it counts: a scan whose root
// folder has a size (its reference pass, the last pass, was kept) or that
// holds any text counts; the rest were left half-made by a run that did not
// end. Throws on failure.
void AddScanState(db::Connection& cn);

// Which texts of a scan the scans before it hold for the same element, by
// the pairing a rescan carries texts by (the scanner's carry-over gives it:
// modFileAnalysis::RescanPairing). The judge of a scan marked unfinished asks
// it, so "the same element" means one thing for both: the same file however
// an earlier version stored its name, an element that moved within its file.
class TextPairing {
public:
    virtual ~TextPairing() = default;
    // How many described rows of scan lSiteID are paired, as a rescan that
    // made them would pair them with the scans `earlier` (newest first), with
    // a row holding exactly their texts. Only reads. Throws on failure.
    virtual long long TextsHeldBefore(db::Connection& cn, long lSiteID,
                                      const std::vector<long>& earlier) const = 0;
};

// A pairing that asks `pairing` each question once: the one pairing of one
// open or one rescan, whose judges (the removal of stopped rescans, the
// choice of the scan shown, the scans a rescan carries texts from) all ask
// of the same kept scans, each pairing of which re-reads the site's pages.
// The removal deletes only copies, so a kept scan's answer holds for the
// whole open or run. Made for one and dropped after it: a scan's rows and
// texts may change between two opens.
class RememberedPairing final : public TextPairing {
public:
    explicit RememberedPairing(const TextPairing& pairing) : pairing_(pairing) {}
    long long TextsHeldBefore(db::Connection& cn, long lSiteID,
                              const std::vector<long>& earlier) const override;

private:
    const TextPairing& pairing_;
    mutable std::map<std::pair<long, std::vector<long>>, long long> answers_;
};

// The scans that count, newest first; with lBeforeSiteID > 0 only those older
// than that one. A scan recorded as ended counts; one marked unfinished that
// is a copy of the scans that count before it (a stopped rescan: each of its
// texts is held by the element `pairing` pairs it with) does not. On a file
// without the column, for a scan whose completion is not recorded as a number
// (a damaged file), and for a scan marked unfinished that is no such copy,
// the rule of AddScanState decides (so one that holds a text of its own
// counts).
std::vector<long> CompleteScans(db::Connection& cn, const TextPairing& pairing, long lBeforeSiteID = 0);

// The scan a window or a tool shows of a project file: its newest complete
// scan whose key a row can hold (store::IsRowKey: a Sites row keyed 0, -1
// or 2^31 is damaged and never shown). Without one, lSiteID is 0 and sProblem says why and what the scans
// are, in words for the user (sProjectFile names the file there). When the
// scan shown is one marked unfinished that counts all the same, sNotice says
// so and what it holds, for the user to be told as it opens. Throws when the
// file cannot be read.
struct ScanChoice {
    long lSiteID = 0;
    std::string sProblem;
    std::string sNotice;
};
ScanChoice ChooseScan(db::Connection& cn, const std::string& sProjectFile, const TextPairing& pairing);

// True when no scan counts and no scan holds any text: a project whose first
// run did not end, which may be replaced by a new one without loss.
bool IsUnfinishedProject(db::Connection& cn);

// Makes the scan count, in its own transaction. Throws on failure, also when
// the scan is not there any more.
void MarkScanComplete(db::Connection& cn, long lSiteID);

// Where one scan's rows lie in each table a scan writes, so that they are
// deleted without a page of another scan being read: keys above the first
// bound and up to the second. A table it does not name holds none of them.
class ScanExtent {
public:
    // The rows a run added since `before` (ScanRows::Before as it began):
    // up to each table's highest key now; a table whose highest key did not
    // move holds none. Throws on failure.
    static ScanExtent Added(db::Connection& cn, const ScanRows& before);
    // The rows of a scan that only scans of its own kind follow (the newest,
    // or a stopped rescan's below another's): read from each table's last
    // row back to the first row of an earlier scan, which is all of an
    // earlier scan that is read. A damaged page below its rows ends them
    // there. Throws where not even its rows can be read, and names in
    // `failedTable` the table.
    static ScanExtent Newest(db::Connection& cn, long lSiteID, std::string* failedTable = nullptr);

    struct Range {
        std::string table;
        long long after = 0, last = 0;
    };
    const std::vector<Range>& Ranges() const { return ranges_; }

private:
    std::vector<Range> ranges_;
};

// Deletes every row of one scan that lies in `extent`, inside the caller's
// transaction, and returns how many rows went (its Sites row among them);
// throws, and names in `failedTable` the table it could not delete from.
long long DeleteScanRows(db::Connection& cn, long lSiteID, const ScanExtent& extent,
                         std::string* failedTable = nullptr);

// Why the rows of a scan could not be removed, in words that follow "could
// not be removed: " (its table named where it could not be read), and the
// error number, 0 when it is not known.
struct NotRemoved {
    long number = 0;
    std::string why;
};
// The words of a failure to delete from `table` (empty: to read the scan)
// of the project file at sPath: a damaged page ("its table FileProcedures
// cannot be changed (database disk image is malformed)"), a write the disk
// refused (modGenerel::RefusedWriteWords), another program holding the file.
NotRemoved NotRemovedBecause(const std::exception& e, const std::string& table, const std::string& sPath);

// Takes back a scan that a run added since `before` and that is not to be
// kept: its rows, in one transaction. False when that failed (logged under
// sModule, and told in `why`); the scan then stays, marked unfinished.
bool TakeBackScan(db::Connection& cn, long lSiteID, const ScanRows& before, const char* sModule,
                  NotRemoved& why);

// What the removal of stopped rescans left in the file: scans marked
// unfinished after every complete scan that do not count and could not be
// removed, or not even read to be judged; the error number of why the last
// of them stays, and all of it in words that follow "still holds " ("scan
// 3, left by a rescan that was stopped, which could not be removed: its
// table FileProcedures cannot be changed (database disk image is
// malformed)"); and the scan that is shown (the newest that counts), 0 when
// none.
struct StoppedScans {
    std::vector<long> left;
    long number = 0;
    std::string words;
    long shown = 0;
};

// Deletes the scans marked unfinished that are copies of the scans that count
// before them (see CompleteScans), each in a transaction of its own, and
// names each in the log under sModule with its rows and descriptions and
// which scans before it hold them, the count of them first. Every other scan
// stays, counted or not. The scans are judged, and where their rows lie
// found, before anything is written, and the removal reads no page of a
// scan that stays but where its rows meet the removed one's: a damaged page
// elsewhere stops nothing. A file that cannot be written (read-only) is left
// as it is. A scan that could not be removed (a write refused, a damaged
// page) is logged under sModule in words, without a box; it still does not
// count. Returns what was left.
StoppedScans RemoveIncompleteScans(db::Connection& cn, const char* sModule, const TextPairing& pairing);

}  // namespace modScans
