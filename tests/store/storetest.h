#pragma once
// Shared set-up of the store tests: a temporary registry and a recorder in
// place of message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/store/errorlog.h"
#include "platform/db/db.h"
#include "tests/support/testsupport.h"

namespace zvtest {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("ZV_REGISTRY_DIR");
        hadRegistryDir_ = old != nullptr;
        if (old) oldRegistryDir_ = old;
        ::setenv("ZV_REGISTRY_DIR", registry_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (hadRegistryDir_)
            ::setenv("ZV_REGISTRY_DIR", oldRegistryDir_.c_str(), 1);
        else
            ::unsetenv("ZV_REGISTRY_DIR");
    }

    TempDir registry_;
    TempDir dir_;
    MessageRecorder messages_;

private:
    bool hadRegistryDir_ = false;
    std::string oldRegistryDir_;
};

// The file's own indexes (not the engine's), by name: "name: Table (A, B)".
inline std::vector<std::string> IndexLayout(db::Connection& cn) {
    std::vector<std::string> out;
    auto rs = cn.OpenRecordset(
        "SELECT m.name AS name, m.tbl_name AS tbl, group_concat(i.name, ', ') AS cols FROM sqlite_master m, "
        "pragma_index_info(m.name) i WHERE m.type='index' AND m.sql IS NOT NULL GROUP BY m.name ORDER BY "
        "m.name");
    for (; !rs.EOF_(); rs.MoveNext())
        out.push_back(rs["name"].AsText() + ": " + rs["tbl"].AsText() + " (" + rs["cols"].AsText() + ")");
    return out;
}

}  // namespace zvtest
