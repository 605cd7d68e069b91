#pragma once
// How deep each row of a scan lies below its root, from the chain of parents
// alone, and the deepest level anything shows or writes. A crafted project
// can hold a chain of parents of any length, or one closed into a loop:
// every walk over folders stops at this level, none recurses per level, and
// what lies below it is left out and said so.
#include <climits>
#include <cstdint>
#include <unordered_map>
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
// output counts it and names it once in the log with that reason.
enum LeftOutWhy : int {
    kNoWay = -1,     // no chain of parents reaches the root: a parent missing, or a loop
    kTooDeep = -2,   // below kMaxFolderDepth
    kNoParent = -3,  // no parent, and not the root: a second "root", or an empty ParentID
};
// The reason in the log's words, after "... left out of the tree because".
const char* LeftOutWhyText(int why);

// Whether a row of FileStructure is a file of an excluded type (its
// AnalyzeAsType -1): it has no node, no page and no section, and no row
// hangs below it.
bool IsExcludedFile(const db::Value& isFolder, const db::Value& analyzeAsType);

// The rows of a scan placed from the root down, breadth first: time and
// memory in proportion to the rows, whatever their depth or their loops.
class PlacedRows {
public:
    // keyParent[i]: row i's key and its parent as store::ParentKey reads it.
    // rootIndex: the row that holds the root, or -1 when none was read;
    // rootKey: the key the rows of the root's folder name (the same as the
    // row's own key, but for a root row whose key was lost). excluded[i]:
    // row i is an excluded file (IsExcludedFile); the rows below it, and a
    // row whose key no row of the project can hold (store::IsRowKey), have
    // no way up. The root is a folder whatever excluded says of it.
    PlacedRows(std::vector<std::pair<std::int64_t, std::int64_t>> keyParent, std::int64_t rootIndex,
               std::int64_t rootKey, const std::vector<bool>& excluded = {});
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

class FolderDepths {
public:
    // Every row of the scan (its key and parent only), placed by PlacedRows.
    // With `outline`, also the keys of the rows placed below the root (none
    // too deep) in the order a document reads them: depth first, each
    // folder's own files before its folders, each of them by name as the
    // tree orders them.
    // Throws what the read throws.
    static FolderDepths Read(db::Connection& cn, long lSiteID, std::vector<std::int64_t>* outline = nullptr);

    // The row's level (0 for the root), or a LeftOutWhy (kNoWay also for a
    // key the scan does not hold).
    int Of(std::int64_t key) const;
    const store::SiteRoot& Root() const { return root_; }

private:
    std::unordered_map<std::int64_t, std::int32_t> depth_;
    store::SiteRoot root_;
};

}  // namespace sitetree
