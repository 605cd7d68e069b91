#pragma once
// The project database layer: connections, statements and forward-only
// recordsets over SQLite, with failures numbered as the callers expect them
// (the engine numbers of zv::err).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// One value of a row or a parameter: Null, a whole number, a double or text.
class Value {
public:
    enum class Type { Null, Integer, Double, Text };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(bool v) : v_(static_cast<std::int64_t>(v ? -1 : 0)) {}  // True is -1
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}

    Type GetType() const { return static_cast<Type>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }

    // Text of the value as project files and pages show it: Null gives "",
    // numbers their shortest decimal form.
    std::string AsText() const;
    // Conversions that fail with the numbers callers test: Null raises 94 (invalid use
    // of Null), text that is not a number raises 13 (type mismatch).
    std::int64_t AsLong() const;
    double AsDouble() const;
    bool AsBool() const;  // any non-zero number is True

    // The empty rule for columns that may be Null: "" and 0 in its place.
    std::string TextOrEmpty() const { return AsText(); }
    std::int64_t LongOrZero() const;
    double DoubleOrZero() const;

    // The text held, without a copy; nullptr when the value is not text.
    const std::string* TextIf() const { return std::get_if<std::string>(&v_); }
    // Becomes the text, reusing the room of a text held before: a recordset
    // stepping through rows then allocates nothing per row.
    void AssignText(const char* p, std::size_t n) {
        if (auto* s = std::get_if<std::string>(&v_))
            s->assign(p, n);
        else
            v_.emplace<std::string>(p, n);
    }

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

using Params = std::vector<Value>;

class Recordset;

// A value a row holds that its column cannot hold: text that is no number,
// or a number beyond the whole numbers, in a column declared for numbers (a
// crafted or damaged file). `key` is the row's PKID as text when the query
// reads it, else empty.
struct BadValue {
    std::string table, column, key, text;
};
using BadValueHandler = std::function<void(const BadValue&)>;

namespace detail {
// What a connection shares with the statements prepared on it: they refuse
// work once it is closed, or once the engine has ended its transaction.
struct ConnectionState {
    bool open = true;
    int transDepth = 0;
    BadValueHandler onBadValue;
    std::string path;
    // A wait for the file under way on this connection: since when (steady
    // clock, ns; 0 for none), and whether its thread's pump is running, when
    // no statement of the connection may run (the engine is in the middle
    // of the one that waits).
    long long waitSince = 0;
    bool inPump = false;
};
}  // namespace detail

// A prepared statement for work repeated many times (the scan passes).
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    // Binds the parameters ("?" in order), runs the statement to its end and
    // resets it; returns the number of rows changed.
    long Execute(const Params& params = {});
    // Binds and opens the rows of a query; the statement is busy until the
    // recordset is closed or destroyed.
    Recordset Query(const Params& params = {});

private:
    friend class Connection;
    friend class Recordset;
    struct Impl;
    explicit Statement(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

// Rows of a query, walked forward once. Right after opening, EOF() is true
// when the result is empty.
class Recordset {
public:
    Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    bool EOF_() const;
    bool BOF_() const { return EOF_(); }  // only ever asked right after opening
    void MoveNext();
    void Close();
    bool IsOpen() const;

    int FieldCount() const;
    std::string FieldName(int index) const;
    // Fields by name, without regard to case; an unknown name raises 3265.
    const Value& Field(const std::string& name) const;
    const Value& Field(int index) const;
    const Value& operator[](const std::string& name) const { return Field(name); }

    // Direct reads of the current row for loops over many rows, without a
    // value in between. TextAt's view holds until the next MoveNext; Null
    // reads as "" and 0 (ask IsNullAt to tell them apart). A bad value the
    // connection's handler was told of reads as Null everywhere.
    bool IsNullAt(int index) const;
    std::int64_t LongAt(int index) const;
    std::string_view TextAt(int index) const;
    // The text, or nothing for Null, in one look at the column.
    std::optional<std::string_view> OptionalText(int index) const;

private:
    void CheckColumn(int index) const;
    friend class Statement;
    friend class Connection;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file named by the connection string's "Data Source". A
    // missing file is never created (3024); a file that is not a database is
    // refused here (3343). "Mode=Read" opens read-only; a file the process may
    // not write is opened read-only too.
    void Open(const std::string& connectionString);
    // Opens a file by path, the same way.
    void OpenFile(const std::string& path, bool readOnly = false);
    void Close();
    bool IsOpen() const;
    bool IsReadOnly() const;
    const std::string& Path() const { return path_; }

    // Runs one statement, or several separated by ";" when there are no
    // parameters. Returns the rows changed by the last one.
    long Execute(const std::string& sql, const Params& params = {});
    // Queries are prepared once per SQL text and connection and kept for
    // the next call with the same text (the element loaders run a few texts
    // many thousand times); a statement still walked by an open recordset is
    // not shared: a second one is prepared beside it. Kept statements are
    // reset after use, hold no lock, and go with Close.
    Recordset OpenRecordset(const std::string& sql, const Params& params = {});
    Statement Prepare(const std::string& sql);

    // With a handler, every row a query on this connection reads is checked
    // for values its columns cannot hold: each is handed to the handler and
    // then reads as Null, so callers take their default for it and a bad
    // value costs its row no more than that. Without one (the default) such
    // a value raises 13 when it is read as a number. Kept across Close and
    // Open; copy it to a second connection on the same file.
    void SetBadValueHandler(BadValueHandler handler);
    const BadValueHandler& GetBadValueHandler() const { return onBadValue_; }

    // The key of the row just inserted on this connection.
    std::int64_t LastInsertId() const;

    // Transactions nest through savepoints: only the outermost one commits;
    // a rollback undoes the work since the matching BeginTrans and leaves the
    // outer transaction open.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return state_->transDepth > 0; }
    // Whether a transaction begun here was ended by the engine after a
    // failure (a full disk, an I/O error): nothing more of it can be saved.
    bool TransactionEnded() const;

    // Whether a table (or view) exists, compared without regard to case.
    bool TableExists(const std::string& name);
    // Column names of a table in their order; empty when there is no table.
    std::vector<std::string> ColumnNames(const std::string& table);

    sqlite3* Handle() const { return db_; }

    // A function of whole numbers that SQL on this connection may call, for
    // a statement that needs the program's own data row by row (say, which
    // row a carry-over pairs with this one). `fn` gets the first argument;
    // Null comes back as Null. Replaces a function of that name; goes with
    // the connection.
    void DefineKeyFunction(const std::string& name,
                           std::function<std::optional<std::int64_t>(std::int64_t)> fn);

private:
    void Check(int rc, const std::string& what) const;
    sqlite3* db_ = nullptr;
    std::string path_;
    // OpenRecordset's statements by their SQL text.
    std::unordered_map<std::string, std::shared_ptr<Statement::Impl>> queries_;
    // DefineKeyFunction's functions, by name, kept as long as SQL may call them.
    std::unordered_map<std::string, std::unique_ptr<std::function<std::optional<std::int64_t>(std::int64_t)>>>
        functions_;
    BadValueHandler onBadValue_;
    // A new one for each open; shared with the statements prepared on it.
    std::shared_ptr<detail::ConnectionState> state_ = std::make_shared<detail::ConnectionState>();
};

// How long every statement on a connection waits for the file while another
// program holds it locked (writing it), before it fails with kFileInUse. A
// writer holds the file for milliseconds at a time; many writers one after
// the other, or one that keeps a transaction open, for longer. The default
// serves the program; ZV_BUSY_WAIT_MS (milliseconds) sets it for a process,
// SetBusyWaitMs for the rest of this one.
constexpr long kDefaultBusyWaitMs = 30000;
long BusyWaitMs();
void SetBusyWaitMs(long ms);
// How many statements of this process so far failed for a file another
// program kept locked: a run that compares it with its count at its start
// knows it met such a file, whoever caught the failure on the way.
unsigned long BusyFailures();
// Words for such a file: "another program is writing the project file '…'
// and kept it locked for longer than this program waits (30 s)", or where
// the user stopped the wait, "… and kept it locked; waiting for it was
// stopped".
std::string BusyWords(const std::string& sFile);

// A thread's part in a wait for the project file. While a statement of the
// thread waits for another program's lock, the thread's pump is called every
// 20 ms or so (a window runs its events there, so it keeps painting and can
// offer to stop the wait), and told when the wait is over. A thread without
// one (a benchmark, a reader of the website's pool) simply waits.
class BusyWaitPump {
public:
    virtual ~BusyWaitPump() = default;
    // A statement has waited `waitedMs` so far for the file `sFile`.
    virtual void Waiting(const std::string& sFile, long waitedMs) = 0;
    // The wait is over: the statement went on, or failed as busy.
    virtual void WaitOver() = 0;
    // The wait ran for all the time a statement waits, and its statement
    // fails as busy (told before WaitOver).
    virtual void WaitedItOut() {}
};
// Makes `pump` the calling thread's for the life of the object; the one
// before comes back after.
class ScopedBusyWaitPump {
public:
    explicit ScopedBusyWaitPump(BusyWaitPump& pump);
    ~ScopedBusyWaitPump();
    ScopedBusyWaitPump(const ScopedBusyWaitPump&) = delete;
    ScopedBusyWaitPump& operator=(const ScopedBusyWaitPump&) = delete;

private:
    BusyWaitPump* before_;
    BusyWaitPump* mine_;
};
// Ends every wait under way, on every thread, as if its time had run out:
// the statements fail as busy. Every wait that begins after gives up at
// once too (the rest of a command that met the busy file), until
// ResumeBusyWaits. `byUser`: the user stopped it, and BusyWords says so;
// otherwise its words are those of a wait that ran out.
void StopBusyWaits(bool byUser = true);
void ResumeBusyWaits();
bool BusyWaitsStopped();
// Whether the calling thread is running its pump for a wait now: what the
// pump's events start then (a call queued by a click just before) would
// start in the middle of the statement that waits.
bool InBusyWait();
// For a thread that waits for statements of other threads (the website's
// page pool): runs this thread's pump for the longest wait under way on
// another thread, if any, and tells it when that is over. Called every few
// milliseconds while it waits.
void ServeOtherThreadsWaits();

// Takes "Data Source" out of a connection string. A path holding ";" is kept
// whole: the value ends only where the next known keyword begins.
std::string DataSourceOf(const std::string& connectionString);

// Runs a rollback on scope exit unless Commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.BeginTrans(); }
    ~Transaction() {
        if (!done_) {
            try {
                c_.RollbackTrans();
            } catch (...) {
            }
        }
    }
    void Commit() {
        c_.CommitTrans();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};

// Whether a statement that failed on cn with `e` leaves nothing more to
// write: the disk refused a write (zv::IsRefusedWrite) or the engine ended
// the transaction. Work that passes over a row it could not write stops at
// these, rather than fail row after row.
bool WritingStopped(const Connection& cn, const std::exception& e) noexcept;

}  // namespace db
