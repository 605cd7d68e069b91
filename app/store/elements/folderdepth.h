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

namespace db {
class Connection;
}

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

class FolderDepths {
public:
    static constexpr int kNoWay = -1;    // no chain of parents reaches a root (missing, a loop, another scan)
    static constexpr int kTooDeep = -2;  // below kMaxFolderDepth

    // Every row of the scan (its key and parent only), placed from the roots
    // (rows whose parent is 0) down, breadth first: time and memory in
    // proportion to the rows, whatever their depth. Throws what the read
    // throws.
    static FolderDepths Read(db::Connection& cn, long lSiteID);

    // The row's level (0 for a root), kTooDeep, or kNoWay (also for a key
    // the scan does not hold).
    int Of(std::int64_t key) const;
    bool TooDeep(std::int64_t key) const { return Of(key) == kTooDeep; }

private:
    std::unordered_map<std::int64_t, std::int32_t> depth_;
};

}  // namespace sitetree
