// SQLite files on a site, opened read-only and immutable. Declared column types are turned
// into the ADO numbers the provider would have given for the like Access type.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/scanner/dbfiles/dbfileschema.h"
#include "platform/core/error.h"

namespace dbfiles {

namespace {

using zv::err::kNotADatabase;
using zv::err::kUnspecified;

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool Has(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

// "VARCHAR(40)" -> 40; no size -> none.
std::optional<long> DeclaredSize(const std::string& decl) {
    auto open = decl.find('(');
    if (open == std::string::npos) return std::nullopt;
    char* end = nullptr;
    long n = std::strtol(decl.c_str() + open + 1, &end, 10);
    if (end == decl.c_str() + open + 1 || n < 0) return std::nullopt;
    return n;
}

// Follows SQLite's own affinity rules, then refines the common names.
ColumnInfo ColumnOf(const std::string& name, const std::string& declared) {
    ColumnInfo c;
    c.name = name;
    const std::string d = Upper(declared);
    if (Has(d, "INT")) {
        if (Has(d, "BIGINT") || Has(d, "INT8"))
            c.adoType = 20;
        else if (Has(d, "SMALLINT") || Has(d, "INT2"))
            c.adoType = 2;
        else if (Has(d, "TINYINT"))
            c.adoType = 16;
        else
            c.adoType = 3;
    } else if (Has(d, "CHAR") || Has(d, "CLOB") || Has(d, "TEXT")) {
        c.adoType = 130;
        c.charLength = DeclaredSize(d).value_or(0);
    } else if (d.empty()) {
        c.adoType = 12;  // no declared type: any value
    } else if (Has(d, "BLOB")) {
        c.adoType = 205;
    } else if (Has(d, "REAL") || Has(d, "FLOA") || Has(d, "DOUB")) {
        c.adoType = 5;
    } else if (Has(d, "DATE") || Has(d, "TIME")) {
        c.adoType = 7;
    } else if (Has(d, "BOOL")) {
        c.adoType = 11;
    } else if (Has(d, "DEC")) {
        c.adoType = 14;
    } else {
        c.adoType = 131;  // numeric affinity
    }
    return c;
}

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close_v2(h); }
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

std::string Text(sqlite3_stmt* s, int i) {
    auto* p = sqlite3_column_text(s, i);
    return p ? reinterpret_cast<const char*>(p) : "";
}

// "file:" URI of a path with every byte that could be read as URI syntax
// escaped, and immutable=1.
std::string ImmutableUri(const std::string& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

class SQLiteReader : public IDatabaseFileReader {
public:
    Schema ReadSchema(const std::string& path) override {
        Db db;
        // Immutable read-only access: no lock is taken, so a writer holding
        // the file busy cannot hold the scan up, and nothing is ever written
        // beside the file (no -wal, -shm or journal), also in a read-only
        // folder. A file in WAL mode is read as its main file stands.
        int rc = sqlite3_open_v2(ImmutableUri(path).c_str(), &db.h,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) Raise(db.h, rc, path);
        Stmt tables;
        rc = sqlite3_prepare_v2(
            db.h, "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') ORDER BY rowid", -1,
            &tables.s, nullptr);
        if (rc != SQLITE_OK) Raise(db.h, rc, path);
        Schema schema;
        while ((rc = sqlite3_step(tables.s)) == SQLITE_ROW) {
            TableInfo t;
            t.name = Text(tables.s, 0);
            const std::string kind = Text(tables.s, 1);
            if (Upper(t.name).rfind("SQLITE_", 0) == 0)
                t.type = "SYSTEM TABLE";
            else
                t.type = kind == "view" ? "VIEW" : "TABLE";
            schema.tables.push_back(std::move(t));
        }
        if (rc != SQLITE_DONE) Raise(db.h, rc, path);
        for (auto& t : schema.tables) {
            if (t.type == "SYSTEM TABLE") continue;
            Stmt cols;
            if (sqlite3_prepare_v2(db.h, "SELECT name, type FROM pragma_table_info(?)", -1, &cols.s,
                                   nullptr) != SQLITE_OK)
                continue;
            sqlite3_bind_text(cols.s, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
            // A table whose columns cannot be listed (a view over a missing
            // table, a virtual table of an absent module) keeps no columns.
            std::vector<ColumnInfo> list;
            while ((rc = sqlite3_step(cols.s)) == SQLITE_ROW)
                list.push_back(ColumnOf(Text(cols.s, 0), Text(cols.s, 1)));
            if (rc == SQLITE_DONE) t.columns = std::move(list);
        }
        return schema;
    }

private:
    [[noreturn]] static void Raise(sqlite3* h, int rc, const std::string& path) {
        const int primary = rc & 0xff;
        std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
        long number = (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? kNotADatabase : kUnspecified;
        throw zv::Error(number, "Cannot read '" + path + "': " + msg, "dbfiles");
    }
};

}  // namespace

std::unique_ptr<IDatabaseFileReader> MakeSQLiteReader() {
    return std::make_unique<SQLiteReader>();
}

}  // namespace dbfiles
