#pragma once
// The part of a word processor's object model that the documentation writer
// drives, writing an Office Open XML document (.docx).
//
// One Document holds one selection, the insertion point. What is typed goes
// to the end of the document or, after a table cell has been selected, into
// that cell. The document body is streamed to a temporary file as it grows,
// deflated as a saved document holds it, so memory stays flat however long
// the document gets and the temporary files take about the room of the
// document itself; only the headings (for the contents), the index entries
// and the pictures' places are kept aside, the first two in temporary files
// as well.
//
// The table of contents is written as a field whose result is already filled
// in, the index as paragraphs whose page numbers are page references to the
// marks (page numbers are estimated from a layout of the text line by line),
// and the document asks its reader to update fields on opening, so both are
// readable at once and exact after an update.
//
// Failures throw zv::Error: 75 for a path or file access failure, 481 for a
// picture without a size.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture/picture.h"

namespace word {

// Built-in paragraph styles as the object model numbers them.
enum WdBuiltinStyle : int {
    wdStyleNormal = -1,
    wdStyleHeading1 = -2,
    wdStyleHeading2 = -3,
    wdStyleHeading3 = -4,
};

enum WdBreakType : int { wdLineBreak = 6, wdPageBreak = 7 };

enum WdParagraphAlignment : int { wdAlignParagraphLeft = 0, wdAlignParagraphCenter = 1 };

// Character formatting for what is typed from here on.
struct Font {
    bool Bold = false;
    bool Italic = false;
    double Size = 0;  // points; 0 is the paragraph style's own size
};

struct ParagraphFormat {
    WdParagraphAlignment Alignment = wdAlignParagraphLeft;
};

class Document;
class Table;
namespace detail {
struct TableAccess;
struct Block;
}

// A cell of a table: Range.Text, Range.Bold, Range.Select of the model.
class CellRange {
public:
    void SetText(std::string_view text);
    void SetBold(bool bold);
    // Moves the insertion point into the cell; what is typed or inserted
    // next lands there.
    void Select();

private:
    friend class Table;
    friend struct detail::TableAccess;
    CellRange(Table& table, int row, int column) : table_(table), row_(row), column_(column) {}
    Table& table_;
    int row_, column_;
};

class Table {
public:
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // 1-based, as the model counts; throws 5 for a cell the table lacks.
    CellRange Cell(int row, int column);

    struct CellData;  // inside the document only

private:
    friend class CellRange;
    friend struct detail::TableAccess;
    Table(Document& doc, int rows, int columns);
    CellData& At(int row, int column);
    Document& doc_;
    int rows_, columns_;
    std::vector<CellData> cells_;
};

class Selection {
public:
    // Character formatting of what is typed next (Selection.Font).
    word::Font Font;
    // The current paragraph's alignment; kept by the next paragraph, as a
    // paragraph mark carries its format on.
    word::ParagraphFormat ParagraphFormat;
    // The current paragraph's style; a heading's next paragraph is Normal.
    int Style = wdStyleNormal;

    void TypeParagraph();
    void TypeText(std::string_view text);
    void InsertBreak(WdBreakType type);
    // GoTo What:=line, Which:=last: out of the table just filled, to the end
    // of the document.
    void GoToEnd();
    // Tables.Add at the insertion point; the table is valid until the
    // insertion point leaves it (GoToEnd) or the next table is added.
    Table& AddTable(int rows, int columns);
    // A picture's bytes and what picture::Check found in them, read and
    // checked by the caller (the document trusts both and checks neither
    // again); false when there is no whole picture.
    using PictureBytes = std::function<bool(std::string& bytes, picture::Header& header)>;
    // InlineShapes.AddPicture(file, LinkToFile:=False, SaveWithDocument:=True)
    // for a picture known by `key` (its file's path; the drawing is named
    // after its last part): embedded at its own pixel size (96 pixels an
    // inch), shrunk, aspect kept, to fit the width it stands in and the
    // height of a page's text. `whole` is asked for the bytes only when the
    // document does not hold the key yet, so a picture shown many times is
    // read once. False, with nothing embedded, when it gives none.
    bool AddPicture(const std::string& key, const PictureBytes& whole);
    // An HTML fragment converted and inserted at the insertion point:
    // paragraphs with their alignment and indent, line breaks, bold, italic,
    // underline, strike, super- and subscript, font face, size and colour,
    // links, lists and tables, on top of the selection's Font (as typed
    // text). Its first paragraph continues the current one when that holds
    // text; its last one stays open, as typed text would. A picture (img)
    // is embedded, as AddPicture embeds one, when `pictures` gives a whole
    // picture for its address (read and checked by the source); otherwise
    // its alternative text, or the source's stand-in when it has none,
    // takes its place. The document
    // holds each picture once, known by its key (AddPicture's by their
    // path), and every drawing of it points there.
    struct PictureSource {
        // The key of the picture an address shows; "" for none.
        std::function<std::string(const std::string& src)> key;
        // The bytes of the picture of a key the document does not hold yet,
        // and what picture::Check found in them; false for none.
        std::function<bool(const std::string& key, std::string& bytes, picture::Header& header)> bytes;
        // The text for an address that gave no picture and has no
        // alternative text; "" (or none) for nothing.
        std::function<std::string(const std::string& src)> standIn;
    };
    void InsertHtml(std::string_view html, const PictureSource& pictures = {});
    // The same for a fragment inserted many times over (the footer closing
    // every section): converted once, and again only when the fragment, the
    // column's width or the Font it is typed in changes. Its pictures show
    // their alternative text.
    void InsertRepeatedHtml(std::string_view html);

private:
    void InsertBlocks(const std::vector<detail::Block>& blocks);
    friend class Document;
    explicit Selection(Document& doc) : doc_(doc) {}
    Document& doc_;
};

class Document {
public:
    // Temporary files go to `workFolder` (default: $TMPDIR or /tmp).
    explicit Document(const std::string& workFolder = {});
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    word::Selection& Selection() { return *selection_; }

    // TablesOfContents.Add at the insertion point (headings 1 to 3) and its
    // Update. The contents are written with every heading at each save.
    void AddTableOfContents();
    void UpdateTableOfContents();
    // Indexes.MarkEntry for the cell's range (the entry shows the cell's page).
    void MarkIndexEntry(CellRange cell, std::string_view entry);
    // Indexes.Add at the insertion point: letter headings, entries sorted
    // without regard to case, page numbers right-aligned after dots at the
    // column's edge, in `columns` columns. Each page number is a reference to
    // a mark's bookmark: updating it keeps the entry's layout.
    void AddIndex(int columns = 2);

    // Writes the document to `path` through a temporary file in its folder
    // renamed over it, so the last good file stays on any failure. The text
    // is deflated as it was written, so a save only copies it. An interim
    // save of a document still growing is not flushed to disk: it is
    // written again soon, and the last save flushes it.
    enum class SaveKind { Final, Interim };
    void SaveAs(const std::string& path, SaveKind kind = SaveKind::Final);

    // The document's title in its properties.
    void SetTitle(std::string_view title);

    // True once a write to the document's temporary files has failed (a full
    // disk): every later change and save fails too, as what was written last
    // may be on disk in part.
    bool Broken() const;

    // Counters for progress and the benchmark.
    long SaveCount() const;
    std::uint64_t BodyBytes() const;
    long HeadingCount() const;
    long IndexEntryCount() const;

private:
    friend class word::Selection;
    friend class Table;
    friend class CellRange;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<word::Selection> selection_;
};

}  // namespace word
