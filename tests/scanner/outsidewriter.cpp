// The other program of the scan's one-writer tests: an outside SQLite writer
// on the database file named by its argument. For each line on its standard
// input it tries to begin a write without waiting (BEGIN IMMEDIATE) and
// answers "busy" when the file's locks keep it out, or "in" when it got in
// (and rolls back at once). Given "--die-mid-write" after the file, it
// instead changes rows and ends without committing, as a writer killed
// mid-write does: its journal is left beside the file (a hot journal).
// Given "--hold", it takes the file for itself (an exclusive write
// transaction, so no other program can read it), answers "held", keeps it
// until a line comes on its standard input or the input ends, then lets go
// without changing anything and answers "released".
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[2] : "";
    if (argc != 2 && mode != "--die-mid-write" && mode != "--hold") return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("cannot open %s\n", argv[1]);
        return 1;
    }
    if (mode == "--hold") {
        sqlite3_busy_timeout(db, 5000);
        const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        std::printf("%s\n", rc == SQLITE_OK ? "held" : sqlite3_errmsg(db));
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::printf("released\n");
        return 0;
    }
    if (mode == "--die-mid-write") {
        sqlite3_busy_timeout(db, 5000);
        const int rc = sqlite3_exec(db,
                                    "PRAGMA cache_size=1; BEGIN IMMEDIATE; UPDATE FileStructure SET "
                                    "ShortDescription=hex(randomblob(3000))",
                                    nullptr, nullptr, nullptr);
        std::printf("%s\n", rc == SQLITE_OK ? "died" : sqlite3_errmsg(db));
        std::fflush(stdout);
        std::_Exit(0);
    }
    sqlite3_busy_timeout(db, 0);
    for (std::string line; std::getline(std::cin, line);) {
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            std::printf("in\n");
        } else if (rc == SQLITE_BUSY) {
            std::printf("busy\n");
        } else {
            std::printf("error %s\n", sqlite3_errmsg(db));
        }
        std::fflush(stdout);
    }
    sqlite3_close(db);
    return 0;
}
