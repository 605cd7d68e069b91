// Writes the empty template database that every new project starts from. It
// holds no table: the program creates the schema itself. The application id
// and user version make SQLite write a real header, so the file is a database
// and not an empty file.
#include <sqlite3.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TARGET\n", argv[0]);
        return 2;
    }
    const std::string target = argv[1];
    const std::string temp = target + ".new";
    std::remove(temp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", temp.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    // "ZVQM" as the application id; user version 1 is the template's format.
    const char* sql =
        "PRAGMA page_size = 4096;"
        "PRAGMA application_id = 1515606349;"
        "PRAGMA user_version = 1;";
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "cannot write %s: %s\n", temp.c_str(), err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    return 0;
}
