/*
 * Test helpers that read back a saved .docx package. PartNames and ReadPart open the zip archive
 * fresh on each call to list its entries or pull out one entry's bytes. The caller then hands that
 * XML either to XmlPart, which answers XPath queries with fixed namespace prefixes, or to
 * BodyParagraphs, which flattens the body into paragraphs with their style and text.
 * AddPictureFile inserts an image file through the word selection. Any failure to open, read,
 * parse or evaluate throws std::runtime_error, and no state is shared between calls.
 */
#include "tests/worddoc/docxread.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

#include <stdexcept>

#include "platform/picture/picture.h"
#include "platform/word/word.h"
#include "tests/support/testsupport.h"

namespace zvtest {

bool AddPictureFile(word::Selection& sel, const std::string& path) {
    // The callback loads the file into bytes and returns whether picture::Check accepts them,
    // filling header along the way.
    return sel.AddPicture(path, [&](std::string& bytes, picture::Header& header) {
        std::string why;
        bytes = ReadFile(path);
        return picture::Check(bytes, header, why);
    });
}

namespace {

// Owns the archive handle. The constructor throws when the archive cannot be opened, so the
// destructor always has a handle to release.
struct Zip {
    zip_t* z = nullptr;
    explicit Zip(const std::string& path) {
        int err = 0;
        z = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!z) throw std::runtime_error("cannot open package " + path);
    }
    ~Zip() { zip_discard(z); }
};

void Register(xmlXPathContext* ctx) {
    // These prefixes are the only ones XPath expressions passed to XmlPart can use, for example
    // w:p or rel:Relationship.
    const char* ns[][2] = {{"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
                           {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
                           {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
                           {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
                           {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
                           {"rel", "http://schemas.openxmlformats.org/package/2006/relationships"}};
    for (auto& n : ns)
        xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>(n[0]),
                           reinterpret_cast<const xmlChar*>(n[1]));
}

// libxml stores the local name without its prefix, so w:p and any other namespace's p both compare
// as "p".
std::string Name(const xmlNode* n) {
    return n->name ? reinterpret_cast<const char*>(n->name) : "";
}

// Appends text in document order: each t adds its content, tab adds a tab character, and r,
// hyperlink, ins and smartTag are searched recursively. Any other element is skipped, along with
// everything inside it.
void RunText(const xmlNode* n, std::string& out) {
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string name = Name(c);
        if (name == "t") {
            xmlChar* t = xmlNodeGetContent(c);
            if (t) out += reinterpret_cast<const char*>(t);
            xmlFree(t);
        } else if (name == "tab") {
            out += '\t';
        } else if (name == "br") {
            // A line break; a page break shows as nothing.
            xmlChar* type =
                xmlGetNsProp(c, reinterpret_cast<const xmlChar*>("type"), c->ns ? c->ns->href : nullptr);
            // No type attribute, or type textWrapping, adds a newline. Any other type value adds
            // nothing.
            if (!type || std::string(reinterpret_cast<const char*>(type)) == "textWrapping") out += '\n';
            xmlFree(type);
        } else if (name == "r" || name == "hyperlink" || name == "ins" || name == "smartTag") {
            RunText(c, out);
        }
    }
}

// Only p, tbl, tr and tc are visited. A paragraph inside any table level gets inTable true, and so
// does a paragraph in a nested table. Elements such as sdt are skipped entirely, including the
// paragraphs inside them.
void Collect(const xmlNode* n, bool inTable, std::vector<Para>& out) {
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string name = Name(c);
        if (name == "p") {
            Para p;
            p.inTable = inTable;
            for (const xmlNode* k = c->children; k; k = k->next)
                if (k->type == XML_ELEMENT_NODE && Name(k) == "pPr")
                    for (const xmlNode* s = k->children; s; s = s->next)
                        if (s->type == XML_ELEMENT_NODE && Name(s) == "pStyle") {
                            // If a paragraph has more than one pStyle, the last one read wins.
                            xmlChar* v = xmlGetNsProp(s, reinterpret_cast<const xmlChar*>("val"),
                                                      s->ns ? s->ns->href : nullptr);
                            if (v) p.style = reinterpret_cast<const char*>(v);
                            xmlFree(v);
                        }
            RunText(c, p.text);
            out.push_back(std::move(p));
        } else if (name == "tbl" || name == "tr" || name == "tc") {
            Collect(c, true, out);
        }
    }
}

}  // namespace

std::string ReadPart(const std::string& docx, const std::string& part) {
    Zip z(docx);
    zip_stat_t st;
    // The stat gives the uncompressed size, so the buffer can be allocated before reading. A
    // missing part throws here rather than at open.
    if (zip_stat(z.z, part.c_str(), 0, &st) != 0) throw std::runtime_error("no part " + part);
    zip_file_t* f = zip_fopen(z.z, part.c_str(), 0);
    if (!f) throw std::runtime_error("cannot open part " + part);
    std::string data(st.size, '\0');
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    // A short read counts as a failure, so the caller never gets a partly filled buffer.
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
        throw std::runtime_error("cannot read part " + part);
    return data;
}

std::vector<std::string> PartNames(const std::string& docx) {
    Zip z(docx);
    std::vector<std::string> names;
    const zip_int64_t n = zip_get_num_entries(z.z, 0);
    // Names come back in archive index order, not sorted.
    for (zip_int64_t i = 0; i < n; ++i)
        names.emplace_back(zip_get_name(z.z, static_cast<zip_uint64_t>(i), 0));
    return names;
}

XmlPart::XmlPart(const std::string& xml) {
    // NONET stops network access during parsing, and HUGE lifts libxml's default size limits.
    doc_ = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc_) throw std::runtime_error("not well-formed XML");
}

XmlPart::~XmlPart() {
    xmlFreeDoc(doc_);
}

// Returns the string value of each node in the result, in document order. For example,
// //w:pStyle/@w:val gives one style name per styled paragraph. An expression that is not a
// node-set yields an empty vector.
std::vector<std::string> XmlPart::Strings(const std::string& xpath) const {
    xmlXPathContext* ctx = xmlXPathNewContext(doc_);
    Register(ctx);
    xmlXPathObject* obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    std::vector<std::string> out;
    if (obj && obj->nodesetval)
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            xmlChar* s = xmlXPathCastNodeToString(obj->nodesetval->nodeTab[i]);
            out.emplace_back(reinterpret_cast<const char*>(s));
            xmlFree(s);
        }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    if (!obj) throw std::runtime_error("bad XPath " + xpath);
    return out;
}

double XmlPart::Number(const std::string& xpath) const {
    xmlXPathContext* ctx = xmlXPathNewContext(doc_);
    Register(ctx);
    xmlXPathObject* obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    // The result follows XPath number conversion: count(//w:p) gives the paragraph count, and a
    // non-numeric string gives NaN.
    const double v = obj ? xmlXPathCastToNumber(obj) : -1;
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    if (!obj) throw std::runtime_error("bad XPath " + xpath);
    return v;
}

std::string XmlPart::String(const std::string& xpath) const {
    xmlXPathContext* ctx = xmlXPathNewContext(doc_);
    Register(ctx);
    xmlXPathObject* obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    std::string v;
    if (obj) {
        // For a node-set, this is the string value of its first node in document order. An empty
        // set gives "".
        xmlChar* s = xmlXPathCastToString(obj);
        v = reinterpret_cast<const char*>(s);
        xmlFree(s);
    }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    if (!obj) throw std::runtime_error("bad XPath " + xpath);
    return v;
}

std::vector<Para> BodyParagraphs(const std::string& documentXml) {
    xmlDoc* doc = xmlReadMemory(documentXml.data(), static_cast<int>(documentXml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) throw std::runtime_error("not well-formed XML");
    std::vector<Para> out;
    const xmlNode* root = xmlDocGetRootElement(doc);
    // Only direct body children of the root element are collected, as in w:document/w:body.
    for (const xmlNode* c = root ? root->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Name(c) == "body") Collect(c, false, out);
    xmlFreeDoc(doc);
    return out;
}

}  // namespace zvtest
