#pragma once
// Reads a .docx package in tests: a part's bytes, and XPath over its XML with
// the WordprocessingML prefixes (w, r, wp, a, pic) bound.
#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;

namespace word {
class Selection;
}

namespace zvtest {

// The picture file at `path` embedded as the documentation run embeds one:
// read and checked (picture::Check) before the document takes it; false when
// it is no whole picture.
bool AddPictureFile(word::Selection& sel, const std::string& path);

// The part's bytes; throws std::runtime_error when the package or the part
// cannot be read.
std::string ReadPart(const std::string& docx, const std::string& part);
std::vector<std::string> PartNames(const std::string& docx);

class XmlPart {
public:
    explicit XmlPart(const std::string& xml);
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // The string value of each node the expression selects.
    std::vector<std::string> Strings(const std::string& xpath) const;
    // The number the expression evaluates to (count(...), ...).
    double Number(const std::string& xpath) const;
    std::string String(const std::string& xpath) const;

private:
    _xmlDoc* doc_ = nullptr;
};

// A paragraph of the body in document order: its style id and its text (the
// w:t of its runs, tabs as "\t"; field codes left out).
struct Para {
    std::string style;
    std::string text;
    bool inTable = false;
};
std::vector<Para> BodyParagraphs(const std::string& documentXml);

}  // namespace zvtest
