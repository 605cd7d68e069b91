#pragma once
// Reads the tables and columns of a database file found on a site, read-only.
// Access files (.mdb, .accdb) go through mdbtools' libmdb, SQLite files through
// SQLite; the file's header chooses. Column types are reported as ADO type
// numbers, the form the project database stores them by.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbfiles {

struct ColumnInfo {
    std::string name;
    int adoType = 0;                 // ADO DataTypeEnum number
    std::optional<long> charLength;  // maximum length in characters, when the type has one
};

struct TableInfo {
    std::string name;
    // "TABLE", "VIEW", "LINK", "SYSTEM TABLE" or "ACCESS TABLE", as a schema
    // provider lists them.
    std::string type;
    std::vector<ColumnInfo> columns;
};

struct Schema {
    std::vector<TableInfo> tables;
};

enum class FileKind { Unknown, Access, SQLite };

// The kind of database by the file's first bytes; Unknown for anything else
// (including a file that cannot be read).
FileKind DetectFileKind(const std::string& path);

// One reader per kind of file. ReadSchema throws zv::Error when the file
// cannot be opened or its catalogue cannot be read.
class IDatabaseFileReader {
public:
    virtual ~IDatabaseFileReader() = default;
    virtual Schema ReadSchema(const std::string& path) = 0;
};

std::unique_ptr<IDatabaseFileReader> MakeAccessReader();
std::unique_ptr<IDatabaseFileReader> MakeSQLiteReader();

// Runs a reader in a child process, so that a damaged file that crashes or
// hangs the reader costs only the child: the schema comes back over a pipe,
// and a child that takes longer than timeoutMs is killed. Throws zv::Error
// when the child fails, dies or times out. While it waits, `idle` (when
// given) is called about ten times a second, so a window can repaint.
Schema ReadSchemaIsolated(IDatabaseFileReader& reader, const std::string& path, int timeoutMs,
                          const std::function<void()>& idle = {});

// The whole read of a site's database file: chooses the reader by the
// header (Access files in a child process), throws zv::Error for a file of
// no known kind (3343) and for every failure of the reader.
Schema ReadDatabaseFileSchema(const std::string& path, int timeoutMs = 30000,
                              const std::function<void()>& idle = {});

// The name stored for a column type: ADO type number to "Long", "Text" ...;
// a wide-character column (130) is "Memo/Blob" when its size is 0.
std::string FieldTypeName(int adoType, long size);

// Serialised form of a schema, as the child sends it.
std::string EncodeSchema(const Schema& s);
Schema DecodeSchema(const std::string& bytes);  // throws zv::Error on a malformed stream

}  // namespace dbfiles
