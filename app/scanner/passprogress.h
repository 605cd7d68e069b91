#pragma once
// Progress steps of the reference passes: the window system gets a turn now
// and then rather than after every row, so large sites are not slowed by
// repaints.
#include <chrono>

#include "app/store/progress.h"

namespace modFileAnalysis {

class PassProgress {
public:
    explicit PassProgress(store::IProgress& p) : p_(p), last_(std::chrono::steady_clock::now()) {}

    // Raises the bar by n units (store::StepProgress).
    void Step(long long n = 1) {
        store::StepProgress(p_, n);
        MaybeYield();
    }
    // Lets pending events run when some time has passed since the last turn.
    void MaybeYield() {
        auto now = std::chrono::steady_clock::now();
        if (now - last_ >= std::chrono::milliseconds(40)) {
            last_ = now;
            p_.Yield();
        }
    }
    void Yield() {
        last_ = std::chrono::steady_clock::now();
        p_.Yield();
    }
    store::IProgress& Surface() { return p_; }

private:
    store::IProgress& p_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace modFileAnalysis
