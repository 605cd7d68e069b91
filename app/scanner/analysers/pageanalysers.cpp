#include "app/scanner/analysers/pageanalysers.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "app/scanner/analysers/script/scriptcontext.h"
#include "app/scanner/analysers/script/scriptreading.h"
#include "app/scanner/analysers/stringroutines.h"
#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace modFileAnalysis {

namespace {
constexpr auto npos = std::string_view::npos;

// A damaged or crafted page can hold millions of broken markers; the first
// few of a file tell the user enough, and the log stays readable.
constexpr int kSkipsLoggedPerFile = 20;

// A page read again (a rescan pairing its rows) told its skips the first time.
thread_local bool tSkipsTold = false;

void LogSkipped(const char* analyser, const std::string& path, const std::string& what) {
    if (tSkipsTold) return;
    // Per thread: the file pass analyses several files at once, each on one thread.
    thread_local std::string lastPath;
    thread_local int count = 0;
    if (path != lastPath) {
        lastPath = path;
        count = 0;
    }
    if (++count > kSkipsLoggedPerFile) {
        if (count == kSkipsLoggedPerFile + 1)
            modMain::LogError("modFileAnalysis", std::string(analyser) + " (" + path + ")",
                              zv::err::kInvalidProcedureCall,
                              "Further skipped entries of this file are not logged.");
        return;
    }
    modMain::LogError("modFileAnalysis", std::string(analyser) + " (" + path + ")",
                      zv::err::kInvalidProcedureCall, what);
}

struct IncludeForm {
    const char* text;
    size_t length;
};
constexpr IncludeForm kIncludeForms[] = {
    {"<!--#INCLUDE FILE=", 18},    {"<!-- #INCLUDE FILE=", 19},    {"<!-- #INCLUDE FILE =", 20},
    {"<!--#INCLUDE VIRTUAL=", 21}, {"<!-- #INCLUDE VIRTUAL=", 22}, {"<!-- #INCLUDE VIRTUAL =", 23},
};

// Searches that only ever move forward on one line: a result still ahead of
// the next start is reused, so many markers on a long line do not each scan
// the rest of it.
class NextFinder {
public:
    NextFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
    size_t From(size_t from) {
        if (!valid_ || (found_ != npos && found_ < from)) {
            found_ = text_.find(needle_, from);
            valid_ = true;
        }
        return found_;
    }

private:
    std::string_view text_, needle_;
    size_t found_ = npos;
    bool valid_ = false;
};

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The front of a piece of a line that holds `chars` characters (tabs not
// counted when skipTabs): a stored value is cut to 255 characters, so a
// longer piece never needs to be copied whole. Many markers on one long line
// would otherwise each copy the rest of it.
std::string_view Front(std::string_view piece, size_t chars, bool skipTabs) {
    size_t n = 0, i = 0;
    for (; i < piece.size() && n < chars; ++i) {
        const char c = piece[i];
        if (skipTabs && c == '\t') continue;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    while (i < piece.size() && (static_cast<unsigned char>(piece[i]) & 0xC0) == 0x80) ++i;
    return piece.substr(0, i);
}

constexpr size_t kLongPiece = 4096;

// A redirect's target as stored: tabs removed, then cut, then trimmed.
std::string StoredTarget(std::string_view piece, bool dropFinalParen) {
    if (piece.size() > kLongPiece) {
        std::string_view front = Front(piece, kMaxValueChars + 1, true);
        if (front.size() < piece.size()) return StoredValue(RemoveTabs(front));  // longer than 255 either way
    }
    std::string t(piece);
    if (dropFinalParen && !t.empty() && t.back() == ')') t.pop_back();
    return StoredValue(RemoveTabs(t));
}

// A redirect's query as stored: cut, then tabs removed, then cut and trimmed.
std::string StoredQuery(std::string_view piece) {
    return StoredValue(RemoveTabs(EnsureMaxChars(Front(piece, kMaxValueChars + 1, false), kMaxValueChars)));
}

// The target (a link's or a form's) without its query, and the query.
void SplitQuery(std::string& target, std::string& query) {
    query = ObtainParametersFromString(target);
    if (size_t q = target.find('?'); q != std::string::npos) target.erase(q);
}

}  // namespace

std::string StoredValue(std::string_view value) {
    // A NUL byte (a binary file read as a page) never reaches a stored text.
    if (value.find('\0') != npos) {
        std::string clean;
        clean.reserve(value.size());
        for (char c : value)
            if (c != '\0') clean += c;
        return TrimBlanks(EnsureMaxChars(clean, kMaxValueChars));
    }
    return TrimBlanks(EnsureMaxChars(value, kMaxValueChars));
}

std::vector<IncludeElement> FindIncludeFiles(const PageText& page, const std::string& path) {
    std::vector<IncludeElement> out;
    if (page.UpperText().find("#INCLUDE") == npos) return out;
    for (size_t i = 0; i < page.LineCount(); ++i) {
        const std::string_view line = page.Line(i);
        const std::string_view up = page.UpperLine(i);
        if (up.find("#INCLUDE") == npos) continue;
        for (const IncludeForm& form : kIncludeForms) {
            NextFinder close(line, "-->");
            size_t p = up.find(form.text);
            while (p != npos) {
                const size_t afterEq = p + form.length;
                size_t e = close.From(afterEq);
                if (e == npos) {
                    LogSkipped("CheckForIncludeFiles", path,
                               "Include directive without \"-->\" on its line " + std::to_string(i + 1) +
                                   " skipped");
                    p = up.find(form.text, afterEq);
                    continue;
                }
                // The path between the "=" and the "-->", without blanks and
                // without the quotes around it (whether or not a blank stands
                // before the "-->").
                std::string_view raw = line.substr(afterEq, e - afterEq);
                const size_t b = raw.find_first_not_of(' ');
                raw = b == npos ? std::string_view() : raw.substr(b, raw.find_last_not_of(' ') - b + 1);
                // Of a long path only the front can be stored (at most four
                // bytes per character); its end is cut off anyway.
                if (raw.size() > kLongPiece) raw = raw.substr(0, 4 * (kMaxValueChars + 2));
                std::string value(raw);
                if (!value.empty() && IsQuote(value.front())) value.erase(0, 1);
                if (!value.empty() && IsQuote(value.back())) value.pop_back();
                out.push_back({StoredValue(value)});
                p = up.find(form.text, e);
            }
        }
    }
    return out;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool Follows(std::string_view text, std::size_t at, std::string_view what) {
    return at <= text.size() && text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// A parameter list from its "(" at q: the commas that stand outside
// brackets, strings, template literals and comments, and its own ")", the
// one that matches the "(" (npos when it does not close on the line).
struct ListCuts {
    std::vector<std::size_t> commas;
    std::size_t close = npos;
};

ListCuts CutList(std::string_view l, std::size_t q, bool js) {
    ListCuts cuts;
    std::string open;  // the brackets open; "`" inside a template's text, "$" inside its "${"
    for (std::size_t p = q + 1; p < l.size() && cuts.close == npos; ++p) {
        const char c = l[p];
        if (!open.empty() && open.back() == '`') {
            if (c == '\\') {
                ++p;
            } else if (c == '`') {
                open.pop_back();
            } else if (c == '$' && p + 1 < l.size() && l[p + 1] == '{') {
                open += '$';
                ++p;
            }
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                if (c == '\'' && !js) break;
                for (++p; p < l.size(); ++p) {
                    if (js && l[p] == '\\') {
                        ++p;
                    } else if (l[p] == c) {
                        if (js || p + 1 >= l.size() || l[p + 1] != '"') break;
                        ++p;  // "" in a VBScript string
                    }
                }
                break;
            case '`':
                if (js) open += '`';
                break;
            case '/':
                if (js && p + 1 < l.size() && l[p + 1] == '*') {
                    const std::size_t e = l.find("*/", p + 2);
                    p = e == npos ? l.size() : e + 1;
                } else if (js && p + 1 < l.size() && l[p + 1] == '/') {
                    p = l.size();  // a line comment: the list goes on on the next line
                }
                break;
            case '(':
            case '[':
            case '{':
                open += c;
                break;
            case ')':
            case ']':
            case '}':
                if (open.empty()) {
                    if (c == ')') cuts.close = p;
                } else {
                    open.pop_back();  // a template's "${" closed: back in its text
                }
                break;
            case ',':
                if (open.empty()) cuts.commas.push_back(p);
                break;
            default:
                break;
        }
    }
    return cuts;
}

// The parameters of a list cut so, up to `close`, each as stored and where
// it begins: one a comma, trimmed (a passing mode, a default's expression, a
// rest parameter's "..." stay), or the list whole when it has no comma and
// holds more than blanks. JavaScript allows a comma after the last
// parameter; it adds none.
struct ListParameter {
    std::size_t begin;
    std::string value;
};

std::vector<ListParameter> ListParameters(std::string_view l, std::size_t q, std::size_t close,
                                          const std::vector<std::size_t>& commas, bool js) {
    std::vector<ListParameter> out;
    if (commas.empty()) {
        std::string one = StoredValue(l.substr(q + 1, close - q - 1));
        if (!one.empty()) out.push_back({q + 1, std::move(one)});
        return out;
    }
    std::size_t from = q + 1;
    for (std::size_t comma : commas) {
        out.push_back({from, StoredValue(l.substr(from, comma - from))});
        from = comma + 1;
    }
    std::string last = StoredValue(l.substr(from, close - from));
    if (!(js && last.empty())) out.push_back({from, std::move(last)});
    return out;
}

// Parameters of a declaration from its "(" at q: its own list.
void AddParameters(const std::string& l, std::size_t q, ProcedureElement& proc, const std::string& path,
                   ScriptLanguage language) {
    const bool js = language == ScriptLanguage::JavaScript;
    const ListCuts cuts = CutList(l, q, js);
    if (cuts.close == npos) {
        if (!cuts.commas.empty())
            LogSkipped("CheckForProcedures", path,
                       "Parameter list of \"" + proc.name +
                           "\" has a comma but no closing \")\" on its line; its parameters are skipped");
        return;
    }
    for (ListParameter& parameter : ListParameters(l, q, cuts.close, cuts.commas, js))
        proc.params.push_back(std::move(parameter.value));
}

// The declaration whose keyword stands at `k` of the joined line `l`: the
// name is the identifier after the keyword (after a generator's "*"); a
// JavaScript function's "(" follows it, a VBScript declaration's "(" or the
// end of its statement. False when it is no declaration.
bool TakeDeclaration(const std::string& l, std::size_t k, const DeclarationMark& mark, ProcedureElement& proc,
                     const std::string& path) {
    const bool js = mark.language == ScriptLanguage::JavaScript;
    std::size_t p = k + (mark.isFunction ? 8 : 3);
    while (p < l.size() && l[p] == ' ') ++p;
    if (js && p < l.size() && l[p] == '*') {
        ++p;
        while (p < l.size() && l[p] == ' ') ++p;
    }
    const std::size_t start = p;
    if (start < l.size() && l[start] >= '0' && l[start] <= '9') return false;
    while (p < l.size()) {
        const std::size_t n = NameCharAt(l, p, mark.language);
        if (n == 0) break;
        p += n;
    }
    if (p == start) return false;
    std::size_t q = p;
    while (q < l.size() && l[q] == ' ') ++q;
    const bool paren = q < l.size() && l[q] == '(';
    if (!paren) {
        // Without parentheses a VBScript declaration ends its statement after the name.
        if (js) return false;
        if (q < l.size() && l[q] != '\'' && l[q] != ':' && l.compare(q, 2, "%>") != 0) return false;
    }
    proc.name = StoredValue(std::string_view(l).substr(start, p - start));
    proc.isFunction = mark.isFunction;
    if (paren) AddParameters(l, q, proc, path, mark.language);
    return true;
}

std::string_view ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return std::string_view(path).substr(dot + 1);
}

constexpr std::string_view kRedirectMarker = "RESPONSE.REDIRECT";
enum ProbeKind { kRedirectProbe, kFormProbe, kLinkProbe };

// Whether a redirect marker of VBScript code begins a statement: where the
// context saw one begin, first on its line (a line continued), or after
// "Then", "Else" or "Call".
bool BeginsVbStatement(std::string_view line, const Probe& probe) {
    if (probe.statementStart) return true;
    std::size_t e = probe.pos;
    while (e > 0 && IsBlank(line[e - 1])) --e;
    if (e == 0) return true;
    std::size_t b = e;
    while (b > 0 && IsWordByte(line[b - 1], ScriptLanguage::VBScript)) --b;
    const std::string word = UpperAscii(line.substr(b, e - b));
    return word == "THEN" || word == "ELSE" || word == "CALL";
}

// Where the string whose text begins at `from` ends: its closing quote
// before `to` (in VBScript "" is a quote of the text, in JavaScript a
// backslash escapes the next character), npos when it runs on.
std::size_t ClosingQuote(std::string_view s, std::size_t from, std::size_t to, bool vb) {
    for (std::size_t q = from; q < to; ++q) {
        if (!vb && s[q] == '\\') {
            ++q;
        } else if (s[q] == '"') {
            if (vb && q + 1 < s.size() && s[q + 1] == '"') {
                ++q;
                continue;
            }
            return q;
        }
    }
    return npos;
}

// "Response.Redirect(" with no address after it names no page.
bool NamesNoAddress(const std::string& target) {
    return target.find_first_not_of("( \"')") == std::string::npos;
}

// A redirect cut out of its statement. Called with a string in its own
// parentheses, ("a.asp?x=1"), the target is the string's text before the
// "?" and the query the rest of that string (of a string joined to more,
// its text: ("a.asp" & qs) is "a.asp"). Else the target is the whole
// statement, its quotes and expression included.
void TakeRedirect(std::string_view statement, ScriptLanguage language, std::size_t lineNumber,
                  const std::string& path, std::vector<RedirectElement>& out) {
    std::string target, params;
    std::size_t o = statement.find_first_not_of(" \t");
    if (o != npos && statement.compare(o, 2, "(\"") != 0) o = npos;
    const bool vb = language == ScriptLanguage::VBScript;
    // The string's closing quote: what follows it inside the parentheses is
    // computed at run time ("a.asp" & qs), so the address is the string's text.
    const std::size_t stringEnd = o == npos ? npos : ClosingQuote(statement, o + 2, statement.size(), vb);
    if (o != npos && stringEnd != npos && statement.compare(stringEnd, 2, "\")") != 0 &&
        statement.find('?', o) > stringEnd) {
        target = StoredTarget(statement.substr(o + 2, stringEnd - o - 2), false);
    } else if (o != npos) {
        std::size_t e = statement.find('?', o);
        if (e == npos) e = statement.find("\")", o);
        if (e != npos) {
            const std::size_t last = LastCharStart(statement);
            if (e < o + 2 || e + 1 > last) {
                LogSkipped("CheckForRedirects", path,
                           "Redirect on line " + std::to_string(lineNumber) +
                               " cannot be cut (nothing after its \"?\" or address); skipped");
                return;
            }
            // The query runs to its string's closing quote; without one, to
            // the statement's last character.
            std::size_t close = ClosingQuote(statement, e + 1, last, vb);
            if (close == npos) close = last;
            target = StoredTarget(statement.substr(o + 2, e - o - 2), false);
            params = StoredQuery(statement.substr(e + 1, close - (e + 1)));
        } else {
            target = StoredTarget(statement.substr(o + 2), true);
        }
    } else {
        target = StoredTarget(statement, false);
    }
    if (NamesNoAddress(target)) {
        LogSkipped("CheckForRedirects", path,
                   "Redirect on line " + std::to_string(lineNumber) + " names no address; skipped");
        return;
    }
    out.push_back({std::move(target), std::move(params)});
}

// The cut an earlier reading made of the text after a redirect's call;
// `skipped` when it stored nothing for it (no room before the "?" or the
// closing quote, or nothing after them).
std::string EarlierCut(std::string_view rest, bool& skipped) {
    skipped = false;
    const std::size_t o = rest.find("(\"");
    if (o == npos) return StoredTarget(rest, false);
    std::size_t e = rest.find('?', o);
    if (e == npos) e = rest.find("\")", o);
    if (e == npos) return StoredTarget(rest.substr(o + 2), true);
    skipped = e < o + 2 || e + 1 > LastCharStart(rest);
    return skipped ? std::string() : StoredTarget(rest.substr(o + 2, e - o - 2), false);
}

}  // namespace

std::string EarlierRedirectTarget(std::string_view rest) {
    bool skipped = false;
    std::string target = EarlierCut(rest, skipped);
    return NamesNoAddress(target) ? std::string() : target;
}

namespace {

// Whether the value of the attribute `key` (upper-case) stands between double quotes.
bool DoubleQuoted(std::string_view key, std::string_view tag) {
    const std::size_t k = UpperAscii(tag).find(key);
    if (k == npos) return false;
    const std::size_t v = tag.find_first_not_of(' ', k + key.size());
    return v != npos && tag[v] == '"';
}

// An attribute of a tag; of a received tag only its literal part, the text
// before what the run time fills in. A double-quoted value ends at its
// closing quote also where the run time writes on right after it
// ("<a href=""a.asp""" & sTarget & ">"). A single-quoted value keeps its
// quote, but a quote alone is nothing literal ('" & url & "').
std::string Attribute(std::string_view key, std::string_view tag, bool received) {
    std::string value = ObtainValueFromString(key, tag);
    if (received) {
        if (const std::size_t r = value.find(kRunTime); r != std::string::npos) {
            value.erase(r);
            if (const std::size_t q = value.find('"'); q != std::string::npos && DoubleQuoted(key, tag))
                value.erase(q);
            if (value == "'") value.clear();
        }
    }
    return value;
}

void TakeForm(std::string_view tag, bool received, std::vector<PostElement>& out) {
    std::string action = Attribute(" ACTION=", tag, received);
    std::string name = Attribute(" NAME=", tag, received);
    std::string id = Attribute(" ID=", tag, received);
    std::string method = Attribute(" METHOD=", tag, received);
    std::string query;
    SplitQuery(action, query);
    out.push_back(
        {StoredValue(action), StoredValue(query), StoredValue(name), StoredValue(id), StoredValue(method)});
}

void TakeLink(std::string_view tag, bool received, std::vector<HRefElement>& out) {
    std::string href = Attribute(" HREF=", tag, received);
    std::string query;
    SplitQuery(href, query);
    if (href.empty() && query.empty()) return;
    const long type = UpperAscii(href).find("JAVASCRIPT") != std::string::npos ? 1 : 0;
    out.push_back({StoredValue(href), StoredValue(query), type});
}

struct Wanted {
    bool procedures = false, redirects = false, posts = false, hrefs = false;
};

// The redirects, forms and links of a page, read from the probes that the
// script context told. A line's probes come a part at a time (a line can
// hold millions of markers); each part is read once told, and what a kind
// of element needs to know of the parts before it is kept here.
class ElementReader final : public ProbeSource {
public:
    static constexpr std::size_t kPart = 4096;

    // With `earlierTargets`, also what an earlier reading stored for each redirect.
    ElementReader(const PageText& page, const std::string& path, PageElements& el,
                  std::vector<std::string>* earlierTargets)
        : page_(page), path_(path), el_(el), earlierTargets_(earlierTargets) {}

    // A line with at least one marker: where each kind's first stands on it
    // (npos for none).
    void StartLine(std::size_t index, std::string_view line, std::string_view upper, std::size_t redirect,
                   std::size_t form, std::size_t link) {
        index_ = index;
        line_ = line;
        upper_ = upper;
        next_[kRedirectProbe] = redirect;
        next_[kFormProbe] = form;
        next_[kLinkProbe] = link;
        for (Kind& k : tags_) k = Kind{};
        part_.clear();
    }

    bool Next(Probe*& begin, Probe*& end) override {
        TakePart();
        Fill();
        if (part_.empty()) return false;
        begin = part_.data();
        end = begin + part_.size();
        return true;
    }

    // After the context read the line: the part it did not ask for and the
    // rest, all in text.
    void FinishLine() {
        TakePart();
        for (Fill(); !part_.empty(); Fill()) TakePart();
    }

private:
    static constexpr std::string_view kMarkers[] = {kRedirectMarker, "<FORM", "<A"};

    // The next part: the line's next markers of all kinds, in the order of
    // their places (no two kinds' markers begin at one place).
    void Fill() {
        part_.clear();
        while (part_.size() < kPart) {
            int kind = -1;
            for (int k = 0; k < 3; ++k)
                if (next_[k] != npos && (kind < 0 || next_[k] < next_[kind])) kind = k;
            if (kind < 0) break;
            Probe probe;
            probe.pos = next_[kind];
            probe.kind = kind;
            part_.push_back(probe);
            next_[kind] = upper_.find(kMarkers[kind], next_[kind] + 1);
        }
    }

    void TakePart() {
        for (const Probe& probe : part_)
            if (probe.kind == kRedirectProbe) TakeRedirectAt(probe);
        for (const Probe& probe : part_)
            if (probe.kind != kRedirectProbe) TakeTagAt(probe);
        part_.clear();
    }

    // A redirect: server code only, each to the end of its statement.
    void TakeRedirectAt(const Probe& probe) {
        const std::size_t i = index_;
        if (probe.where != Probe::kCode || !probe.server) return;
        const std::size_t at = probe.pos;
        if (i < redirectLine_ || (i == redirectLine_ && at < redirectEnd_)) return;  // inside the last one
        const bool vb = probe.language == ScriptLanguage::VBScript;
        if (at > 0 && (IsWordByte(line_[at - 1], probe.language) || line_[at - 1] == '.')) return;
        if (vb && !BeginsVbStatement(line_, probe)) return;
        StatementReader reader(probe.language);
        std::string_view text = line_.substr(at + kRedirectMarker.size()), last = line_, next;
        std::size_t p = 0, lastStart = 0;  // where the last line joined begins in `text`
        std::size_t endLine = i;
        while (true) {
            const StatementReader::Result r = reader.Read(text, p);
            if (r == StatementReader::kEnded) break;
            if (r == StatementReader::kContinued && page_.LineAfter(last, next)) {
                if (text.data() != joined_.data()) joined_.assign(text);
                joined_.erase(p);
                lastStart = joined_.size();
                joined_.append(next);
                text = joined_;
                last = next;
                ++endLine;
                continue;
            }
            break;  // at the line's end, or a "_" with no line after it
        }
        std::string_view statement = text.substr(0, p);
        while (!statement.empty() && IsBlank(statement.back())) statement.remove_suffix(1);
        redirectLine_ = endLine;
        redirectEnd_ = endLine == i ? at + kRedirectMarker.size() + p : p - lastStart;
        const std::size_t before = el_.redirects.size();
        TakeRedirect(statement, probe.language, i + 1, path_, el_.redirects);
        if (earlierTargets_ && el_.redirects.size() > before)
            earlierTargets_->push_back(EarlierRedirectTarget(line_.substr(at + kRedirectMarker.size())));
    }

    // Forms and links: a tag in HTML as the line holds it; a tag inside a
    // script string (also one of commented-out code) as the string gives it
    // to the browser. A marker in script code outside its strings is no tag
    // ("i<a.length", "If n<a Then"): read as one, it would swallow the
    // string's own tag after it. Every tag that begins with the marker and
    // closes on its line. A tag that a string leaves open (to the next
    // string, "['<a id=\"q\"', '>x</a>']") is no tag: the line is read on
    // after its statement. After an HTML tag that does not close, nothing
    // more of the line.
    void TakeTagAt(const Probe& probe) {
        Kind& k = tags_[probe.kind == kFormProbe ? 0 : 1];
        if (k.stopped || probe.pos < k.from || probe.where == Probe::kCode) return;
        const std::size_t s = probe.pos;
        char quote = probe.quote;
        bool inString = probe.where == Probe::kString;
        if (probe.where == Probe::kComment) {
            // A block comment begun on an earlier line is read from the line's start.
            const std::size_t commentText = probe.start != npos ? probe.start : 0;
            inString = k.commentStrings.At(line_, commentText, s, probe.language, quote);
        }
        bool received = false;
        std::string_view text;
        if (inString) {
            std::size_t end = 0;
            const bool closed = ReceivedTag(line_, s, probe.language, quote, tag_, end);
            k.from = end;
            if (!closed) return;
            received = true;
            text = tag_;
        } else {
            const long n = ObtainEndOfTagPosition(line_, static_cast<long>(s + 1));
            if (n <= 0) {  // does not close on this line
                k.stopped = true;
                return;
            }
            text = line_.substr(s, static_cast<std::size_t>(n));
            k.from = s + static_cast<std::size_t>(n);
        }
        if (probe.kind == kFormProbe)
            TakeForm(text, received, el_.posts);
        else
            TakeLink(text, received, el_.hrefs);
    }

    const PageText& page_;
    const std::string& path_;
    PageElements& el_;

    // The line being read.
    std::size_t index_ = 0;
    std::string_view line_, upper_;
    std::size_t next_[3] = {npos, npos, npos};  // each kind's next marker not yet in a part
    std::vector<Probe> part_;

    // Forms and links, each on its own: where the next tag may begin, and
    // whether an HTML tag that did not close ended the line's reading. Each reads
    // the strings of a comment on from where it last asked.
    struct Kind {
        std::size_t from = 0;
        bool stopped = false;
        CommentStrings commentStrings;
    };
    Kind tags_[2];
    std::string tag_;

    // A redirect's statement runs to here.
    std::size_t redirectLine_ = 0, redirectEnd_ = 0;
    std::string joined_;
    std::vector<std::string>* earlierTargets_;
};

// Reads the page once through its script context and gives what is
// wanted of procedures, redirects, forms and links.
void ReadPage(const PageText& page, const std::string& path, Wanted want, PageElements& el,
              std::vector<std::string>* earlierTargets = nullptr) {
    const std::string_view upper = page.UpperText();
    // Past the last keyword followed by a blank nothing is declared.
    NextFinder keywords[] = {
        {upper, "FUNCTION "}, {upper, "SUB "}, {upper, "FUNCTION\t"}, {upper, "SUB\t"}, {upper, "FUNCTION*"}};
    auto nextKeyword = [&](std::size_t from) {
        std::size_t next = npos;
        for (NextFinder& k : keywords) next = std::min(next, k.From(from));
        return next;
    };
    NextFinder redirects(upper, kRedirectMarker), forms(upper, "<FORM"), links(upper, "<A");
    bool procedures = want.procedures && nextKeyword(0) != npos;
    want.redirects = want.redirects && redirects.From(0) != npos;
    want.posts = want.posts && forms.From(0) != npos;
    want.hrefs = want.hrefs && links.From(0) != npos;
    if (!procedures && !want.redirects && !want.posts && !want.hrefs) return;

    ScriptContext context(ExtensionOf(path), upper);
    ElementReader elements(page, path, el, earlierTargets);
    std::vector<DeclarationMark> marks;
    const std::size_t count = page.LineCount();
    std::size_t joinedTo = 0;  // lines before it were joined to a declaration's line
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view up0 = page.UpperLine(i);
        const std::string_view line0 = page.Line(i);
        const std::size_t lineStart = static_cast<std::size_t>(up0.data() - upper.data());
        const std::size_t lineEnd = lineStart + up0.size();
        if (procedures && nextKeyword(lineStart) == npos) procedures = false;
        bool anyMarker = false, onLine = false;
        // Where the kind's first marker stands on this line, npos for none.
        auto first = [&](bool& wanted, NextFinder& finder) {
            if (!wanted) return npos;
            const std::size_t next = finder.From(lineStart);
            if (next == npos) {
                wanted = false;
                return npos;
            }
            anyMarker = true;
            if (next >= lineEnd) return npos;
            onLine = true;
            return next - lineStart;
        };
        const std::size_t redirect = first(want.redirects, redirects);
        const std::size_t form = first(want.posts, forms);
        const std::size_t link = first(want.hrefs, links);
        if (!procedures && !anyMarker) break;
        if (onLine) elements.StartLine(i, line0, up0, redirect, form, link);

        marks.clear();
        context.ReadLine(line0, up0, marks, onLine ? &elements : nullptr);
        if (onLine) elements.FinishLine();

        if (!marks.empty() && i >= joinedTo) {
            std::string l(line0);
            // Join continuation lines. A "_" on the last line has nothing to
            // join. What ShouldNextLineBeRead does to the whole line is done
            // here to the appended part only (the rest has lost its tabs
            // already), so a long chain of continued lines costs its length,
            // not its square. The joined lines are still read for the
            // context, one by one.
            bool more = ShouldNextLineBeRead(l);
            std::size_t j = i;
            std::string_view last = line0, next;
            while (more && page.LineAfter(last, next)) {
                ++j;
                last = next;
                for (char c : next)
                    if (c != '\t') l += c;
                while (!l.empty() && l.back() == ' ') l.pop_back();
                more = !l.empty() && l.back() == '_';
                if (more) l.pop_back();
            }
            joinedTo = j + 1;
            // One function and one sub a line at most: the first of each that
            // is a declaration, the function first. The joined line has lost
            // its tabs, so a keyword's place in it moves back by the tabs
            // before it, counted once along the line (a line of thousands of
            // marks that declare nothing is read once, not once per mark).
            ProcedureElement function, sub;
            bool haveFunction = false, haveSub = false;
            std::size_t counted = 0, tabs = 0;  // the tabs of line0 before `counted`
            for (const DeclarationMark& mark : marks) {
                bool& have = mark.isFunction ? haveFunction : haveSub;
                if (have) continue;
                if (mark.pos < counted) counted = tabs = 0;
                for (; counted < mark.pos; ++counted)
                    if (line0[counted] == '\t') ++tabs;
                have = TakeDeclaration(l, mark.pos - tabs, mark, mark.isFunction ? function : sub, path);
            }
            if (haveFunction) el.procedures.push_back(std::move(function));
            if (haveSub) el.procedures.push_back(std::move(sub));
        }
    }
}

}  // namespace

namespace {

// One kind of element of a page, read alone.
template <class Element>
std::vector<Element> FindOnly(const PageText& page, const std::string& path, bool Wanted::*kind,
                              std::vector<Element> PageElements::*rows) {
    PageElements el;
    Wanted want;
    want.*kind = true;
    ReadPage(page, path, want, el);
    return std::move(el.*rows);
}

}  // namespace

std::vector<ProcedureElement> FindProcedures(const PageText& page, const std::string& path) {
    return FindOnly(page, path, &Wanted::procedures, &PageElements::procedures);
}
std::vector<RedirectElement> FindRedirects(const PageText& page, const std::string& path) {
    return FindOnly(page, path, &Wanted::redirects, &PageElements::redirects);
}
std::vector<RedirectElement> FindRedirects(const PageText& page, const std::string& path,
                                           std::vector<std::string>& earlierTargets) {
    PageElements el;
    Wanted want;
    want.redirects = true;
    earlierTargets.clear();
    struct Told {
        Told() { tSkipsTold = true; }
        ~Told() { tSkipsTold = false; }
    } told;
    ReadPage(page, path, want, el, &earlierTargets);
    return std::move(el.redirects);
}
std::vector<PostElement> FindPosts(const PageText& page, const std::string& path) {
    return FindOnly(page, path, &Wanted::posts, &PageElements::posts);
}
std::vector<HRefElement> FindHRefs(const PageText& page, const std::string& path) {
    return FindOnly(page, path, &Wanted::hrefs, &PageElements::hrefs);
}

PageElements AnalysePageText(const PageText& page, const std::string& path) {
    PageElements el;
    el.numberOfLines = static_cast<long>(page.LineCount());
    el.includes = FindIncludeFiles(page, path);
    ReadPage(page, path, Wanted{true, true, true, true}, el);
    return el;
}

namespace {

// Where the script string an earlier version's value stood in ends, the
// run time writing on after it: a quote that is not escaped and does not
// close a quoted text of its own value (of its kind, an even number of
// others stand before it), followed by the language's concatenation ("'
// + url + '", "\"& id & \"") or by the value's end, where that version cut
// the value at the blank before one ("a.asp?id=\"" of "<a href=a.asp?id=" &
// id & ">"): a double quote, or a quote of the other kind than the value's
// first (a value read now may end in a quote of its own script,
// "javascript:go('"). The quote, and in `op` the operator ('\0' at the
// value's end); npos when the value holds none.
std::size_t ScriptTail(std::string_view v, char& op) {
    std::size_t counts[2] = {0, 0};  // unescaped double and single quotes so far
    const std::size_t first = v.find_first_of("\"'");
    for (std::size_t q = 0; q < v.size(); ++q) {
        if (v[q] == '\\') {
            ++q;
            continue;
        }
        if (!IsQuote(v[q])) continue;
        std::size_t& count = counts[v[q] == '"' ? 0 : 1];
        if (count++ % 2 != 0) continue;  // closes a quoted text of the value
        std::size_t o = q + 1;
        while (o < v.size() && IsBlank(v[o])) ++o;
        if (o < v.size() && (v[o] == '+' || v[o] == '&')) {
            op = v[o];
            return q;
        }
        if (q + 1 == v.size() && (v[q] == '"' || v[first] != v[q])) {
            op = '\0';
            return q;
        }
    }
    return npos;
}

// A JavaScript escape for a character that needs none (\/ \: \.): a
// backslash before anything but a letter or a digit.
bool HasPlainEscape(std::string_view v) {
    for (std::size_t b = v.find('\\'); b != npos && b + 1 < v.size(); b = v.find('\\', b + 2)) {
        const char c = v[b + 1];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return true;
    }
    return false;
}

// Whether a value may hold what only a script writes: its quotes, escapes,
// or a template literal's "${".
bool HoldsScript(std::string_view v) {
    return v.find_first_of("\"'\\") != npos || v.find("${") != npos;
}

// Whether a value begins with the language's concatenation: the string
// before it ended where the value began (that version took its closing
// quote for the value's opening one), so the run time writes all of it
// (& DblQt("post") &).
bool BeginsWithConcatenation(std::string_view v) {
    return v.size() >= 2 && (v[0] == '&' || v[0] == '+') && IsBlank(v[1]);
}

}  // namespace

bool TagValueAsReadNow(std::string_view stored, std::string& now, bool* ranOn) {
    if (ranOn) *ranOn = false;
    if (!HoldsScript(stored) && !BeginsWithConcatenation(stored)) return false;
    // Read as the script's string the value stood in, from where the text
    // of the value begins, as the browser receives it.
    std::string received;
    std::size_t end = 0;
    bool doubleQuoted = false;  // the value ends at the received tag's next double quote
    char op = 0;
    if (BeginsWithConcatenation(stored)) {
        received.clear();
    } else if (Follows(stored, 0, "\\\"") || Follows(stored, 0, "\\'")) {
        // JavaScript: \"value\" (the tag's quote escaped), or \'value\' (a
        // single-quoted value keeps its quotes). The string's own quote is
        // the one that ends it unescaped: \"mailto:' + email + '\" was a
        // single-quoted string; without one, either reads alike.
        doubleQuoted = stored[1] == '"';
        const std::string_view value = doubleQuoted ? stored.substr(2) : stored;
        const std::size_t tail = ScriptTail(stored, op);
        const char quote = tail != npos ? stored[tail] : stored[1];
        ReceivedTag(value, 0, ScriptLanguage::JavaScript, quote, received, end);
    } else if (stored.front() == '"') {  // VBScript: ""value"", the first quote the tag's own
        ReceivedTag(stored.substr(1), 0, ScriptLanguage::VBScript, '"', received, end);
        doubleQuoted = true;
    } else if (const std::size_t tail = ScriptTail(stored, op); tail != npos && op != 0) {
        // "value' + x + '", "value"& x & "", "set_datetime('+dt.valueOf()+')"
        ReceivedTag(stored, 0, op == '&' ? ScriptLanguage::VBScript : ScriptLanguage::JavaScript,
                    stored[tail], received, end);
    } else {
        std::string_view v = stored;
        // A string that closed right before the run time wrote on: its quote
        // ends the value ("'x.asp?id=\"" of "<a href='x.asp?id=" & id & "'>").
        if (tail != npos) v.remove_suffix(1);
        if (HasPlainEscape(v))
            ReceivedTag(v, 0, ScriptLanguage::JavaScript, '\0', received, end);
        else
            received.assign(v);
    }
    const std::size_t runTime = std::min(received.find(kRunTime), received.find("${"));
    if (ranOn) *ranOn = runTime != npos || BeginsWithConcatenation(stored);
    // What the run time writes, a template literal's expression among it.
    if (runTime != npos) received.erase(runTime);
    if (doubleQuoted) {
        if (const std::size_t q = received.find('"'); q != std::string::npos) received.erase(q);
    }
    if (received == "'") received.clear();  // a quote alone is nothing literal
    now = StoredValue(received);
    return now != stored;
}

bool LinkAsReadNow(std::string_view href, std::string_view params, std::string& nowHref,
                   std::string& nowParams) {
    if (!HoldsScript(href) && !HoldsScript(params)) return false;
    // The target and its query were one value, cut at its "?".
    std::string value(href);
    if (!params.empty()) value.append("?").append(params);
    std::string now;
    if (!TagValueAsReadNow(value, now)) return false;
    SplitQuery(now, nowParams);
    nowHref = StoredValue(now);
    nowParams = StoredValue(nowParams);
    return nowHref != href || nowParams != params;
}

bool RedirectTargetAsReadNow(std::string_view stored, std::string& now) {
    // A stored target does not tell its page's language: it ends where the
    // first of the two ends its statement (VBScript at ":" or "'", JScript
    // at ";" or "//"). The rows of both scans are taken so.
    std::size_t end = stored.size();
    for (ScriptLanguage language : {ScriptLanguage::VBScript, ScriptLanguage::JavaScript}) {
        StatementReader reader(language);
        std::size_t p = 0;
        reader.Read(stored, p);
        end = std::min(end, p);
    }
    std::string_view statement = stored.substr(0, end);
    while (!statement.empty() && IsBlank(statement.back())) statement.remove_suffix(1);
    if (statement.empty()) statement = stored;  // a target ending at once (")") is no statement
    // An earlier version cut the target out of the first ("...") after the
    // call, an argument of the statement's own calls too ("?id=" &
    // Request("ID") gave ID), up to the "?" or the closing quote. The
    // statement read now is cut so as well.
    std::string target;
    bool skipped = false;
    if (statement.find("(\"") != npos) target = EarlierCut(statement, skipped);
    if (target.empty()) target = StoredValue(statement);
    if (target == stored) return false;
    now = std::move(target);
    return true;
}

std::string_view ParameterName(std::string_view parameter) {
    std::size_t p = 0;
    auto blanks = [&] {
        while (p < parameter.size() && IsBlank(parameter[p])) ++p;
    };
    blanks();
    for (std::string_view mode : {"BYVAL", "BYREF", "OPTIONAL", "PARAMARRAY"}) {
        if (parameter.size() - p > mode.size() && UpperAscii(parameter.substr(p, mode.size())) == mode &&
            IsBlank(parameter[p + mode.size()])) {
            p += mode.size();
            blanks();
        }
    }
    if (Follows(parameter, p, "...")) p += 3;
    const std::size_t start = p;
    while (p < parameter.size()) {
        const std::size_t n = NameCharAt(parameter, p, ScriptLanguage::JavaScript);
        if (n == 0) break;
        p += n;
    }
    return parameter.substr(start, p - start);
}

std::vector<std::string> ParametersAsReadNow(const std::vector<std::string_view>& stored,
                                             std::vector<EarlierParameter>& earlier) {
    // The pieces an earlier version cut at every comma, joined again: each
    // comma stands where one stood, so a parameter read now begins where a
    // piece began. The ")" after them is where that version ended the list.
    std::string list = "(";
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (i) list += ',';
        starts.push_back(list.size());
        list.append(stored[i]);
    }
    list += ')';
    earlier.assign(stored.size(), EarlierParameter{});
    // Quotes read as JavaScript's: a VBScript list holds only double-quoted strings.
    const ListCuts cuts = CutList(list, 0, true);
    // Without its ")" the list was cut inside a parameter: the last is not whole.
    const bool whole = cuts.close != npos;
    const std::vector<ListParameter> now =
        ListParameters(list, 0, whole ? cuts.close : list.size(), cuts.commas, true);
    std::vector<std::string> values;
    for (std::size_t k = 0; k < now.size(); ++k) {
        const auto it = std::lower_bound(starts.begin(), starts.end(), now[k].begin);
        if (it != starts.end() && *it == now[k].begin) {
            const std::size_t i = static_cast<std::size_t>(it - starts.begin());
            earlier[i].of = static_cast<int>(k);
            earlier[i].exact = now[k].value == stored[i] && (whole || k + 1 < now.size());
        }
        values.push_back(now[k].value);
    }
    return values;
}

}  // namespace modFileAnalysis
