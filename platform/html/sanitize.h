#pragma once
// Descriptions and the footer are HTML the user wrote, but they come from a
// project file that people pass around: before they reach a page, the page
// view or the document they pass through this one filter. No Qt.
#include <cstddef>
#include <string>
#include <string_view>

namespace html {

// Bounds on what the filter parses, far above anything the description
// editor writes, so that no text costs the parser more than its size
// warrants (libxml2's HTML parser is quadratic in the attributes of one
// element, for one). What lies beyond them is cut before the parse.
inline constexpr std::size_t kMaxDescriptionBytes = 512 * 1024;  // the text after this is cut
inline constexpr long kMaxAttributesPerElement = 32;             // later ones go
inline constexpr long kMaxDescriptionTags = 20000;   // start and end tags; later ones go, their text stays
inline constexpr long kMaxDescriptionNesting = 128;  // deeper start tags go, their text stays

// The bounds of one filtering, as a set.
struct FilterBounds {
    std::size_t bytes;
    long attributes;
    long tags;
    long nesting;
};
inline constexpr FilterBounds kDescriptionBounds{kMaxDescriptionBytes, kMaxAttributesPerElement,
                                                 kMaxDescriptionTags, kMaxDescriptionNesting};
// The footer is written into every page and every section, so what it may
// hold is multiplied by them: a line or a short block (a notice, a contact,
// a link or two) is what it is for. 4 KB hold a dozen lines of formatted
// text, 256 tags one every 16 bytes of them, and 8 levels a list or a small
// table with its formats (the footer already sits in two tables of its own).
inline constexpr FilterBounds kFooterBounds{4096, kMaxAttributesPerElement, 256, 8};

// What the bounds cut from one text.
struct FilterCuts {
    std::size_t bytes = 0;  // bytes beyond the bound (kMaxDescriptionBytes)
    long attributes = 0;    // attributes beyond the bound (kMaxAttributesPerElement) on their element
    long tags = 0;          // tags beyond the bound (kMaxDescriptionTags)
    long nesting = 0;       // start tags deeper than the bound (kMaxDescriptionNesting)
    FilterBounds bounds = kDescriptionBounds;  // the bounds that cut them
    bool Any() const { return bytes || attributes || tags || nesting; }
    // "12 attributes beyond 32 on one element, ..." for a log entry.
    std::string Describe() const;
};

// The markup reduced to what the description editor itself stores:
// paragraphs and lines, lists, tables (rows, header and data cells, their
// spans, alignment, widths, border and spacing), bold, italic, underline,
// strike-through, superscript and subscript, font face, size and colour,
// alignment, indent (a blockquote or a left margin), links to http, https,
// mailto or relative addresses and pictures from http, https, relative,
// inline picture or file: addresses (the outputs read a file only by the
// site's rule). Everything else goes: script and whatever holds or loads
// another document (style, iframe, object, svg, base, meta, forms) with its
// content; other elements (headings, spans) leave their text behind, block
// ones as a line of their own; attributes outside the list, a link or
// picture address of any other scheme (javascript:, data:text/html, a link's
// file:, our own action links) or of another host without a scheme
// ("//host/x", "\\host\x"), and NUL characters go. A table holds only rows
// and a row only cells: anything a parser left between them gets a cell of
// its own. Every element is closed, so nothing in the text can close or
// reopen the page around it. UTF-8 in and out; what the editor writes comes
// out unchanged. `cuts`, when given, receives what the bounds cut.
// `bounds`: tighter ones for a text written many times over (the footer).
std::string SanitizeDescription(std::string_view markup, FilterCuts* cuts = nullptr,
                                const FilterBounds& bounds = kDescriptionBounds);

// A browser lays out a word wider than its line, where the page lets long
// words wrap anywhere, by trying break after break, at a cost that grows
// with the square of the word's length: one word of a few hundred KB held a
// page for seconds, and a break opportunity every 16 letters still seconds
// for a word of one repeated capital. What no ordinary word reaches, a run
// of kWordBreakInterval characters without a blank, therefore gets a break
// opportunity there, and its rest is set in a span the browser may break
// between any two characters without trying: such a word shows about as
// soon as ordinary text.
inline constexpr std::size_t kWordBreakInterval = 256;

// The break opportunity: an element, not a character. A zero-width space
// (U+200B) left a copy of the word with one invisible character every few
// letters. A WBR element adds nothing to the text, and the page document's
// parser takes it written so as an empty element.
inline constexpr const char* kWordBreak = "<wbr/>";
// The rest of a long run: a style of its own, so it holds under any style
// sheet. A current browser took over a minute for a run of one repeated
// capital in the page's font (DejaVu Sans) while kerning it; the page
// view's engine, left unkerned, laid some of its lines out wider than the
// page. The website's pages are read in current browsers, so theirs go
// unkerned.
inline constexpr const char* kLongRunOpen = "<span style=\"word-break:break-all;line-break:anywhere\">";
inline constexpr const char* kLongRunUnkernedOpen =
    "<span style=\"word-break:break-all;line-break:anywhere;font-kerning:none\">";
inline constexpr const char* kLongRunClose = "</span>";

// SanitizeDescription's output with kWordBreak after the first `interval`
// characters of a run without a blank, and the run's text after it in
// kLongRunOpen (kLongRunUnkernedOpen without `bKerning`) .. kLongRunClose.
// The run goes on across inline tags (a tag between two letters does not
// end the word for a browser; each piece of the run's text between tags is
// set apart on its own, so every element stays whole) and ends at a blank,
// a zero-width space or a block's tag; an entity counts as one character.
// No break falls inside a character or in front of a mark that joins the one
// before it (an accent, a joiner, a variation selector), unless the run has
// gone on for twice its length. Linear in the text.
std::string BreakLongWords(std::string_view filtered, std::size_t interval = kWordBreakInterval,
                           bool bKerning = true);

}  // namespace html
