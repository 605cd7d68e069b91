#include "platform/html/sanitize.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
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

// A link target: http, https, mailto or relative; "" when refused.
std::string LinkAddress(std::string_view raw) {
    std::string a = BrowserAddress(raw);
    const std::string scheme = SchemeOf(a);
    if (a.empty() || !(scheme.empty() || OneOf(scheme, {"http", "https", "mailto"}))) return {};
    return a;
}

// A picture source: http, https, relative, or an inline raster picture.
std::string PictureAddress(std::string_view raw) {
    std::string a = BrowserAddress(raw);
    const std::string scheme = SchemeOf(a);
    if (a.empty()) return {};
    if (scheme.empty() || scheme == "http" || scheme == "https") return a;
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
    if (tag == "a" && name == "href") return LinkAddress(raw);
    if (tag == "img") {
        if (name == "src") return PictureAddress(raw);
        if (name == "alt") return raw;
        if (name == "width" || name == "height")
            return AllDigits(v, 5) ||
                           (v.size() > 1 && v.back() == '%' && AllDigits(v.substr(0, v.size() - 1), 3))
                       ? v
                       : "";
        if (name == "border") return AllDigits(v, 3) ? v : "";
    }
    return {};
}

// ---- elements ------------------------------------------------------------------

enum class Kind {
    Keep,    // the element with its checked attributes
    Void,    // kept without an end tag (br, img); what the parser put inside follows it
    Line,    // its content as a line of its own (a div)
    Cell,    // its content followed by a space (a table cell)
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
    if (OneOf(tag, {"p", "div", "blockquote", "ul", "ol", "li", "b", "i", "u", "s", "strike", "strong", "em",
                    "sup", "sub", "font", "a"}))
        return Kind::Keep;
    if (tag == "br" || tag == "img") return Kind::Void;
    // Script, styles, and anything that holds, loads or asks for something
    // other than text, with all it holds.
    if (OneOf(tag,
              {"script",   "style",  "noscript", "noembed", "noframes", "template",  "title",   "head",
               "meta",     "link",   "base",     "iframe",  "frame",    "frameset",  "object",  "embed",
               "applet",   "param",  "svg",      "math",    "textarea", "select",    "option",  "optgroup",
               "datalist", "button", "input",    "keygen",  "audio",    "video",     "source",  "track",
               "canvas",   "map",    "area",     "xml",     "xmp",      "plaintext", "listing", "dialog",
               "portal",   "slot",   "hr"}))
        return Kind::Drop;
    if (tag == "td" || tag == "th") return Kind::Cell;
    if (OneOf(tag, {"h1",      "h2",         "h3",     "h4",       "h5",     "h6",      "pre",
                    "address", "center",     "dl",     "dt",       "dd",     "tr",      "caption",
                    "section", "article",    "header", "footer",   "nav",    "aside",   "main",
                    "figure",  "figcaption", "form",   "fieldset", "legend", "details", "summary"}))
        return Kind::Line;
    return Kind::Unwrap;
}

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
                out += f.close;
                if (f.kept) open_.pop_back();
                lists_ = f.outerLists;
                n = f.node->next;
                continue;
            }
            Frame f{n, {}, lists_, false};
            if (Enter(n, stack.size(), f) && n->children) {
                stack.push_back(std::move(f));
                n = n->children;
                continue;
            }
            out += f.close;
            if (f.kept) open_.pop_back();
            lists_ = f.outerLists;
            n = n->next;
        }
    }

private:
    struct Frame {
        xmlNode* node;
        std::string close;  // written once the content is
        int outerLists;     // the list count to restore
        bool kept;          // an entry of open_ to take off
    };
    std::vector<std::string> open_;  // the kept elements around the node being written
    int lists_ = 0;                  // lists open around it, inside the nearest block

    // Writes what goes before the node's content; false when its content
    // is not wanted (or it has none).
    bool Enter(xmlNode* n, size_t depth, Frame& f) {
        if (n->type == XML_TEXT_NODE) {
            if (n->content) AppendEscaped(out, C(n->content), false);
            return false;
        }
        if (n->type != XML_ELEMENT_NODE || !n->name) return false;  // comments, instructions
        const std::string tag = Lower(C(n->name));
        Kind kind = KindOf(tag);
        if (kind == Kind::Drop) return IsEmptyInBrowsers(tag);
        // Deep inside, tags give way to their text.
        if (depth >= kMaxDepth && (kind == Kind::Keep || kind == Kind::Line)) kind = Kind::Unwrap;
        // A list item outside a list is a line.
        if (tag == "li" && lists_ == 0 && kind == Kind::Keep) kind = Kind::Line;

        switch (kind) {
            case Kind::Keep:
            case Kind::Void: {
                std::string attrs;
                // A link needs its address, a picture its source.
                bool needed = tag != "a" && tag != "img";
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
                if (kind == Kind::Void) {
                    if (needed) out += '<' + tag + attrs + '>';
                    return true;  // see IsEmptyInBrowsers
                }
                // A link inside a link would end the outer one early.
                if (!needed || (tag == "a" && std::find(open_.begin(), open_.end(), "a") != open_.end()))
                    return true;
                out += '<' + tag + attrs + '>';
                f.close = "</" + tag + '>';
                f.kept = true;
                open_.push_back(tag);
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
            case Kind::Drop:
                break;
        }
        return false;
    }
};

}  // namespace

std::string SanitizeDescription(std::string_view markup) {
    // Plain text needs no parse: it cannot open or close anything.
    if (markup.find_first_of("<&") == std::string_view::npos) return std::string(markup);
    static const bool initialised = (xmlInitParser(), true);  // once, before threads parse
    (void)initialised;
    std::string wrapped = "<html><body>";
    wrapped.append(markup);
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
