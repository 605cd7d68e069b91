#include "platform/db/db.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/systemerror.h"

namespace db {

namespace err = zv::err;

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool Contains(const std::string& hay, const char* needle) {
    return hay.find(needle) != std::string::npos;
}

// The number callers decide by, from SQLite's result code and message.
long MapError(int rc, const std::string& msg) {
    const std::string m = Lower(msg);
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return err::kNotADatabase;
        case SQLITE_CONSTRAINT:
            if (rc == SQLITE_CONSTRAINT_CHECK) return err::kFieldTooSmall;
            if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
                return err::kDuplicateKey;
            return err::kUnspecified;
        case SQLITE_NOMEM:
            return err::kOutOfMemory;
        case SQLITE_FULL:
            return err::kNotEnoughSpace;
        case SQLITE_BUSY:
            return err::kFileInUse;
        case SQLITE_ERROR:
            if (Contains(m, "no such column") || Contains(m, "has no column named"))
                return err::kNoSuchColumn;
            if (Contains(m, "no such table")) return err::kNoSuchTable;
            // "table X already exists"; other objects may have "table" in their name.
            if (m.rfind("table ", 0) == 0 && Contains(m, "already exists")) return err::kTableExists;
            if (Contains(m, "already exists") || Contains(m, "duplicate column name"))
                return err::kObjectExists;
            return err::kSyntax;
        default:
            return err::kUnspecified;
    }
}

// How long a statement waits for a file another program holds locked:
// ZV_BUSY_WAIT_MS where set (tests), else the default.
std::atomic<long> gBusyWaitMs{[] {
    const char* env = std::getenv("ZV_BUSY_WAIT_MS");
    long ms = 0;
    if (env && std::from_chars(env, env + std::strlen(env), ms).ec == std::errc() && ms >= 0) return ms;
    return kDefaultBusyWaitMs;
}()};

using Clock = std::chrono::steady_clock;
long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}
constexpr long long kMs = 1000000;

// The waits under way in the process, by connection, for a thread that
// serves other threads' waits (ServeOtherThreadsWaits).
struct WaitUnderWay {
    std::thread::id thread;
    std::string file;
    long long since = 0;
};
std::mutex gWaitsMutex;
std::unordered_map<const detail::ConnectionState*, WaitUnderWay> gWaits;
// The user stopped waiting: waits give up at once until resumed. Whether
// the last statement that gave up did so because of a stop.
std::atomic<bool> gWaitsStopped{false};
std::atomic<bool> gStoppedByUser{false};
std::atomic<bool> gLastBusyStopped{false};

thread_local BusyWaitPump* tl_pump = nullptr;
thread_local long long tl_lastPumped = 0;
thread_local bool tl_servingOthers = false;
thread_local int tl_pumping = 0;  // the thread's pump is running (nested waits count)

// Runs the thread's pump, which only shows the wait: a failure of its own
// leaves the wait as it is.
void Pump(const std::string& file, long waitedMs) {
    ++tl_pumping;
    try {
        tl_pump->Waiting(file, waitedMs);
    } catch (...) {
    }
    --tl_pumping;
}

void EndWait(detail::ConnectionState& conn) {
    conn.waitSince = 0;
    {
        std::lock_guard<std::mutex> lock(gWaitsMutex);
        gWaits.erase(&conn);
    }
    if (tl_pump) {
        try {
            tl_pump->WaitOver();
        } catch (...) {
        }
    }
}

// Around every call into the engine that may wait for the file: a wait it
// went through is over when the call returns.
class WaitScope {
public:
    explicit WaitScope(detail::ConnectionState& conn) : conn_(conn) {}
    ~WaitScope() {
        if (conn_.waitSince != 0) EndWait(conn_);
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    detail::ConnectionState& conn_;
};

// The busy handler of every connection. Another program's write holds the
// file for a few milliseconds at a time, one writer after the other: short
// sleeps take the gap between two of them, where SQLite's own timeout sleeps
// up to 100 ms and finds the next writer in. Once a wait has lasted 100 ms
// (a writer's commit takes less), the thread's pump runs every 20 ms, if it
// has one. One statement's waits (the engine waits at each lock it takes)
// are one wait: its time runs from the first.
int WaitWhileBusy(void* state, int count) {
    auto& conn = *static_cast<detail::ConnectionState*>(state);
    const long long now = Now();
    if (conn.waitSince == 0) {
        conn.waitSince = now;
        std::lock_guard<std::mutex> lock(gWaitsMutex);
        gWaits[&conn] = WaitUnderWay{std::this_thread::get_id(), conn.path, now};
    }
    const auto giveUp = [](bool stopped) {
        gLastBusyStopped = stopped && gStoppedByUser;
        return 0;
    };
    if (gWaitsStopped) return giveUp(true);
    const long long waited = now - conn.waitSince;
    if (waited >= gBusyWaitMs.load() * kMs) {
        if (tl_pump) {
            try {
                tl_pump->WaitedItOut();
            } catch (...) {
            }
        }
        return giveUp(false);
    }
    if (tl_pump && waited >= 100 * kMs && now - tl_lastPumped >= 20 * kMs) {
        conn.inPump = true;
        Pump(conn.path, long(waited / kMs));
        conn.inPump = false;
        tl_lastPumped = Now();
        if (gWaitsStopped) return giveUp(true);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(count < 20 ? 200 : 1000));
    return 1;
}

// Whether a file of the database (the file, its journal) reaches to within
// the largest page of the process's file-size limit: where a write failed
// there, the limit refused it.
bool AtFileSizeLimit(sqlite3* db) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return false;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        struct stat st {};
        if (::stat((std::string(file) + suffix).c_str(), &st) == 0 &&
            static_cast<rlim_t>(st.st_size) + 65536 > limit.rlim_cur)
            return true;
    }
    return false;
}

// What the last failure on db was, when the disk refused a write: SQLite's
// full database (a full disk), or an I/O error of a full disk or of the
// process's file-size limit (whose errno SQLite does not always keep); a
// read-only database or file system; any other I/O error of a write.
enum class Refused { None, DiskFull, FileSizeLimit, ReadOnly, IOError };
// The system's error number of the last failure: the file's own where it
// kept one (a commit's failure is not handed to sqlite3_system_errno).
int SystemErrno(sqlite3* db) {
    int last = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &last) == SQLITE_OK && last != 0)
        return last;
    return sqlite3_system_errno(db);
}
Refused WriteRefused(sqlite3* db) {
    const int rc = sqlite3_extended_errcode(db);
    if ((rc & 0xff) == SQLITE_FULL) return Refused::DiskFull;
    if ((rc & 0xff) == SQLITE_READONLY) return Refused::ReadOnly;
    if ((rc & 0xff) != SQLITE_IOERR) return Refused::None;
    const int sys = SystemErrno(db);
    if (sys == ENOSPC) return Refused::DiskFull;
    // The system's error number is read after the failure, and a call in
    // between (the rollback's) may have changed it: a file of the database
    // at the limit tells.
    if (sys == EFBIG || AtFileSizeLimit(db)) return Refused::FileSizeLimit;
    if (sys == EROFS) return Refused::ReadOnly;
    switch (rc) {
        case SQLITE_IOERR_WRITE:
        case SQLITE_IOERR_FSYNC:
        case SQLITE_IOERR_DIR_FSYNC:
        case SQLITE_IOERR_TRUNCATE:
        case SQLITE_IOERR_DELETE:
            return Refused::IOError;
        default:
            return Refused::None;
    }
}

// SQLite's words for the last failure on db; a write stopped by the
// file-size limit in the system's words for it ("File too large"), which
// SQLite's "disk I/O error" hides, the system's words for any other
// refused write beside SQLite's, and a file another program kept locked
// named as such, with SQLite's words after it.
std::string LastErrorText(sqlite3* db) {
    const int sys = SystemErrno(db);
    switch (WriteRefused(db)) {
        case Refused::DiskFull:
            return sqlite3_errstr(SQLITE_FULL);
        case Refused::FileSizeLimit:
            return zv::SystemErrorText(EFBIG);
        case Refused::ReadOnly:
        case Refused::IOError:
            if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_IOERR && sys != 0)
                return std::string(sqlite3_errmsg(db)) + " (" + zv::SystemErrorText(sys) + ")";
            break;
        case Refused::None:
            break;
    }
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY) {
        const char* file = sqlite3_db_filename(db, "main");
        return BusyWords(file ? file : "") + " (" + sqlite3_errmsg(db) + ")";
    }
    return sqlite3_errmsg(db);
}

// The number of the last failure on db, whose text is `text`
// (LastErrorText): a write the disk refused is told by what refused it
// (zv::IsRefusedWrite), which callers decide by.
long LastErrorNumber(sqlite3* db, const std::string& text) {
    switch (WriteRefused(db)) {
        case Refused::DiskFull:
            return err::kNotEnoughSpace;
        case Refused::FileSizeLimit:
            return err::kFileSizeLimit;
        case Refused::ReadOnly:
            return err::kReadOnly;
        case Refused::IOError:
            return err::kDiskOrNetworkError;
        case Refused::None:
            break;
    }
    return MapError(sqlite3_extended_errcode(db), text);
}

// Whether the file open in db, not read yet, begins with SQLite's header.
bool HasDatabaseHeader(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    char head[16] = {};
    return file->pMethods->xRead(file, head, sizeof head, 0) == SQLITE_OK &&
           std::memcmp(head, "SQLite format 3", sizeof head) == 0;
}

std::atomic<unsigned long> gBusyFailures{0};

[[noreturn]] void Raise(long number, const std::string& text) {
    if (number == err::kFileInUse) ++gBusyFailures;
    throw zv::Error(number, text, "Quillmark database");
}

[[noreturn]] void RaiseSqlite(sqlite3* db, int rc, const std::string& what) {
    std::string msg = db ? LastErrorText(db) : sqlite3_errstr(rc);
    Raise(db ? LastErrorNumber(db, msg) : MapError(rc, msg), what.empty() ? msg : what + ": " + msg);
}

// SQLite ends a whole transaction by itself after some failures (a full
// disk, an I/O error). Work that follows would land in the file outside any
// transaction, so it is refused until the caller has ended its transaction.
void CheckTransactionAlive(sqlite3* db, int depth) {
    if (depth > 0 && sqlite3_get_autocommit(db))
        Raise(err::kUnspecified,
              "The transaction was ended by an earlier failure; its changes were not saved.");
}

void CheckOpen(const detail::ConnectionState& conn) {
    if (!conn.open) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    // The engine is in the middle of a statement of this connection that
    // waits: nothing else may run on it until that one goes on.
    if (conn.inPump)
        Raise(err::kUnspecified, "A statement on the project file '" + conn.path +
                                     "' waits for it, so no other may run on its connection meanwhile.");
}

bool ParseNumber(const std::string& text, double& out) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    if (*first == '+') ++first;
    auto [p, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && p == last;
}

// Texts are bound in place when the parameters outlive the statement's run
// (Execute); a query's rows are read after its parameters may be gone, so
// SQLite keeps its own copy there.
void Bind(sqlite3* db, sqlite3_stmt* st, const Params& params, bool paramsOutliveRun) {
    const int n = sqlite3_bind_parameter_count(st);
    if (n != static_cast<int>(params.size()))
        Raise(err::kSyntax, "Statement takes " + std::to_string(n) + " parameters, " +
                                std::to_string(params.size()) + " given");
    for (int i = 0; i < n; ++i) {
        const Value& v = params[i];
        int rc = SQLITE_OK;
        switch (v.GetType()) {
            case Value::Type::Null:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case Value::Type::Integer:
                rc = sqlite3_bind_int64(st, i + 1, v.AsLong());
                break;
            case Value::Type::Double:
                rc = sqlite3_bind_double(st, i + 1, v.AsDouble());
                break;
            case Value::Type::Text: {
                const std::string& t = *v.TextIf();
                rc = sqlite3_bind_text64(st, i + 1, t.data(), t.size(),
                                         paramsOutliveRun ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
        }
        if (rc != SQLITE_OK) RaiseSqlite(db, rc, "Binding a parameter");
    }
}

// The column into a value kept from the row before.
void ReadColumn(sqlite3_stmt* st, int i, Value& into) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            into = Value(static_cast<long long>(sqlite3_column_int64(st, i)));
            return;
        case SQLITE_FLOAT:
            into = Value(sqlite3_column_double(st, i));
            return;
        case SQLITE_NULL:
            into = Value();
            return;
        default: {
            const void* p = sqlite3_column_blob(st, i);
            into.AssignText(p ? static_cast<const char*>(p) : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            return;
        }
    }
}

}  // namespace

// ---- Value -----------------------------------------------------------------

std::string Value::AsText() const {
    switch (GetType()) {
        case Type::Null:
            return {};
        case Type::Integer:
            return std::to_string(std::get<std::int64_t>(v_));
        case Type::Double: {
            double d = std::get<double>(v_);
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
                return std::to_string(static_cast<long long>(d));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        case Type::Text:
            return std::get<std::string>(v_);
    }
    return {};
}

double Value::AsDouble() const {
    switch (GetType()) {
        case Type::Null:
            Raise(err::kInvalidUseOfNull, "Invalid use of Null");
        case Type::Integer:
            return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Double:
            return std::get<double>(v_);
        case Type::Text: {
            double d = 0;
            if (!ParseNumber(std::get<std::string>(v_), d)) Raise(err::kTypeMismatch, "Type mismatch");
            return d;
        }
    }
    return 0;
}

std::int64_t Value::AsLong() const {
    if (GetType() == Type::Integer) return std::get<std::int64_t>(v_);
    double d = AsDouble();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) Raise(err::kOverflow, "Overflow");
    return static_cast<std::int64_t>(std::nearbyint(d));  // rounds half to even
}

bool Value::AsBool() const {
    if (GetType() == Type::Text) {
        std::string t = Lower(std::get<std::string>(v_));
        if (t == "true") return true;
        if (t == "false") return false;
    }
    return AsDouble() != 0;
}

std::int64_t Value::LongOrZero() const {
    return AsText().empty() ? 0 : AsLong();
}

double Value::DoubleOrZero() const {
    return AsText().empty() ? 0 : AsDouble();
}

// ---- Statement ---------------------------------------------------------------

// What a column's declared type lets it hold, by SQLite's own rules of
// affinity: a column named for whole numbers (INTEGER, SMALLINT, LONG) or
// flags (BIT), one named for other numbers (DOUBLE, NUMERIC, ...), or
// anything.
enum class Holds : std::uint8_t { Anything, WholeNumbers, Numbers };

Holds HoldsOf(const char* declared) {
    if (!declared || !*declared) return Holds::Anything;
    const std::string t = Lower(declared);
    // A flag (BIT) is True or False, read as a whole number: 1e308 is none.
    if (Contains(t, "int") || Contains(t, "bit") || Contains(t, "bool")) return Holds::WholeNumbers;
    if (Contains(t, "char") || Contains(t, "clob") || Contains(t, "text") || Contains(t, "blob"))
        return Holds::Anything;
    return Holds::Numbers;
}

// The column names of a statement's rows, shared by its recordsets.
struct ColumnNames {
    std::vector<std::string> names;
    std::vector<Holds> holds;  // by the declared type of the table column each one reads
    bool anyNumbers = false;
    int prepares = 0;  // the statement's count of automatic re-preparations they belong to
};

struct Statement::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::shared_ptr<detail::ConnectionState> conn;  // the connection's
    bool busy = false;
    std::shared_ptr<const ColumnNames> columns;  // read at the first step
    ~Impl() { sqlite3_finalize(st); }
};

Statement::Statement(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

long Statement::Execute(const Params& params) {
    CheckOpen(*impl_->conn);
    if (impl_->busy) Raise(err::kUnspecified, "The statement still has open rows");
    CheckTransactionAlive(impl_->db, impl_->conn->transDepth);
    sqlite3_reset(impl_->st);
    sqlite3_clear_bindings(impl_->st);
    Bind(impl_->db, impl_->st, params, true);
    int rc;
    {
        WaitScope wait(*impl_->conn);
        while ((rc = sqlite3_step(impl_->st)) == SQLITE_ROW) {
        }
    }
    sqlite3_reset(impl_->st);
    sqlite3_clear_bindings(impl_->st);  // the texts were bound in place
    if (rc != SQLITE_DONE) RaiseSqlite(impl_->db, rc, "");
    return sqlite3_changes(impl_->db);
}

// ---- Recordset -------------------------------------------------------------

struct Recordset::Impl {
    std::shared_ptr<Statement::Impl> stmt;
    std::shared_ptr<const ColumnNames> columns;
    // The row's values, each read from the statement when first asked for:
    // a reader that wants two columns of ten pays for two.
    mutable std::vector<Value> row;
    mutable std::vector<std::uint32_t> readAt;     // the row number each value was read at
    mutable std::vector<std::string> numberTexts;  // TextAt's texts of numbers
    std::vector<std::uint32_t> badAt;              // the row number each column last held a bad value at
    std::uint32_t rowNo = 1;
    bool eof = true;

    // The columns are taken after the first step: a kept statement whose
    // tables changed since it was prepared is prepared again by that step,
    // and may then have other columns. Read once per preparation.
    void Columns() {
        const int prepares = sqlite3_stmt_status(stmt->st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!stmt->columns || stmt->columns->prepares != prepares) {
            auto c = std::make_shared<ColumnNames>();
            const int n = sqlite3_column_count(stmt->st);
            c->names.reserve(n);
            for (int i = 0; i < n; ++i) {
                const char* nm = sqlite3_column_name(stmt->st, i);
                c->names.emplace_back(nm ? nm : "");
                c->holds.push_back(HoldsOf(sqlite3_column_decltype(stmt->st, i)));
                c->anyNumbers = c->anyNumbers || c->holds.back() != Holds::Anything;
            }
            c->prepares = prepares;
            stmt->columns = std::move(c);
        }
        columns = stmt->columns;
        row.resize(columns->names.size());
        readAt.assign(columns->names.size(), 0);
        badAt.assign(columns->names.size(), 0);
        numberTexts.resize(columns->names.size());
    }
    int Count() const { return columns ? static_cast<int>(columns->names.size()) : 0; }
    bool IsBad(int index) const { return badAt[index] == rowNo; }

    // Marks and reports the values of the row its columns cannot hold.
    void CheckRow() {
        sqlite3_stmt* st = stmt->st;
        for (int i = 0; i < Count(); ++i) {
            const Holds holds = columns->holds[i];
            if (holds == Holds::Anything) continue;
            double d = 0;
            std::string text;
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const void* p = sqlite3_column_blob(st, i);
                    text.assign(p ? static_cast<const char*>(p) : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
                    if (ParseNumber(text, d) && (holds == Holds::Numbers || FitsWhole(d))) continue;
                    break;
                }
                case SQLITE_FLOAT:
                    d = sqlite3_column_double(st, i);
                    if (holds == Holds::Numbers || FitsWhole(d)) continue;
                    text = Value(d).AsText();
                    break;
                default:
                    continue;
            }
            badAt[i] = rowNo;
            Report(i, std::move(text));
        }
    }
    static bool FitsWhole(double d) { return std::isfinite(d) && std::fabs(d) <= 9.2e18; }
    void Report(int index, std::string text) const {
        sqlite3_stmt* st = stmt->st;
        auto name = [](const char* p) { return std::string(p ? p : ""); };
        BadValue bad;
        bad.table = name(sqlite3_column_table_name(st, index));
        bad.column = name(sqlite3_column_origin_name(st, index));
        if (bad.column.empty()) bad.column = columns->names[index];
        bad.text = std::move(text);
        // The row's key, when the query reads the PKID of the same table.
        for (int k = 0; k < Count(); ++k)
            if (k != index && strcasecmp(name(sqlite3_column_origin_name(st, k)).c_str(), "PKID") == 0 &&
                name(sqlite3_column_table_name(st, k)) == bad.table) {
                // Read as it is held: a conversion would leave the column's
                // type undefined for the reads that follow.
                if (sqlite3_column_type(st, k) == SQLITE_INTEGER)
                    bad.key = std::to_string(sqlite3_column_int64(st, k));
                break;
            }
        try {
            stmt->conn->onBadValue(bad);
        } catch (...) {
            // Telling is all it is for; the row is read on either way.
        }
    }

    void Step(bool first = false) {
        int rc;
        {
            WaitScope wait(*stmt->conn);
            rc = sqlite3_step(stmt->st);
        }
        if (first && (rc == SQLITE_ROW || rc == SQLITE_DONE)) Columns();
        if (rc == SQLITE_ROW) {
            if (++rowNo == 0) {  // wrapped: no value may look read
                std::fill(readAt.begin(), readAt.end(), 0);
                std::fill(badAt.begin(), badAt.end(), 0);
                rowNo = 1;
            }
            eof = false;
            if (stmt->conn->onBadValue && columns->anyNumbers) CheckRow();
        } else {
            eof = true;
            if (rc != SQLITE_DONE) {
                sqlite3* db = stmt->db;
                std::string msg = LastErrorText(db);
                long number = LastErrorNumber(db, msg);
                Release();
                Raise(number, msg);
            }
        }
    }
    void Release() {
        if (stmt) {
            sqlite3_reset(stmt->st);
            sqlite3_clear_bindings(stmt->st);
            stmt->busy = false;
            stmt.reset();
        }
        eof = true;
    }
    ~Impl() { Release(); }
};

Recordset::Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

bool Recordset::EOF_() const {
    return !impl_ || impl_->eof;
}
bool Recordset::IsOpen() const {
    return impl_ && impl_->stmt;
}

void Recordset::MoveNext() {
    if (!IsOpen()) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    CheckOpen(*impl_->stmt->conn);
    if (impl_->eof)
        Raise(err::kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    impl_->Step();
}

void Recordset::Close() {
    if (impl_) impl_->Release();
}

int Recordset::FieldCount() const {
    return impl_ ? impl_->Count() : 0;
}

std::string Recordset::FieldName(int index) const {
    if (index < 0 || index >= FieldCount())
        Raise(err::kNoSuchColumn,
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return impl_->columns->names[index];
}

const Value& Recordset::Field(int index) const {
    if (index < 0 || index >= FieldCount())
        Raise(err::kNoSuchColumn,
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    if (impl_->eof)
        Raise(err::kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    if (impl_->readAt[index] != impl_->rowNo) {
        CheckOpen(*impl_->stmt->conn);  // a closed connection has reset the statement
        if (impl_->IsBad(index))
            impl_->row[index] = Value();
        else
            ReadColumn(impl_->stmt->st, index, impl_->row[index]);
        impl_->readAt[index] = impl_->rowNo;
    }
    return impl_->row[index];
}

void Recordset::CheckColumn(int index) const {
    if (index < 0 || index >= FieldCount())
        Raise(err::kNoSuchColumn,
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    if (impl_->eof)
        Raise(err::kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    CheckOpen(*impl_->stmt->conn);
}

bool Recordset::IsNullAt(int index) const {
    CheckColumn(index);
    return impl_->IsBad(index) || sqlite3_column_type(impl_->stmt->st, index) == SQLITE_NULL;
}

std::int64_t Recordset::LongAt(int index) const {
    CheckColumn(index);
    if (impl_->IsBad(index)) return 0;
    sqlite3_stmt* st = impl_->stmt->st;
    switch (sqlite3_column_type(st, index)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(st, index);
        case SQLITE_NULL:
            return 0;
        default:
            return Field(index).LongOrZero();  // the conversions and failures of a value
    }
}

std::string_view Recordset::TextAt(int index) const {
    return OptionalText(index).value_or(std::string_view());
}

std::optional<std::string_view> Recordset::OptionalText(int index) const {
    CheckColumn(index);
    if (impl_->IsBad(index)) return std::nullopt;
    sqlite3_stmt* st = impl_->stmt->st;
    switch (sqlite3_column_type(st, index)) {
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(st, index);
            return p ? std::string_view(static_cast<const char*>(p),
                                        static_cast<std::size_t>(sqlite3_column_bytes(st, index)))
                     : std::string_view();
        }
        case SQLITE_NULL:
            return std::nullopt;
        default: {
            // A number as its text, kept beside the row until the next read.
            std::string& text = impl_->numberTexts[index];
            text = Field(index).AsText();
            return text;
        }
    }
}

const Value& Recordset::Field(const std::string& name) const {
    if (impl_) {
        // A row has a few columns: a walk beats hashing a lowered copy of
        // the name on every read. The first of equal names wins.
        const int n = impl_->Count();
        for (int i = 0; i < n; ++i)
            if (strcasecmp(impl_->columns->names[i].c_str(), name.c_str()) == 0) return Field(i);
    }
    Raise(err::kNoSuchColumn,
          "Item cannot be found in the collection corresponding to the requested name or ordinal: " + name);
}

Recordset Statement::Query(const Params& params) {
    CheckOpen(*impl_->conn);
    if (impl_->busy) Raise(err::kUnspecified, "The statement still has open rows");
    sqlite3_reset(impl_->st);
    sqlite3_clear_bindings(impl_->st);
    Bind(impl_->db, impl_->st, params, false);
    Recordset rs;
    rs.impl_ = std::make_unique<Recordset::Impl>();
    auto& r = *rs.impl_;
    r.stmt = impl_;
    impl_->busy = true;
    r.Step(true);
    return rs;
}

// ---- Connection --------------------------------------------------------------

long BusyWaitMs() {
    return gBusyWaitMs.load();
}

void SetBusyWaitMs(long ms) {
    gBusyWaitMs = ms;
}

std::string BusyWords(const std::string& sFile) {
    const std::string writing =
        "another program is writing the project file '" + sFile + "' and kept it locked";
    if (gLastBusyStopped) return writing + "; waiting for it was stopped";
    const long ms = BusyWaitMs();
    return writing + " for longer than this program waits (" +
           (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms") + ")";
}

ScopedBusyWaitPump::ScopedBusyWaitPump(BusyWaitPump& pump) : before_(tl_pump), mine_(&pump) {
    tl_pump = &pump;
}

ScopedBusyWaitPump::~ScopedBusyWaitPump() {
    // Scopes end in the order they began; one that did not leaves the
    // thread's pump to the scope still alive.
    if (tl_pump == mine_) tl_pump = before_;
}

void StopBusyWaits(bool byUser) {
    gStoppedByUser = byUser;
    gWaitsStopped = true;
}

void ResumeBusyWaits() {
    gWaitsStopped = false;
    gLastBusyStopped = false;
}

bool InBusyWait() {
    return tl_pumping > 0;
}

bool BusyWaitsStopped() {
    return gWaitsStopped;
}

void ServeOtherThreadsWaits() {
    if (!tl_pump) return;
    std::string file;
    long long since = 0;
    {
        std::lock_guard<std::mutex> lock(gWaitsMutex);
        for (const auto& [conn, wait] : gWaits)
            if (wait.thread != std::this_thread::get_id() && (since == 0 || wait.since < since)) {
                since = wait.since;
                file = wait.file;
            }
    }
    try {
        // As a thread's own wait, shown once it has lasted 100 ms.
        if (since != 0 && Now() - since >= 100 * kMs) {
            tl_servingOthers = true;
            Pump(file, long((Now() - since) / kMs));
        } else if (since == 0 && tl_servingOthers) {
            tl_servingOthers = false;
            tl_pump->WaitOver();
        }
    } catch (...) {
        // The pump only shows the wait.
    }
}

unsigned long BusyFailures() {
    return gBusyFailures.load();
}

std::string DataSourceOf(const std::string& cs) {
    const std::string lower = Lower(cs);
    const std::string key = "data source=";
    size_t pos = lower.find(key);
    if (pos == std::string::npos) return {};
    size_t start = pos + key.size();
    if (start < cs.size() && cs[start] == '"') {
        size_t end = cs.find('"', start + 1);
        return cs.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    // The value runs to where the settings after it begin: walking back from
    // the end, every ";" segment that is a known setting (whose value never
    // holds a "/") belongs to them; the first one that is not ends the path. So
    // a folder named "a;Mode=Read" or "b;Provider=x" stays in the path.
    static const char* const kKeys[] = {
        "persist security info=", "provider=", "mode=", "user id=", "password=", "jet oledb:",
        "extended properties="};
    size_t end = cs.size();
    for (size_t semi = lower.rfind(';', end == 0 ? 0 : end - 1); semi != std::string::npos && semi >= start;
         semi = semi == 0 ? std::string::npos : lower.rfind(';', semi - 1)) {
        const std::string segment = lower.substr(semi + 1, end - semi - 1);
        const size_t k = segment.find_first_not_of(' ');
        bool setting = k == std::string::npos;  // an empty segment: a trailing ";"
        for (const char* kw : kKeys)
            if (!setting && segment.compare(k, std::strlen(kw), kw) == 0) setting = true;
        if (!setting || segment.find('/') != std::string::npos) break;
        end = semi;
        if (semi == 0) break;
    }
    return cs.substr(start, end - start);
}

Connection::Connection() = default;
Connection::~Connection() {
    Close();
}

void Connection::Open(const std::string& connectionString) {
    const std::string path = DataSourceOf(connectionString);
    // "Mode=" counts as a keyword only outside the path, which may hold it.
    std::string lower = Lower(connectionString);
    if (size_t ds = lower.find("data source="); ds != std::string::npos) {
        const bool quoted = ds + 12 < lower.size() && lower[ds + 12] == '"';
        lower.replace(ds, std::min(lower.size() - ds, 12 + path.size() + (quoted ? 2 : 0)), "data source=");
    }
    bool readOnly = false;
    for (size_t m = lower.find("mode="); m != std::string::npos; m = lower.find("mode=", m + 1)) {
        const size_t before = lower.find_last_not_of(' ', m == 0 ? 0 : m - 1);
        if (m != 0 && before != std::string::npos && lower[before] != ';') continue;
        readOnly = lower.compare(m + 5, 4, "read") == 0 && lower.compare(m + 5, 9, "readwrite") != 0;
        break;
    }
    OpenFile(path, readOnly);
}

void Connection::OpenFile(const std::string& path, bool readOnly) {
    Close();
    struct stat sb {};
    // errno only counts when stat itself failed: an earlier call may have left
    // EACCES behind.
    int statErr = 0;
    if (!path.empty() && ::stat(path.c_str(), &sb) != 0) statErr = errno;
    if (path.empty() || statErr != 0 || !S_ISREG(sb.st_mode)) {
        if (statErr == EACCES) Raise(err::kUnspecified, "Cannot open '" + path + "': permission denied.");
        Raise(err::kCouldNotFindFile, "Could not find file '" + path + "'.");
    }
    if (::access(path.c_str(), R_OK) != 0)
        Raise(err::kUnspecified, "Cannot open '" + path + "': " + std::strerror(errno) + ".");
    if (!readOnly && ::access(path.c_str(), W_OK) != 0) readOnly = true;
    // SQLite counts every allocation under one process-wide lock unless told
    // not to; connections on several threads (the website's renderers) then
    // queue on it. Nothing here reads those counts. It can only be switched
    // off before the library's first use, so this is the first call of all.
    static const bool noMemoryCounts = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)noMemoryCounts;
    // A connection is used by one thread at a time (threads that read the
    // project open their own), so it needs no lock of its own around every
    // call: on a large read that lock costs more than the rows.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? LastErrorText(db) : sqlite3_errstr(rc);
        long number = MapError(rc, msg);
        sqlite3_close_v2(db);
        Raise(number, "Cannot open '" + path + "': " + msg);
    }
    // Check the header ourselves, before the first query: SQLite would take an
    // empty file for an empty database, and only refuse another file at its
    // first read, after it may have played a journal beside it back into it.
    // It is read through the connection's own descriptor: closing any other
    // descriptor of the file would drop the locks this process's other
    // connections hold on it.
    if (!HasDatabaseHeader(db)) {
        sqlite3_close_v2(db);
        Raise(err::kNotADatabase, "Unrecognized database format '" + path + "'.");
    }
    sqlite3_extended_result_codes(db, 1);
    auto state = std::make_shared<detail::ConnectionState>();
    state->path = path;
    state->onBadValue = onBadValue_;
    sqlite3_busy_handler(db, WaitWhileBusy, state.get());
    // A damaged file shows itself at the first read of the schema.
    {
        WaitScope wait(*state);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::string msg = LastErrorText(db);
        long number = LastErrorNumber(db, msg);
        sqlite3_close_v2(db);
        if (number == err::kNotADatabase) Raise(number, "Unrecognized database format '" + path + "'.");
        // The busy words name the file already.
        if (number == err::kFileInUse) Raise(number, msg);
        Raise(number, "Cannot open '" + path + "': " + msg);
    }
    db_ = db;
    path_ = path;
    state_ = std::move(state);
}

void Connection::SetBadValueHandler(BadValueHandler handler) {
    onBadValue_ = std::move(handler);
    state_->onBadValue = onBadValue_;
}

void Connection::Close() {
    if (!db_) return;
    // Statements kept past the close are ended here: reset, they hold no
    // lock on the file, and marked, they refuse further work.
    state_->open = false;
    queries_.clear();  // finalizes those no recordset holds
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st; st = sqlite3_next_stmt(db_, st))
        sqlite3_reset(st);
    if (state_->transDepth > 0) {
        WaitScope wait(*state_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    state_->transDepth = 0;
    sqlite3_close_v2(db_);  // open statements keep it alive until they go
    db_ = nullptr;
    functions_.clear();
    path_.clear();
}

bool Connection::IsOpen() const {
    return db_ != nullptr;
}

bool Connection::IsReadOnly() const {
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::Check(int rc, const std::string& what) const {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) RaiseSqlite(db_, rc, what);
}

Statement Connection::Prepare(const std::string& sql) {
    if (!db_) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    CheckOpen(*state_);
    auto impl = std::make_shared<Statement::Impl>();
    impl->db = db_;
    impl->conn = state_;
    const char* tail = nullptr;
    WaitScope wait(*state_);  // reading the schema may wait
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &impl->st, &tail);
    if (rc != SQLITE_OK) RaiseSqlite(db_, rc, "");
    if (!impl->st) Raise(err::kSyntax, "Empty SQL statement");
    return Statement(impl);
}

long Connection::Execute(const std::string& sql, const Params& params) {
    if (!db_) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    CheckOpen(*state_);
    CheckTransactionAlive(db_, state_->transDepth);
    WaitScope wait(*state_);
    const char* p = sql.c_str();
    const char* end = p + sql.size();
    long changed = 0;
    bool any = false;
    while (p < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &st, &tail);
        if (rc != SQLITE_OK) RaiseSqlite(db_, rc, "");
        p = tail;
        if (!st) continue;  // blanks or a comment
        if (any && !params.empty()) {
            sqlite3_finalize(st);
            Raise(err::kSyntax, "Parameters bind to one statement only");
        }
        any = true;
        try {
            Bind(db_, st, params, true);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            std::string msg = LastErrorText(db_);
            long number = LastErrorNumber(db_, msg);
            sqlite3_finalize(st);
            Raise(number, msg);
        }
        sqlite3_finalize(st);
        changed = sqlite3_changes(db_);
    }
    return changed;
}

Recordset Connection::OpenRecordset(const std::string& sql, const Params& params) {
    // Enough for every text the program runs again and again; texts made
    // with their values in them would grow the map without end, so a full
    // map starts over.
    constexpr size_t kKeptQueries = 128;
    if (!db_) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    auto it = queries_.find(sql);
    if (it != queries_.end() && !it->second->busy) return Statement(it->second).Query(params);
    Statement st = Prepare(sql);  // a text that does not prepare is not kept
    if (it == queries_.end()) {
        if (queries_.size() >= kKeptQueries) queries_.clear();
        queries_.emplace(sql, st.impl_);
    }
    return st.Query(params);  // the recordset keeps the statement alive
}

void Connection::DefineKeyFunction(const std::string& name,
                                   std::function<std::optional<std::int64_t>(std::int64_t)> fn) {
    if (!db_) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    using Fn = std::function<std::optional<std::int64_t>(std::int64_t)>;
    auto holder = std::make_unique<Fn>(std::move(fn));
    auto call = [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        const Fn& f = *static_cast<const Fn*>(sqlite3_user_data(ctx));
        if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::optional<std::int64_t> r = f(sqlite3_value_int64(argv[0]));
        if (r)
            sqlite3_result_int64(ctx, *r);
        else
            sqlite3_result_null(ctx);
    };
    const int rc = sqlite3_create_function_v2(db_, name.c_str(), 1, SQLITE_UTF8, holder.get(), call, nullptr,
                                              nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseSqlite(db_, rc, "Defining the function " + name);
    functions_[name] = std::move(holder);
}

std::int64_t Connection::LastInsertId() const {
    if (!db_) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    return sqlite3_last_insert_rowid(db_);
}

void Connection::BeginTrans() {
    if (!db_) Raise(err::kClosed, "Operation is not allowed when the object is closed.");
    int& depth = state_->transDepth;
    CheckOpen(*state_);
    CheckTransactionAlive(db_, depth);
    std::string sql = depth == 0 ? std::string(IsReadOnly() ? "BEGIN" : "BEGIN IMMEDIATE")
                                 : "SAVEPOINT zv" + std::to_string(depth);
    {
        WaitScope wait(*state_);
        Check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), "BeginTrans");
    }
    ++depth;
}

bool WritingStopped(const Connection& cn, const std::exception& e) noexcept {
    return zv::IsRefusedWrite(zv::ErrorNumber(e)) || cn.TransactionEnded();
}

bool Connection::TransactionEnded() const {
    return db_ && state_->transDepth > 0 && sqlite3_get_autocommit(db_);
}

void Connection::CommitTrans() {
    int& depth = state_->transDepth;
    if (!db_ || depth == 0)
        Raise(err::kNoTransaction,
              "You tried to commit or rollback a transaction without first beginning a transaction.");
    if (sqlite3_get_autocommit(db_)) {
        // The engine rolled everything back already: nothing to commit.
        depth = 0;
        CheckTransactionAlive(db_, 1);
    }
    CheckOpen(*state_);
    std::string sql = depth == 1 ? "COMMIT" : "RELEASE zv" + std::to_string(depth - 1);
    {
        WaitScope wait(*state_);
        Check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), "CommitTrans");
    }
    --depth;
}

void Connection::RollbackTrans() {
    int& depth = state_->transDepth;
    if (!db_ || depth == 0)
        Raise(err::kNoTransaction,
              "You tried to commit or rollback a transaction without first beginning a transaction.");
    if (sqlite3_get_autocommit(db_)) {
        // Already undone by the engine; the outer levels learn it when they
        // commit.
        --depth;
        return;
    }
    CheckOpen(*state_);
    WaitScope wait(*state_);
    if (depth == 1) {
        depth = 0;
        Check(sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr), "RollbackTrans");
        return;
    }
    std::string sp = "zv" + std::to_string(depth - 1);
    --depth;
    Check(sqlite3_exec(db_, ("ROLLBACK TO " + sp + "; RELEASE " + sp).c_str(), nullptr, nullptr, nullptr),
          "RollbackTrans");
}

bool Connection::TableExists(const std::string& name) {
    auto rs = OpenRecordset(
        "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE", {name});
    return !rs.EOF_();
}

std::vector<std::string> Connection::ColumnNames(const std::string& table) {
    std::vector<std::string> out;
    auto rs = OpenRecordset("SELECT name FROM pragma_table_info(?)", {table});
    for (; !rs.EOF_(); rs.MoveNext()) out.push_back(rs.Field(0).AsText());
    return out;
}

}  // namespace db
