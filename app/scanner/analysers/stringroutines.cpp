/*
 * Prepares page lines and cuts values out of tags using plain byte searches. Positions found in an
 * upper-cased copy also index the original, because UpperAscii keeps every byte in place.
 * Character counts step over UTF-8 continuation bytes. An argument that a routine cannot use is
 * logged through LogInvalidCall, and the routine then returns an empty string or 0. No routine
 * keeps state, so they may be called in any order.
 */
#include "app/scanner/analysers/stringroutines.h"

#include "app/scanner/analysers/textread.h"
#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace modFileAnalysis {

namespace {
constexpr const char* kModule = "modFileAnalysis";
constexpr auto npos = std::string_view::npos;

// Logs under this module with the invalid-call error number; each caller then returns its own
// empty result.
void LogInvalidCall(const char* procedure) {
    modMain::LogError(kModule, procedure, zv::err::kInvalidProcedureCall,
                      "Invalid procedure call or argument");
}
}  // namespace

std::string TrimBlanks(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    // Empty or all-blank text has no first non-blank, so it gives an empty string.
    if (b == npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string RemoveTabs(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\t') out += c;
    return out;
}

bool ShouldNextLineBeRead(std::string& sLine) {
    // Tabs are removed first, so a line ending in "_\t" still counts as continued. For example, "x
    // = 1 _ \t" becomes "x = 1 " and gives true.
    if (sLine.find('\t') != std::string::npos) sLine = RemoveTabs(sLine);
    while (!sLine.empty() && sLine.back() == ' ') sLine.pop_back();
    if (!sLine.empty() && sLine.back() == '_') {
        sLine.pop_back();
        return true;
    }
    return false;
}

std::string ReplaceInvalidChars1(std::string_view sText) {
    std::string out;
    out.reserve(sText.size());
    // Bytes of 0x80 and above match no case, so multi-byte UTF-8 characters pass through whole.
    for (char c : sText) {
        switch (c) {
            case '"':
            case '\'':
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '<':
            case '>':
            case '|':
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string EnsureMaxChars(std::string_view sText, int iMax) {
    if (iMax < 3) {
        LogInvalidCall("EnsureMaxChars");
        return {};
    }
    // Example: iMax 5 and "abcdefg" (7 characters) gives keep 2. The loop stops at the lead byte
    // of the third character, offset 2, so the result is "ab...", which is 5 characters.
    if (CharCount(sText) <= static_cast<size_t>(iMax)) return std::string(sText);
    // Byte offset of character number iMax - 3.
    size_t keep = static_cast<size_t>(iMax - 3), chars = 0, i = 0;
    for (; i < sText.size(); ++i) {
        if ((static_cast<unsigned char>(sText[i]) & 0xC0) != 0x80) {
            if (chars == keep) break;
            ++chars;
        }
    }
    return std::string(sText.substr(0, i)) + "...";
}

std::string ObtainParametersFromString(std::string_view sText) {
    size_t q = sText.find('?');
    if (q == npos) return {};
    return RemoveTabs(sText.substr(q + 1));
}

std::string ObtainValueFromString(std::string_view sKey, std::string_view sTag) {
    const std::string upTag = UpperAscii(sTag);
    const std::string upKey = UpperAscii(sKey);
    // UpperAscii keeps byte positions, so k, found in the upper-cased copy, also indexes sTag, and
    // the key matches regardless of ASCII case.
    size_t k = upTag.find(upKey);
    if (k == npos) return {};
    const std::string rest = TrimBlanks(sTag.substr(k + sKey.size()));
    std::string value;
    // Example: for "<A HREF="x.htm">" and key " HREF=", rest is ""x.htm">". No quote-blank
    // follows, the quote before ">" is at 6, and the value is "x.htm". If neither ending is found,
    // the value runs to the end of rest.
    if (!rest.empty() && rest[0] == '"') {
        size_t p = rest.find("\" ", 1);
        if (p == npos) p = rest.find("\">", 0);
        if (p != npos) {
            if (p == 0) {  // `=">`: the closing quote is the opening one
                LogInvalidCall("ObtainValueFromString");
                return {};
            }
            value = rest.substr(1, p - 1);
        } else {
            value = rest.substr(1);
        }
    } else {
        // A bare value ends at the first blank, or else at the first ">". With neither, the value
        // cannot be cut.
        size_t b = rest.find(' ');
        if (b == std::string::npos) b = rest.find('>');
        if (b == std::string::npos) {
            LogInvalidCall("ObtainValueFromString");
            return {};
        }
        value = rest.substr(0, b);
    }
    return TrimBlanks(RemoveTabs(value));
}

long ObtainEndOfTagPosition(std::string_view sLine, long lStart) {
    if (lStart < 1 || static_cast<size_t>(lStart) > sLine.size()) {
        LogInvalidCall("ObtainEndOfTagPosition");
        return 0;
    }
    const std::string_view rest = sLine.substr(static_cast<size_t>(lStart - 1));
    // Only an "<%" before the first ">" matters, so no search runs past that
    // ">": a long line of many tags is read once, not once per tag.
    size_t g = rest.find('>');
    if (g == npos) return 0;
    size_t a = rest.substr(0, g).find("<%");
    // With no "<%" before the first ">", the length is that ">"'s offset plus one. For example,
    // "<a>" from 1 gives 3.
    if (a == npos) return static_cast<long>(g + 1);
    // Each pass skips one server block. The next ">" after it ends the tag, unless another "<%"
    // comes before it.
    while (true) {
        size_t close = rest.find("%>", a + 2);
        // One character less than the rest of the line; a character of
        // several bytes is left out whole, so no value ends in half of one.
        if (close == npos) return static_cast<long>(LastCharStart(sLine)) + 1 - lStart;
        g = rest.find('>', close + 2);
        if (g == npos) return 0;
        a = rest.substr(0, g).find("<%", close + 2);
        if (a == npos) return static_cast<long>(g + 1);
    }
}

std::string StripASPFromString(std::string_view sText) {
    std::string text(sText);
    size_t a = text.find("<%");
    if (a == std::string::npos) return text;
    while (true) {
        size_t close = text.find("%>", a + 2);
        // A block left open cuts off everything from its "<%" on.
        if (close == std::string::npos) return text.substr(0, a);
        text.erase(a, close + 2 - a);
        size_t na = text.find("<%", a);
        size_t nc = text.find("%>", a);
        // Stripping goes on only while another "<%" comes before the next "%>"; otherwise the text
        // is returned as it stands.
        if (na != std::string::npos && nc != std::string::npos && nc >= na) {
            a = na;
            continue;
        }
        return text;
    }
}

}  // namespace modFileAnalysis
