#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/db/db.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"

namespace {

using db::Connection;
using db::Value;

// A small database file with one table, made through SQLite itself.
std::string MakeDb(const zvtest::TempDir& dir, const std::string& name = "t.db") {
    std::string path = dir.Write(name, "");
    ::unlink(path.c_str());
    // An empty file is refused, so create the file through a real header.
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_exec(raw,
                 "CREATE TABLE [Items] ([PKID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                 "[Name] TEXT COLLATE NOCASE CHECK (length([Name]) <= 10), [Note] TEXT, "
                 "[Flag] INTEGER, [Size] DOUBLE)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return path;
}

long ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const zv::Error& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace

// Connection strings are read for their Data Source, also when the path holds
// a ";" (which a naive split at ";" would cut).
TEST(DbConnectionString, DataSourceTable) {
    struct Case {
        std::string cs, path;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b/Qmark.qmk;Persist Security Info=False",
         "/a/b/Qmark.qmk"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a;b/Qmark.qmk;Persist Security Info=False",
         "/a;b/Qmark.qmk"},
        {"data source=/x y/Qmark.qmk", "/x y/Qmark.qmk"},
        {"Data Source=\"/q;uoted/f.db\";Mode=Read", "/q;uoted/f.db"},
        {"Provider=x", ""},
        // Folder names that read like settings stay in the path.
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a;Mode=Read/Qmark.qmk;Persist Security Info=False",
         "/d/a;Mode=Read/Qmark.qmk"},
        {"Provider=P;Data Source=/d/x;Provider=y;Persist Security Info=z/Qmark.qmk;Persist Security "
         "Info=False;Mode=Read",
         "/d/x;Provider=y;Persist Security Info=z/Qmark.qmk"},
        {"Data Source=/d/m;mode=read;", "/d/m"},
    };
    for (const auto& c : cases) EXPECT_EQ(db::DataSourceOf(c.cs), c.path) << c.cs;
}

TEST(DbConnection, FailureNumbersTable) {
    zvtest::TempDir dir;
    std::string good = MakeDb(dir);
    std::string text = dir.Write("notes.txt", "this is not a database, just some text......");
    std::string empty = dir.Write("empty.qmk", "");
    std::string damaged =
        dir.Write("damaged.qmk", std::string("SQLite format 3\0", 16) + std::string(200, 'x'));

    struct Case {
        const char* what;
        std::function<void()> f;
        long number;
    } cases[] = {
        {"missing file",
         [&] {
             Connection c;
             c.OpenFile(dir.Path() + "nope.qmk");
         },
         zv::err::kCouldNotFindFile},
        {"folder",
         [&] {
             Connection c;
             c.OpenFile(dir.Path());
         },
         zv::err::kCouldNotFindFile},
        {"text file",
         [&] {
             Connection c;
             c.OpenFile(text);
         },
         zv::err::kNotADatabase},
        {"empty file",
         [&] {
             Connection c;
             c.OpenFile(empty);
         },
         zv::err::kNotADatabase},
        {"damaged file",
         [&] {
             Connection c;
             c.OpenFile(damaged);
         },
         zv::err::kNotADatabase},
        {"no such column",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("SELECT [Nope] FROM Items");
         },
         zv::err::kNoSuchColumn},
        {"unknown field",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("INSERT INTO Items (Name) VALUES ('a')");
             auto rs = c.OpenRecordset("SELECT * FROM Items");
             rs.Field("Nope");
         },
         zv::err::kNoSuchColumn},
        {"no such table",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("SELECT * FROM Nope");
         },
         zv::err::kNoSuchTable},
        {"table exists",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("CREATE TABLE items (x INTEGER)");
         },
         zv::err::kTableExists},
        {"index exists",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("CREATE INDEX IDX_A ON Items (Name)");
             c.Execute("CREATE INDEX IDX_A ON Items (Note)");
         },
         zv::err::kObjectExists},
        {"column exists",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("ALTER TABLE Items ADD COLUMN [name] TEXT");
         },
         zv::err::kObjectExists},
        {"too long",
         [&] {
             Connection c;
             c.OpenFile(good);
             c.Execute("INSERT INTO Items (Name) VALUES (?)", {"12345678901"});
         },
         zv::err::kFieldTooSmall},
        {"read-only",
         [&] {
             Connection c;
             c.Open("Data Source=" + good + ";Mode=Read");
             c.Execute("INSERT INTO Items (Name) VALUES ('a')");
         },
         zv::err::kReadOnly},
        {"closed",
         [&] {
             Connection c;
             c.Execute("SELECT 1");
         },
         zv::err::kClosed},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.f), c.number) << c.what;

    // Opening never creates the missing file.
    EXPECT_NE(::access((dir.Path() + "nope.qmk").c_str(), F_OK), 0);
}

// A file another connection keeps locked is waited for as long as the busy
// wait; beyond it, the statement fails as a busy file (its own number, in
// words naming the file and the wait, SQLite's words kept), counted for the
// runs, never as a damaged file.
TEST(DbConnection, AFileAnotherWriterKeepsLockedIsWaitedForThenToldAsBusy) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir);
    Connection a, b;
    a.OpenFile(path);
    b.OpenFile(path);
    db::SetBusyWaitMs(150);
    a.BeginTrans();
    a.Execute("INSERT INTO Items (Name) VALUES ('a')");
    const unsigned long before = db::BusyFailures();
    try {
        b.Execute("INSERT INTO Items (Name) VALUES ('b')");
        ADD_FAILURE() << "not refused";
    } catch (const zv::Error& e) {
        EXPECT_EQ(e.Number(), zv::err::kFileInUse);
        EXPECT_TRUE(zv::IsFileInUse(e));
        EXPECT_NE(e.Description().find("another program is writing the project file '" + path +
                                       "' and kept it locked for longer than this program waits (150 ms)"),
                  std::string::npos)
            << e.Description();
        EXPECT_NE(e.Description().find("(database is locked)"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(db::BusyFailures(), before + 1);
    // Held for less than the wait: the statement waits and is done.
    db::SetBusyWaitMs(20000);
    std::thread commit([&a] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        a.CommitTrans();
    });
    EXPECT_EQ(b.Execute("INSERT INTO Items (Name) VALUES ('b')"), 1);
    commit.join();
    EXPECT_EQ(db::BusyFailures(), before + 1);
    db::SetBusyWaitMs(db::kDefaultBusyWaitMs);
}

namespace {

// A thread's pump that records what it is told, and acts at its first call.
struct RecordingPump : db::BusyWaitPump {
    std::function<void()> atFirst;
    int waiting = 0, over = 0, waitedOut = 0;
    std::string file;
    long lastWaitedMs = -1;
    void Waiting(const std::string& sFile, long waitedMs) override {
        file = sFile;
        lastWaitedMs = waitedMs;
        if (waiting++ == 0 && atFirst) atFirst();
    }
    void WaitOver() override { ++over; }
    void WaitedItOut() override { ++waitedOut; }
};

long long MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

}  // namespace

// While a statement waits for a file another connection holds, the thread's
// pump is called again and again (the window runs its events there) and
// told when the wait is over; a stop ends the wait at once and holds for the
// statements after it until resumed, told in words of its own; meanwhile no
// other statement may run on the connection that waits (the engine is in the
// middle of one); a thread that waits for other threads is shown their wait.
TEST(DbBusyWaits, APumpSeesTheWaitAndAStopEndsItAtOnce) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir);
    Connection holder, b;
    holder.OpenFile(path);
    b.OpenFile(path);
    holder.BeginTrans();
    holder.Execute("INSERT INTO Items (Name) VALUES ('a')");
    db::SetBusyWaitMs(600000);

    // Stopped from the pump: the statement fails at once, as stopped.
    {
        RecordingPump pump;
        long reentered = 0;
        pump.atFirst = [&] {
            reentered = ErrorOf([&] { b.OpenRecordset("SELECT 1"); });
            db::StopBusyWaits();
        };
        db::ScopedBusyWaitPump scoped(pump);
        const auto start = std::chrono::steady_clock::now();
        try {
            b.Execute("INSERT INTO Items (Name) VALUES ('b')");
            ADD_FAILURE() << "not refused";
        } catch (const zv::Error& e) {
            EXPECT_EQ(e.Number(), zv::err::kFileInUse);
            EXPECT_NE(e.Description().find("another program is writing the project file '" + path +
                                           "' and kept it locked; waiting for it was stopped"),
                      std::string::npos)
                << e.Description();
        }
        EXPECT_LT(MsSince(start), 60000);
        // Refused, and not told as another program's lock.
        EXPECT_EQ(reentered, zv::err::kUnspecified);
        EXPECT_EQ(pump.file, path);
        EXPECT_EQ(pump.over, 1);
        EXPECT_EQ(pump.waitedOut, 0);
        // The stop holds for what follows, without waiting, until resumed.
        EXPECT_TRUE(db::BusyWaitsStopped());
        EXPECT_EQ(ErrorOf([&] { b.Execute("INSERT INTO Items (Name) VALUES ('c')"); }), zv::err::kFileInUse);
        EXPECT_EQ(pump.waiting, 1);
        db::ResumeBusyWaits();
    }

    // A wait that runs out is told so, in the words of its time.
    {
        RecordingPump pump;
        db::ScopedBusyWaitPump scoped(pump);
        db::SetBusyWaitMs(200);
        try {
            b.Execute("INSERT INTO Items (Name) VALUES ('b')");
            ADD_FAILURE() << "not refused";
        } catch (const zv::Error& e) {
            EXPECT_NE(e.Description().find("for longer than this program waits (200 ms)"), std::string::npos)
                << e.Description();
        }
        EXPECT_GE(pump.waiting, 1);
        EXPECT_EQ(pump.waitedOut, 1);
        EXPECT_EQ(pump.over, 1);
    }

    // Another thread's wait, shown by one that waits for it; the stop ends
    // it there too.
    {
        db::SetBusyWaitMs(600000);
        RecordingPump pump;
        db::ScopedBusyWaitPump scoped(pump);
        long failed = -1;
        std::thread reader([&] {
            Connection c;
            c.OpenFile(path);
            failed = ErrorOf([&] { c.Execute("INSERT INTO Items (Name) VALUES ('d')"); });
        });
        const auto start = std::chrono::steady_clock::now();
        while (pump.waiting == 0 && MsSince(start) < 60000) {
            db::ServeOtherThreadsWaits();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(pump.file, path);
        db::StopBusyWaits();
        reader.join();
        EXPECT_EQ(failed, zv::err::kFileInUse);
        db::ServeOtherThreadsWaits();
        EXPECT_EQ(pump.over, 1);
        db::ResumeBusyWaits();
    }

    // Let go while the statement waits: it goes on, and the pump hears the
    // wait is over.
    {
        RecordingPump pump;
        pump.atFirst = [&] { holder.CommitTrans(); };
        db::ScopedBusyWaitPump scoped(pump);
        EXPECT_EQ(b.Execute("INSERT INTO Items (Name) VALUES ('b')"), 1);
        EXPECT_EQ(pump.over, 1);
    }
    db::SetBusyWaitMs(db::kDefaultBusyWaitMs);
}

TEST(DbRecordset, EmptyResultIsEofAtOnceAndFieldsIgnoreCase) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    auto rs = c.OpenRecordset("SELECT * FROM Items");
    EXPECT_TRUE(rs.EOF_());

    c.Execute("INSERT INTO Items (Name, Flag, Size) VALUES (?, ?, ?)", {"One", true, 2.5});
    EXPECT_EQ(c.LastInsertId(), 1);
    c.Execute("INSERT INTO Items (Name, Flag) VALUES (?, ?)", {"two", false});
    EXPECT_EQ(c.LastInsertId(), 2);

    auto all = c.OpenRecordset("SELECT PKID, Name AS TheName, Flag, Size FROM Items ORDER BY PKID");
    ASSERT_FALSE(all.EOF_());
    EXPECT_EQ(all["pkid"].AsLong(), 1);
    EXPECT_EQ(all["THENAME"].AsText(), "One");
    EXPECT_EQ(all["Flag"].AsLong(), -1);  // True is -1
    EXPECT_DOUBLE_EQ(all["size"].AsDouble(), 2.5);
    all.MoveNext();
    EXPECT_EQ(all["TheName"].AsText(), "two");
    EXPECT_TRUE(all["Size"].IsNull());
    all.MoveNext();
    EXPECT_TRUE(all.EOF_());

    // Text compares without regard to case where the schema says so.
    auto found = c.OpenRecordset("SELECT PKID FROM Items WHERE Name = ?", {"ONE"});
    ASSERT_FALSE(found.EOF_());
    EXPECT_EQ(found["PKID"].AsLong(), 1);
}

TEST(DbValue, NullIsKeptApartFromEmptyText) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    c.Execute("INSERT INTO Items (Name, Note) VALUES (?, ?)", {Value(), ""});
    c.Execute("INSERT INTO Items (Name, Note) VALUES (?, ?)", {"", nullptr});
    auto rs = c.OpenRecordset("SELECT Name, Note, Flag FROM Items ORDER BY PKID");
    EXPECT_TRUE(rs["Name"].IsNull());
    EXPECT_FALSE(rs["Note"].IsNull());
    EXPECT_EQ(rs["Note"].AsText(), "");
    // The empty rule reads Null as "" and 0; a direct conversion refuses it.
    EXPECT_EQ(rs["Name"].TextOrEmpty(), "");
    EXPECT_EQ(rs["Flag"].LongOrZero(), 0);
    EXPECT_EQ(ErrorOf([&] { rs["Flag"].AsLong(); }), zv::err::kInvalidUseOfNull);
    rs.MoveNext();
    EXPECT_FALSE(rs["Name"].IsNull());
    EXPECT_TRUE(rs["Note"].IsNull());
}

// Columns are read as they are asked for, and the direct reads of a long
// walk give the same row as its values: Null apart from "", numbers as their
// text, and the row as it was stepped to, also after a statement on the same
// connection rewrote it.
TEST(DbRecordset, ColumnsReadWhenAskedHoldTheSteppedRow) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    c.Execute("INSERT INTO Items (Name, Note, Flag, Size) VALUES (?, ?, ?, ?)", {"one", Value(), 7, 2.5});
    c.Execute("INSERT INTO Items (Name, Note, Flag) VALUES (?, ?, ?)", {"", std::string("a\0b", 3), -3});
    auto rs = c.OpenRecordset("SELECT PKID, Name, Note, Flag, Size FROM Items ORDER BY PKID");
    c.Execute("UPDATE Items SET Name='changed', Note='changed' WHERE PKID=1");
    EXPECT_EQ(rs.TextAt(1), "one");
    EXPECT_EQ(rs.Field(2).IsNull(), true);
    EXPECT_FALSE(rs.OptionalText(2).has_value());
    EXPECT_TRUE(rs.IsNullAt(2));
    EXPECT_EQ(rs.LongAt(3), 7);
    EXPECT_EQ(rs.TextAt(3), "7");
    EXPECT_EQ(rs.TextAt(4), "2.5");
    EXPECT_EQ(rs.Field(3).AsLong(), 7);  // a number stays a number after its text was read
    rs.MoveNext();
    EXPECT_EQ(rs.OptionalText(1), std::optional<std::string_view>(""));
    EXPECT_FALSE(rs.IsNullAt(1));
    EXPECT_EQ(rs.TextAt(2), std::string_view("a\0b", 3));
    EXPECT_EQ(rs.Field(2).AsText(), std::string("a\0b", 3));
    EXPECT_EQ(rs.LongAt(3), -3);
    EXPECT_EQ(rs.LongAt(4), 0);  // Null
    EXPECT_EQ(ErrorOf([&] { rs.TextAt(5); }), zv::err::kNoSuchColumn);
    rs.MoveNext();
    EXPECT_TRUE(rs.EOF_());
    EXPECT_EQ(ErrorOf([&] { rs.LongAt(0); }), 3021);

    // A column not read before its connection closed is not read from the
    // statement the close reset.
    auto open = c.OpenRecordset("SELECT Name FROM Items ORDER BY PKID");
    c.Close();
    EXPECT_EQ(ErrorOf([&] { open.Field(0); }), zv::err::kClosed);
}

TEST(DbValue, Conversions) {
    EXPECT_EQ(Value(20020315090507.0).AsText(), "20020315090507");
    EXPECT_EQ(Value(2.5).AsText(), "2.5");
    EXPECT_EQ(Value(" 42 ").AsLong(), 42);
    EXPECT_EQ(Value("-7").AsLong(), -7);
    EXPECT_EQ(ErrorOf([] { Value("abc").AsLong(); }), zv::err::kTypeMismatch);
    EXPECT_TRUE(Value("True").AsBool());
    EXPECT_FALSE(Value(0).AsBool());
}

TEST(DbParameters, AwkwardTextRoundTrips) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    const std::string cases[] = {
        "O'Brien's ''quoted'' text; DROP TABLE Items; --",
        std::string("before\0after", 12),
        std::string(1 << 20, 'x') + "\xC3\xA9",
        "  blanks kept  ",
    };
    for (const auto& text : cases) {
        c.Execute("INSERT INTO Items (Note) VALUES (?)", {text});
        auto id = c.LastInsertId();
        auto rs = c.OpenRecordset("SELECT Note FROM Items WHERE PKID = ?", {static_cast<long long>(id)});
        ASSERT_FALSE(rs.EOF_());
        EXPECT_EQ(rs["Note"].AsText(), text) << text.size();
    }
    EXPECT_TRUE(c.TableExists("items"));
}

TEST(DbTransactions, RollbackUndoesAndNestedRollbackKeepsOuter) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    auto count = [&] { return c.OpenRecordset("SELECT Count(*) AS n FROM Items")["n"].AsLong(); };

    {
        db::Transaction t(c);
        c.Execute("INSERT INTO Items (Name) VALUES ('a')");
    }  // no commit: rolled back
    EXPECT_EQ(count(), 0);

    c.BeginTrans();
    c.Execute("INSERT INTO Items (Name) VALUES ('outer')");
    c.BeginTrans();
    c.Execute("INSERT INTO Items (Name) VALUES ('inner')");
    c.RollbackTrans();
    c.CommitTrans();
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(c.InTransaction());

    // A deleted row's key is never given again.
    c.Execute("INSERT INTO Items (Name) VALUES ('b')");
    const auto last = c.LastInsertId();
    c.Execute("DELETE FROM Items WHERE PKID = ?", {static_cast<long long>(last)});
    c.Execute("INSERT INTO Items (Name) VALUES ('c')");
    EXPECT_GT(c.LastInsertId(), last);
}

TEST(DbStatement, PreparedStatementRunsManyTimes) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    auto ins = c.Prepare("INSERT INTO Items (Name, Flag) VALUES (?, ?)");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ins.Execute({"n" + std::to_string(i), i}), 1);
    auto sel = c.Prepare("SELECT Count(*) AS n FROM Items WHERE Flag >= ?");
    {
        auto rs = sel.Query({2});
        EXPECT_EQ(rs["n"].AsLong(), 3);
    }
    auto rs = sel.Query({4});  // usable again once the first rows are gone
    EXPECT_EQ(rs["n"].AsLong(), 1);
    EXPECT_EQ(ErrorOf([&] { ins.Execute({"too", "few", "params"}); }), zv::err::kSyntax);
}

// The number of a refused open comes from that open alone: an errno left by
// an earlier call (a read-only check, say) must not turn "not found" into a
// permission failure.
TEST(DbConnection, NotFoundIsNotMistakenForPermissionDenied) {
    zvtest::TempDir dir;
    for (const std::string& path : {dir.Path(), std::string()}) {
        errno = EACCES;
        EXPECT_EQ(ErrorOf([&] {
                      Connection c;
                      c.OpenFile(path);
                  }),
                  zv::err::kCouldNotFindFile)
            << "[" << path << "]";
    }
}

// Whether this process holds a record (fcntl) lock on the file at `path`, as
// the kernel lists it ("1: POSIX  ADVISORY  READ 1234 fe:00:5678 ...").
bool HoldsRecordLock(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return false;
    bool held = false;
    char line[512];
    while (!held && std::fgets(line, sizeof line, locks)) {
        char kind[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        held = !std::strstr(line, "->") &&
               std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &inode) == 5 &&
               std::strcmp(kind, "POSIX") == 0 && pid == ::getpid() && major == ::major(st.st_dev) &&
               minor == ::minor(st.st_dev) && inode == st.st_ino;
    }
    std::fclose(locks);
    return held;
}

// Opening a connection leaves the file locks of the others in this process
// as they were: closing any descriptor of a file ends all of them, and with
// them the read transaction that keeps other programs from writing.
TEST(DbConnection, OpeningAConnectionKeepsTheLocksOfTheOpenOnes) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir);
    Connection reader;
    reader.OpenFile(path);
    reader.BeginTrans();
    EXPECT_EQ(reader.OpenRecordset("SELECT Count(*) FROM Items").Field(0).AsLong(), 0);
    ASSERT_TRUE(HoldsRecordLock(path)) << "the reader's transaction holds its lock";
    for (const bool readOnly : {false, true}) {
        Connection other;
        other.OpenFile(path, readOnly);
        EXPECT_TRUE(HoldsRecordLock(path)) << readOnly;
    }
    reader.CommitTrans();
    EXPECT_FALSE(HoldsRecordLock(path));
}

// Only a table that exists already is 3010; an index whose name happens to
// hold the word "table" is another object (3367).
TEST(DbConnection, ExistingIndexNamedAfterATableIsAnObject) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    c.Execute("CREATE INDEX IDX_Databasetables ON Items (Name)");
    EXPECT_EQ(ErrorOf([&] { c.Execute("CREATE INDEX IDX_Databasetables ON Items (Note)"); }),
              zv::err::kObjectExists);
    EXPECT_EQ(ErrorOf([&] { c.Execute("CREATE TABLE [Items] (x INTEGER)"); }), zv::err::kTableExists);
}

// A full disk makes SQLite end the whole transaction by itself. The write
// that found no room says so by its number; the work that follows must not
// slip into the file outside any transaction, and the commit must say the
// changes are gone (not report a syntax error).
TEST(DbTransactions, TransactionEndedByTheEngineRefusesFurtherWork) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    c.Execute("PRAGMA max_page_count = 8");
    auto count = [&] { return c.OpenRecordset("SELECT Count(*) AS n FROM Items")["n"].AsLong(); };
    auto ins = c.Prepare("INSERT INTO Items (Note) VALUES (?)");

    c.BeginTrans();
    c.BeginTrans();
    c.Execute("INSERT INTO Items (Note) VALUES ('first')");
    EXPECT_EQ(ErrorOf([&] { ins.Execute({std::string(200000, 'x')}); }), zv::err::kNotEnoughSpace);
    EXPECT_EQ(ErrorOf([&] { c.Execute("INSERT INTO Items (Note) VALUES ('after')"); }),
              zv::err::kUnspecified);
    EXPECT_EQ(ErrorOf([&] { ins.Execute({"prepared after"}); }), zv::err::kUnspecified);
    EXPECT_NO_THROW(c.RollbackTrans());  // the inner level: already undone
    EXPECT_EQ(ErrorOf([&] { c.CommitTrans(); }), zv::err::kUnspecified);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(count(), 0);

    // The connection works on afterwards, in and out of transactions.
    {
        db::Transaction t(c);
        c.Execute("INSERT INTO Items (Note) VALUES ('next')");
        t.Commit();
    }
    ins.Execute({"plain"});
    EXPECT_EQ(count(), 2);
}

namespace {
// The number of the failed insert of 200 KB into the database `path`, with
// `before` done on the connection first.
long InsertBigFails(const std::string& path, const char* before = nullptr) {
    Connection c;
    c.OpenFile(path);
    if (before) c.Execute(before);
    return ErrorOf([&] { c.Execute("INSERT INTO Items (Note) VALUES (?)", {std::string(200000, 'x')}); });
}
}  // namespace

// A write that finds no room is told by what stopped it, whichever way
// SQLite meets it: the database's own page limit (SQLITE_FULL) and a file
// system that is full (ENOSPC) as a full disk, the process's file-size
// limit (an I/O error of EFBIG) as that limit, in the system's words; each
// run where it cannot touch the test's own process (the full file system in
// the test after this one).
TEST(DbConnection, AWriteThatFindsNoRoomIsToldByWhatStoppedIt) {
    zvtest::TempDir dir;
    EXPECT_EQ(InsertBigFails(MakeDb(dir, "pages.db"), "PRAGMA max_page_count = 8"), zv::err::kNotEnoughSpace);

    const std::string limited = MakeDb(dir, "limited.db");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Connection c;
        c.OpenFile(limited);
        try {
            c.Execute("INSERT INTO Items (Note) VALUES (?)", {std::string(200000, 'x')});
        } catch (const zv::Error& e) {
            ::_exit(e.Number() == zv::err::kFileSizeLimit && zv::IsNoRoomError(e) &&
                            e.Description().find(std::strerror(EFBIG)) != std::string::npos
                        ? 0
                        : 1);
        }
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "under the file-size limit: " << status;
}

// A file system that is full (ENOSPC) is told as a full disk; skipped where
// this system gives no process a small file system of its own.
TEST(DbConnection, AWriteOntoAFullFileSystemIsToldAsAFullDisk) {
    zvtest::TempDir dir;
    const std::string full = dir.Mkdir("full");
    const std::string why = zvtest::OnSmallFilesystem(
        full, 16384, [&] { EXPECT_EQ(InsertBigFails(MakeDb(dir, "full/t.db")), zv::err::kNotEnoughSpace); });
    if (!why.empty()) GTEST_SKIP() << why;
}

// Closing a connection closes what was opened on it: a prepared statement or
// an open recordset kept past the close must not go on reading or writing the
// file through it.
TEST(DbStatement, ClosedConnectionEndsItsStatementsAndRecordsets) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir);
    {
        Connection c;
        c.OpenFile(path);
        c.Execute("INSERT INTO Items (Note) VALUES ('a'), ('b')");
        auto ins = c.Prepare("INSERT INTO Items (Note) VALUES (?)");
        auto sel = c.Prepare("SELECT Note FROM Items");
        auto rs = c.OpenRecordset("SELECT Note FROM Items ORDER BY PKID");
        c.Close();
        EXPECT_EQ(ErrorOf([&] { ins.Execute({"after close"}); }), zv::err::kClosed);
        EXPECT_EQ(ErrorOf([&] { sel.Query(); }), zv::err::kClosed);
        EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), zv::err::kClosed);

        // Opened again, the connection's new statements work; the old ones stay closed.
        c.OpenFile(path);
        EXPECT_EQ(ErrorOf([&] { ins.Execute({"after reopen"}); }), zv::err::kClosed);
        c.Execute("INSERT INTO Items (Note) VALUES ('c')");
    }
    Connection c;
    c.OpenFile(path);
    EXPECT_EQ(c.OpenRecordset("SELECT Count(*) AS n FROM Items")["n"].AsLong(), 3);
}

// "Mode=" is a keyword of the connection string, not any text in the path.
TEST(DbConnectionString, ModeInsideThePathIsNoKeyword) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir, "mode=read;x.db");
    Connection c;
    c.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False");
    EXPECT_FALSE(c.IsReadOnly());
    EXPECT_NO_THROW(c.Execute("INSERT INTO Items (Name) VALUES ('a')"));
    c.Open("Data Source=" + path + "; Mode=Read");
    EXPECT_TRUE(c.IsReadOnly());
}

TEST(DbConnectionString, QuotedPathThenMode) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir, "q;mode=read.db");
    Connection c;
    c.Open("Data Source=\"" + path + "\";Persist Security Info=False");
    EXPECT_FALSE(c.IsReadOnly());
    c.Open("Data Source=\"" + path + "\";Mode=Read");
    EXPECT_TRUE(c.IsReadOnly());
}

// OpenRecordset keeps its statements per SQL text. Each call still reads
// its own rows: the same text open twice at once, the tables changed under a
// kept statement, a table gone, and a close; a kept statement holds no lock.
TEST(DbRecordset, KeptQueriesReadAsFreshOnes) {
    zvtest::TempDir dir;
    const std::string path = MakeDb(dir);
    Connection c;
    c.OpenFile(path);
    c.Execute("INSERT INTO Items (Name, Flag) VALUES ('a', 1), ('b', 2), ('c', 2)");
    const std::string byFlag = "SELECT Name FROM Items WHERE Flag = ? ORDER BY PKID";
    auto names = [&](db::Recordset rs) {
        std::string out;
        for (; !rs.EOF_(); rs.MoveNext()) out += rs["Name"].AsText();
        return out;
    };
    EXPECT_EQ(names(c.OpenRecordset(byFlag, {2})), "bc");
    EXPECT_EQ(names(c.OpenRecordset(byFlag, {1})), "a");
    {
        // The same text while its first rows are still open.
        auto outer = c.OpenRecordset(byFlag, {2});
        EXPECT_EQ(names(c.OpenRecordset(byFlag, {1})), "a");
        EXPECT_EQ(outer["Name"].AsText(), "b");
        outer.MoveNext();
        EXPECT_EQ(outer["Name"].AsText(), "c");
    }

    // A column added, then the table made anew with other columns: the kept
    // "SELECT *" shows the columns the table has now.
    const std::string all = "SELECT * FROM Items ORDER BY PKID";
    EXPECT_EQ(c.OpenRecordset(all).FieldCount(), 5);
    c.Execute("ALTER TABLE Items ADD COLUMN Extra TEXT DEFAULT 'x'");
    {
        auto rs = c.OpenRecordset(all);
        ASSERT_EQ(rs.FieldCount(), 6);
        EXPECT_EQ(rs["Extra"].AsText(), "x");
    }
    // A kept statement holds no lock: the table can be dropped, and another
    // connection can write.
    c.Execute("DROP TABLE Items");
    EXPECT_EQ(ErrorOf([&] { c.OpenRecordset(all); }), zv::err::kNoSuchTable);
    c.Execute("CREATE TABLE Items (PKID INTEGER PRIMARY KEY, Other TEXT)");
    c.Execute("INSERT INTO Items (Other) VALUES ('new')");
    {
        auto rs = c.OpenRecordset(all);
        ASSERT_EQ(rs.FieldCount(), 2);
        EXPECT_EQ(rs["Other"].AsText(), "new");
        EXPECT_EQ(ErrorOf([&] { rs["Name"]; }), zv::err::kNoSuchColumn);
    }
    EXPECT_EQ(ErrorOf([&] { c.OpenRecordset(byFlag, {1}); }), zv::err::kNoSuchColumn);
    {
        Connection other;
        other.OpenFile(path);
        EXPECT_EQ(other.Execute("INSERT INTO Items (Other) VALUES ('from the other')"), 1);
    }
    EXPECT_EQ(c.OpenRecordset("SELECT Count(*) AS n FROM Items")["n"].AsLong(), 2);

    // Closed and opened again: the kept statements went with the close.
    c.Close();
    EXPECT_EQ(ErrorOf([&] { c.OpenRecordset(all); }), zv::err::kClosed);
    c.OpenFile(path);
    EXPECT_EQ(c.OpenRecordset("SELECT Count(*) AS n FROM Items")["n"].AsLong(), 2);
}

// A value its column cannot hold (text in a number column, a number beyond
// the whole numbers in an integer one) is told to the connection's handler
// with its table, key and column, once per row read, and then reads as Null
// through every reader; good values beside it and other rows read as they
// are. Without a handler it raises as before.
TEST(DbRecordset, BadValuesGoToTheHandlerAndReadAsNull) {
    zvtest::TempDir dir;
    Connection c;
    c.OpenFile(MakeDb(dir));
    c.Execute("INSERT INTO Items (PKID, Name, Flag, Size) VALUES (1, 'good', 7, 1.5)");
    c.Execute("INSERT INTO Items (PKID, Name, Flag, Size) VALUES (2, 'text', 'yes', 2)");
    c.Execute("INSERT INTO Items (PKID, Name, Flag, Size) VALUES (3, 'huge', 1e300, 'big')");
    c.Execute("INSERT INTO Items (PKID, Name, Flag, Size) VALUES (4, 'spaced', ' 12', 1e300)");
    EXPECT_EQ(ErrorOf([&] { c.OpenRecordset("SELECT Flag FROM Items WHERE PKID=2").Field(0).AsLong(); }),
              zv::err::kTypeMismatch);

    std::vector<db::BadValue> told;
    c.SetBadValueHandler([&](const db::BadValue& b) { told.push_back(b); });
    struct Row {
        long flag;
        bool flagNull;
        double size;
    };
    std::vector<Row> rows;
    for (auto rs = c.OpenRecordset("SELECT PKID, Name, Flag, Size FROM Items ORDER BY PKID"); !rs.EOF_();
         rs.MoveNext()) {
        EXPECT_EQ(rs.Field("Flag").IsNull(), rs.IsNullAt(2));
        EXPECT_EQ(rs.OptionalText(2).has_value(), !rs.IsNullAt(2));
        rows.push_back({long(rs.LongAt(2)), rs.IsNullAt(2), rs.Field("Size").DoubleOrZero()});
        EXPECT_EQ(rs.TextAt(1), rs.Field("Name").AsText()) << "text columns are never bad";
    }
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].flag, 7);
    EXPECT_EQ(rows[0].size, 1.5);
    EXPECT_TRUE(rows[1].flagNull);
    EXPECT_EQ(rows[1].size, 2);
    EXPECT_TRUE(rows[2].flagNull);
    EXPECT_EQ(rows[2].size, 0);
    EXPECT_EQ(rows[3].flag, 12) << "a number with blanks is a number";
    EXPECT_EQ(rows[3].size, 1e300) << "a double column holds any number";
    ASSERT_EQ(told.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {{"2", "Flag"}, {"3", "Flag"}, {"3", "Size"}};
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].table, "Items");
        EXPECT_EQ(told[i].key, expected[i].first) << i;
        EXPECT_EQ(told[i].column, expected[i].second) << i;
    }
    EXPECT_EQ(told[0].text, "yes");
    EXPECT_EQ(told[2].text, "big");

    // A query without the key still names table and column; the handler
    // outlives a close and open.
    told.clear();
    c.Close();
    c.OpenFile(dir.Path() + "t.db");
    auto rs = c.OpenRecordset("SELECT Flag AS f FROM Items WHERE PKID=2");
    EXPECT_TRUE(rs.Field("f").IsNull());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].column, "Flag");
    EXPECT_EQ(told[0].key, "");
}
