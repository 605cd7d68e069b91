#include "app/scanner/dbfiles/dbfileschema.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "platform/core/error.h"
#include "platform/core/sanitizers.h"
#include "platform/core/sitefile.h"

namespace dbfiles {

namespace {

using zv::err::kCouldNotFindFile;
using zv::err::kNotADatabase;
using zv::err::kUnspecified;

[[noreturn]] void Fail(long number, const std::string& text) {
    throw zv::Error(number, text, "dbfiles");
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutI64(std::string& out, std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}
void PutStr(std::string& out, const std::string& s) {
    PutU32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

class Decoder {
public:
    explicit Decoder(const std::string& b) : b_(b) {}
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::int64_t I64() {
        Need(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return static_cast<std::int64_t>(v);
    }
    std::string Str() {
        std::uint32_t n = U32();
        Need(n);
        std::string s = b_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // A count can never be larger than the bytes left, which keeps a broken
    // stream from reserving huge vectors.
    std::uint32_t Count() {
        std::uint32_t n = U32();
        if (n > b_.size() - pos_) Fail(kUnspecified, "Malformed schema stream.");
        return n;
    }
    bool AtEnd() const { return pos_ == b_.size(); }

private:
    void Need(std::size_t n) const {
        if (b_.size() - pos_ < n) Fail(kUnspecified, "Malformed schema stream.");
    }
    const std::string& b_;
    std::size_t pos_ = 0;
};

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The kind the opened file's first bytes announce.
FileKind KindOf(zv::SiteFile& file) {
    std::string head;
    if (!file.ReadHead(20, head)) return FileKind::Unknown;
    const std::size_t got = head.size();
    if (got >= 16 && std::memcmp(head.data(), "SQLite format 3\0", 16) == 0) return FileKind::SQLite;
    if (got >= 19 && (std::memcmp(head.data() + 4, "Standard Jet DB", 15) == 0 ||
                      std::memcmp(head.data() + 4, "Standard ACE DB", 15) == 0))
        return FileKind::Access;
    return FileKind::Unknown;
}

}  // namespace

FileKind DetectFileKind(const std::string& path) {
    // Never blocks: a FIFO or device put where a file was is opened without
    // waiting and refused, as is anything but a regular file.
    zv::SiteFile file(path, zv::SiteFile::kAnySize);
    return KindOf(file);
}

std::string FieldTypeName(int adoType, long size) {
    switch (adoType) {
        case 0:
            return "Empty";
        case 2:
            return "Integer";
        case 3:
            return "Long";
        case 4:
            return "Single";
        case 5:
            return "Double";
        case 6:
            return "Currency";
        case 7:
            return "Date";
        case 12:
            return "Variant";
        case 13:
            return "Unknown";
        case 14:
            return "Decimal";
        case 16:
            return "Tiny Integer";
        case 17:
            return "Unsigned Tiny Integer";
        case 18:
            return "Unsigned Small Integer";
        case 19:
            return "Unsigned Integer";
        case 20:
            return "Big Integer";
        case 21:
            return "Unsigned Big Integer";
        case 64:
            return "Filetime";
        case 72:
            return "GUID";
        case 129:
            return "Char";
        case 130:
            return size == 0 ? "Memo/Blob" : "Text";
        case 131:
            return "Numeric";
        case 132:
            return "Userdefined";
        case 133:
            return "Database Date";
        case 134:
            return "Database Time";
        case 135:
            return "Database Timestamp";
        case 139:
            return "VarNumeric";
        case 200:
            return "VarChar";
        case 201:
            return "Long VarChar";
        case 202:
            return "VarWChar";
        case 203:
            return "Long VarWChar";
        case 204:
            return "Var Binary";
        case 205:
            return "Long Var Binary";
        default:
            return "Unknown";
    }
}

std::string EncodeSchema(const Schema& s) {
    std::string out = "ZVS1";
    PutU32(out, static_cast<std::uint32_t>(s.tables.size()));
    for (const auto& t : s.tables) {
        PutStr(out, t.name);
        PutStr(out, t.type);
        PutU32(out, static_cast<std::uint32_t>(t.columns.size()));
        for (const auto& c : t.columns) {
            PutStr(out, c.name);
            PutI64(out, c.adoType);
            PutI64(out, c.charLength ? *c.charLength : -1);
        }
    }
    return out;
}

Schema DecodeSchema(const std::string& bytes) {
    if (bytes.compare(0, 4, "ZVS1") != 0) Fail(kUnspecified, "Malformed schema stream.");
    std::string body = bytes.substr(4);
    Decoder d(body);
    Schema s;
    std::uint32_t nt = d.Count();
    s.tables.reserve(nt);
    for (std::uint32_t i = 0; i < nt; ++i) {
        TableInfo t;
        t.name = d.Str();
        t.type = d.Str();
        std::uint32_t nc = d.Count();
        t.columns.reserve(nc);
        for (std::uint32_t j = 0; j < nc; ++j) {
            ColumnInfo c;
            c.name = d.Str();
            c.adoType = static_cast<int>(d.I64());
            std::int64_t len = d.I64();
            if (len >= 0) c.charLength = static_cast<long>(len);
            t.columns.push_back(std::move(c));
        }
        s.tables.push_back(std::move(t));
    }
    if (!d.AtEnd()) Fail(kUnspecified, "Malformed schema stream.");
    return s;
}

Schema ReadSchemaIsolated(IDatabaseFileReader& reader, const std::string& path, int timeoutMs,
                          const std::function<void()>& idle) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        Fail(kUnspecified, std::string("Cannot create a pipe: ") + std::strerror(errno));
    pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        Fail(kUnspecified, std::string("Cannot start a reader process: ") + std::strerror(e));
    }
    if (pid == 0) {
        // The child: read, send, and leave without running the parent's
        // exit handlers or flushing its buffers.
        ::close(fds[0]);
        int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devnull >= 0) ::dup2(devnull, STDERR_FILENO), ::dup2(devnull, STDOUT_FILENO);
        // A damaged file may claim absurd sizes; keep the child's heap
        // bounded (but for the sanitizer build, which the bound leaves no
        // room to work).
        if (!zv::kAddressSanitizer) {
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(2048) * 1024 * 1024;
            ::setrlimit(RLIMIT_DATA, &lim);
        }
        std::string out;
        try {
            out = "S" + EncodeSchema(reader.ReadSchema(path));
        } catch (const std::exception& e) {
            out = "E" + std::to_string(zv::ErrorNumber(e)) + "\n" + zv::ErrorDescription(e);
        } catch (...) {
            out = "E" + std::to_string(kUnspecified) + "\nUnknown failure while reading the file.";
        }
        WriteAll(fds[1], out);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string data;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(idle ? std::min<long long>(left, 100) : left));
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (r == 0) {
            if (idle) idle();
            continue;  // the deadline is checked at the top
        }
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (data.size() > (std::size_t{256} << 20)) {  // no schema is that large
            timedOut = true;
            break;
        }
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) Fail(kUnspecified, "Reading '" + path + "' took too long; the file was skipped.");
    if (WIFSIGNALED(status) && data.empty())
        Fail(kUnspecified, "Reading '" + path + "' failed (the reader ended with signal " +
                               std::to_string(WTERMSIG(status)) + "); the file may be damaged.");
    if (data.empty()) Fail(kUnspecified, "Reading '" + path + "' gave no result; the file may be damaged.");
    if (data[0] == 'S') return DecodeSchema(data.substr(1));
    if (data[0] == 'E') {
        auto nl = data.find('\n');
        long number = kUnspecified;
        try {
            number = std::stol(data.substr(1, nl == std::string::npos ? std::string::npos : nl - 1));
        } catch (...) {
        }
        Fail(number, nl == std::string::npos ? std::string("Unknown failure.") : data.substr(nl + 1));
    }
    Fail(kUnspecified, "Reading '" + path + "' gave a malformed result.");
}

Schema ReadDatabaseFileSchema(const std::string& path, int timeoutMs, const std::function<void()>& idle) {
    FileKind kind = FileKind::Unknown;
    zv::SiteFile::Refusal refused = zv::SiteFile::Refusal::None;
    std::string why;
    {
        zv::SiteFile file(path, zv::SiteFile::kAnySize);
        kind = KindOf(file);
        refused = file.Refused();
        why = file.Why();
    }
    // Every reader runs in a child process with its time limit.
    switch (kind) {
        case FileKind::Access: {
            auto r = MakeAccessReader();
            return ReadSchemaIsolated(*r, path, timeoutMs, idle);
        }
        case FileKind::SQLite: {
            auto r = MakeSQLiteReader();
            return ReadSchemaIsolated(*r, path, timeoutMs, idle);
        }
        case FileKind::Unknown:
            break;
    }
    if (refused == zv::SiteFile::Refusal::Open)
        Fail(kCouldNotFindFile, "Could not find or open file '" + path + "'.");
    if (refused == zv::SiteFile::Refusal::NotRegular)
        Fail(kNotADatabase, "'" + path + "' is not a regular file; it was not read.");
    if (refused == zv::SiteFile::Refusal::OwnFile) Fail(zv::err::kPathFileAccessError, why);
    Fail(kNotADatabase, "Unrecognized database format '" + path + "'.");
}

}  // namespace dbfiles
