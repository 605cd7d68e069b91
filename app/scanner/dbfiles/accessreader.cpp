// Access files through mdbtools' libmdb, opened read-only. The Jet OLE DB
// provider's schema lists are reproduced as far as the file itself tells
// them: tables with each column's ADO type number and, for text, its length
// in characters, and linked tables without columns (those live in the other
// file). Saved queries are not listed: their columns would only be known by
// running them.
// glib first: mdbtools.h would pull it in inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include <cstring>

#include "app/scanner/dbfiles/dbfileschema.h"
#include "platform/core/error.h"

namespace dbfiles {

namespace {

using zv::err::kNotADatabase;
using zv::err::kUnspecified;

// ADO type numbers as the Jet provider reports the Access column types.
int AdoTypeOf(int mdbType) {
    switch (mdbType) {
        case MDB_BOOL:
            return 11;  // adBoolean
        case MDB_BYTE:
            return 17;  // adUnsignedTinyInt
        case MDB_INT:
            return 2;  // adSmallInt
        case MDB_LONGINT:
            return 3;  // adInteger
        case MDB_MONEY:
            return 6;  // adCurrency
        case MDB_FLOAT:
            return 4;  // adSingle
        case MDB_DOUBLE:
            return 5;  // adDouble
        case MDB_DATETIME:
            return 7;  // adDate
        case MDB_BINARY:
            return 128;  // adBinary
        case MDB_TEXT:
            return 130;  // adWChar
        case MDB_OLE:
            return 128;  // adBinary, without a length
        case MDB_MEMO:
            return 130;  // adWChar, without a length
        case MDB_REPID:
            return 72;  // adGUID
        case MDB_NUMERIC:
            return 131;  // adNumeric
        default:
            return 13;  // attachments and multi-value fields
    }
}

struct Handle {
    MdbHandle* mdb = nullptr;
    ~Handle() {
        if (mdb) mdb_close(mdb);
    }
};

bool IsSystemName(const char* name) {
    return std::strncmp(name, "MSys", 4) == 0;
}

class AccessReader : public IDatabaseFileReader {
public:
    Schema ReadSchema(const std::string& path) override {
        Handle h;
        h.mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
        if (!h.mdb)
            throw zv::Error(kNotADatabase, "Cannot open '" + path + "' as an Access database.", "dbfiles");
        MdbHandle* mdb = h.mdb;
        // A database password: the engine would not open the file without it.
        bool hasPassword = false;
        for (char c : mdb->f->db_passwd) hasPassword = hasPassword || c != 0;
        if (hasPassword)
            throw zv::Error(kUnspecified, "'" + path + "' is protected by a database password.", "dbfiles");
        if (!mdb_read_catalog(mdb, MDB_ANY))
            throw zv::Error(kUnspecified, "The catalogue of '" + path + "' cannot be read.", "dbfiles");
        const bool textInBytes = mdb->f->jet_version != MDB_VER_JET3;  // UCS-2 from Jet 4 on
        Schema s;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (!entry) continue;
            TableInfo t;
            t.name = entry->object_name;
            switch (entry->object_type) {
                case MDB_TABLE:
                    t.type = (mdb_is_system_table(entry) || IsSystemName(entry->object_name)) ? "SYSTEM TABLE"
                                                                                              : "TABLE";
                    break;
                case MDB_LINKED_TABLE:
                    t.type = "LINK";
                    break;
                case MDB_SYSTEM_TABLE:
                    t.type = "SYSTEM TABLE";
                    break;
                default:
                    continue;  // forms, reports, queries, modules ...
            }
            if (t.type == "TABLE") ReadColumns(entry, textInBytes, t);
            s.tables.push_back(std::move(t));
        }
        return s;
    }

private:
    static void ReadColumns(MdbCatalogEntry* entry, bool textInBytes, TableInfo& t) {
        MdbTableDef* table = mdb_read_table(entry);
        if (!table) return;  // the table stays, without columns
        if (mdb_read_columns(table) && table->columns) {
            for (unsigned j = 0; j < table->columns->len; ++j) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, j));
                if (!col) continue;
                ColumnInfo c;
                c.name = col->name;
                c.adoType = AdoTypeOf(col->col_type);
                if (col->col_type == MDB_TEXT)
                    c.charLength = textInBytes ? col->col_size / 2 : col->col_size;
                else if (col->col_type == MDB_BINARY)
                    c.charLength = col->col_size;
                t.columns.push_back(std::move(c));
            }
        }
        mdb_free_tabledef(table);
    }
};

}  // namespace

std::unique_ptr<IDatabaseFileReader> MakeAccessReader() {
    return std::make_unique<AccessReader>();
}

}  // namespace dbfiles
