/*
 * Wraps a libxml2 HTML tree as a Document that owns the parsed xmlDoc, and Elements that are light
 * handles made of a node pointer and a pointer back to their Document. Parsing and fragment
 * insertion both go through htmlReadMemory with the same quiet, offline options. FindById uses an
 * id-to-node map that is built lazily and rebuilt after any Element call that removes elements or
 * sets an id marks it stale through Invalidate. All output goes through Dump, which serialises
 * without added formatting and then rewrites the end tags the writer gives WBR.
 */
#include "platform/html/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace html {

namespace {

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}
const char* C(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}
std::string Str(std::string_view s) {
    return std::string(s);
}

// Parser errors and warnings are not reported, no network access is made, and small text nodes are
// stored compactly.
constexpr int kParseOptions =
    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT;

bool IsElement(xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE;
}

bool NameIs(xmlNode* n, const char* name) {
    return IsElement(n) && n->name && std::strcmp(C(n->name), name) == 0;
}

// Depth-first walk in document order.
template <class F>
void Walk(xmlNode* n, F&& f) {
    // Visits n and each sibling after it, calling f on an element before descending into its
    // children; recursion depth follows element nesting.
    for (; n; n = n->next) {
        if (IsElement(n)) {
            f(n);
            Walk(n->children, f);
        }
    }
}

// True when an element went with them: the id index may then point at
// freed nodes.
bool RemoveChildren(xmlNode* n) {
    bool elements = false;
    xmlNode* c = n->children;
    while (c) {
        // The successor is read before the node is freed, because c->next cannot be read after
        // xmlFreeNode.
        xmlNode* next = c->next;
        elements = elements || IsElement(c);
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
    return elements;
}

// The writer knows no WBR and gives it an end tag, which the element never
// has. Text and attribute values are written escaped, and no script or
// style of our pages holds the pair, so each one is an element.
std::string WithoutWbrEndTags(const std::string& s) {
    static constexpr std::string_view kWithEnd = "<wbr></wbr>";
    std::size_t at = s.find(kWithEnd);
    // With no match the input is returned unchanged; for example "a<wbr></wbr>b" becomes
    // "a<wbr>b".
    if (at == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = s.find(kWithEnd, from)) {
        out.append(s, from, at - from);
        out += "<wbr>";
        from = at + kWithEnd.size();
    }
    out.append(s, from, std::string::npos);
    return out;
}

std::string Dump(xmlDoc* doc, xmlNode* node, bool wholeDocument) {
    xmlBuffer* buf = xmlBufferCreate();
    if (!buf) return {};
    xmlOutputBuffer* out = xmlOutputBufferCreateBuffer(buf, nullptr);
    if (!out) {
        xmlBufferFree(buf);
        return {};
    }
    // A format flag of 0 means the writer adds no indentation or line breaks.
    if (wholeDocument)
        htmlDocContentDumpFormatOutput(out, doc, "UTF-8", 0);
    else
        htmlNodeDumpFormatOutput(out, doc, node, "UTF-8", 0);
    // The output buffer is flushed so that buf holds everything before its content is copied; buf
    // is freed separately after the output buffer is closed.
    xmlOutputBufferFlush(out);
    std::string s(C(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlOutputBufferClose(out);
    xmlBufferFree(buf);
    return WithoutWbrEndTags(s);
}

xmlNode* FirstChildNamed(xmlNode* parent, const char* name) {
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (NameIs(c, name)) return c;
    return nullptr;
}

// Appends the parsed fragment's nodes to `target`.
void AppendFragment(xmlDoc* doc, xmlNode* target, std::string_view markup) {
    // Markup with no "<" or "&" has nothing to parse, so it is added as text; for example "5 > 3"
    // goes in as is. Str makes a NUL-terminated copy, and the length is passed as well.
    if (markup.find_first_of("<&") == std::string_view::npos) {
        xmlNodeAddContentLen(target, X(Str(markup).c_str()), static_cast<int>(markup.size()));
        return;
    }
    // The wrapper makes the parser place the fragment inside body, where it is found. The nodes
    // are copied into doc before the temporary document is freed.
    std::string wrapped = "<html><body>";
    wrapped.append(markup);
    wrapped += "</body></html>";
    xmlDoc* frag =
        htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8", kParseOptions);
    // If the parse fails, nothing is appended and no error is given.
    if (!frag) return;
    xmlNode* body = FirstChildNamed(xmlDocGetRootElement(frag), "body");
    if (body && body->children) {
        xmlNode* copy = xmlDocCopyNodeList(doc, body->children);
        if (copy) xmlAddChildList(target, copy);
    }
    xmlFreeDoc(frag);
}

}  // namespace

// ---- Element ---------------------------------------------------------------

std::string Element::TagName() const {
    return node_ && node_->name ? C(node_->name) : "";
}

std::string Element::Attribute(std::string_view name) const {
    if (!node_) return {};
    // xmlGetProp returns a copy that the caller owns, so it is freed once it has been copied into
    // the string.
    xmlChar* v = xmlGetProp(node_, X(Str(name).c_str()));
    if (!v) return {};
    std::string s = C(v);
    xmlFree(v);
    return s;
}

bool Element::HasAttribute(std::string_view name) const {
    return node_ && xmlHasProp(node_, X(Str(name).c_str())) != nullptr;
}

void Element::SetAttribute(std::string_view name, std::string_view value) {
    if (node_) xmlSetProp(node_, X(Str(name).c_str()), X(Str(value).c_str()));
    // Any change to id marks the index stale, so the next FindById rescans the tree; other
    // attributes leave the index as it is.
    if (doc_ && name == "id") doc_->Invalidate();
}

void Element::SetText(std::string_view text) {
    if (!node_) return;
    // The index is dropped only when an element was freed; removing text nodes alone leaves it
    // valid.
    if (RemoveChildren(node_) && doc_) doc_->Invalidate();
    AppendText(text);
}

void Element::SetInnerHtml(std::string_view markup) {
    if (!node_) return;
    if (RemoveChildren(node_) && doc_) doc_->Invalidate();
    AppendHtml(markup);
}

void Element::AppendText(std::string_view text) {
    // Empty text adds nothing, so SetText("") leaves the element with no children.
    if (!node_ || text.empty()) return;
    xmlNodeAddContentLen(node_, X(Str(text).c_str()), static_cast<int>(text.size()));
}

void Element::AppendHtml(std::string_view markup) {
    if (!node_ || markup.empty()) return;
    // Ids inside the fragment are not indexed: a description cannot take
    // the place of a page element the filler looks up afterwards.
    AppendFragment(node_->doc, node_, markup);
}

Element Element::AppendElement(std::string_view tag) {
    if (!node_) return {};
    // The new node belongs to the same document and has no namespace; the returned handle shares
    // this element's Document.
    xmlNode* n = xmlNewDocNode(node_->doc, nullptr, X(Str(tag).c_str()), nullptr);
    if (!n) return {};
    xmlAddChild(node_, n);
    return Element(doc_, n);
}

std::string Element::Text() const {
    if (!node_) return {};
    xmlChar* v = xmlNodeGetContent(node_);
    if (!v) return {};
    std::string s = C(v);
    xmlFree(v);
    return s;
}

std::string Element::OuterHtml() const {
    return node_ ? Dump(node_->doc, node_, false) : "";
}

std::string Element::InnerHtml() const {
    std::string s;
    // Each child is serialised on its own and the results are concatenated.
    for (xmlNode* c = node_ ? node_->children : nullptr; c; c = c->next) s += Dump(node_->doc, c, false);
    return s;
}

namespace {
std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
// The property name is compared without regard to case; for example " Display : none" gives true
// with the value "none".
bool IsDisplayDecl(const std::string& decl, std::string* value) {
    const size_t colon = decl.find(':');
    if (colon == std::string::npos) return false;
    std::string prop = Trim(decl.substr(0, colon));
    for (char& c : prop) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (prop != "display") return false;
    if (value) *value = Trim(decl.substr(colon + 1));
    return true;
}
}  // namespace

void Element::SetStyleDisplay(std::string_view value) {
    if (!node_) return;
    std::string style = Attribute("style"), kept;
    std::stringstream ss(style);
    // Example: "color:red; display:none;" with value "block" yields "color:red;display:block;".
    // Empty declarations and every display declaration are dropped.
    for (std::string decl; std::getline(ss, decl, ';');) {
        if (Trim(decl).empty() || IsDisplayDecl(decl, nullptr)) continue;
        kept += Trim(decl) + ";";
    }
    if (!value.empty()) kept += "display:" + Str(value) + ";";
    // The attribute is removed directly, not through SetAttribute, because a style change never
    // affects the id index.
    if (kept.empty())
        xmlUnsetProp(node_, X("style"));
    else
        SetAttribute("style", kept);
}

std::string Element::StyleDisplay() const {
    std::stringstream ss(Attribute("style"));
    std::string value;
    // The first display declaration wins, and its value is trimmed.
    for (std::string decl; std::getline(ss, decl, ';');)
        if (IsDisplayDecl(decl, &value)) return value;
    return {};
}

Element Element::InsertRow() {
    if (!node_) return {};
    xmlNode* parent = node_;
    xmlNode* lastBody = nullptr;
    // The last TBODY is used and THEAD and TFOOT are ignored; a table with no TBODY gets the row
    // as its own direct child.
    for (xmlNode* c = node_->children; c; c = c->next)
        if (NameIs(c, "tbody")) lastBody = c;
    if (lastBody) parent = lastBody;
    return Element(doc_, parent).AppendElement("tr");
}

Element Element::InsertCell() {
    return AppendElement("td");
}

std::vector<Element> Element::Rows() const {
    std::vector<Element> rows;
    // Rows are looked for only among direct children and one level of row groups, so rows of
    // tables nested in cells are not included.
    for (xmlNode* c = node_ ? node_->children : nullptr; c; c = c->next) {
        if (NameIs(c, "tr"))
            rows.push_back(Element(doc_, c));
        else if (NameIs(c, "tbody") || NameIs(c, "thead") || NameIs(c, "tfoot"))
            for (xmlNode* r = c->children; r; r = r->next)
                if (NameIs(r, "tr")) rows.push_back(Element(doc_, r));
    }
    return rows;
}

std::vector<Element> Element::Cells() const {
    std::vector<Element> cells;
    for (xmlNode* c = node_ ? node_->children : nullptr; c; c = c->next)
        if (NameIs(c, "td") || NameIs(c, "th")) cells.push_back(Element(doc_, c));
    return cells;
}

// ---- Document --------------------------------------------------------------

Document::~Document() {
    if (doc_) xmlFreeDoc(doc_);
}

std::unique_ptr<Document> Document::Parse(std::string_view markup) {
    // A static local is initialised once, even when several threads call Parse first.
    static const bool initialised = (xmlInitParser(), true);  // once, before threads parse
    (void)initialised;
    xmlDoc* d =
        htmlReadMemory(markup.data(), static_cast<int>(markup.size()), nullptr, "UTF-8", kParseOptions);
    if (!d) return nullptr;
    return std::unique_ptr<Document>(new Document(d));
}

std::unique_ptr<Document> Document::Load(const std::string& path) {
    // The file is opened in binary mode so its bytes reach the parser unchanged; a read error
    // (bad) gives null rather than a partial parse.
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return nullptr;
    return Parse(ss.str());
}

std::unique_ptr<Document> Document::Clone() const {
    // The 1 makes the copy recursive. The new Document starts with an empty, unindexed id map.
    xmlDoc* d = xmlCopyDoc(doc_, 1);
    if (!d) return nullptr;
    return std::unique_ptr<Document>(new Document(d));
}

Element Document::FindById(std::string_view id) {
    if (!indexed_) {
        ids_.clear();
        Walk(xmlDocGetRootElement(doc_), [this](xmlNode* n) {
            for (xmlAttr* a = n->properties; a; a = a->next) {
                // Only an id value held in the attribute's first child node is indexed.
                if (a->name && std::strcmp(C(a->name), "id") == 0 && a->children && a->children->content) {
                    // emplace never overwrites an existing key, so when ids repeat, the first
                    // element in document order is the one found.
                    ids_.emplace(C(a->children->content), n);
                    break;
                }
            }
        });
        indexed_ = true;
    }
    auto it = ids_.find(Str(id));
    return it == ids_.end() ? Element() : Element(this, it->second);
}

Element Document::Body() {
    // Only direct children of the root element are searched; an empty Element is returned when
    // there is none.
    return Element(this, FirstChildNamed(xmlDocGetRootElement(doc_), "body"));
}

Element Document::Head() {
    return Element(this, FirstChildNamed(xmlDocGetRootElement(doc_), "head"));
}

std::vector<Element> Element::ElementsByTag(std::string_view tag) const {
    std::vector<Element> out;
    if (!node_) return out;
    const std::string t = Str(tag);
    // The walk starts at the children, so the element itself is never part of the result.
    Walk(node_->children, [&](xmlNode* n) {
        if (std::strcmp(C(n->name), t.c_str()) == 0) out.push_back(Element(doc_, n));
    });
    return out;
}

void Element::ReplaceWithText(std::string_view text) {
    if (!node_) return;
    xmlNode* t = xmlNewDocTextLen(node_->doc, X(Str(text).c_str()), static_cast<int>(text.size()));
    // If the text node cannot be created, the element is still taken out of the tree.
    if (t)
        xmlReplaceNode(node_, t);
    else
        xmlUnlinkNode(node_);
    // The node type is read before the node is freed, because the node cannot be read after
    // xmlFreeNode.
    const bool element = IsElement(node_);
    xmlFreeNode(node_);
    node_ = nullptr;
    if (element && doc_) doc_->Invalidate();
}

std::vector<Element> Document::ElementsByTag(std::string_view tag) {
    std::vector<Element> out;
    const std::string t = Str(tag);
    // The walk starts at the root element, which can itself match.
    Walk(xmlDocGetRootElement(doc_), [&](xmlNode* n) {
        if (std::strcmp(C(n->name), t.c_str()) == 0) out.push_back(Element(this, n));
    });
    return out;
}

std::vector<Element> Document::Images() {
    return ElementsByTag("img");
}

std::string Document::Serialize() const {
    return Dump(doc_, nullptr, true);
}

}  // namespace html
