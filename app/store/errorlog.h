#pragma once
// The program's one error reporter (the daily error log) and its timestamps.
#include <ctime>
#include <exception>
#include <functional>
#include <string>

namespace modMain {

// Appends one entry, one line whatever the texts hold (control characters
// written escaped), to today's log and, except for the file analyser
// ("modFileAnalysis"), tells the user through the message sink. The same
// failure logged over and over (same module, number and description) is
// written three times, then counted and summed up in one line. Never fails, never throws. Safe from any thread for the
// file analyser, whose entries show no box; others log from the window thread.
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
// mark) and C1 controls as "\u" and four hex digits. Log entries are written
// so, and the scan stores file and folder names so, since a right-to-left
// override makes "rtl\u202egpj.asp" read as "rtlpsa.jpg". Bytes that are not
// UTF-8 pass unchanged.
std::string EscapeControls(std::string_view text);

// Today's log file: "Err" + yymmdd + ".ERR" beside the program, or under
// $XDG_STATE_HOME/zvquill/ when the program's folder cannot be written.
std::string GetErrorLogFileName();

// The current local time as a number whose 14 digits read yyyymmddhhnnss.
double GetTimeStamp();
// "m/d-yyyy h:nn" from a timestamp.
std::string FormatTimeStamp(double dStamp);
std::string RemoveLeadingZero(const std::string& sText);

// Logs a caught exception under its own number and description.
void LogError(const std::string& sModule, const std::string& sProcedure, const std::exception& e) noexcept;

namespace detail {
// Tests replace the clock and start the header anew.
void SetClock(std::function<std::tm()> clock);
void ResetLogHeader();
}  // namespace detail

}  // namespace modMain
