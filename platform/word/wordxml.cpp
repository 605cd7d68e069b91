#include "platform/word/wordxml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace word::detail {

namespace {

// Decodes one UTF-8 character at s[i]; returns its length, or 0 for a byte
// that starts no valid sequence.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and values beyond Unicode are no characters.
    static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF) return 0;
    return n;
}

bool XmlAllows(std::uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

void AppendTextRun(std::string& out, std::string_view text, const std::string& rPr) {
    if (text.empty()) return;
    out += "<w:r>";
    out += rPr;
    out += "<w:t xml:space=\"preserve\">";
    AppendXmlText(out, text);
    out += "</w:t></w:r>";
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = DecodeUtf8(text, i, cp);
        if (n == 0) {
            ++i;
            continue;
        }
        if (XmlAllows(cp)) {
            switch (cp) {
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '&':
                    out += "&amp;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\r':
                    out += "&#13;";
                    break;
                default:
                    out.append(text.substr(i, n));
            }
        }
        i += n;
    }
}

std::string XmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    AppendXmlText(out, text);
    return out;
}

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

int AppendRuns(std::string& out, std::string_view text, const RunFormat& fmt) {
    // The properties in the order the schema gives them.
    std::string rPr;
    if (fmt.hyperlink) rPr += "<w:rStyle w:val=\"Hyperlink\"/>";
    if (!fmt.family.empty()) {
        const std::string f = XmlText(fmt.family);
        rPr += "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:eastAsia=\"" + f + "\" w:cs=\"" + f +
               "\"/>";
    }
    if (fmt.bold) rPr += "<w:b/><w:bCs/>";
    if (fmt.italic) rPr += "<w:i/><w:iCs/>";
    if (fmt.strike) rPr += "<w:strike/>";
    if (!fmt.color.empty()) rPr += "<w:color w:val=\"" + XmlText(fmt.color) + "\"/>";
    if (fmt.size > 0) {
        const int half = static_cast<int>(std::lround(fmt.size * 2));
        rPr +=
            "<w:sz w:val=\"" + std::to_string(half) + "\"/><w:szCs w:val=\"" + std::to_string(half) + "\"/>";
    }
    if (fmt.underline) rPr += "<w:u w:val=\"single\"/>";
    if (fmt.vertical != RunFormat::Vertical::Baseline)
        rPr += fmt.vertical == RunFormat::Vertical::Superscript ? "<w:vertAlign w:val=\"superscript\"/>"
                                                                : "<w:vertAlign w:val=\"subscript\"/>";
    if (!rPr.empty()) rPr = "<w:rPr>" + rPr + "</w:rPr>";
    int breaks = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? '\0' : text[i];
        if (!end && c != '\t' && c != '\n' && c != '\r') continue;
        AppendTextRun(out, text.substr(start, i - start), rPr);
        if (!end) {
            if (c == '\t') {
                out += "<w:r>" + rPr + "<w:tab/></w:r>";
            } else {
                // CR LF is one line break.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "<w:r>" + rPr + "<w:br/></w:r>";
                ++breaks;
            }
        }
        start = i + 1;
    }
    return breaks;
}

void AppendFieldBegin(std::string& out, std::string_view code) {
    out += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> ";
    AppendXmlText(out, code);
    out += " </w:instrText></w:r>";
}

void AppendFieldSeparate(std::string& out) {
    out += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
}

void AppendFieldEnd(std::string& out) {
    out += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

std::string FieldArgument(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // Line ends cannot stand in a field code.
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    out += '"';
    return out;
}

namespace {

// Advance widths of Arial (and of the metric-compatible fonts a reader puts
// in its place) for the printable ASCII characters, in thousandths of the
// font size.
constexpr short kArial[95] = {278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278,
                              333, 278, 278,                                                     // space to /
                              556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                 // 0 to 9
                              278, 278, 584, 584, 584, 556, 1015,                                // : to @
                              667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,  // A to M
                              722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,  // N to Z
                              278, 278, 278, 469, 556, 333,                                      // [ to `
                              556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,  // a to m
                              556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,  // n to z
                              334, 260, 334, 584};                                               // { to ~
constexpr short kArialBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// The width of one character in thousandths of the font size; `len` gets
// its length in bytes.
int CharWidth(std::string_view s, std::size_t i, bool bold, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        len = 1;
        if (b < 0x20 || b == 0x7F) return 0;
        return (bold ? kArialBold : kArial)[b - 0x20];
    }
    std::uint32_t cp = 0;
    len = DecodeUtf8(s, i, cp);
    if (len == 0) {
        len = 1;
        return 0;
    }
    // East Asian characters are square; other letters as an average one.
    return cp >= 0x2E80 && cp < 0xA000 ? 1000 : cp >= 0xAC00 && cp < 0xD7A4 ? 1000 : 556;
}

}  // namespace

TextFit FitText(std::string_view text, int firstWidth, int width, double size, bool bold) {
    if (size <= 0) size = kNormalSize;
    // In thousandths of the font size, as the widths are.
    const double scale = 1000 / (size * 20);
    const double roomFirst = std::max(1.0, firstWidth * scale), roomNext = std::max(1.0, width * scale);
    int lines = 1;
    double room = roomFirst;
    double line = 0;  // the width set on the current line
    auto newLine = [&] {
        ++lines;
        line = 0;
        room = roomNext;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            newLine();
            continue;
        }
        // A piece up to the next place a line may break: after spaces, and
        // after a hyphen, a slash or a question mark that a letter follows.
        // Spaces at the end of a line take no room.
        double word = 0;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\r') {
            std::size_t len = 1;
            word += CharWidth(text, j, bold, len);
            j += len;
            if ((text[j - 1] == '-' || text[j - 1] == '/' || text[j - 1] == '?') && j < text.size() &&
                std::isalpha(static_cast<unsigned char>(text[j])))
                break;
        }
        if (line > 0 && line + word > room) newLine();
        if (word <= room) {
            line += word;
        } else {
            // A piece longer than a line breaks where it runs over.
            for (std::size_t k = i; k < j;) {
                std::size_t len = 1;
                const int w = CharWidth(text, k, bold, len);
                if (line > 0 && line + w > room) newLine();
                line += w;
                k += len;
            }
        }
        for (; j < text.size() && text[j] == ' '; ++j) line += kArial[0];
        i = j;
    }
    return {std::min(lines, 1 << 20), static_cast<int>(std::ceil(line / scale))};
}

int TextLineWidth(std::string_view text) {
    double w = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        w += CharWidth(text, i, false, len);
        i += len;
    }
    return static_cast<int>(std::ceil(w * kNormalSize * 20 / 1000));
}

int TextLines(std::string_view text, int width, double size, bool bold) {
    return FitText(text, width, width, size, bold).lines;
}

int ParagraphLines(std::size_t chars, int lineBreaks, int width, double size) {
    if (size <= 0) size = kNormalSize;
    // An average character is about half as wide as the font is high.
    const double charTwips = size * 20 * 0.5;
    const auto perLine = std::max<std::size_t>(1, static_cast<std::size_t>(width / charTwips));
    const std::size_t lines = std::max<std::size_t>(1, (chars + perLine - 1) / perLine) +
                              static_cast<std::size_t>(std::max(0, lineBreaks));
    return static_cast<int>(std::min<std::size_t>(lines, 1u << 20));
}

int LineTwips(double size) {
    // The text's height at the 110 % of the normal style (w:line 264).
    return TextLineTwips(size) * 11 / 10;
}

int TextLineTwips(double size) {
    if (size <= 0) size = kNormalSize;
    // Arial's ascent, descent and gap, about 1.15 of the size, as a reader
    // rounds them for the sizes of the styles; other sizes by the ratio.
    static const struct {
        double size;
        int twips;
    } kMeasured[] = {{11, 253}, {11.5, 265}, {13, 300}, {16, 369}};
    for (const auto& m : kMeasured)
        if (size == m.size) return m.twips;
    return static_cast<int>(std::lround(size * 20 * 1.153));
}

int PictureLineTwips(int pictureTwips, double size) {
    if (size <= 0) size = kNormalSize;
    // The 10 % the normal style adds to a line is added to the picture's
    // height; the font's own height is not.
    const int extra = LineTwips(size) - TextLineTwips(size);
    return std::max(LineTwips(size), pictureTwips + extra);
}

int CellLinesHeight(int lines, double size) {
    // Single spacing (w:line 240) with 40 twips above and below.
    return lines * TextLineTwips(size) + 80;
}

int CellParagraphHeight(std::size_t chars, int lineBreaks, int width, double size) {
    return CellLinesHeight(ParagraphLines(chars, lineBreaks, width, size), size);
}

int ParagraphHeight(std::size_t chars, int lineBreaks, int width, double size, int spaceBefore,
                    int spaceAfter) {
    return spaceBefore + ParagraphLines(chars, lineBreaks, width, size) * LineTwips(size) + spaceAfter;
}

std::string TableXml(const std::vector<std::vector<std::string>>& rows, int width, bool headerRow) {
    std::size_t columns = 1;
    for (const auto& r : rows) columns = std::max(columns, r.size());
    const int colWidth = std::max(200, width / static_cast<int>(columns));
    std::string xml = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"" +
                      std::to_string(colWidth * static_cast<int>(columns)) +
                      "\" w:type=\"dxa\"/><w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" "
                      "w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/>"
                      "</w:tblPr><w:tblGrid>";
    for (std::size_t c = 0; c < columns; ++c) xml += "<w:gridCol w:w=\"" + std::to_string(colWidth) + "\"/>";
    xml += "</w:tblGrid>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        xml += "<w:tr>";
        if (r == 0 && headerRow) xml += "<w:trPr><w:tblHeader/></w:trPr>";
        for (std::size_t c = 0; c < columns; ++c) {
            xml += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(colWidth) + "\" w:type=\"dxa\"/></w:tcPr>";
            const std::string* content = c < rows[r].size() ? &rows[r][c] : nullptr;
            xml += content && !content->empty() ? *content : std::string("<w:p/>");
            xml += "</w:tc>";
        }
        xml += "</w:tr>";
    }
    xml += "</w:tbl>";
    return xml;
}

}  // namespace word::detail
