// The window's one account of what to do and when, on times the test gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "view/ViewSchedule.h"

using orv::view::ViewSchedule;
using Work = ViewSchedule::Work;

TEST(ViewSchedule, RepeatingWorkKeepsItsRateAndComesOnceWhenLate) {
    ViewSchedule schedule;
    EXPECT_TRUE(std::isinf(schedule.NextDue()));
    schedule.Repeat(Work::CameraTick, 0.02, 1.0);
    EXPECT_DOUBLE_EQ(schedule.NextDue(), 1.02);
    EXPECT_TRUE(schedule.TakeDue(1.01).empty()) << "nothing before its time";
    // A little late: the next stays on the period's beat.
    EXPECT_EQ(schedule.TakeDue(1.025), std::vector<Work>{Work::CameraTick});
    EXPECT_DOUBLE_EQ(schedule.NextDue(), 1.04);
    // Held up for many periods: once, and the next a period after now.
    EXPECT_EQ(schedule.TakeDue(1.5), std::vector<Work>{Work::CameraTick});
    EXPECT_TRUE(schedule.TakeDue(1.5).empty());
    EXPECT_DOUBLE_EQ(schedule.NextDue(), 1.52);
    // Scheduled again, the period starts again.
    schedule.Repeat(Work::CameraTick, 0.02, 1.515);
    EXPECT_DOUBLE_EQ(schedule.NextDue(), 1.535);
    schedule.Stop(Work::CameraTick);
    EXPECT_FALSE(schedule.Scheduled(Work::CameraTick));
    EXPECT_TRUE(std::isinf(schedule.NextDue()));
    EXPECT_TRUE(schedule.TakeDue(10).empty());
}

TEST(ViewSchedule, WorksDueTogetherComeInTheirOrderAndOneOffsGo) {
    ViewSchedule schedule;
    schedule.Repeat(Work::CameraTick, 0.02, 0);
    schedule.Repeat(Work::Video, 0.005, 0);
    schedule.Repeat(Work::Load, 0, 0);  // whenever the window is free
    schedule.Once(Work::SeekBarHide, 0.018);
    EXPECT_DOUBLE_EQ(schedule.NextDue(), 0);
    EXPECT_EQ(schedule.TakeDue(0), std::vector<Work>{Work::Load});
    EXPECT_EQ(schedule.TakeDue(0.006), (std::vector<Work>{Work::Load, Work::Video}));
    EXPECT_EQ(schedule.TakeDue(0.021),
              (std::vector<Work>{Work::Load, Work::Video, Work::SeekBarHide, Work::CameraTick}));
    EXPECT_FALSE(schedule.Scheduled(Work::SeekBarHide)) << "a one-off work is done with";
    EXPECT_TRUE(schedule.Scheduled(Work::Video));
    schedule.StopAll();
    for (Work w : {Work::Load, Work::Ahead, Work::Video, Work::SeekBarHide, Work::TurnBegins, Work::Turn,
                   Work::CameraTick})
        EXPECT_FALSE(schedule.Scheduled(w));
    EXPECT_TRUE(std::isinf(schedule.NextDue()));
}
