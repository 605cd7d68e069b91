#include "app/store/modMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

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
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.local/state";
    else base = "/tmp";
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

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty() || lines.empty()) lines.push_back(cur);
    return lines;
}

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
        static std::mutex logMutex;
        std::lock_guard<std::mutex> lock(logMutex);
        const std::tm now = Now();
        std::string block;
        if (!bLogHeaderWritten) {
            block += std::string("#Software: ") + zv::kProgramTitle + "\n";
            block += "#Version: " + std::to_string(zv::kVersionMajor) + "." +
                     std::to_string(zv::kVersionMinor) + "." +
                     std::to_string(zv::kVersionRevision) + "\n";
            block += std::string("#File: ") + zv::kProgramFileName + "\n";
            bLogHeaderWritten = true;
        }
        // One entry per line, so a multi-line description cannot forge entries.
        const std::string prefix = Format(now, "%H:%M:%S") + " " + sModule + ", " + sProcedure +
                                   ": " + std::to_string(lErrNumber) + " - ";
        for (const auto& line : SplitLines(sDescription)) block += prefix + line + "\n";
        if (FILE* f = std::fopen(GetErrorLogFileName().c_str(), "a")) {
            std::fwrite(block.data(), 1, block.size(), f);
            std::fclose(f);
        }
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
        zv::ShowMessage(std::to_string(lErrNumber) + " - " + sDescription,
                        zv::MsgIcon::Exclamation);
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
    return RemoveLeadingZero(part(4, 2)) + "/" + RemoveLeadingZero(part(6, 2)) + "-" +
           part(0, 4) + " " + RemoveLeadingZero(part(8, 2)) + ":" + part(10, 2);
}

namespace detail {
void SetClock(std::function<std::tm()> clock) { Clock() = std::move(clock); }
void ResetLogHeader() { bLogHeaderWritten = false; }
}  // namespace detail

}  // namespace modMain
