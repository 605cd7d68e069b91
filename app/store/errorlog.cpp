#include "app/store/errorlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/store/modGenerel.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"
#include "platform/core/programfolder.h"
#include "platform/core/systemerror.h"

namespace modMain {

namespace {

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
    if (base.back() == '/') base.pop_back();
    return base + "/zvquill/";
}

// The state folder, made when it is not there yet.
std::string ReadyStateFolder() {
    const std::string folder = StateFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// Beside the program, or in the folder $ZV_LOG_DIR names in place of the
// executable's own: the tests give each of their processes a folder of its
// own there, so the program's log holds the user's entries alone. A test
// that points the program's folder elsewhere has its log there.
std::string LogFolder() {
    std::string folder = zv::ProgramFolder();
    if (const char* own = std::getenv("ZV_LOG_DIR"); own && *own && !zv::ProgramFolderMoved()) {
        folder = own;
        if (folder.back() != '/') folder += '/';
    }
    if (::access(folder.c_str(), W_OK) == 0) return folder;
    return ReadyStateFolder();
}

}  // namespace

namespace {

// The length of an invisible format character (a bidirectional mark,
// embedding, override or isolate, a zero-width space, a line or paragraph
// separator, a byte order mark) or a C1 control that begins at `i`, written
// in UTF-8; 0 for any other byte. Its code point comes back in `cp`.
std::size_t InvisibleAt(std::string_view t, std::size_t i, unsigned& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
    const std::size_t left = t.size() - i;
    if (left >= 2 && b(0) == 0xC2 && b(1) >= 0x80 && b(1) <= 0x9F) {
        cp = b(1);
        return 2;
    }
    if (left >= 2 && b(0) == 0xD8 && b(1) == 0x9C) {
        cp = 0x061C;
        return 2;
    }
    if (left < 3) return 0;
    cp = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    if (b(0) == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x8B && b(2) <= 0x8F && b(2) != 0x8C && b(2) != 0x8D) || (b(2) >= 0xA8 && b(2) <= 0xAE)))
        return 3;  // U+200B, U+200E, U+200F, U+2028 to U+202E
    if (b(0) == 0xE2 && b(1) == 0x81 && ((b(2) >= 0xA0 && b(2) <= 0xA4) || (b(2) >= 0xA6 && b(2) <= 0xA9)))
        return 3;                                                // U+2060 to U+2064, U+2066 to U+2069
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return 3;  // U+FEFF
    return 0;
}

// EscapeControls, with `backslashes` doubled or left as they are.
std::string WrittenVisibly(std::string_view text, bool backslashes) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\':
                out += backslashes ? "\\\\" : "\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            continue;
        }
        unsigned cp = 0;
        if (c >= 0xC2) {
            if (const std::size_t n = InvisibleAt(text, i, cp)) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
                i += n - 1;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    return WrittenVisibly(text, true);
}

namespace {

// One entry is one line whatever its texts hold: line breaks and the other
// characters that would hide or disguise what it says are written visibly.
// A backslash stays as it is, so a value logged reads as the row or the file
// holds it and can be searched for there.
std::string Escaped(const std::string& text) {
    return WrittenVisibly(text, false);
}

// Runs of one failure (the same module, number and text, whatever the
// procedure) are written three times, then summed up in one line when
// something else is logged or the log ends, so the first, real error of a
// failure is never drowned by its consequences. The line says a repeat only
// of the very entry above; entries of other procedures (other files) are
// counted as what they are, like it but not it.
constexpr int kRepeatsWritten = 3;

std::string Summary(const std::tm& now, const std::string& module, const std::string& procedure, long left,
                    bool otherProcedures) {
    std::string line = Format(now, "%H:%M:%S") + " " + module + ", " + procedure + ": 0 - ";
    if (!otherProcedures)
        return line + "The entry above was repeated " +
               (left == 1 ? std::string("once more") : std::to_string(left) + " more times") + ".\n";
    return line + std::to_string(left) + (left == 1 ? " more entry" : " more entries") +
           " like the one above (the same number and text, from other procedures up to this one) " +
           (left == 1 ? "is" : "are") + " not written.\n";
}

// The day's file of the log in `folder`.
std::string DayFile(const std::string& folder, const std::tm& day) {
    return folder + "Err" + Format(day, "%y%m%d") + ".ERR";
}

std::string FolderOf(const std::string& file) {
    return file.substr(0, file.rfind('/') + 1);
}

// Appends the block whole or not at all: a write the disk refuses part-way
// (a full disk, the file-size limit) is cut back, so no entry is left
// half-written, and a file this call made but could not write is removed.
// 0, else the system's error number.
int AppendWhole(const std::string& file, const std::string& block) {
    struct stat st {};
    const bool existed = ::stat(file.c_str(), &st) == 0;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (::fstat(fd, &st) != 0) st.st_size = 0;
    int err = 0;
    for (std::size_t done = 0; done < block.size();) {
        const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err != 0 && ::ftruncate(fd, st.st_size) != 0) {
        // What was written stays; the entry is told as not written all the same.
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0 && !existed && st.st_size == 0) ::unlink(file.c_str());
    return err;
}

// Why a folder of the log took no entry, in the words every run uses for a
// refused write ("the disk that holds "…/" is full").
std::string RefusedWords(const std::string& folder, int err) {
    if (const long number = zv::StoppingWriteNumber(err))
        return modGenerel::RefusedWriteWords(folder, number);
    return "\"" + folder + "\" could not be written (" + zv::SystemErrorText(err) + ")";
}

}  // namespace

std::tm LocalTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

ErrorLog::ErrorLog(Clock clock) : clock_(clock ? std::move(clock) : Clock(LocalTime)) {
    // What the destructor uses must outlive it: the program's folder, read
    // now, is destroyed after a log that lives to the program's end.
    zv::ProgramFolder();
}

ErrorLog::~ErrorLog() {
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        if (last_.left == 0) return;
        const std::tm now = clock_();
        Append(lastFile_, Summary(now, last_.module, last_.procedure, last_.left, last_.otherProcedures),
               now);
    } catch (...) {
    }
}

std::string ErrorLog::Folder() const {
    const std::string folder = LogFolder();
    return folder == refusedFolder_ ? ReadyStateFolder() : folder;
}

std::string ErrorLog::Append(const std::string& file, const std::string& block, const std::tm& now) {
    const std::string folder = FolderOf(file), state = StateFolder();
    const bool toState = folder == state;
    if (toState) ReadyStateFolder();
    std::string text = block;
    if (toState && !movedNote_.empty()) {
        // After the header a block may begin with.
        std::size_t at = 0;
        while (at < text.size() && text[at] == '#') {
            at = text.find('\n', at);
            at = at == std::string::npos ? text.size() : at + 1;
        }
        text.insert(at, movedNote_);
    }
    const int err = AppendWhole(file, text);
    if (err == 0) {
        if (toState) movedNote_.clear();
        unwritten_.clear();
        return file;
    }
    std::string why = RefusedWords(folder, err);
    if (toState) {
        if (!refusedWhy_.empty() && refusedFolder_ == LogFolder()) why = refusedWhy_ + "; " + why;
        unwritten_ = why;
        return {};
    }
    // The rest of the log goes to the state folder, as for a folder that
    // cannot be written at all; its first entry there says why.
    refusedFolder_ = folder;
    refusedWhy_ = why;
    const long number = zv::StoppingWriteNumber(err);
    movedNote_ = Format(now, "%H:%M:%S") +
                 " modMain, ErrorLog: " + std::to_string(number ? number : long(zv::err::kPermissionDenied)) +
                 " - The error log \"" + file + "\" could not be written (" + zv::SystemErrorText(err) +
                 "); its entries from here on are in this file.\n";
    return Append(state + file.substr(folder.size()), block, now);
}

std::string ErrorLog::FileName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return DayFile(Folder(), clock_());
}

std::string ErrorLog::LastFileName() {
    return FileName();
}

std::string ErrorLog::Unwritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unwritten_;
}

std::string ErrorLog::SendTo(const std::string& before, const std::string& after) {
    const std::string unwritten = Unwritten();
    if (unwritten.empty()) return before + "the error log \"" + LastFileName() + "\"" + after;
    const bool sentence = !before.empty() && std::isupper(static_cast<unsigned char>(before[0]));
    return std::string(sentence ? "The" : "the") + " error log could not be written: " + unwritten;
}

void ErrorLog::Write(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                     const std::string& sDescription) noexcept {
    try {
        // The scan's reading thread logs the files it cannot analyse while the
        // writing thread logs too: one entry at a time, one header per log.
        std::lock_guard<std::mutex> lock(mutex_);
        const std::tm now = clock_();
        std::string block;
        const bool header = !headerWritten_;
        if (header) {
            block += std::string("#Software: ") + zv::kProgramTitle + "\n";
            block += "#Version: " + std::to_string(zv::kVersionMajor) + "." +
                     std::to_string(zv::kVersionMinor) + "." + std::to_string(zv::kVersionRevision) + "\n";
            block += std::string("#File: ") + zv::kProgramFileName + "\n";
        }
        // A run of repeats is summed up in the file that holds its entry: a
        // new day's file (or a log moved to another folder) starts afresh.
        std::string file = DayFile(Folder(), now);
        if (!lastFile_.empty() && file != lastFile_) {
            if (last_.left > 0)
                Append(lastFile_,
                       Summary(now, last_.module, last_.procedure, last_.left, last_.otherProcedures), now);
            last_ = Repeats{};
            // A summary refused where it belonged moved the log on.
            file = DayFile(Folder(), now);
        }
        const std::string module = Escaped(sModule), procedure = Escaped(sProcedure),
                          description = Escaped(sDescription);
        std::string key = module;
        key += '\0';
        key += std::to_string(lErrNumber);
        key += '\0';
        key += description;
        bool repeated = false;
        if (key == last_.key) {
            repeated = ++last_.written > kRepeatsWritten;
        } else {
            if (last_.left > 0)
                block += Summary(now, last_.module, last_.procedure, last_.left, last_.otherProcedures);
            last_ = Repeats{std::move(key), module, procedure, procedure, 1, 0, false};
        }
        if (repeated) {
            ++last_.left;
            if (procedure != last_.above) last_.otherProcedures = true;
            last_.procedure = procedure;
        } else {
            last_.above = procedure;
            block += Format(now, "%H:%M:%S") + " " + module + ", " + procedure + ": " +
                     std::to_string(lErrNumber) + " - " + description + "\n";
        }
        // A folder that refuses the block moves the log to the state folder.
        if (!block.empty()) {
            const std::string took = Append(file, block, now);
            if (!took.empty()) {
                file = took;
                if (header) headerWritten_ = true;
            } else {
                file = DayFile(Folder(), now);
            }
        }
        lastFile_ = file;
    } catch (...) {
    }
}

void ErrorLog::TallyEntry(long lErrNumber) noexcept {
    ++entries_;
    lastNumber_ = lErrNumber;
    if (!zv::IsRefusedWrite(lErrNumber)) return;
    lastRefusedWrite_ = lErrNumber;
    ++refusedWrites_;
}

void ErrorLog::LogErrorOnly(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                            const std::string& sDescription) noexcept {
    TallyEntry(lErrNumber);
    Write(sModule, sProcedure, lErrNumber, sDescription);
}

void ErrorLog::LogError(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                        const std::string& sDescription) noexcept {
    TallyEntry(lErrNumber);
    Write(sModule, sProcedure, lErrNumber, sDescription);
    try {
        if (sModule == "modFileAnalysis") return;
        if (lErrNumber == zv::err::kFileInUse && BusyToldOnce::Active()) return;
        zv::ShowMessage(std::to_string(lErrNumber) + " - " + sDescription, zv::MsgIcon::Exclamation);
    } catch (...) {
    }
}

namespace {
thread_local int tl_busyToldOnce = 0;
}  // namespace

BusyToldOnce::BusyToldOnce() {
    ++tl_busyToldOnce;
}

BusyToldOnce::~BusyToldOnce() {
    --tl_busyToldOnce;
}

bool BusyToldOnce::Active() {
    return tl_busyToldOnce > 0;
}

ErrorLog& ProgramLog() {
    static ErrorLog log;
    return log;
}

std::string GetErrorLogFileName() {
    return ProgramLog().FileName();
}

std::string ErrorLogNamed() {
    return "the error log \"" + ProgramLog().LastFileName() + "\"";
}

std::string SendToErrorLog(const std::string& before, const std::string& after) {
    return ProgramLog().SendTo(before, after);
}

void LogErrorOnly(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
                  const std::string& sDescription) noexcept {
    ProgramLog().LogErrorOnly(sModule, sProcedure, lErrNumber, sDescription);
}

void LogError(const std::string& sModule, const std::string& sProcedure, long lErrNumber,
              const std::string& sDescription) noexcept {
    ProgramLog().LogError(sModule, sProcedure, lErrNumber, sDescription);
}

double TimeStamp(const std::tm& time) {
    return std::strtod(Format(time, "%Y%m%d%H%M%S").c_str(), nullptr);
}

double GetTimeStamp() {
    return TimeStamp(LocalTime());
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

void LogError(const std::string& sModule, const std::string& sProcedure, const std::exception& e,
              const std::string& sWords) noexcept {
    long number = 0;
    try {
        number = zv::ErrorNumber(e);
        LogErrorOnly(sModule, sProcedure, number, zv::ErrorDescription(e));
        zv::ShowMessage(std::to_string(number) + " - " + sWords, zv::MsgIcon::Exclamation);
    } catch (...) {
    }
}

}  // namespace modMain
