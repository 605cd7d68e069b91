/*
 * Tracks, line by line, what each position of a page is: HTML text, an HTML comment, a script tag
 * being read, a script element's code or data, or a server block, and, within code, a string,
 * template, regular expression or comment. ReadLine walks the line's markers and hands each run of
 * code to ReadCode in the language of its block. The state of client code and of an open server
 * block carries into the next line, and EndLine settles what ends with a line. While reading,
 * ReadCode records declaration marks and, for positions a ProbeSource hands out in batches, fills
 * in where each one stands. Marker searches are cached per line, and ReadLine drops the cache
 * before every line.
 */
#include "app/scanner/analysers/script/scriptcontext.h"

#include <cstring>

namespace modFileAnalysis {

namespace {

constexpr auto npos = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsWordChar(char c, ScriptLanguage language) {
    return IsWordByte(c, language);
}

// Needs at <= text.size(), since the unsigned subtraction would wrap otherwise; the callers pass
// positions inside the line.
bool StartsWith(std::string_view text, std::size_t at, std::string_view what) {
    return text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// Indexed by the Marker given to Find; each marker's search is cached on its own in searches_.
constexpr std::string_view kMarkerText[] = {"-->", ">", "</SCRIPT", "<%"};

// Any value containing VB, as "VBSCRIPT" or "TEXT/VBSCRIPT", counts as VBScript.
bool LanguageIsVb(std::string_view upperValue) {
    return upperValue.find("VB") != npos;
}

// A script element's attribute value (upper-cased text of its tag), or "".
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
    std::size_t p = 0;
    while ((p = tag.find(name, p)) != npos) {
        // A name counts only where a blank, line break or quote stands before it and "=" follows
        // after blanks, so "DATA-TYPE=" is not read as TYPE; any other find moves on past the
        // name.
        const bool whole = p > 0 && (IsBlank(tag[p - 1]) || tag[p - 1] == '\n' || tag[p - 1] == '"' ||
                                     tag[p - 1] == '\'');
        std::size_t v = p + name.size();
        while (v < tag.size() && IsBlank(tag[v])) ++v;
        if (!whole || v >= tag.size() || tag[v] != '=') {
            p += name.size();
            continue;
        }
        ++v;
        while (v < tag.size() && IsBlank(tag[v])) ++v;
        // A quoted value runs to the same quote again, or to the end of the tag when it is not
        // closed: LANGUAGE='VBScript' gives VBSCRIPT.
        if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
            const std::size_t e = tag.find(tag[v], v + 1);
            return tag.substr(v + 1, e == npos ? npos : e - v - 1);
        }
        // An unquoted value stops at a blank or ">".
        std::size_t e = v;
        while (e < tag.size() && !IsBlank(tag[e]) && tag[e] != '>') ++e;
        return tag.substr(v, e - v);
    }
    return {};
}

// 0 marks a place where an expression may begin, which keywords such as return set. After an
// operator or an opening bracket a "/" opens a regular expression; after an identifier, ")" or "]"
// it divides.
bool RegexMayFollow(char last) {
    return last == 0 || std::strchr("(,=:[!&|?{};+-*%<>~^", last) != nullptr;
}

// A word after which an expression begins ("return /^\d+$/.test(s)"): a "/"
// there opens a regular expression, not a division.
bool BeginsExpression(std::string_view word) {
    // No listed word is longer than 10 characters ("instanceof"), so longer words are turned away
    // before comparing.
    if (word.size() > 10) return false;
    for (std::string_view w : {"return", "typeof", "instanceof", "in", "of", "new", "delete", "void", "throw",
                               "case", "do", "else", "yield", "await"})
        if (word == w) return true;
    return false;
}

}  // namespace

// Example: a search from 10 that found the marker at 40 also answers a later call from 25, but not
// one from 41 or from 5, which search again. This keeps a line with many tags from being searched
// over and over.
std::size_t ScriptContext::Find(std::string_view upper, std::size_t from, Marker marker) {
    Search& s = searches_[marker];
    // The first place at or after an earlier start is the first after a
    // later one too, while it is not passed; nothing found stays nothing.
    if (!s.valid || from < s.from || (s.found != npos && s.found < from)) {
        s.found = upper.find(kMarkerText[marker], from);
        s.from = from;
        s.valid = true;
    }
    return s.found;
}

std::size_t ScriptContext::FirstOf(std::string_view upper, std::size_t from, Marker a, bool& isA) {
    const std::size_t pa = Find(upper, from, a);
    const std::size_t pb = Find(upper, from, kServerOpen);
    // When neither marker is found, both are npos, isA is true and npos is returned; callers test
    // for npos before isA.
    isA = pa <= pb;
    return isA ? pa : pb;
}

ScriptContext::ScriptContext(std::string_view extension, std::string_view upperText) {
    std::string ext;
    // ASCII upper-casing, so "js" and "JS" match.
    for (char c : extension) ext += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // A script file is code from its first line. serverBlocks is false for it, so no marker is
    // looked for in it.
    if (ext == "JS" || ext == "JSE" || ext == "MJS") {
        wholeFile_ = true;
        clientLanguage_ = ScriptLanguage::JavaScript;
    } else if (ext == "VBS" || ext == "VBE") {
        wholeFile_ = true;
        clientLanguage_ = ScriptLanguage::VBScript;
    } else if (upperText.find("<%") == npos && upperText.find("<SCRIPT") == npos) {
        // Neither server blocks nor script elements: a file of code (an include
        // file of procedures), or a plain page, where the rule that a
        // declaration begins a statement finds nothing in running text.
        wholeFile_ = true;
        // Guessed code gets no probe answers, because ReadLine withholds the source. Its "<!--" …
        // "-->" are skipped as comments that may run over lines.
        guessedCode_ = true;
        htmlCommentsInCode_ = true;
        clientLanguage_ = ScriptLanguage::VBScript;
    }
    // A whole file starts as script code and stays so: with no markers searched, nothing moves it
    // to another state.
    if (wholeFile_) client_ = Client::kScript;
}

void ScriptContext::OpenScript() {
    // The tag is read: what follows is code in its language, or data.
    const std::string_view tag = scriptTag_;
    // LANGUAGE decides over TYPE. With neither, the code is JavaScript, or, under RUNAT=SERVER,
    // the page's server language.
    const std::string_view language = AttributeValue(tag, "LANGUAGE");
    const std::string_view type = AttributeValue(tag, "TYPE");
    const bool server = AttributeValue(tag, "RUNAT").find("SERVER") != npos;
    bool code = true;
    ScriptLanguage lang = server ? serverLanguage_ : ScriptLanguage::JavaScript;
    if (!language.empty()) {
        lang = LanguageIsVb(language) ? ScriptLanguage::VBScript : ScriptLanguage::JavaScript;
    } else if (!type.empty()) {
        // "TEXT/VBSCRIPT" gives VBScript, "TEXT/JAVASCRIPT" or "MODULE" gives JavaScript, and any
        // other type, such as "TEXT/TEMPLATE", makes the element data that is not read as code.
        if (LanguageIsVb(type))
            lang = ScriptLanguage::VBScript;
        else if (type.find("SCRIPT") != npos || type == "MODULE")
            lang = ScriptLanguage::JavaScript;
        else
            code = false;  // a template or data block
    }
    client_ = code ? Client::kScript : Client::kData;
    clientLanguage_ = lang;
    serverScript_ = server;
    // A new element starts from fresh code state. The tag text is dropped so that the next script
    // tag collects its own.
    client_code_ = Code{};
    scriptTag_.clear();
}

void ScriptContext::ReadCodeOf(std::string_view line, std::string_view upper, std::size_t from,
                               std::size_t to, Code& code, ScriptLanguage language, bool server,
                               std::vector<DeclarationMark>& marks) {
    // Lines without probes, and the rest of a line past its last one, are
    // read without telling spans apart.
    if (MoreProbes())
        ReadCode<true>(line, upper, from, to, code, language, server, marks);
    else
        ReadCode<false>(line, upper, from, to, code, language, server, marks);
}

// Each state case moves p past what it handled. Every "<%" found, whether in HTML, a comment, a
// script tag or script code, jumps to open_server.
void ScriptContext::ReadLine(std::string_view line, std::string_view upper,
                             std::vector<DeclarationMark>& marks, ProbeSource* probes) {
    // A page taken as code only for want of markers is text to every probe.
    // The first part is asked for where the first code of the line begins.
    probe_ = probesEnd_ = nullptr;
    source_ = guessedCode_ ? nullptr : probes;
    for (Search& search : searches_) search.valid = false;
    // Lets JavaScript take "-->" as a comment only where it is the first code of the line.
    lineCode_ = line.find_first_not_of(" \t");
    std::size_t p = 0;
    const std::size_t n = line.size();
    while (p < n) {
        if (inServer_) {
            // A server block ends at the first "%>" of the line, found by plain search; without
            // one, the block goes on into the next line.
            const std::size_t close = upper.find("%>", p);
            const std::size_t end = close == npos ? n : close;
            if (!serverDirective_) {
                ReadCodeOf(line, upper, p, end, server_code_, blockLanguage_, true, marks);
            } else {
                // "<%@ LANGUAGE=... %>" sets the language of the page's server code.
                const std::string_view d = upper.substr(p, end - p);
                // Example: "<%@ LANGUAGE=JScript %>" sets JavaScript for server blocks that open
                // later, since each block takes its language when it opens.
                if (std::size_t l = d.find("LANGUAGE"); l != npos) {
                    const std::string_view v = d.substr(l);
                    if (v.find("JSCRIPT") != npos || v.find("JAVASCRIPT") != npos)
                        serverLanguage_ = ScriptLanguage::JavaScript;
                    else if (v.find("VBSCRIPT") != npos)
                        serverLanguage_ = ScriptLanguage::VBScript;
                }
            }
            if (close == npos) break;
            inServer_ = false;
            p = close + 2;
            continue;
        }
        // Server blocks open wherever they stand, also inside the page's
        // comments and strings: the server reads them first.
        const bool serverBlocks = !wholeFile_;
        switch (client_) {
            case Client::kHtml: {
                // Outside script, only "<" can begin anything, so a line without one is passed
                // over whole.
                const std::size_t lt = line.find('<', p);
                if (lt == npos) {
                    p = n;
                    break;
                }
                p = lt + 1;
                // Most tags are none of these: their next character tells.
                const char next = p < n ? upper[p] : '\0';
                if (next == '%') {
                    p = lt;  // opened below
                    goto open_server;
                }
                // "<SCRIPT" counts only as a whole tag name, followed by the line's end, a blank,
                // ">" or "/"; "<SCRIPTX" stays text.
                if (next == '!' && StartsWith(line, lt, "<!--")) {
                    client_ = Client::kHtmlComment;
                    p = lt + 4;
                } else if (next == 'S' && StartsWith(upper, lt, "<SCRIPT") &&
                           (lt + 7 == n || IsBlank(line[lt + 7]) || line[lt + 7] == '>' ||
                            line[lt + 7] == '/')) {
                    client_ = Client::kScriptTag;
                    scriptTag_.clear();
                    p = lt + 7;
                }
                break;
            }
            case Client::kHtmlComment: {
                bool isEnd = false;
                const std::size_t m = FirstOf(upper, p, kCommentEnd, isEnd);
                if (m == npos) {
                    p = n;
                } else if (isEnd) {
                    client_ = Client::kHtml;
                    p = m + 3;
                } else {
                    p = m;
                    goto open_server;
                }
                break;
            }
            case Client::kScriptTag: {
                bool isEnd = false;
                const std::size_t m = FirstOf(upper, p, kTagEnd, isEnd);
                const std::size_t stop = m == npos ? n : m;
                // Tag text is collected across lines with one blank after each piece, so an
                // attribute on the next line still has a blank before its name. Collecting stops
                // once 512 characters are held.
                if (scriptTag_.size() < 512) scriptTag_.append(upper.substr(p, stop - p)).append(" ");
                if (m == npos) {
                    p = n;
                } else if (isEnd) {
                    p = m + 1;
                    OpenScript();
                    // A script element's code begins a statement.
                    client_code_.statementStart = true;
                } else {
                    p = m;
                    goto open_server;
                }
                break;
            }
            case Client::kScript:
            case Client::kData: {
                bool isEnd = false;
                std::size_t m = npos;
                if (serverBlocks) m = FirstOf(upper, p, kScriptEnd, isEnd);
                const std::size_t stop = m == npos ? n : m;
                // A data block is passed over to its "</SCRIPT" unread. Client code counts as
                // server code under RUNAT=SERVER and in JS or VBS files, but not in a page guessed
                // to be code.
                if (client_ == Client::kScript)
                    ReadCodeOf(line, upper, p, stop, client_code_, clientLanguage_,
                               serverScript_ || (wholeFile_ && !guessedCode_), marks);
                if (m == npos) {
                    p = n;
                } else if (isEnd) {
                    client_ = Client::kHtml;
                    // "</SCRIPT" is found by plain search, so it ends the element even inside a
                    // string or comment of its code. p skips its 8 characters, and the closing ">"
                    // is read as HTML.
                    p = m + 8;
                } else {
                    p = m;
                    goto open_server;
                }
                break;
            }
        }
        continue;
    open_server:
        // At p: "<%". A directive sets the language, "<%=" writes an
        // expression, any other block begins a statement.
        inServer_ = true;
        p += 2;
        serverDirective_ = p < n && line[p] == '@';
        // Each block starts from fresh code state, so a string or comment never carries from one
        // server block into another. Client code state is left as it was and goes on after "%>".
        blockLanguage_ = serverLanguage_;
        server_code_ = Code{};
        // After "<%=" an expression follows, so a Sub or Function there is not a declaration.
        server_code_.statementStart = !(p < n && line[p] == '=');
        if (p < n && (line[p] == '@' || line[p] == '=')) ++p;
    }
    // Only code still open at the line's end is settled: a server block that goes on into the next
    // line, and script code.
    if (inServer_ && !serverDirective_) EndLine(line, server_code_, blockLanguage_);
    if (client_ == Client::kScript) EndLine(line, client_code_, clientLanguage_);
    probe_ = probesEnd_ = nullptr;
    source_ = nullptr;
}

// Skips empty batches. Once the source has no more, it is dropped, so later calls answer false
// without asking again.
bool ScriptContext::MoreProbes() {
    while (probe_ == probesEnd_) {
        if (!source_ || !source_->Next(probe_, probesEnd_)) {
            source_ = nullptr;
            probe_ = probesEnd_ = nullptr;
            return false;
        }
    }
    return true;
}

void ScriptContext::EndLine(std::string_view line, Code& code, ScriptLanguage language) {
    // A line comment, a quoted string and a regular expression end with their
    // line; a block comment and a template go on.
    if (code.mode == Code::kLineComment || code.mode == Code::kString || code.mode == Code::kRegex) {
        code.mode = Code::kCode;
        code.continued = false;
    } else if (code.mode == Code::kCode && language == ScriptLanguage::VBScript) {
        // VBScript continues a statement when the line's last non-blank is a "_" that stands
        // alone: "x = a & _" continues, "my_" does not.
        std::size_t e = line.find_last_not_of(" \t");
        code.continued = e != npos && line[e] == '_' &&
                         (e == 0 || !IsWordChar(line[e - 1], ScriptLanguage::VBScript));
    }
    code.statementStart = !code.continued;
    code.openedHere = false;  // what goes on into the next line began before it
}

// Reads line[p, to) from the state in `code` and leaves that state for the next piece or line,
// returning `to`. The probing instance tells each probe in range its span; the other instance only
// tracks state and marks.
template <bool kProbing>
std::size_t ScriptContext::ReadCode(std::string_view line, std::string_view upper, std::size_t p,
                                    std::size_t to, Code& code, ScriptLanguage language, bool server,
                                    std::vector<DeclarationMark>& marks) {
    const bool vb = language == ScriptLanguage::VBScript;
    // Probing: the loop walks spans of one kind (code, a string, a comment);
    // each probe in a span learns what the span is once it is passed.
    std::size_t spanFrom = p;
    Probe span;
    // Gives the current span to every probe before upTo, fetching further batches as each one is
    // used up. Only a probe exactly at a VBScript span's start is told a statement starts there.
    auto settle = [&](std::size_t upTo) {
        if constexpr (kProbing) {
            do {
                for (; probe_ != probesEnd_ && probe_->pos < upTo; ++probe_) {
                    if (probe_->pos < spanFrom) continue;  // before this code: text
                    probe_->where = span.where;
                    probe_->server = server;
                    probe_->language = language;
                    probe_->quote = span.quote;
                    probe_->start = span.start;
                    probe_->statementStart = span.statementStart && probe_->pos == spanFrom;
                }
            } while (probe_ == probesEnd_ && MoreProbes());
        } else {
            (void)upTo;
        }
    };
    auto done = [&](std::size_t at) {
        settle(at);
        return at;
    };
    const auto kNowhere = static_cast<std::size_t>(-1);
    auto open = [&](std::size_t at) {
        code.openedAt = at;
        code.openedHere = true;
    };
    while (p < to) {
        if constexpr (kProbing) {
            settle(p);
            spanFrom = p;
            span = Probe{};
            // The position where this span's string or comment opened on this line; kNowhere when
            // it opened on an earlier line.
            span.start = code.openedHere ? code.openedAt : kNowhere;
            if (inCodeHtmlComment_ || code.mode == Code::kLineComment || code.mode == Code::kBlockComment) {
                span.where = Probe::kComment;
            } else if (code.mode == Code::kString || code.mode == Code::kTemplate) {
                span.where = Probe::kString;
                span.quote = code.mode == Code::kTemplate ? '`' : code.quote;
            } else {
                span.where = Probe::kCode;
                span.statementStart = vb && code.statementStart;
            }
            if (probe_ == probesEnd_) {
                // Every probe is passed (settling asked for more): the rest
                // is read as without them.
                return ReadCode<false>(line, upper, p, to, code, language, server, marks);
            }
        }
        // A comment's end is searched for in this piece of code only: a line
        // of many server blocks inside one comment is read once.
        if (inCodeHtmlComment_) {
            const std::size_t e = upper.substr(0, to).find("-->", p);
            if (e == npos) return done(to);
            inCodeHtmlComment_ = false;
            p = e + 3;
            continue;
        }
        switch (code.mode) {
            case Code::kLineComment:
                return done(to);
            case Code::kBlockComment: {
                const std::size_t e = line.substr(0, to).find("*/", p);
                if (e == npos) return done(to);
                code.mode = Code::kCode;
                p = e + 2;
                continue;
            }
            case Code::kString:
            case Code::kTemplate:
            case Code::kRegex: {
                // A VBScript string ends at a single quote, because a doubled "" belongs to it. In
                // JavaScript a backslash skips the next character, and inside a regular
                // expression's [...] a "/" does not end it, as in /[/]x/.
                const char end = code.mode == Code::kString ? code.quote : code.mode == Code::kTemplate ? '`' : '/';
                bool inClass = false;
                while (p < to) {
                    const char c = line[p];
                    if (vb) {
                        if (c == '"') {
                            if (p + 1 < to && line[p + 1] == '"') {
                                p += 2;
                                continue;
                            }
                            break;
                        }
                    } else if (c == '\\') {
                        p += 2;
                        continue;
                    } else if (code.mode == Code::kRegex && (c == '[' || (c == ']' && inClass))) {
                        inClass = c == '[';
                    } else if (c == end && !inClass) {
                        break;
                    }
                    ++p;
                }
                // Unclosed in this piece, the mode is kept; EndLine ends strings and regular
                // expressions at the line's end.
                if (p >= to) return done(to);
                ++p;
                code.mode = Code::kCode;
                // A closed string or regular expression is a value, so a "/" after it divides: 'a'
                // / 2.
                code.lastSignificant = 'a';
                continue;
            }
            case Code::kCode:
                break;
        }
        const char c = line[p];
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        if (vb) {
            // Words are read only at a statement start, so "End Sub" gives no mark, and REM and
            // "-->" count only there.
            if (!code.statementStart) {
                // Only strings, comments and statement separators matter until
                // the next statement begins.
                const std::size_t q = line.find_first_of("\"':<", p);
                if (q == npos || q >= to) return done(to);
                p = q;
            }
            const char d = line[p];
            if (d == '"') {
                code.mode = Code::kString;
                code.quote = '"';
                code.statementStart = false;
                open(p);
                ++p;
            } else if (d == '\'') {
                code.mode = Code::kLineComment;
                open(p + 1);
            } else if (d == ':') {
                // ":" separates statements on one line, so in "a = 1 : Function F" the word
                // Function is read.
                code.statementStart = true;
                ++p;
            } else if (d == '<') {
                if (StartsWith(line, p, "<!--")) {
                    if (htmlCommentsInCode_) {
                        inCodeHtmlComment_ = true;
                        p += 4;
                    } else {
                        code.mode = Code::kLineComment;  // "<!--" hiding a script from old browsers
                        open(p + 4);
                    }
                } else {
                    code.statementStart = false;
                    ++p;
                }
            } else if (IsWordChar(d, language)) {
                std::size_t e = p;
                while (e < to && IsWordChar(line[e], language)) ++e;
                const std::string_view word = upper.substr(p, e - p);
                const bool blankAfter = e < to && IsBlank(line[e]);
                // A declaration needs a blank after its keyword. PUBLIC, PRIVATE and DEFAULT keep
                // the statement start, so "Public Default Function F" is marked at FUNCTION.
                if (word == "SUB" || word == "FUNCTION") {
                    if (blankAfter) marks.push_back({p, word == "FUNCTION", language});
                    code.statementStart = false;
                } else if (word == "REM" && (e == to || blankAfter)) {
                    // REM counts only as a whole word followed by a blank or the end of the piece,
                    // so "REMARK" is not a comment.
                    code.mode = Code::kLineComment;
                    open(e);
                } else if (!((word == "PUBLIC" || word == "PRIVATE" || word == "DEFAULT") && blankAfter)) {
                    code.statementStart = false;
                }
                p = e;
            } else if (d == '-' && StartsWith(line, p, "-->")) {
                // "-->" at a statement start closes a script hidden in an HTML comment; the rest
                // of the line is comment.
                code.mode = Code::kLineComment;
                open(p + 3);
            } else {
                code.statementStart = false;
                ++p;
            }
            continue;
        }
        // JavaScript.
        switch (c) {
            case '"':
            case '\'':
                code.mode = Code::kString;
                code.quote = c;
                open(p);
                ++p;
                continue;
            case '`':
                code.mode = Code::kTemplate;
                open(p);
                ++p;
                continue;
            case '/':
                // "//" leaves p where it is; the next turn of the loop sees kLineComment and ends
                // the piece.
                if (p + 1 < to && line[p + 1] == '/') {
                    code.mode = Code::kLineComment;
                    open(p + 2);
                } else if (p + 1 < to && line[p + 1] == '*') {
                    code.mode = Code::kBlockComment;
                    open(p + 2);
                    p += 2;
                } else if (RegexMayFollow(code.lastSignificant)) {
                    code.mode = Code::kRegex;
                    ++p;
                } else {
                    code.lastSignificant = '/';
                    ++p;
                }
                continue;
            case '<':
                if (StartsWith(line, p, "<!--")) {
                    code.mode = Code::kLineComment;
                    open(p + 4);
                    continue;
                }
                break;
            case '-':
                // "-->" is a comment only as the line's first code. Elsewhere, as in "i-->0", it
                // is a decrement followed by a comparison.
                if (StartsWith(line, p, "-->") && p == lineCode_) {
                    code.mode = Code::kLineComment;
                    open(p + 3);
                    continue;
                }
                break;
            default:
                break;
        }
        if (IsWordChar(c, language)) {
            std::size_t e = p;
            while (e < to && IsWordChar(line[e], language)) ++e;
            // Marks every "function" followed by a blank or "*" (a generator), whether a
            // declaration or an expression, but not a member named function, as in x.function.
            if (e - p == 8 && line.compare(p, 8, "function") == 0 && e < to &&
                (IsBlank(line[e]) || line[e] == '*') && (p == 0 || line[p - 1] != '.'))
                marks.push_back({p, true, language});
            // A keyword (not a member of that name) leaves the place as at
            // the start, where a regular expression may follow.
            const bool keyword = (p == 0 || line[p - 1] != '.') && BeginsExpression(line.substr(p, e - p));
            // Example: after "return" a "/" opens a regular expression, while after "a.return" it
            // divides.
            code.lastSignificant = keyword ? 0 : 'a';
            p = e;
            continue;
        }
        // Any other character, such as ")" or "=", decides how a following "/" is read; blanks
        // were skipped and leave it unchanged.
        code.lastSignificant = c;
        ++p;
    }
    // Settles the probes of the last span.
    return done(to);
}

}  // namespace modFileAnalysis
