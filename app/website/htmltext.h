#pragma once
// Names from the site and its database files go into the generated pages as
// text, never as markup: each is escaped for the place it stands in.
#include <string>
#include <string_view>

#include "app/pages/modHTML.h"

namespace website {

// Text between tags: & < > " ' as entities (the element pages' encoder).
inline std::string HtmlText(std::string_view text) {
    return modHTML::HTMLEncode(std::string(text));
}
// A double-quoted attribute value: the same set, so one form serves both.
inline std::string HtmlAttr(std::string_view text) {
    return HtmlText(text);
}
// The inside of a double- or single-quoted script string: backslash, both
// quotes, line breaks and "<", ">", "&" as escapes, so neither the string nor
// a surrounding script or page can be closed by the text.
std::string JsString(std::string_view text);

}  // namespace website
