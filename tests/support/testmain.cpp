// The main function of every test program. Each test process writes its
// error log into a temporary folder of its own ($ZV_LOG_DIR, which the
// programs it starts inherit), removed when it ends: tests run many at once,
// and the log beside the program is the user's. So is the state folder the
// log moves to where its folder refuses a write (a test under a file-size
// limit): the process has one of its own there too ($XDG_STATE_HOME).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/testsupport.h"

namespace {

pid_t g_process = 0;
zvtest::TempDir* g_logs = nullptr;
zvtest::TempDir* g_state = nullptr;

// Removes the folders once the program's log has ended: it sums up its last
// repeats as the process ends, after main, and a log folder removed before
// would send that line to a state folder made anew. A child a test forks
// leaves them to the process that made them.
void RemoveFolders() {
    if (::getpid() != g_process) return;
    delete g_logs;
    delete g_state;
}

}  // namespace

int main(int argc, char** argv) {
    g_process = ::getpid();
    g_logs = new zvtest::TempDir;
    g_state = new zvtest::TempDir;
    // Registered before the program's log is first used, so run after its end.
    std::atexit(RemoveFolders);
    ::setenv("ZV_LOG_DIR", g_logs->Path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", g_state->Path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
