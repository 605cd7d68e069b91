#pragma once
// The lists behind the description editor's toolbar: the font names and
// sizes of its boxes, the formatting buttons with their command ids, and the
// colour components of a colour value.
#include <cstdint>
#include <string>
#include <vector>

// Command ids of the editor panes (the commands the toolbar runs and asks the
// state of).
namespace editcmd {
constexpr long kBold = 5000;
constexpr long kGetFontName = 5013;
constexpr long kGetFontSize = 5014;
constexpr long kIndent = 5018;
constexpr long kItalic = 5023;
constexpr long kJustifyCenter = 5024;
constexpr long kJustifyLeft = 5025;
constexpr long kJustifyRight = 5026;
constexpr long kOrderedList = 5030;
constexpr long kOutdent = 5031;
constexpr long kSetFontName = 5044;
constexpr long kSetFontSize = 5045;
constexpr long kSetForeColor = 5046;
constexpr long kUnderline = 5048;
constexpr long kUnorderedList = 5051;

// A command's state as a pane reports it: below kEnabled not available.
constexpr long kDisabled = 1;
constexpr long kEnabled = 3;
constexpr long kLatched = 7;   // available and on (bold text selected)
constexpr long kNinched = 11;  // available, the selection is mixed
}  // namespace editcmd

namespace modForms {

// "Times New Roman", "Arial", "Tahoma", "Courier", "Verdana", "Wingdings".
std::vector<std::string> getSupportedHTMLFonts();
// "1" to "7": list position p stands for the HTML font size p + 1.
std::vector<std::string> getSupportedHTMLFontsizes();
// Positions 0 to 11; position 0 plays no part (0 and ""), positions 1 to 11
// are the formatting buttons' command ids and keys, pairwise.
std::vector<std::int16_t> getSupportedHTMLButtons();
std::vector<std::string> getSupportedHTMLButtonNames();

// Components of a colour value with red in the lowest byte.
inline std::int16_t getRed(std::int32_t lColor) {
    return std::int16_t(lColor & 0xFF);
}
inline std::int16_t getGreen(std::int32_t lColor) {
    return std::int16_t((lColor >> 8) & 0xFF);
}
inline std::int16_t getBlue(std::int32_t lColor) {
    return std::int16_t((lColor >> 16) & 0xFF);
}

// "#RRGGBB" with two upper-case hexadecimal digits a component.
std::string HtmlColorText(std::int32_t lColor);

}  // namespace modForms
