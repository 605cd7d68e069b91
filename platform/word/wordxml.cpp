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

// Times New Roman's, and the wide sans serif's (DejaVu Sans, which readers
// on Linux put in place of Verdana and Tahoma).
constexpr short kTimes[95] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667, 722, 611,
    556, 722, 722, 333, 389, 722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722, 722, 944, 722,
    722, 611, 333, 278, 333, 469, 500, 333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500,
    278, 778, 500, 500, 500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};
constexpr short kTimesBold[95] = {
    250, 333, 555, 500, 500,  1000, 833, 278, 333, 333, 500, 570, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500,  500,  500, 333, 333, 570, 570, 570, 500, 930, 722, 667, 722, 722, 667,
    611, 778, 778, 389, 500,  778,  667, 944, 722, 778, 611, 778, 722, 556, 667, 722, 722, 1000, 722,
    722, 667, 333, 278, 333,  581,  500, 333, 500, 556, 444, 556, 444, 333, 500, 556, 278, 333, 556,
    278, 833, 556, 500, 556,  556,  444, 389, 333, 556, 500, 722, 500, 500, 444, 394, 220, 394, 520};
constexpr short kWide[95] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, 636, 636, 636,
    636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770, 632,
    575, 775, 752, 295, 295, 656, 557, 863, 748, 787, 603, 787, 695, 635, 611, 732, 684, 989, 685,
    611, 685, 390, 337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579,
    278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
constexpr short kWideBold[95] = {
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365, 696, 696, 696,
    696, 696, 696, 696, 696, 696,  696, 400, 400, 838, 838, 838, 580, 1000, 774, 762, 734, 830, 683,
    683, 821, 837, 372, 372, 775,  637, 995, 837, 850, 733, 850, 770, 720, 682, 812, 774, 1103, 771,
    724, 725, 457, 365, 457, 838,  500, 500, 675, 716, 593, 716, 678, 435, 716, 712, 343, 343, 665,
    343, 1042, 712, 687, 716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838};

// The widths of a family's printable ASCII characters; none for a fixed
// pitch.
const short* WidthTable(FontKind font, bool bold) {
    switch (font) {
        case FontKind::Serif:
            return bold ? kTimesBold : kTimes;
        case FontKind::Wide:
            return bold ? kWideBold : kWide;
        case FontKind::Mono:
            return nullptr;
        default:
            return bold ? kArialBold : kArial;
    }
}

// The width of one character in thousandths of the font size; `len` gets
// its length in bytes.
int CharWidth(std::string_view s, std::size_t i, const short* table, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        len = 1;
        if (b < 0x20 || b == 0x7F) return 0;
        return table ? table[b - 0x20] : 600;
    }
    std::uint32_t cp = 0;
    len = DecodeUtf8(s, i, cp);
    if (len == 0) {
        len = 1;
        return 0;
    }
    // East Asian characters are square; other letters as an average one.
    return cp >= 0x2E80 && cp < 0xA000 ? 1000 : cp >= 0xAC00 && cp < 0xD7A4 ? 1000 : table ? table['n' - 0x20] : 600;
}
int CharWidth(std::string_view s, std::size_t i, bool bold, std::size_t& len) {
    return CharWidth(s, i, bold ? kArialBold : kArial, len);
}

// Whether a line may break between `prev` and `next`: after a hyphen or a
// question mark that a letter follows, and after a slash that a letter
// follows only in a paragraph's first word. LibreOffice 7.4 breaks a path
// or an address that starts its paragraph after its slashes, and one that
// follows a space only where it runs over.
bool BreaksAfter(char prev, char next, bool bFirstWord) {
    if (!std::isalpha(static_cast<unsigned char>(next))) return false;
    return prev == '-' || prev == '?' || (prev == '/' && bFirstWord);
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
    bool bFirstWord = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            newLine();
            bFirstWord = false;
            continue;
        }
        // A piece up to the next place a line may break: after spaces, and
        // after a hyphen or a question mark that a letter follows; after a
        // slash too, in the paragraph's first word only (see BreaksAfter).
        // Spaces at the end of a line take no room.
        double word = 0;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\r') {
            std::size_t len = 1;
            word += CharWidth(text, j, bold, len);
            j += len;
            if (j < text.size() && BreaksAfter(text[j - 1], text[j], bFirstWord)) break;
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
        for (; j < text.size() && text[j] == ' '; ++j) {
            line += kArial[0];
            bFirstWord = false;
        }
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

FontKind FontKindOf(std::string_view family) {
    std::string f;
    for (char c : family) f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (f.empty() || f == "arial" || f == "helvetica" || f == "liberation sans" || f == "arimo" ||
        f == "sans-serif" || f == "arial narrow")
        return FontKind::Sans;
    if (f == "times new roman" || f == "times" || f == "liberation serif" || f == "tinos" || f == "serif")
        return FontKind::Serif;
    if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos || f == "cousine" ||
        f == "consolas" || f == "lucida console" || f == "fixedsys")
        return FontKind::Mono;
    return FontKind::Wide;
}

void AppendMeasure(std::vector<MeasureRun>& runs, std::string_view text, double size, bool bold,
                   FontKind font) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().size == size && runs.back().bold == bold && runs.back().font == font)
        runs.back().text.append(text);
    else
        runs.push_back({std::string(text), size, bold, font});
}

std::vector<double> RunLines(const std::vector<MeasureRun>& runs, int width, double styleSize) {
    if (styleSize <= 0) styleSize = kNormalSize;
    std::vector<double> lines;
    const double room = std::max(1, width);
    double line = 0;      // the width set on the current line, in twips
    double lineSize = 0;  // the largest size on it, 0 while it holds nothing
    auto newLine = [&](double emptySize) {
        lines.push_back(lineSize > 0 ? lineSize : emptySize);
        line = 0;
        lineSize = 0;
    };
    // The characters of a piece up to the next place a line may break, which
    // may run over several runs: their widths and sizes.
    std::vector<std::pair<double, double>> piece;
    std::size_t r = 0, i = 0;
    auto sizeOf = [&](const MeasureRun& run) { return run.size > 0 ? run.size : styleSize; };
    auto skipEmpty = [&] {
        while (r < runs.size() && i >= runs[r].text.size()) {
            ++r;
            i = 0;
        }
    };
    skipEmpty();
    bool bFirstWord = true;
    double lastSize = runs.empty() ? styleSize : sizeOf(runs.front());
    while (r < runs.size()) {
        const MeasureRun& run = runs[r];
        const char c = run.text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < run.text.size() && run.text[i + 1] == '\n') ++i;
            ++i;
            newLine(sizeOf(run));
            bFirstWord = false;
            skipEmpty();
            continue;
        }
        // The piece, across runs.
        piece.clear();
        double word = 0, wordSize = 0;
        while (r < runs.size()) {
            const MeasureRun& pr = runs[r];
            const char pc = pr.text[i];
            if (pc == ' ' || pc == '\n' || pc == '\r') break;
            const short* table = WidthTable(pr.font, pr.bold);
            std::size_t len = 1;
            const double size = sizeOf(pr);
            const double w = CharWidth(pr.text, i, table, len) * size * 20 / 1000;
            piece.emplace_back(w, size);
            word += w;
            wordSize = std::max(wordSize, size);
            lastSize = size;
            i += len;
            const char prev = pr.text[i - 1];
            skipEmpty();
            if (r < runs.size() && BreaksAfter(prev, runs[r].text[i], bFirstWord)) break;
        }
        if (!piece.empty()) {
            if (line > 0 && line + word > room) newLine(lastSize);
            if (word <= room) {
                line += word;
                lineSize = std::max(lineSize, wordSize);
            } else {
                // A piece longer than a line breaks where it runs over.
                for (const auto& [w, size] : piece) {
                    if (line > 0 && line + w > room) newLine(size);
                    line += w;
                    lineSize = std::max(lineSize, size);
                }
            }
        }
        // Spaces at the end of a line take no room.
        while (r < runs.size() && runs[r].text[i] == ' ') {
            bFirstWord = false;
            const MeasureRun& sr = runs[r];
            line += WidthTable(sr.font, sr.bold) ? WidthTable(sr.font, sr.bold)[0] * sizeOf(sr) * 20 / 1000
                                                  : 600 * sizeOf(sr) * 20 / 1000;
            ++i;
            skipEmpty();
        }
    }
    newLine(lastSize);
    if (lines.size() > (1u << 20)) lines.resize(1u << 20);
    return lines;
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

int CellLinesHeight(const std::vector<double>& lineSizes) {
    int h = 80;
    for (double size : lineSizes) h += TextLineTwips(size);
    return h;
}

std::string RowProperties(int height, bool header) {
    // A row of one line is never split, marked or not; LibreOffice 7.4 lost
    // the rows after such a marked row where it ended at a page's foot.
    const bool bKeep = height < kRowKeptWhole && height > CellLinesHeight(1, 0) + kRowBorder;
    if (!bKeep && !header) return {};
    std::string trPr = "<w:trPr>";
    if (bKeep) trPr += "<w:cantSplit/>";
    if (header) trPr += "<w:tblHeader/>";
    return trPr + "</w:trPr>";
}

std::string TableXml(const std::vector<std::vector<std::string>>& rows, const std::vector<int>& heights,
                     int width, bool headerRow) {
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
        xml += "<w:tr>" + RowProperties(r < heights.size() ? heights[r] : 0, r == 0 && headerRow);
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
