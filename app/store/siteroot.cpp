#include "app/store/siteroot.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/error.h"
#include "platform/db/db.h"

namespace store {

std::int64_t ParentKey(const db::Value& v) {
    switch (v.GetType()) {
        case db::Value::Type::Integer: {
            const std::int64_t key = v.AsLong();
            return key > 0 ? key : 0;
        }
        case db::Value::Type::Double: {
            const double d = v.AsDouble();
            return d >= 1 && d <= 9.2e18 && d == static_cast<double>(static_cast<std::int64_t>(d))
                       ? static_cast<std::int64_t>(d)
                       : 0;
        }
        default:
            return 0;
    }
}

namespace {

// Whether the row of key `key` lies outside every scan of the project (its
// SiteID names no Sites row): a root row whose SiteID was damaged.
bool RowOfNoScan(db::Connection& cn, std::int64_t key) {
    db::Recordset rs = cn.OpenRecordset(
        "SELECT 1 FROM [FileStructure] f WHERE (f.[PKID]=?) AND NOT EXISTS "
        "(SELECT 1 FROM [Sites] s WHERE s.[PKID]=f.[SiteID])",
        {key});
    return !rs.EOF_();
}

bool RowExists(db::Connection& cn, std::int64_t key) {
    return !cn.OpenRecordset("SELECT 1 FROM [FileStructure] WHERE ([PKID]=?)", {key}).EOF_();
}

}  // namespace

void ReadScanFiles(db::Connection& cn, const std::string& columns, const std::string& orderBy, long lSiteID,
                   long long after, const std::function<void(const db::Recordset&)>& each) {
    // ">= after + 1", not "> after": the engine then seeks the scan's first
    // row without reading the page that holds the last row before it.
    const std::string select = "SELECT " + columns + ", ([SiteID]=?1) FROM [FileStructure] WHERE ";
    for (db::Recordset rs = cn.OpenRecordset(select + "([PKID]>=?2+1) ORDER BY " + orderBy, {lSiteID, after});
         !rs.EOF_(); rs.MoveNext())
        each(rs);
    try {
        for (db::Recordset rs = cn.OpenRecordset(select + "([PKID]<1) ORDER BY [PKID]", {lSiteID}); !rs.EOF_();
             rs.MoveNext())
            each(rs);
    } catch (const std::exception& e) {
        if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
    }
}

SiteRoot FindSiteRoot(db::Connection& cn, long lSiteID) {
    // 1. The lowest-keyed row without a parent that rows of the scan name as
    //    their parent. In SQLite's order of values NULL comes first and text
    //    and bytes after every number, so each term is a range of the parent
    //    key's index, which then gives the keys of the few rows without a
    //    parent of every scan without reading a page of the table (a
    //    condition or an order on the key would read the whole table
    //    instead). Each of them is then read by its key, and asked for one
    //    row below it through the same index: a row that cannot be read (a
    //    damaged page, another scan's root on it) is no root found here.
    {
        std::vector<std::int64_t> parentless;
        try {
            for (db::Recordset rs = cn.OpenRecordset(
                     "SELECT [PKID] FROM [FileStructure] WHERE ([ParentID] IS NULL OR [ParentID]<=0 OR "
                     "[ParentID]>='')");
                 !rs.EOF_(); rs.MoveNext()) {
                const std::int64_t key = rs.Field(0).LongOrZero();
                if (IsRowKey(key)) parentless.push_back(key);
            }
        } catch (const std::exception& e) {
            // A damaged page of the index: the whole scan tells (step 2).
            if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
            parentless.clear();
        }
        std::sort(parentless.begin(), parentless.end());
        for (const std::int64_t key : parentless) {
            try {
                if (cn.OpenRecordset("SELECT 1 FROM [FileStructure] WHERE ([PKID]=?) AND ([SiteID]=?)",
                                     {key, lSiteID})
                        .EOF_())
                    continue;
                if (!cn.OpenRecordset(
                           "SELECT 1 FROM [FileStructure] WHERE ([ParentID]=?) AND ([SiteID]=?) LIMIT 1",
                           {key, lSiteID})
                         .EOF_())
                    return {key, key};
            } catch (const std::exception& e) {
                if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
            }
        }
    }
    // 2. The whole scan: the rows at the top of its chains of parents, and
    //    the keys they name that no row of the scan holds.
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // key, parent
    for (db::Recordset rs =
             cn.OpenRecordset("SELECT [PKID], [ParentID] FROM [FileStructure] WHERE ([SiteID]=?)", {lSiteID});
         !rs.EOF_(); rs.MoveNext())
        rows.emplace_back(rs.Field(0).LongOrZero(), ParentKey(rs.Field(1)));
    std::unordered_set<std::int64_t> keys, named;
    keys.reserve(rows.size());
    for (const auto& [key, parent] : rows) {
        keys.insert(key);
        if (parent != key) named.insert(parent);
    }
    // The lowest top that rows hang below; else the lowest top (a site of
    // no rows but its root); else, where every row hangs in a loop, the
    // lowest key: the scan's first row, whose parent was made one of its
    // own rows.
    SiteRoot best, bare, lowest;
    std::vector<std::int64_t> missing;
    bool keyless = false;
    std::int64_t keylessRow = 0;
    for (const auto& [key, parent] : rows) {
        const bool top = parent == 0 || parent == key || !keys.count(parent);
        if (IsRowKey(key)) {
            if (top && named.count(key) && (!best.Found() || key < best.key)) best = {key, key};
            if (top && (!bare.Found() || key < bare.key)) bare = {key, key};
            if (!lowest.Found() || key < lowest.key) lowest = {key, key};
        }
        if (parent > 0 && parent != key && !keys.count(parent)) missing.push_back(parent);
        // A row without a parent that no row names lost its key: one no row
        // can be found by (-1, 0), or another number.
        if (parent == 0 && (!IsRowKey(key) || !named.count(key)) && (!keyless || key < keylessRow)) {
            keyless = true;
            keylessRow = key;
        }
    }
    if (!best.Found()) best = bare.Found() ? bare : lowest;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    for (const std::int64_t m : missing) {
        if (best.Found() && m >= best.key) break;
        if (RowOfNoScan(cn, m)) return {m, m};
        if (keyless && !RowExists(cn, m)) return {m, keylessRow};
    }
    return best;
}

}  // namespace store
