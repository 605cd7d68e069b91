#pragma once
// The part of a browser document's object model that the page filler uses,
// over libxml2's HTML parser: load a page, find elements by id, set their
// text or inner HTML, append table rows and cells, set attributes and the
// style's display, walk the pictures, serialise. No Qt.
//
// Text given to SetText, AppendText and SetAttribute is stored as text: the
// serialiser escapes it, so "<b>" shows as "<b>". SetInnerHtml parses markup.
// All text is UTF-8.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace html {

class Document;

// A handle to one element of a document; empty when a lookup found nothing.
// Valid while its document lives and the element is not removed.
class Element {
public:
    Element() = default;
    explicit operator bool() const { return node_ != nullptr; }

    std::string TagName() const;                         // lower case ("table", "td")
    std::string Attribute(std::string_view name) const;  // "" when missing
    bool HasAttribute(std::string_view name) const;
    void SetAttribute(std::string_view name, std::string_view value);

    // Replaces the children with one text node.
    void SetText(std::string_view text);
    // Replaces the children with the parsed fragment.
    void SetInnerHtml(std::string_view markup);
    void AppendText(std::string_view text);
    void AppendHtml(std::string_view markup);
    Element AppendElement(std::string_view tag);
    // The text of all descendants.
    std::string Text() const;
    // The element as markup, itself included.
    std::string OuterHtml() const;
    std::string InnerHtml() const;

    // style="display:..." set, or taken out when `value` is empty (shown).
    void SetStyleDisplay(std::string_view value);
    std::string StyleDisplay() const;

    // Tables and rows as the browser's insertRow()/insertCell() without an
    // index: a row goes at the end of the table's last TBODY (or the table
    // when it has none), a cell at the end of the row.
    Element InsertRow();
    Element InsertCell();
    // Child elements of a table's rows, in order (its TBODY rows included).
    std::vector<Element> Rows() const;
    std::vector<Element> Cells() const;
    // The elements below this one by tag name (lower case), in document order.
    std::vector<Element> ElementsByTag(std::string_view tag) const;
    // Takes the element's place with a text node; the handle is empty after.
    void ReplaceWithText(std::string_view text);

    _xmlNode* Node() const { return node_; }

private:
    friend class Document;
    Element(Document* doc, _xmlNode* node) : doc_(doc), node_(node) {}
    Document* doc_ = nullptr;
    _xmlNode* node_ = nullptr;
};

class Document {
public:
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses a whole page; never fails on bad markup (the parser repairs it),
    // returns null only when nothing could be parsed.
    static std::unique_ptr<Document> Parse(std::string_view markup);
    // Reads and parses a file; null when it cannot be read.
    static std::unique_ptr<Document> Load(const std::string& path);
    // A deep copy, cheaper than parsing the same text again.
    std::unique_ptr<Document> Clone() const;

    // Case-sensitive lookup of the id attribute anywhere in the document.
    Element FindById(std::string_view id);
    Element Body();
    Element Head();
    // The IMG elements in document order.
    std::vector<Element> Images();
    // Elements by tag name (lower case), in document order.
    std::vector<Element> ElementsByTag(std::string_view tag);

    // The whole document as UTF-8 markup.
    std::string Serialize() const;

private:
    friend class Element;
    explicit Document(_xmlDoc* doc) : doc_(doc) {}
    void Invalidate() { indexed_ = false; }
    _xmlDoc* doc_;
    bool indexed_ = false;
    std::unordered_map<std::string, _xmlNode*> ids_;
};

}  // namespace html
