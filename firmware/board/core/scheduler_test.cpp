// The virtual clock: event order, ties and rescheduling.
#include "scheduler.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::board {
namespace {

TEST(Scheduler, FiresInTimeOrderAndTiesInSchedulingOrder) {
  Scheduler clock;
  std::string fired;
  const auto a = clock.addEvent("a", [&] { fired += 'a'; });
  const auto b = clock.addEvent("b", [&] { fired += 'b'; });
  const auto c = clock.addEvent("c", [&] { fired += 'c'; });
  clock.schedule(c, 20);
  clock.schedule(b, 10);
  clock.schedule(a, 10);  // same instant as b, scheduled later
  clock.advanceTo(15);
  EXPECT_EQ(fired, "ba");
  EXPECT_EQ(clock.now(), 15);
  clock.advanceTo(100);
  EXPECT_EQ(fired, "bac");
  EXPECT_EQ(clock.nextEventTime(), kNever);
}

TEST(Scheduler, AnEventMayRescheduleItselfAndCancelOthers) {
  Scheduler clock;
  int ticks = 0;
  Scheduler::Slot other = 0;
  Scheduler::Slot tick = 0;
  tick = clock.addEvent("tick", [&] {
    ++ticks;
    clock.schedule(tick, clock.now() + 10);
    if (ticks == 2) clock.cancel(other);
  });
  other = clock.addEvent("other", [&] { ADD_FAILURE() << "cancelled event fired"; });
  clock.schedule(tick, 10);
  clock.schedule(other, 25);
  clock.advanceTo(45);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(clock.scheduledAt(tick), 50);
}

TEST(Scheduler, RefusesThePast) {
  Scheduler clock;
  const auto e = clock.addEvent("late", [] {});
  clock.advanceTo(100);
  EXPECT_THROW(clock.schedule(e, 99), std::logic_error);
}

}  // namespace
}  // namespace tarvik::board
