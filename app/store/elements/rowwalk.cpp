#include "app/store/elements/rowwalk.h"

#include <utility>

#include "app/store/projectfile/schema.h"
#include "platform/core/error.h"

namespace store {

namespace {
const std::string kKey = "PKID";
}  // namespace

RowWalk::RowWalk(db::Connection& cn, const Queries& queries, db::Params params)
    : cn_(cn), q_(queries), params_(std::move(params)) {}

std::string RowWalk::Keys(const char* table, const std::string& where) {
    return std::string("SELECT [PKID] FROM [") + table + "]" + IndexedBy(table) + " WHERE (" + where +
           ") ORDER BY [PKID]";
}

std::string RowWalk::WithoutIndexes(std::string sql) {
    static const std::string kIndexed = " INDEXED BY [";
    for (std::size_t at = sql.find(kIndexed); at != std::string::npos; at = sql.find(kIndexed, at)) {
        const std::size_t end = sql.find(']', at);
        if (end == std::string::npos) break;
        sql.replace(at, end + 1 - at, " NOT INDEXED");
    }
    return sql;
}

void RowWalk::Failed(const std::exception& e) {
    if (NotRead() == 0) {
        why_ = zv::ErrorDescription(e);
        number_ = zv::ErrorNumber(e);
    }
}

bool RowWalk::Next() {
    if (!keyed_) {
        try {
            if (!started_) {
                started_ = true;
                rows_ = cn_.OpenRecordset(q_.rows, params_);
            } else {
                rows_.MoveNext();
            }
            if (rows_.EOF_()) return false;
            last_ = rows_[kKey].LongOrZero();
            return true;
        } catch (const std::exception& e) {
            // A file another program keeps locked is not damaged: the run
            // that reads it is told, and no row is counted.
            if (zv::IsFileInUse(e)) throw;
            // The rows cannot be walked on from here: the rest by their keys.
            rows_.Close();
            keyed_ = true;
            db::Params p = params_;
            p.emplace_back(static_cast<long long>(last_));
            // The keys from the index; where a page of the index is the one
            // damaged, from the table's own pages instead.
            const std::string ways[] = {q_.keys, WithoutIndexes(q_.keys)};
            for (const std::string& keys : ways) {
                keys_.clear();
                try {
                    for (db::Recordset rs = cn_.OpenRecordset(keys, p); !rs.EOF_(); rs.MoveNext())
                        keys_.push_back(rs.Field(0).AsLong());
                    break;
                } catch (const std::exception& e) {
                    if (zv::IsFileInUse(e)) throw;
                    if (&keys != &ways[1] && zv::ErrorNumber(e) == zv::err::kNotADatabase && ways[1] != ways[0])
                        continue;
                    keys_.clear();
                    Failed(e);
                    restLost_ = true;
                    return false;
                }
            }
        }
    }
    return NextByKey();
}

bool RowWalk::NextByKey() {
    while (nextKey_ < keys_.size()) {
        const std::int64_t key = keys_[nextKey_++];
        db::Params p = params_;
        p.emplace_back(static_cast<long long>(key));
        try {
            try {
                one_ = cn_.OpenRecordset(q_.row, p);
            } catch (const std::exception& e) {
                // A damaged page of an index the query names: the row by
                // the tables' own pages.
                const std::string around = WithoutIndexes(q_.row);
                if (zv::ErrorNumber(e) != zv::err::kNotADatabase || around == q_.row) throw;
                one_ = cn_.OpenRecordset(around, p);
            }
            if (!one_.EOF_()) {
                last_ = key;
                return true;
            }
        } catch (const std::exception& e) {
            if (zv::IsFileInUse(e)) throw;
            one_.Close();
            Failed(e);
            lost_.push_back(key);
        }
    }
    return false;
}

}  // namespace store
