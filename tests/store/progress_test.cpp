#include <gtest/gtest.h>

#include "app/store/progress.h"

namespace {

TEST(StoreProgress, MaximumIsOneMoreThanTheStepsUpToTheCap) {
    const struct {
        long long units;
        double max;
    } cases[] = {{-5, 1},        {0, 1},          {31998, 31999},    {31999, 32000},
                 {32000, 32000}, {100000, 32000}, {1LL << 40, 32000}};
    for (const auto& c : cases) EXPECT_EQ(store::CappedProgressMax(c.units), c.max) << c.units;
}

TEST(StoreProgress, StepStopsAtTheCapAndAtTheMaximum) {
    store::NullProgress bar;
    bar.SetProgressMax(32000);
    bar.SetProgressValue(31999);
    store::StepProgress(bar);
    EXPECT_EQ(bar.ProgressValue(), 32000);
    store::StepProgress(bar);
    EXPECT_EQ(bar.ProgressValue(), 32000);

    bar.SetProgressMax(10);
    bar.SetProgressValue(4);
    store::StepProgress(bar, 3);
    EXPECT_EQ(bar.ProgressValue(), 7);
    store::StepProgress(bar, 100);
    EXPECT_EQ(bar.ProgressValue(), 10);
    // A value already past a lowered maximum stays where it is.
    bar.SetProgressMax(5);
    store::StepProgress(bar);
    EXPECT_EQ(bar.ProgressValue(), 10);
}

}  // namespace
