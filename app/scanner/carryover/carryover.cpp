#include "app/scanner/carryover/carryover.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/scanner/analysers/pageanalysers.h"
#include "app/scanner/analysers/textread.h"
#include "app/store/errorlog.h"
#include "app/store/progress.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/scanstate.h"
#include "app/store/siteroot.h"
#include "platform/core/error.h"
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

// The keys of a row as one text that compares, byte by byte, as the keys do
// one after another: Null is "\0" and comes before any text; a text is "\1",
// its bytes (a zero byte as "\0\xFF") and "\0\0", so a text comes before any
// longer one it begins.
void AppendKey(std::string& buf, bool isNull, std::string_view text) {
    if (isNull) {
        buf += '\0';
        return;
    }
    buf += '\x01';
    if (text.find('\0') == std::string_view::npos) {
        buf.append(text);
    } else {
        for (char ch : text) {
            buf += ch;
            if (ch == '\0') buf += '\xFF';
        }
    }
    buf.append(2, '\0');
}

inline unsigned char Fold(unsigned char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch + 32) : ch;
}

// Compares two encoded keys; with `fold`, as the project database compares
// texts (ASCII letters without regard to case). Folding leaves the encoding's
// own bytes alone, so the folded order is that of the folded keys.
int CompareKeys(std::string_view a, std::string_view b, bool fold) {
    const std::size_t n = std::min(a.size(), b.size());
    if (!fold) {
        if (int c = n ? std::memcmp(a.data(), b.data(), n) : 0) return c < 0 ? -1 : 1;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
            const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The rows of one kind on one side (the new scan, or the earlier scans it
// takes texts from), their keys kept encoded in one buffer, so even the
// largest kind costs a few dozen bytes a row. Each row carries a hash of its
// keys in any case: rows are ordered by it first, so sorting and pairing
// compare keys only where they are alike.
// How a kind's keys are taken: as stored, or as the scan stores them now
// from what an earlier version stored. Names and redirect targets are taken
// so on both sides (a value stored alike by both versions stays as it is);
// a link's or form's value is read on the earlier side only, beside its
// value as stored, and the new rows are compared as stored.
enum class KeyForm {
    kAsStored,
    kNames,       // a file's folder and name: Windows-1252 bytes decoded
    kTagValues,   // a form's values: as the browser receives them from a script string
    kLink,        // a link's target and query: the same, read as the one value they were
    kRedirect,    // a redirect's target: without the rest of its line
    kParameters,  // a procedure's parameters: its list read as one (Rows::Add takes them as given)
};

// Whether a new scan's values are taken in the form too: where the earlier
// reading lost what tells two values apart, both sides meet in its form.
bool ReadsNewRows(KeyForm form) {
    return form == KeyForm::kNames || form == KeyForm::kRedirect;
}

class Rows {
public:
    struct Row {
        Id id;
        Id parent;           // the parent row's key in the row's own scan
        std::uint32_t hash;  // of the keys in any case
        std::uint32_t off;   // where the keys begin in the buffer
        std::uint32_t len;
        bool text;  // an earlier row that carries a text
        bool paired;
        bool used;  // an earlier row a new row took its texts from
    };
    using Keys = std::array<std::optional<std::string_view>, 3>;

    // A file or folder name as the walk stores it now, for a name an earlier
    // version stored as read: its Windows-1252 bytes decoded, its control
    // characters written visibly. "" when the name is stored so already (a
    // stored name holds no control character; a backslash alone tells
    // nothing, since the walk writes it doubled).
    static std::string ShownName(std::string_view stored) {
        if (std::all_of(stored.begin(), stored.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
            return {};  // plain ASCII: nothing to decode or escape
        const std::string storedText(stored);
        std::string shown = modFileAnalysis::DecodeName(storedText);
        std::string escaped = modMain::EscapeControls(shown);
        const auto backslashes = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\\'));
        if (escaped.size() == shown.size() + backslashes) escaped = std::move(shown);
        return escaped == storedText ? std::string() : escaped;
    }

    // The keys of a row, the recordset's columns from `firstKey` on, taken
    // in `form`; `now` holds the texts the form gave. True when the form
    // changed any. `ranOn`: whether a form's value ran on into the script.
    static bool KeysIn(const db::Recordset& rs, int firstKey, KeyForm form, Keys& keys, std::string (&now)[3],
                       bool* ranOn = nullptr) {
        if (ranOn) *ranOn = false;
        for (int k = 0; k < 3; ++k) keys[k] = rs.OptionalText(firstKey + k);
        bool changed = false;
        auto take = [&](int k, bool differs) {
            if (differs) {
                keys[k] = now[k];
                changed = true;
            }
        };
        switch (form) {
            case KeyForm::kAsStored:
            case KeyForm::kParameters:
                break;
            case KeyForm::kNames:
                for (int k = 0; k < 3; ++k)
                    if (keys[k]) take(k, !(now[k] = ShownName(*keys[k])).empty());
                break;
            case KeyForm::kTagValues:
                for (int k = 0; k < 3; ++k) {
                    bool script = false;
                    if (keys[k]) take(k, TagValueAsReadNow(*keys[k], now[k], &script));
                    if (ranOn) *ranOn = *ranOn || script;
                }
                break;
            case KeyForm::kLink:
                if (keys[0] &&
                    LinkAsReadNow(*keys[0], keys[1].value_or(std::string_view()), now[0], now[1])) {
                    take(0, true);
                    take(1, keys[1] || !now[1].empty());
                }
                break;
            case KeyForm::kRedirect:
                for (int k = 0; k < 3; ++k)
                    if (keys[k]) take(k, RedirectTargetAsReadNow(*keys[k], now[k]));
                break;
        }
        return changed;
    }

    // Adds a row; the recordset's columns from `firstKey` on are its three
    // keys, taken in `form`.
    Row& Add(Id id, Id parent, bool text, const db::Recordset& rs, int firstKey,
             KeyForm form = KeyForm::kAsStored) {
        Keys keys;
        std::string now[3];
        KeysIn(rs, firstKey, form, keys, now);
        return Add(id, parent, text, keys);
    }
    // Adds a row with these keys.
    Row& Add(Id id, Id parent, bool text, const Keys& keys) {
        const std::size_t off = buf_.size();
        for (const auto& key : keys) AppendKey(buf_, !key, key.value_or(std::string_view()));
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (std::size_t i = off; i < buf_.size(); ++i)
            h = (h ^ Fold(static_cast<unsigned char>(buf_[i]))) * 16777619u;
        rows_.push_back({id, parent, h, static_cast<std::uint32_t>(off),
                         static_cast<std::uint32_t>(buf_.size() - off), text, false, false});
        return rows_.back();
    }
    void DropLast() {
        buf_.resize(rows_.back().off);
        rows_.pop_back();
    }

    std::string_view Key(const Row& r) const { return std::string_view(buf_).substr(r.off, r.len); }
    // Orders a row of this set against a row of another by their keys: by
    // the hash, then in any case, then (without `fold`) exactly. Rows alike
    // in any case compare equal with `fold` and lie together in that order.
    int Compare(const Row& a, const Rows& other, const Row& b, bool fold) const {
        if (a.hash != b.hash) return a.hash < b.hash ? -1 : 1;
        const std::string_view x = Key(a), y = other.Key(b);
        if (x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0)
            return 0;  // the usual case
        if (int c = CompareKeys(x, y, true)) return c;
        return fold ? 0 : CompareKeys(x, y, false);
    }
    // The keys in any case, as one text.
    std::string FoldedKey(const Row& r) const {
        std::string s(Key(r));
        for (char& ch : s) ch = static_cast<char>(Fold(static_cast<unsigned char>(ch)));
        return s;
    }

    // Sorted by parent, then keys (Compare), then the order found: alike
    // rows of one parent lie together.
    void Sort() {
        std::sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
            if (a.parent != b.parent) return a.parent < b.parent;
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

    void Add(const Row& n, Row& o) {
        o.used = true;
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
        Row* best = nullptr;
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

// Where each scan's rows of a table lie, so a reading takes the keys of one
// scan (a range of the table) instead of walking every scan the project
// kept. A range is read from ">= first + 1", not "> first": the engine then
// seeks its first row without reading the page that holds the row before
// it, another scan's. Keys only grow: the new scan's rows lie above `fresh`'s bounds, an
// earlier scan's below them and above the rows of every scan before it. A
// bound not known reads from the first row or to the last: a range may hold
// more than the scan's rows (the reads still ask for the scan), never less.
class KeyRanges {
public:
    KeyRanges(db::Connection& cn, const modScans::ScanRows& fresh) : cn_(cn), fresh_(fresh) {
        // With one earlier scan, every row below the new ones is its.
        auto rs = cn.OpenRecordset("SELECT Count(*) FROM Sites");
        oneEarlier_ = rs.LongAt(0) <= 2;
    }

    // The new scan's rows lie above this key.
    long long NewAfter(const std::string& table) const { return fresh_.After(table); }
    // An earlier scan's rows lie in (first, second].
    std::pair<long long, long long> Earlier(long scan, const std::string& table) {
        const long long below = fresh_.After(table);
        const long long last = below > 0 ? below : std::numeric_limits<long long>::max();
        if (oneEarlier_) return {0, last};
        const auto key = std::make_pair(scan, table);
        auto it = first_.find(key);
        if (it == first_.end()) it = first_.emplace(key, Below(scan, table, last)).first;
        return {it->second, last};
    }

private:
    // The highest key below the scan's first row of `table`: its root folder
    // comes first in the files, and its elements hang below its own rows
    // only, so the parent-key index finds the first of them among the keys
    // up to the new scan's. A scan without rows there reads none.
    long long Below(long scan, const std::string& table, long long last) {
        auto value = [&](const std::string& q, const db::Params& params) {
            auto rs = cn_.OpenRecordset(q, params);
            return rs.EOF_() || rs.IsNullAt(0) ? -1LL : static_cast<long long>(rs.LongAt(0));
        };
        if (table == "FileStructure") {
            const long long root = store::FindSiteRoot(cn_, scan).key;
            return root > 0 ? root - 1 : 0;
        }
        const bool params = table == "FileProcedureParams", fields = table == "DatabaseFields";
        const std::string parentTable = params   ? "FileProcedures"
                                        : fields ? "Databasetables"
                                                 : "FileStructure";
        const std::string parent = params   ? "tblFileProceduresID"
                                   : fields ? "tblDatabaseTablesID"
                                            : "tblFileStructureID";
        const auto [parentsAfter, parentsLast] = Earlier(scan, parentTable);
        // "+0": Min of the key itself would walk the table from its first row.
        // Only a key a row can hold bounds the scan: a crafted one below 1
        // would read as a scan without rows there.
        const long long first = value("SELECT Min(PKID+0) FROM " + table + " WHERE (" + parent + ">?) AND (" +
                                          parent + "<=?) AND (PKID+0>0)",
                                      {parentsAfter, parentsLast});
        return first > 0 ? first - 1 : last;
    }

    db::Connection& cn_;
    const modScans::ScanRows& fresh_;
    bool oneEarlier_ = false;
    std::map<std::pair<long, std::string>, long long> first_;
};

// One kind of element row: how it hangs below its parent and what makes two
// rows the same element.
struct ElementKind {
    const char* table;
    const char* parentColumn;  // key of the parent row
    int parentKind;            // index of the parent's kind here, -1 for files
    const char* keys[3];       // columns that must be equal
    bool hasShort;             // the table has ShortDescription
    int childKind;             // index of the kind that hangs below these rows, -1 for none
    KeyForm form = KeyForm::kAsStored;
};

const ElementKind kKinds[] = {
    {"FileHRefs", "tblFileStructureID", -1, {"HRef", "HRefParams", nullptr}, true, -1, KeyForm::kLink},
    {"FilePosts",
     "tblFileStructureID",
     -1,
     {"FormID", "FormName", "RelationalURL"},
     true,
     -1,
     KeyForm::kTagValues},
    {"FileProcedures", "tblFileStructureID", -1, {"ProcedureType", "ProcedureName", nullptr}, true, 3},
    {"FileProcedureParams",
     "tblFileProceduresID",
     2,
     {"Parametername", nullptr, nullptr},
     false,
     -1,
     KeyForm::kParameters},
    {"FileRedirects",
     "tblFileStructureID",
     -1,
     {"RelationalURL", nullptr, nullptr},
     true,
     -1,
     KeyForm::kRedirect},
    {"Databasetables", "tblFileStructureID", -1, {"TableName", nullptr, nullptr}, true, 6},
    {"DatabaseFields", "tblDatabaseTablesID", 5, {"FieldName", nullptr, nullptr}, true, -1},
    // An include by the path its directive names (the included file's key
    // is the new scan's own); the table has no short description.
    {"FileIncludes", "tblFileStructureID", -1, {"RelationalURL", nullptr, nullptr}, false, -1},
};

std::string KeyColumns(const char* const keys[3], const std::string& alias) {
    std::string s;
    for (int k = 0; k < 3; ++k) s += keys[k] ? ", " + alias + "." + keys[k] : std::string(", NULL");
    return s;
}

// The SQL function zv_carried_from(new key): the earlier row a new row is
// paired with, Null for a row without one, while the object lives. Sorts
// the pairs.
class PairsInSql {
public:
    PairsInSql(db::Connection& cn, std::vector<std::pair<Id, Id>>& pairs) : cn_(cn) {
        std::sort(pairs.begin(), pairs.end());
        cn.DefineKeyFunction("zv_carried_from", [&pairs](std::int64_t id) -> std::optional<std::int64_t> {
            // The earlier key may be below 1: the root's, found apart where its key was lost.
            auto it = std::lower_bound(pairs.begin(), pairs.end(),
                                       std::make_pair(static_cast<Id>(id), std::numeric_limits<Id>::min()));
            if (it == pairs.end() || it->first != id) return std::nullopt;
            return it->second;
        });
    }
    // The function looks into the pairs: once they are gone it names no row.
    ~PairsInSql() {
        try {
            cn_.DefineKeyFunction("zv_carried_from",
                                  [](std::int64_t) { return std::optional<std::int64_t>(); });
        } catch (...) {
        }
    }
    PairsInSql(const PairsInSql&) = delete;
    PairsInSql& operator=(const PairsInSql&) = delete;

private:
    db::Connection& cn_;
};

// Copies the texts of each pair to its new row: one statement walks the new
// rows the pairs span, in key order, and rewrites each paired row in place
// with the texts of the earlier row it names, found by key. The rows of other
// scans cost nothing and no text passes through the program.
void CopyTexts(db::Connection& cn, const std::string& table, bool hasShort,
               std::vector<std::pair<Id, Id>>& pairs, std::string& sql) {
    if (pairs.empty()) return;
    {
        const PairsInSql lookup(cn, pairs);
        const std::string from = " FROM " + table + " o WHERE o.PKID=zv_carried_from(" + table + ".PKID))";
        cn.Execute(
            sql = "UPDATE " + table + " SET " +
                  (hasShort ? "(ShortDescription, Description) = (SELECT o.ShortDescription, o.Description"
                            : "Description = (SELECT o.Description") +
                  from + " WHERE (PKID>=?) AND (PKID<=?) AND (zv_carried_from(PKID) IS NOT NULL)",
            {pairs.front().first, pairs.back().first});
    }
    pairs.clear();
    pairs.shrink_to_fit();
}

// Counts the described new rows that hold exactly the texts of the earlier
// row each is paired with (a text differing in letter case only is another
// text), in the same walk as CopyTexts.
long long CountHeld(db::Connection& cn, const std::string& table, bool hasShort,
                    std::vector<std::pair<Id, Id>>& pairs, std::string& sql) {
    if (pairs.empty()) return 0;
    long long held = 0;
    {
        const PairsInSql lookup(cn, pairs);
        auto same = [](const char* column) {
            return std::string(" AND (COALESCE(n.") + column + ",'')=COALESCE(o." + column +
                   ",'') COLLATE BINARY)";
        };
        auto rs = cn.OpenRecordset(sql = "SELECT Count(*) FROM " + table + " n JOIN " + table +
                                         " o ON o.PKID=zv_carried_from(n.PKID) WHERE (n.PKID>=?) AND "
                                         "(n.PKID<=?) AND " +
                                         HasText("n", hasShort) + same("Description") +
                                         (hasShort ? same("ShortDescription") : std::string()),
                                   {pairs.front().first, pairs.back().first});
        held = rs.Field(0).LongOrZero();
    }
    pairs.clear();
    pairs.shrink_to_fit();
    return held;
}

// What becomes of each kind's pairs: a rescan keeps them, to copy their
// texts to the new rows once every kind is paired (Copy); the judge of a
// scan marked unfinished, whose rows are paired as a rescan that made them
// would pair them, counts those already holding them and writes nothing.
struct HandOver {
    bool judge = false;
    long long held = 0;

    void operator()(db::Connection& cn, const std::string& table, bool hasShort,
                    std::vector<std::pair<Id, Id>>& pairs, std::string& sql) {
        if (judge) {
            held += CountHeld(cn, table, hasShort, pairs, sql);
        } else if (!pairs.empty()) {
            kept.push_back({table, hasShort, std::move(pairs)});
            pairs.clear();
        }
    }
    // Copies the texts of every pair kept: the only writes of the pairing,
    // all after its reads. A read that fails inside a transaction that
    // writes fails its writes too, so a page the pairing reads around (an
    // older scan's) costs no text that way.
    void Copy(db::Connection& cn, std::string& sql) {
        for (Kept& k : kept) CopyTexts(cn, k.table, k.hasShort, k.pairs, sql);
        kept.clear();
    }

private:
    struct Kept {
        std::string table;
        bool hasShort;
        std::vector<std::pair<Id, Id>> pairs;
    };
    std::vector<Kept> kept;
};

// Adds to `left` the described rows of the previous scan that its range
// of keys leaves out, but `except` (found apart): rows whose own key was
// damaged (below 1, moved past the scan's keys, or moved below them, where
// the range reaches it only while the row it hangs below kept its key).
// None of them pairs. Below the range only keys no row can hold are read,
// and the keys just below it, back to the first row of another scan: the
// pages of the scans before are not read. A damaged page there (the
// table's first, or where an earlier scan's rows end) costs this look, said
// in the log, never the rescan: the pairing only reads.
void OutsideTheRange(db::Connection& cn, const std::string& table, bool hasShort, long lPrevious,
                     const std::pair<long long, long long>& range, std::optional<Id> except,
                     store::IProgress& progress, std::vector<Id>& left) {
    const std::string rows =
        "SELECT x.PKID FROM " + table + " x WHERE (x.SiteID=?) AND " + HasText("x", hasShort) + " AND ";
    auto keep = [&](const db::Recordset& rs) {
        if (rs.LongAt(0) != except) left.push_back(rs.LongAt(0));
    };
    try {
        Read(cn, rows + "(x.PKID<1)", {lPrevious}, progress, keep);
        for (auto rs =
                 cn.OpenRecordset("SELECT x.PKID, (x.SiteID=?), " + HasText("x", hasShort) + " FROM " +
                                      table + " x WHERE (x.PKID>=1) AND (x.PKID<=?) ORDER BY x.PKID DESC",
                                  {lPrevious, range.first});
             !rs.EOF_() && rs.LongAt(1) != 0; rs.MoveNext())
            if (rs.LongAt(2) != 0) keep(rs);
        if (range.second < std::numeric_limits<long long>::max())
            Read(cn, rows + "(x.PKID>=?+1)", {lPrevious, range.second}, progress, keep);
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateDescriptions", zv::ErrorNumber(e),
                          "The rows of " + table + " outside the keys of scan " + std::to_string(lPrevious) +
                              " could not be read (" + zv::ErrorDescription(e) +
                              "), so a text of that scan on a row whose key is damaged, if any, stays "
                              "there unnamed.");
    }
}

// Files and folders by their place: each takes the newest scan holding it.
// Returns the file pairs (every one) and, in `sources`, the scans they came
// from; adds to `left` the described ones of the previous scan that no new
// row took texts from (with `named`, also those no reading pairs: a row
// whose level or key is damaged).
std::unordered_map<Id, Id> PairFiles(db::Connection& cn, long lNew, const std::vector<long>& earlier,
                                     KeyRanges& ranges, std::vector<long>& sources,
                                     store::IProgress& progress, HandOver& hand, std::string& sql,
                                     std::vector<Id>& left) {
    const bool named = !hand.judge;
    const std::string cols = "SELECT PKID, " + HasText("f", true) +
                             ", f.IsFolder, f.RelationalURL, f.FileName, COALESCE(f.FolderLevel>0, 0) FROM "
                             "FileStructure f ";
    auto add = [](Rows& into, const db::Recordset& rs) -> Row& {
        return into.Add(rs.LongAt(0), 0, rs.LongAt(1) != 0, rs, 2, KeyForm::kNames);
    };
    Rows fresh;
    Read(cn, sql = cols + "WHERE (f.SiteID=?) AND (f.PKID>=?+1) AND (f.FolderLevel>0)",
         {lNew, ranges.NewAfter("FileStructure")}, progress,
         [&](const db::Recordset& rs) { add(fresh, rs); });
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

    const auto [first, last] = ranges.Earlier(earlier[0], "FileStructure");
    std::vector<Id> unlevelled;  // described rows of no level below the root: the root, or damaged
    Read(cn, sql = cols + "WHERE (f.SiteID=?) AND (f.PKID>=?+1) AND (f.PKID<=?)", {earlier[0], first, last},
         progress, [&](const db::Recordset& rs) {
             if (rs.LongAt(5) != 0)
                 add(scans[0], rs);
             else if (rs.LongAt(1) != 0)
                 unlevelled.push_back(rs.LongAt(0));
         });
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
        // A damaged page of them costs the files on it and past it, said
        // in the log: the pairing only reads, so the rescan goes on.
        try {
            Read(cn,
                 sql = "SELECT f.SiteID, " + cols.substr(7) +
                       "WHERE (f.FolderLevel>0) AND (f.SiteID<>?) AND (f.PKID<=?)",
                 {lNew, ranges.Earlier(earlier[0], "FileStructure").second}, progress,
                 [&](const db::Recordset& rs) {
                     auto it = index.find(static_cast<long>(rs.LongAt(0)));
                     if (it == index.end()) return;
                     Rows& into = scans[it->second];
                     const Row& r = into.Add(rs.LongAt(1), 0, rs.LongAt(2) != 0, rs, 3, KeyForm::kNames);
                     if (!wanted.count(into.FoldedKey(r))) into.DropLast();
                 });
        } catch (const std::exception& e) {
            if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
            modMain::LogError(kModule, "UpdateDescriptions", zv::ErrorNumber(e),
                              "The folders and files of the scans before scan " + std::to_string(earlier[0]) +
                                  " could not all be read (" + zv::ErrorDescription(e) +
                                  "), so a file that scan " + std::to_string(earlier[0]) +
                                  " does not hold takes no text from them past that page.");
        }
        for (std::size_t s = 1; s < earlier.size(); ++s) scans[s].Sort();
        for (std::size_t s = 1; s < earlier.size() && unpaired(); ++s) pairWith(s, kInOrder);
    }
    for (std::size_t s = 0; s < earlier.size() && unpaired(); ++s) pairWith(s, kLastResort);
    for (const Row& r : scans[0].Items())
        if (r.text && !r.used) left.push_back(r.id);

    // The roots always match: each scan's own (store::FindSiteRoot), also
    // where a value of the earlier one's row is damaged.
    std::optional<Id> oldRoot;  // its key may be any number, 0 among them
    bool rootText = false;
    if (const store::SiteRoot root = store::FindSiteRoot(cn, earlier[0]); root.Found()) {
        auto rs = cn.OpenRecordset(sql = "SELECT f.PKID, " + HasText("f", true) +
                                         " FROM FileStructure f WHERE (f.PKID=?)",
                                   {root.row});
        if (!rs.EOF_()) {
            oldRoot = static_cast<Id>(rs.Field(0).AsLong());
            rootText = rs.Field(1).LongOrZero() != 0;
        }
    }
    if (oldRoot) {
        if (const store::SiteRoot root = store::FindSiteRoot(cn, lNew); root.Found()) {
            const Id id = static_cast<Id>(root.row);
            pairs.map.emplace(id, *oldRoot);
            if (rootText) pairs.withText.emplace_back(id, *oldRoot);
        } else if (rootText) {
            left.push_back(*oldRoot);
        }
        if (std::find(used.begin(), used.end(), 0) == used.end()) used.push_back(0);
    }
    if (named) {
        for (Id id : unlevelled)
            if (id != oldRoot) left.push_back(id);
        OutsideTheRange(cn, "FileStructure", true, earlier[0], {first, last}, oldRoot, progress, left);
    }
    hand(cn, "FileStructure", true, pairs.withText, sql);
    std::sort(used.begin(), used.end());
    for (std::size_t s : used) sources.push_back(earlier[s]);
    return std::move(pairs.map);
}

// The parameters of earlier procedures, keyed as the lists are read now
// (an earlier version cut them otherwise): each procedure's rows in the
// order found, read together. A row that begins a parameter read now takes
// its value; one that does not (code after the list's ")", a piece of a
// default) keeps its own. `reread` gets each row whose value the reading
// changed, with its parameter's place in the list: where the value does not
// tell, the parameter's name and that place do.
struct StoredParameter {
    Id id, parent;
    bool text, null;
    std::string name;
};
struct Reread {
    std::size_t place;
    std::string name;  // the name the parameter declares
};

void AddParameters(std::vector<StoredParameter>& rows, Rows& into, std::unordered_map<Id, Reread>& reread) {
    std::sort(rows.begin(), rows.end(), [](const StoredParameter& a, const StoredParameter& b) {
        return a.parent != b.parent ? a.parent < b.parent : a.id < b.id;
    });
    std::vector<std::string_view> names;
    std::vector<EarlierParameter> earlier;
    for (std::size_t b = 0; b < rows.size();) {
        std::size_t e = b;
        bool anyNull = false;
        names.clear();
        for (; e < rows.size() && rows[e].parent == rows[b].parent; ++e) {
            names.push_back(rows[e].name);
            anyNull = anyNull || rows[e].null;
        }
        std::vector<std::string> now;
        if (!anyNull) now = ParametersAsReadNow(names, earlier);
        for (std::size_t i = b; i < e; ++i) {
            const StoredParameter& r = rows[i];
            Rows::Keys keys;
            if (!r.null) keys[0] = r.name;
            if (!anyNull && earlier[i - b].of >= 0) {
                const auto of = static_cast<std::size_t>(earlier[i - b].of);
                keys[0] = now[of];
                if (!earlier[i - b].exact)
                    reread.emplace(r.id, Reread{of, std::string(ParameterName(now[of]))});
            }
            into.Add(r.id, r.parent, r.text, keys);
        }
        b = e;
    }
    rows.clear();
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Fold(static_cast<unsigned char>(x)) == Fold(static_cast<unsigned char>(y));
           });
}

// Pairs, below one parent, each earlier parameter whose value the reading
// changed and that is still without a pair with a new one of the same name,
// the one in its place first; one without a name only with the one in its
// place that has none.
void PairReread(std::vector<Row>& N, std::size_t nb, std::size_t ne, std::vector<Row>& O, std::size_t ob,
                std::size_t oe, const std::unordered_map<Id, Reread>& reread,
                const std::unordered_map<Id, std::string>& names, Pairs& out) {
    std::vector<Row*> fresh;
    for (std::size_t i = nb; i < ne; ++i) fresh.push_back(&N[i]);
    std::sort(fresh.begin(), fresh.end(), [](const Row* a, const Row* b) { return a->id < b->id; });
    auto nameOf = [&names](const Row* r) {
        const auto it = names.find(r->id);
        return it == names.end() ? std::string_view() : std::string_view(it->second);
    };
    for (std::size_t j = ob; j < oe; ++j) {
        if (O[j].paired) continue;
        const auto it = reread.find(O[j].id);
        if (it == reread.end()) continue;
        const Reread& r = it->second;
        Row* pick = nullptr;
        if (r.place < fresh.size() && !fresh[r.place]->paired && SameName(nameOf(fresh[r.place]), r.name))
            pick = fresh[r.place];
        for (std::size_t i = 0; !pick && !r.name.empty() && i < fresh.size(); ++i)
            if (!fresh[i]->paired && SameName(nameOf(fresh[i]), r.name)) pick = fresh[i];
        if (!pick) continue;
        pick->paired = O[j].paired = true;
        out.Add(*pick, O[j]);
    }
}

// A form whose earlier values were script (a value ran on into what the
// run time writes: "& DblQt("post") &") and that found no pair by them
// pairs with the form at its place in the file: where the file holds as
// many forms on both sides (the only one, or each the same one in order),
// the one in its place, when that is still without a pair.
void PairFormsByPlace(std::vector<Row>& N, std::size_t nb, std::size_t ne, std::vector<Row>& O,
                      std::size_t ob, std::size_t oe, const std::unordered_set<Id>& ranOn, Pairs& out) {
    if (ne - nb != oe - ob) return;
    std::vector<Row*> fresh, earlier;
    for (std::size_t i = nb; i < ne; ++i) fresh.push_back(&N[i]);
    for (std::size_t j = ob; j < oe; ++j) earlier.push_back(&O[j]);
    auto byId = [](const Row* a, const Row* b) { return a->id < b->id; };
    std::sort(fresh.begin(), fresh.end(), byId);
    std::sort(earlier.begin(), earlier.end(), byId);
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        Row& n = *fresh[k];
        Row& o = *earlier[k];
        if (n.paired || o.paired || !ranOn.count(o.id)) continue;
        n.paired = o.paired = true;
        out.Add(n, o);
    }
}

// Redirects an earlier version cut out of the rest of their line, past
// their statement ("ID" from `"a.asp" Else ShowEditor Request("ID")`), tell
// nothing of the statement read now. Where a file keeps described ones
// without a pair, its page is read again, and its new redirects, in the
// order found, pair first with the earlier ones that hold what that version
// stored for each, then by value as before. A page that no longer gives the
// file's new rows (it changed since) is left as it was paired.
void PairRedirectsByTheirPage(db::Connection& cn, Rows& fresh, Rows& earlier,
                              const std::unordered_map<Id, Id>& parents, Pairs& pairs, GroupPairing& pairing,
                              std::string& sql) {
    auto& N = fresh.Items();
    auto& O = earlier.Items();
    auto values = [&](Id file, long long site) {
        std::unordered_map<Id, std::string> out;
        for (auto rs = cn.OpenRecordset(sql = "SELECT PKID, RelationalURL FROM FileRedirects WHERE "
                                              "(tblFileStructureID=?) AND (SiteID=?)",
                       {file, site});
             !rs.EOF_(); rs.MoveNext())
            out.emplace(rs.LongAt(0), std::string(rs.OptionalText(1).value_or("")));
        return out;
    };
    for (std::size_t i = 0; i < N.size();) {
        std::size_t e = i + 1;
        while (e < N.size() && N[e].parent == N[i].parent) ++e;
        const Id file = N[i].parent, earlierFile = parents.at(file);
        const auto [ob, oe] = earlier.OfParent(earlierFile);
        bool left = false;
        for (std::size_t j = ob; j < oe; ++j) left = left || (O[j].text && !O[j].used);
        if (!left) {
            i = e;
            continue;
        }
        std::string path;
        long long site = 0, earlierSite = 0;
        {
            auto rs = cn.OpenRecordset(sql =
                                           "SELECT n.FullURL, n.SiteID, o.SiteID FROM FileStructure n, "
                                           "FileStructure o WHERE (n.PKID=?) AND (o.PKID=?)",
                                       {file, earlierFile});
            if (!rs.EOF_()) {
                path = std::string(rs.OptionalText(0).value_or(""));
                site = rs.LongAt(1);
                earlierSite = rs.LongAt(2);
            }
        }
        PageText page;
        long number = 0;
        std::string error;
        std::vector<std::string> stored;  // what the earlier version stored for each, in the order found
        std::vector<Row*> rows;
        for (std::size_t k = i; k < e; ++k) rows.push_back(&N[k]);
        std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->id < b->id; });
        // A page of the new scan. It may have become a link to the project
        // file since the walk: the reader refuses that file unread.
        bool same = !path.empty() && ReadPageText(path, page, number, error);
        if (same) {
            const std::vector<RedirectElement> found = FindRedirects(page, path, stored);
            const auto now = values(file, site);
            same = found.size() == rows.size();
            for (std::size_t k = 0; same && k < rows.size(); ++k) {
                const auto it = now.find(rows[k]->id);
                same = it != now.end() && it->second == found[k].target;
            }
        }
        if (!same) {
            i = e;
            continue;
        }
        // Paired afresh: this file's pairs go.
        std::unordered_set<Id> ids;
        for (const Row* r : rows) ids.insert(r->id);
        pairs.withText.erase(
            std::remove_if(pairs.withText.begin(), pairs.withText.end(),
                           [&ids](const std::pair<Id, Id>& p) { return ids.count(p.first) != 0; }),
            pairs.withText.end());
        for (Row* r : rows) r->paired = false;
        std::vector<Row*> olds;
        for (std::size_t j = ob; j < oe; ++j) {
            O[j].paired = O[j].used = false;
            olds.push_back(&O[j]);
        }
        std::sort(olds.begin(), olds.end(), [](const Row* a, const Row* b) { return a->id < b->id; });
        const auto was = values(earlierFile, earlierSite);
        for (Row* o : olds) {
            const auto it = was.find(o->id);
            if (it == was.end() || it->second.empty()) continue;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                if (rows[k]->paired || stored[k] != it->second) continue;
                rows[k]->paired = o->paired = true;
                pairs.Add(*rows[k], *o);
                break;
            }
        }
        pairing.Run(i, e, ob, oe, kInOrder | kLastResort);
        i = e;
    }
}

// Pairs the rows of one kind below parents already paired, each from the
// scan its parent came from, and copies their texts. Adds to `left` the
// described earlier rows no new row took texts from: below a paired parent
// in any scan, below one without a pair (or below none that can be read) in
// the previous scan, and, but for the judge, the previous scan's rows its
// range of keys leaves out.
std::unordered_map<Id, Id> PairKind(db::Connection& cn, const ElementKind& k, long lNew, long lPrevious,
                                    const std::vector<long>& sources,
                                    const std::unordered_map<Id, Id>& parents, KeyRanges& ranges,
                                    store::IProgress& progress, HandOver& hand, std::string& sql,
                                    std::vector<Id>& left) {
    const bool isParent = k.childKind >= 0;
    if (!hand.judge)
        OutsideTheRange(cn, k.table, k.hasShort, lPrevious, ranges.Earlier(lPrevious, k.table), std::nullopt,
                        progress, left);
    std::unordered_set<Id> earlierParents;
    for (const auto& [n, o] : parents) earlierParents.insert(o);
    std::vector<long> scans = sources;  // the previous scan's rows are looked at for what stays behind
    if (std::find(scans.begin(), scans.end(), lPrevious) == scans.end()) scans.push_back(lPrevious);

    const std::string t = k.table, parent = k.parentColumn;
    std::size_t expected = 0;  // earlier rows to read, at least
    if (isParent) {
        // Needed only when these rows or those below them carry a text.
        const ElementKind& child = kKinds[k.childKind];
        bool any = false;
        auto described = [](const ElementKind& of, const char* first, const char* last) {
            return std::string("EXISTS (SELECT 1 FROM ") + of.table +
                   " x WHERE (x.SiteID=?1) AND (x.PKID>=" + first + "+1) AND (x.PKID<=" + last + ") AND " +
                   HasText("x", of.hasShort) + ")";
        };
        for (long s : scans) {
            const auto own = ranges.Earlier(s, k.table), below = ranges.Earlier(s, child.table);
            auto rs = cn.OpenRecordset(
                sql = "SELECT " + described(k, "?2", "?3") + " OR " + described(child, "?4", "?5"),
                {s, own.first, own.second, below.first, below.second});
            any = any || rs.LongAt(0) != 0;
        }
        if (!any) return {};
    } else {
        // Rows below nothing else need pairing only where an earlier parent
        // has a described row: usually few parents have any.
        std::unordered_set<Id> described;
        for (long s : scans) {
            const auto [first, last] = ranges.Earlier(s, t);
            Read(cn,
                 sql = "SELECT x.PKID, x." + parent + " FROM " + t +
                       " x WHERE (x.SiteID=?) AND (x.PKID>=?+1) AND (x.PKID<=?) AND " +
                       HasText("x", k.hasShort),
                 {s, first, last}, progress, [&](const db::Recordset& rs) {
                     const Id p = rs.LongAt(1);
                     if (earlierParents.count(p)) {
                         described.insert(p);
                         ++expected;
                     } else if (s == lPrevious) {
                         left.push_back(rs.LongAt(0));
                     }
                 });
        }
        if (described.empty()) return {};
        earlierParents.swap(described);
    }
    // Each side read over its own scan's keys, the rows below parents that
    // matter kept.
    // `readNow`: the earlier rows whose values read otherwise now, keyed as
    // read; a new row pairs with one where none pairs with it as stored.
    Rows earlier, fresh, readNow;
    std::unordered_set<Id> ranOn;  // earlier forms with a value that ran on into the script
    earlier.Reserve(expected);
    fresh.Reserve(expected + expected / 8);  // a new scan is much like the one before
    const bool parameters = k.form == KeyForm::kParameters;
    std::vector<StoredParameter> stored;
    std::unordered_map<Id, Reread> reread;
    std::unordered_map<Id, std::string> names;  // of the new parameters, where an earlier one was reread
    const std::string cols = "SELECT x.PKID, x." + parent + ", ";
    // Rows below nothing else were looked at for what stays behind already.
    for (long s : isParent ? scans : sources) {
        const auto [first, last] = ranges.Earlier(s, t);
        Read(cn,
             sql = cols + HasText("x", k.hasShort) + KeyColumns(k.keys, "x") + " FROM " + t +
                   " x WHERE (x.SiteID=?) AND (x.PKID>=?+1) AND (x.PKID<=?)",
             {s, first, last}, progress, [&](const db::Recordset& rs) {
                 const Id p = rs.LongAt(1);
                 const bool text = rs.LongAt(2) != 0;
                 if (!earlierParents.count(p)) {
                     if (isParent && text && s == lPrevious) left.push_back(rs.LongAt(0));
                 } else if (parameters) {
                     const auto name = rs.OptionalText(3);
                     stored.push_back({rs.LongAt(0), p, text, !name, std::string(name.value_or(""))});
                 } else if (ReadsNewRows(k.form)) {
                     earlier.Add(rs.LongAt(0), p, text, rs, 3, k.form);
                 } else {
                     earlier.Add(rs.LongAt(0), p, text, rs, 3);
                     Rows::Keys keys;
                     std::string now[3];
                     bool script = false;
                     if (Rows::KeysIn(rs, 3, k.form, keys, now, &script))
                         readNow.Add(rs.LongAt(0), p, text, keys);
                     if (script) ranOn.insert(rs.LongAt(0));
                 }
             });
    }
    if (parameters) AddParameters(stored, earlier, reread);
    if (earlier.Size() == 0) return {};
    const KeyForm freshForm = ReadsNewRows(k.form) ? k.form : KeyForm::kAsStored;
    Read(cn,
         sql =
             cols + "0" + KeyColumns(k.keys, "x") + " FROM " + t + " x WHERE (x.SiteID=?) AND (x.PKID>=?+1)",
         {lNew, ranges.NewAfter(t)}, progress, [&](const db::Recordset& rs) {
             const Id p = rs.LongAt(1);
             auto it = parents.find(p);
             if (it != parents.end() && earlierParents.count(it->second)) {
                 fresh.Add(rs.LongAt(0), p, false, rs, 3, freshForm);
                 if (!reread.empty())
                     names.emplace(rs.LongAt(0),
                                   ParameterName(rs.OptionalText(3).value_or(std::string_view())));
             }
         });
    earlierParents.clear();
    Pairs pairs;
    pairs.keepMap = isParent;
    earlier.Sort();
    fresh.Sort();
    readNow.Sort();

    GroupPairing pairing(fresh, earlier, pairs), readPairing(fresh, readNow, pairs);
    auto& N = fresh.Items();
    auto& O = earlier.Items();
    auto& R = readNow.Items();
    // Each earlier row read otherwise now, as stored: what pairs one pairs both.
    std::unordered_map<Id, Row*> asStored;
    if (!R.empty()) {
        for (const Row& r : R) asStored.emplace(r.id, nullptr);
        for (Row& o : O)
            if (auto it = asStored.find(o.id); it != asStored.end()) it->second = &o;
    }
    auto share = [&](std::size_t rb, std::size_t re, bool toRead) {
        for (std::size_t j = rb; j < re; ++j) {
            Row& o = *asStored.at(R[j].id);
            if (toRead)
                R[j].paired = o.paired;
            else
                o.paired = o.paired || R[j].paired;
        }
    };
    for (std::size_t i = 0; i < N.size();) {
        std::size_t e = i + 1;
        while (e < N.size() && N[e].parent == N[i].parent) ++e;
        const Id earlierParent = parents.at(N[i].parent);
        const auto [ob, oe] = earlier.OfParent(earlierParent);
        const auto [rb, re] = readNow.OfParent(earlierParent);
        // Two new parents may share an earlier one: each pairs with all of it.
        for (std::size_t j = ob; j < oe; ++j) O[j].paired = false;
        if (reread.empty() && rb == re) {
            pairing.Run(i, e, ob, oe, kInOrder | kLastResort);
        } else {
            // As stored first: a value both readings store alike stays itself.
            pairing.Run(i, e, ob, oe, kInOrder);
            if (rb < re) {
                share(rb, re, true);
                readPairing.Run(i, e, rb, re, kInOrder);
                share(rb, re, false);
                if (!ranOn.empty()) PairFormsByPlace(N, i, e, O, ob, oe, ranOn, pairs);
            }
            if (!reread.empty()) PairReread(N, i, e, O, ob, oe, reread, names, pairs);
            pairing.Run(i, e, ob, oe, kLastResort);
            if (rb < re) readPairing.Run(i, e, rb, re, kLastResort);
        }
        i = e;
    }
    if (k.form == KeyForm::kRedirect)
        PairRedirectsByTheirPage(cn, fresh, earlier, parents, pairs, pairing, sql);
    for (const Row& r : R)
        if (r.used) asStored.at(r.id)->used = true;
    for (const Row& o : O)
        if (o.text && !o.used) left.push_back(o.id);
    progress.Yield();
    hand(cn, t, k.hasShort, pairs.withText, sql);
    return std::move(pairs.map);
}

std::string Quoted(const std::string& t) {
    return "\"" + t + "\"";
}

// The words naming the row a row left behind belongs to, after " of ": its
// name as that row holds it, or, where no row can be read by the key (it is
// empty, names no row, or the row's page is damaged), words that say so with
// the key, never an empty name. `name` reads the name from the row's columns
// from 1 on; column 0 is the key of its file, kept in `file`.
struct OwnerWords {
    std::string words;
    bool read = false;
};
template <class Name>
OwnerWords Owner(db::Connection& cn, const char* noun, const std::string& table, const std::string& columns,
                 std::optional<Id> key, Name name, std::optional<Id>& file) {
    file.reset();
    auto unread = [&](const std::string& why) {
        return OwnerWords{std::string("a ") + noun + " that could not be read (" + why + ")", false};
    };
    if (!key) return unread("its key is empty");
    const std::string keyWords = "its key is " + std::to_string(*key);
    try {
        auto rs = cn.OpenRecordset("SELECT " + columns + " FROM " + table + " WHERE PKID=?", {*key});
        if (rs.EOF_()) return unread(keyWords);
        if (!rs.IsNullAt(0)) file = rs.LongAt(0);
        const std::string named = name(rs);
        return {named.empty() ? std::string("a ") + noun + " of no name (" + keyWords + ")" : Quoted(named),
                true};
    } catch (const std::exception&) {
        return unread(keyWords);
    }
}

// Names in the log a described row of an earlier scan that no row of the
// new scan took its texts from (its element is gone, reads otherwise now,
// or one of its keys is damaged), with its kind, its values and what it
// belongs to: its texts stay in that scan, where the user can find them.
// `k` is null for a file or folder.
void LogLeftBehind(db::Connection& cn, const ElementKind* k, Id id, long lNew) {
    const std::string table = k ? k->table : "FileStructure";
    // Each kind's site, key of what it belongs to, and values.
    std::string sql;
    if (!k)
        sql =
            "SELECT x.SiteID, x.IsFolder, COALESCE(x.RelationalURL, '') || COALESCE(x.FileName, ''), NULL, "
            "NULL FROM FileStructure x";
    else if (table == "FileHRefs")
        sql = "SELECT x.SiteID, x.tblFileStructureID, x.HRef, x.HRefParams, NULL FROM FileHRefs x";
    else if (table == "FilePosts")
        sql = "SELECT x.SiteID, x.tblFileStructureID, x.RelationalURL, x.FormName, x.FormID FROM FilePosts x";
    else if (table == "FileProcedures")
        sql =
            "SELECT x.SiteID, x.tblFileStructureID, x.ProcedureType, x.ProcedureName, NULL FROM "
            "FileProcedures x";
    else
        sql = std::string("SELECT x.SiteID, x.") + k->parentColumn + ", x." + k->keys[0] +
              ", NULL, NULL FROM " + table + " x";
    try {
        auto rs = cn.OpenRecordset(sql += " WHERE x.PKID=?", {id});
        if (rs.EOF_()) return;
        auto text = [](const db::Recordset& r, int i) { return std::string(r.OptionalText(i).value_or("")); };
        auto joined = [&text](const db::Recordset& r, int a, int b) {
            const std::string x = text(r, a), y = text(r, b);
            return x.empty() || y.empty() ? x + y : x + " " + y;
        };
        std::string what;
        if (!k) {
            what = (rs.LongAt(1) != 0 ? "folder " : "file ") + Quoted(text(rs, 2));
        } else {
            // The key of what the row belongs to: its file, or its procedure or table.
            std::optional<Id> parent, file;
            if (!rs.IsNullAt(1)) parent = file = rs.LongAt(1);
            bool fileNamed = true;  // by the row, or by the procedure or table it is of
            if (table == "FileHRefs")
                what = "link " + Quoted(text(rs, 2) + (text(rs, 3).empty() ? "" : "?" + text(rs, 3)));
            else if (table == "FilePosts")
                what = "form " + Quoted(text(rs, 2)) + " (name " + Quoted(text(rs, 3)) + ", id " +
                       Quoted(text(rs, 4)) + ")";
            else if (table == "FileProcedures")
                what = "procedure " + Quoted(joined(rs, 2, 3));
            else if (table == "FileRedirects")
                what = "redirect " + Quoted(text(rs, 2));
            else if (table == "Databasetables")
                what = "table " + Quoted(text(rs, 2));
            else if (table == "FileIncludes")
                what = "include " + Quoted(text(rs, 2));
            if (k->parentKind >= 0) {
                // A parameter or field: the procedure or table it is of, then that one's file.
                const bool parameter = table == "FileProcedureParams";
                const OwnerWords owner =
                    parameter ? Owner(
                                    cn, "procedure", "FileProcedures",
                                    "tblFileStructureID, ProcedureType, ProcedureName", parent,
                                    [&](const db::Recordset& p) { return joined(p, 1, 2); }, file)
                              : Owner(
                                    cn, "table", "Databasetables", "tblFileStructureID, TableName", parent,
                                    [&](const db::Recordset& t) { return text(t, 1); }, file);
                what = (parameter ? "parameter " : "field ") + Quoted(text(rs, 2)) + " of " +
                       (parameter || !owner.read ? "" : "table ") + owner.words;
                fileNamed = owner.read;
            }
            if (fileNamed) {
                std::optional<Id> none;
                what += " of " + Owner(
                                     cn, "file", "FileStructure",
                                     "NULL, COALESCE(RelationalURL, '') || COALESCE(FileName, '')", file,
                                     [&](const db::Recordset& f) { return text(f, 1); }, none)
                                     .words;
            }
        }
        // The row named by its key: alike rows of one file (the same link
        // twice) are each a line of their own, never one line repeated.
        modMain::LogError(kModule, "UpdateDescriptions", zv::err::kNoCurrentRecord,
                          "The texts of the " + what + " (" + table + " row " + std::to_string(id) +
                              ") stay in scan " + std::to_string(rs.LongAt(0)) + ": scan " +
                              std::to_string(lNew) + " has nothing that matches it.");
    } catch (const std::exception& e) {
        modMain::LogError(kModule, "UpdateDescriptions - SQL: " + sql, e);
    }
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

// The scans to take texts from, newest first, each once, the new one not
// among them.
std::vector<long> EarlierScans(long lNew, const std::vector<long>& given) {
    std::vector<long> earlier;
    for (long s : given)
        if (s > 0 && s != lNew && std::find(earlier.begin(), earlier.end(), s) == earlier.end())
            earlier.push_back(s);
    return earlier;
}

// The described earlier rows no new row took texts from, by kind; files last.
using LeftBehind = std::vector<Id>[std::size(kKinds) + 1];

// Pairs every element of the new scan with those of the earlier scans
// (files first, then each kind below the kind it hangs from) and hands each
// kind's pairs over.
void PairScan(db::Connection& cn, long lNew, const std::vector<long>& earlier, store::IProgress& progress,
              const modScans::ScanRows& fresh, HandOver& hand, std::string& sql, LeftBehind& left) {
    std::vector<long> sources;
    KeyRanges ranges(cn, fresh);
    const std::unordered_map<Id, Id> files =
        PairFiles(cn, lNew, earlier, ranges, sources, progress, hand, sql, left[std::size(kKinds)]);
    progress.Yield();
    std::unordered_map<Id, Id> parents[std::size(kKinds)];
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const ElementKind& k = kKinds[i];
        const auto& above = k.parentKind < 0 ? files : parents[k.parentKind];
        parents[i] = PairKind(cn, k, lNew, earlier[0], sources, above, ranges, progress, hand, sql, left[i]);
        // A parent's pairs are done with once the kind below it is paired.
        if (k.parentKind >= 0) parents[k.parentKind].clear();
    }
}

// The judge's question, answered by the pairing above: nothing is copied,
// nothing logged.
class RescanTextPairing final : public modScans::TextPairing {
public:
    long long TextsHeldBefore(db::Connection& cn, long lSiteID,
                              const std::vector<long>& given) const override {
        const std::vector<long> earlier = EarlierScans(lSiteID, given);
        if (earlier.empty()) return 0;
        // The scan's own rows are read from where they begin.
        const modScans::ScanRows rows = modScans::ScanRows::Of(cn, lSiteID);
        store::NullProgress quiet;
        HandOver count;
        count.judge = true;
        LeftBehind left;
        std::string sql;
        PairScan(cn, lSiteID, earlier, quiet, rows, count, sql, left);
        return count.held;
    }
};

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
    const std::vector<long> earlier = EarlierScans(lNewSiteID, earlierCompleteScans);
    if (earlier.empty()) return true;
    std::string sql;
    try {
        HandOver copy;
        LeftBehind left;
        PairScan(cn, lNewSiteID, earlier, progress, fresh, copy, sql, left);
        db::Transaction tr(cn);
        copy.Copy(cn, sql);
        if (!ReplaceFileExt(cn, earlier[0], lNewSiteID, "UpdateDescriptions")) return false;
        tr.Commit();
        for (std::size_t i = 0; i <= std::size(kKinds); ++i)
            for (Id id : left[i])
                LogLeftBehind(cn, i < std::size(kKinds) ? &kKinds[i] : nullptr, id, lNewSiteID);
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

const modScans::TextPairing& RescanPairing() {
    static const RescanTextPairing pairing;
    return pairing;
}

}  // namespace modFileAnalysis
