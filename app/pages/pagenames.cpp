#include "app/pages/pagenames.h"

#include <vector>

namespace pages {

namespace {

constexpr size_t kMaxPartBytes = 150;

// An empty name part stays empty inside a page name ("zvproc7_.htm").
std::string Part(std::string_view name) {
    return name.empty() ? std::string() : CleanNamePart(name);
}

std::vector<std::string> SplitFolder(std::string_view rel) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rel) {
        if (c == '/' || c == '\\') {
            if (!cur.empty()) parts.push_back(CleanNamePart(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(CleanNamePart(cur));
    return parts;
}

}  // namespace

std::string CleanNamePart(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            out += '_';
        else
            out += ch;
    }
    if (out.size() > kMaxPartBytes) {
        size_t cut = kMaxPartBytes;
        // Back up to the start of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.find_first_not_of('.') == std::string::npos) out.assign(out.empty() ? 1 : out.size(), '_');
    return out;
}

std::string FilePageName(long lKey, std::string_view sFileName) {
    const size_t dot = sFileName.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? sFileName : sFileName.substr(0, dot);
    return "zv" + std::to_string(lKey) + "_" + Part(stem) + ".htm";
}

std::string SiteEntryPageName(long lKey) {
    return "zv" + std::to_string(lKey) + "_siteentry.htm";
}

std::string ProcedurePageName(long lKey, std::string_view name) {
    return "zvproc" + std::to_string(lKey) + "_" + Part(name) + ".htm";
}

std::string RedirectPageName(long lKey) {
    return "zvredir" + std::to_string(lKey) + ".htm";
}
std::string FormPageName(long lKey) {
    return "zvform" + std::to_string(lKey) + ".htm";
}
std::string LinkPageName(long lKey) {
    return "zvlink" + std::to_string(lKey) + ".htm";
}

std::string TablePageName(long lKey, std::string_view name) {
    return "zvtable" + std::to_string(lKey) + "_" + Part(name) + ".htm";
}

std::string FieldPageName(long lKey, std::string_view name) {
    return "zvfield" + std::to_string(lKey) + "_" + Part(name) + ".htm";
}

std::string FolderIndexPageName() {
    return "zvfolderindex.htm";
}

std::string CleanRelFolder(std::string_view relFolder) {
    std::string out;
    for (const std::string& p : SplitFolder(relFolder)) out += p + "/";
    return out;
}

std::string UrlEscapePath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool ParseRowKey(std::string_view s, long& key) {
    if (s.empty() || s.size() > 10) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 2147483647LL) return false;
    key = static_cast<long>(v);
    return true;
}

std::string RelativePageHref(std::string_view fromRelFolder, std::string_view toRelFolder,
                             std::string_view pageName) {
    const std::vector<std::string> from = SplitFolder(fromRelFolder);
    const std::vector<std::string> to = SplitFolder(toRelFolder);
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
    std::string rel;
    for (size_t i = common; i < from.size(); ++i) rel += "../";
    for (size_t i = common; i < to.size(); ++i) rel += to[i] + "/";
    // A page name never holds "/" of its own; clean it as a part.
    return UrlEscapePath(rel + CleanNamePart(pageName));
}

}  // namespace pages
