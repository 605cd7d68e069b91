#include "app/store/elements/rowwalk.h"

#include <strings.h>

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
    std::string indexed;
    for (const IndexDef& index : ProjectIndexes())
        if (strcasecmp(index.table, table) == 0) indexed = std::string(" INDEXED BY [") + index.name + "]";
    return std::string("SELECT [PKID] FROM [") + table + "]" + indexed + " WHERE (" + where +
           ") ORDER BY [PKID]";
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
            try {
                for (db::Recordset rs = cn_.OpenRecordset(q_.keys, p); !rs.EOF_(); rs.MoveNext())
                    keys_.push_back(rs.Field(0).AsLong());
            } catch (const std::exception& e) {
                if (zv::IsFileInUse(e)) throw;
                keys_.clear();
                Failed(e);
                restLost_ = true;
                return false;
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
            one_ = cn_.OpenRecordset(q_.row, p);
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
