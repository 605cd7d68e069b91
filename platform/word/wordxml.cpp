#include "platform/word/wordxml.h"

#include <algorithm>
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
    if (size <= 0) size = kNormalSize;
    // Arial's line (ascent, descent and gap: 1.15 of the size) at the 110 %
    // of the normal style (w:line 264).
    return static_cast<int>(size * 20 * 1.15 * 1.1);
}

int CellParagraphHeight(std::size_t chars, int lineBreaks, int width, double size) {
    // Single spacing (w:line 240) with 40 twips above and below.
    const double pt = size > 0 ? size : kNormalSize;
    return ParagraphLines(chars, lineBreaks, width, size) * static_cast<int>(pt * 20 * 1.15) + 80;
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
