#pragma once
// The element collections: each brings the rows of one parent (a file, a
// procedure, a database table) into records, in the order the scan wrote
// them. Create one, call its loader once with an open connection (left open)
// and the parent's key, then read Item(1) to Item(Count()). A loader never
// throws and shows no box. Every column is read by the empty rule: a Null,
// or a value of the wrong type (logged by the connection's handler), reads as
// "" or 0 and costs that value only. A row that cannot be read at all (a
// damaged page of the project file) is left out and counted in NotRead(),
// and every other row is read; what was left out is logged once a load.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/store/elements/records.h"

namespace db {
class Connection;
}

namespace store {

template <class T>
class RecordCollection {
public:
    using Record = std::shared_ptr<T>;
    using List = std::vector<Record>;

    // The number of records; 0 before the first load.
    long Count() const noexcept { return list_ ? static_cast<long>(list_->size()) : 0; }
    // The record at the 1-based position, shared with the collection; an
    // empty pointer for a position that names none.
    Record Item(long IndexKey) const noexcept {
        if (!list_ || IndexKey < 1 || IndexKey > Count()) return nullptr;
        return (*list_)[static_cast<size_t>(IndexKey - 1)];
    }
    Record operator[](long IndexKey) const noexcept { return Item(IndexKey); }
    // The records in order, or null before the first load.
    const List* NewEnum() const noexcept { return list_ ? &*list_ : nullptr; }
    void Clear() {
        list_.emplace();
        notRead_.clear();
        restNotRead_ = false;
    }
    // Rows of the parent the last load could not read: each left out, the
    // load's log line names the first. Those of known keys, and where not
    // even the keys of the rest could be read, the rest as one
    // (RestNotRead). Whoever shows the collection counts them among what it
    // could not show.
    long NotRead() const noexcept { return static_cast<long>(notRead_.size()) + (restNotRead_ ? 1 : 0); }
    const std::vector<std::int64_t>& NotReadKeys() const noexcept { return notRead_; }
    bool RestNotRead() const noexcept { return restNotRead_; }

    typename List::const_iterator begin() const { return list_ ? list_->begin() : Empty().begin(); }
    typename List::const_iterator end() const { return list_ ? list_->end() : Empty().end(); }

protected:
    std::optional<List> list_;
    std::vector<std::int64_t> notRead_;
    bool restNotRead_ = false;

private:
    static const List& Empty() {
        static const List empty;
        return empty;
    }
};

}  // namespace store

// Parameters of a procedure.
class clsParameters : public store::RecordCollection<clsProcParams> {
public:
    void Setuparams(db::Connection& cn, long lProcedureID);
};

// Procedures of a file.
class clsProcedures : public store::RecordCollection<clsProc> {
public:
    void SetupProcedures(db::Connection& cn, long lFileStructureID);
};

// Redirects of a file.
class clsRedirects : public store::RecordCollection<clsRedir> {
public:
    void SetupRedirects(db::Connection& cn, long lFileStructureID);
};

// Links of a file.
class clsHRefs : public store::RecordCollection<clsHref> {
public:
    void SetupHREFs(db::Connection& cn, long lFileStructureID);
};

// Forms of a file.
class clsPosts : public store::RecordCollection<clsPost> {
public:
    void SetupPosts(db::Connection& cn, long lFileStructureID);
};

// Tables of a database file of the site, without the engine's own "MSys"
// tables.
class clsTables : public store::RecordCollection<clsTable> {
public:
    void SetupTables(db::Connection& cn, long lFileStructureID);
};

// Fields of a table.
class clsFields : public store::RecordCollection<clsField> {
public:
    void SetupFields(db::Connection& cn, long lTableID);
};

// Include directives of a file, each with the included file's name, folder
// and short description (one more query per directive).
class clsIncludeFiles : public store::RecordCollection<clsIncludeFile> {
public:
    void SetupIncludeFiles(db::Connection& cn, long lFileStructureID);
};
