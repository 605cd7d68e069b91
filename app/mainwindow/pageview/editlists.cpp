/*
 * Supplies the description editor's toolbar with its font names, its sizes and its formatting
 * buttons, as lists whose positions correspond, and turns a colour value into HTML colour text.
 */
#include "app/mainwindow/pageview/editlists.h"

#include <cstdio>

namespace modForms {

std::vector<std::string> getSupportedHTMLFonts() {
    return {"Times New Roman", "Arial", "Tahoma", "Courier", "Verdana", "Wingdings"};
}

std::vector<std::string> getSupportedHTMLFontsizes() {
    return {"1", "2", "3", "4", "5", "6", "7"};
}

std::vector<std::int16_t> getSupportedHTMLButtons() {
    using namespace editcmd;
    return {0,        kBold,   kItalic,      kUnderline,     kOrderedList,  kUnorderedList,
            kOutdent, kIndent, kJustifyLeft, kJustifyCenter, kJustifyRight, kSetForeColor};
}

std::vector<std::string> getSupportedHTMLButtonNames() {
    return {"",        "Bold",   "Italic",      "Underline", "Numbers",      "Bullets",
            "Outdent", "Indent", "Leftjustify", "Center",    "Rightjustify", "Color"};
}

// Red sits in the lowest byte, so 0x0000FF gives "#FF0000" and 0x804020 gives "#204080". The
// buffer holds exactly the seven characters and the terminator.
std::string HtmlColorText(std::int32_t lColor) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(getRed(lColor)), unsigned(getGreen(lColor)),
                  unsigned(getBlue(lColor)));
    return text;
}

}  // namespace modForms
