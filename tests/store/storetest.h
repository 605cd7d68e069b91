#pragma once
// Shared set-up of the store tests: a temporary registry, a recorder in place
// of message boxes, and the current project path put back after each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/store/modMain.h"
#include "tests/support/testsupport.h"

namespace zvtest {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("ZV_REGISTRY_DIR");
        hadRegistryDir_ = old != nullptr;
        if (old) oldRegistryDir_ = old;
        ::setenv("ZV_REGISTRY_DIR", registry_.Path().c_str(), 1);
        oldPath_ = modMain::sDatabasePath;
        modMain::sDatabasePath.clear();
    }
    void TearDown() override {
        modMain::sDatabasePath = oldPath_;
        if (hadRegistryDir_) ::setenv("ZV_REGISTRY_DIR", oldRegistryDir_.c_str(), 1);
        else ::unsetenv("ZV_REGISTRY_DIR");
    }

    TempDir registry_;
    TempDir dir_;
    MessageRecorder messages_;

private:
    bool hadRegistryDir_ = false;
    std::string oldRegistryDir_;
    std::string oldPath_;
};

}  // namespace zvtest
