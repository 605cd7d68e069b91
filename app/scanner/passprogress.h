#pragma once
// Progress steps of the reference passes: the bar stops at 32000, and the
// window system gets a turn now and then rather than after every row, so
// large sites are not slowed by repaints.
#include <algorithm>
#include <chrono>

#include "app/store/progress.h"

namespace modFileAnalysis {

class PassProgress {
public:
    explicit PassProgress(store::IProgress& p) : p_(p), last_(std::chrono::steady_clock::now()) {}

    // Raises the bar by n units, never past 32000 nor past its maximum.
    void Step(long long n = 1) {
        double v = p_.ProgressValue();
        constexpr double kCap = 32000;
        if (v < kCap) {
            double next = std::min({v + static_cast<double>(n), kCap, std::max(p_.ProgressMax(), v)});
            if (next != v) p_.SetProgressValue(next);
        }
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
