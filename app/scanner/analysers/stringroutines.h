#pragma once
// Small routines that prepare page lines and cut values out of tags for the
// page analysers. Positions given and returned are counted from 1; all
// searches are exact and case-sensitive unless said otherwise. Each logs its
// own failures (only logged, never shown) and then gives an empty result.
#include <string>
#include <string_view>

namespace modFileAnalysis {

// Drops every tab and the trailing blanks of the line (in place); when it
// then ends in "_", drops that too and gives true.
bool ShouldNextLineBeRead(std::string& sLine);

// The text without  " ' \ / : * ? < > |
std::string ReplaceInvalidChars1(std::string_view sText);

// A text longer than iMax characters becomes its first iMax - 3 characters
// and "...". Characters, not bytes.
std::string EnsureMaxChars(std::string_view sText, int iMax);

// The text after the first "?", without tabs; "" without a "?".
std::string ObtainParametersFromString(std::string_view sText);

// The value of an attribute (key such as " HREF=", found without regard to
// case) in the text of one tag: between double quotes, or bare up to a blank
// or ">". "" when missing or when the value cannot be cut (logged).
std::string ObtainValueFromString(std::string_view sKey, std::string_view sTag);

// The length of the tag that begins at lStart (its "<") up to and including
// its closing ">"; a ">" inside "<% ... %>" does not close it. 0 when the
// tag does not close on this line.
long ObtainEndOfTagPosition(std::string_view sLine, long lStart);

// The text without its "<% ... %>" blocks.
std::string StripASPFromString(std::string_view sText);

// Blanks (spaces only) stripped at both ends, as every stored element value is.
std::string TrimBlanks(std::string_view sText);
// Removes every tab.
std::string RemoveTabs(std::string_view sText);

}  // namespace modFileAnalysis
