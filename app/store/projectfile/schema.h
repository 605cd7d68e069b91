#pragma once
// The project database's tables and columns, in creation order, and the SQL
// that creates them on SQLite.
#include <string>
#include <vector>

namespace store {

enum class ColumnType { Long, Integer, Double, Bit, Text };

struct ColumnDef {
    const char* name;
    ColumnType type;
    int size;                          // characters for a sized text; 0 for a long text or a number
    bool checkSize;                    // enforce the size: callers rely on the refusal of a longer value
    const char* defaultSql = nullptr;  // the value a row gets when an insert leaves the column out
};

struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;  // after PKID
};

// The fifteen tables in creation order.
const std::vector<TableDef>& ProjectTables();
const TableDef* FindTable(const std::string& name);

// An index of the project database. The element tables are read by their
// parent's key (pages, documentation runs), by scan (every per-scan pass and
// the removal of a scan) and the extensions by scan and name.
struct IndexDef {
    const char* name;
    const char* table;
    const char* columns;  // "[A], [B]"
};

// Every index a project file holds, created with its tables and added to
// older files when they are opened.
const std::vector<IndexDef>& ProjectIndexes();
// " INDEXED BY [name]" of the project's index of `table` (its rows by their
// holder's key: their keys read apart from the table's own pages); "" for a
// table without one.
std::string IndexedBy(const char* table);

// Indexes earlier runs added to project files under names of their own:
// copies of the project's, or one that slows the scan (it begins with the
// scan, see schema.cpp). Opening a file drops them.
const std::vector<const char*>& RetiredIndexes();

// "CREATE INDEX IF NOT EXISTS name ON [Table] (columns)".
std::string CreateIndexSql(const IndexDef& index);

// "CREATE TABLE Name ([PKID] INTEGER PRIMARY KEY AUTOINCREMENT, ...)": keys
// are never reused, as earlier project files' counters never were; text
// compares without regard to case.
std::string CreateTableSql(const TableDef& table);

}  // namespace store
