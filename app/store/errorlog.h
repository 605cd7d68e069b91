#pragma once
// The program's one error reporter (the daily error log) and its timestamps.
// Every module of the program reports its failures here and knows the
// reporter as modMain::LogError, so the namespace keeps that module's name
// rather than the store's.
#include <atomic>
#include <ctime>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace modMain {

// What a log reads the time from: the local time now, unless it is given
// another clock.
using Clock = std::function<std::tm()>;
std::tm LocalTime();

// A daily log: one file a day, "Err" + yymmdd + ".ERR" beside the program (in
// $ZV_LOG_DIR, when that is set, in place of the executable's folder), or
// under $XDG_STATE_HOME/zvquill/ when that folder cannot be written or once
// it refused a write (a full disk, the file-size limit, an I/O error).
// It writes a header once, then one line an entry. The program has one
// (ProgramLog); a test makes its own with the clock it needs.
class ErrorLog {
public:
    explicit ErrorLog(Clock clock = LocalTime);
    // Sums up a run of repeats still open (at the program's end, for its log).
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // As the free LogError and LogErrorOnly below, into this log.
    void LogError(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                  const std::string& sDescription) noexcept;
    void LogErrorOnly(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                      const std::string& sDescription) noexcept;
    // How many entries told of a write the disk refused
    // (zv::IsRefusedWrite: no room, read-only, an I/O error), from any
    // thread. A run whose steps log their own failures compares it before
    // and after, to say in its end words what stopped it.
    long RefusedWriteEntries() const { return refusedWrites_.load(); }
    // The number of the last of those, 0 before the first: what the run's
    // words name.
    long LastRefusedWriteNumber() const { return lastRefusedWrite_.load(); }
    // The number of the last entry logged, from any thread: the failure a
    // step logged as it stopped (3343 for a damaged page of the project file).
    long LastEntryNumber() const { return lastNumber_.load(); }
    // How many entries were logged, from any thread: a run that sends the
    // user to the log does so only when it logged an entry there.
    long Entries() const { return entries_.load(); }
    // Today's file, by this log's clock.
    std::string FileName() const;
    // The file a message about a failure names: today's, where the entry of
    // the failure goes (it may be logged only after the message is made),
    // and where the last one went unless the day or the log's folder has
    // changed since.
    std::string LastFileName();
    // Why the last entry could be written nowhere (neither in the log's
    // folder nor in the state folder), in words ("the disk that holds "…/"
    // is full; …"); empty when it was written.
    std::string Unwritten() const;
    // As the free SendToErrorLog below, for this log.
    std::string SendTo(const std::string& before, const std::string& after);

private:
    struct Repeats {
        std::string key, module, procedure;
        std::string above;  // the procedure of the last entry written
        long written = 0, left = 0;
        bool otherProcedures = false;  // some summed up came from another procedure
    };
    void Write(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
               const std::string& sDescription) noexcept;
    // The folder the entries go to now (the caller holds the mutex).
    std::string Folder() const;
    // Appends a block to `file`, or where its folder refuses the write, to
    // the same file in the state folder, where the log stays from then on.
    // The file that took it, or "" (Unwritten() then says why).
    std::string Append(const std::string& file, const std::string& block, const std::tm& now);

    Clock clock_;
    // Counts an entry and, when it tells of a refused write, notes its number.
    void TallyEntry(long lErrNumber) noexcept;

    std::atomic<long> refusedWrites_{0}, lastRefusedWrite_{0}, entries_{0}, lastNumber_{0};
    mutable std::mutex mutex_;
    bool headerWritten_ = false;
    Repeats last_;
    std::string lastFile_;
    std::string refusedFolder_;  // the log's folder that refused a write
    std::string refusedWhy_;     // why, in words
    std::string movedNote_;      // the state folder's first entry, until written
    std::string unwritten_;      // why the last entry could be written nowhere
};

// The program's log, with the local time.
ErrorLog& ProgramLog();

// Appends one entry, one line whatever the texts hold (control characters
// written escaped as EscapeControls writes them, a backslash as it is), to
// today's file of the program's log and, except for the
// file analyser ("modFileAnalysis"), tells the user through the message sink.
// The same failure logged over and over (same module, number and
// description) is written three times, then counted and summed up in one
// line. Never fails, never throws. Safe from any thread for the file
// analyser, whose entries show no box; others log from the window thread.
void LogError(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
              const std::string& sDescription) noexcept;

// The same entry without telling the user: for runs that count their
// failures and report them once at the end (the website's pages).
void LogErrorOnly(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                  const std::string& sDescription) noexcept;

// The text with every character that would hide or disguise what it says
// written visibly: a backslash as "\\", line break, carriage return and tab as
// "\n", "\r", "\t", other control characters as "\x" and two hex digits, and
// the invisible format characters (bidirectional marks, embeddings, overrides
// and isolates, zero-width space, line and paragraph separators, byte order
// mark) and C1 controls as "\u" and four hex digits. The scan stores file
// and folder names so, and log entries are written so but for their
// backslashes, since a right-to-left override makes "rtl\u202egpj.asp" read
// as "rtlpsa.jpg". Bytes that are not UTF-8 pass unchanged.
std::string EscapeControls(std::string_view text);

// Today's file of the program's log.
std::string GetErrorLogFileName();

// The words a message sends the user to the log with: "the error log" and,
// in quotes, the file the program's log last wrote to, wherever that lies.
std::string ErrorLogNamed();

// A message's words that send the user to the log: `before`, ErrorLogNamed()
// and `after` ("see " + … + "."), where the entries are in that file; where
// the last entry could be written nowhere, the words that say so in their
// place: "the error log could not be written: the disk that holds "…/" is
// full; …" ("The …" where `before` begins a sentence).
std::string SendToErrorLog(const std::string& before, const std::string& after);

// The current local time as a number whose 14 digits read yyyymmddhhnnss.
double GetTimeStamp();
// The same number for a given time.
double TimeStamp(const std::tm& time);
// "m/d-yyyy h:nn" from a timestamp.
std::string FormatTimeStamp(double dStamp);
std::string RemoveLeadingZero(const std::string& sText);

// A command of the window on the project that tells, once and in its own
// words, that another program kept the project file locked (the open, a
// page, the editor, a rescan): while one runs on this thread, LogError logs
// such a failure (3045) without a box of its own. Nests.
class BusyToldOnce {
public:
    BusyToldOnce();
    ~BusyToldOnce();
    BusyToldOnce(const BusyToldOnce&) = delete;
    BusyToldOnce& operator=(const BusyToldOnce&) = delete;
    // Whether one runs on this thread now.
    static bool Active();
};

// Logs a caught exception under its own number and description.
void LogError(const std::string& sModule, const std::string& sProcedure, const std::exception& e) noexcept;

// The same entry, but the user is told in `sWords`, what failed and why said
// in words, under the exception's number: the log keeps the details, the box
// says what they mean ("3026 - The description could not be saved: the disk
// is full. ...").
void LogError(const std::string& sModule, const std::string& sProcedure, const std::exception& e,
              const std::string& sWords) noexcept;

}  // namespace modMain
