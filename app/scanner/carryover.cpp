#include "app/scanner/carryover.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/scanner/textread.h"
#include "app/store/modDBFunctions.h"
#include "app/store/errorlog.h"
#include "app/store/progress.h"
#include "app/store/scanstate.h"
#include "platform/db/db.h"

namespace modFileAnalysis {

namespace {

constexpr const char* kModule = "modFileAnalysis";

using Id = std::int64_t;

// Whether a row carries a text worth copying (1 or 0).
std::string HasText(const std::string& alias, bool hasShort) {
    std::string hasText = "COALESCE(" + alias + ".Description,'')<>''";
    if (hasShort) hasText += " OR COALESCE(" + alias + ".ShortDescription,'')<>''";
    return "(" + hasText + ")";
}

// Compares two texts byte by byte; with `fold`, as the project database
// compares them (ASCII letters without regard to case).
int CompareText(std::string_view a, std::string_view b, bool fold) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (fold) {
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The rows of one kind on one side (the new scan, or the earlier scans it
// takes texts from), their keys kept in one buffer, so even the largest kind
// costs a few dozen bytes a row.
class Rows {
public:
    struct Row {
        Id id;
        Id parent;          // the parent row's key in the row's own scan
        std::uint32_t off;  // where the keys begin in the buffer
        std::uint32_t len[3];
        std::uint8_t nulls;  // bit i: key i is Null
        bool text;           // an earlier row that carries a text
        bool paired;
    };

    // A file or folder name as the walk stores it now, for a name an earlier
    // version stored as read: its Windows-1252 bytes decoded, its control
    // characters written visibly. "" when the name is stored so already (a
    // stored name holds no control character; a backslash alone tells
    // nothing, since the walk writes it doubled).
    static std::string ShownName(const std::string& stored) {
        if (std::all_of(stored.begin(), stored.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
            return {};  // plain ASCII: nothing to decode or escape
        std::string shown = modFileAnalysis::DecodeName(stored);
        std::string escaped = modMain::EscapeControls(shown);
        const auto backslashes = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\\'));
        if (escaped.size() == shown.size() + backslashes) escaped = std::move(shown);
        return escaped == stored ? std::string() : escaped;
    }

    // Adds the row of a recordset whose columns are: key, parent, text flag,
    // then the keys from column `firstKey` on; `names` when the keys are a
    // file's folder and name.
    Row& Add(const db::Recordset& rs, int firstKey, bool names = false) {
        Row r{rs.Field(firstKey - 3).AsLong(),
              rs.Field(firstKey - 2).LongOrZero(),
              static_cast<std::uint32_t>(buf_.size()),
              {0, 0, 0},
              0,
              rs.Field(firstKey - 1).LongOrZero() != 0,
              false};
        for (int k = 0; k < 3; ++k) {
            const db::Value& v = rs.Field(firstKey + k);
            if (v.IsNull()) {
                r.nulls = static_cast<std::uint8_t>(r.nulls | (1u << k));
            } else if (const std::string* t = v.TextIf()) {
                const std::string shown = names ? ShownName(*t) : std::string();
                const std::string& key = names && !shown.empty() ? shown : *t;
                buf_ += key;
                r.len[k] = static_cast<std::uint32_t>(key.size());
            } else {
                const std::string t2 = v.AsText();
                buf_ += t2;
                r.len[k] = static_cast<std::uint32_t>(t2.size());
            }
        }
        rows_.push_back(r);
        return rows_.back();
    }
    void DropLast() {
        buf_.resize(rows_.back().off);
        rows_.pop_back();
    }

    std::string_view Key(const Row& r, int k) const {
        std::uint32_t o = r.off;
        for (int i = 0; i < k; ++i) o += r.len[i];
        return std::string_view(buf_).substr(o, r.len[k]);
    }
    // Compares a row of this set with a row of another over the three keys,
    // Null before any text.
    int Compare(const Row& a, const Rows& other, const Row& b, bool fold) const {
        for (int k = 0; k < 3; ++k) {
            const bool an = a.nulls & (1u << k), bn = b.nulls & (1u << k);
            if (an || bn) {
                if (an != bn) return an ? -1 : 1;
                continue;
            }
            if (int c = CompareText(Key(a, k), other.Key(b, k), fold)) return c;
        }
        return 0;
    }
    // The keys as the project database compares them, as one text.
    std::string FoldedKey(const Row& r) const {
        std::string s;
        for (int k = 0; k < 3; ++k) {
            if (r.nulls & (1u << k)) {
                s += '\x01';
                continue;
            }
            s += '\x02';
            const std::uint32_t n = r.len[k];
            s.append(reinterpret_cast<const char*>(&n), sizeof n);
            for (char ch : Key(r, k)) s += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
        }
        return s;
    }

    // Sorted by parent, then keys in any case, then exact keys, then the order
    // found: alike rows of one parent lie together.
    void Sort() {
        std::sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
            if (a.parent != b.parent) return a.parent < b.parent;
            if (int c = Compare(a, *this, b, true)) return c < 0;
            if (int c = Compare(a, *this, b, false)) return c < 0;
            return a.id < b.id;
        });
    }
    // The rows [first, last) below one parent.
    std::pair<std::size_t, std::size_t> OfParent(Id parent) const {
        auto lo = std::lower_bound(rows_.begin(), rows_.end(), parent,
                                   [](const Row& r, Id p) { return r.parent < p; });
        auto hi = std::upper_bound(lo, rows_.end(), parent, [](Id p, const Row& r) { return p < r.parent; });
        return {static_cast<std::size_t>(lo - rows_.begin()), static_cast<std::size_t>(hi - rows_.begin())};
    }

    // Room for about this many rows, so a large kind is not copied as it grows.
    void Reserve(std::size_t rows) {
        rows_.reserve(rows);
        buf_.reserve(rows * 24);
    }

    std::vector<Row>& Items() { return rows_; }
    const std::vector<Row>& Items() const { return rows_; }
    std::size_t Size() const { return rows_.size(); }

private:
    std::vector<Row> rows_;
    std::string buf_;
};

using Row = Rows::Row;

// What pairing found: each new row and the earlier row it takes its texts from.
struct Pairs {
    std::unordered_map<Id, Id> map;           // every pair (a kind whose rows are parents)
    std::vector<std::pair<Id, Id>> withText;  // pairs whose earlier row carries a text
    bool keepMap = false;

    void Add(const Row& n, const Row& o) {
        if (keepMap) map.emplace(n.id, o.id);
        if (o.text) withText.emplace_back(n.id, o.id);
    }
};

enum Steps { kInOrder = 1, kLastResort = 2 };

// The n-th new row of a group of alike rows pairs with the n-th earlier one,
// both in the order they were found; when the earlier rows outnumber the new,
// described ones come first. Both lists come in the order found.
void PairInOrder(std::vector<Row*>& fresh, std::vector<Row*>& earlier, Pairs& out) {
    if (earlier.size() > fresh.size())
        std::stable_sort(earlier.begin(), earlier.end(),
                         [](const Row* a, const Row* b) { return a->text > b->text; });
    const std::size_t n = std::min(fresh.size(), earlier.size());
    for (std::size_t i = 0; i < n; ++i) {
        fresh[i]->paired = earlier[i]->paired = true;
        out.Add(*fresh[i], *earlier[i]);
    }
}

// Pairs the new rows [nb, ne) of one parent with the earlier rows [ob, oe) of
// the parent it matches. Both ranges are sorted (Rows::Sort), so alike rows
// meet in one walk: a group costs no more than its rows. Rows paired before
// are passed over.
class GroupPairing {
public:
    GroupPairing(Rows& fresh, Rows& earlier, Pairs& out) : n_(fresh), o_(earlier), out_(out) {}

    void Run(std::size_t nb, std::size_t ne, std::size_t ob, std::size_t oe, int steps) {
        Matching(nb, ne, ob, oe, true, [&](std::size_t i, std::size_t ie, std::size_t j, std::size_t je) {
            if (steps & kInOrder) InOrder(i, ie, j, je);
            if (steps & kLastResort) LastResort(i, ie, j, je);
        });
    }

private:
    // Names equal in their exact letters first, then equal in any case.
    void InOrder(std::size_t nb, std::size_t ne, std::size_t ob, std::size_t oe) {
        auto& N = n_.Items();
        auto& O = o_.Items();
        Matching(nb, ne, ob, oe, false, [&](std::size_t a, std::size_t ae, std::size_t b, std::size_t be) {
            Collect(N, a, ae, fresh_);
            Collect(O, b, be, earlier_);
            PairInOrder(fresh_, earlier_, out_);
        });
        Collect(N, nb, ne, fresh_);
        Collect(O, ob, oe, earlier_);
        if (fresh_.empty() || earlier_.empty()) return;
        auto byId = [](const Row* x, const Row* y) { return x->id < y->id; };
        std::sort(fresh_.begin(), fresh_.end(), byId);
        std::sort(earlier_.begin(), earlier_.end(), byId);
        PairInOrder(fresh_, earlier_, out_);
    }

    // A new row left over takes, of the earlier rows alike in any case, a
    // described one, else the first found.
    void LastResort(std::size_t nb, std::size_t ne, std::size_t ob, std::size_t oe) {
        auto& N = n_.Items();
        auto& O = o_.Items();
        const Row* best = nullptr;
        for (std::size_t j = ob; j < oe; ++j)
            if (!best || (O[j].text && !best->text) || (O[j].text == best->text && O[j].id < best->id))
                best = &O[j];
        for (std::size_t i = nb; i < ne; ++i)
            if (!N[i].paired) {
                N[i].paired = true;
                out_.Add(N[i], *best);
            }
    }

    // Walks the new rows [nb, ne) and the earlier rows [ob, oe) side by side
    // and calls fn(first new, end, first earlier, end) for each group of rows
    // alike on both sides (keys equal in any case with `fold`, else exactly).
    template <class Fn>
    void Matching(std::size_t nb, std::size_t ne, std::size_t ob, std::size_t oe, bool fold, Fn fn) {
        auto& N = n_.Items();
        auto& O = o_.Items();
        std::size_t i = nb, j = ob;
        while (i < ne && j < oe) {
            const int c = n_.Compare(N[i], o_, O[j], fold);
            if (c < 0) {
                ++i;
            } else if (c > 0) {
                ++j;
            } else {
                std::size_t ie = i + 1, je = j + 1;
                while (ie < ne && n_.Compare(N[i], n_, N[ie], fold) == 0) ++ie;
                while (je < oe && o_.Compare(O[j], o_, O[je], fold) == 0) ++je;
                fn(i, ie, j, je);
                i = ie;
                j = je;
            }
        }
    }

    // The unpaired rows of [b, e), in their sorted order.
    static void Collect(std::vector<Row>& rows, std::size_t b, std::size_t e, std::vector<Row*>& into) {
        into.clear();
        for (std::size_t i = b; i < e; ++i)
            if (!rows[i].paired) into.push_back(&rows[i]);
    }

    Rows& n_;
    Rows& o_;
    Pairs& out_;
    std::vector<Row*> fresh_, earlier_;
};

// Reads rows into a set, giving the window system time now and then.
template <class Keep>
void Read(db::Connection& cn, const std::string& sql, const db::Params& params, store::IProgress& progress,
          Keep keep) {
    long n = 0;
    for (auto rs = cn.OpenRecordset(sql, params); !rs.EOF_(); rs.MoveNext()) {
        keep(rs);
        if ((++n & 0xFFFF) == 0) progress.Yield();
    }
}

// The highest key an earlier scan's row of `table` can have: the new scan's
// rows all lie above its bound. Without a bound, every key.
long long EarlierBelow(const modScans::ScanRows& fresh, const std::string& table) {
    const long long after = fresh.After(table);
    return after > 0 ? after : std::numeric_limits<long long>::max();
}

// One kind of element row: how it hangs below its parent and what makes two
// rows the same element.
struct ElementKind {
    const char* table;
    const char* parentColumn;  // key of the parent row
    int parentKind;            // index of the parent's kind here, -1 for files
    const char* keys[3];       // columns that must be equal
    bool hasShort;             // the table has ShortDescription
    int childKind;             // index of the kind that hangs below these rows, -1 for none
};

const ElementKind kKinds[] = {
    {"FileHRefs", "tblFileStructureID", -1, {"HRef", "HRefParams", nullptr}, true, -1},
    {"FilePosts", "tblFileStructureID", -1, {"FormID", "FormName", "RelationalURL"}, true, -1},
    {"FileProcedures", "tblFileStructureID", -1, {"ProcedureType", "ProcedureName", nullptr}, true, 3},
    {"FileProcedureParams", "tblFileProceduresID", 2, {"Parametername", nullptr, nullptr}, false, -1},
    {"FileRedirects", "tblFileStructureID", -1, {"RelationalURL", nullptr, nullptr}, true, -1},
    {"DatabaseTables", "tblFileStructureID", -1, {"TableName", nullptr, nullptr}, true, 6},
    {"DatabaseFields", "tblDatabaseTablesID", 5, {"FieldName", nullptr, nullptr}, true, -1},
};

std::string KeyColumns(const char* const keys[3], const std::string& alias) {
    std::string s;
    for (int k = 0; k < 3; ++k) s += keys[k] ? ", " + alias + "." + keys[k] : std::string(", NULL");
    return s;
}

// Copies the texts of each pair to its new row: the pairs go to a temporary
// table in the new rows' order, then one statement copies them all.
void CopyTexts(db::Connection& cn, const std::string& table, bool hasShort,
               std::vector<std::pair<Id, Id>>& pairs, std::string& sql) {
    if (pairs.empty()) return;
    std::sort(pairs.begin(), pairs.end());
    constexpr std::size_t kBatch = 250;
    auto insert = [&](std::size_t rows) {
        std::string s = "INSERT INTO temp.zv_pairs (NewID, OldID) VALUES (?,?)";
        for (std::size_t i = 1; i < rows; ++i) s += ",(?,?)";
        return s;
    };
    db::Statement batch = cn.Prepare(sql = insert(kBatch));
    db::Params p;
    p.reserve(2 * kBatch);
    for (std::size_t i = 0; i < pairs.size(); i += kBatch) {
        const std::size_t rows = std::min(kBatch, pairs.size() - i);
        p.clear();
        for (std::size_t k = i; k < i + rows; ++k) {
            p.emplace_back(static_cast<long long>(pairs[k].first));
            p.emplace_back(static_cast<long long>(pairs[k].second));
        }
        if (rows == kBatch)
            batch.Execute(p);
        else
            cn.Execute(sql = insert(rows), p);
    }
    // Driven by the pairs, so the rows of other scans in the table cost nothing.
    const std::string set =
        hasShort ? "(ShortDescription, Description) = (SELECT o.ShortDescription, o.Description"
                 : "Description = (SELECT o.Description";
    cn.Execute(sql = "UPDATE " + table + " SET " + set + " FROM temp.zv_pairs m INNER JOIN " + table +
                     " o ON o.PKID=m.OldID WHERE m.NewID=" + table +
                     ".PKID) WHERE PKID IN (SELECT NewID FROM "
                     "temp.zv_pairs)");
    cn.Execute(sql = "DELETE FROM temp.zv_pairs");
    pairs.clear();
    pairs.shrink_to_fit();
}

// Files and folders by their place: each takes the newest scan holding it.
// Returns the file pairs (every one) and, in `sources`, the scans they came
// from.
std::unordered_map<Id, Id> PairFiles(db::Connection& cn, long lNew, const std::vector<long>& earlier,
                                     std::vector<long>& sources, store::IProgress& progress,
                                     std::string& sql) {
    const std::string cols = "SELECT SiteID, PKID, 0, " + HasText("f", true) +
                             ", f.IsFolder, f.RelationalURL, f.FileName FROM FileStructure f ";
    Rows fresh;
    Read(cn, sql = cols + "WHERE (f.SiteID=?) AND (f.FolderLevel>0)", {lNew}, progress,
         [&](const db::Recordset& rs) { fresh.Add(rs, 4, true); });
    fresh.Sort();

    std::vector<Rows> scans(earlier.size());
    Pairs pairs;
    pairs.keepMap = true;
    std::vector<std::size_t> used;  // scans that gave a file
    auto pairWith = [&](std::size_t s, int steps) {
        const std::size_t before = pairs.map.size();
        GroupPairing(fresh, scans[s], pairs).Run(0, fresh.Size(), 0, scans[s].Size(), steps);
        if (pairs.map.size() > before && std::find(used.begin(), used.end(), s) == used.end())
            used.push_back(s);
    };
    auto unpaired = [&] {
        return std::any_of(fresh.Items().begin(), fresh.Items().end(),
                           [](const Row& r) { return !r.paired; });
    };

    Read(cn, sql = cols + "WHERE (f.SiteID=?) AND (f.FolderLevel>0)", {earlier[0]}, progress,
         [&](const db::Recordset& rs) { scans[0].Add(rs, 4, true); });
    scans[0].Sort();
    pairWith(0, kInOrder);

    // Older scans only for what the newest one lacks: one reading of them
    // all, keeping only rows alike to a file still without a pair.
    if (earlier.size() > 1 && unpaired()) {
        std::unordered_map<long, std::size_t> index;
        for (std::size_t s = 1; s < earlier.size(); ++s) index.emplace(earlier[s], s);
        std::unordered_set<std::string> wanted;
        for (const Row& r : fresh.Items())
            if (!r.paired) wanted.insert(fresh.FoldedKey(r));
        Read(cn, sql = cols + "WHERE (f.FolderLevel>0) AND (f.SiteID<>?)", {lNew}, progress,
             [&](const db::Recordset& rs) {
                 auto it = index.find(static_cast<long>(rs.Field(0).LongOrZero()));
                 if (it == index.end()) return;
                 Rows& into = scans[it->second];
                 const Row& r = into.Add(rs, 4, true);
                 if (!wanted.count(into.FoldedKey(r))) into.DropLast();
             });
        for (std::size_t s = 1; s < earlier.size(); ++s) scans[s].Sort();
        for (std::size_t s = 1; s < earlier.size() && unpaired(); ++s) pairWith(s, kInOrder);
    }
    for (std::size_t s = 0; s < earlier.size() && unpaired(); ++s) pairWith(s, kLastResort);

    // The roots always match.
    Id oldRoot = 0;
    bool rootText = false;
    {
        auto rs = cn.OpenRecordset(sql = "SELECT f.PKID, " + HasText("f", true) +
                                         " FROM FileStructure f WHERE (f.SiteID=?) AND (f.FolderLevel=0) "
                                         "AND (f.ParentID=0) ORDER BY f.PKID LIMIT 1",
                                   {earlier[0]});
        if (!rs.EOF_()) {
            oldRoot = static_cast<Id>(rs.Field(0).AsLong());
            rootText = rs.Field(1).LongOrZero() != 0;
        }
    }
    if (oldRoot > 0) {
        for (auto rs =
                 cn.OpenRecordset(sql = "SELECT PKID FROM FileStructure WHERE (SiteID=?) AND (FolderLevel=0) "
                                        "AND (ParentID=0)",
                 {lNew});
             !rs.EOF_(); rs.MoveNext()) {
            const Id id = static_cast<Id>(rs.Field(0).AsLong());
            pairs.map.emplace(id, oldRoot);
            if (rootText) pairs.withText.emplace_back(id, oldRoot);
        }
        if (std::find(used.begin(), used.end(), 0) == used.end()) used.push_back(0);
    }
    CopyTexts(cn, "FileStructure", true, pairs.withText, sql);
    std::sort(used.begin(), used.end());
    for (std::size_t s : used) sources.push_back(earlier[s]);
    return std::move(pairs.map);
}

// Pairs the rows of one kind below parents already paired, each from the
// scan its parent came from, and copies their texts.
std::unordered_map<Id, Id> PairKind(db::Connection& cn, const ElementKind& k, long lNew,
                                    const std::vector<long>& sources,
                                    const std::unordered_map<Id, Id>& parents,
                                    const modScans::ScanRows& newRows, store::IProgress& progress,
                                    std::string& sql) {
    if (parents.empty()) return {};
    std::unordered_set<Id> earlierParents;
    for (const auto& [n, o] : parents) earlierParents.insert(o);

    const std::string t = k.table, parent = k.parentColumn;
    const bool isParent = k.childKind >= 0;
    std::size_t expected = 0;  // earlier rows to read, at least
    if (isParent) {
        // Needed only when these rows or those below them carry a text.
        const ElementKind& child = kKinds[k.childKind];
        bool any = false;
        auto described = [](const ElementKind& of, const char* below) {
            return std::string("EXISTS (SELECT 1 FROM ") + of.table +
                   " x WHERE (x.SiteID=?1) AND (x.PKID<=" + below + ") AND " + HasText("x", of.hasShort) +
                   ")";
        };
        for (long s : sources) {
            auto rs =
                cn.OpenRecordset(sql = "SELECT " + described(k, "?2") + " OR " + described(child, "?3"),
                                 {s, EarlierBelow(newRows, k.table), EarlierBelow(newRows, child.table)});
            any = any || rs.Field(0).LongOrZero() != 0;
        }
        if (!any) return {};
    } else {
        // Rows below nothing else need pairing only where an earlier parent
        // has a described row: usually few parents have any.
        std::unordered_set<Id> described;
        for (long s : sources)
            Read(cn,
                 sql = "SELECT " + parent + " FROM " + t + " x WHERE (x.SiteID=?) AND (x.PKID<=?) AND " +
                       HasText("x", k.hasShort),
                 {s, EarlierBelow(newRows, t)}, progress, [&](const db::Recordset& rs) {
                     const Id p = rs.Field(0).LongOrZero();
                     if (earlierParents.count(p)) {
                         described.insert(p);
                         ++expected;
                     }
                 });
        if (described.empty()) return {};
        earlierParents.swap(described);
    }
    // Both sides in one reading of the table.
    Rows earlier, fresh;
    earlier.Reserve(expected);
    fresh.Reserve(expected + expected / 8);  // a new scan is much like the one before
    std::string scans = "?";
    db::Params ids{lNew};
    for (long s : sources) {
        scans += ",?";
        ids.emplace_back(s);
    }
    Read(cn,
         sql = "SELECT x.SiteID, x.PKID, x." + parent + ", " + HasText("x", k.hasShort) +
               KeyColumns(k.keys, "x") + " FROM " + t + " x WHERE x.SiteID IN (" + scans + ")",
         ids, progress, [&](const db::Recordset& rs) {
             if (rs.Field(0).LongOrZero() == lNew) {
                 const Row& r = fresh.Add(rs, 4);
                 auto it = parents.find(r.parent);
                 if (it == parents.end() || !earlierParents.count(it->second)) fresh.DropLast();
             } else {
                 const Row& r = earlier.Add(rs, 4);
                 if (!earlierParents.count(r.parent)) earlier.DropLast();
             }
         });
    earlierParents.clear();
    Pairs pairs;
    pairs.keepMap = isParent;
    if (earlier.Size() == 0 || fresh.Size() == 0) return {};
    earlier.Sort();
    fresh.Sort();

    GroupPairing pairing(fresh, earlier, pairs);
    auto& N = fresh.Items();
    auto& O = earlier.Items();
    for (std::size_t i = 0; i < N.size();) {
        std::size_t e = i + 1;
        while (e < N.size() && N[e].parent == N[i].parent) ++e;
        const auto [ob, oe] = earlier.OfParent(parents.at(N[i].parent));
        // Two new parents may share an earlier one: each pairs with all of it.
        for (std::size_t j = ob; j < oe; ++j) O[j].paired = false;
        pairing.Run(i, e, ob, oe, kInOrder | kLastResort);
        i = e;
    }
    progress.Yield();
    CopyTexts(cn, t, k.hasShort, pairs.withText, sql);
    return std::move(pairs.map);
}

bool ReplaceFileExt(db::Connection& cn, long lPrev, long lNew, const char* procedure) {
    std::string sql;
    try {
        if (lPrev <= 0 || lPrev == lNew) return true;
        sql = "SELECT Count(PKID) FROM FileExt WHERE (SiteID=?)";
        auto rs = cn.OpenRecordset(sql, {lPrev});
        if (rs.EOF_() || rs.Field(0).LongOrZero() == 0) return true;  // nothing to carry: keep our own
        rs.Close();
        db::Transaction tr(cn);
        cn.Execute(sql = "DELETE FROM FileExt WHERE (SiteID=?)", {lNew});
        cn.Execute(
            sql =
                "INSERT INTO FileExt (SiteID, FileExt, AnalyzeAsType) SELECT ?, FileExt, AnalyzeAsType "
                "FROM FileExt WHERE (SiteID=?) ORDER BY PKID",
            {lNew, lPrev});
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, std::string(procedure) + " - SQL: " + sql, e);
        return false;
    }
}

template <class Fn>
bool OnOwnConnection(const store::Project& project, const char* procedure, Fn fn) {
    try {
        db::Connection cn;
        project.Open(cn);
        return fn(cn);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, std::string(procedure) + " - SQL: ", e);
        return false;
    }
}

}  // namespace

long PreviousSiteID(db::Connection& cn, long lNewSiteID) {
    auto full = cn.OpenRecordset(
        "SELECT Max(s.PKID) FROM Sites s WHERE s.PKID<? AND EXISTS (SELECT 1 FROM FileStructure f "
        "WHERE f.SiteID=s.PKID AND f.FolderLevel>0)",
        {lNewSiteID});
    if (!full.EOF_() && !full.Field(0).IsNull()) return static_cast<long>(full.Field(0).AsLong());
    full.Close();
    auto any = cn.OpenRecordset("SELECT Max(PKID) FROM Sites WHERE PKID<?", {lNewSiteID});
    return any.EOF_() ? 0 : static_cast<long>(any.Field(0).LongOrZero());
}

bool HackFileExtentions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID) {
    return ReplaceFileExt(cn, lPreviousSiteID, lNewSiteID, "HackFileExtentions");
}

bool HackFileExtentions(const store::Project& project, long lPreviousSiteID, long lNewSiteID) {
    return OnOwnConnection(project, "HackFileExtentions", [&](db::Connection& cn) {
        return HackFileExtentions(cn, lPreviousSiteID, lNewSiteID);
    });
}

bool UpdateDescriptions(db::Connection& cn, long lNewSiteID, const std::vector<long>& earlierCompleteScans,
                        store::IProgress& progress, const modScans::ScanRows& fresh) {
    std::vector<long> earlier;
    for (long s : earlierCompleteScans)
        if (s > 0 && s != lNewSiteID && std::find(earlier.begin(), earlier.end(), s) == earlier.end())
            earlier.push_back(s);
    if (earlier.empty()) return true;
    std::string sql;
    try {
        db::Transaction tr(cn);
        cn.Execute(sql = "DROP TABLE IF EXISTS temp.zv_pairs");
        cn.Execute(sql = "CREATE TEMP TABLE zv_pairs (NewID INTEGER PRIMARY KEY, OldID INTEGER)");

        std::vector<long> sources;
        const std::unordered_map<Id, Id> files = PairFiles(cn, lNewSiteID, earlier, sources, progress, sql);
        progress.Yield();
        std::unordered_map<Id, Id> parents[std::size(kKinds)];
        for (std::size_t i = 0; i < std::size(kKinds); ++i) {
            const ElementKind& k = kKinds[i];
            const auto& above = k.parentKind < 0 ? files : parents[k.parentKind];
            parents[i] = PairKind(cn, k, lNewSiteID, sources, above, fresh, progress, sql);
            // A parent's pairs are done with once the kind below it is paired.
            if (k.parentKind >= 0) parents[k.parentKind].clear();
        }
        cn.Execute(sql = "DROP TABLE temp.zv_pairs");
        if (!ReplaceFileExt(cn, earlier[0], lNewSiteID, "UpdateDescriptions")) return false;
        tr.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateDescriptions - SQL: " + sql, e);
        return false;
    }
}

bool UpdateDescriptions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID) {
    if (lPreviousSiteID <= 0 || lPreviousSiteID == lNewSiteID) return true;
    std::vector<long> earlier{lPreviousSiteID};
    try {
        for (auto rs = cn.OpenRecordset("SELECT DISTINCT SiteID FROM FileStructure WHERE (FolderLevel>0) "
                                        "AND (SiteID<?) ORDER BY SiteID DESC",
                                        {lPreviousSiteID});
             !rs.EOF_(); rs.MoveNext())
            earlier.push_back(static_cast<long>(rs.Field(0).AsLong()));
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateDescriptions - SQL: SELECT DISTINCT SiteID FROM FileStructure", e);
        return false;
    }
    store::NullProgress quiet;
    return UpdateDescriptions(cn, lNewSiteID, earlier, quiet);
}

bool UpdateDescriptions(const store::Project& project, long lPreviousSiteID, long lNewSiteID) {
    return OnOwnConnection(project, "UpdateDescriptions", [&](db::Connection& cn) {
        return UpdateDescriptions(cn, lPreviousSiteID, lNewSiteID);
    });
}

}  // namespace modFileAnalysis
