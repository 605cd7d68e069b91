// HTML fragments (the descriptions users write) into document blocks.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/word/wordxml.h"

namespace word::detail {

namespace {

// Character formatting inherited down the tree.
struct Format {
    // Run copies these fields into a RunFormat. A size of 0 and an empty colour or family are what
    // an element leaves when it sets none of them, because the callers only assign sizes above 0
    // and non-empty strings.
    bool bold = false, italic = false, underline = false, strike = false;
    RunFormat::Vertical vertical = RunFormat::Vertical::Baseline;
    double size = 0;
    std::string color, family;
};

// Paragraph formatting inherited by the blocks inside a block.
struct BlockFormat {
    const char* align = nullptr;  // w:jc value, none for the style's
    int indent = 0;               // left indent in twips
};

// One level is pushed for each open ul or ol. The counter is incremented before it is used, so the
// first item of an ordered list gets 1, and each new list starts again from 0.
struct ListLevel {
    bool ordered = false;
    int counter = 0;
};

// Tag names are compared without regard to case, so "LI" and "li" match. A node with no name never
// matches.
bool Is(const xmlNode* n, const char* name) {
    return n->name && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool IsAnyOf(const xmlNode* n, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (Is(n, name)) return true;
    return false;
}

// Copies the value that libxml allocated and then frees it. A missing attribute and an empty one
// both give an empty string.
std::string Attribute(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// Link targets a reader may follow; script links keep only their text.
bool SafeHref(const std::string& href) {
    // White space is dropped and letters lowered before the prefix checks, so "Java Script:..." is
    // caught as well. rfind(x, 0) == 0 is a starts-with test. An empty href is refused, so an
    // anchor without one is walked as a plain element.
    std::string lower;
    for (char c : href)
        if (!std::isspace(static_cast<unsigned char>(c)))
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !href.empty() && lower.rfind("javascript:", 0) != 0 && lower.rfind("vbscript:", 0) != 0 &&
           lower.rfind("data:", 0) != 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A string of only white space comes back empty, because a meets b.
std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The value of one declaration of an inline style ("color: red; ..."); empty
// when the style does not set it.
std::string StyleValue(const std::string& style, const char* property) {
    // Declarations are split at ';' and property names are compared trimmed and lowered. The first
    // matching declaration wins, and a trailing "!important" is cut off. For example, "Color: RED
    // !important; color: blue" asked for "color" gives "RED". The value keeps its case, and
    // `property` must be given in lower case.
    std::size_t pos = 0;
    while (pos < style.size()) {
        std::size_t end = style.find(';', pos);
        if (end == std::string::npos) end = style.size();
        const std::string decl = style.substr(pos, end - pos);
        const std::size_t colon = decl.find(':');
        if (colon != std::string::npos && Lower(Trim(decl.substr(0, colon))) == property) {
            std::string v = Trim(decl.substr(colon + 1));
            const std::size_t important = Lower(v).find("!important");
            if (important != std::string::npos) v = Trim(v.substr(0, important));
            return v;
        }
        // Skips the ';'. When no ';' was left, end is the size, and this ends the loop.
        pos = end + 1;
    }
    return {};
}

// A colour as "RRGGBB": #RGB, #RRGGBB, rgb(r, g, b) or one of the sixteen
// names every browser knows. Empty for anything else.
std::string ColorValue(std::string v) {
    // The value is lowered so that names and hex digits compare in one case. The result is raised
    // to upper case at the end.
    v = Lower(Trim(v));
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    // A leading '#' is optional, so "fff" is read the same as "#fff".
    if (!v.empty() && v[0] == '#') v.erase(0, 1);
    if (v.size() == 6 && std::all_of(v.begin(), v.end(), hex)) {
        out = v;
    } else if (v.size() == 3 && std::all_of(v.begin(), v.end(), hex)) {
        // Each digit is doubled, so "f80" becomes "ff8800".
        out = {v[0], v[0], v[1], v[1], v[2], v[2]};
    } else if (v.rfind("rgb(", 0) == 0 && v.back() == ')') {
        int rgb[3] = {0, 0, 0}, n = 0;
        std::size_t pos = 4;
        while (n < 3 && pos < v.size()) {
            std::size_t used = 0;
            int value = 0;
            try {
                // stoi skips leading blanks and reads one signed number. A non-number, such as the
                // ")" reached when only two values are given, throws, and the colour is refused.
                value = std::stoi(v.substr(pos), &used);
            } catch (const std::exception&) {
                return {};
            }
            pos += used;
            if (pos < v.size() && v[pos] == '%') {
                // A percentage is scaled in integers: 50% gives 50 * 255 / 100 = 127.
                value = value * 255 / 100;
                ++pos;
            }
            // Out-of-range parts are clamped, so "rgb(300, -5, 10)" gives FF000A. Commas and
            // blanks between the parts are skipped.
            rgb[n++] = std::clamp(value, 0, 255);
            while (pos < v.size() && (v[pos] == ',' || v[pos] == ' ')) ++pos;
        }
        if (n != 3) return {};
        char buf[8];
        // "%02x" writes two lowercase hex digits per part. Six digits and the terminator fit in
        // buf.
        std::snprintf(buf, sizeof buf, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
        out = buf;
    } else {
        static const std::pair<const char*, const char*> kNames[] = {
            {"black", "000000"},   {"silver", "c0c0c0"}, {"gray", "808080"}, {"grey", "808080"},
            {"white", "ffffff"},   {"maroon", "800000"}, {"red", "ff0000"},  {"purple", "800080"},
            {"fuchsia", "ff00ff"}, {"green", "008000"},  {"lime", "00ff00"}, {"olive", "808000"},
            {"yellow", "ffff00"},  {"navy", "000080"},   {"blue", "0000ff"}, {"teal", "008080"},
            {"aqua", "00ffff"},    {"orange", "ffa500"}};
        // A name not in the table leaves out empty.
        for (const auto& [name, rgb] : kNames)
            if (v == name) out = rgb;
    }
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The point size of a font size 1 to 7 ("+1" and "-2" count from 3), as the
// description editor scales it from the normal text size.
double FontSizePoints(const std::string& value) {
    // Anything that is empty or unparsable gives 0, which callers treat as "size not set".
    const std::string v = Trim(value);
    if (v.empty()) return 0;
    int n = 0;
    try {
        n = std::stoi(v);
    } catch (const std::exception&) {
        return 0;
    }
    // stoi keeps the sign, so "+1" reads as 1 and becomes 4, and "-2" becomes 1.
    if (v[0] == '+' || v[0] == '-') n += 3;
    static const double kScale[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 3.0};
    // Sizes out of range are clamped, so "9" uses the 3.0 scale of size 7. Size "5" gives 1.5
    // times the normal size.
    const double pt = kNormalSize * kScale[std::clamp(n, 1, 7) - 1];
    // Rounding twice the value gives whole half points: 10.3 becomes round(20.6) / 2 = 10.5.
    return std::round(pt * 2) / 2;  // whole half points
}

// A CSS length in twips (px at 96 an inch); 0 for none or a negative one.
int LengthTwips(const std::string& value) {
    // stod reads the number, and `used` marks where the unit starts.
    const std::string v = Lower(Trim(value));
    double n = 0;
    std::size_t used = 0;
    try {
        n = std::stod(v, &used);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string unit = Trim(v.substr(used));
    double twips = n * 15;  // px, and a bare number
    // 15 twips per pixel is 1440 / 96. For example, "10px" gives 150, "0.5in" gives 720 and "1cm"
    // gives about 567.
    if (unit == "pt")
        twips = n * 20;
    else if (unit == "em" || unit == "rem")
        twips = n * kNormalSize * 20;
    else if (unit == "in")
        twips = n * 1440;
    else if (unit == "cm")
        twips = n * 1440 / 2.54;
    else if (unit == "mm")
        twips = n * 144 / 2.54;
    // The negated test also turns NaN into 0. Results are capped at 20000 twips.
    if (!(twips > 0)) return 0;
    return static_cast<int>(std::min(twips, 20000.0));
}

// A CSS font size in points: keywords, px, pt, em and percent.
double CssFontSizePoints(const std::string& v) {
    // The keywords map onto the 1-to-7 font sizes. xx-small and x-small share size 1.
    static const std::pair<const char*, int> kKeywords[] = {{"xx-small", 1}, {"x-small", 1},  {"small", 2},
                                                            {"medium", 3},   {"large", 4},    {"x-large", 5},
                                                            {"xx-large", 6}, {"xxx-large", 7}};
    for (const auto& [name, n] : kKeywords)
        if (v == name) return FontSizePoints(std::to_string(n));
    double n = 0;
    std::size_t used = 0;
    try {
        n = std::stod(v, &used);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string unit = Trim(v.substr(used));
    double pt = 0;
    // For example, "16px" gives 12 pt, "150%" gives 1.5 times the normal size, and a bare number
    // with no unit gives 0.
    if (unit == "pt")
        pt = n;
    else if (unit == "px")
        pt = n * 0.75;
    else if (unit == "em" || unit == "rem")
        pt = n * kNormalSize;
    else if (unit == "%")
        pt = n * kNormalSize / 100;
    if (!(pt > 0)) return 0;
    // The size is clamped to 1–1638 pt and rounded to half points, as FontSizePoints does.
    return std::round(std::clamp(pt, 1.0, 1638.0) * 2) / 2;
}

// The first family of a font list, without quotes.
std::string FirstFamily(const std::string& faces) {
    // Only the text before the first comma is kept. A pair of matching quotes is removed, so
    // "'Times New Roman', serif" gives Times New Roman.
    std::string f = Trim(faces.substr(0, faces.find(',')));
    if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'') && f.back() == f.front())
        f = f.substr(1, f.size() - 2);
    return Trim(f);
}

// Maps HTML alignment onto w:jc values, with justify becoming "both". The result is a string
// literal, so the pointer stays valid. nullptr means "not set", and callers then keep the
// alignment they had.
const char* AlignValue(const std::string& v) {
    const std::string a = Lower(Trim(v));
    if (a == "center" || a == "middle") return "center";
    if (a == "right") return "right";
    if (a == "justify") return "both";
    if (a == "left") return "left";
    return nullptr;
}

// The most columns a document's table holds.
constexpr int kMaxTableColumns = 63;

// Builds document blocks from a node tree. cur_ holds the paragraph in progress, and blocks_ the
// finished ones. Walk recurses through elements, Text and the picture and list steps add to cur_,
// and EndParagraph moves cur_ into blocks_. Each table cell is converted by a Converter of its
// own.
class Converter {
public:
    // `pictures`: where pictures come from (none: their alternative text);
    // `bInTable`: the fragment's content lies in a cell of its own table.
    Converter(int width, const Format& base, const PictureHook* pictures = nullptr, bool bInTable = false)
        : width_(width), base_(base), pictures_(pictures), bInTable_(bInTable) {}

    // Walks `first` and its siblings, then closes the last paragraph. blocks_ is moved out, so one
    // Converter converts only once.
    std::vector<Block> Convert(xmlNode* first) {
        for (xmlNode* n = first; n; n = n->next) Walk(n, base_, BlockFormat{}, false);
        EndParagraph();
        return std::move(blocks_);
    }

private:
    // fmt and bf are taken by value, so whatever an element adds to them applies only to its own
    // subtree.
    void Walk(xmlNode* n, Format fmt, BlockFormat bf, bool pre) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) Text(reinterpret_cast<const char*>(n->content), fmt, bf, pre);
            return;
        }
        if (n->type != XML_ELEMENT_NODE) return;
        // These elements are dropped together with everything inside them.
        if (IsAnyOf(n, {"script", "style", "head", "title", "meta", "link", "object", "iframe"})) return;
        // A break becomes a "\n" run in the current paragraph. lastSpace_ is set so that white
        // space at the start of the new line is dropped.
        if (Is(n, "br")) {
            Begin(bf);
            cur_.lineBreaks += AppendRuns(cur_.runs, "\n", Run(fmt));
            AppendMeasure(cur_.measure, "\n", fmt.size, fmt.bold, FontKindOf(fmt.family));
            hasContent_ = true;
            lastSpace_ = true;
            return;
        }
        // Table cells start from base_, so formatting inherited from around the table does not
        // reach them.
        if (Is(n, "table")) {
            Table(n);
            return;
        }
        CharacterFormat(n, fmt);
        const bool heading = IsAnyOf(n, {"h1", "h2", "h3", "h4", "h5", "h6"});
        // Set after CharacterFormat, so a heading stays bold even when its own style says
        // font-weight: normal.
        if (heading) fmt.bold = true;
        const bool list = Is(n, "ul") || Is(n, "ol");
        const bool block = heading || list ||
                           IsAnyOf(n, {"p", "div", "blockquote", "pre", "address", "center", "dl", "dt", "dd",
                                       "hr", "form", "fieldset", "body", "li"});
        // Only block elements take alignment and indent, so align on a span has no effect.
        if (block) ParagraphFormat(n, bf);
        if (list) {
            // Text written directly inside ul or ol, outside any li, forms a paragraph with no
            // mark. Nested lists push further levels, which deepens the indent.
            EndParagraph();
            lists_.push_back({Is(n, "ol"), 0});
            Children(n, fmt, bf, pre);
            lists_.pop_back();
            EndParagraph();
            return;
        }
        if (Is(n, "li")) {
            EndParagraph();
            // An li with no enclosing list is given an unordered level by ListItemStart.
            ListItemStart(bf);
            Children(n, fmt, bf, pre);
            EndParagraph();
            return;
        }
        if (Is(n, "a")) {
            const std::string href = Attribute(n, "href");
            // A refused or missing href falls through, so the anchor's text is still walked,
            // without a link. A kept href wraps its children in a HYPERLINK field made of a begin,
            // a separator and an end. inLink_ is saved and restored so that nested anchors leave
            // the outer state intact.
            if (SafeHref(href)) {
                Begin(bf);
                AppendFieldBegin(cur_.runs, "HYPERLINK " + FieldArgument(href));
                AppendFieldSeparate(cur_.runs);
                const bool saved = inLink_;
                inLink_ = true;
                Children(n, fmt, bf, pre);
                inLink_ = saved;
                AppendFieldEnd(cur_.runs);
                return;
            }
        }
        if (Is(n, "img")) {
            int height = 0;
            std::string standIn;
            // The hook gets the source, the width left beside the indent (at least 200 twips) and
            // whether we are in a table. It returns the run XML and sets the picture height and a
            // fallback text through its reference parameters.
            const std::string run = pictures_
                                        ? (*pictures_)(Attribute(n, "src"), std::max(200, width_ - bf.indent),
                                                       bInTable_, height, standIn)
                                        : std::string();
            if (!run.empty()) {
                Begin(bf);
                cur_.runs += run;
                // The paragraph keeps the height of its tallest picture, which is used when
                // measuring it.
                cur_.pictureTwips = std::max(cur_.pictureTwips, height);
                hasContent_ = true;
                lastSpace_ = false;
                return;
            }
            const std::string alt = Attribute(n, "alt");
            // With no picture, the alternative text is shown in brackets: alt "logo" gives
            // "[logo]". It is passed as pre text so that its spaces are kept.
            if (!alt.empty())
                Text("[" + alt + "]", fmt, bf, true);
            else if (!standIn.empty())
                Text(standIn, fmt, bf, true);
            return;
        }
        // A block element closes the paragraph before and after its content, so what lies inside
        // it forms paragraphs of its own. pre stays on for every descendant of a pre.
        if (block) EndParagraph();
        Children(n, fmt, bf, pre || Is(n, "pre"));
        if (block) EndParagraph();
    }

    // What an element adds to the character formatting: its tag, a font's
    // face, size and colour, and an inline style.
    static void CharacterFormat(const xmlNode* n, Format& fmt) {
        // Tags come first, then a font's attributes, then the inline style, so each later source
        // wins on the same element.
        if (IsAnyOf(n, {"b", "strong", "th"})) fmt.bold = true;
        if (IsAnyOf(n, {"i", "em", "cite", "var", "dfn"})) fmt.italic = true;
        if (Is(n, "u") || Is(n, "ins")) fmt.underline = true;
        if (IsAnyOf(n, {"s", "strike", "del"})) fmt.strike = true;
        if (Is(n, "sup")) fmt.vertical = RunFormat::Vertical::Superscript;
        if (Is(n, "sub")) fmt.vertical = RunFormat::Vertical::Subscript;
        if (Is(n, "font")) {
            const std::string color = ColorValue(Attribute(n, "color"));
            if (!color.empty()) fmt.color = color;
            const std::string face = FirstFamily(Attribute(n, "face"));
            if (!face.empty()) fmt.family = face;
            const double size = FontSizePoints(Attribute(n, "size"));
            if (size > 0) fmt.size = size;
        }
        const std::string style = Attribute(n, "style");
        if (style.empty()) return;
        const std::string color = ColorValue(StyleValue(style, "color"));
        if (!color.empty()) fmt.color = color;
        const std::string face = FirstFamily(StyleValue(style, "font-family"));
        if (!face.empty()) fmt.family = face;
        const double size = CssFontSizePoints(Lower(StyleValue(style, "font-size")));
        if (size > 0) fmt.size = size;
        const std::string weight = Lower(StyleValue(style, "font-weight"));
        // font-weight "bold", "bolder" or a number of 600 or more makes the text bold. "normal",
        // "lighter" or a number below 600 clears it, so "700" is bold and "400" is not. atoi reads
        // a keyword as 0, and the digit test keeps keywords out of the second rule.
        if (weight == "bold" || weight == "bolder" || std::atoi(weight.c_str()) >= 600) fmt.bold = true;
        if (weight == "normal" || weight == "lighter" ||
            (std::isdigit(static_cast<unsigned char>(weight[0])) && std::atoi(weight.c_str()) < 600))
            fmt.bold = false;
        const std::string fontStyle = Lower(StyleValue(style, "font-style"));
        if (fontStyle == "italic" || fontStyle == "oblique") fmt.italic = true;
        if (fontStyle == "normal") fmt.italic = false;
        const std::string decoration =
            Lower(StyleValue(style, "text-decoration") + StyleValue(style, "text-decoration-line"));
        if (decoration.find("underline") != std::string::npos) fmt.underline = true;
        if (decoration.find("line-through") != std::string::npos) fmt.strike = true;
    }

    // What a block element adds to the paragraph formatting: its alignment
    // and its indent (a block quote's, a left margin's or padding's).
    static void ParagraphFormat(const xmlNode* n, BlockFormat& bf) {
        // Alignment can come from the center tag, then the align attribute, then text-align, and
        // the last one found wins.
        if (Is(n, "center")) bf.align = "center";
        if (const char* a = AlignValue(Attribute(n, "align"))) bf.align = a;
        if (Is(n, "blockquote")) bf.indent += 720;
        const std::string style = Attribute(n, "style");
        if (style.empty()) return;
        if (const char* a = AlignValue(StyleValue(style, "text-align"))) bf.align = a;
        // A blockquote's own margin-left replaces its default 720 twips. For example,
        // style="margin-left:40px" gives 720 - 720 + 600 = 600. Indents add up through nested
        // blocks because bf is passed down by value.
        if (Is(n, "blockquote") && !StyleValue(style, "margin-left").empty()) bf.indent -= 720;
        bf.indent +=
            LengthTwips(StyleValue(style, "margin-left")) + LengthTwips(StyleValue(style, "padding-left"));
    }

    void Children(xmlNode* n, const Format& fmt, const BlockFormat& bf, bool pre) {
        for (xmlNode* c = n->children; c; c = c->next) Walk(c, fmt, bf, pre);
    }

    // The paragraph's own properties, set by its first content.
    void Begin(const BlockFormat& bf) {
        // Only the first content of a paragraph sets its properties, so they come from the block
        // where that first text sits. cur_.indent is what the table code subtracts from the cell
        // width when measuring lines.
        if (hasContent_ || begun_) return;
        begun_ = true;
        cur_.indent = bf.indent;
        if (bf.indent > 0) cur_.pPr += "<w:ind w:left=\"" + std::to_string(bf.indent) + "\"/>";
        if (bf.align) cur_.pPr += std::string("<w:jc w:val=\"") + bf.align + "\"/>";
    }

    // Links are marked from inLink_, not from fmt, so every run inside an anchor's field gets the
    // hyperlink flag.
    RunFormat Run(const Format& fmt) const {
        RunFormat r;
        r.bold = fmt.bold;
        r.italic = fmt.italic;
        r.underline = fmt.underline;
        r.strike = fmt.strike;
        r.vertical = fmt.vertical;
        r.size = fmt.size;
        r.color = fmt.color;
        r.family = fmt.family;
        r.hyperlink = inLink_;
        return r;
    }

    // HTML's white space: runs of it are one blank, none at a line's start.
    void Text(const std::string& raw, const Format& fmt, const BlockFormat& bf, bool pre) {
        std::string text;
        if (pre) {
            text = raw;
        } else {
            text.reserve(raw.size());
            // lastSpace_ carries across calls, so "a <b> b</b>" yields a single blank between the
            // two letters. Because EndParagraph sets lastSpace_, white space at a paragraph's
            // start is dropped.
            for (char c : raw) {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                    if (!lastSpace_) text += ' ';
                    lastSpace_ = true;
                } else {
                    text += c;
                    lastSpace_ = false;
                }
            }
        }
        // White space that collapsed to nothing does not begin a paragraph, so blanks between
        // block elements never make empty ones.
        if (text.empty()) return;
        Begin(bf);
        cur_.lineBreaks += AppendRuns(cur_.runs, text, Run(fmt));
        cur_.maxSize = std::max(cur_.maxSize, fmt.size);
        cur_.chars += CharCount(text);
        AppendMeasure(cur_.measure, text, fmt.size, fmt.bold, FontKindOf(fmt.family));
        hasContent_ = true;
        // Text in pre does not swallow the white space that follows it.
        if (pre) lastSpace_ = false;
    }

    void ListItemStart(const BlockFormat& bf) {
        if (lists_.empty()) lists_.push_back({false, 0});
        ListLevel& level = lists_.back();
        // Example: a second-level item inside a blockquote gets 360 * 2 + 720 = 1440 twips of left
        // indent, with the mark hanging at 1080 and a tab leading to the text.
        const int depth = static_cast<int>(lists_.size());
        // The mark stands in the hanging indent; the text is set beside it.
        cur_.indent = 360 * depth + bf.indent;
        // pPr is replaced here, and begun_ is set so that Begin adds no second indent.
        cur_.pPr = "<w:ind w:left=\"" + std::to_string(cur_.indent) + "\" w:hanging=\"360\"/>";
        if (bf.align) cur_.pPr += std::string("<w:jc w:val=\"") + bf.align + "\"/>";
        begun_ = true;
        // Ordered levels number "1.", "2." and so on, while unordered levels use a fixed mark. The
        // mark run has default formatting.
        const std::string mark = level.ordered ? std::to_string(++level.counter) + "." : "\xE2\x80\xA2";
        AppendRuns(cur_.runs, mark + "\t", RunFormat{});
        // The mark and its tab are counted as four characters.
        cur_.chars += 4;
        hasContent_ = true;
        lastSpace_ = true;
    }

    void EndParagraph() {
        // A paragraph without content is dropped, not stored as an empty block.
        if (hasContent_) blocks_.push_back(std::move(cur_));
        cur_ = Block{};
        hasContent_ = false;
        begun_ = false;
        lastSpace_ = true;
    }

    // A table of the fragment, laid out as a browser lays it: each cell
    // takes the first free column of its row and spans the columns and
    // rows it asks for; rows shorter than the widest get empty cells.
    void Table(xmlNode* table) {
        // Placement first fills grid, then each cell is converted by a Converter of its own to get
        // its XML and height, and finally the rows are written. An empty cell is written wherever
        // no placed cell covers a column.
        EndParagraph();
        std::vector<xmlNode*> rows;
        CollectRows(table, rows);
        if (rows.empty()) return;
        struct Placed {
            xmlNode* cell;
            int row, column, columns, rows;
        };
        std::vector<Placed> placed;
        // Per row, per column: the placed cell there, or -1.
        std::vector<std::vector<int>> grid(rows.size());
        int columns = 1;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            int column = 0;
            for (xmlNode* c = rows[r]->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE || !(Is(c, "td") || Is(c, "th"))) continue;
                auto taken = [&](int col) {
                    return col < static_cast<int>(grid[r].size()) &&
                           grid[r][static_cast<std::size_t>(col)] >= 0;
                };
                while (column < kMaxTableColumns && taken(column)) ++column;
                if (column >= kMaxTableColumns) {
                    // No room left in the row: the text goes into its last cell.
                    const int last = grid[r].empty() ? -1 : grid[r].back();
                    // The cell that owns the row's last column receives this content when its own
                    // children have been converted.
                    if (last >= 0) overflow_.emplace_back(last, c);
                    continue;
                }
                const int span =
                    std::clamp(SpanValue(Attribute(c, "colspan"), 1), 1, kMaxTableColumns - column);
                int down = SpanValue(Attribute(c, "rowspan"), 1);
                const int left = static_cast<int>(rows.size() - r);
                // Example: in a 5-row table, a cell in row 3 with rowspan=10 has 2 rows left and
                // spans 2.
                down = down == 0 ? left : std::clamp(down, 1, left);  // 0: to the last row
                const int index = static_cast<int>(placed.size());
                placed.push_back({c, static_cast<int>(r), column, span, down});
                for (int dr = 0; dr < down; ++dr) {
                    std::vector<int>& line = grid[r + static_cast<std::size_t>(dr)];
                    if (static_cast<int>(line.size()) < column + span)
                        line.resize(static_cast<std::size_t>(column + span), -1);
                    for (int dc = 0; dc < span; ++dc) line[static_cast<std::size_t>(column + dc)] = index;
                }
                column += span;
                columns = std::max(columns, column);
            }
        }
        // The column count also covers rows that only rowspans from above extend.
        for (const auto& line : grid) columns = std::max(columns, static_cast<int>(line.size()));

        // The table's width: its own (pixels or percent of the column), at
        // most the column's.
        int width = width_;
        const std::string w = Trim(Attribute(table, "width"));
        // Percent is taken of the column, clamped to 1–100%. Pixels are counted at 15 twips each
        // and capped at the column. Example: a column of 9000, width="50%" and 3 columns give
        // colWidth 4500 / 3 = 1500.
        if (!w.empty() && w.back() == '%')
            width = width_ * std::clamp(std::atoi(w.c_str()), 1, 100) / 100;
        else if (!w.empty() && std::atoi(w.c_str()) > 0)
            width = std::min(width_, std::atoi(w.c_str()) * 15);
        // Every grid column gets the same width, at least 200 twips.
        const int colWidth = std::max(200, width / columns);

        // Each cell's content, converted for its width.
        std::vector<std::string> content(placed.size());
        std::vector<int> heights(placed.size(), 0), firstLines(placed.size(), 0);
        // A first row of header cells only (th, or text all bold and centred
        // as the description editor stores a header cell) is the table's
        // header, repeated at the top of each page the table goes on to.
        bool bHeaderRow = rows.size() > 1;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const Placed& p = placed[i];
            // A cell is as wide as the columns it spans, less 216 twips.
            const int cellWidth = colWidth * p.columns - 216;
            Converter inner(cellWidth, base_, pictures_, true);
            Format fmt = base_;
            BlockFormat bf;
            if (Is(p.cell, "th")) {
                fmt.bold = true;
                bf.align = "center";
            }
            if (const char* a = AlignValue(Attribute(rows[static_cast<std::size_t>(p.row)], "align")))
                bf.align = a;
            // Row alignment is applied first, so the cell's own align overrides it.
            if (const char* a = AlignValue(Attribute(p.cell, "align"))) bf.align = a;
            for (xmlNode* k = p.cell->children; k; k = k->next) inner.Walk(k, fmt, bf, false);
            // Cells that overflowed into this one are converted after its own children, in the
            // same paragraph flow.
            for (const auto& [index, cell] : overflow_)
                if (static_cast<std::size_t>(index) == i)
                    for (xmlNode* k = cell->children; k; k = k->next) inner.Walk(k, fmt, bf, false);
            inner.EndParagraph();
            std::string xml;
            int h = 0;
            bool bAfterParagraph = false;
            bool bHeaderCell = Is(p.cell, "th"), bBoldCentred = !inner.blocks_.empty();
            for (const Block& b : inner.blocks_) {
                xml += BlockXml(b);
                // A picture stands on its line and makes it taller.
                const int picture =
                    b.pictureTwips > 0 ? PictureLineTwips(b.pictureTwips, 0) - LineTwips(0) : 0;
                if (&b == &inner.blocks_.front()) {
                    const std::vector<double> first = b.bTable ? std::vector<double>{}
                                                                : RunLines(b.measure, cellWidth - b.indent, 0);
                    // firstLines holds the height of the cell's first line, or of a nested table's
                    // first row. It becomes the row's least height.
                    firstLines[i] = b.bTable ? (b.rowHeights.empty() ? 0 : b.rowHeights[0])
                                             : kCellPadding + TextLineTwips(first.empty() ? 0 : first[0]) + picture;
                }
                // Paragraph heights come from their measured lines at the cell width minus the
                // indent. Each paragraph after another paragraph subtracts kCellPadding, so the
                // padding is counted once per run of paragraphs.
                h += b.bTable ? b.height
                              : CellLinesHeight(RunLines(b.measure, cellWidth - b.indent, 0)) + picture -
                                    (bAfterParagraph ? kCellPadding : 0);
                bAfterParagraph = !b.bTable;
                // A cell counts as bold and centred only if every block is a paragraph, centred,
                // and every measured run is bold or only blanks and newlines.
                bBoldCentred = bBoldCentred && !b.bTable &&
                               b.pPr.find("<w:jc w:val=\"center\"/>") != std::string::npos &&
                               !b.measure.empty() &&
                               std::all_of(b.measure.begin(), b.measure.end(), [](const MeasureRun& m) {
                                   return m.bold || m.text.find_first_not_of(" \n") == std::string::npos;
                               });
            }
            // Any cell in row 0 that spans rows, or is neither th nor bold and centred, stops the
            // first row from being a header. A one-row table never has a header.
            if (p.row == 0 && (p.rows > 1 || !(bHeaderCell || bBoldCentred))) bHeaderRow = false;
            // A cell ends with a paragraph.
            if (inner.blocks_.empty() || inner.blocks_.back().bTable) xml += "<w:p/>";
            content[i] = std::move(xml);
            heights[i] = h;
        }
        // Cleared so overflow does not carry into the next table this Converter converts.
        overflow_.clear();

        const std::string border = Trim(Attribute(table, "border"));
        // Lines are drawn only for a border attribute above 0. Without them, every table border is
        // set to nil.
        const bool lines = !border.empty() && std::atoi(border.c_str()) > 0;
        std::string xml = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"" +
                          std::to_string(colWidth * columns) + "\" w:type=\"dxa\"/>";
        // Only center and right are written, because left is where the table sits anyway.
        if (const char* a = AlignValue(Attribute(table, "align")))
            if (std::strcmp(a, "left") != 0 && std::strcmp(a, "both") != 0)
                xml += std::string("<w:jc w:val=\"") + a + "\"/>";
        // As in a browser, a table without a border of its own has none.
        if (!lines)
            xml +=
                "<w:tblBorders><w:top w:val=\"nil\"/><w:left w:val=\"nil\"/><w:bottom w:val=\"nil\"/>"
                "<w:right w:val=\"nil\"/><w:insideH w:val=\"nil\"/><w:insideV w:val=\"nil\"/></w:tblBorders>";
        xml += "<w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>";
        for (int c = 0; c < columns; ++c) xml += "<w:gridCol w:w=\"" + std::to_string(colWidth) + "\"/>";
        xml += "</w:tblGrid>";
        int height = 0;
        std::vector<int> rowHeights, rowLeast;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The row's cells first: its properties follow from its height.
            std::string cells;
            int rowHeight = 0, least = kCellPadding + TextLineTwips(0);
            for (int c = 0; c < columns;) {
                const std::vector<int>& line = grid[r];
                // A column that no placed cell covers gets an empty cell one column wide.
                const int index = c < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(c)] : -1;
                if (index < 0) {
                    cells += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(colWidth) +
                             "\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>";
                    ++c;
                    continue;
                }
                const Placed& p = placed[static_cast<std::size_t>(index)];
                const bool first = p.row == static_cast<int>(r);
                cells += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(colWidth * p.columns) +
                         "\" w:type=\"dxa\"/>";
                if (p.columns > 1) cells += "<w:gridSpan w:val=\"" + std::to_string(p.columns) + "\"/>";
                // A cell spanning rows starts a vertical merge in its first row. The rows below
                // get continuation cells that hold only an empty paragraph.
                if (p.rows > 1) cells += first ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
                std::string valign = Lower(Trim(Attribute(p.cell, "valign")));
                if (valign.empty())
                    valign = Lower(Trim(Attribute(rows[static_cast<std::size_t>(p.row)], "valign")));
                // The cell's valign takes precedence over the row's. Top is the default and writes
                // nothing.
                if (valign == "middle" || valign == "bottom")
                    cells += std::string("<w:vAlign w:val=\"") + (valign == "middle" ? "center" : "bottom") +
                             "\"/>";
                cells += "</w:tcPr>";
                cells += first ? content[static_cast<std::size_t>(index)] : std::string("<w:p/>");
                cells += "</w:tc>";
                // A spanning cell adds its height divided by its row count, in its first row only.
                // For example, a 3000-twip cell spanning 2 rows adds 1500 to that row.
                if (first) rowHeight = std::max(rowHeight, heights[static_cast<std::size_t>(index)] / p.rows);
                if (first) least = std::max(least, firstLines[static_cast<std::size_t>(index)]);
                c += p.columns;
            }
            // A table without lines has no border to take room.
            rowHeights.push_back(std::max(rowHeight, CellLinesHeight(1, 0)) + (lines ? kRowBorder : 0));
            rowLeast.push_back(least);
            // Only row 0 can repeat as a header.
            xml += "<w:tr>" + RowProperties(rowHeights.back(), r == 0 && bHeaderRow) + cells + "</w:tr>";
            height += rowHeights.back();
        }
        xml += "</w:tbl>";
        // The block keeps the total height and each row's heights, so an outer table or the caller
        // can measure it without re-reading the XML.
        Block b;
        b.bTable = true;
        b.xml = std::move(xml);
        b.height = height;
        b.rowHeights = std::move(rowHeights);
        b.rowLeast = std::move(rowLeast);
        b.bHeaderRow = bHeaderRow;
        b.bBorders = lines;
        blocks_.push_back(std::move(b));
    }

    // A colspan or rowspan: its number, `fallback` for none.
    static int SpanValue(const std::string& v, int fallback) {
        const std::string t = Trim(v);
        // A value that does not start with a digit falls back: "3x" gives 3, but "x3" gives
        // `fallback`. At most six digits are read, and the result is capped at 65534. "0" gives 0,
        // which rowspan reads as "to the last row" and colspan clamps to 1.
        if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return fallback;
        return std::min(std::atoi(t.substr(0, 6).c_str()), 65534);
    }

    // Collects rows in document order, both direct ones and those inside thead, tbody or tfoot. No
    // other element is descended into, so rows of nested tables are left to their own cells.
    static void CollectRows(xmlNode* n, std::vector<xmlNode*>& rows) {
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (Is(c, "tr"))
                rows.push_back(c);
            else if (IsAnyOf(c, {"thead", "tbody", "tfoot"}))
                CollectRows(c, rows);
        }
    }

    // A table block already holds its XML. A paragraph is wrapped with its properties, if it has
    // any.
    static std::string BlockXml(const Block& b) {
        if (b.bTable) return b.xml;
        std::string xml = "<w:p>";
        if (!b.pPr.empty()) xml += "<w:pPr>" + b.pPr + "</w:pPr>";
        xml += b.runs + "</w:p>";
        return xml;
    }

    // The width in twips available to the content.
    int width_;
    Format base_;  // what the text is before the fragment's own formats
    const PictureHook* pictures_;
    bool bInTable_;
    std::vector<Block> blocks_;
    // Cells a table row held beyond the last column: (the placed cell they
    // run into, the cell).
    std::vector<std::pair<int, xmlNode*>> overflow_;
    // The paragraph being built. Its properties are set by Begin or ListItemStart.
    Block cur_;
    // True once the current paragraph holds anything to keep.
    bool hasContent_ = false;
    bool begun_ = false;  // the paragraph's properties are set
    // True when the last character written was a blank or a line start, so that further white
    // space collapses.
    bool lastSpace_ = true;
    bool inLink_ = false;
    // The stack of open lists; its size is the nesting depth used for indents.
    std::vector<ListLevel> lists_;
};

// Lets a unique_ptr free the parsed document on every return path.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

std::vector<Block> HtmlToBlocks(std::string_view html, int width, const RunFormat& base,
                                const PictureHook* pictures) {
    // Empty input and input the parser cannot turn into a document both give no blocks.
    if (html.empty()) return {};
    // htmlReadMemory takes an int length, so the size is capped at INT_MAX. Recovery keeps broken
    // markup usable, errors and warnings are silenced, and the network is never used.
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
        html.data(), static_cast<int>(std::min<std::size_t>(html.size(), 0x7FFFFFFF)), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc) return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return {};
    // The fragment's content lies in the body the parser implied.
    xmlNode* start = root;
    // If more than one body is present, the last one is used. With none, the root itself is
    // converted.
    for (xmlNode* c = root->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Is(c, "body")) start = c;
    Format fmt;
    // Only bold, italic and size are carried over from `base`; colour and family start empty.
    fmt.bold = base.bold;
    fmt.italic = base.italic;
    fmt.size = base.size;
    Converter conv(width, fmt, pictures);
    return conv.Convert(start == root ? root : start->children);
}

}  // namespace word::detail
