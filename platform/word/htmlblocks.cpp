// HTML fragments (the descriptions users write) into document blocks.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/word/wordxml.h"

namespace word::detail {

namespace {

struct Format {
    bool bold = false, italic = false, underline = false;
};

struct ListLevel {
    bool ordered = false;
    int counter = 0;
};

bool Is(const xmlNode* n, const char* name) {
    return n->name && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool IsAnyOf(const xmlNode* n, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (Is(n, name)) return true;
    return false;
}

std::string Attribute(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// Link targets a reader may follow; script links keep only their text.
bool SafeHref(const std::string& href) {
    std::string lower;
    for (char c : href)
        if (!std::isspace(static_cast<unsigned char>(c)))
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !href.empty() && lower.rfind("javascript:", 0) != 0 && lower.rfind("vbscript:", 0) != 0 &&
           lower.rfind("data:", 0) != 0;
}

class Converter {
public:
    explicit Converter(int width) : width_(width) {}

    std::vector<Block> Convert(xmlNode* first) {
        for (xmlNode* n = first; n; n = n->next) Walk(n, Format{}, false);
        EndParagraph();
        return std::move(blocks_);
    }

private:
    void Walk(xmlNode* n, Format fmt, bool pre) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) Text(reinterpret_cast<const char*>(n->content), fmt, pre);
            return;
        }
        if (n->type != XML_ELEMENT_NODE) return;
        if (IsAnyOf(n, {"script", "style", "head", "title", "meta", "link", "object", "iframe"})) return;
        if (Is(n, "br")) {
            cur_.lineBreaks += AppendRuns(cur_.runs, "\n", Run(fmt));
            hasContent_ = true;
            lastSpace_ = true;
            return;
        }
        if (Is(n, "table")) {
            Table(n);
            return;
        }
        if (Is(n, "ul") || Is(n, "ol")) {
            EndParagraph();
            lists_.push_back({Is(n, "ol"), 0});
            Children(n, fmt, pre);
            lists_.pop_back();
            EndParagraph();
            return;
        }
        if (Is(n, "li")) {
            EndParagraph();
            ListItemStart();
            Children(n, fmt, pre);
            EndParagraph();
            return;
        }
        if (IsAnyOf(n, {"b", "strong", "th"})) fmt.bold = true;
        if (IsAnyOf(n, {"i", "em", "cite", "var", "dfn"})) fmt.italic = true;
        if (Is(n, "u") || Is(n, "ins")) fmt.underline = true;
        const bool heading = IsAnyOf(n, {"h1", "h2", "h3", "h4", "h5", "h6"});
        if (heading) fmt.bold = true;
        const bool block = heading || IsAnyOf(n, {"p", "div", "blockquote", "pre", "address", "center", "dl",
                                                  "dt", "dd", "hr", "form", "fieldset", "body"});
        if (Is(n, "a")) {
            const std::string href = Attribute(n, "href");
            if (SafeHref(href)) {
                AppendFieldBegin(cur_.runs, "HYPERLINK " + FieldArgument(href));
                AppendFieldSeparate(cur_.runs);
                const bool saved = inLink_;
                inLink_ = true;
                Children(n, fmt, pre);
                inLink_ = saved;
                AppendFieldEnd(cur_.runs);
                return;
            }
        }
        if (Is(n, "img")) {
            const std::string alt = Attribute(n, "alt");
            if (!alt.empty()) Text("[" + alt + "]", fmt, true);
            return;
        }
        if (block) EndParagraph();
        Children(n, fmt, pre || Is(n, "pre"));
        if (block) EndParagraph();
    }

    void Children(xmlNode* n, Format fmt, bool pre) {
        for (xmlNode* c = n->children; c; c = c->next) Walk(c, fmt, pre);
    }

    RunFormat Run(const Format& fmt) const {
        RunFormat r;
        r.bold = fmt.bold;
        r.italic = fmt.italic;
        r.underline = fmt.underline;
        r.hyperlink = inLink_;
        return r;
    }

    // HTML's white space: runs of it are one blank, none at a line's start.
    void Text(const std::string& raw, const Format& fmt, bool pre) {
        std::string text;
        if (pre) {
            text = raw;
        } else {
            text.reserve(raw.size());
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
        if (text.empty()) return;
        cur_.lineBreaks += AppendRuns(cur_.runs, text, Run(fmt));
        cur_.chars += CharCount(text);
        hasContent_ = true;
        if (pre) lastSpace_ = false;
    }

    void ListItemStart() {
        if (lists_.empty()) lists_.push_back({false, 0});
        ListLevel& level = lists_.back();
        const int depth = static_cast<int>(lists_.size());
        cur_.pPr = "<w:ind w:left=\"" + std::to_string(360 * depth) + "\" w:hanging=\"360\"/>";
        const std::string mark = level.ordered ? std::to_string(++level.counter) + "." : "\xE2\x80\xA2";
        AppendRuns(cur_.runs, mark + "\t", RunFormat{});
        cur_.chars += 4;
        hasContent_ = true;
        lastSpace_ = true;
    }

    void EndParagraph() {
        if (hasContent_) blocks_.push_back(std::move(cur_));
        cur_ = Block{};
        hasContent_ = false;
        lastSpace_ = true;
    }

    void Table(xmlNode* table) {
        EndParagraph();
        std::vector<xmlNode*> rows;
        CollectRows(table, rows);
        std::size_t columns = 1;
        for (xmlNode* tr : rows) {
            std::size_t n = 0;
            for (xmlNode* c = tr->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && (Is(c, "td") || Is(c, "th"))) ++n;
            columns = std::max(columns, n);
        }
        const int cellWidth = std::max(400, width_ / static_cast<int>(columns));
        std::vector<std::vector<std::string>> cells;
        int height = 0;
        for (xmlNode* tr : rows) {
            std::vector<std::string> row;
            int rowHeight = 0;
            for (xmlNode* c = tr->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE || !(Is(c, "td") || Is(c, "th"))) continue;
                Converter inner(cellWidth - 216);
                Format fmt;
                fmt.bold = Is(c, "th");
                for (xmlNode* k = c->children; k; k = k->next) inner.Walk(k, fmt, false);
                inner.EndParagraph();
                std::string xml;
                int h = 0;
                for (const Block& b : inner.blocks_) {
                    xml += BlockXml(b);
                    h += b.bTable ? b.height
                                  : ParagraphHeight(b.chars, b.lineBreaks, cellWidth - 216, 0, 0, 0);
                }
                // A cell ends with a paragraph.
                if (inner.blocks_.empty() || inner.blocks_.back().bTable) xml += "<w:p/>";
                row.push_back(std::move(xml));
                rowHeight = std::max(rowHeight, h);
            }
            cells.push_back(std::move(row));
            height += std::max(rowHeight, ParagraphHeight(0, 0, cellWidth, 0, 0, 0)) + 60;
        }
        if (cells.empty()) return;
        Block b;
        b.bTable = true;
        b.xml = TableXml(cells, width_, false);
        b.height = height;
        blocks_.push_back(std::move(b));
    }

    static void CollectRows(xmlNode* n, std::vector<xmlNode*>& rows) {
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (Is(c, "tr"))
                rows.push_back(c);
            else if (IsAnyOf(c, {"thead", "tbody", "tfoot"}))
                CollectRows(c, rows);
        }
    }

    static std::string BlockXml(const Block& b) {
        if (b.bTable) return b.xml;
        std::string xml = "<w:p>";
        if (!b.pPr.empty()) xml += "<w:pPr>" + b.pPr + "</w:pPr>";
        xml += b.runs + "</w:p>";
        return xml;
    }

    int width_;
    std::vector<Block> blocks_;
    Block cur_;
    bool hasContent_ = false;
    bool lastSpace_ = true;
    bool inLink_ = false;
    std::vector<ListLevel> lists_;
};

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

std::vector<Block> HtmlToBlocks(std::string_view html, int width) {
    if (html.empty()) return {};
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
        html.data(), static_cast<int>(std::min<std::size_t>(html.size(), 0x7FFFFFFF)), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc) return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return {};
    // The fragment's content lies in the body the parser implied.
    xmlNode* start = root;
    for (xmlNode* c = root->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Is(c, "body")) start = c;
    Converter conv(width);
    return conv.Convert(start == root ? root : start->children);
}

}  // namespace word::detail
