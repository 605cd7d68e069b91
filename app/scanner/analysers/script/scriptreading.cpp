/*
 * Reads the parts of script code that the page analysers need beyond ScriptContext: how long a
 * name character is, where a statement that follows a marker ends, what literal text a string
 * expression writes as a tag, and whether a place in a commented line falls inside a quoted
 * string. StatementReader walks a statement token by token. It keeps its bracket depth and whether
 * an operand was just read in members, so one call per line carries a statement on across lines.
 * ReceivedTag gathers the literal parts of a written string into `tag` and marks the spans known
 * only at run time. CommentStrings keeps its scan position between calls on the same line, so
 * rising positions cost one pass.
 */
#include "app/scanner/analysers/script/scriptreading.h"

#include <cstdint>

#include "app/scanner/analysers/textread.h"

namespace modFileAnalysis {

namespace {

constexpr auto npos = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// True when `what` stands at `at`. An `at` past the end gives false instead of reaching compare,
// which would throw there.
bool Follows(std::string_view text, std::size_t at, std::string_view what) {
    return at <= text.size() && text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// A character beyond ASCII that may stand in a name: every one but the
// spaces, punctuation and symbols that pages put beside names.
bool IsNameLetter(std::uint32_t cp) {
    // Code points from 0xC0 on are letters unless a range below excludes them; for example, 0xE9
    // passes every check and counts.
    if (cp < 0xC0) return cp == 0xAA || cp == 0xB5 || cp == 0xBA;  // Latin-1 signs, but three letters
    if (cp == 0xD7 || cp == 0xF7) return false;                    // x and division signs
    if (cp >= 0x2000 && cp <= 0x2BFF) return false;                // punctuation, symbols, arrows, shapes
    if ((cp >= 0x3000 && cp <= 0x3004) || (cp >= 0x3008 && cp <= 0x3020)) return false;  // CJK punctuation
    if (cp >= 0xE000 && cp <= 0xF8FF) return false;                                      // private use
    if ((cp >= 0xFF01 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) || (cp >= 0xFF5B && cp <= 0xFF65))
        return false;  // full-width punctuation
    if (cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF)) return false;
    if (cp >= 0x1F000 && cp <= 0x1FAFF) return false;  // pictographs
    return true;
}

// An operator word leaves the reader expecting an operand, so `a And b` reads as one expression
// and not as two operands side by side. VBScript words are compared upper-cased, JavaScript words
// as written.
bool IsVbOperatorWord(std::string_view upperWord) {
    for (std::string_view w : {"AND", "OR", "NOT", "XOR", "MOD", "EQV", "IMP", "IS", "NEW"})
        if (upperWord == w) return true;
    return false;
}

bool IsJsOperatorWord(std::string_view word) {
    for (std::string_view w : {"in", "instanceof", "typeof", "new", "void", "delete", "await"})
        if (word == w) return true;
    return false;
}

// A character of an escape; a NUL never reaches a stored text.
void AppendEscaped(std::string& out, long cp) {
    if (cp != 0) AppendUtf8(out, static_cast<char32_t>(cp));
}

// The value of `digits` hexadecimal digits at `p`, or -1.
long HexAt(std::string_view s, std::size_t p, std::size_t digits) {
    if (p + digits > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = s[p + i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// A JavaScript escape at `p` (its "\"), appended as the character it
// stands for; line breaks and tabs as a blank. Returns the position after it.
std::size_t Unescape(std::string_view s, std::size_t p, std::string& out) {
    // A byte always follows the backslash here, because ReceivedTag stops the tag at a backslash
    // that ends the line.
    const char e = s[p + 1];
    switch (e) {
        case 'n':
        case 'r':
        case 't':
        case 'f':
        case 'v':
            out += ' ';
            return p + 2;
        // \0 adds nothing, so no NUL enters the tag.
        case '0':
            return p + 2;
        case 'x':
            // \x41 appends "A" and returns p+4. A bad hex digit falls through, and the "x" is kept
            // as written.
            if (const long v = HexAt(s, p + 2, 2); v >= 0) {
                AppendEscaped(out, v);
                return p + 4;
            }
            break;
        case 'u':
            if (long v = HexAt(s, p + 2, 4); v >= 0) {
                std::size_t next = p + 6;
                if (v >= 0xD800 && v <= 0xDBFF && Follows(s, next, "\\u")) {
                    const long low = HexAt(s, next + 2, 4);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                        next += 6;
                    }
                }
                AppendEscaped(out, v);
                return next;
            }
            break;
        default:
            break;
    }
    const std::size_t len = CharLengthAt(s, p + 1);
    out.append(s.substr(p + 1, len));
    return p + 1 + len;
}

// Past the "${ ... }" of a template whose expression begins at `p`.
std::size_t SkipTemplateExpression(std::string_view s, std::size_t p) {
    // Quoted strings inside the expression are skipped so that their braces do not count. `depth`
    // counts nested braces, and an expression not closed on this line runs to the line's end.
    int depth = 1;
    for (; p < s.size(); ++p) {
        const char c = s[p];
        if (c == '"' || c == '\'' || c == '`') {
            for (++p; p < s.size() && s[p] != c; ++p)
                if (s[p] == '\\') ++p;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return p + 1;
        }
    }
    return s.size();
}

// Past a string at `p` that stands inside a call's arguments.
std::size_t SkipArgumentString(std::string_view s, std::size_t p, bool vb) {
    // VBScript doubles a quote to keep it inside the string, and JavaScript escapes with a
    // backslash. An unclosed string runs to the line's end.
    const char quote = s[p];
    for (++p; p < s.size(); ++p) {
        if (!vb && s[p] == '\\') {
            ++p;
        } else if (s[p] == quote) {
            if (!(vb && p + 1 < s.size() && s[p + 1] == '"')) return p + 1;
            ++p;
        }
    }
    return s.size();
}

// VBScript's Chr(34) and Chr(39) at `p` (the word), as the quote they give;
// 0 when something else stands there.
char ChrQuote(std::string_view line, std::size_t& p) {
    // Only Chr, ChrW, Chr$ or ChrW$ of exactly the digits 34 or 39 counts, with blanks allowed
    // around the number. On a match `p` moves past the ")", and otherwise it stays; "034" does not
    // match.
    std::size_t e = p;
    while (e < line.size() && IsWordByte(line[e], ScriptLanguage::VBScript)) ++e;
    const std::string word = UpperAscii(line.substr(p, e - p));
    if (word != "CHR" && word != "CHRW") return 0;
    if (e < line.size() && line[e] == '$') ++e;
    while (e < line.size() && IsBlank(line[e])) ++e;
    if (e >= line.size() || line[e] != '(') return 0;
    ++e;
    while (e < line.size() && IsBlank(line[e])) ++e;
    const std::size_t d = e;
    while (e < line.size() && line[e] >= '0' && line[e] <= '9') ++e;
    const std::string_view number = line.substr(d, e - d);
    while (e < line.size() && IsBlank(line[e])) ++e;
    if (e >= line.size() || line[e] != ')' || (number != "34" && number != "39")) return 0;
    p = e + 1;
    return number == "34" ? '"' : '\'';
}

}  // namespace

// Returns the byte length of a name character at `p`, or 0. A multi-byte character is decoded from
// its lead and continuation bytes: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, a letter, so 2. A lead
// byte that disagrees with CharLengthAt's length gives 0.
std::size_t NameCharAt(std::string_view s, std::size_t p, ScriptLanguage language) {
    const auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x80) return IsWordByte(static_cast<char>(c), language) ? 1 : 0;
    const std::size_t len = CharLengthAt(s, p);
    std::uint32_t cp = 0;
    if (len == 2 && (c & 0xE0) == 0xC0)
        cp = c & 0x1Fu;
    else if (len == 3 && (c & 0xF0) == 0xE0)
        cp = c & 0x0Fu;
    else if (len == 4 && (c & 0xF8) == 0xF0)
        cp = c & 0x07u;
    else
        return 0;
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[p + i]) & 0x3Fu);
    return IsNameLetter(cp) ? len : 0;
}

// Walks the statement from `p` and leaves `p` where it stopped. It returns kEnded at whatever
// closes the statement, kContinued at a VBScript line continuation, and kLineEnd when the line
// runs out first. `depth_` and `operand_` outlive the call, so the next line resumes the same
// statement.
StatementReader::Result StatementReader::Read(std::string_view t, std::size_t& p) {
    const std::size_t n = t.size();
    while (p < n) {
        const char c = t[p];
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        // The server block, or the server script element, ends.
        if (Follows(t, p, "%>") || (c == '<' && UpperAscii(t.substr(p, 8)) == "</SCRIPT")) return kEnded;
        if (c == '"' || (!vb_ && (c == '\'' || c == '`'))) {
            // Two operands with no operator between them at depth 0 cannot form one expression, so
            // the statement ended before the second.
            if (operand_ && depth_ == 0) return kEnded;
            if (!SkipString(t, p)) return kEnded;  // "%>" inside it ends the server block
            operand_ = true;
            continue;
        }
        if (vb_) {
            // In VBScript a "'" begins a comment and ":" separates statements.
            if (c == '\'' || c == ':') return kEnded;
            // Only a "_" that stands alone as the line's last non-blank continues the statement;
            // the "_" at the end of a name such as `a_` does not.
            if (c == '_' && (p == 0 || !IsWordByte(t[p - 1], ScriptLanguage::VBScript)) &&
                t.find_first_not_of(" \t", p + 1) == npos)
                return kContinued;
        } else {
            // A comma ends the statement only at depth 0, so the commas between a call's arguments
            // stay inside it.
            if (c == ';' || (c == ',' && depth_ == 0) || Follows(t, p, "//")) return kEnded;
            if (Follows(t, p, "/*")) {
                const std::size_t e = t.find("*/", p + 2);
                if (e == npos) return kLineEnd;
                p = e + 2;
                continue;
            }
        }
        const ScriptLanguage language = vb_ ? ScriptLanguage::VBScript : ScriptLanguage::JavaScript;
        if (IsWordByte(c, language)) {
            std::size_t e = p;
            while (e < n && IsWordByte(t[e], language)) ++e;
            const std::string_view word = t.substr(p, e - p);
            if (vb_ ? IsVbOperatorWord(UpperAscii(word)) : IsJsOperatorWord(word)) {
                operand_ = false;
            } else {
                if (operand_ && depth_ == 0) return kEnded;
                operand_ = true;
            }
            p = e;
            continue;
        }
        // An opening bracket raises the depth and expects an operand. A closing bracket at depth 0
        // belongs to an enclosing call, so the statement ended before it.
        if (c == '(' || c == '[' || (!vb_ && c == '{')) {
            ++depth_;
            operand_ = false;
        } else if (c == ')' || c == ']' || (!vb_ && c == '}')) {
            if (depth_ == 0) return kEnded;
            --depth_;
            operand_ = true;
        } else {
            operand_ = false;  // an operator, or "." before a member
        }
        ++p;
    }
    return kLineEnd;
}

// Moves `p` past the string at `p`. It returns false, with `p` on the "%>", when a server block
// closes inside the string, because that also ends the code. An unclosed string takes the rest of
// the line and still counts as skipped.
bool StatementReader::SkipString(std::string_view t, std::size_t& p) const {
    const char quote = t[p];
    for (std::size_t e = p + 1; e < t.size(); ++e) {
        const char c = t[e];
        if (Follows(t, e, "%>")) {
            p = e;
            return false;
        }
        if (!vb_ && c == '\\') {
            ++e;
        } else if (c == quote) {
            if (vb_ && e + 1 < t.size() && t[e + 1] == '"') {
                ++e;
                continue;
            }
            p = e + 1;
            return true;
        }
    }
    p = t.size();
    return true;
}

// `at` lies inside a literal already opened with `quote`. The tag is gathered up to and including
// the first ">" of a literal; true sets `end` after it. Literals are unescaped, and each run of
// run-time parts adds a single kRunTime mark. For example, VBScript `<a href=" & url & ">"` gives
// "<a href=", then kRunTime, then ">".
bool ReceivedTag(std::string_view line, std::size_t at, ScriptLanguage language, char quote, std::string& tag,
                 std::size_t& end) {
    const bool vb = language == ScriptLanguage::VBScript;
    const std::size_t n = line.size();
    tag.clear();
    // The tag is left open where its statement, or the line, ends.
    auto leftOpen = [&end](std::size_t stop) {
        end = stop;
        return false;
    };
    bool inString = true, operand = false;
    int depth = 0;  // brackets opened after the string
    auto runTime = [&tag] {
        if (tag.empty() || tag.back() != kRunTime) tag += kRunTime;
    };
    std::size_t p = at;
    while (p < n) {
        const char c = line[p];
        if (inString) {
            if (vb) {
                if (c == '"') {
                    if (p + 1 < n && line[p + 1] == '"') {
                        tag += '"';
                        p += 2;
                        continue;
                    }
                    inString = false;
                    operand = true;
                    ++p;
                    continue;
                }
                if (Follows(line, p, "%>")) return leftOpen(p);  // the server block ends inside the string
            } else {
                if (c == quote) {
                    inString = false;
                    operand = true;
                    ++p;
                    continue;
                }
                if (c == '\\') {
                    if (p + 1 >= n) return leftOpen(n);  // the string goes on on the next line
                    p = Unescape(line, p, tag);
                    continue;
                }
                if (quote == '`' && Follows(line, p, "${")) {
                    runTime();
                    p = SkipTemplateExpression(line, p + 2);
                    continue;
                }
                // A server block inside a client string is copied whole into the tag. If it is not
                // closed on this line, the tag is left open.
                if (Follows(line, p, "<%")) {
                    const std::size_t e = line.find("%>", p + 2);
                    if (e == npos) return leftOpen(n);
                    tag.append(line.substr(p, e + 2 - p));
                    p = e + 2;
                    continue;
                }
            }
            tag += c;
            ++p;
            // The first ">" of a literal closes the tag, and the caller resumes reading at `end`.
            if (c == '>') {
                end = p;
                return true;
            }
            continue;
        }
        // Between the literals.
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        if (Follows(line, p, "%>")) return leftOpen(p);
        if (c == '"' || (!vb && (c == '\'' || c == '`'))) {
            // A string inside brackets is an argument of a call whose result is already marked run
            // time, so it adds nothing.
            if (depth > 0) {
                p = SkipArgumentString(line, p, vb);  // an argument of a call: known at run time
                continue;
            }
            // A literal right after an operand, with no operator between them, begins a new
            // statement.
            if (operand) return leftOpen(p);
            inString = true;
            quote = c;
            ++p;
            continue;
        }
        if (vb ? (c == ':' || c == '\'') : (c == ';' || (c == ',' && depth == 0) || Follows(line, p, "//")))
            return leftOpen(p);
        if (IsWordByte(c, language)) {
            if (depth == 0) {
                if (operand) return leftOpen(p);
                if (vb) {
                    // Chr(34) or Chr(39) adds its quote as literal text of the tag.
                    if (const char q = ChrQuote(line, p)) {
                        tag += q;
                        operand = true;
                        continue;
                    }
                }
            }
            std::size_t e = p;
            while (e < n && IsWordByte(line[e], language)) ++e;
            const std::string_view word = line.substr(p, e - p);
            const bool op = vb ? IsVbOperatorWord(UpperAscii(word)) : IsJsOperatorWord(word);
            if (depth == 0) {
                if (op) {
                    operand = false;
                } else {
                    runTime();
                    operand = true;
                }
            }
            p = e;
            continue;
        }
        if (c == '(' || c == '[' || (!vb && c == '{')) {
            // A bracket that opens an operand, such as a parenthesised expression, is run time.
            // After a name it is that name's call or index, which is already marked.
            if (depth == 0 && !operand) runTime();
            ++depth;
            operand = false;
        } else if (c == ')' || c == ']' || (!vb && c == '}')) {
            if (depth == 0) return leftOpen(p);  // the call that writes the string ends
            // Closing the outermost bracket completes an operand, so a literal right after it ends
            // the statement.
            if (--depth == 0) operand = true;
        } else if (depth == 0) {
            operand = false;  // "&", "+", "." and the other operators
        }
        ++p;
    }
    return leftOpen(n);
}

// Tells whether `pos` stands inside a string when the line is scanned from `from`, and gives its
// quote. The scan resumes where the last call stopped if the line's data and `from` are the same
// and `pos` did not go back; otherwise it restarts at `from`.
bool CommentStrings::At(std::string_view line, std::size_t from, std::size_t pos, ScriptLanguage language,
                        char& quote) {
    const bool vb = language == ScriptLanguage::VBScript;
    if (line.data() != line_ || from != from_ || pos < p_) {
        line_ = line.data();
        from_ = p_ = from;
        in_ = false;
    }
    while (p_ < pos) {
        const char c = line[p_];
        if (in_) {
            if (!vb && c == '\\') {
                // The byte after a backslash is skipped, so an escaped quote does not close the
                // string.
                p_ += 2;
                continue;
            }
            if (c == quote_) {
                // A doubled quote in VBScript stays inside the string.
                if (vb && p_ + 1 < line.size() && line[p_ + 1] == '"') {
                    p_ += 2;
                    continue;
                }
                in_ = false;
            }
        } else if (c == '"' || (!vb && (c == '\'' || c == '`'))) {
            in_ = true;
            quote_ = c;
        }
        ++p_;
    }
    quote = quote_;
    return in_;
}

}  // namespace modFileAnalysis
