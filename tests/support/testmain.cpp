// The main function of every test program. Each test process writes its
// error log into a temporary folder of its own ($ZV_LOG_DIR, which the
// programs it starts inherit), removed when it ends: tests run many at once,
// and the log beside the program is the user's. So is the state folder the
// log moves to where its folder refuses a write (a test under a file-size
// limit): the process has one of its own there too ($XDG_STATE_HOME).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    const zvtest::TempDir logs, state;
    ::setenv("ZV_LOG_DIR", logs.Path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
