#include "app/store/modMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"

namespace modMain {

std::string sDatabasePath;
long lCurrentSiteID = 0;

namespace {

bool bLogHeaderWritten = false;

std::function<std::tm()>& Clock() {
    static std::function<std::tm()> clock;
    return clock;
}

std::tm Now() {
    if (Clock()) return Clock()();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string Format(const std::tm& tm, const char* fmt) {
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

std::string StateFolder() {
    std::string base;
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/')
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.local/state";
    else
        base = "/tmp";
    return base + "/zvquill/";
}

std::string LogFolder() {
    std::string folder = zv::ProgramFolder();
    if (::access(folder.c_str(), W_OK) == 0) return folder;
    folder = StateFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// One entry is one line whatever its texts hold: line breaks, NUL and other
// control characters are written escaped, so no text can forge an entry.
std::string Escaped(const std::string& text) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Runs of one failure (the same module, number and text, whatever the
// procedure) are written three times, then summed up in one line when
// something else is logged or the program ends, so the first, real error of
// a failure is never drowned by its consequences.
constexpr int kRepeatsWritten = 3;
struct Repeats {
    std::string key, module, procedure;
    long written = 0, left = 0;
    std::string Summary(const std::tm& now) const {
        return Format(now, "%H:%M:%S") + " " + module + ", " + procedure +
               ": 0 - The entry above was repeated " + std::to_string(left) + " more times.\n";
    }
};
Repeats& LastEntry() {
    static Repeats r;
    return r;
}

void AppendToLog(const std::string& block) {
    if (FILE* f = std::fopen(GetErrorLogFileName().c_str(), "a")) {
        std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
}

std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}

// Writes the summary of a run still open when the program ends.
struct FlushAtExit {
    // What the destructor uses must outlive it: statics whose construction
    // completes first are destroyed after it. Without this the summary read
    // the last entry after its strings were gone (garbage in the log).
    FlushAtExit() {
        LastEntry();
        LogMutex();
        Clock();
        zv::ProgramFolder();
    }
    ~FlushAtExit() {
        try {
            std::lock_guard<std::mutex> lock(LogMutex());
            Repeats& r = LastEntry();
            if (r.left > 0) AppendToLog(r.Summary(Now()));
            r.left = 0;
        } catch (...) {
        }
    }
} gFlushAtExit;

}  // namespace

std::string GetErrorLogFileName() {
    return LogFolder() + "Err" + Format(Now(), "%y%m%d") + ".ERR";
}

namespace {
void WriteLogEntry(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                   const std::string& sDescription) noexcept {
    try {
        // The scan's reading thread logs the files it cannot analyse while the
        // writing thread logs too: one entry at a time, one header per process.
        std::lock_guard<std::mutex> lock(LogMutex());
        const std::tm now = Now();
        std::string block;
        if (!bLogHeaderWritten) {
            block += std::string("#Software: ") + zv::kProgramTitle + "\n";
            block += "#Version: " + std::to_string(zv::kVersionMajor) + "." +
                     std::to_string(zv::kVersionMinor) + "." + std::to_string(zv::kVersionRevision) + "\n";
            block += std::string("#File: ") + zv::kProgramFileName + "\n";
            bLogHeaderWritten = true;
        }
        const std::string module = Escaped(sModule), procedure = Escaped(sProcedure),
                          description = Escaped(sDescription);
        Repeats& last = LastEntry();
        std::string key = module;
        key += '\0';
        key += std::to_string(lErrNumber);
        key += '\0';
        key += description;
        bool repeated = false;
        if (key == last.key) {
            repeated = ++last.written > kRepeatsWritten;
        } else {
            if (last.left > 0) block += last.Summary(now);
            last = Repeats{std::move(key), module, procedure, 1, 0};
        }
        if (repeated) {
            ++last.left;
            last.procedure = procedure;
        } else {
            block += Format(now, "%H:%M:%S") + " " + module + ", " + procedure + ": " +
                     std::to_string(lErrNumber) + " - " + description + "\n";
        }
        if (!block.empty()) AppendToLog(block);
    } catch (...) {
    }
}
}  // namespace

void LogErrorOnly(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                  const std::string& sDescription) noexcept {
    WriteLogEntry(sModule, sProcedure, lErrNumber, sDescription);
}

void LogError(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
              const std::string& sDescription) noexcept {
    WriteLogEntry(sModule, sProcedure, lErrNumber, sDescription);
    try {
        if (sModule == "modFileAnalysis") return;
        zv::ShowMessage(std::to_string(lErrNumber) + " - " + sDescription, zv::MsgIcon::Exclamation);
    } catch (...) {
    }
}

double GetTimeStamp() {
    return std::strtod(Format(Now(), "%Y%m%d%H%M%S").c_str(), nullptr);
}

std::string RemoveLeadingZero(const std::string& sText) {
    if (!sText.empty() && sText[0] == '0') return sText.substr(1);
    return sText;
}

std::string FormatTimeStamp(double dStamp) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", dStamp);
    const std::string s = buf;
    auto part = [&](size_t from, size_t len) {
        return from < s.size() ? s.substr(from, len) : std::string();
    };
    return RemoveLeadingZero(part(4, 2)) + "/" + RemoveLeadingZero(part(6, 2)) + "-" + part(0, 4) + " " +
           RemoveLeadingZero(part(8, 2)) + ":" + part(10, 2);
}

namespace detail {
void SetClock(std::function<std::tm()> clock) {
    Clock() = std::move(clock);
}
void ResetLogHeader() {
    std::lock_guard<std::mutex> lock(LogMutex());
    bLogHeaderWritten = false;
    LastEntry() = Repeats{};
}
}  // namespace detail

void LogError(const std::string& sModule, const std::string& sProcedure, const std::exception& e) noexcept {
    long number = 0;
    std::string description;
    try {
        number = zv::ErrorNumber(e);
        description = zv::ErrorDescription(e);
    } catch (...) {
    }
    LogError(sModule, sProcedure, number, description);
}

}  // namespace modMain
