#pragma once
// Reading a site's page file once as text: decoding to UTF-8 and cutting it
// into lines, with an upper-cased copy whose bytes stand at the same
// positions, so the analysers can search markers in one and cut values from
// the other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modFileAnalysis {

// Files larger than this are not analysed as text (logged instead).
inline constexpr std::uint64_t kMaxTextFileBytes = 32ull * 1024 * 1024;

// UTF-8 when the bytes decode as such, else Windows-1252. A UTF-8 BOM is
// dropped; UTF-16 (either order) is recognised by its BOM.
std::string DecodeText(std::string_view bytes);
std::string DecodeText(std::string&& bytes);

// A file or folder name as it is shown and stored: the bytes when they are
// UTF-8, else Windows-1252 (names of sites copied from Windows). The file is
// still opened by its own bytes.
std::string DecodeName(std::string_view bytes);

// Appends one character as UTF-8; half of a UTF-16 pair alone (which UTF-8
// cannot hold) becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// ASCII letters only, so every byte keeps its position.
std::string UpperAscii(std::string_view text);

// Number of characters (code points) of UTF-8 text; a stray byte counts as one.
std::size_t CharCount(std::string_view text);
// Byte offset where the last character of the text begins (0 for "").
std::size_t LastCharStart(std::string_view text);
// Byte length of the character that begins at `pos`.
std::size_t CharLengthAt(std::string_view text, std::size_t pos);

// One page file, decoded. Lines end at CR, LF or CRLF; a final line ending
// does not start another line, so an empty file has no lines. No per-line
// bookkeeping is kept (a page of empty lines would cost many times its
// size): lines are found from a cursor, so walking them in order costs
// nothing extra, and a page takes about twice its decoded size.
class PageText {
public:
    PageText() = default;
    explicit PageText(std::string decoded);

    std::size_t LineCount() const { return lineCount_; }
    std::string_view Line(std::size_t i) const {
        const std::size_t start = StartOf(i);
        return std::string_view(text_).substr(start, CursorEnd() - start);
    }
    std::string_view UpperLine(std::size_t i) const {
        const std::size_t start = StartOf(i);
        return std::string_view(upper_).substr(start, CursorEnd() - start);
    }
    // The whole upper-cased text: a marker missing from it is on no line, so
    // an analyser can skip a page in one search.
    std::string_view UpperText() const { return upper_; }
    // The line after `line` (a view this page gave), without moving the
    // cursor: a statement continued over the next lines is joined while its
    // first line is read, and the walk goes on from there. False after the
    // last line.
    bool LineAfter(std::string_view line, std::string_view& next) const;

private:
    std::size_t StartOf(std::size_t i) const;
    std::size_t EndOf(std::size_t start) const;
    // Where the cursor's line ends, found once per line.
    std::size_t CursorEnd() const;
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::string text_, upper_;
    std::size_t lineCount_ = 0;
    // The line last asked for, and where it starts (one page is read by one thread).
    mutable std::size_t cursorLine_ = 0, cursorStart_ = 0, cursorEnd_ = kUnknown;
    bool hasCr_ = false;  // false: every line ends at LF alone
};

// Reads and decodes a file. On failure returns false with an error number and
// description for the log (a missing or unreadable file, a folder, a file
// above kMaxTextFileBytes).
bool ReadPageText(const std::string& path, PageText& out, long& errNumber, std::string& errText);

}  // namespace modFileAnalysis
