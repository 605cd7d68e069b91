#pragma once
// Every page of a project file, damaged in a copy of its own: the tests that
// open, show, document or rescan a project whose file took one bad page
// start from the same list. The pages are found by walking the file's
// b-trees from sqlite_master (every table's and index's interior, leaf and
// overflow pages), and each page is told with the rows whose bytes it holds
// or leads to, so a test knows which rows it may cost.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/db/db.h"

namespace zvtest {

enum class PageKind { Interior, Leaf, Overflow };

struct ProjectPage {
    long page = 0;       // 1 for the first
    std::string object;  // the table or index it belongs to ("sqlite_master" for the schema)
    bool index = false;
    PageKind kind = PageKind::Leaf;
    // A table's page: the keys of the rows on it, below it or spilling into
    // it (the rows its damage may cost). None for an index's page.
    std::set<std::int64_t> keys;
};

// How a copy's page is damaged: its head's first 16 bytes flipped, or 64
// bytes at a place chosen by a seed overwritten with random ones.
enum class PageDamage { Flipped, Random };

inline void PrintTo(PageDamage damage, std::ostream* os) {
    *os << (damage == PageDamage::Flipped ? "flipped" : "random");
}

struct DamagedCopy {
    ProjectPage page;
    PageDamage damage = PageDamage::Flipped;
    std::string path;  // the damaged copy
};

namespace pagewalk {

inline std::uint32_t Be(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + std::size_t(i)]);
    return v;
}

// A SQLite varint at `at`: its value, and `at` moved past it.
inline std::int64_t Varint(const std::string& b, std::size_t& at) {
    std::int64_t v = 0;
    for (int k = 0; k < 9; ++k) {
        const auto x = static_cast<unsigned char>(b[at++]);
        if (k == 8) return (v << 8) | x;
        v = (v << 7) | (x & 0x7f);
        if (x < 0x80) break;
    }
    return v;
}

struct Walker {
    const std::string& bytes;
    std::size_t pageSize;
    std::vector<ProjectPage>& out;

    std::size_t Base(long page) const { return std::size_t(page - 1) * pageSize; }

    // The overflow pages of a cell whose payload is `payload` bytes, its
    // local part beginning at `at`; each told with `key` (a table's row).
    void Overflow(std::size_t at, std::int64_t payload, bool index, const std::string& object,
                  const std::set<std::int64_t>& key) {
        const std::int64_t u = std::int64_t(pageSize);
        const std::int64_t x = index ? ((u - 12) * 64 / 255) - 23 : u - 35;
        if (payload <= x) return;
        const std::int64_t m = ((u - 12) * 32 / 255) - 23;
        std::int64_t k = m + ((payload - m) % (u - 4));
        const std::int64_t local = k <= x ? k : m;
        long next = long(Be(bytes, at + std::size_t(local), 4));
        for (int guard = 0; next > 0 && guard < 100000; ++guard) {
            out.push_back({next, object, index, PageKind::Overflow, key});
            next = long(Be(bytes, Base(next), 4));
        }
    }

    // Walks the b-tree below `page`; returns the keys of a table's rows below it.
    std::set<std::int64_t> Walk(long page, const std::string& object) {
        const std::size_t base = Base(page);
        const std::size_t head = base + (page == 1 ? 100 : 0);
        const int type = static_cast<unsigned char>(bytes[head]);
        const bool interior = type == 2 || type == 5;
        const bool index = type == 2 || type == 10;
        const int cells = int(Be(bytes, head + 3, 2));
        const std::size_t pointers = head + (interior ? 12 : 8);
        const std::size_t self = out.size();
        out.push_back({page, object, index, interior ? PageKind::Interior : PageKind::Leaf, {}});
        std::set<std::int64_t> keys;
        auto below = [&](long child) {
            const std::set<std::int64_t> k = Walk(child, object);
            keys.insert(k.begin(), k.end());
        };
        for (int c = 0; c < cells; ++c) {
            std::size_t at = base + Be(bytes, pointers + 2 * std::size_t(c), 2);
            if (interior) {
                below(long(Be(bytes, at, 4)));
                at += 4;
                if (type == 5) continue;  // a table's interior cell: a key, no payload
            }
            const std::int64_t payload = Varint(bytes, at);
            std::set<std::int64_t> row;
            if (!index) {
                row.insert(Varint(bytes, at));
                keys.insert(*row.begin());
            }
            Overflow(at, payload, index, object, row);
        }
        if (interior) below(long(Be(bytes, head + 8, 4)));
        if (!index) out[self].keys = keys;
        return keys;
    }
};

}  // namespace pagewalk

// Every page of the project file at `path` that a table or index of its
// schema holds, with its rows' keys.
inline std::vector<ProjectPage> ProjectPages(const std::string& path) {
    std::map<std::string, long> roots;
    std::size_t pageSize = 0;
    {
        db::Connection cn;
        cn.OpenFile(path, true);
        pageSize = std::size_t(cn.OpenRecordset("PRAGMA page_size").Field(0).AsLong());
        for (db::Recordset rs = cn.OpenRecordset("SELECT name, rootpage FROM sqlite_master WHERE rootpage>0");
             !rs.EOF_(); rs.MoveNext())
            roots[rs.Field(0).AsText()] = long(rs.Field(1).AsLong());
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ProjectPage> pages;
    pagewalk::Walker walker{bytes, pageSize, pages};
    walker.Walk(1, "sqlite_master");
    for (const auto& [name, root] : roots) walker.Walk(root, name);
    return pages;
}

// Damages page `page` of the file at `path` as `damage` says (`seed` picks
// the random bytes and their place).
inline bool DamagePage(const std::string& path, long page, PageDamage damage, unsigned seed) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::size_t pageSize = 0;
    {
        char head[18];
        file.read(head, sizeof head);
        pageSize =
            (std::size_t(static_cast<unsigned char>(head[16])) << 8) | static_cast<unsigned char>(head[17]);
        if (pageSize == 1) pageSize = 65536;
    }
    std::string bytes(damage == PageDamage::Flipped ? 16 : 64, '\0');
    std::size_t at = std::size_t(page - 1) * pageSize;
    std::mt19937 random(seed);
    if (damage == PageDamage::Random) at += random() % (pageSize - bytes.size());
    file.seekg(std::streamoff(at));
    file.read(bytes.data(), std::streamsize(bytes.size()));
    for (char& c : bytes) c = damage == PageDamage::Flipped ? char(~c) : char(random() & 0xff);
    file.seekp(std::streamoff(at));
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return file.good();
}

// Every row of the project file on `cn` described, as a user would: texts
// long enough that a table's rows fill several pages below an interior
// one, so a rescan's rows lie on pages of their own beside the older
// scan's, and every seventh so long it spills into overflow pages. A
// project so described and rescanned is the one of two scans the damaged
// copies are made of.
inline void DescribeEveryRow(db::Connection& cn) {
    for (const char* table : {"FileStructure", "FileProcedures", "FileProcedureParams", "FileRedirects",
                              "FilePosts", "FileHRefs", "Databasetables", "DatabaseFields", "FileIncludes"})
        cn.Execute(std::string("UPDATE [") + table +
                   "] SET Description='Text ' || PKID || ': ' || replace(hex(zeroblob(CASE WHEN PKID % 7 = 0 "
                   "THEN 1500 ELSE 200 END)), '00', 'ab ')");
}

// Every page of the project file `pristine` damaged in a copy of its own in
// `folder` (each in a folder of its own, named for the page and damage, as
// "p12-random/Qmark.qmk"), once with flipped and once with random bytes.
inline std::vector<DamagedCopy> DamagedCopies(const std::string& pristine, const std::string& folder) {
    std::vector<DamagedCopy> copies;
    for (const ProjectPage& page : ProjectPages(pristine))
        for (const PageDamage damage : {PageDamage::Flipped, PageDamage::Random}) {
            const std::string dir = folder + "p" + std::to_string(page.page) +
                                    (damage == PageDamage::Flipped ? "-flipped/" : "-random/");
            std::filesystem::create_directories(dir);
            const std::string copy = dir + std::filesystem::path(pristine).filename().string();
            std::filesystem::copy_file(pristine, copy, std::filesystem::copy_options::overwrite_existing);
            if (DamagePage(copy, page.page, damage, unsigned(page.page)))
                copies.push_back({page, damage, copy});
        }
    return copies;
}

}  // namespace zvtest
