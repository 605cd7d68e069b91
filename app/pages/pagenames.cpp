/*
 * Derives the file and folder names a generated site uses for its pages, and the relative links
 * between them. Name parts from the project pass through CleanNamePart, which keeps only
 * well-formed UTF-8 without separators or control bytes and caps the length; each name starts with
 * a kind prefix and the row key. OutputFolders maps a folder row to its output subfolder path by
 * walking ParentID links up to the site's root. It caches each path it builds and each folder
 * found too deep, and reports why a row cannot be placed through why_ and the error text.
 */
#include "app/pages/pagenames.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "app/store/elements/folderdepth.h"
#include "platform/db/db.h"

namespace pages {

namespace {

// Cap on a cleaned name part, in bytes; a longer part is cut at a character boundary.
constexpr size_t kMaxPartBytes = 150;
// The longest output folder a page can still be written into: a path holds
// PATH_MAX bytes, a name NAME_MAX of them. A folder deeper than that, or
// than the deepest level shown, is left out.
constexpr size_t kMaxOutputFolderBytes = PATH_MAX - NAME_MAX - 1;

// An empty name part stays empty inside a page name ("zvproc7_.htm").
std::string Part(std::string_view name) {
    // CleanNamePart would turn an empty part into "_", so an empty part is passed over.
    return name.empty() ? std::string() : CleanNamePart(name);
}

// The length of the well-formed UTF-8 character at s[i], 0 when none starts there.
size_t Utf8Length(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) return 1;
    // Lead bytes C0, C1 and F5 to FF start no valid character. The min check rejects overlong
    // forms, and the last check rejects surrogates and values past U+10FFFF. For example, C3 A9
    // gives cp = (3 << 6) | 0x29 = 0xE9, at least 0x80, so 2; E0 80 80 decodes to 0, below 0x800,
    // so 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A character cut off by the end of the string counts as invalid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string CleanNamePart(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t n = Utf8Length(name, i);
        // Bad bytes are replaced one at a time, so a broken three-byte sequence becomes up to
        // three underscores, while valid characters are copied whole.
        if (n == 0 || c == '/' || c == '\\' || c < 0x20 || c == 0x7f) {
            out += '_';
            ++i;
        } else {
            out.append(name.substr(i, n));
            i += n;
        }
    }
    if (out.size() > kMaxPartBytes) {
        // out holds only whole characters here, so backing up over continuation bytes lands on the
        // start of the character that straddles byte 150 and drops it.
        size_t cut = kMaxPartBytes;
        // Back up to the start of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    // A name of only dots would mean the current or parent folder: "" becomes "_" and ".." becomes
    // "__", keeping the length.
    if (out.find_first_not_of('.') == std::string::npos) out.assign(out.empty() ? 1 : out.size(), '_');
    return out;
}

std::string FilePageName(long lKey, std::string_view sFileName) {
    // The stem runs to the last dot. "index.html" with key 12 gives "zv12_index.htm", a name
    // without a dot is used whole, and ".htaccess" leaves an empty stem, giving "zv12_.htm".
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

std::string PictureCopyName(long lKey, std::string_view name) {
    // The whole name, extension included, is cleaned, so the copy keeps its extension.
    return "zv_pic" + std::to_string(lKey) + "_" + CleanNamePart(name);
}

std::string DescriptionPictureName(std::string_view sSitePath) {
    // The hash covers the whole site path, so two pictures with the same file name in different
    // folders get different names; the cleaned last segment follows it.
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (const char c : sSitePath) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char hex[17];
    // Sixteen hex digits plus the terminator fill hex exactly.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const std::size_t slash = sSitePath.find_last_of('/');
    return "zv_img" + std::string(hex) + "_" +
           CleanNamePart(slash == std::string_view::npos ? sSitePath : sSitePath.substr(slash + 1));
}

std::string FolderScriptName() {
    return "zvfolderindex.js";
}

std::string FolderOutputName(long lKey, std::string_view name) {
    return "zvdir" + std::to_string(lKey) + "_" + CleanNamePart(name);
}

std::string UrlEscapePath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Letters, digits, - _ . ~ and '/' pass. Every other byte, including each byte of a UTF-8
        // character, becomes %XX in upper case, e.g. a space gives "%20".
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
    // At most ten digits keeps v within long long, and the check below then limits the key to
    // 2147483647. Signs, spaces and an empty text are refused; leading zeros pass, so "007" gives
    // 7.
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

namespace {

std::vector<std::string_view> SplitFolder(std::string_view rel) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start < rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        // Empty segments are dropped, so "a//b/" and "/a/b" both give a, b.
        if (end > start) parts.push_back(rel.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string RelativePageHref(std::string_view fromFolder, std::string_view toFolder, std::string_view pageName) {
    const std::vector<std::string_view> from = SplitFolder(fromFolder);
    const std::vector<std::string_view> to = SplitFolder(toFolder);
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
    std::string rel;
    for (size_t i = common; i < from.size(); ++i) rel += "../";
    for (size_t i = common; i < to.size(); ++i) rel += std::string(to[i]) + "/";
    return UrlEscapePath(rel + std::string(pageName));
}

std::string UpFromFolder(std::string_view outputFolder) {
    std::string up;
    // One "../" per non-empty segment: "a/b/" gives "../../", and "" gives "".
    for (size_t i = 0; i < SplitFolder(outputFolder).size(); ++i) up += "../";
    return up;
}

// ---- OutputFolders ---------------------------------------------------------

OutputFolders::OutputFolders(db::Connection& cn, const sitetree::FolderDepths* depths, std::int64_t rootKey)
    : cn_(cn), depths_(depths), rootKey_(depths ? depths->Root().key : rootKey) {}
OutputFolders::~OutputFolders() = default;

bool OutputFolders::ReadRow(long key, Row& row) {
    // The key read too: a parent the column cannot hold is logged under its row.
    if (!read_)
        read_ = std::make_unique<db::Statement>(
            cn_.Prepare("SELECT [PKID], [ParentID], [FileName] FROM [FileStructure] WHERE ([PKID]=?)"));
    // The statement is prepared on first use and reused for every later row.
    db::Recordset rs = read_->Query({key});
    if (rs.EOF_()) return false;
    // A ParentID of 0 is what marks a top-level row for the walks below.
    row.parent = long(store::ParentKey(rs["ParentID"]));
    row.name = rs["FileName"].TextOrEmpty();
    return true;
}

bool OutputFolders::FolderOf(long lFolderKey, std::string& sOut, std::string& sError) {
    // Reset on each call, so after a false why_ tells only this call's cause.
    why_ = Unplaced::None;
    if (auto it = folders_.find(lFolderKey); it != folders_.end()) {
        sOut = it->second;
        return true;
    }
    auto tooDeep = [&] {
        why_ = Unplaced::TooDeep;
        deep_.insert(lFolderKey);
        sError = "The folder row " + std::to_string(lFolderKey) + " lies deeper than " +
                 std::to_string(sitetree::kMaxFolderDepth) +
                 " folders below the site's root, or deeper than a path can reach.";
        return false;
    };
    auto noWay = [&] {
        why_ = Unplaced::NoWay;
        sError = "The folder row " + std::to_string(lFolderKey) +
                 " has no way up to the site's root folder (its parents form a loop or are missing).";
        return false;
    };
    // A folder already found too deep is refused again without a walk.
    if (deep_.count(lFolderKey)) return tooDeep();
    if (depths_) {
        // With precomputed depths, kTooDeep and other negative depths decide at once, and depth 0
        // is the root.
        const int depth = depths_->Of(lFolderKey);
        if (depth == sitetree::kTooDeep) return tooDeep();
        if (depth < 0) return noWay();
        // The root's pages lie at the top, whatever its row holds.
        if (depth == 0) {
            sOut.clear();
            return true;
        }
    }
    // Up the chain to a root or to a folder already known, then down again;
    // never further than the deepest folder a path can hold.
    std::vector<std::pair<long, std::string>> chain;  // key, its own name part
    std::unordered_set<long> seen;
    std::string base;
    size_t bytes = 0;
    long key = lFolderKey;
    // Example: folder 9 ("x") under folder 5 ("img") under root 1 collects (9, "zvdir9_x/"), then
    // (5, "zvdir5_img/"), and stops at 1 with base "". It then caches 5 as "zvdir5_img/" and 9 as
    // "zvdir5_img/zvdir9_x/".
    while (true) {
        if (auto it = folders_.find(key); it != folders_.end()) {
            base = it->second;
            break;
        }
        if (deep_.count(key)) return tooDeep();
        // A key seen twice in one walk means the parents form a loop.
        if (!seen.insert(key).second) return noWay();
        // Both limits are checked before the next row is read, so a very deep or long chain stops
        // early instead of reading every ancestor.
        if (chain.size() >= size_t(sitetree::kMaxFolderDepth) || bytes > kMaxOutputFolderBytes)
            return tooDeep();
        // The root (its key as the rows of its folder name it) is the top.
        if (rootKey_ != 0 && key == rootKey_) {
            folders_[key] = std::string();
            break;
        }
        Row row;
        if (!ReadRow(key, row)) {
            why_ = Unplaced::NoWay;
            sError = "The folder row " + std::to_string(key) + " is missing from the project.";
            return false;
        }
        if (row.parent == 0) {
            // A second row without a parent is no root.
            if (rootKey_ != 0) return noWay();
            folders_[key] = std::string();
            break;
        }
        chain.emplace_back(key, FolderOutputName(key, row.name) + "/");
        bytes += chain.back().second.size();
        key = row.parent;
    }
    // The cached base counts too: its slashes are its levels, so a short chain on a deep cached
    // folder can still be too deep.
    if (base.size() + bytes > kMaxOutputFolderBytes ||
        chain.size() + size_t(std::count(base.begin(), base.end(), '/')) > size_t(sitetree::kMaxFolderDepth))
        return tooDeep();
    // Walking the chain from the top down caches each folder on it, so later calls for any of them
    // end at the first lookup.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        base += it->second;
        folders_[it->first] = base;
    }
    sOut = folders_[lFolderKey];
    return true;
}

bool OutputFolders::PageFolderOfParent(long lParentKey, std::string& sOut, std::string& sError) {
    // A parent of 0 puts the page at the top of the output.
    if (lParentKey == 0) {
        sOut.clear();
        return true;
    }
    return FolderOf(lParentKey, sOut, sError);
}

bool OutputFolders::PageFolderOfRow(long lRowKey, std::string& sOut, std::string& sError) {
    why_ = Unplaced::None;
    // A row the run leaves out has no page, wherever its parent lies.
    if (const int depth = depths_ ? depths_->Of(lRowKey) : 0; depth < 0) {
        why_ = depth == sitetree::kTooDeep ? Unplaced::TooDeep : Unplaced::NoWay;
        sError = "The row " + std::to_string(lRowKey) + " has no page: it " +
                 sitetree::LeftOutWhyText(depth) + " and is left out.";
        return false;
    }
    Row row;
    // A missing row leaves why_ at None; only sError tells the cause.
    if (!ReadRow(lRowKey, row)) {
        sError = "The row " + std::to_string(lRowKey) + " is missing from the project.";
        return false;
    }
    return PageFolderOfParent(row.parent, sOut, sError);
}

}  // namespace pages
