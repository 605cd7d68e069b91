/*
 * Converts a ZVVariant to text or to a 32-bit number. ToText formats Long and Double values itself
 * and copies String values. ToInt32 checks a Long's range and sends Double and String values
 * through FromDouble and FromText, which reject anything not finite, not numeric or out of range
 * by returning false instead of throwing.
 */
#include "systools/zvvariant.h"

#include <charconv>
#include <cmath>

bool ZVVariant::ToText(std::string& out) const {
    switch (kind()) {
        case Kind::Empty:
            out.clear();
            return true;
        case Kind::Long:
            out = std::to_string(Long());
            return true;
        case Kind::Double: {
            // Fifteen significant digits, "1E+20" for large ones, and always a
            // "." whatever the process locale says.
            char buf[64];
            // Example: 1e20 comes out as "1e+20" and then "1E+20", and 0.1 as "0.1".
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Double(), std::chars_format::general, 15);
            if (ec != std::errc()) return false;
            out.assign(buf, end);
            for (char& c : out)
                if (c == 'e') c = 'E';
            return true;
        }
        case Kind::String:
            out = String();
            return true;
        default:
            return false;
    }
}

namespace {

bool FromDouble(double d, std::int32_t& out) {
    if (!std::isfinite(d)) return false;
    double r = std::nearbyint(d);  // the default rounding: half to even
    // The range test comes after rounding, so 2147483647.4 passes as 2147483647, while
    // 2147483647.5 rounds to 2147483648 and fails.
    if (r < -2147483648.0 || r > 2147483647.0) return false;
    out = static_cast<std::int32_t>(r);
    return true;
}

bool FromText(const std::string& text, std::int32_t& out) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    size_t e = text.find_last_not_of(" \t");
    std::string s = text.substr(b, e - b + 1);
    // Takes up to eight hex digits after the prefix: "&HFFFFFFFF" becomes -1, and nine digits are
    // refused.
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        std::uint32_t v = 0;
        const char* first = s.data() + 2;
        const char* last = s.data() + s.size();
        if (last - first > 8) return false;
        auto [p, ec] = std::from_chars(first, last, v, 16);
        if (ec != std::errc() || p != last) return false;
        out = static_cast<std::int32_t>(v);  // eight hex digits wrap, as written
        return true;
    }
    // Only digits, '.', signs and e/E pass, so "inf", "nan" and inner blanks are refused before
    // from_chars sees them.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    bool negative = false;
    // std::from_chars takes no leading '+', so one sign is removed here and applied afterwards; "
    // -2.5 " gives -2, and a second sign as in "+-1" is refused.
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    if (first == last || *first == '+' || *first == '-') return false;
    double d = 0;
    auto [p, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || p != last) return false;
    return FromDouble(negative ? -d : d, out);
}

}  // namespace

bool ZVVariant::ToInt32(std::int32_t& out) const {
    switch (kind()) {
        // Empty counts as 0; Null and a left-out argument fall to the default and fail.
        case Kind::Empty:
            out = 0;
            return true;
        case Kind::Long:
            if (Long() < INT32_MIN || Long() > INT32_MAX) return false;
            out = static_cast<std::int32_t>(Long());
            return true;
        case Kind::Double:
            return FromDouble(Double(), out);
        case Kind::String:
            return FromText(String(), out);
        default:
            return false;
    }
}
