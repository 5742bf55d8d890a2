// The virtual clock: event order, ties and rescheduling, and watches that never move an event.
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

TEST(Scheduler, RefusesToMoveTheClockPastAnEventNotYetFired) {
  Scheduler clock;
  std::string fired;
  const auto e = clock.addEvent("conversion end", [&] { fired += 'e'; });
  clock.schedule(e, 30);
  clock.setNow(30);  // up to the event's own instant is allowed: it fires there
  EXPECT_EQ(clock.now(), 30);
  try {
    clock.setNow(31);
    ADD_FAILURE() << "the clock skipped the event";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("'conversion end'"), std::string::npos) << error.what();
  }
  // Nothing moved: the event still fires at its time, and the clock never runs backwards.
  EXPECT_EQ(clock.now(), 30);
  clock.advanceTo(40);
  EXPECT_EQ(fired, "e");
  EXPECT_EQ(clock.now(), 40);
}

TEST(SchedulerWatch, RunsAsTheClockPassesItBeforeTheEventsOfItsInstant) {
  Scheduler clock;
  std::string fired;
  const auto at = [&](char name) {
    return [&fired, &clock, name] { fired += name + std::to_string(clock.now()) + ' '; };
  };
  const auto e10 = clock.addEvent("e", at('e'));
  const auto e20 = clock.addEvent("f", at('f'));
  const auto w10 = clock.addWatch("w", at('w'));
  const auto w15 = clock.addWatch("x", at('x'));
  const auto w40 = clock.addWatch("y", at('y'));
  clock.schedule(e10, 10);
  clock.schedule(e20, 20);
  clock.watch(w15, 15);
  clock.watch(w10, 10);  // after the event of the same instant, yet it runs first
  clock.watch(w40, 40);
  EXPECT_EQ(clock.nextEventTime(), 10);
  clock.advanceTo(30);
  EXPECT_EQ(fired, "w10 e10 x15 f20 ");
  EXPECT_EQ(clock.nextEventTime(), kNever) << "a watch is no event";
  EXPECT_TRUE(clock.isWatching(w40));
  clock.setNow(39);
  EXPECT_EQ(fired, "w10 e10 x15 f20 ");
  clock.setNow(45);
  EXPECT_EQ(fired, "w10 e10 x15 f20 y40 ");
  EXPECT_EQ(clock.now(), 45);
  EXPECT_FALSE(clock.isWatching(w40));
}

TEST(SchedulerWatch, MayNotMoveAnyEventNorBeSetInThePast) {
  const struct {
    const char* what;
    void (*act)(Scheduler&, Scheduler::Slot);
  } cases[] = {
      {"schedule", [](Scheduler& c, Scheduler::Slot e) { c.schedule(e, c.now() + 5); }},
      {"cancel", [](Scheduler& c, Scheduler::Slot e) { c.cancel(e); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scheduler clock;
    const auto event = clock.addEvent("model step", [] {});
    const auto watch = clock.addWatch("recorder", [&] { c.act(clock, event); });
    clock.schedule(event, 100);
    clock.watch(watch, 10);
    try {
      clock.advanceTo(50);
      ADD_FAILURE() << "the watch moved the event";
    } catch (const std::logic_error& error) {
      EXPECT_NE(std::string(error.what()).find("'model step'"), std::string::npos) << error.what();
    }
    EXPECT_EQ(clock.scheduledAt(event), 100);
    // The refusal leaves the clock usable: events may be moved again outside watches.
    clock.schedule(event, 60);
    EXPECT_EQ(clock.nextEventTime(), 60);
  }
  Scheduler clock;
  const auto watch = clock.addWatch("late", [] {});
  clock.advanceTo(100);
  EXPECT_THROW(clock.watch(watch, 99), std::logic_error);
}

}  // namespace
}  // namespace tarvik::board
