// The document: selection, paragraphs, tables, pictures, contents and index,
// with the body streamed to a temporary file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <zlib.h>

#include "platform/core/error.h"
#include "platform/core/systemerror.h"
#include "platform/picture/picture.h"
#include "platform/word/package/package.h"
#include "platform/word/word.h"
#include "platform/word/wordxml.h"

namespace word {

using namespace detail;

namespace {

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int err) {
    const long stopped = zv::StoppingWriteNumber(err);
    throw zv::Error(stopped ? stopped : zv::err::kPathFileAccessError,
                    "Path/File access error: " + what + " " + path + " (" + zv::SystemErrorText(err) + ")");
}

// Heights and spacing of the built-in styles, as styles.xml defines them.
struct StyleMetrics {
    const char* id;
    double size;
    int before, after;
};
StyleMetrics Metrics(int style) {
    switch (style) {
        case wdStyleHeading1:
            return {"Heading1", 16, 360, 120};
        case wdStyleHeading2:
            return {"Heading2", 13, 240, 80};
        case wdStyleHeading3:
            return {"Heading3", 11.5, 200, 60};
        default:
            return {nullptr, kNormalSize, 0, 120};
    }
}
int HeadingLevel(int style) {
    return style == wdStyleHeading1 ? 1 : style == wdStyleHeading2 ? 2 : style == wdStyleHeading3 ? 3 : 0;
}

// A temporary file that is removed with its owner. A write that fails
// (a full disk) marks the document's files as broken: what was written last
// may be on disk in part, so nothing written after it can be trusted.
struct TempFile {
    std::string path;
    std::FILE* f = nullptr;
    std::uint64_t size = 0;
    bool* broken = nullptr;
    long* brokenForRoom = nullptr;  // the failed write stops every later one: its number
                                    // (zv::StoppingWriteNumber)

    [[noreturn]] void Fail(const std::string& what, int err) {
        if (broken) *broken = true;
        if (brokenForRoom && zv::StoppingWriteNumber(err)) *brokenForRoom = zv::StoppingWriteNumber(err);
        ThrowFileError(what, path, err);
    }
    void CheckUsable() const {
        if (broken && *broken)
            throw zv::Error(
                brokenForRoom && *brokenForRoom ? *brokenForRoom : zv::err::kPathFileAccessError,
                "Path/File access error: the document's temporary files could not be written (" + path + ")");
    }

    void Create(const std::string& folder, const char* stem) {
        path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + stem + "XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd < 0) ThrowFileError("cannot create the temporary file", path, errno);
        f = ::fdopen(fd, "w+b");
        if (!f) {
            const int err = errno;
            ::close(fd);
            ThrowFileError("cannot open the temporary file", path, err);
        }
        std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    }
    void Write(std::string_view data) {
        if (data.empty()) return;
        CheckUsable();
        if (std::fwrite(data.data(), 1, data.size(), f) != data.size())
            Fail("cannot write the temporary file", errno);
        size += data.size();
    }
    void Flush() {
        CheckUsable();
        if (std::fflush(f) != 0) Fail("cannot write the temporary file", errno);
    }
    void Truncate() {
        Flush();
        if (::ftruncate(::fileno(f), 0) != 0) Fail("cannot reset the temporary file", errno);
        std::rewind(f);
        size = 0;
    }
    ~TempFile() {
        if (f) std::fclose(f);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// A temporary file of deflated text, kept in pieces that a zip entry takes
// as they are: each piece a run of deflate blocks that ends on a byte
// boundary and refers back into no other piece (a full flush ends it), with
// the length and the CRC-32 of its text. The document's text is about ten
// times the size of its deflated form, so the work files and the saves of a
// run take about the room of the document itself.
struct DeflateFile {
    struct Piece {
        std::uint64_t offset = 0, length = 0;  // in the file
        std::uint64_t size = 0;                // of the text
        std::uint32_t crc = 0;
    };
    TempFile file;
    Piece open;                 // the piece being written
    std::vector<Piece> closed;  // the pieces before it
    std::uint64_t size = 0;     // the text written in all

    DeflateFile() = default;
    DeflateFile(const DeflateFile&) = delete;
    DeflateFile& operator=(const DeflateFile&) = delete;
    ~DeflateFile() {
        if (bInit_) deflateEnd(&z_);
    }

    void Create(const std::string& folder, const char* stem) {
        file.Create(folder, stem);
        if (deflateInit2(&z_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            ThrowFileError("cannot prepare the temporary file", file.path, ENOMEM);
        bInit_ = true;
        open.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    }
    void Write(std::string_view text) {
        if (text.empty()) return;
        pending_.append(text);
        open.crc = static_cast<std::uint32_t>(
            crc32(open.crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        open.size += text.size();
        size += text.size();
        if (pending_.size() >= (1u << 16)) Deflate(Z_NO_FLUSH);
    }
    // Everything written so far on disk as a whole run of blocks.
    void Flush() {
        Deflate(Z_FULL_FLUSH);
        file.Flush();
        open.length = file.size - open.offset;
    }
    // Ends the open piece; the next one starts where it ends.
    void EndPiece() {
        Flush();
        closed.push_back(open);
        open = Piece{file.size, 0, 0, static_cast<std::uint32_t>(crc32(0, nullptr, 0))};
    }
    void Truncate() {
        file.Truncate();
        deflateReset(&z_);
        pending_.clear();
        closed.clear();
        open = Piece{0, 0, 0, static_cast<std::uint32_t>(crc32(0, nullptr, 0))};
        size = 0;
    }

private:
    void Deflate(int flush) {
        z_.next_in = reinterpret_cast<Bytef*>(pending_.data());
        z_.avail_in = static_cast<uInt>(pending_.size());
        char out[1 << 16];
        do {
            z_.next_out = reinterpret_cast<Bytef*>(out);
            z_.avail_out = sizeof out;
            deflate(&z_, flush);
            file.Write(std::string_view(out, sizeof out - z_.avail_out));
        } while (z_.avail_out == 0);
        pending_.clear();
    }

    z_stream z_{};
    bool bInit_ = false;
    std::string pending_;  // text not deflated yet
};

// Ends the field of the contents or the index: in its still open first
// paragraph with a note when it lists nothing, else in a paragraph of its own.
void EndListField(std::string& out, bool bEmpty, const char* note) {
    if (bEmpty)
        out += std::string("<w:r><w:t>") + note + "</w:t></w:r>";
    else
        out += "<w:p>";
    AppendFieldEnd(out);
    out += "</w:p>";
}

// A row lower than half a page is never split between pages: it is written
// to be kept whole.

// The tallest picture the text of a page holds whole: its line adds the line
// spacing's room, and a reader cuts what runs past the page's foot. In a
// table cell less the cell's padding, the row's border and a header row of
// two lines that the table repeats above it on a new page.
constexpr int kPictureHeight = kTextHeight - 240;
constexpr int kPictureHeightInTable = kPictureHeight - 2 * kCellPadding - kRowBorder - kTableTopBorder -
                                      (2 * 253 + 2 * kCellPadding + kRowBorder);

// The estimated layout of text on pages of the text area's height, as a
// reader lays it out: the page (0-based), the height used on it and the
// space after its last paragraph.
struct Flow {
    std::uint32_t page = 0;
    int y = 0;
    int lastAfter = 0;
    // Whether the page began at a page break of the text: a reader keeps the
    // space before a paragraph at the top of such a page and drops it at the
    // top of a page the text flowed on to.
    bool bHardTop = true;
    // Where the last row placed starts on its page (from the text's top).
    int rowTop = 0;
    // The page breaks of the text so far: what lies on either side of one
    // lies on two pages for every reader.
    std::uint32_t hardBreaks = 0;
    // Every placing so far, counted: whether anything followed a paragraph.
    std::uint64_t placings = 0;

    void NextPage(bool hard = false) {
        ++placings;
        if (hard) ++hardBreaks;
        ++page;
        y = 0;
        lastAfter = 0;
        bHardTop = hard;
    }
    // Places a block of `height` twips that flows on over pages; returns the
    // page it starts on.
    std::uint32_t Place(int height) {
        ++placings;
        lastAfter = 0;
        const std::uint32_t start = page;
        y += height;
        while (y > kTextHeight) {
            ++page;
            y -= kTextHeight;
            bHardTop = false;
        }
        return start;
    }
    // Places a paragraph line by line, as a reader breaks pages between
    // lines: a line that does not fit starts the next page, and the room
    // left at the foot of the page stays empty. A line fits when its text
    // does: the room the line spacing adds below it may run past the foot.
    // A paragraph leaves no line of its own alone at the foot or the top of
    // a page (widow and orphan control). `keepWithNext` is the room that must
    // follow the paragraph on its page (a heading stays whole and with the
    // line after it); `extraTwips` is what a picture adds to the first line.
    // Returns the page of the first line.
    std::uint32_t PlaceLines(int before, int lines, double size, int extraTwips, int after,
                             int keepWithNext) {
        ++placings;
        const int line = LineTwips(size);
        const int slack = line - TextLineTwips(size);
        // Space before and the space after the paragraph above overlap: the
        // larger one stands between them.
        before = std::max(0, before - lastAfter);
        const int first = line + extraTwips;
        // The first line and what must follow it on its page: the second
        // line's text, or the next paragraph's first text. The room the
        // spacing adds below the first line lies between them: only the
        // last line's may run past the foot.
        const int keep = lines >= 2 ? line - slack : keepWithNext > 0 ? keepWithNext : -slack;
        if (y > 0 && y + before + first + keep > kTextHeight) NextPage();
        // A heading of several lines is kept whole and with the line after
        // it, as one of one line is.
        if (y > 0 && keepWithNext > 0 && lines >= 2 &&
            y + before + first + (lines - 1) * line + keepWithNext > kTextHeight)
            NextPage();
        // Two lines at least stay on either side of a break: a paragraph of
        // three with room for two goes on whole.
        if (y > 0 && lines == 3 && y + before + first + 2 * line - slack > kTextHeight) NextPage();
        if (y == 0 && !bHardTop) before = 0;
        y += before;
        const std::uint32_t start = page;
        y += first;
        while (y - slack > kTextHeight) {  // a picture taller than a page
            ++page;
            y -= kTextHeight;
            bHardTop = false;
        }
        for (int left = lines - 1; left > 0;) {
            int fit = std::max(0, (kTextHeight + slack - y) / line);
            if (fit >= left) {
                y += left * line;
                break;
            }
            // One line alone on the next page takes one more with it.
            if (left - fit == 1) fit = std::max(0, fit - 1);
            left -= fit;
            NextPage();
            y = line;
            --left;
        }
        // Space after the last line of a page is not carried over.
        y = std::min(y + after, kTextHeight);
        lastAfter = after;
        return start;
    }
    // Places a table row `height` twips high, its border included, with
    // `keep` more to follow it on its page; returns the page it starts on.
    // On a page the row goes on to, the table first repeats `repeat` twips
    // (its header row and top border). A row lower than half a page that
    // does not fit goes to the next page whole; a taller one is split between
    // lines, as a reader splits it: what fits stays. `least` is what of the
    // row must stay on the page where it is split: a line is never split,
    // and a line that holds a picture is as tall as the picture.
    // `pieces` (where given) are the parts of the row's tallest cell that a
    // reader never splits, in order: the lines of its paragraphs and the
    // rows of a table in it. A split row goes on piece by piece, each that
    // does not fit at a page's foot with the cell's padding below it
    // starting the next page below `repeat`.
    std::uint32_t PlaceRow(int height, int keep, int repeat, int least = 0,
                           const std::vector<int>* pieces = nullptr) {
        ++placings;
        lastAfter = 0;
        const int line = TextLineTwips(0);
        rowTop = y;
        if (y > 0 && y + height + keep > kTextHeight) {
            const int room = kTextHeight - y - keep - kCellPadding;
            if (height < kRowKeptWhole || room < line || kTextHeight - y - keep < least) {
                NextPage();
                y = rowTop = repeat;
            } else if (pieces && !pieces->empty()) {
                const std::uint32_t start = page;
                int at = y + kCellPadding;
                bool first = true;  // it fits: `least` holds it
                for (const int piece : *pieces) {
                    if (!first && at + piece + kCellPadding > kTextHeight) {
                        NextPage();
                        at = repeat + kCellPadding;
                    }
                    first = false;
                    at += piece;
                    while (at > kTextHeight) {  // a piece taller than a page
                        ++page;
                        at = at - kTextHeight + repeat;
                    }
                }
                y = std::min(at + kCellPadding + kRowBorder, kTextHeight);
                return start;
            } else {
                // The lines that fit stay; the rest starts the next page,
                // with the cells' padding on either side of the split and
                // what a paragraph kept together moves.
                const std::uint32_t start = page;
                height -= room / line * line + kCellPadding - line / 2;
                NextPage();
                y = repeat + height;
                while (y > kTextHeight) {
                    ++page;
                    y = y - kTextHeight + repeat;
                }
                return start;
            }
        }
        const std::uint32_t start = page;
        y += height;
        while (y > kTextHeight) {
            ++page;
            y = y - kTextHeight + repeat;
            bHardTop = false;
        }
        return start;
    }
    // The same for lines of the font sizes given (a line is as high as the
    // largest text on it), one at a time.
    std::uint32_t PlaceLineSizes(int before, const std::vector<double>& sizes, int extraTwips, int after,
                                 int keepWithNext) {
        if (sizes.empty()) return PlaceLines(before, 1, 0, extraTwips, after, keepWithNext);
        ++placings;
        const std::size_t n = sizes.size();
        auto height = [&](std::size_t k) { return LineTwips(sizes[k]); };
        auto slack = [&](std::size_t k) { return LineTwips(sizes[k]) - TextLineTwips(sizes[k]); };
        before = std::max(0, before - lastAfter);
        const int first = height(0) + extraTwips;
        // As PlaceLines: only the last line's spacing may run past the foot.
        const int keep = n >= 2 ? height(1) - slack(1) : keepWithNext > 0 ? keepWithNext : -slack(0);
        if (y > 0 && y + before + first + keep > kTextHeight) NextPage();
        // As PlaceLines: a paragraph of three lines with room for two goes on
        // whole.
        if (y > 0 && n == 3 && y + before + first + height(1) + height(2) - slack(2) > kTextHeight)
            NextPage();
        if (y == 0 && !bHardTop) before = 0;
        y += before;
        const std::uint32_t start = page;
        y += first;
        while (y - slack(0) > kTextHeight) {  // a picture taller than a page
            ++page;
            y -= kTextHeight;
            bHardTop = false;
        }
        std::size_t firstOnPage = 0;
        for (std::size_t k = 1; k < n; ++k) {
            const int h = height(k);
            if (y + h - slack(k) <= kTextHeight) {
                y += h;
                continue;
            }
            // One line alone on the next page takes one more with it.
            if (k + 1 == n && k - 1 > firstOnPage) {
                NextPage();
                y = height(k - 1) + h;
                firstOnPage = k - 1;
            } else {
                NextPage();
                y = h;
                firstOnPage = k;
            }
        }
        y = std::min(y + after, kTextHeight);
        lastAfter = after;
        return start;
    }
};

// A heading as the headings' temporary file keeps it, its text after it.
struct HeadingRecord {
    std::uint8_t level, afterContents;
    std::uint32_t page, id, length;
};
bool ReadHeading(std::FILE* in, HeadingRecord& rec, std::string& text) {
    if (std::fread(&rec, sizeof rec, 1, in) != 1) return false;
    text.resize(rec.length);
    return rec.length == 0 || std::fread(text.data(), 1, rec.length, in) == rec.length;
}

// Room a contents entry leaves beside its text for the page number.
constexpr int kPageNumberRoom = 700;

struct Picture {
    std::uint64_t offset = 0, size = 0;
    std::string ext;
};

// An index entry's marks: the bookmark around each and its page as
// estimated when it was marked.
struct IndexEntry {
    std::string text;
    struct Mark {
        std::uint32_t page;        // estimated, before the contents' own pages
        int top;                   // estimated, from the top of the page's text
        std::uint32_t hardBreaks;  // the text's page breaks before it
        bool afterContents;
        long bookmark;
    };
    std::vector<Mark> marks;
};

std::string IndexBookmark(long id) {
    return "_Idx" + std::to_string(id);
}

struct OpenParagraph {
    std::string runs;
    std::string pPr;    // extra properties from converted HTML
    std::string plain;  // the text, for a heading's contents entry
    // The typed text with its line breaks, measured by its characters'
    // widths while the paragraph holds no converted HTML.
    std::string measure;
    bool bHtml = false;
    bool bBold = false;
    std::size_t chars = 0;
    int lineBreaks = 0;
    int leadingPageBreaks = 0;  // before any text: what follows starts a page
    int pageBreaks = 0;
    int pictureTwips = 0;
    double maxSize = 0;
    // The text of a paragraph that holds converted HTML, measured run by
    // run, and its left indent.
    std::vector<MeasureRun> measureRuns;
    int indent = 0;
    bool HasContent() const { return !runs.empty(); }
};

}  // namespace

namespace detail {
// What the document reaches inside its tables.
struct TableAccess {
    static Table* New(Document& doc, int rows, int columns) { return new Table(doc, rows, columns); }
    static Table::CellData& At(Table& t, int row, int column) { return t.At(row, column); }
    static Table::CellData& At(const CellRange& c) { return c.table_.At(c.row_, c.column_); }
};
}  // namespace detail

struct Table::CellData {
    std::string text;
    bool bText = false;
    bool bold = false;
    std::string xml;  // closed paragraphs and tables put in through the selection
    int height = 0;
    std::string marks;                                  // index entry fields
    // The height of the cell's first line and its padding above: what of the
    // cell stays on a page where its row is split (0: a line of text).
    int firstLine = 0;
    // The parts of the cell a reader never splits (lines, and the rows of
    // a table in it), while it holds a table.
    bool bTable = false;
    std::vector<int> pieces;
    std::vector<std::pair<std::string, long>> entries;  // text and bookmark
};

struct Document::Impl {
    std::string workFolder;
    // The body's pieces end where the contents and the index stand.
    DeflateFile body, tocPart, indexPart;
    enum class After { Contents, Index };
    std::vector<After> afterPiece;
    TempFile headings, media;
    bool bBroken = false;  // a write to the files above failed
    long lBrokenForRoom = 0;  // ... for want of room: its number, else 0
    OpenParagraph bodyPara, cellPara;
    // The body's style and alignment while the selection is in a cell.
    int savedStyle = wdStyleNormal;
    ParagraphFormat savedFormat;
    std::unique_ptr<Table> table;
    Table::CellData* cell = nullptr;
    int cellWidth = kTextWidth;
    // The fragment InsertRepeatedHtml converted last, with what it was
    // converted for.
    struct Repeated {
        bool valid = false;
        std::string html;
        int width = 0;
        bool bold = false, italic = false;
        double size = 0;
        std::vector<Block> blocks;
    } repeated;

    // The estimated layout of the body.
    Flow flow;

    bool bContents = false;
    // The contents laid out entry by entry from where they begin.
    Flow contentsFlow;
    std::uint32_t contentsPage = 0;
    bool bIndex = false;
    int indexColumns = 2;

    long headingCount = 0;
    long bookmarkId = 0;
    // The last heading the line after it took to the next page: the page it
    // stands on when nothing follows it (the document's last paragraph,
    // which a reader keeps with nothing), as long as nothing has.
    long aloneHeading = 0;
    std::uint32_t alonePage = 0;
    std::uint64_t aloneAt = 0;
    std::map<std::string, IndexEntry> index;  // by folded text, then text
    long indexMarks = 0;
    std::vector<Picture> pictures;  // the media parts, in order
    // Each picture held once, by its key: its media part and its header.
    struct Held {
        std::size_t media;
        picture::Header header;
    };
    std::map<std::string, Held> held;
    long drawings = 0;
    long saves = 0;
    std::string title;

    OpenParagraph& Para() { return cell ? cellPara : bodyPara; }

    void WriteBody(std::string_view xml) {
        if (table && !cell) FlushTable();
        body.Write(xml);
    }

    // Writes the open paragraph to where the selection is and starts a new one.
    void CloseParagraph(word::Selection& sel) {
        if (!cell && table) FlushTable();
        OpenParagraph& p = Para();
        const StyleMetrics m = Metrics(sel.Style);
        const int level = cell ? 0 : HeadingLevel(sel.Style);
        std::string xml = "<w:p>";
        std::string pPr;
        if (m.id) pPr += std::string("<w:pStyle w:val=\"") + m.id + "\"/>";
        // A heading that starts a page starts it by its own property: its
        // bookmark, and so its page in the contents, is on that page for
        // every reader, where a break in the text would leave it on the
        // page before.
        static const std::string kPageBreakRun = "<w:r><w:br w:type=\"page\"/></w:r>";
        const bool bBreakBefore = !cell && level > 0 && p.leadingPageBreaks == 1 &&
                                  p.runs.compare(0, kPageBreakRun.size(), kPageBreakRun) == 0;
        if (bBreakBefore) {
            p.runs.erase(0, kPageBreakRun.size());
            pPr += "<w:pageBreakBefore/>";
        }
        pPr += p.pPr;
        // A converted paragraph's own alignment stands before the selection's.
        if (sel.ParagraphFormat.Alignment == wdAlignParagraphCenter &&
            p.pPr.find("<w:jc ") == std::string::npos)
            pPr += "<w:jc w:val=\"center\"/>";
        if (!pPr.empty()) xml += "<w:pPr>" + pPr + "</w:pPr>";
        if (!cell)
            for (int i = 0; i < p.leadingPageBreaks; ++i) flow.NextPage(true);
        const int width = cell ? cellWidth : kTextWidth;
        const double size = std::max(m.size, p.maxSize);
        std::vector<double> lineSizes;
        if (p.bHtml) lineSizes = RunLines(p.measureRuns, width - p.indent, m.size);
        const int lines = p.bHtml ? static_cast<int>(lineSizes.size())
                                  : TextLines(p.measure, width, size, p.bBold || level > 0);
        // A picture stands on the first line's base line and makes it taller.
        const int pictureTwips =
            p.pictureTwips > 0 ? PictureLineTwips(p.pictureTwips, size) - LineTwips(size) : 0;
        const int height = !cell       ? 0
                           : p.bHtml ? CellLinesHeight(lineSizes) + pictureTwips
                                     : CellLinesHeight(lines, size) + pictureTwips;
        if (level > 0 && !p.plain.empty()) {
            const long id = ++bookmarkId;
            const std::string name = "_Toc" + std::to_string(id);
            xml += "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + name + "\"/>" + p.runs +
                   "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>";
            Flow alone = flow;
            const std::uint32_t aloneStart =
                alone.PlaceLines(m.before, lines, size, pictureTwips, m.after, 0);
            const std::uint32_t start =
                flow.PlaceLines(m.before, lines, size, pictureTwips, m.after, m.after + TextLineTwips(0));
            if (start != aloneStart) {
                aloneHeading = id;
                alonePage = aloneStart;
                aloneAt = flow.placings;
            }
            RecordHeading(level, start, id, p.plain);
        } else {
            xml += p.runs;
            if (!cell && p.bHtml) flow.PlaceLineSizes(m.before, lineSizes, pictureTwips, m.after, 0);
            if (!cell && !p.bHtml) flow.PlaceLines(m.before, lines, size, pictureTwips, m.after, 0);
        }
        xml += "</w:p>";
        if (cell) {
            // Paragraphs in a cell are as far apart as the larger of their
            // spacings, not both.
            const bool bAfterParagraph =
                cell->xml.size() >= 6 && cell->xml.compare(cell->xml.size() - 6, 6, "</w:p>") == 0;
            if (cell->xml.empty())
                cell->firstLine =
                    kCellPadding + (lineSizes.empty() ? TextLineTwips(size) : TextLineTwips(lineSizes[0])) +
                    pictureTwips;
            cell->xml += xml;
            cell->height += height - (bAfterParagraph ? kCellPadding : 0);
            // Its lines, where a reader may split the row between pages; the
            // spacing from the paragraph before goes with its first line.
            for (std::size_t k = 0; k < std::max<std::size_t>(1, p.bHtml ? lineSizes.size() : lines); ++k)
                cell->pieces.push_back((p.bHtml && k < lineSizes.size() ? TextLineTwips(lineSizes[k])
                                                                          : TextLineTwips(size)) +
                                       (k == 0 ? pictureTwips + (bAfterParagraph ? kCellPadding : 0) : 0));
        } else {
            WriteBody(xml);
            for (int i = 0; i < p.pageBreaks; ++i) flow.NextPage(true);
        }
        p = OpenParagraph{};
        // A heading's next paragraph is Normal; the alignment carries on.
        if (level > 0 || HeadingLevel(sel.Style) > 0) sel.Style = wdStyleNormal;
    }

    void RecordHeading(int level, std::uint32_t startPage, long id, const std::string& text) {
        const HeadingRecord rec{static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(bContents),
                                startPage, static_cast<std::uint32_t>(id),
                                static_cast<std::uint32_t>(text.size())};
        headings.Write(std::string_view(reinterpret_cast<const char*>(&rec), sizeof rec));
        headings.Write(text);
        ++headingCount;
        if (bContents) PlaceContentsEntry(level, text);
    }

    // An entry of the contents as the TOC styles lay it out: its text
    // (level 1 bold, beside a tab and its page number), indented by level.
    void PlaceContentsEntry(int level, std::string_view text) {
        const int lines = TextLines(text, kTextWidth - 220 * (level - 1) - kPageNumberRoom, 0, level == 1);
        contentsFlow.PlaceLines(level == 1 ? 120 : 0, lines, 0, 0, level == 1 ? 60 : 40, 0);
    }

    void LeaveCell(word::Selection& sel) {
        if (!cell) return;
        if (cellPara.HasContent()) CloseParagraph(sel);
        cellPara = OpenParagraph{};
        cell = nullptr;
        sel.Style = savedStyle;
        sel.ParagraphFormat = savedFormat;
    }

    void EnterCell(word::Selection& sel, Table::CellData& c, int width) {
        if (cell)
            LeaveCell(sel);
        else {
            savedStyle = sel.Style;
            savedFormat = sel.ParagraphFormat;
        }
        // The cell's content is selected: what comes next replaces it.
        c.xml.clear();
        c.text.clear();
        c.bText = false;
        c.height = 0;
        c.firstLine = 0;
        c.bTable = false;
        c.pieces.clear();
        cell = &c;
        cellWidth = width;
        sel.Style = wdStyleNormal;
        sel.ParagraphFormat = ParagraphFormat{};
    }

    void FlushTable() {
        std::unique_ptr<Table> t = std::move(table);
        if (!t) return;
        const int colWidth = kTextWidth / t->Columns();
        const auto nRows = static_cast<std::size_t>(t->Rows());
        std::vector<std::vector<std::string>> rows(nRows);
        std::vector<int> heights(nRows), least(nRows);
        std::vector<std::vector<int>> pieces(nRows);
        bool headerBold = true;
        for (int r = 1; r <= t->Rows(); ++r) {
            int rowHeight = CellLinesHeight(1, 0);
            int rowLeast = kCellPadding + TextLineTwips(0);
            for (int c = 1; c <= t->Columns(); ++c) {
                Table::CellData& d = TableAccess::At(*t, r, c);
                std::string xml;
                if (d.bText || d.xml.empty()) {
                    RunFormat fmt;
                    fmt.bold = d.bold;
                    xml = "<w:p>";
                    AppendRuns(xml, d.text, fmt);
                    xml += d.marks + "</w:p>";
                    const int h = CellLinesHeight(TextLines(d.text, colWidth - 216, 0, d.bold), 0);
                    if (h > rowHeight) pieces[static_cast<std::size_t>(r - 1)].clear();
                    rowHeight = std::max(rowHeight, h);
                } else {
                    xml = d.marks.empty() ? d.xml : "<w:p>" + d.marks + "</w:p>" + d.xml;
                    if (xml.size() < 6 || xml.compare(xml.size() - 6, 6, "</w:p>") != 0) xml += "<w:p/>";
                    // The pieces of the tallest cell: the lines of its
                    // paragraphs and the rows of a table in it.
                    if (d.height > rowHeight) pieces[static_cast<std::size_t>(r - 1)] = d.pieces;
                    rowHeight = std::max(rowHeight, d.height);
                    rowLeast = std::max(rowLeast, d.firstLine);
                }
                rows[static_cast<std::size_t>(r - 1)].push_back(std::move(xml));
                if (r == 1 && !d.bold) headerBold = false;
            }
            // A row: its tallest cell and its border.
            heights[static_cast<std::size_t>(r - 1)] = rowHeight + kRowBorder;
            least[static_cast<std::size_t>(r - 1)] = rowLeast;
        }
        // A bold first row is the header.
        const bool bHeader = headerBold && nRows > 1;
        const std::vector<RowPlace> places = PlaceTable(heights, bHeader, kTableTopBorder, least, &pieces);
        for (std::size_t r = 0; r < nRows; ++r)
            for (int c = 1; c <= t->Columns(); ++c)
                for (const auto& [text, bookmark] : TableAccess::At(*t, static_cast<int>(r + 1), c).entries)
                    AddIndexPage(text, places[r], bookmark);
        body.Write(TableXml(rows, heights, kTextWidth, bHeader));
    }

    // Places the rows of a table, each `heights` high with its border; a
    // header row is repeated at the top of every page the table goes on to
    // (with `topBorder`, what the table's top edge takes there), and never
    // left alone at the foot of a page. `least` (where given) is what of each
    // row must stay on a page where it is split. A table drawn without lines
    // (`bLines` false) has no top edge above its first row. Returns where
    // each row starts.
    struct RowPlace {
        std::uint32_t page;
        int top;
        std::uint32_t hardBreaks;
    };
    std::vector<RowPlace> PlaceTable(const std::vector<int>& heights, bool bHeader, int topBorder,
                                     const std::vector<int>& least = {},
                                     const std::vector<std::vector<int>>* pieces = nullptr,
                                     bool bLines = true) {
        std::vector<RowPlace> pages;
        bHeader = bHeader && heights.size() > 1;
        const int repeat = (bHeader ? heights[0] : 0) + topBorder;
        for (std::size_t r = 0; r < heights.size(); ++r) {
            const int need = heights[r] + (r == 0 && bLines ? kTableTopBorder : 0);
            // The header row stays with the next row, or with the first
            // line of one a reader may split: a reader splits a row after
            // any line of it, as PlaceRow does (a picture is one line).
            const int rowLeast = r < least.size() ? least[r] : 0;
            const int keep = r > 0 || !bHeader              ? 0
                             : heights[1] < kRowKeptWhole ? heights[1]
                                                           : std::max(kCellPadding + TextLineTwips(0),
                                                                      least.size() > 1 ? least[1] : 0);
            const std::vector<int>* rowPieces =
                pieces && r < pieces->size() && !(*pieces)[r].empty() ? &(*pieces)[r] : nullptr;
            const std::uint32_t page = flow.PlaceRow(need, keep, r > 0 ? repeat : 0, rowLeast, rowPieces);
            pages.push_back({page, flow.rowTop, flow.hardBreaks});
        }
        return pages;
    }

    void AddIndexPage(const std::string& text, RowPlace place, long bookmark) {
        std::string key;
        key.reserve(text.size() + 1 + text.size());
        for (char c : text) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        key += '\0';
        key += text;
        IndexEntry& e = index[key];
        if (e.text.empty()) e.text = text;
        e.marks.push_back({place.page, place.top, place.hardBreaks, bContents, bookmark});
    }

    // Pages the contents take in front of what follows them: they end with
    // the paragraph that closes their field.
    std::uint32_t ContentsShift() const {
        if (!bContents) return 0;
        Flow end = contentsFlow;
        end.PlaceLines(0, 1, 0, 0, 120, 0);
        return end.page - contentsPage;
    }

    std::uint32_t ShownPage(std::uint32_t est, bool afterContents, std::uint32_t shift) const {
        return (afterContents ? est + shift : est) + 1;
    }

    // A whole picture held in the document under `key`, once: its media part.
    const Held& Hold(const std::string& key, std::string_view bytes, const picture::Header& header) {
        pictures.push_back(Picture{media.size, bytes.size(), header.ext});
        media.Write(bytes);
        return held.emplace(key, Held{pictures.size(), header}).first->second;
    }

    // A drawing of a picture held in the document: its run, at its own size
    // (96 pixels an inch) or smaller, aspect kept, so that it fits the width
    // it stands in and the height of a page's text, where a reader would cut
    // it (in a table cell less the room of the header row the table repeats
    // above it). Every drawing has an id of its own. `height` gets its
    // height in twips.
    std::string Drawing(const Held& pic, std::string_view name, int width, bool bInTable, int& height) {
        const picture::Header& header = pic.header;
        const double maxCx = width * 635.0;
        const double maxCy = (bInTable ? kPictureHeightInTable : kPictureHeight) * 635.0;
        double cx = static_cast<double>(header.width) * 9525.0,
               cy = static_cast<double>(header.height) * 9525.0;
        const double scale = std::min({1.0, maxCx / cx, maxCy / cy});
        cx = std::max(1.0, std::floor(cx * scale));
        cy = std::max(1.0, std::floor(cy * scale));
        const std::string n = std::to_string(++drawings);
        const std::string scx = std::to_string(static_cast<long long>(cx)),
                          scy = std::to_string(static_cast<long long>(cy));
        std::string xml =
            "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" +
            scx + "\" cy=\"" + scy + "\"/><wp:docPr id=\"" + n + "\" name=\"Picture " + n +
            "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
            "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
            n + "\" name=\"";
        AppendXmlText(xml, name);
        xml += "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" +
               std::to_string(pic.media) +
               "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
               "y=\"0\"/><a:ext cx=\"" +
               scx + "\" cy=\"" + scy +
               "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
               "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
        height = static_cast<int>(cy / 635.0);
        return xml;
    }

    void WriteContents(std::uint32_t shift);
    void WriteIndex(std::uint32_t shift);
};

// --- table cells ---------------------------------------------------------------

Table::Table(Document& doc, int rows, int columns)
    : doc_(doc),
      rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {}

Table::CellData& Table::At(int row, int column) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_)
        throw zv::Error(zv::err::kInvalidProcedureCall,
                        "The requested member of the collection does not exist.");
    return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column - 1)];
}

CellRange Table::Cell(int row, int column) {
    At(row, column);
    return CellRange(*this, row, column);
}

void CellRange::SetText(std::string_view text) {
    Table::CellData& d = table_.At(row_, column_);
    d.text.assign(text);
    d.bText = true;
    d.xml.clear();
}

void CellRange::SetBold(bool bold) {
    table_.At(row_, column_).bold = bold;
}

void CellRange::Select() {
    Document::Impl& impl = *table_.doc_.impl_;
    impl.EnterCell(table_.doc_.Selection(), table_.At(row_, column_), kTextWidth / table_.columns_ - 216);
}

// --- the selection ---------------------------------------------------------------

void Selection::TypeParagraph() {
    doc_.impl_->CloseParagraph(*this);
}

void Selection::TypeText(std::string_view text) {
    OpenParagraph& p = doc_.impl_->Para();
    RunFormat fmt;
    fmt.bold = Font.Bold;
    fmt.italic = Font.Italic;
    fmt.size = Font.Size;
    p.lineBreaks += AppendRuns(p.runs, text, fmt);
    p.plain.append(text);
    p.measure.append(text);
    p.bBold = p.bBold || Font.Bold;
    p.chars += CharCount(text);
    p.maxSize = std::max(p.maxSize, Font.Size);
    if (p.bHtml) AppendMeasure(p.measureRuns, text, Font.Size, Font.Bold, FontKind::Sans);
}

void Selection::InsertBreak(WdBreakType type) {
    OpenParagraph& p = doc_.impl_->Para();
    if (type == wdPageBreak && !doc_.impl_->cell) {
        p.runs += "<w:r><w:br w:type=\"page\"/></w:r>";
        ++(p.chars == 0 && p.pictureTwips == 0 ? p.leadingPageBreaks : p.pageBreaks);
    } else {
        p.runs += "<w:r><w:br/></w:r>";
        ++p.lineBreaks;
        p.measure += '\n';
        if (p.bHtml) AppendMeasure(p.measureRuns, "\n", Font.Size, Font.Bold, FontKind::Sans);
    }
}

void Selection::GoToEnd() {
    Document::Impl& impl = *doc_.impl_;
    impl.LeaveCell(*this);
    impl.FlushTable();
}

Table& Selection::AddTable(int rows, int columns) {
    if (rows < 1 || columns < 1 || rows > 32767 || columns > 63)
        throw zv::Error(zv::err::kInvalidProcedureCall, "The number must be between 1 and 63 columns.");
    Document::Impl& impl = *doc_.impl_;
    impl.LeaveCell(*this);
    impl.FlushTable();
    // A table goes in front of the paragraph the insertion point is in; typed
    // text before it stays above the table.
    if (impl.bodyPara.HasContent()) impl.CloseParagraph(*this);
    impl.table.reset(TableAccess::New(doc_, rows, columns));
    return *impl.table;
}

bool Selection::AddPicture(const std::string& key, const PictureBytes& whole) {
    Document::Impl& impl = *doc_.impl_;
    const Document::Impl::Held* pic = nullptr;
    if (auto it = impl.held.find(key); it != impl.held.end()) pic = &it->second;
    if (!pic) {
        std::string bytes;
        picture::Header header;
        if (!whole(bytes, header)) return false;
        // The drawing's size is worked out from the header's: one without a
        // size was never checked.
        if (header.width <= 0 || header.height <= 0)
            throw zv::Error(zv::err::kInvalidPicture, "Invalid picture (no size): " + key);
        pic = &impl.Hold(key, bytes, header);
    }
    int height = 0;
    const std::string run =
        impl.Drawing(*pic, key.substr(key.find_last_of('/') + 1), impl.cell ? impl.cellWidth : kTextWidth,
                     impl.cell != nullptr, height);
    OpenParagraph& p = impl.Para();
    p.runs += run;
    p.pictureTwips = std::max(p.pictureTwips, height);
    return true;
}

void Selection::InsertHtml(std::string_view html, const PictureSource& pictures) {
    Document::Impl& impl = *doc_.impl_;
    RunFormat base;
    base.bold = Font.Bold;
    base.italic = Font.Italic;
    base.size = Font.Size;
    // A picture the fragment names, embedded when the source gives a whole
    // one (its bytes asked for once, read and checked by the source);
    // otherwise the converter writes its alternative text.
    PictureHook hook = [&](const std::string& src, int width, bool bInTable, int& height,
                           std::string& standIn) -> std::string {
        auto none = [&] {
            if (pictures.standIn) standIn = pictures.standIn(src);
            return std::string();
        };
        const std::string key = pictures.key(src);
        if (key.empty()) return none();
        const Document::Impl::Held* pic = nullptr;
        if (auto it = impl.held.find(key); it != impl.held.end()) pic = &it->second;
        if (!pic) {
            std::string bytes;
            picture::Header header;
            if (!pictures.bytes(key, bytes, header) || header.width <= 0 || header.height <= 0) return none();
            pic = &impl.Hold(key, bytes, header);
        }
        const std::size_t slash = src.find_last_of("/\\");
        return impl.Drawing(*pic, slash == std::string::npos ? src : src.substr(slash + 1), width,
                            bInTable || impl.cell != nullptr, height);
    };
    const bool withPictures = pictures.key && pictures.bytes;
    InsertBlocks(
        HtmlToBlocks(html, impl.cell ? impl.cellWidth : kTextWidth, base, withPictures ? &hook : nullptr));
}

void Selection::InsertRepeatedHtml(std::string_view html) {
    Document::Impl& impl = *doc_.impl_;
    const int width = impl.cell ? impl.cellWidth : kTextWidth;
    auto& last = impl.repeated;
    if (!last.valid || last.html != html || last.width != width || last.bold != Font.Bold ||
        last.italic != Font.Italic || last.size != Font.Size) {
        RunFormat base;
        base.bold = Font.Bold;
        base.italic = Font.Italic;
        base.size = Font.Size;
        last.blocks = HtmlToBlocks(html, width, base);
        last.html.assign(html);
        last.width = width;
        last.bold = Font.Bold;
        last.italic = Font.Italic;
        last.size = Font.Size;
        last.valid = true;
    }
    InsertBlocks(last.blocks);
}

void Selection::InsertBlocks(const std::vector<detail::Block>& blocks) {
    Document::Impl& impl = *doc_.impl_;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        OpenParagraph& p = impl.Para();
        if (b.bTable) {
            if (p.HasContent()) impl.CloseParagraph(*this);
            if (impl.cell) {
                if (impl.cell->xml.empty() && !b.rowHeights.empty()) impl.cell->firstLine = b.rowHeights[0];
                impl.cell->xml += b.xml;
                impl.cell->height += b.height;
                impl.cell->bTable = true;
                // A row kept whole is one piece; a taller one goes on line
                // by line after its first (a picture's line is never split).
                for (std::size_t k = 0; k < b.rowHeights.size(); ++k) {
                    int h = b.rowHeights[k];
                    if (h >= kRowKeptWhole && k < b.rowLeast.size() && b.rowLeast[k] < h) {
                        impl.cell->pieces.push_back(b.rowLeast[k]);
                        h -= b.rowLeast[k];
                        for (const int line = TextLineTwips(0); h > line; h -= line)
                            impl.cell->pieces.push_back(line);
                    }
                    impl.cell->pieces.push_back(h);
                }
            } else {
                impl.WriteBody(b.xml);
                impl.PlaceTable(b.rowHeights, b.bHeaderRow, 0, b.rowLeast, nullptr, b.bBorders);
            }
            continue;
        }
        if (!p.HasContent()) {
            p.pPr = b.pPr;
            p.indent = b.indent;
        }
        // Text typed before the fragment is measured with it.
        if (!p.bHtml && !p.measure.empty())
            AppendMeasure(p.measureRuns, p.measure, p.maxSize, p.bBold, FontKind::Sans);
        p.runs += b.runs;
        for (const MeasureRun& run : b.measure) AppendMeasure(p.measureRuns, run.text, run.size, run.bold, run.font);
        p.chars += b.chars;
        p.lineBreaks += b.lineBreaks;
        p.bHtml = true;
        p.maxSize = std::max(p.maxSize, b.maxSize);
        p.pictureTwips = std::max(p.pictureTwips, b.pictureTwips);
        // The last paragraph stays open for what the caller types next.
        if (i + 1 < blocks.size()) impl.CloseParagraph(*this);
    }
}

// --- the document ---------------------------------------------------------------

Document::Document(const std::string& workFolder) : impl_(std::make_unique<Impl>()) {
    std::string folder = workFolder;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    impl_->workFolder = folder;
    for (TempFile* f :
         {&impl_->body.file, &impl_->tocPart.file, &impl_->indexPart.file, &impl_->headings, &impl_->media}) {
        f->broken = &impl_->bBroken;
        f->brokenForRoom = &impl_->lBrokenForRoom;
    }
    impl_->body.Create(folder, ".zvdoc-body-");
    impl_->headings.Create(folder, ".zvdoc-headings-");
    impl_->tocPart.Create(folder, ".zvdoc-toc-");
    impl_->indexPart.Create(folder, ".zvdoc-index-");
    impl_->media.Create(folder, ".zvdoc-media-");
    selection_.reset(new word::Selection(*this));
}

Document::~Document() = default;

void Document::AddTableOfContents() {
    Impl& impl = *impl_;
    word::Selection& sel = *selection_;
    impl.LeaveCell(sel);
    impl.FlushTable();
    if (impl.bodyPara.HasContent()) impl.CloseParagraph(sel);
    if (impl.bContents) return;  // one table of contents
    impl.bContents = true;
    impl.body.EndPiece();
    impl.afterPiece.push_back(Impl::After::Contents);
    impl.contentsFlow = impl.flow;
    impl.contentsPage = impl.flow.page;
    // Headings written before the contents are listed in them too.
    if (impl.headingCount > 0) {
        impl.headings.Flush();
        std::FILE* in = std::fopen(impl.headings.path.c_str(), "rb");
        if (!in) ThrowFileError("cannot read the temporary file", impl.headings.path, errno);
        HeadingRecord rec{};
        std::string text;
        while (ReadHeading(in, rec, text)) impl.PlaceContentsEntry(rec.level, text);
        std::fclose(in);
    }
}

void Document::UpdateTableOfContents() {
    // The contents are written from every heading at each save.
}

void Document::MarkIndexEntry(CellRange cell, std::string_view entry) {
    Table::CellData& d = TableAccess::At(cell);
    // The bookmark gives the index its page of the mark.
    const long id = ++impl_->bookmarkId;
    d.marks += "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + IndexBookmark(id) + "\"/>";
    AppendFieldBegin(d.marks, "XE " + FieldArgument(entry));
    AppendFieldEnd(d.marks);
    d.marks += "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>";
    d.entries.emplace_back(std::string(entry), id);
    ++impl_->indexMarks;
}

void Document::AddIndex(int columns) {
    Impl& impl = *impl_;
    word::Selection& sel = *selection_;
    impl.LeaveCell(sel);
    impl.FlushTable();
    if (impl.bodyPara.HasContent()) impl.CloseParagraph(sel);
    if (impl.bIndex) return;
    impl.bIndex = true;
    impl.body.EndPiece();
    impl.afterPiece.push_back(Impl::After::Index);
    impl.indexColumns = std::clamp(columns, 1, 4);
}

void Document::SetTitle(std::string_view title) {
    impl_->title.assign(title);
}

bool Document::Broken() const {
    return impl_->bBroken;
}

long Document::SaveCount() const {
    return impl_->saves;
}
std::uint64_t Document::BodyBytes() const {
    return impl_->body.size;
}
long Document::HeadingCount() const {
    return impl_->headingCount;
}
long Document::IndexEntryCount() const {
    return impl_->indexMarks;
}

void Document::Impl::WriteContents(std::uint32_t shift) {
    tocPart.Truncate();
    headings.Flush();
    std::FILE* in = std::fopen(headings.path.c_str(), "rb");
    if (!in) ThrowFileError("cannot read the temporary file", headings.path, errno);
    std::string out;
    const std::string code = "TOC \\o \"1-3\" \\h \\z \\u";
    bool first = true;
    HeadingRecord rec{};
    std::string text;
    while (ReadHeading(in, rec, text)) {
        const std::string bookmark = "_Toc" + std::to_string(rec.id);
        out += "<w:p><w:pPr><w:pStyle w:val=\"TOC" + std::to_string(rec.level) + "\"/></w:pPr>";
        if (first) {
            AppendFieldBegin(out, code);
            AppendFieldSeparate(out);
            first = false;
        }
        out += "<w:hyperlink w:anchor=\"" + bookmark + "\" w:history=\"1\">";
        AppendRuns(out, text, RunFormat{});
        out += "<w:r><w:tab/></w:r>";
        AppendFieldBegin(out, "PAGEREF " + bookmark + " \\h");
        AppendFieldSeparate(out);
        const bool alone = long(rec.id) == aloneHeading && flow.placings == aloneAt;
        out += "<w:r><w:t>" +
               std::to_string(ShownPage(alone ? alonePage : rec.page, rec.afterContents, shift)) +
               "</w:t></w:r>";
        AppendFieldEnd(out);
        out += "</w:hyperlink></w:p>";
        if (out.size() > (1 << 16)) {
            tocPart.Write(out);
            out.clear();
        }
    }
    std::fclose(in);
    if (first) {
        out += "<w:p>";
        AppendFieldBegin(out, code);
        AppendFieldSeparate(out);
    }
    EndListField(out, first, "No table of contents entries found.");
    tocPart.Write(out);
    tocPart.Flush();
}

namespace {
// The letter an entry stands under: A to Z, or "#" for digits and signs.
std::string IndexLetter(const std::string& text) {
    if (text.empty()) return "#";
    const auto c = static_cast<unsigned char>(text[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (c >= 0x80) {
        std::size_t n = 1;
        while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
        return text.substr(0, n);
    }
    return "#";
}
}  // namespace

namespace {

// How an index entry is laid out in its column (all in twips).
constexpr int kIndexIndent = 220;  // lines under the entry's first
constexpr int kLeaderRoom = 400;   // the dotted leader's least room
constexpr int kNumberSlack = 150;  // room kept free on the line of numbers

// The width a page number may take once a reader has updated it: a number
// near a power of ten may gain a digit.
int PageNumberTwips(std::uint32_t page) {
    return TextLineWidth(std::to_string(page + 2));
}

// How near a page's edge the estimate may put a mark that a reader puts on
// the page before or after: the estimate lays text out as a reader does,
// but not to the line.
constexpr int kPageEdgeDoubt = kTextHeight / 8;
// The height of a one-line table row, where a mark stands.
constexpr int kMarkRowHeight = 253 + 2 * kCellPadding + kRowBorder;

// How far a mark stands from the nearer edge of its page's text.
int EdgeDistance(const IndexEntry::Mark& m) {
    return std::min(m.top, kTextHeight - m.top - kMarkRowHeight);
}

// The marks of an entry that its index line refers to, with their pages as
// estimated, in the order of the text. Each page number is a reference that
// the reader fills in with the page of its mark, and no reader merges two
// references that give the same page, so no two references of a line may
// lead to one page. Of the marks the estimate puts on one page, the one
// farthest from the page's edges stands for it; it is referred to when it
// lies on a later page than the last mark referred to, surely so: past a
// page break of the text, a page or more apart, or on the next page with
// neither of the two near the page's edge between them. A page whose marks
// may share a page with the one before is left to that one.
std::vector<std::pair<std::uint32_t, long>> IndexPages(const std::vector<IndexEntry::Mark>& marks,
                                                       std::uint32_t shift) {
    std::vector<const IndexEntry::Mark*> pageMarks;
    for (const IndexEntry::Mark& m : marks) {
        if (pageMarks.empty() || pageMarks.back()->page != m.page || pageMarks.back()->afterContents != m.afterContents)
            pageMarks.push_back(&m);
        else if (EdgeDistance(m) > EdgeDistance(*pageMarks.back()))
            pageMarks.back() = &m;
    }
    std::vector<std::pair<std::uint32_t, long>> pages;
    const IndexEntry::Mark* last = nullptr;
    std::uint32_t lastShown = 0;
    for (const IndexEntry::Mark* m : pageMarks) {
        const std::uint32_t shown = m->afterContents ? m->page + shift : m->page;
        const bool refer = last == nullptr || m->hardBreaks > last->hardBreaks || shown > lastShown + 1 ||
                           (shown == lastShown + 1 && kTextHeight - last->top - kMarkRowHeight >= kPageEdgeDoubt &&
                            m->top >= kPageEdgeDoubt);
        if (!refer) continue;
        pages.emplace_back(shown + 1, m->bookmark);
        last = m;
        lastShown = shown;
    }
    return pages;
}

// The references to the pages from `from` to `to`, joined by ", ".
void AppendPageRefs(std::string& out, const std::vector<std::pair<std::uint32_t, long>>& pages,
                    std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += "<w:r><w:t xml:space=\"preserve\">, </w:t></w:r>";
        AppendFieldBegin(out, "PAGEREF " + IndexBookmark(pages[i].second) + " \\h");
        AppendFieldSeparate(out);
        out += "<w:r><w:t>" + std::to_string(pages[i].first) + "</w:t></w:r>";
        AppendFieldEnd(out);
    }
}

}  // namespace

void Document::Impl::WriteIndex(std::uint32_t shift) {
    indexPart.Truncate();
    std::string out;
    // The text before the index keeps one column: a section ends here.
    out += "<w:p><w:pPr><w:sectPr>" + SectionProperties(1, false) + "</w:sectPr></w:pPr></w:p>";
    const int column = (kTextWidth - kColumnGap * (indexColumns - 1)) / indexColumns;
    const std::string tabs = indexColumns == 2 ? std::string()
                                               : "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" +
                                                     std::to_string(column) + "\"/></w:tabs>";
    // The entries are paragraphs of our own, each page number a reference to
    // the bookmark of its mark, so an update of the fields makes the numbers
    // exact and leaves the layout as it is: readers that rebuild an index
    // field from its marks lay it out in their own way (LibreOffice puts the
    // page numbers on a line of their own past the column).
    std::string letter;
    for (const auto& [key, e] : index) {
        const std::string l = IndexLetter(e.text);
        if (l != letter) {
            letter = l;
            out += "<w:p><w:pPr><w:pStyle w:val=\"IndexHeading\"/></w:pPr>";
            AppendRuns(out, letter, RunFormat{});
            out += "</w:p>";
        }
        const std::vector<std::pair<std::uint32_t, long>> pages = IndexPages(e.marks, shift);
        // The name, the leader and as many numbers as fit after it on its
        // line; the others in a paragraph of their own, indented under the
        // entry. A name too long for a line wraps under itself; a reader
        // would take a hanging indent for a tab stop after a short name, so
        // only a long one gets it.
        std::string name = e.text;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        const TextFit fit = FitText(name, column, column - kIndexIndent, 0, false);
        bool bHanging = fit.lines > 1;
        int x = fit.lastLine + (bHanging ? kIndexIndent : 0);
        auto numbersThatFit = [&](int from) {
            std::size_t k = 0;
            int used = from + kLeaderRoom + kNumberSlack;
            for (; k < pages.size(); ++k) {
                used += PageNumberTwips(pages[k].first) + (k > 0 ? TextLineWidth(", ") : 0);
                if (used + (k + 1 < pages.size() ? TextLineWidth(",") : 0) > column) break;
            }
            return k;
        };
        std::size_t k = numbersThatFit(x);
        // No room for a number after the name: the leader starts the next line.
        const bool bBreak = k == 0;
        if (bBreak) {
            bHanging = true;
            k = std::max<std::size_t>(1, numbersThatFit(kIndexIndent));
        }
        const bool bMore = k < pages.size();
        out += "<w:p><w:pPr><w:pStyle w:val=\"Index1\"/>";
        if (bMore) out += "<w:keepNext/>";
        out += tabs;
        if (bHanging)
            out += "<w:ind w:left=\"" + std::to_string(kIndexIndent) + "\" w:hanging=\"" +
                   std::to_string(kIndexIndent) + "\"/>";
        out += "</w:pPr>";
        AppendRuns(out, name, RunFormat{});
        if (bBreak) out += "<w:r><w:br/></w:r>";
        out += "<w:r><w:tab/></w:r>";
        AppendPageRefs(out, pages, 0, k);
        if (bMore) {
            out += "<w:r><w:t>,</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Index1\"/><w:ind w:left=\"" +
                   std::to_string(kIndexIndent) + "\"/></w:pPr>";
            AppendPageRefs(out, pages, k, pages.size());
        }
        out += "</w:p>";
        if (out.size() > (1 << 16)) {
            indexPart.Write(out);
            out.clear();
        }
    }
    if (index.empty()) out += "<w:p><w:r><w:t>No index entries found.</w:t></w:r></w:p>";
    indexPart.Write(out);
    indexPart.Flush();
}

void Document::SaveAs(const std::string& path, SaveKind kind) {
    Impl& impl = *impl_;
    impl.body.Flush();
    impl.media.Flush();
    const std::uint32_t shift = impl.ContentsShift();
    if (impl.bContents) impl.WriteContents(shift);
    if (impl.bIndex) impl.WriteIndex(shift);

    PackageParts parts;
    parts.title = impl.title;
    // An interim save only guards against a failed or killed run; the
    // document a reader keeps is flushed to disk when it is final.
    parts.bFlush = kind == SaveKind::Final;
    // The body with the contents and the index at their places, and the
    // paragraph the insertion point is in, all deflated already but the
    // start and the end.
    DeflatedPart& doc = parts.document;
    doc.AddText(DocumentHead());
    auto add = [&doc](const DeflateFile& f, const DeflateFile::Piece& piece) {
        doc.Add(Segment::File(f.file.path, piece.offset, piece.length), piece.size, piece.crc);
    };
    for (std::size_t i = 0; i < impl.body.closed.size(); ++i) {
        add(impl.body, impl.body.closed[i]);
        const DeflateFile& part = impl.afterPiece[i] == Impl::After::Contents ? impl.tocPart : impl.indexPart;
        add(part, part.open);
    }
    add(impl.body, impl.body.open);
    // A table the insertion point has not left yet goes into the next save.
    std::string end;
    if (impl.bodyPara.HasContent()) end += "<w:p>" + impl.bodyPara.runs + "</w:p>";
    end += DocumentTail(impl.bIndex ? impl.indexColumns : 1, impl.bIndex);
    doc.AddText(end);
    for (std::size_t i = 0; i < impl.pictures.size(); ++i) {
        const Picture& p = impl.pictures[i];
        parts.media.push_back({"image" + std::to_string(i + 1) + "." + p.ext,
                               Segment::File(impl.media.path, p.offset, p.size)});
    }
    WritePackage(path, parts);
    ++impl.saves;
}

}  // namespace word
