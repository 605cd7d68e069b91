#pragma once
// The five page analysers: line-by-line pattern matchers over one decoded
// page file, read through its script context, so each element is read as
// the page's language means it. They give the element records as they will
// be stored (each text cut to 255 characters and stripped of blanks at both
// ends); the element writer puts them in the project database. A piece of a
// line that cannot be cut (a directive without "-->", a "?" at the end of a
// redirect's statement, a parameter list with a comma that does not close on
// its line) is skipped with a log entry.
//
// Procedures: a declaration's parameters are its own list, from its "(" to
// the matching ")", cut at the commas outside brackets, strings and template
// literals. Redirects: "Response.Redirect" in server code only, cut out of
// its statement, which ends at "%>", at a ":" or "'" outside a string, at
// the next statement or at the end of its (continued) line. Forms and links:
// a tag in HTML as written; a tag that a script string writes as the
// browser receives it, a value that the run time completes stored as its
// literal part (a link with none is left out).
#include <string>
#include <string_view>
#include <vector>

#include "app/scanner/analysers/textread.h"

namespace modFileAnalysis {

inline constexpr int kMaxValueChars = 255;

struct IncludeElement {
    std::string path;
    bool operator==(const IncludeElement&) const = default;
};

struct ProcedureElement {
    std::string name;
    bool isFunction = false;  // "Function", else "Sub"
    std::vector<std::string> params;
    bool operator==(const ProcedureElement&) const = default;
};

struct RedirectElement {
    std::string target, params;
    bool operator==(const RedirectElement&) const = default;
};

struct PostElement {
    std::string action, params, name, id, method;
    bool operator==(const PostElement&) const = default;
};

struct HRefElement {
    std::string href, params;
    long type = 0;  // 1 for a script link
    bool operator==(const HRefElement&) const = default;
};

// Everything found in one page.
struct PageElements {
    long numberOfLines = 0;
    std::vector<IncludeElement> includes;
    std::vector<ProcedureElement> procedures;
    std::vector<RedirectElement> redirects;
    std::vector<PostElement> posts;
    std::vector<HRefElement> hrefs;
};

// A value as it is stored: at most 255 characters, no blanks at either end.
std::string StoredValue(std::string_view value);

// `path` names the file in log entries; for procedures its extension also
// tells a script file (JS, VBS), which is code from its first line, from a
// page, whose code stands in server blocks and script elements.
std::vector<IncludeElement> FindIncludeFiles(const PageText& page, const std::string& path);
std::vector<ProcedureElement> FindProcedures(const PageText& page, const std::string& path);
std::vector<RedirectElement> FindRedirects(const PageText& page, const std::string& path);
std::vector<PostElement> FindPosts(const PageText& page, const std::string& path);
std::vector<HRefElement> FindHRefs(const PageText& page, const std::string& path);

// All five over one reading of the file.
PageElements AnalysePageText(const PageText& page, const std::string& path);

// Values of an earlier reading, as this one stores them, so a rescan pairs
// their rows. That reading cut a link's or form's value out of a tag's text
// as the script wrote it, so the value kept the script's quotes, escapes and
// the code after its string ("default.asp", \"mailto\:x\", "a.asp?id="&
// id & "", 'b.asp?id=' + id + ', set_datetime('+dt.valueOf()+'), \"mailto:'
// cut at the blank before "+ email", & DblQt("post") & where the string
// had ended before the value): read now, such a value is its literal part,
// the text the page holds before the run time writes on, as the browser
// receives it. True, with `now`, when they differ. Only earlier values are
// read so: the rows of a new scan are compared as stored, never read again
// (a value this reading stores may read otherwise: "\\server\share" reads
// as "\servershare", as a script string would take it).
// `ranOn`, when given, tells whether the value ran on into what the run time
// writes.
bool TagValueAsReadNow(std::string_view stored, std::string& now, bool* ranOn = nullptr);
// A link's target and query, read as the one value they were.
bool LinkAsReadNow(std::string_view href, std::string_view params, std::string& nowHref,
                   std::string& nowParams);
// A redirect's target an earlier reading cut out of the rest of its line
// ("a.asp" %>), or of the first ("...") on it (ID from "t.asp?id=" &
// Request("ID")). That reading lost what tells the statement, so a rescan
// takes the targets of both scans so, and both scans' values meet.
bool RedirectTargetAsReadNow(std::string_view stored, std::string& now);

// The target an earlier reading stored for a redirect whose call `rest`
// follows on its line: from the first ("...") in it, also past the
// statement, up to that string's "?" or closing quote; else all of it. ""
// where it stored none.
std::string EarlierRedirectTarget(std::string_view rest);
// The redirects of a page, and for each what an earlier reading stored for
// it. For a page read again: what it skips is not logged a second time.
std::vector<RedirectElement> FindRedirects(const PageText& page, const std::string& path,
                                           std::vector<std::string>& earlierTargets);

// The parameters of one procedure as an earlier reading stored them, in
// their order: it cut the text from the "(" to the first ")" after its first
// comma at every comma, so a one-line function's code became parameters
// ("url) { popupWin = window.open(url", "'new_page'") and a default's
// expression was cut in pieces. Read as the list is read now, to its own
// ")": gives the parameters, and for each stored one which of them it
// begins (-1: a piece of another, or past the list's end) and whether it is
// that parameter as stored now.
struct EarlierParameter {
    int of = -1;
    bool exact = false;
};
std::vector<std::string> ParametersAsReadNow(const std::vector<std::string_view>& stored,
                                             std::vector<EarlierParameter>& earlier);
// The name a parameter declares: its identifier after a passing mode (ByVal,
// ByRef, Optional, ParamArray) or a rest parameter's "..."; "" when none
// stands there (a destructuring pattern).
std::string_view ParameterName(std::string_view parameter);

}  // namespace modFileAnalysis
