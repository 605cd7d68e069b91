#include "app/scanner/analysers/pageanalysers.h"

#include <algorithm>
#include <string_view>

#include "app/scanner/analysers/scriptcontext.h"
#include "app/scanner/analysers/stringroutines.h"
#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace modFileAnalysis {

namespace {
constexpr auto npos = std::string_view::npos;

// A damaged or crafted page can hold millions of broken markers; the first
// few of a file tell the user enough, and the log stays readable.
constexpr int kSkipsLoggedPerFile = 20;

void LogSkipped(const char* analyser, const std::string& path, const std::string& what) {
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

// Parameters of a declaration from its "(" at q.
void AddParameters(const std::string& l, size_t q, ProcedureElement& proc, const std::string& path) {
    size_t c = l.find(',', q + 1);
    if (c != std::string::npos) {
        size_t r = l.find(')', c);
        if (r == std::string::npos) {
            LogSkipped("CheckForProcedures", path,
                       "Parameter list of \"" + proc.name +
                           "\" has a comma but no \")\" after it; "
                           "its parameters are skipped");
            return;
        }
        std::string_view list = std::string_view(l).substr(q + 1, r - q - 1);
        size_t from = 0;
        while (true) {
            size_t comma = list.find(',', from);
            proc.params.push_back(StoredValue(list.substr(from, comma == npos ? npos : comma - from)));
            if (comma == npos) break;
            from = comma + 1;
        }
        return;
    }
    size_t r = l.find(')', q + 1);
    if (r == std::string::npos || r == q + 1) return;
    std::string one = StoredValue(std::string_view(l).substr(q + 1, r - q - 1));
    if (!one.empty()) proc.params.push_back(std::move(one));
}

}  // namespace

namespace {

// The declaration whose keyword stands at `k` of the joined line `l`: the
// name is the identifier after the keyword; a function's "(" follows it, a
// sub's "(" or the end of its statement. False when it is no declaration.
bool TakeDeclaration(const std::string& l, size_t k, const DeclarationMark& mark, ProcedureElement& proc,
                     const std::string& path) {
    const bool js = mark.language == ScriptLanguage::JavaScript;
    size_t p = k + (mark.isFunction ? 8 : 3);
    while (p < l.size() && l[p] == ' ') ++p;
    const size_t start = p;
    auto identChar = [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               (js && c == '$');
    };
    while (p < l.size() && identChar(l[p])) ++p;
    if (p == start || (l[start] >= '0' && l[start] <= '9')) return false;
    size_t q = p;
    while (q < l.size() && l[q] == ' ') ++q;
    const bool paren = q < l.size() && l[q] == '(';
    if (!paren) {
        // A sub without parentheses ends its statement after the name.
        if (mark.isFunction) return false;
        if (q < l.size() && l[q] != '\'' && l[q] != ':' && l.compare(q, 2, "%>") != 0) return false;
    }
    proc.name = StoredValue(std::string_view(l).substr(start, p - start));
    proc.isFunction = mark.isFunction;
    if (paren) AddParameters(l, q, proc, path);
    return true;
}

std::string_view ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return std::string_view(path).substr(dot + 1);
}

}  // namespace

std::vector<ProcedureElement> FindProcedures(const PageText& page, const std::string& path) {
    std::vector<ProcedureElement> out;
    // Past the last keyword followed by a blank nothing is declared.
    const std::string_view upper = page.UpperText();
    NextFinder keywords[] = {{upper, "FUNCTION "}, {upper, "SUB "}, {upper, "FUNCTION\t"}, {upper, "SUB\t"}};
    auto nextKeyword = [&](size_t from) {
        size_t next = npos;
        for (NextFinder& k : keywords) next = std::min(next, k.From(from));
        return next;
    };
    if (nextKeyword(0) == npos) return out;
    ScriptContext context(ExtensionOf(path), upper);
    std::vector<DeclarationMark> marks;
    const size_t count = page.LineCount();
    size_t joinedTo = 0;  // lines before it were joined to a declaration's line
    for (size_t i = 0; i < count; ++i) {
        const std::string_view up0 = page.UpperLine(i);
        if (nextKeyword(static_cast<size_t>(up0.data() - upper.data())) == npos) break;
        const std::string_view line0 = page.Line(i);
        marks.clear();
        context.ReadLine(line0, up0, marks);
        if (marks.empty() || i < joinedTo) continue;
        std::string l(line0);
        // Join continuation lines. A "_" on the last line has nothing to join.
        // What ShouldNextLineBeRead does to the whole line is done here to the
        // appended part only (the rest has lost its tabs already), so a long
        // chain of continued lines costs its length, not its square. The
        // joined lines are still read for the context, one by one.
        bool more = ShouldNextLineBeRead(l);
        size_t j = i;
        while (more && j + 1 < count) {
            const std::string_view next = page.Line(++j);
            for (char c : next)
                if (c != '\t') l += c;
            while (!l.empty() && l.back() == ' ') l.pop_back();
            more = !l.empty() && l.back() == '_';
            if (more) l.pop_back();
        }
        joinedTo = j + 1;
        // One function and one sub a line at most: the first of each that is
        // a declaration, the function first. The joined line has lost its
        // tabs, so a keyword's place in it moves back by the tabs before it.
        ProcedureElement function, sub;
        bool haveFunction = false, haveSub = false;
        for (const DeclarationMark& mark : marks) {
            bool& have = mark.isFunction ? haveFunction : haveSub;
            if (have) continue;
            size_t k = mark.pos;
            for (size_t t = 0; t < mark.pos; ++t)
                if (line0[t] == '\t') --k;
            have = TakeDeclaration(l, k, mark, mark.isFunction ? function : sub, path);
        }
        if (haveFunction) out.push_back(std::move(function));
        if (haveSub) out.push_back(std::move(sub));
    }
    return out;
}

std::vector<RedirectElement> FindRedirects(const PageText& page, const std::string& path) {
    std::vector<RedirectElement> out;
    constexpr std::string_view kMarker = "RESPONSE.REDIRECT";
    if (page.UpperText().find(kMarker) == npos) return out;
    for (size_t i = 0; i < page.LineCount(); ++i) {
        const std::string_view line = page.Line(i);
        const std::string_view up = page.UpperLine(i);
        NextFinder paren(line, "(\""), query(line, "?"), closing(line, "\")");
        for (size_t p = up.find(kMarker); p != npos; p = up.find(kMarker, p + kMarker.size())) {
            const size_t after = p + kMarker.size();
            std::string target, params;
            size_t o = paren.From(after);
            if (o != npos) {
                size_t e = query.From(o);
                if (e == npos) e = closing.From(o);
                if (e != npos) {
                    // Query: after the "?" up to, not including, the line's last character.
                    const size_t last = LastCharStart(line);
                    if (e < o + 2 || e + 1 > last) {
                        LogSkipped("CheckForRedirects", path,
                                   "Redirect on line " + std::to_string(i + 1) +
                                       " cannot be cut (nothing after its \"?\" or address); skipped");
                        continue;
                    }
                    target = StoredTarget(line.substr(o + 2, e - o - 2), false);
                    params = StoredQuery(line.substr(e + 1, last - (e + 1)));
                } else {
                    target = StoredTarget(line.substr(o + 2), true);
                }
            } else {
                target = StoredTarget(line.substr(after), false);
            }
            // "Response.Redirect(" with no address after it names no page.
            if (target.find_first_not_of("( \"')") == std::string::npos) {
                LogSkipped("CheckForRedirects", path,
                           "Redirect on line " + std::to_string(i + 1) + " names no address; skipped");
                continue;
            }
            out.push_back({std::move(target), std::move(params)});
        }
    }
    return out;
}

namespace {

// The loop shared by forms and links: every tag that begins with `marker`
// and closes on its line, handed to `take` as its text.
template <typename Take>
void ForEachTag(const PageText& page, std::string_view marker, Take take) {
    if (page.UpperText().find(marker) == npos) return;
    for (size_t i = 0; i < page.LineCount(); ++i) {
        const std::string_view line = page.Line(i);
        const std::string_view up = page.UpperLine(i);
        size_t from = 0;
        while (true) {
            size_t s = up.find(marker, from);
            if (s == npos) break;
            long n = ObtainEndOfTagPosition(line, static_cast<long>(s + 1));
            if (n <= 0) break;  // does not close on this line
            take(line.substr(s, static_cast<size_t>(n)));
            from = s + static_cast<size_t>(n);
        }
    }
}

}  // namespace

std::vector<PostElement> FindPosts(const PageText& page, const std::string&) {
    std::vector<PostElement> out;
    ForEachTag(page, "<FORM", [&](std::string_view tag) {
        std::string action = ObtainValueFromString(" ACTION=", tag);
        std::string name = ObtainValueFromString(" NAME=", tag);
        std::string id = ObtainValueFromString(" ID=", tag);
        std::string method = ObtainValueFromString(" METHOD=", tag);
        std::string query;
        SplitQuery(action, query);
        out.push_back({StoredValue(action), StoredValue(query), StoredValue(name), StoredValue(id),
                       StoredValue(method)});
    });
    return out;
}

std::vector<HRefElement> FindHRefs(const PageText& page, const std::string&) {
    std::vector<HRefElement> out;
    ForEachTag(page, "<A", [&](std::string_view tag) {
        std::string href = ObtainValueFromString(" HREF=", tag);
        std::string query;
        SplitQuery(href, query);
        if (href.empty() && query.empty()) return;
        long type = UpperAscii(href).find("JAVASCRIPT") != std::string::npos ? 1 : 0;
        out.push_back({StoredValue(href), StoredValue(query), type});
    });
    return out;
}

PageElements AnalysePageText(const PageText& page, const std::string& path) {
    PageElements el;
    el.numberOfLines = static_cast<long>(page.LineCount());
    el.includes = FindIncludeFiles(page, path);
    el.procedures = FindProcedures(page, path);
    el.redirects = FindRedirects(page, path);
    el.posts = FindPosts(page, path);
    el.hrefs = FindHRefs(page, path);
    return el;
}

}  // namespace modFileAnalysis
