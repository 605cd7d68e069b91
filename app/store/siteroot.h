#pragma once
// The scan's root: the folder the user scanned, found by one rule for the
// tree, the pages, the website, the document and the site's pictures alike.
//
// A scan writes its root row first, so the root holds the lowest key of its
// scan, and every row of the site's own folder names that key as its
// parent. One damaged value in the root's row must cost that value only, so
// the root is not looked up by "ParentID = 0" alone:
//  1. The lowest-keyed row of the scan that has no parent (its ParentID
//     empty, 0 or below, or not a number) and that rows of the scan name as
//     their parent: the root as a scan writes it, also with a damaged
//     ParentID or folder flag. A second such row (a crafted "root") has a
//     higher key, or no row below it, and is not the root.
//  2. Failing that, the whole scan is read. The root's row lost its scan or
//     its key (a damaged SiteID or PKID), and the rows of its folder still
//     name its key: the lowest key the scan's rows name as parent that no
//     row of the scan holds, where a row of that key belongs to no scan of
//     the project (its SiteID is damaged), or where the scan holds a row
//     without a parent that no row names (its own key lost: -1, 0 or
//     another number); that row stands for the root. Otherwise the lowest
//     row at the top of its chain of parents that rows hang below; the
//     lowest top at all (a scan of its root alone); and where every row
//     hangs in a loop (the root's parent made one of its own rows), the
//     scan's lowest key, its first row.
// Step 1 reads the keys of the rows without a parent from the index on the
// parent key alone, then each of those rows by its key, so a damaged page of
// another scan costs only that scan's root; step 2 reads the whole scan and
// is taken only in a damaged project or an empty site.
#include <cstdint>
#include <functional>
#include <string>

namespace db {
class Connection;
class Recordset;
class Value;
}  // namespace db

namespace store {

struct SiteRoot {
    // The key the rows in the site's own folder name as their parent; 0 when
    // the scan has no root (every row is then out of reach).
    std::int64_t key = 0;
    // The row that holds the root's name and folder path (its PKID): the
    // same as key, but for a row whose key was lost.
    std::int64_t row = 0;
    bool Found() const { return key != 0; }
};

// The root of scan lSiteID. Throws what the reads throw.
SiteRoot FindSiteRoot(db::Connection& cn, long lSiteID);

// Reads a scan's rows of FileStructure by their keys, as the tree, the runs
// and the open read them: `columns`, then whether the row's SiteID is the
// scan's, of the rows of keys from the one after `after` on (the scan's
// first key less one, modScans::ScanRows::After) in the order `orderBy`,
// then those of keys below 1 (crafted) by key, each handed to `each`. Read
// by their keys, not by their SiteID: a row whose SiteID is damaged lies
// among the scan's keys all the same, and no page that holds only rows of
// another scan is read, but where keys below 1 would lie (the table's first
// page, another scan's first rows): a damaged page there hides none of the
// scan's rows, and is passed over. Throws what the read of the scan's own
// rows throws.
void ReadScanFiles(db::Connection& cn, const std::string& columns, const std::string& orderBy, long lSiteID,
                   long long after, const std::function<void(const db::Recordset&)>& each);

// A ParentID as every walk over folders reads it: a positive whole number
// names a parent; anything else (empty, 0 or below, a value of the wrong
// type, which the recordset reads as empty) names none.
std::int64_t ParentKey(const db::Value& v);

// Whether a key is one the project's rows can be found by (1 to 2^31 - 1,
// as the tree keeps them).
inline bool IsRowKey(std::int64_t key) {
    return key >= 1 && key <= INT32_MAX;
}

}  // namespace store
