#include "platform/html/sanitize.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace html {

namespace {

const char* C(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

constexpr int kParseOptions =
    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED;

// Deeper elements lose their tags (not their text): no description needs
// more, and every reader of the page would pay for it.
constexpr size_t kMaxDepth = 64;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool OneOf(const std::string& v, std::initializer_list<const char*> set) {
    for (const char* s : set)
        if (v == s) return true;
    return false;
}

bool AllDigits(std::string_view s, size_t maxLen) {
    return !s.empty() && s.size() <= maxLen &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\xC2':
                // A no-break space, as the editor writes it.
                if (i + 1 < text.size() && text[i + 1] == '\xA0') {
                    out += "&nbsp;";
                    ++i;
                } else {
                    out += c;
                }
                break;
            default:
                out += c;
        }
    }
}

// ---- addresses ---------------------------------------------------------------

// The address as a browser reads it: tabs and line breaks anywhere are
// dropped, controls and spaces at either end trimmed.
std::string BrowserAddress(std::string_view raw) {
    std::string s;
    for (char c : raw)
        if (c != '\t' && c != '\n' && c != '\r') s += c;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    size_t b = 0;
    while (b < s.size() && blank(s[b])) ++b;
    return s.substr(b);
}

// The address's scheme in lower case, "" for a relative address.
std::string SchemeOf(const std::string& address) {
    if (address.empty() || !IsAlpha(address[0])) return {};
    for (size_t i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') return Lower(address.substr(0, i));
        if (!(IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return {};
    }
    return {};
}

// An address without a scheme that still names another host: "//host/x"
// (a browser reads it with the page's scheme), "\\host\x" (a network share to
// a word processor) and their mixes ("/\host", "\/host"), as browsers read a
// backslash as a slash.
bool IsNetworkPath(const std::string& address) {
    const auto slash = [](char c) { return c == '/' || c == '\\'; };
    return address.size() >= 2 && slash(address[0]) && slash(address[1]);
}

// A link target: http, https, mailto or relative; "" when refused.
std::string LinkAddress(std::string_view raw) {
    std::string a = BrowserAddress(raw);
    const std::string scheme = SchemeOf(a);
    if (a.empty() || !(scheme.empty() || OneOf(scheme, {"http", "https", "mailto"}))) return {};
    if (scheme.empty() && IsNetworkPath(a)) return {};
    return a;
}

// A picture source: http, https, relative, an inline raster picture, or a
// file: address (what the editor keeps of a picture pasted from a page on
// this computer), which every output reads by the site's rule or refuses.
std::string PictureAddress(std::string_view raw) {
    std::string a = BrowserAddress(raw);
    const std::string scheme = SchemeOf(a);
    if (a.empty()) return {};
    if (scheme.empty()) return IsNetworkPath(a) ? std::string() : a;
    if (scheme == "http" || scheme == "https" || scheme == "file") return a;
    if (scheme == "data") {
        const std::string type = Lower(a.substr(5, a.find_first_of(";,", 5) - 5));
        if (OneOf(type, {"image/png", "image/gif", "image/jpeg", "image/jpg", "image/bmp", "image/webp"}))
            return a;
    }
    return {};
}

// ---- attribute values ----------------------------------------------------------

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return std::string(s.substr(b, e - b));
}

// "12", "12.5px", "2em", "10%": a length that cannot reach outside its box.
bool IsLength(const std::string& v) {
    size_t i = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i == 0 || i > 5) return false;
    if (i < v.size() && v[i] == '.') {
        const size_t f = ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        if (i == f || i - f > 3) return false;
    }
    return OneOf(Lower(v.substr(i)), {"", "px", "pt", "em", "ex", "%", "cm", "mm", "in", "pc"});
}

// Declarations of indent and alignment only, each rebuilt from its checked
// parts: no url(), no expression(), no positioning.
std::string StyleValue(std::string_view raw) {
    std::string out;
    size_t start = 0;
    while (start <= raw.size()) {
        size_t end = raw.find(';', start);
        if (end == std::string_view::npos) end = raw.size();
        const std::string_view decl = raw.substr(start, end - start);
        start = end + 1;
        const size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string prop = Lower(Trim(decl.substr(0, colon)));
        const std::string value = Trim(decl.substr(colon + 1));
        bool keep = false;
        if (OneOf(prop, {"margin-left", "margin-right", "padding-left"}))
            keep = IsLength(value);
        else if (prop == "text-align")
            keep = OneOf(Lower(value), {"left", "right", "center", "justify"});
        if (!keep) continue;
        if (!out.empty()) out += ';';
        out += prop + ':' + value;
    }
    return out;
}

bool IsFontSize(const std::string& v) {
    const size_t d = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
    return v.size() == d + 1 && v[d] >= '1' && v[d] <= '7';
}

bool IsColour(const std::string& v) {
    if (!v.empty() && v[0] == '#')
        return (v.size() == 4 || v.size() == 7) && std::all_of(v.begin() + 1, v.end(), IsHex);
    return !v.empty() && v.size() <= 20 && std::all_of(v.begin(), v.end(), IsAlpha);
}

// A font name list: letters, digits, spaces, commas, hyphens, quotes.
bool IsFontFace(const std::string& v) {
    return !v.empty() && v.size() <= 200 && std::all_of(v.begin(), v.end(), [](char c) {
        return IsAlpha(c) || (c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '-' || c == '_' ||
               c == '\'' || static_cast<unsigned char>(c) >= 0x80;
    });
}

// A width or height in pixels ("120") or in percent ("50%").
bool IsWidth(const std::string& v) {
    return AllDigits(v, 5) || (v.size() > 1 && v.back() == '%' && AllDigits(v.substr(0, v.size() - 1), 3));
}

bool IsTablePart(const std::string& tag) {
    return OneOf(tag, {"table", "thead", "tbody", "tfoot", "tr", "td", "th"});
}

// The kept value of an attribute of a kept element; "" drops it.
std::string AttributeValue(const std::string& tag, const std::string& name, const std::string& raw) {
    const std::string v = Trim(raw);
    const std::string lv = Lower(v);
    if (name == "align" && OneOf(tag, {"p", "div"}))
        return OneOf(lv, {"left", "center", "right", "justify"}) ? lv : "";
    if (name == "style" && OneOf(tag, {"p", "div", "blockquote"})) return StyleValue(raw);
    if (name == "dir" && tag == "blockquote") return OneOf(lv, {"ltr", "rtl"}) ? lv : "";
    if (tag == "ol") {
        if (name == "type") return OneOf(v, {"1", "a", "A", "i", "I"}) ? v : "";
        if (name == "start") return AllDigits(v, 6) ? v : "";
    }
    if (tag == "ul" && name == "type") return OneOf(lv, {"disc", "circle", "square"}) ? lv : "";
    if (tag == "font") {
        if (name == "face") return IsFontFace(v) ? v : "";
        if (name == "size") return IsFontSize(v) ? v : "";
        if (name == "color") return IsColour(v) ? v : "";
    }
    if (IsTablePart(tag)) {
        // Cells at most as wide as a browser spans them, rows as tall.
        if (name == "colspan" && (tag == "td" || tag == "th"))
            return AllDigits(v, 4) && std::stoi(v) >= 1 && std::stoi(v) <= 1000 ? v : "";
        if (name == "rowspan" && (tag == "td" || tag == "th"))
            return AllDigits(v, 5) && std::stoi(v) <= 65534 ? v : "";
        if (name == "align")
            return OneOf(lv, {"left", "center", "right"}) || (tag != "table" && lv == "justify") ? lv : "";
        if (name == "valign" && tag != "table")
            return OneOf(lv, {"top", "middle", "bottom", "baseline"}) ? lv : "";
        if (name == "width" && OneOf(tag, {"table", "td", "th"})) return IsWidth(v) ? v : "";
        if (OneOf(name, {"border", "cellpadding", "cellspacing"}) && tag == "table")
            return AllDigits(v, 3) ? v : "";
        return {};
    }
    if (tag == "a" && name == "href") return LinkAddress(raw);
    if (tag == "img") {
        if (name == "src") return PictureAddress(raw);
        if (name == "alt") return raw;
        if (name == "width" || name == "height") return IsWidth(v) ? v : "";
        if (name == "border") return AllDigits(v, 3) ? v : "";
    }
    return {};
}

// ---- elements ------------------------------------------------------------------

enum class Kind {
    Keep,    // the element with its checked attributes
    Void,    // kept without an end tag (br, img); what the parser put inside follows it
    Table,   // a part of a table: kept where it stands in a kept table's structure
    Line,    // its content as a line of its own (a div)
    Cell,    // its content followed by a space (a table cell outside a table)
    Unwrap,  // its content only
    Drop,    // nothing at all
};

// Elements a browser reads as empty but the parser may not know as such:
// what the parser put inside them followed them in the text, so it is
// written like any other content.
bool IsEmptyInBrowsers(const std::string& tag) {
    return OneOf(tag, {"embed", "source", "track", "keygen", "param", "area", "input", "hr", "meta", "link",
                       "base", "wbr", "col", "frame"});
}

Kind KindOf(const std::string& tag) {
    static const std::unordered_map<std::string, Kind> kinds = [] {
        std::unordered_map<std::string, Kind> k;
        for (const char* t : {"p", "div", "blockquote", "ul", "ol", "li", "b", "i", "u", "s", "strike",
                              "strong", "em", "sup", "sub", "font", "a"})
            k[t] = Kind::Keep;
        k["br"] = k["img"] = Kind::Void;
        for (const char* t : {"table", "thead", "tbody", "tfoot", "tr", "td", "th"}) k[t] = Kind::Table;
        // Script, styles, and anything that holds, loads or asks for something
        // other than text, with all it holds.
        for (const char* t :
             {"script",   "style",  "noscript", "noembed", "noframes", "template",  "title",   "head",
              "meta",     "link",   "base",     "iframe",  "frame",    "frameset",  "object",  "embed",
              "applet",   "param",  "svg",      "math",    "textarea", "select",    "option",  "optgroup",
              "datalist", "button", "input",    "keygen",  "audio",    "video",     "source",  "track",
              "canvas",   "map",    "area",     "xml",     "xmp",      "plaintext", "listing", "dialog",
              "portal",   "slot",   "hr",       "colgroup"})
            k[t] = Kind::Drop;
        for (const char* t :
             {"h1",    "h2",   "h3",     "h4",         "h5",      "h6",       "pre",    "address", "center",
              "dl",    "dt",   "dd",     "caption",    "section", "article",  "header", "footer",  "nav",
              "aside", "main", "figure", "figcaption", "form",    "fieldset", "legend", "details", "summary"})
            k[t] = Kind::Line;
        return k;
    }();
    const auto it = kinds.find(tag);
    return it == kinds.end() ? Kind::Unwrap : it->second;
}

// Where in a kept table's structure the writer stands: a browser moves
// anything but the expected parts out of a table, so only they stand there.
enum class Place {
    Flow,     // ordinary content (a cell's too)
    Table,    // directly in a table: row groups or rows
    Section,  // in a row group: rows
    Row,      // in a row: cells
};

// Writes the kept part of a node list. The walk keeps its own stack, so
// however deep the markup nests, no call nests with it.
class Writer {
public:
    std::string out;

    // `first` and the siblings after it.
    void Write(xmlNode* first) {
        std::vector<Frame> stack;
        xmlNode* n = first;
        while (n || !stack.empty()) {
            if (!n) {
                const Frame f = stack.back();
                stack.pop_back();
                Leave(f);
                n = f.node->next;
                continue;
            }
            Frame f{n, {}, lists_, place_, false};
            if (Enter(n, stack.size(), f) && n->children) {
                stack.push_back(std::move(f));
                n = n->children;
                continue;
            }
            Leave(f);
            n = n->next;
        }
    }

private:
    struct Frame {
        xmlNode* node;
        std::string close;  // written once the content is
        int outerLists;     // the list count to restore
        Place outerPlace;   // the place to restore
        bool kept;          // an entry of open_ to take off
    };
    std::vector<std::string> open_;  // the kept elements around the node being written
    int lists_ = 0;                  // lists open around it, inside the nearest block
    Place place_ = Place::Flow;

    void Leave(const Frame& f) {
        out += f.close;
        if (f.kept) open_.pop_back();
        lists_ = f.outerLists;
        place_ = f.outerPlace;
    }

    // Whether the node is the part a table's structure expects here.
    bool FitsPlace(const xmlNode* n) const {
        if (n->type != XML_ELEMENT_NODE || !n->name) return false;
        const std::string tag = Lower(C(n->name));
        switch (place_) {
            case Place::Table:
                return OneOf(tag, {"thead", "tbody", "tfoot", "tr"});
            case Place::Section:
                return tag == "tr";
            case Place::Row:
                return tag == "td" || tag == "th";
            case Place::Flow:
                break;
        }
        return true;
    }

    // Whether anything of the node would be written.
    static bool Shows(const xmlNode* n) {
        if (n->type == XML_TEXT_NODE) {
            for (const xmlChar* c = n->content; c && *c; ++c)
                if (!IsBlank(static_cast<char>(*c))) return true;
            return false;
        }
        if (n->type != XML_ELEMENT_NODE || !n->name) return false;
        const std::string tag = Lower(C(n->name));
        return KindOf(tag) != Kind::Drop || (IsEmptyInBrowsers(tag) && n->children);
    }

    // Writes what goes before the node's content; false when its content
    // is not wanted (or it has none).
    bool Enter(xmlNode* n, size_t depth, Frame& f) {
        if (place_ == Place::Flow || FitsPlace(n)) return EnterNode(n, depth, f);
        // What a parser left between a table's rows or cells gets a cell
        // (and a row) of its own; blanks and what writes nothing go.
        if (!Shows(n)) return false;
        const bool row = place_ == Place::Row;
        out += row ? "<td>" : "<tr><td>";
        place_ = Place::Flow;
        lists_ = 0;
        const bool inside = EnterNode(n, depth, f);
        f.close += row ? "</td>" : "</td></tr>";
        return inside;
    }

    // The checked attributes of a kept element, as written; `needed` tells
    // whether a link got its address and a picture its source.
    static std::string Attributes(xmlNode* n, const std::string& tag, bool& needed) {
        std::string attrs;
        needed = tag != "a" && tag != "img";
        for (xmlAttr* a = n->properties; a; a = a->next) {
            if (!a->name) continue;
            const std::string name = Lower(C(a->name));
            xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
            const std::string value = AttributeValue(tag, name, raw ? C(raw) : "");
            if (raw) xmlFree(raw);
            if (value.empty() || attrs.find(" " + name + "=\"") != std::string::npos) continue;
            if ((tag == "a" && name == "href") || (tag == "img" && name == "src")) needed = true;
            attrs += ' ' + name + "=\"";
            AppendEscaped(attrs, value, true);
            attrs += '"';
        }
        return attrs;
    }

    void Open(const std::string& tag, const std::string& attrs, Frame& f) {
        out += '<' + tag + attrs + '>';
        f.close = "</" + tag + '>';
        f.kept = true;
        open_.push_back(tag);
    }

    // A table part: kept where the structure expects it; elsewhere what it
    // was before tables were kept (a row a line, a cell its text).
    bool EnterTablePart(xmlNode* n, const std::string& tag, size_t depth, Frame& f) {
        bool needed = true;
        if (tag == "table") {
            // A table deep inside gives way to its text, all of it at once.
            if (depth + 3 >= kMaxDepth) return true;
            Open(tag, Attributes(n, tag, needed), f);
            place_ = Place::Table;
            lists_ = 0;
            return true;
        }
        if (place_ == Place::Flow) {
            if (tag == "tr") {
                out += "<div>";
                f.close = "</div>";
                f.kept = true;
                open_.push_back("div");
                lists_ = 0;
            } else if (tag == "td" || tag == "th") {
                f.close = " ";
            }
            return true;
        }
        Open(tag, Attributes(n, tag, needed), f);
        place_ = tag == "tr" ? Place::Row : (tag == "td" || tag == "th") ? Place::Flow : Place::Section;
        lists_ = 0;
        return true;
    }

    bool EnterNode(xmlNode* n, size_t depth, Frame& f) {
        if (n->type == XML_TEXT_NODE) {
            if (n->content) AppendEscaped(out, C(n->content), false);
            return false;
        }
        if (n->type != XML_ELEMENT_NODE || !n->name) return false;  // comments, instructions
        const std::string tag = Lower(C(n->name));
        Kind kind = KindOf(tag);
        if (kind == Kind::Drop) return IsEmptyInBrowsers(tag);
        if (kind == Kind::Table) return EnterTablePart(n, tag, depth, f);
        // Deep inside, tags give way to their text.
        if (depth >= kMaxDepth && (kind == Kind::Keep || kind == Kind::Line)) kind = Kind::Unwrap;
        // A list item outside a list is a line.
        if (tag == "li" && lists_ == 0 && kind == Kind::Keep) kind = Kind::Line;

        switch (kind) {
            case Kind::Keep:
            case Kind::Void: {
                // A link needs its address, a picture its source.
                bool needed = true;
                const std::string attrs = Attributes(n, tag, needed);
                if (kind == Kind::Void) {
                    if (needed) out += '<' + tag + attrs + '>';
                    return true;  // see IsEmptyInBrowsers
                }
                // A link inside a link would end the outer one early.
                if (!needed || (tag == "a" && std::find(open_.begin(), open_.end(), "a") != open_.end()))
                    return true;
                Open(tag, attrs, f);
                if (tag == "ul" || tag == "ol")
                    ++lists_;
                else if (tag != "li")
                    lists_ = 0;  // a list item inside a paragraph is no item of the list around it
                return true;
            }
            case Kind::Line:
                out += tag == "center" ? "<div align=\"center\">" : "<div>";
                f.close = "</div>";
                f.kept = true;
                open_.push_back("div");
                lists_ = 0;
                return true;
            case Kind::Cell:
                f.close = " ";
                return true;
            case Kind::Unwrap:
                return true;
            case Kind::Table:
            case Kind::Drop:
                break;
        }
        return false;
    }
};

// ---- bounds --------------------------------------------------------------------

bool IsNameChar(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

// What the bounds need to know of a tag, looked up once per tag.
enum TagTraits : unsigned {
    kVoid = 1,           // never holds anything
    kClosesItsKind = 2,  // closed by the next of its kind: does not nest into it
    kRawText = 4,        // script and style: their content is no markup to the parser
};

unsigned TraitsOf(const std::string& tag) {
    static const std::unordered_map<std::string, unsigned> traits = [] {
        std::unordered_map<std::string, unsigned> t;
        for (const char* v : {"br", "img", "embed", "source", "track", "keygen", "param", "area", "input",
                              "hr", "meta", "link", "base", "wbr", "col", "frame"})
            t[v] = kVoid;
        for (const char* c : {"p", "li", "dt", "dd", "tr", "td", "th", "option", "thead", "tbody", "tfoot"})
            t[c] = kClosesItsKind;
        t["script"] = t["style"] = kRawText;
        return t;
    }();
    const auto it = traits.find(tag);
    return it == traits.end() ? 0u : it->second;
}

// The markup as the parser will get it: every tag rewritten from what a
// browser reads in it (its name and at most kMaxAttributesPerElement
// attributes of plain names, each value quoted), comments, doctypes and
// instructions left out (the writer drops them anyway), script and style
// with their content left out, a "<" that opens no tag written as "&lt;",
// NUL characters dropped, and the bounds on size, tags and nesting kept. One
// pass, linear in the text: what the parser then reads costs no more than
// its size.
class Bounder {
public:
    Bounder(std::string_view in, FilterCuts& cuts) : in_(in), cuts_(cuts), b_(cuts.bounds) {}

    std::string Run() {
        if (in_.size() > b_.bytes) {
            size_t cut = b_.bytes;
            while (cut > 0 && (static_cast<unsigned char>(in_[cut]) & 0xC0) == 0x80)
                --cut;  // whole characters
            cuts_.bytes = in_.size() - cut;
            in_ = in_.substr(0, cut);
        }
        out_.reserve(in_.size() + 16);
        while (i_ < in_.size()) {
            const size_t lt = in_.find('<', i_);
            AppendText(in_.substr(i_, (lt == std::string_view::npos ? in_.size() : lt) - i_));
            i_ = lt == std::string_view::npos ? in_.size() : lt;
            if (i_ < in_.size()) Markup();
            // Rewritten tags and escaped brackets may be longer than what
            // they stand for: the bound holds for what the parser reads.
            if (out_.size() > b_.bytes) {
                size_t keep = b_.bytes;
                while (keep > 0 && (static_cast<unsigned char>(out_[keep]) & 0xC0) == 0x80) --keep;
                cuts_.bytes += out_.size() - keep + (in_.size() - i_);
                out_.resize(keep);
                break;
            }
        }
        return std::move(out_);
    }

private:
    std::string_view in_;
    FilterCuts& cuts_;
    const FilterBounds b_;
    std::string out_;
    size_t i_ = 0;
    long tags_ = 0;
    std::vector<std::string> open_;  // the start tags a parser would hold open
    std::map<std::string, long>
        droppedStarts_;  // start tags left out for their depth, by name, to match their ends

    char At(size_t i) const { return i < in_.size() ? in_[i] : '\0'; }

    void AppendText(std::string_view text) {
        for (char c : text)
            if (c != '\0') out_ += c;
    }

    // Skips to just after the next ">" (or to the end).
    void SkipPast(char c) {
        const size_t end = in_.find(c, i_);
        i_ = end == std::string_view::npos ? in_.size() : end + 1;
    }

    // At a "<".
    void Markup() {
        const char next = At(i_ + 1);
        if (in_.compare(i_, 4, "<!--") == 0) {
            // As a browser ends a comment: "<!-->" and "<!--->" are whole,
            // one without its end runs to the end of the text.
            size_t from = i_ + 4;
            if (At(from) == '>') {
                i_ = from + 1;
                return;
            }
            if (At(from) == '-' && At(from + 1) == '>') {
                i_ = from + 2;
                return;
            }
            const size_t end = in_.find("-->", from);
            i_ = end == std::string_view::npos ? in_.size() : end + 3;
            return;
        }
        if (next == '!' || next == '?') {
            SkipPast('>');
            return;
        }
        if (next == '/') {
            if (IsAlpha(At(i_ + 2))) {
                EndTag();
            } else {
                SkipPast('>');  // "</>" and "</3": nothing
            }
            return;
        }
        if (IsAlpha(next)) {
            StartTag();
            return;
        }
        out_ += "&lt;";
        ++i_;
    }

    // The tag's name from i_ (after "<" or "</"), as written.
    std::string Name() {
        const size_t from = i_;
        while (i_ < in_.size() && !IsBlank(in_[i_]) && in_[i_] != '/' && in_[i_] != '>') ++i_;
        std::string name;
        for (char c : in_.substr(from, i_ - from))
            if (c != '\0') name += c;
        return name;
    }

    struct Attribute {
        std::string name, lower, value;
        bool hasValue = false;
    };

    // The attributes up to the tag's ">", as a browser reads them; false
    // when the text ends first (a browser then drops the tag).
    bool Attributes(std::vector<Attribute>* attrs, bool& selfClosing) {
        selfClosing = false;
        while (i_ < in_.size()) {
            const char c = in_[i_];
            if (IsBlank(c)) {
                ++i_;
                continue;
            }
            if (c == '>') {
                ++i_;
                return true;
            }
            if (c == '/') {
                ++i_;
                selfClosing = At(i_) == '>';
                continue;
            }
            selfClosing = false;
            Attribute a;
            const size_t from = i_++;  // a name may start with "="
            while (i_ < in_.size() && !IsBlank(in_[i_]) && in_[i_] != '/' && in_[i_] != '>' && in_[i_] != '=')
                ++i_;
            a.name.assign(in_.substr(from, i_ - from));
            size_t j = i_;
            while (j < in_.size() && IsBlank(in_[j])) ++j;
            if (At(j) == '=') {
                i_ = j + 1;
                while (i_ < in_.size() && IsBlank(in_[i_])) ++i_;
                a.hasValue = true;
                const char q = At(i_);
                if (q == '"' || q == '\'') {
                    const size_t end = in_.find(q, i_ + 1);
                    if (end == std::string_view::npos) {
                        i_ = in_.size();
                        return false;
                    }
                    a.value.assign(in_.substr(i_ + 1, end - i_ - 1));
                    i_ = end + 1;
                } else {
                    const size_t vfrom = i_;
                    while (i_ < in_.size() && !IsBlank(in_[i_]) && in_[i_] != '>') ++i_;
                    a.value.assign(in_.substr(vfrom, i_ - vfrom));
                }
            }
            if (!attrs) continue;
            // Only plain names reach the parser (the writer keeps no other),
            // each once, as a browser keeps the first.
            const bool plain = !a.name.empty() && std::all_of(a.name.begin(), a.name.end(), IsNameChar);
            if (!plain) continue;
            if (static_cast<long>(attrs->size()) >= b_.attributes) {
                ++cuts_.attributes;
                continue;
            }
            a.lower = Lower(a.name);
            if (std::any_of(attrs->begin(), attrs->end(),
                            [&](const Attribute& b) { return b.lower == a.lower; }))
                continue;
            attrs->push_back(std::move(a));
        }
        return false;
    }

    void WriteTag(const std::string& name, const std::vector<Attribute>& attrs, bool selfClosing) {
        out_ += '<';
        out_ += name;
        for (const Attribute& a : attrs) {
            out_ += ' ';
            out_ += a.name;
            if (!a.hasValue) continue;
            out_ += "=\"";
            for (char c : a.value) {
                if (c == '"')
                    out_ += "&quot;";
                else if (c != '\0')
                    out_ += c;
            }
            out_ += '"';
        }
        out_ += selfClosing ? "/>" : ">";
    }

    void StartTag() {
        ++i_;
        const std::string name = Name();
        const std::string tag = Lower(name);
        std::vector<Attribute> attrs;
        bool selfClosing = false;
        if (!Attributes(&attrs, selfClosing)) return;
        const unsigned traits = TraitsOf(tag);
        if (traits & kRawText) {
            // Their content is no markup to the parser, and nothing of it is
            // kept: it goes with them, up to the first end tag in it.
            size_t end = i_;
            while ((end = in_.find("</", end)) != std::string_view::npos && !IsAlpha(At(end + 2))) end += 2;
            i_ = end == std::string_view::npos ? in_.size() : end;
            return;
        }
        if (!std::all_of(name.begin(), name.end(), IsNameChar)) return;  // no element the writer keeps
        if (tags_ >= b_.tags) {
            ++cuts_.tags;
            return;
        }
        if (!(traits & kVoid) && !selfClosing) {
            if ((traits & kClosesItsKind) && !open_.empty() && open_.back() == tag) open_.pop_back();
            if (static_cast<long>(open_.size()) >= b_.nesting) {
                ++cuts_.nesting;
                ++droppedStarts_[tag];
                return;
            }
            open_.push_back(tag);
        }
        ++tags_;
        WriteTag(name, attrs, selfClosing);
    }

    void EndTag() {
        i_ += 2;
        const std::string name = Name();
        bool selfClosing = false;
        if (!Attributes(nullptr, selfClosing)) return;
        if (!std::all_of(name.begin(), name.end(), IsNameChar)) return;
        const std::string tag = Lower(name);
        // The end of a start tag left out for its depth goes with it (the
        // deepest ones close first).
        const auto dropped = droppedStarts_.find(tag);
        if (dropped != droppedStarts_.end()) {
            if (--dropped->second == 0) droppedStarts_.erase(dropped);
            return;
        }
        if (tags_ >= b_.tags) {
            ++cuts_.tags;
            return;
        }
        const auto it = std::find(open_.rbegin(), open_.rend(), tag);
        if (it != open_.rend()) open_.erase(std::next(it).base(), open_.end());
        ++tags_;
        out_ += "</" + name + '>';
    }
};

// ---- long words ------------------------------------------------------------------

// The code point at text[i] (UTF-8) and its length in bytes; a stray byte is
// one code point of its own.
char32_t CodePointAt(std::string_view text, size_t i, size_t& length) {
    const auto b = static_cast<unsigned char>(text[i]);
    length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    if (i + length > text.size()) length = 1;
    if (length == 1) return b;
    char32_t cp = b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            length = 1;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

// Whether a code point joins the one before it into what a reader sees as
// one character: combining marks of the common scripts, the joiners,
// variation selectors, skin tones and emoji tags. A break in front of one
// would tear it from its letter.
bool JoinsThePrevious(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F},
        {0x0670, 0x0670}, {0x06D6, 0x06ED},   {0x0900, 0x0903},   {0x093A, 0x094F},   {0x0951, 0x0957},
        {0x0962, 0x0963}, {0x0981, 0x0983},   {0x09BC, 0x09D7},   {0x0A01, 0x0A03},   {0x0A3C, 0x0A51},
        {0x0A81, 0x0A83}, {0x0ABC, 0x0ACD},   {0x0B01, 0x0B03},   {0x0B3C, 0x0B57},   {0x0B82, 0x0B82},
        {0x0BBE, 0x0BCD}, {0x0C00, 0x0C04},   {0x0C3C, 0x0C56},   {0x0C81, 0x0C83},   {0x0CBC, 0x0CD6},
        {0x0D00, 0x0D03}, {0x0D3B, 0x0D57},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
        {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECE},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
        {0x200C, 0x200D}, {0x20D0, 0x20FF},   {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},
        {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
    };
    for (const auto& [from, to] : kRanges)
        if (c >= from && c <= to) return true;
    return false;
}

// The tags after which a browser starts a new line: the run ends there.
bool EndsALine(std::string_view tag) {
    size_t b = tag.size() > 1 && tag[1] == '/' ? 2 : 1, e = b;
    while (e < tag.size() && IsAlpha(tag[e])) ++e;
    const std::string name = Lower(tag.substr(b, e - b));
    return IsTablePart(name) || OneOf(name, {"p", "div", "blockquote", "ul", "ol", "li", "br"});
}

}  // namespace

std::string BreakLongWords(std::string_view filtered, std::size_t interval, bool bKerning) {
    if (interval == 0 || filtered.size() <= interval) return std::string(filtered);
    const std::string_view open = bKerning ? kLongRunOpen : kLongRunUnkernedOpen;
    std::string out;
    out.reserve(filtered.size() + 64);
    size_t run = 0;            // characters since the last blank or line
    bool inside = false;       // inside `open`
    bool afterJoiner = false;  // the last character was a zero-width joiner
    const auto close = [&] {
        if (inside) out += kLongRunClose;
        inside = false;
    };
    size_t i = 0;
    while (i < filtered.size()) {
        const char c = filtered[i];
        if (c == '<') {
            // The filter writes every "<" of text as "&lt;", and every ">"
            // of an attribute as "&gt;": a tag ends at the first ">".
            const size_t next = std::min(filtered.find('>', i), filtered.size() - 1) + 1;
            const std::string_view tag = filtered.substr(i, next - i);
            close();  // the span holds text only, so every element stays whole
            if (EndsALine(tag)) run = 0;
            out.append(tag);
            i = next;
            continue;
        }
        if (IsBlank(c)) {
            close();
            run = 0;
            afterJoiner = false;
            out += c;
            ++i;
            continue;
        }
        size_t length = 1;
        char32_t cp = 0;
        if (c == '&') {
            const size_t semi = filtered.find(';', i);
            length = semi != std::string_view::npos && semi - i <= 10 ? semi - i + 1 : 1;
        } else {
            cp = CodePointAt(filtered, i, length);
        }
        if (cp == 0x200B) {
            close();
            run = 0;
        } else {
            if (!inside && run >= interval &&
                ((!afterJoiner && !JoinsThePrevious(cp)) || run >= 2 * interval)) {
                out += kWordBreak;
                out += open;
                inside = true;
            }
            ++run;
        }
        out.append(filtered.substr(i, length));
        afterJoiner = cp == 0x200D;
        i += length;
    }
    close();
    return out;
}

std::string FilterCuts::Describe() const {
    std::string s;
    auto add = [&](unsigned long long n, const std::string& what) {
        if (n == 0) return;
        if (!s.empty()) s += ", ";
        s += std::to_string(n) + " " + what;
    };
    add(bytes, "bytes beyond " + std::to_string(bounds.bytes));
    add(static_cast<unsigned long long>(attributes),
        "attributes beyond " + std::to_string(bounds.attributes) + " on one element");
    add(static_cast<unsigned long long>(tags), "tags beyond " + std::to_string(bounds.tags));
    add(static_cast<unsigned long long>(nesting),
        "start tags deeper than " + std::to_string(bounds.nesting) + " levels");
    return s;
}

std::string SanitizeDescription(std::string_view markup, FilterCuts* cuts, const FilterBounds& bounds) {
    FilterCuts own;
    FilterCuts& cut = cuts ? *cuts : own;
    cut = FilterCuts{};
    cut.bounds = bounds;
    std::string bounded = Bounder(markup, cut).Run();
    // Plain text needs no parse: it cannot open or close anything.
    if (bounded.find_first_of("<&") == std::string::npos) return bounded;
    static const bool initialised = (xmlInitParser(), true);  // once, before threads parse
    (void)initialised;
    std::string wrapped = "<html><body>";
    wrapped.append(bounded);
    wrapped += "</body></html>";
    xmlDoc* doc =
        htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8", kParseOptions);
    if (!doc) return {};
    Writer w;
    // The body's content, and whatever the parser put after it (text or
    // markup after a stray end tag of the body).
    xmlNode* root = xmlDocGetRootElement(doc);
    for (xmlNode* c = root ? root->children : nullptr; c; c = c->next) {
        const bool element = c->type == XML_ELEMENT_NODE && c->name;
        if (element && Lower(C(c->name)) == "body") {
            w.Write(c->children);
        } else if (!(element && Lower(C(c->name)) == "head")) {
            xmlNode* next = c->next;  // this node alone, not its siblings
            c->next = nullptr;
            w.Write(c);
            c->next = next;
        }
    }
    xmlFreeDoc(doc);
    return w.out;
}

}  // namespace html
