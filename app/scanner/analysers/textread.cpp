/*
 * Turns a file's bytes into UTF-8 text and reads that text by lines and characters. ReadPageText
 * reads the file through SiteFile, maps each refusal to an error number and text, and passes the
 * bytes to DecodeText. DecodeText picks UTF-16 by its byte-order mark, keeps valid UTF-8 and
 * otherwise falls back to Windows-1252. PageText holds the text with an upper-cased copy at the
 * same byte positions and counts lines ended by CR, LF or CR LF. It walks those lines with a
 * cached cursor that StartOf moves and CursorEnd reads.
 */
#include "app/scanner/analysers/textread.h"

#include <algorithm>

#include <cerrno>
#include <cstring>

#include "platform/core/error.h"
#include "platform/core/sitefile.h"

namespace modFileAnalysis {

namespace {


// Windows-1252 bytes 0x80 to 0x9F; the five undefined ones keep their C1 code.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0xA0 to 0xFF become the code point with the same number, so 0xE9 gives C3 A9. Only 0x80 to
// 0x9F go through the table.
std::string FromCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

// A high surrogate joins a following low one. For example, D83D DE00 gives 0x10000 + (0x3D << 10)
// + 0x200 = 0x1F600, written as four UTF-8 bytes.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const size_t n = bytes.size() / 2;
    auto unit = [&](size_t i) -> char16_t {
        unsigned char a = static_cast<unsigned char>(bytes[2 * i]);
        unsigned char b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    };
    for (size_t i = 0; i < n; ++i) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            char16_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, and so does an odd trailing byte below.
        if (u >= 0xD800 && u <= 0xDFFF)
            AppendUtf8(out, 0xFFFD);  // unpaired half
        else
            AppendUtf8(out, u);
    }
    if (bytes.size() % 2) AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

// Surrogate code points are never encoded; they become U+FFFD. Example: 0x20AC is below 0x10000,
// so it takes three bytes, 0xE0|2, 0x80|0x02 and 0x80|0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Accepts empty text. Rejects stray continuation bytes, the leads C0, C1 and anything above F4,
// and sequences cut short by the end. After decoding it also rejects overlong forms, surrogates
// and code points above 0x10FFFF.
bool IsValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            // memcpy reads the eight bytes whatever their alignment. Any set high bit drops to the
            // byte-by-byte check.
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        if (end - p < len) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Example: ED A0 80 decodes to 0xD800, a surrogate, and E0 80 80 decodes to 0, below
        // 0x800; both are refused.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += len;
    }
    return true;
}

// Valid UTF-8 with no byte-order mark is moved out as it is. Anything else is decoded into a new
// string by the view overload.
std::string DecodeText(std::string&& bytes) {
    if (IsValidUtf8(bytes) && bytes.compare(0, 3, "\xEF\xBB\xBF") != 0 &&
        !(bytes.size() >= 2 &&
          ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))))
        return std::move(bytes);  // the common case, without a copy
    return DecodeText(std::string_view(bytes));
}

std::string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2) {
        unsigned char a = static_cast<unsigned char>(bytes[0]);
        unsigned char b = static_cast<unsigned char>(bytes[1]);
        // FF FE marks little-endian UTF-16 and FE FF marks big-endian. The mark itself is dropped
        // before decoding.
        if (a == 0xFF && b == 0xFE) return FromUtf16(bytes.substr(2), false);
        if (a == 0xFE && b == 0xFF) return FromUtf16(bytes.substr(2), true);
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    // Text that is still not valid UTF-8 after the mark is dropped is read as Windows-1252, which
    // gives output for every byte.
    return FromCp1252(bytes);
}

// Looks for no byte-order mark, unlike DecodeText.
std::string DecodeName(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return FromCp1252(bytes);
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    // Branch-free, so the compiler can run it over many bytes at once.
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    for (size_t i = 0, n = out.size(); i < n; ++i)
        p[i] = static_cast<unsigned char>(p[i] - ((static_cast<unsigned char>(p[i] - 'a') < 26u) << 5));
    return out;
}

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Example: "a" followed by C3 A9 has size 3, and stepping back from 2 stops at the lead byte, 1.
std::size_t LastCharStart(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t i = text.size() - 1;
    // Back over at most three continuation bytes to the lead byte.
    for (int k = 0; k < 3 && i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++k) --i;
    return i;
}

std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    std::size_t len = 1;
    while (pos + len < text.size() && len < 4 && (static_cast<unsigned char>(text[pos + len]) & 0xC0) == 0x80)
        ++len;
    return len;
}

PageText::PageText(std::string decoded) : text_(std::move(decoded)), upper_(UpperAscii(text_)) {
    const std::size_t n = text_.size();
    hasCr_ = std::memchr(text_.data(), '\r', n) != nullptr;
    // Without CR, each LF ends a line, plus one for a last line with no ending. So "a\nb" has 2
    // lines, "a\n" has 1 and empty text has 0.
    if (!hasCr_) {
        // LF alone: every line ending is one byte, found a word at a time.
        lineCount_ = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
        if (n > 0 && text_.back() != '\n') ++lineCount_;
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text_[i];
        if (c == '\r' || c == '\n') {
            ++lineCount_;
            // CR LF is one ending, and a lone CR or LF is one each, so "a\r\nb\rc" counts 3 lines.
            if (c == '\r' && i + 1 < n && text_[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) ++lineCount_;
}

// Returns the first LF, or an earlier CR when the text has any. A start past the text gives the
// text's size.
std::size_t PageText::EndOf(std::size_t start) const {
    const std::size_t n = text_.size();
    if (start >= n) return n;
    const char* base = text_.data();
    const void* lf = std::memchr(base + start, '\n', n - start);
    std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : n;
    if (hasCr_) {
        if (const void* cr = std::memchr(base + start, '\r', end - start))
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
    }
    return end;
}

std::size_t PageText::StartOf(std::size_t i) const {
    if (i < cursorLine_) {  // back to the top
        cursorLine_ = cursorStart_ = 0;
        cursorEnd_ = kUnknown;
    }
    const std::size_t n = text_.size();
    while (cursorLine_ < i) {
        std::size_t end = cursorEnd_ != kUnknown ? cursorEnd_ : EndOf(cursorStart_);
        // Steps over a whole CR LF pair; a start beyond the text is held at its size.
        if (end < n && text_[end] == '\r' && end + 1 < n && text_[end + 1] == '\n') ++end;
        cursorStart_ = std::min(end + 1, n);
        cursorEnd_ = kUnknown;
        ++cursorLine_;
    }
    return cursorStart_;
}

bool PageText::LineAfter(std::string_view line, std::string_view& next) const {
    // line must be a view into this text, since its end offset comes from its pointer.
    std::size_t at = static_cast<std::size_t>(line.data() - text_.data()) + line.size();
    const std::size_t n = text_.size();
    if (at >= n) return false;
    at += text_[at] == '\r' && at + 1 < n && text_[at + 1] == '\n' ? 2 : 1;
    if (at >= n) return false;  // a final line ending starts no line
    next = std::string_view(text_).substr(at, EndOf(at) - at);
    return true;
}

std::size_t PageText::CursorEnd() const {
    // Returns the end of the line StartOf last moved to, found once and cached until the cursor
    // moves.
    if (cursorEnd_ == kUnknown) cursorEnd_ = EndOf(cursorStart_);
    return cursorEnd_;
}

bool ReadPageText(const std::string& path, PageText& out, long& errNumber, std::string& errText) {
    zv::SiteFile file(path, static_cast<long long>(kMaxTextFileBytes));
    std::string bytes;
    if (!file.ReadAll(bytes)) {
        const int e = file.Errno();
        switch (file.Refused()) {
            case zv::SiteFile::Refusal::Open:
                // ENOENT becomes file not found, EACCES or EPERM become permission denied, and any
                // other open error becomes path not found.
                errNumber = (e == ENOENT)                 ? zv::err::kFileNotFound
                            : (e == EACCES || e == EPERM) ? zv::err::kPermissionDenied
                                                          : zv::err::kPathNotFound;
                errText = std::string("Cannot open file: ") + std::strerror(e);
                break;
            case zv::SiteFile::Refusal::NotRegular:
                errNumber = zv::err::kFileNotFound;
                errText = "Not a regular file";
                break;
            case zv::SiteFile::Refusal::OwnFile:
                errNumber = zv::err::kPathFileAccessError;
                errText = file.Why();
                break;
            case zv::SiteFile::Refusal::TooLarge:
                errNumber = zv::err::kOutOfMemory;  // what reading it whole would risk
                errText = "File too large for text analysis (" + std::to_string(file.Size()) +
                          " bytes; the limit is " + std::to_string(kMaxTextFileBytes) + ")";
                break;
            default:
                errNumber = zv::err::kDeviceIOError;
                errText = std::string("Cannot read file: ") + std::strerror(e);
                break;
        }
        return false;
    }
    // errNumber and errText are set only on failure. On success out is replaced, and the moved
    // bytes spare valid UTF-8 a copy.
    out = PageText(DecodeText(std::move(bytes)));
    return true;
}

}  // namespace modFileAnalysis
