#include "app/store/elements/folderdepth.h"

#include <algorithm>
#include <string>

#include "platform/core/error.h"
#include "platform/db/db.h"

namespace sitetree {

ChildRows::ChildRows(const std::vector<std::pair<std::int64_t, std::int64_t>>& keyParent)
    : first_(keyParent.size() + 1, 0) {
    std::unordered_map<std::int64_t, std::uint32_t> indexOf;
    indexOf.reserve(keyParent.size());
    for (std::uint32_t i = 0; i < keyParent.size(); ++i) indexOf.emplace(keyParent[i].first, i);
    // Counted, then laid out one parent after another.
    std::vector<std::int64_t> parentIndex(keyParent.size(), -1);
    for (std::uint32_t i = 0; i < keyParent.size(); ++i)
        if (auto it = indexOf.find(keyParent[i].second); keyParent[i].second != 0 && it != indexOf.end()) {
            parentIndex[i] = it->second;
            ++first_[it->second + 1];
        }
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    kids_.resize(first_.back());
    std::vector<std::uint32_t> fill(first_.begin(), first_.end() - 1);
    for (std::uint32_t i = 0; i < keyParent.size(); ++i)
        if (parentIndex[i] >= 0) kids_[fill[std::size_t(parentIndex[i])]++] = i;
}

const char* LeftOutWhyText(int why) {
    static const std::string kTooDeepText =
        "lie deeper than " + std::to_string(kMaxFolderDepth) + " folders below the site's root";
    static const std::string kBadKeyText =
        "have a key no row of the project can hold (below 1, or beyond " + std::to_string(INT32_MAX) + ")";
    switch (why) {
        case kTooDeep:
            return kTooDeepText.c_str();
        case kNoParent:
            return "have no parent and are not the site's root folder (a second root, or an empty ParentID)";
        case kBadKey:
            return kBadKeyText.c_str();
        case kNoFileType:
            return "have an empty AnalyzeContainerFileAs";
        case kOtherScan:
            return "belong to another scan than the row that holds them (their SiteID is damaged)";
        case kWrongHolder:
            return "are held by a folder, the site's root, a picture or a file whose type holds none of them";
        case kBelowExcluded:
            return "belong to a file of an excluded type";
        case kHolderNotRead:
            return "belong to a row that could not be read from the project file";
        default:
            return "have no way up to the site's root folder (a parent missing, or parents in a loop)";
    }
}

long LeftOutWhyNumber(int why) {
    return why == kNoParent || why == kNoFileType ? zv::err::kInvalidUseOfNull : zv::err::kElementNotFound;
}

bool IsExcludedFile(const db::Value& isFolder, const db::Value& analyzeAsType) {
    return isFolder.LongOrZero() == 0 && analyzeAsType.LongOrZero() == -1;
}

int FileTypeOf(const db::Value& analyzeAsType) {
    const std::int64_t type = analyzeAsType.LongOrZero();
    return type >= -1 && type <= 4 ? int(type) : 0;
}

Holds FileHolds(const db::Value& isFolder, const db::Value& analyzeAsType) {
    if (isFolder.LongOrZero() != 0) return Holds::Folder;
    switch (FileTypeOf(analyzeAsType)) {
        case -1:
            return Holds::Excluded;
        case 3:
            return Holds::Nothing;
        case 4:
            return Holds::Database;
        default:
            return Holds::Page;
    }
}

PlacedRows::PlacedRows(std::vector<std::pair<std::int64_t, std::int64_t>> keyParent, std::int64_t rootIndex,
                       std::int64_t rootKey, const std::vector<bool>& excluded,
                       const std::vector<bool>& otherScan)
    : depth_(keyParent.size(), kNoWay), parent_(keyParent.size(), 0) {
    // A row without a parent is no root unless it is the root; the rest are
    // out of reach until a chain of parents from the root reaches them. A
    // row of another scan is none of this one's until a row of this scan is
    // found to hold it.
    auto ofOtherScan = [&](std::size_t i) {
        return i < otherScan.size() && otherScan[i] && std::int64_t(i) != rootIndex;
    };
    for (std::size_t i = 0; i < keyParent.size(); ++i)
        depth_[i] = ofOtherScan(i) ? kNotOfScan : keyParent[i].second == 0 ? kNoParent : kNoWay;
    if (rootIndex < 0 || std::size_t(rootIndex) >= keyParent.size()) return;
    // The rows of the root's folder name the root's key, also when its row
    // lost it; whatever the root's own row names as its parent is not read.
    keyParent[std::size_t(rootIndex)] = {rootKey, 0};
    const ChildRows children(keyParent);
    order_.reserve(keyParent.size());
    depth_[std::size_t(rootIndex)] = 0;
    order_.push_back(std::uint32_t(rootIndex));
    // From the root down: a row is reached once at most, so a loop of
    // parents (which the root does not reach) is never entered.
    for (std::size_t q = 0; q < order_.size(); ++q) {
        const std::uint32_t p = order_[q];
        // An excluded file is shown and written nowhere: nothing below it
        // has a way up. The root (the first) is a folder whatever its row
        // says.
        if (q > 0 && p < excluded.size() && excluded[p]) continue;
        const std::int32_t below =
            depth_[p] == kTooDeep || depth_[p] >= kMaxFolderDepth ? kTooDeep : depth_[p] + 1;
        for (const std::uint32_t* k = children.Begin(p); k != children.End(p); ++k) {
            if (*k == std::uint32_t(rootIndex)) continue;
            // A key no row of the project can hold (beyond 32 bits) would
            // stand for another row: left out, with all below it.
            if (!store::IsRowKey(keyParent[*k].first)) {
                depth_[*k] = kBadKey;
                continue;
            }
            // The scan's own row, held by one of its folders, whose SiteID
            // names another scan (damaged): left out, with all below it.
            if (ofOtherScan(*k)) {
                depth_[*k] = kOtherScan;
                continue;
            }
            depth_[*k] = below;
            parent_[*k] = p;
            order_.push_back(*k);
        }
    }
}

std::vector<std::uint32_t> PlacedRows::DepthFirst() const {
    std::vector<std::uint32_t> out(order_.size());
    if (order_.empty()) return out;
    // How many rows each row heads (itself and all below it), from the last
    // placed up: Order() holds every row after its parent.
    std::vector<std::uint32_t> heads(depth_.size(), 1);
    for (std::size_t q = order_.size() - 1; q > 0; --q) heads[parent_[order_[q]]] += heads[order_[q]];
    // Then each row's place, in Order()'s order: the first free place after
    // its parent, then as many as it heads. Order() holds each parent's rows
    // in their order, so they keep it.
    std::vector<std::uint32_t> next(depth_.size(), 0);
    out[0] = order_[0];
    next[order_[0]] = 1;
    for (std::size_t q = 1; q < order_.size(); ++q) {
        const std::uint32_t p = order_[q];
        const std::uint32_t at = next[parent_[p]];
        next[parent_[p]] += heads[p];
        out[at] = p;
        next[p] = at + 1;
    }
    return out;
}

FolderDepths::FolderDepths(const std::vector<Row>& rows, std::int64_t rootIndex, const store::SiteRoot& root)
    : root_(root),
      placed_(
          [&] {
              std::vector<std::pair<std::int64_t, std::int64_t>> keyParent;
              keyParent.reserve(rows.size());
              for (const Row& r : rows) keyParent.emplace_back(r.key, r.parent);
              return keyParent;
          }(),
          rootIndex, root.key,
          [&] {
              std::vector<bool> excluded(rows.size());
              for (std::size_t i = 0; i < rows.size(); ++i) excluded[i] = rows[i].holds == Holds::Excluded;
              return excluded;
          }(),
          [&] {
              std::vector<bool> otherScan(rows.size());
              for (std::size_t i = 0; i < rows.size(); ++i) otherScan[i] = rows[i].otherScan;
              return otherScan;
          }()) {
    std::vector<std::pair<std::int64_t, Entry>> entries;
    entries.reserve(rows.size() + 1);
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const int depth = placed_.Depth(i);
        if (depth == kNotOfScan) continue;
        // One whose SiteID is damaged holds nothing of the scan: what hangs
        // below it has no way up, as below a missing row.
        if (depth != kOtherScan) entries.push_back({rows[i].key, {std::int32_t(depth), rows[i].holds}});
        // An excluded file is not missed, as the tree and the website do
        // not miss it.
        if (depth >= 0 || rows[i].holds == Holds::Excluded) continue;
        const int at = -depth - 1;
        if (leftOut_[at]++ == 0 || rows[i].key < firstLeftOut_[at]) firstLeftOut_[at] = rows[i].key;
        foldersLeftOut_[at] += rows[i].holds == Holds::Folder;
    }
    // The key the root's folder names, where the root's row lost it; the
    // root is a folder whatever its row says.
    if (root_.Found()) entries.push_back({root_.key, {0, Holds::Folder}});
    entries_ = KeyTable<Entry>(std::move(entries), Entry{});
}

FolderDepths FolderDepths::Read(db::Connection& cn, long lSiteID, long long after,
                                std::vector<std::int64_t>* outline) {
    const store::SiteRoot root = store::FindSiteRoot(cn, lSiteID);
    std::vector<Row> rows;
    std::int64_t rootIndex = -1;
    // A document's rows by name, as the tree lists each folder's rows: a
    // reader finds a section where the tree shows its row, and every run
    // writes them in the same order (two rows of one name in one folder,
    // which only a crafted project holds, by key).
    static const std::string kColumns = "[PKID], [ParentID], [IsFolder], [AnalyzeAsType]";
    store::ReadScanFiles(cn, kColumns, outline ? "[FileName], [PKID]" : "[PKID]", lSiteID, after,
                         [&](const db::Recordset& rs) {
                             rows.push_back({rs.Field(0).LongOrZero(), store::ParentKey(rs.Field(1)),
                                             FileHolds(rs.Field(2), rs.Field(3)), rs.Field(4).LongOrZero() == 0});
                         });
    // A folder's own files first, then its folders: its heading is followed
    // by what it holds itself, and each folder below gets a heading of its
    // own after them.
    if (outline)
        std::stable_partition(rows.begin(), rows.end(), [](const Row& r) { return r.holds != Holds::Folder; });
    if (root.Found())
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].key == root.row) rootIndex = std::int64_t(i);
    // A root row whose key was damaged may lie outside the scan's keys: read
    // as the root it stands for.
    if (root.Found() && rootIndex < 0) {
        rows.push_back({root.row, 0, Holds::Folder});
        rootIndex = std::int64_t(rows.size() - 1);
    }
    FolderDepths out(rows, rootIndex, root);
    if (outline) {
        outline->clear();
        outline->reserve(rows.size());
        const PlacedRows& placed = out.Placed();
        for (const std::uint32_t i : placed.DepthFirst())
            if (std::int64_t(i) != rootIndex && placed.Depth(i) >= 0) outline->push_back(rows[i].key);
    }
    return out;
}

int FolderDepths::Of(std::int64_t key) const {
    return entries_.Find(key).depth;
}

Holds FolderDepths::HoldsOf(std::int64_t key) const {
    return entries_.Find(key).holds;
}

}  // namespace sitetree
