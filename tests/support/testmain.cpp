// The main function of every test program. Each test process writes its
// error log into a temporary folder of its own ($ZV_LOG_DIR, which the
// programs it starts inherit), removed when it ends: tests run many at once,
// and the log beside the program is the user's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    const zvtest::TempDir logs;
    ::setenv("ZV_LOG_DIR", logs.Path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
