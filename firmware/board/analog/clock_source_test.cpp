// A clock's ticks: tied to reset, held while stopped, and never shifted by a restart or by a
// start while it runs.
#include "clock_source.h"

#include <gtest/gtest.h>

namespace tarvik::board {
namespace {

TEST(ClockSource, TicksFallOnWholePeriodsSinceResetAndStopHoldsThem) {
  Scheduler scheduler;
  ClockSource clock(scheduler, "Clock_1", kMillisecond);
  EXPECT_EQ(clock.ticksUntil(kMillisecond - 1), 0);
  EXPECT_EQ(clock.ticksUntil(kMillisecond), 1);
  EXPECT_EQ(clock.nextTick(), kMillisecond);

  scheduler.advanceTo(2 * kMillisecond + 500 * kMicrosecond);
  clock.stop();
  EXPECT_EQ(clock.nextTick(), kNever);
  EXPECT_EQ(clock.timeOfTick(3), kNever);
  scheduler.advanceTo(10 * kMillisecond);
  EXPECT_EQ(clock.ticksUntil(10 * kMillisecond), 2);

  // Restarted exactly on a whole period: that tick is not produced, the next one is.
  clock.start();
  EXPECT_EQ(clock.ticksUntil(10 * kMillisecond), 2);
  EXPECT_EQ(clock.nextTick(), 11 * kMillisecond);
  EXPECT_EQ(clock.timeOfTick(5), 13 * kMillisecond);
  EXPECT_EQ(clock.ticksUntil(13 * kMillisecond), 5);
}

TEST(ClockSource, ATickAtTheInstantOfAStopCounts) {
  Scheduler scheduler;
  ClockSource clock(scheduler, "Clock_2", kSecond);
  scheduler.advanceTo(3 * kSecond);
  clock.stop();
  EXPECT_EQ(clock.ticksUntil(scheduler.now()), 3);
}

TEST(ClockSource, OnlyRealChangesAreAnnounced) {
  Scheduler scheduler;
  ClockSource clock(scheduler, "Clock_1", kMillisecond);
  int changes = 0;
  clock.onChange([&] { ++changes; });
  scheduler.advanceTo(1500 * kMicrosecond);
  clock.start();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(clock.nextTick(), 2 * kMillisecond);
  clock.stop();
  clock.stop();
  EXPECT_EQ(changes, 1);
  clock.start();
  EXPECT_EQ(changes, 2);
}

TEST(ClockSource, RefusesAPeriodThatIsNotPositive) {
  Scheduler scheduler;
  EXPECT_THROW(ClockSource(scheduler, "Clock_1", 0), std::invalid_argument);
}

}  // namespace
}  // namespace tarvik::board
