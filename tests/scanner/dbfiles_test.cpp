// The readers of database files found on a site, and the pass that turns
// their tables and columns into elements.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>
#include <csignal>

#include <filesystem>
#include <map>
#include <thread>

#include "app/scanner/databases.h"
#include "app/scanner/dbfiles/dbfileschema.h"
#include "platform/core/error.h"
#include "tests/scanner/projectfixture.h"

namespace {

using dbfiles::Schema;

// Returns a pointer into s.tables for the first table whose name matches exactly, or nullptr when
// none does. The pointer stays valid only while s lives and its tables are not changed.
const dbfiles::TableInfo* Find(const Schema& s, const std::string& name) {
    for (const auto& t : s.tables)
        if (t.name == name) return &t;
    return nullptr;
}

// One column in the form the tests compare: its name, the type name FieldTypeName gives it, and
// the size that went into that name.
struct Col {
    std::string name, type;
    long size;
};
// A column without charLength counts as size 0, and that same 0 is what FieldTypeName receives. So
// {"IDCol", "Long", 0} means the reader gave IDCol no length at all.
std::vector<Col> Columns(const dbfiles::TableInfo& t) {
    std::vector<Col> out;
    for (const auto& c : t.columns) {
        long size = c.charLength.value_or(0);
        out.push_back({c.name, dbfiles::FieldTypeName(c.adoType, size), size});
    }
    return out;
}
// EXPECT_EQ needs this to compare a Col or a vector of them. All three fields must match.
bool operator==(const Col& a, const Col& b) {
    return a.name == b.name && a.type == b.type && a.size == b.size;
}
// Lets gtest print a Col that does not match as name:type:size, for example ShortTextCol:Text:255.
std::ostream& operator<<(std::ostream& o, const Col& c) {
    return o << c.name << ":" << c.type << ":" << c.size;
}

// Copies a file from the test data into the temporary folder and returns the path of the copy, so
// each reader works on its own copy.
std::string Fixture(zvtest::TempDir& dir, const std::string& name) {
    return dir.Write(name, zvtest::ReadFile(zvtest::TestDataFile(name)));
}

// Builds a small SQLite file with one column of each declared type the mapping tests check, a view
// over that table, and a table whose name holds a quote and whose only column name has spaces
// round it. ASSERT_ in a void helper only leaves the helper, so the caller goes on after a
// failure.
void MakeSQLite(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The AUTOINCREMENT key makes SQLite keep a sqlite_sequence table, which the readers must list
    // as a system table. The single insert puts a row in it.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40), notes TEXT, "
                  "height REAL, photo BLOB, born DATE, active BOOLEAN, misc);"
                  "CREATE VIEW tall AS SELECT name FROM people WHERE height > 2;"
                  "CREATE TABLE \"it's\" (\" padded \" TEXT(10));"
                  "INSERT INTO people (name) VALUES ('x');",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed here so that no connection of the test still holds the file when a reader opens it.
    sqlite3_close(db);
}

// The file's kind comes from its bytes. Every table whose name starts with "MSys" must be typed as
// a system table, not a user one.
TEST(DatabaseFileReaders, AccessFileOfJet4) {
    zvtest::TempDir dir;
    const std::string path = Fixture(dir, "DateTestDatabase.mdb");
    EXPECT_EQ(dbfiles::DetectFileKind(path), dbfiles::FileKind::Access);
    const Schema s = dbfiles::ReadDatabaseFileSchema(path);
    const auto* t = Find(s, "DateTest");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, "TABLE");
    // Only the short text column carries a length. The others have none and show size 0.
    EXPECT_EQ(Columns(*t), (std::vector<Col>{{"IDCol", "Long", 0},
                                             {"DateTimeCol", "Date", 0},
                                             {"DateCol", "Date", 0},
                                             {"TimeCol", "Date", 0},
                                             {"LongTextCol", "Memo/Blob", 0},
                                             {"ShortTextCol", "Text", 255}}));
    for (const auto& table : s.tables)
        if (table.name.rfind("MSys", 0) == 0) {
            EXPECT_EQ(table.type, "SYSTEM TABLE") << table.name;
        }
}

// Exactly one table of this file is typed TABLE. Its columns are then checked by position.
TEST(DatabaseFileReaders, AccessFileOfAce) {
    zvtest::TempDir dir;
    const std::string path = Fixture(dir, "ASampleDatabase.accdb");
    const Schema s = dbfiles::ReadDatabaseFileSchema(path);
    std::vector<std::string> user;
    for (const auto& t : s.tables)
        if (t.type == "TABLE") user.push_back(t.name);
    EXPECT_EQ(user, std::vector<std::string>{"Asset Items"});
    auto cols = Columns(*Find(s, "Asset Items"));
    // The table has 13 columns, of which those at 0, 7, 8 and 12 are compared.
    ASSERT_EQ(cols.size(), 13u);
    EXPECT_EQ(cols[0], (Col{"Asset No", "Text", 5}));  // characters, not bytes
    EXPECT_EQ(cols[7], (Col{"Acquired", "Date", 0}));
    EXPECT_EQ(cols[8], (Col{"Cost", "Currency", 0}));
    EXPECT_EQ(cols[12], (Col{"Comments", "Memo/Blob", 0}));
}

// The file ends in .mdb yet holds SQLite, so its kind must come from its content and not from its
// name.
TEST(DatabaseFileReaders, SQLiteFile) {
    zvtest::TempDir dir;
    const std::string path = dir.Path() + "data.mdb";
    MakeSQLite(path);
    EXPECT_EQ(dbfiles::DetectFileKind(path), dbfiles::FileKind::SQLite);
    const Schema s = dbfiles::ReadDatabaseFileSchema(path);
    ASSERT_NE(Find(s, "people"), nullptr);
    // sqlite_sequence exists because people has an AUTOINCREMENT key.
    EXPECT_EQ(Find(s, "sqlite_sequence")->type, "SYSTEM TABLE");
    EXPECT_EQ(Find(s, "tall")->type, "VIEW");
    // The view's one column takes its type and length from people.name, which is declared
    // VARCHAR(40).
    EXPECT_EQ(Columns(*Find(s, "tall")), (std::vector<Col>{{"name", "Text", 40}}));
    // Declared types map as follows: INTEGER to Long, VARCHAR(40) to Text with 40, TEXT to
    // Memo/Blob, REAL to Double, BLOB to Long Var Binary, DATE to Date, BOOLEAN to Unknown, and a
    // column with no type to Variant.
    EXPECT_EQ(Columns(*Find(s, "people")), (std::vector<Col>{{"id", "Long", 0},
                                                             {"name", "Text", 40},
                                                             {"notes", "Memo/Blob", 0},
                                                             {"height", "Double", 0},
                                                             {"photo", "Long Var Binary", 0},
                                                             {"born", "Date", 0},
                                                             {"active", "Unknown", 0},
                                                             {"misc", "Variant", 0}}));
}

// Each bad file must raise zv::Error carrying its expected number. A read that returns without
// throwing counts as a failure.
TEST(DatabaseFileReaders, DamagedAndForeignFilesAreRefused) {
    zvtest::TempDir dir;
    const std::string mdb = zvtest::TestDataFile("DateTestDatabase.mdb");
    struct Case {
        std::string name, bytes;
        long number;
    };
    // Plain text, an empty file, and a file of exactly 100 bytes that starts with the SQLite
    // header text and holds nothing valid after it all expect the same number.
    std::vector<Case> cases = {
        {"text.mdb", "just some text, not a database at all", 3343},
        {"empty.mdb", "", 3343},
        {"cut.db", std::string("SQLite format 3\0", 16) + std::string(84, '\x7f'), 3343},
    };
    // The two cases built from the real Access file expect a different number. One keeps only its
    // first 4096 bytes. The other keeps its full length but has every byte after the first 4096
    // set to zero.
    cases.push_back({"cut.mdb", zvtest::ReadFile(mdb).substr(0, 4096), -2147467259});
    std::string zeroed = zvtest::ReadFile(mdb);
    std::fill(zeroed.begin() + 4096, zeroed.end(), '\0');
    cases.push_back({"zeroed.mdb", zeroed, -2147467259});
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        try {
            // 10000 is the time limit handed to the reader, the same second argument the lock test
            // sets to 1500.
            dbfiles::ReadDatabaseFileSchema(path, 10000);
            ADD_FAILURE() << c.name << " was read";
        } catch (const zv::Error& e) {
            EXPECT_EQ(e.Number(), c.number) << c.name << ": " << e.Description();
        }
    }
    // A file that is gone, or a folder where one was, is refused by what it is.
    dir.Mkdir("folder.mdb");
    // A missing path and a folder give different numbers. They are also told apart by a fragment
    // of each description.
    const struct {
        const char* name;
        long number;
        const char* says;
    } gone[] = {{"missing.mdb", 3024, "Could not find or open file"},
                {"folder.mdb", 3343, "not a regular file"}};
    for (const auto& c : gone) {
        try {
            dbfiles::ReadDatabaseFileSchema(dir.Path() + c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const zv::Error& e) {
            EXPECT_EQ(e.Number(), c.number) << c.name << ": " << e.Description();
            EXPECT_NE(e.Description().find(c.says), std::string::npos) << e.Description();
        }
    }
}

// Readers that misbehave as a reader of a damaged file might.
struct CrashingReader : dbfiles::IDatabaseFileReader {
    Schema ReadSchema(const std::string&) override {
        // As the crash of a plain build: no handler of a sanitizer ends the
        // child in its own way first.
        std::signal(SIGSEGV, SIG_DFL);
        // With the default action restored, the raised signal ends the process that runs the
        // reader. Run in the test process itself, it would end the whole run.
        std::raise(SIGSEGV);
        // Never reached. It only satisfies the return type.
        return {};
    }
};
struct HangingReader : dbfiles::IDatabaseFileReader {
    Schema ReadSchema(const std::string&) override {
        // pause waits for a signal for ever, so only the time limit of ReadSchemaIsolated can end
        // this reader.
        for (;;) ::pause();
    }
};
struct GoodReader : dbfiles::IDatabaseFileReader {
    // The table is named after the path, so the result shows the path reached the reader and the
    // schema came back. The quote in "a'b", the length 12 and the absent length check that the
    // encoding between processes keeps each of them.
    Schema ReadSchema(const std::string& path) override {
        Schema s;
        s.tables.push_back({path, "TABLE", {{"a'b", 130, 12}, {"n", 3, std::nullopt}}});
        return s;
    }
};

TEST(DatabaseFileReaders, AReaderInItsChildCannotTakeTheProgramDown) {
    CrashingReader crash;
    try {
        // A crash in the child must come back as a zv::Error that mentions "signal", and the test
        // process must survive it.
        dbfiles::ReadSchemaIsolated(crash, "x.mdb", 10000);
        ADD_FAILURE() << "a crash was taken for a result";
    } catch (const zv::Error& e) {
        EXPECT_NE(e.Description().find("signal"), std::string::npos) << e.Description();
    }
    HangingReader hang;
    const auto start = std::chrono::steady_clock::now();
    int turns = 0;  // the window gets its turns while the child works
    // With a limit of 300 the hanging reader must be abandoned well within 5 seconds. The callback
    // must also have run at least twice while the child was working.
    EXPECT_THROW(dbfiles::ReadSchemaIsolated(hang, "x.mdb", 300, [&] { ++turns; }), zv::Error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GE(turns, 2);

    GoodReader good;
    const Schema s = dbfiles::ReadSchemaIsolated(good, "some.mdb", 10000);
    ASSERT_EQ(s.tables.size(), 1u);
    EXPECT_EQ(s.tables[0].name, "some.mdb");
    EXPECT_EQ(s.tables[0].columns[0].name, "a'b");
    EXPECT_EQ(s.tables[0].columns[0].charLength, 12);
    EXPECT_FALSE(s.tables[0].columns[1].charLength.has_value());
    // The first 20 bytes of an encoded schema are not a whole schema, so decoding them must throw
    // rather than give a partial result.
    EXPECT_THROW(dbfiles::DecodeSchema(dbfiles::EncodeSchema(s).substr(0, 20)), zv::Error);
}

// Tests of the database pass on a site set up through the scan fixture's folder, connection, log
// and message recorder.
class AnalyzeDatabasesTest : public zvtest::ScanTest {
protected:
    // 4096 * 18 = 73728 bytes, the length the Access file is cut to in
    // TablesWhoseColumnsCannotBeReadAreLogged.
    static constexpr std::size_t kCutAt = 4096 * 18;
};

TEST_F(AnalyzeDatabasesTest, EveryReadableFileGivesItsTablesAndADamagedOneIsLogged) {
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    site_.Write("broken.mdb", "not a database");
    const long broken = AddRow(site, root, 1, "", "broken.mdb", false, 14, "MDB");
    MakeSQLite(site_.Path() + "data.sqlite");
    const long lite = AddRow(site, root, 1, "", "data.sqlite", false, 1, "SQLITE");
    Fixture(site_, "DateTestDatabase.mdb");
    const long access = AddRow(site, root, 1, "", "DateTestDatabase.mdb", false, 1, "MDB");
    MakeSQLite(site_.Path() + "skipped.db");
    AddRow(site, root, 1, "", "skipped.db", false, 1, "DB");  // its type is not 4
    // MDB and SQLITE are analysed as type 4 and DB as type 0. So skipped.db, although it is a
    // valid SQLite file, is not read.
    cn_.Execute(
        "INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (?1, 'MDB', 4), (?1, 'SQLITE', 4), (?1, "
        "'DB', 0)",
        {site});

    // The pass still returns true although broken.mdb fails. That failure goes only to the log,
    // with no message box.
    ASSERT_TRUE(modFileAnalysis::AnalyzeDatabases(cn_, site));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Databasetables WHERE tblFileStructureID=?", {broken}), 0);
    EXPECT_NE(Log().find("broken.mdb"), std::string::npos);
    EXPECT_TRUE(messages_.messages.empty());  // logged only
    // Tables appear in PKID order as the reader listed them. The system table sqlite_sequence is
    // not stored.
    EXPECT_EQ(Column("SELECT TableName FROM Databasetables WHERE tblFileStructureID=? ORDER BY PKID", {lite}),
              (std::vector<std::string>{"people", "tall", "it's"}));
    // The column declared as " padded " is stored trimmed, as "padded".
    EXPECT_EQ(
        Column("SELECT FieldName FROM DatabaseFields f JOIN Databasetables t ON t.PKID=f.tblDatabaseTablesID "
               "WHERE t.TableName=?",
               {"it's"}),
        std::vector<std::string>{"padded"});
    EXPECT_EQ(Column("SELECT f.FieldName || ':' || f.FieldType || ':' || f.FieldSize FROM DatabaseFields f "
                     "JOIN Databasetables t ON t.PKID=f.tblDatabaseTablesID WHERE t.TableName='people' ORDER "
                     "BY f.PKID"),
              (std::vector<std::string>{"id:Long:0", "name:Text:40", "notes:Memo/Blob:0", "height:Double:0",
                                        "photo:Long Var Binary:0", "born:Date:0", "active:Unknown:0",
                                        "misc:Variant:0"}));
    // 16 fields: 8 from people, 1 from tall, 1 from it's and 6 from DateTest.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM DatabaseFields WHERE SiteID=?", {site}), 16);
    EXPECT_EQ(Column("SELECT TableName FROM Databasetables WHERE tblFileStructureID=?", {access}),
              std::vector<std::string>{"DateTest"});
    // 4 tables: people, tall, it's and DateTest. No system table from either file is stored.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Databasetables WHERE SiteID=?", {site}), 4);
}

}  // namespace

namespace {

// Names and bytes of every entry of a folder, to show it unchanged.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Entries that are not regular files are recorded as "<other>" without being read, so a named
    // pipe in the folder is never opened.
    std::map<std::string, std::string> out;
    // Only the folder's own entries are listed; subfolders are not entered.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out[e.path().filename().string()] =
            e.is_regular_file() ? zvtest::ReadFile(e.path().string()) : "<other>";
    return out;
}

}  // namespace

// Reading a site's database must neither wait on another connection's lock nor create or change
// any file beside it.
TEST(DatabaseFileReaders, SiteFilesAreReadWithoutWritingBesideThemOrWaiting) {
    zvtest::TempDir dir;
    // A file in WAL mode with its last rows still in the -wal file, whose
    // writer holds it busy (an open write transaction) while it is read.
    const std::string wal = dir.Path() + "live.sqlite";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(wal.c_str(), &writer), SQLITE_OK);
    // The checkpoint moves the table into the main file. BEGIN IMMEDIATE and the insert then leave
    // a write transaction open on this connection until the rollback at the end.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; CREATE TABLE t (a INTEGER, b TEXT(9));"
                           "PRAGMA wal_checkpoint(TRUNCATE); BEGIN IMMEDIATE; INSERT INTO t VALUES (1, 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A plain file whose writer holds an exclusive lock.
    const std::string busy = dir.Path() + "busy.db";
    MakeSQLite(busy);
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(busy.c_str(), &locker), SQLITE_OK);
    // BEGIN EXCLUSIVE with a write keeps other connections locked out of the file until the
    // rollback at the end.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE; INSERT INTO people (name) VALUES ('y');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // A named pipe where a database file was: opening it to read would wait
    // for a writer for ever.
    ASSERT_EQ(::mkfifo((dir.Path() + "pipe.mdb").c_str(), 0600), 0);

    // Taken after all three obstacles are in place, so the final comparison sees only what the
    // reads did.
    const auto before = Snapshot(dir.Path());
    // A time limit far below a lock wait: a reader that waited would fail.
    const Schema live = dbfiles::ReadDatabaseFileSchema(wal, 1500);
    ASSERT_NE(Find(live, "t"), nullptr);
    // Only the schema is compared, so the uncommitted row makes no difference. b's length 9 comes
    // from TEXT(9).
    EXPECT_EQ(Columns(*Find(live, "t")), (std::vector<Col>{{"a", "Long", 0}, {"b", "Text", 9}}));
    const Schema held = dbfiles::ReadDatabaseFileSchema(busy, 1500);
    ASSERT_NE(Find(held, "people"), nullptr);
    // The exclusive lock does not stop the schema being read: all 8 columns of people are there.
    EXPECT_EQ(Find(held, "people")->columns.size(), 8u);
    // A pipe's kind is Unknown, and the reader refuses it for not being a regular file.
    EXPECT_EQ(dbfiles::DetectFileKind(dir.Path() + "pipe.mdb"), dbfiles::FileKind::Unknown);
    try {
        dbfiles::ReadDatabaseFileSchema(dir.Path() + "pipe.mdb", 1500);
        ADD_FAILURE() << "a pipe was read";
    } catch (const zv::Error& e) {
        EXPECT_EQ(e.Number(), 3343);
        EXPECT_NE(e.Description().find("not a regular file"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Snapshot(dir.Path()), before);  // no -shm, no new -wal, no journal, not a byte changed
    // The rollbacks and closes come only after the last snapshot, so both locks were held through
    // every read.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
}

// The cut file still lists DateTest but cannot give its columns. The table row is kept, no field
// is written, and the failure is logged by table name.
TEST_F(AnalyzeDatabasesTest, TablesWhoseColumnsCannotBeReadAreLogged) {
    const std::string mdb = zvtest::TestDataFile("DateTestDatabase.mdb");
    const long site = AddSite();
    const long root = AddRow(site, 0, 0, "", "p", true);
    // Cut where the catalogue survives and the table's own pages do not.
    site_.Write("cut.mdb", zvtest::ReadFile(mdb).substr(0, kCutAt));
    const long cut = AddRow(site, root, 1, "", "cut.mdb", false, 1, "MDB");
    cn_.Execute("INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) VALUES (?, 'MDB', 4)", {site});
    ASSERT_TRUE(modFileAnalysis::AnalyzeDatabases(cn_, site));
    EXPECT_EQ(Column("SELECT TableName FROM Databasetables WHERE tblFileStructureID=?", {cut}),
              std::vector<std::string>{"DateTest"});
    EXPECT_EQ(Scalar("SELECT Count(*) FROM DatabaseFields WHERE SiteID=?", {site}), 0);
    EXPECT_NE(Log().find("The columns of the table \"DateTest\" could not be read"), std::string::npos)
        << Log();
}
