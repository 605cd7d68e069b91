#pragma once
// A project file another program holds (an exclusive write transaction of
// the tests' outside writer) while a run of this process reads it: for
// longer than this process's reads wait, or for less (the hold ends while
// the run waits).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/db/db.h"
#include "tests/support/childprocess.h"

namespace zvtest {

// Runs `run` with `path` held by `writer` ("--hold"): a long hold outlasts a
// wait of 300 ms, a short one ends 400 ms in, within a wait of 20 s. The wait
// is set back to its default after. Returns what `run` returned.
template <class Run>
auto WhileProjectHeld(const char* writer, const std::string& path, bool longer, Run run) -> decltype(run()) {
    db::SetBusyWaitMs(longer ? 300 : 20000);
    ChildProcess holder({writer, path, "--hold"});
    EXPECT_EQ(holder.ReadLine(), "held");
    std::thread release;
    if (!longer)
        release = std::thread([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            holder.CloseInput();
        });
    struct Ended {
        ChildProcess& holder;
        std::thread& release;
        ~Ended() {
            if (release.joinable()) release.join();
            holder.CloseInput();
            EXPECT_EQ(holder.ReadLine(), "released");
            db::SetBusyWaitMs(db::kDefaultBusyWaitMs);
        }
    } ended{holder, release};
    return run();
}

}  // namespace zvtest
