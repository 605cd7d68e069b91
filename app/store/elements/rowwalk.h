#pragma once
// Rows of a query in key order, read on past a damaged page of the project
// file. Where the engine cannot step to the next row (flipped bytes in one
// of the table's pages), the keys still to come are read from an index,
// which holds them apart from the table's own pages, and each row by its
// key: a damaged page then costs the rows on it only, and each of them is
// counted. Where not even the keys can be read, the rest counts as one,
// apart from the keys (RestNotRead): a row that was read is never counted.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/db.h"

namespace store {

class RowWalk {
public:
    struct Queries {
        // The rows in the order of their key column, named "PKID"; the
        // parameters are `params`.
        std::string rows;
        // Their keys beyond one ("PKID>?", bound after `params`) in order,
        // read through an index so that no page of the table itself is read.
        std::string keys;
        // The row of one key ("PKID=?", bound after `params`): none when the
        // rows query would not hold it.
        std::string row;
    };
    // `queries` must outlive the walk.
    RowWalk(db::Connection& cn, const Queries& queries, db::Params params);
    // A keys query of an element table: the keys of its rows that meet
    // `where` in order, from the index on their holder's key
    // (store::ProjectIndexes), read apart from the table's own pages.
    static std::string Keys(const char* table, const std::string& where);
    // The same query with each index it names (" INDEXED BY [...]", as Keys
    // and store::IndexedBy write it) read around: the rows from the tables'
    // own pages. The walk reads its keys so where a page of an index is
    // the one damaged.
    static std::string WithoutIndexes(std::string sql);

    // Moves to the next row that could be read, the first call to the first
    // row. False at the end. A failure of the file's reads is counted, never
    // thrown, but for a file another program keeps locked (zv::IsFileInUse):
    // that is no damage, and is thrown.
    bool Next();
    // The row Next moved to.
    const db::Recordset& Row() const { return keyed_ ? one_ : rows_; }

    // The rows that could not be read so far: those of known keys, and the
    // rest as one where not even their keys could be read. Why the first
    // could not, with its error number.
    long NotRead() const { return static_cast<long>(lost_.size()) + (restLost_ ? 1 : 0); }
    // The keys of the rows that could not be read, in order.
    const std::vector<std::int64_t>& NotReadKeys() const { return lost_; }
    // Whether the rows after those read could not be read, nor their keys:
    // how many there are is not known.
    bool RestNotRead() const { return restLost_; }
    const std::string& Why() const { return why_; }
    long Number() const { return number_; }

private:
    void Failed(const std::exception& e);
    bool NextByKey();

    db::Connection& cn_;
    const Queries& q_;
    db::Params params_;
    db::Recordset rows_, one_;
    bool started_ = false, keyed_ = false, restLost_ = false;
    std::int64_t last_ = INT64_MIN;   // the last key read
    std::vector<std::int64_t> keys_;  // by key: those still to come, the next first
    std::size_t nextKey_ = 0;
    std::vector<std::int64_t> lost_;
    std::string why_;
    long number_ = 0;
};

}  // namespace store
