#pragma once
// Inside platform/word: XML text, run and paragraph pieces, the estimated
// layout, and the HTML fragment converter.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace word::detail {

// The text area of the page (A4, 2.54 cm margins), in twips.
constexpr int kPageWidth = 11906, kPageHeight = 16838, kMargin = 1440;
constexpr int kTextWidth = kPageWidth - 2 * kMargin;
constexpr int kTextHeight = kPageHeight - 2 * kMargin;
constexpr double kNormalSize = 11;  // points
// The room between the columns of a section of several.
constexpr int kColumnGap = 720;

// Appends UTF-8 text escaped for XML. Characters XML cannot hold (most
// control characters, lone surrogates, U+FFFE/U+FFFF) and bytes that are no
// UTF-8 are dropped; everything else is kept.
void AppendXmlText(std::string& out, std::string_view text);
std::string XmlText(std::string_view text);
// The number of characters (not bytes) of UTF-8 text.
std::size_t CharCount(std::string_view text);

// Run properties of typed or converted text.
struct RunFormat {
    bool bold = false, italic = false, underline = false, strike = false, hyperlink = false;
    enum class Vertical { Baseline, Superscript, Subscript } vertical = Vertical::Baseline;
    double size = 0;     // points, 0 for the style's
    std::string color;   // "RRGGBB", empty for the style's
    std::string family;  // font family, empty for the style's
};
// One or more runs for the text: tabs and line breaks become their own
// elements. Returns the number of line breaks in it.
int AppendRuns(std::string& out, std::string_view text, const RunFormat& fmt);
// A field's runs around its result runs: begin, code, separate, result, end.
void AppendFieldBegin(std::string& out, std::string_view code);
void AppendFieldSeparate(std::string& out);
void AppendFieldEnd(std::string& out);
// A field code's quoted argument: quotes and backslashes escaped.
std::string FieldArgument(std::string_view text);

// The number of lines of `text` in a column `width` twips wide, in Arial of
// `size` points (0: the normal size), from the widths of its characters:
// lines break at spaces and after a hyphen or a question mark before a
// letter (and after a slash before one, in the first word), a word longer
// than a line starts a line and breaks where it runs over, and a line end
// starts a new line.
int TextLines(std::string_view text, int width, double size, bool bold);
// The width of text on one line in the normal font, in twips.
int TextLineWidth(std::string_view text);
// The same with a first line `firstWidth` wide (a hanging indent makes the
// others narrower): the number of lines and the width of the last one.
struct TextFit {
    int lines;
    int lastLine;
};
TextFit FitText(std::string_view text, int firstWidth, int width, double size, bool bold);
int LineTwips(double size);
// The height of the text of such a line, without the room the spacing adds.
int TextLineTwips(double size);
// The height of a line that holds a picture `pictureTwips` high, in a font of
// `size` points: the picture and the line spacing's extra room.
int PictureLineTwips(int pictureTwips, double size);
// The height of a paragraph of `lines` lines in a table cell, where the
// table style spaces lines singly with a little room above and below; and
// what a row adds to its tallest cell (its border).
int CellLinesHeight(int lines, double size);
// The same for lines of the sizes given (0: the normal size).
int CellLinesHeight(const std::vector<double>& lineSizes);
constexpr int kRowBorder = 10;
// The spacing a table cell's paragraph has above and below its lines; two
// paragraphs in a cell are that far apart, not twice that.
constexpr int kCellPadding = 40;
// A table's top border, above its first row.
constexpr int kTableTopBorder = 10;
// A row lower than half a page's text is kept whole on its page
// (w:cantSplit): LibreOffice 7.4 splits such a row at a page's foot in one
// layout and moves it whole (or splits it elsewhere) in the next, so each
// update of the fields moved it, and the headings after it, the other way.
// A taller row may be split, or it would leave most of a page empty.
constexpr int kRowKeptWhole = kTextHeight / 2;
// A row's properties: kept whole when it is lower than kRowKeptWhole, and
// repeated at the top of each page as a header row; "" for neither.
std::string RowProperties(int height, bool header);
// The families a reader lays text out in, by their widths: Arial's (and the
// fonts metric-compatible with it), Times New Roman's, a fixed pitch, and the
// wide sans serif a reader puts in place of faces it lacks (Verdana, Tahoma).
enum class FontKind : unsigned char { Sans, Serif, Mono, Wide };
FontKind FontKindOf(std::string_view family);

// A run of text as it is measured: its font size in points (0: the
// paragraph style's), weight and family.
struct MeasureRun {
    std::string text;
    double size = 0;
    bool bold = false;
    FontKind font = FontKind::Sans;
};
// Appends text to the last run when it is of the same format.
void AppendMeasure(std::vector<MeasureRun>& runs, std::string_view text, double size, bool bold,
                   FontKind font);
// The lines of a paragraph of such runs in a column `width` twips wide,
// broken as TextLines breaks them: the largest font size on each line, runs
// of size 0 being of `styleSize` (0: the normal size). An empty line is of
// the size of the line end that makes it.
std::vector<double> RunLines(const std::vector<MeasureRun>& runs, int width, double styleSize);

// A block of converted HTML: a paragraph (properties beyond the style, runs)
// or a whole table.
struct Block {
    bool bTable = false;
    std::string pPr;   // paragraph: extra properties (indent, alignment)
    std::string runs;  // paragraph: its runs
    std::size_t chars = 0;
    int lineBreaks = 0;
    double maxSize = 0;  // paragraph: its largest font size in points, 0 for none set
    std::vector<MeasureRun> measure;  // paragraph: its text as it is measured
    int indent = 0;                   // paragraph: its left indent in twips
    int pictureTwips = 0;             // paragraph: its tallest picture's height
    std::string xml;     // table: the w:tbl element
    int height = 0;      // table: estimated height
    std::vector<int> rowHeights;  // table: each row's, its border included (where it has borders)
    // table: what of each row stays on a page where it is split: its
    // cells' first lines (a picture's line whole) and their padding.
    std::vector<int> rowLeast;
    bool bHeaderRow = false;      // table: its first row is a header, repeated on each page
    bool bBorders = true;         // table: drawn with lines, which take room above each row
};

// The drawing run of the picture an img names, no wider than `width` twips
// (in a table of the fragment when `bInTable`), with its height in twips;
// "" when there is none to embed, with `standIn` set to the text that takes
// the place of one without alternative text ("" for none).
using PictureHook = std::function<std::string(const std::string& src, int width, bool bInTable, int& height,
                                              std::string& standIn)>;

// Converts an HTML fragment into blocks for a column `width` twips wide;
// its text is bold, italic and sized as `base` before its own formats. Its
// pictures come from `pictures`; without one, or for a picture it does not
// give, the picture's alternative text ("[text]") or the hook's stand-in
// takes its place.
std::vector<Block> HtmlToBlocks(std::string_view html, int width, const RunFormat& base = {},
                                const PictureHook* pictures = nullptr);

// A table's XML from its cells' content (each a sequence of paragraphs and
// tables ending in a paragraph), row by row, with each row's height as
// estimated (its border included).
std::string TableXml(const std::vector<std::vector<std::string>>& rows, const std::vector<int>& heights,
                     int width, bool headerRow);

}  // namespace word::detail
