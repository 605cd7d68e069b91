#pragma once
// Descriptions and the footer are HTML the user wrote, but they come from a
// project file that people pass around: before they reach a page, the page
// view or the document they pass through this one filter. No Qt.
#include <string>
#include <string_view>

namespace html {

// The markup reduced to what the description editor itself stores:
// paragraphs and lines, lists, bold, italic, underline, strike-through,
// superscript and subscript, font face, size and colour, alignment, indent
// (a blockquote or a left margin), links to http, https, mailto or relative
// addresses and pictures from http, https, relative or inline picture
// addresses. Everything else goes: script and whatever holds or loads
// another document (style, iframe, object, svg, base, meta, forms) with its
// content; other elements (tables, headings, spans) leave their text behind,
// block ones as a line of their own; attributes outside the list, and a
// link or picture address of any other scheme (javascript:, data:text/html,
// file:, our own action links), go. Every element is closed, so nothing in
// the text can close or reopen the page around it. UTF-8 in and out; what
// the editor writes comes out unchanged.
std::string SanitizeDescription(std::string_view markup);

}  // namespace html
