#pragma once
// How deep each row of a scan lies below its root, from the chain of parents
// alone, and the deepest level anything shows or writes. A crafted project
// can hold a chain of parents of any length, or one closed into a loop:
// every walk over folders stops at this level, none recurses per level, and
// what lies below it is left out and said so.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/store/siteroot.h"

namespace db {
class Connection;
class Value;
}  // namespace db

namespace sitetree {

// The deepest level below a site's root that the tree, the pages, the
// website and the document take in (the root is level 0, the rows in its
// folder level 1). A path holds at most PATH_MAX (4096) bytes, so at most
// 2048 levels of one-letter folders ("a/a/..."): no folder tree on disk lies
// deeper.
inline constexpr int kMaxFolderDepth = PATH_MAX / 2;

// Rows grouped under their parents: each row's children, in the order of
// the rows. Built in time in proportion to the rows, however deep.
class ChildRows {
public:
    // Row i has the key keyParent[i].first and the parent keyParent[i].second;
    // a parent that no row has gives no children.
    explicit ChildRows(const std::vector<std::pair<std::int64_t, std::int64_t>>& keyParent);
    // The rows whose parent is row i, as [begin, end).
    const std::uint32_t* Begin(std::uint32_t i) const { return kids_.data() + first_[i]; }
    const std::uint32_t* End(std::uint32_t i) const { return kids_.data() + first_[i + 1]; }

private:
    std::vector<std::uint32_t> first_, kids_;
};

// Which rows of a scan are documented, for the tree, the website and the
// document alike: a row is placed when its chain of parents leads up to the
// scan's one root (store::FindSiteRoot) within kMaxFolderDepth levels.
// Every other row is left out, for one of the reasons below, and each
// output counts it and names it once in the log with that reason. The
// reasons below kNoParent are an element's (sitetree::DocumentedRows), and
// a file's whose key no row can hold or whose SiteID is damaged.
enum LeftOutWhy : int {
    kNoWay = -1,          // no chain of parents reaches the root: a parent missing, or a loop
    kTooDeep = -2,        // below kMaxFolderDepth
    kNoParent = -3,       // no parent, and not the root: a second "root", or an empty ParentID
    kBadKey = -4,         // a key no row of the project can hold (store::IsRowKey)
    kNoFileType = -5,     // an element whose AnalyzeContainerFileAs is empty
    kOtherScan = -6,      // an element of another scan than its holder's (a damaged SiteID)
    kWrongHolder = -7,    // an element held by a row that holds none of its kind (a folder, a picture)
    kBelowExcluded = -8,  // an element of a file of an excluded type
    kHolderNotRead = -9,  // an element whose holder could not be read (a damaged page of the project file)
    // Not a reason: a row read with the scan's that belongs to another scan
    // (PlacedRows), neither placed nor counted.
    kNotOfScan = -100,
};
inline constexpr int kLeftOutWhyCount = 9;
// The reason in the log's words, after "... left out of the tree because
// they".
const char* LeftOutWhyText(int why);
// The error number the log gives the reason: a value that is empty where
// the row needs one is a Null used where a number belongs (94); the rest
// are rows a tree control would not find (35601).
long LeftOutWhyNumber(int why);

// Whether a row of FileStructure is a file of an excluded type (its
// AnalyzeAsType -1): it has no node, no page and no section, and no row
// hangs below it.
bool IsExcludedFile(const db::Value& isFolder, const db::Value& analyzeAsType);

// A file's type as every output reads it from the file's own row: -1
// (excluded) to 4 (a database file); empty, a value of the wrong type or a
// number no type has is a file of an unknown type (0).
int FileTypeOf(const db::Value& analyzeAsType);

// What a row of FileStructure may hold, by its own row, after what a scan
// writes below each: a page (a file analysed as ASP or HTML, and one of an
// unknown type, which is shown as a page too) holds procedures, redirects,
// forms, links and includes; a database file its tables; a folder, the
// site's root and a picture hold no elements; an excluded file is shown
// nowhere, with nothing below it.
enum class Holds : std::uint8_t { Nothing, Folder, Page, Database, Excluded };
Holds FileHolds(const db::Value& isFolder, const db::Value& analyzeAsType);

// The rows of a scan placed from the root down, breadth first: time and
// memory in proportion to the rows, whatever their depth or their loops.
class PlacedRows {
public:
    // keyParent[i]: row i's key and its parent as store::ParentKey reads it.
    // rootIndex: the row that holds the root, or -1 when none was read;
    // rootKey: the key the rows of the root's folder name (the same as the
    // row's own key, but for a root row whose key was lost). excluded[i]:
    // row i is an excluded file (IsExcludedFile); the rows below it have no
    // way up, and a row whose key no row of the project can hold
    // (store::IsRowKey) is left out (kBadKey) with all below it. otherScan[i]:
    // row i names another scan than this one (its SiteID); one that hangs
    // below a row of the scan is the scan's own with a damaged SiteID, left
    // out (kOtherScan) with all below it, and the rest are no rows of the
    // scan (kNotOfScan). The root is a folder of the scan whatever excluded
    // and otherScan say of it.
    PlacedRows(std::vector<std::pair<std::int64_t, std::int64_t>> keyParent, std::int64_t rootIndex,
               std::int64_t rootKey, const std::vector<bool>& excluded = {},
               const std::vector<bool>& otherScan = {});
    // The placed rows, the root first and every row after its parent, each
    // parent's rows in the order given; rows too deep are in it too (their
    // rows below are too deep as well).
    const std::vector<std::uint32_t>& Order() const { return order_; }
    // Row i's level (0 for the root, 1 for the rows in its folder), or a
    // LeftOutWhy.
    int Depth(std::uint32_t i) const { return depth_[i]; }
    // The rows of Order() depth first, as a document reads them: each row
    // straight before the rows below it, each parent's rows in the order
    // given. Taken from Order() in two passes over it: no walk per level.
    std::vector<std::uint32_t> DepthFirst() const;

private:
    std::vector<std::int32_t> depth_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> parent_;  // of each placed row but the root
};

// A value for each key of one table's rows, found in constant time where
// the keys lie close together (as a scan writes them), by a binary search
// where they do not.
template <class T>
class KeyTable {
public:
    KeyTable() = default;
    // Every key once; `missing` answers for a key not given.
    KeyTable(std::vector<std::pair<std::int64_t, T>> entries, T missing);
    T Find(std::int64_t key) const;
    bool Has(std::int64_t key) const;

private:
    T missing_{};
    std::int64_t base_ = 0;
    std::vector<T> dense_;
    std::vector<bool> present_;
    std::vector<std::pair<std::int64_t, T>> sparse_;  // by key
};

class FolderDepths {
public:
    // A row of FileStructure as the rule reads it.
    struct Row {
        std::int64_t key = 0;
        std::int64_t parent = 0;  // as store::ParentKey reads it
        Holds holds = Holds::Nothing;
        // Its SiteID is not the scan's: the scan's own row, its SiteID
        // damaged, where it hangs below a row of the scan; else none of the
        // scan's (PlacedRows).
        bool otherScan = false;
    };
    FolderDepths() = default;
    // The rows of one scan (rootIndex: the one that holds `root`, or -1),
    // placed by PlacedRows; those of another scan among them that do not
    // hang below the scan's are none of its rows (not counted, not held).
    FolderDepths(const std::vector<Row>& rows, std::int64_t rootIndex, const store::SiteRoot& root);
    // Every row of the scan (its key, parent, folder flag and type only),
    // placed by PlacedRows: the rows of keys beyond `after` (the scan's
    // first key less one, modScans::ScanRows::After; 0 for all) and those of
    // keys below 1, each with whether its SiteID is the scan's, so that one
    // whose SiteID is damaged is counted where it hangs. With `outline`, also
    // the keys of the rows placed
    // below the root (none too deep) in the order a document reads them:
    // depth first, each folder's own files before its folders, each of them
    // by name as the tree orders them. Throws what the read throws.
    static FolderDepths Read(db::Connection& cn, long lSiteID, long long after,
                             std::vector<std::int64_t>* outline = nullptr);

    // The row's level (0 for the root), or a LeftOutWhy (kNoWay also for a
    // key the scan does not hold).
    int Of(std::int64_t key) const;
    // What the row may hold (Nothing for a key the scan does not hold).
    Holds HoldsOf(std::int64_t key) const;
    // Whether the scan holds a row of that key.
    bool Contains(std::int64_t key) const { return entries_.Has(key); }
    const store::SiteRoot& Root() const { return root_; }
    // The rows as given, placed (for the tree, which adds them in order).
    const PlacedRows& Placed() const { return placed_; }

    // The rows left out for the reason `why`, none of them an excluded file
    // (which is not missed), and the lowest key among them.
    long LeftOut(int why) const { return leftOut_[-why - 1]; }
    std::int64_t FirstLeftOut(int why) const { return firstLeftOut_[-why - 1]; }
    // How many of those left out for the reason `why` are folders.
    long FoldersLeftOut(int why) const { return foldersLeftOut_[-why - 1]; }

private:
    struct Entry {
        std::int32_t depth = kNoWay;
        Holds holds = Holds::Nothing;
    };
    KeyTable<Entry> entries_;
    store::SiteRoot root_;
    PlacedRows placed_{{}, -1, 0};
    long leftOut_[kLeftOutWhyCount] = {};
    std::int64_t firstLeftOut_[kLeftOutWhyCount] = {};
    long foldersLeftOut_[kLeftOutWhyCount] = {};
};

template <class T>
KeyTable<T>::KeyTable(std::vector<std::pair<std::int64_t, T>> entries, T missing) : missing_(missing) {
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    std::size_t inRange = 0;
    for (const auto& e : entries)
        if (e.first >= 1 && e.first <= INT32_MAX) {
            lo = std::min(lo, e.first);
            hi = std::max(hi, e.first);
            ++inRange;
        }
    // Close together: one slot a key from the lowest to the highest, the
    // keys no row can hold (crafted) kept apart.
    if (inRange > 0 && std::uint64_t(hi - lo) < 4 * inRange + 4096) {
        base_ = lo;
        dense_.assign(std::size_t(hi - lo + 1), missing);
        present_.assign(dense_.size(), false);
        std::vector<std::pair<std::int64_t, T>> rest;
        for (auto& e : entries)
            if (e.first >= lo && e.first <= hi) {
                dense_[std::size_t(e.first - lo)] = e.second;
                present_[std::size_t(e.first - lo)] = true;
            } else {
                rest.push_back(e);
            }
        entries = std::move(rest);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A key given twice answers with its last value, as in the dense slots.
    for (auto& e : entries) {
        if (!sparse_.empty() && sparse_.back().first == e.first)
            sparse_.back() = std::move(e);
        else
            sparse_.push_back(std::move(e));
    }
}

template <class T>
T KeyTable<T>::Find(std::int64_t key) const {
    if (key >= base_ && std::uint64_t(key - base_) < dense_.size()) return dense_[std::size_t(key - base_)];
    const auto it = std::lower_bound(sparse_.begin(), sparse_.end(), key,
                                     [](const auto& e, std::int64_t k) { return e.first < k; });
    return it != sparse_.end() && it->first == key ? it->second : missing_;
}

template <class T>
bool KeyTable<T>::Has(std::int64_t key) const {
    if (key >= base_ && std::uint64_t(key - base_) < dense_.size()) return present_[std::size_t(key - base_)];
    const auto it = std::lower_bound(sparse_.begin(), sparse_.end(), key,
                                     [](const auto& e, std::int64_t k) { return e.first < k; });
    return it != sparse_.end() && it->first == key;
}

}  // namespace sitetree
