// The registry's data in memory and its text form on disk; the file I/O
// around it lives in registry.cpp.
#include "platform/registry/hive.h"

namespace zv::reg {

namespace {

// Lower case of one code point, for the scripts whose names are most likely:
// Latin (with its first extensions), Greek and Cyrillic.
char32_t FoldPoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace

std::string FoldCase(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            r += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            ++i;
            continue;
        }
        // Two-byte sequences cover every code point folded here; anything
        // else, valid or not, is kept byte for byte.
        if ((b & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            if (c >= 0x80) {
                c = FoldPoint(c);
                r += static_cast<char>(0xC0 | (c >> 6));
                r += static_cast<char>(0x80 | (c & 0x3F));
                i += 2;
                continue;
            }
        }
        r += s[i++];
    }
    return r;
}

namespace detail {

std::string Fold(const std::string& s) {
    return FoldCase(s);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return Fold(a) == Fold(b);
}

Value* FindValue(Key& k, const std::string& name) {
    for (auto& v : k.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

// Splits a key path into components; a trailing "\" is ignored, other empty
// components (a leading "\", "\\") make the path invalid.
bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    if (p.empty()) return true;
    size_t start = 0;
    while (true) {
        size_t pos = p.find('\\', start);
        std::string part = p.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (part.empty()) return false;
        parts.push_back(part);
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return true;
}

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    return a + "\\" + b;
}

namespace {

// ----------------------------------------------------------- file format ---
// Text lines, each field percent-escaped so no field holds a blank, a line
// break or a "%" of its own; NUL and every other byte survive:
//   ZVREG 1
//   K <key path>
//   V <type> <value name> <data>
//   END <keys> <values>
// The END line with its counts tells a complete file from a cut-off one.

constexpr const char* kHeader = "ZVREG 1";

void Escape(const std::string& in, std::string& out) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : in) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        int h = HexDigit(in[i + 1]), l = HexDigit(in[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

bool ParseNumber(const std::string& s, unsigned long long& n) {
    if (s.empty() || s.size() > 19) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t pos = line.find(' ', start);
        f.push_back(line.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return f;
}

}  // namespace

void EnsureKeyChain(Hive& h, const std::string& path) {
    std::vector<std::string> parts;
    SplitPath(path, parts);
    std::string display, folded;
    h.try_emplace("", Key{});
    for (const auto& part : parts) {
        display = Join(display, part);
        folded = Fold(display);
        auto it = h.find(folded);
        if (it == h.end()) {
            h.emplace(folded, Key{display, {}});
        } else {
            display = it->second.path;  // keep the stored case
        }
    }
}

// Parses a whole store file; false with `why` when it is damaged.
bool ParseHive(const std::string& text, Hive& h, std::string& why) {
    h.clear();
    h.emplace("", Key{});
    if (text.empty()) return true;  // an empty file holds nothing to lose
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t pos = text.find('\n', start);
        if (pos == std::string::npos) {
            why = "the last line is incomplete";
            return false;
        }
        std::string line = text.substr(start, pos - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = pos + 1;
    }
    if (lines.empty() || lines[0] != kHeader) {
        why = "the first line is not \"" + std::string(kHeader) + "\"";
        return false;
    }
    Key* current = nullptr;
    unsigned long long keys = 0, values = 0;
    bool ended = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string where = "line " + std::to_string(i + 1);
        if (ended) {
            why = where + " follows the end mark";
            return false;
        }
        auto f = SplitFields(line);
        if (f[0] == "K" && f.size() <= 2) {  // the root's line may lose its blank to an editor
            std::string path;
            std::vector<std::string> parts;
            if ((f.size() == 2 && !Unescape(f[1], path)) || !SplitPath(path, parts)) {
                why = where + " holds a bad key name";
                return false;
            }
            EnsureKeyChain(h, path);
            std::string display;
            for (const auto& p : parts) display = Join(display, p);
            current = &h[Fold(display)];
            ++keys;
        } else if (f[0] == "V" && (f.size() == 3 || f.size() == 4)) {
            unsigned long long type;
            Value v;
            if (!current || !ParseNumber(f[1], type) || type > 0xFFFFFFFFull || !Unescape(f[2], v.name) ||
                (f.size() == 4 && !Unescape(f[3], v.data))) {
                why = where + " holds a bad value";
                return false;
            }
            v.type = static_cast<DWORD>(type);
            if (Value* old = FindValue(*current, v.name)) {
                *old = v;
            } else {
                current->values.push_back(std::move(v));
            }
            ++values;
        } else if (f[0] == "END" && f.size() == 3) {
            unsigned long long k, n;
            if (!ParseNumber(f[1], k) || !ParseNumber(f[2], n) || k != keys || n != values) {
                why = where + ": the counts of the end mark do not match";
                return false;
            }
            ended = true;
        } else {
            why = where + " is not understood";
            return false;
        }
    }
    if (!ended) {
        why = "the end mark is missing";
        return false;
    }
    return true;
}

std::string FormatHive(const Hive& h) {
    std::string out = std::string(kHeader) + "\n";
    size_t keys = 0, values = 0;
    for (const auto& [folded, key] : h) {
        (void)folded;
        out += "K ";
        Escape(key.path, out);
        out += '\n';
        ++keys;
        for (const auto& v : key.values) {
            out += "V " + std::to_string(v.type) + " ";
            Escape(v.name, out);
            out += ' ';
            Escape(v.data, out);
            out += '\n';
            ++values;
        }
    }
    out += "END " + std::to_string(keys) + " " + std::to_string(values) + "\n";
    return out;
}

}  // namespace detail
}  // namespace zv::reg
