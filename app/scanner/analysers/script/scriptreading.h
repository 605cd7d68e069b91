#pragma once
// Pieces of script code read as their language reads them, for the page
// analysers: the characters of a name, where a statement ends, the tag that
// a string writes as the browser receives it, and the strings of
// commented-out code.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/scanner/analysers/script/scriptcontext.h"

namespace modFileAnalysis {

// The length in bytes of the name character at `p` of `s`, 0 when none
// stands there: ASCII letters, digits and "_" ("$" in JavaScript), and a
// letter beyond ASCII (any character but the spaces, punctuation and
// symbols that pages put beside names).
std::size_t NameCharAt(std::string_view s, std::size_t p, ScriptLanguage language);

// Where a statement of server code ends, read from just after the name of
// the call it makes: with its server block or script element; in VBScript
// at a ":" or "'" outside a string, at a ")" it did not open, where a second
// operand follows the first with no operator between ("Else", "End If", the
// next statement), or at the end of the line unless a "_" continues it; in
// JavaScript at ";", a comment, a "," or a closing bracket it did not open,
// a second operand, or the end of the line. Strings and brackets are passed
// over whole.
class StatementReader {
public:
    enum Result { kEnded, kContinued, kLineEnd };

    explicit StatementReader(ScriptLanguage language) : vb_(language == ScriptLanguage::VBScript) {}

    // Reads `t` from `p` on. kEnded: the statement ends at `p`. kContinued:
    // the "_" at `p` continues it on the next line (read on in the joined
    // text from there). kLineEnd: it ends with `t`.
    Result Read(std::string_view t, std::size_t& p);

private:
    bool SkipString(std::string_view t, std::size_t& p) const;

    bool vb_;
    int depth_ = 0;
    bool operand_ = false;  // the call's name is read: its argument is the first operand
};

// Stands in a received tag for what only the run time knows.
inline constexpr char kRunTime = '\x01';

// The tag that a script string writes, from its "<" at `at` of `line` on,
// as the browser receives it: the string's characters unescaped ("" in
// VBScript, \" and \' in JavaScript are one quote; VBScript's Chr(34) and
// Chr(39) between strings are quotes), then, joined by the language's
// concatenation, the string literals that follow in the statement, each
// part between them that only the run time knows standing as kRunTime.
// Server blocks inside a client string are kept as written. True once the
// tag's ">" is received, `end` then the line position after it; false when
// the statement ends first, the tag left open, `end` then where the
// statement (or the line) ended.
bool ReceivedTag(std::string_view line, std::size_t at, ScriptLanguage language, char quote, std::string& tag,
                 std::size_t& end);

// Whether `pos` of a comment's text, read as code of the comment's language
// from `from` on, stands in a string, and that string's quote: commented-out
// code keeps what it wrote. Reads on from the last place asked while the
// line and the comment are the same, so many tags in one comment cost its
// length.
class CommentStrings {
public:
    bool At(std::string_view line, std::size_t from, std::size_t pos, ScriptLanguage language, char& quote);

private:
    const char* line_ = nullptr;
    std::size_t from_ = 0, p_ = 0;
    bool in_ = false;
    char quote_ = 0;
};

}  // namespace modFileAnalysis
