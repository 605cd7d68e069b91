#include "app/store/elements/folderdepth.h"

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

FolderDepths FolderDepths::Read(db::Connection& cn, long lSiteID) {
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    for (db::Recordset rs =
             cn.OpenRecordset("SELECT [PKID], [ParentID] FROM [FileStructure] WHERE ([SiteID]=?)", {lSiteID});
         !rs.EOF_(); rs.MoveNext())
        rows.emplace_back(rs.Field(0).LongOrZero(), rs.Field(1).LongOrZero());
    const ChildRows children(rows);
    // From the roots down: a row is reached once at most, so a loop of
    // parents (which no root reaches) is never entered.
    std::vector<std::int32_t> depth(rows.size(), kNoWay);
    std::vector<std::uint32_t> queue;
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        if (rows[i].second == 0) {
            depth[i] = 0;
            queue.push_back(i);
        }
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t p = queue[q];
        const std::int32_t below =
            depth[p] == kTooDeep || depth[p] >= kMaxFolderDepth ? kTooDeep : depth[p] + 1;
        for (const std::uint32_t* k = children.Begin(p); k != children.End(p); ++k) {
            depth[*k] = below;
            queue.push_back(*k);
        }
    }
    FolderDepths out;
    out.depth_.reserve(rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) out.depth_.emplace(rows[i].first, depth[i]);
    return out;
}

int FolderDepths::Of(std::int64_t key) const {
    const auto it = depth_.find(key);
    return it == depth_.end() ? kNoWay : it->second;
}

}  // namespace sitetree
