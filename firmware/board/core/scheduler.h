// The one virtual clock and the events that models schedule on it.
//
// Every model owns a few event slots, registered once; each slot holds at most one pending time.
// The set of slots is small and fixed, so finding the next event is a short scan with no
// allocation on the hot path. Events due at the same instant fire in the order they were
// scheduled, which keeps every run deterministic.
//
// Watches are for those who only look (trace, waveform): a watch runs as the clock passes its
// time, before the events due at that instant, but the clock never stops for it. It is no
// event: nextEventTime() ignores it, so the processor steps exactly as it would without it,
// and a watch may not schedule or cancel events. Whatever is watched, the run is the same.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "virtual_time.h"

namespace tarvik::board {

class Scheduler {
 public:
  using Slot = std::size_t;

  // Registers an event source; `fire` runs each time the slot's time comes.
  Slot addEvent(std::string name, std::function<void()> fire);

  // (Re)schedules the slot at `at`, which must not be before now.
  void schedule(Slot slot, Nanoseconds at);
  void cancel(Slot slot);
  [[nodiscard]] Nanoseconds scheduledAt(Slot slot) const;

  // Registers a watch; `fire` runs when the clock passes the watch's time.
  Slot addWatch(std::string name, std::function<void()> fire);
  // (Re)sets the watch's time, which must not be before now; at now, it runs when the clock
  // next moves or an event fires.
  void watch(Slot slot, Nanoseconds at);
  void unwatch(Slot slot);
  [[nodiscard]] bool isWatching(Slot slot) const;

  [[nodiscard]] Nanoseconds now() const { return now_; }
  // The time of the earliest pending event, or kNever.
  [[nodiscard]] Nanoseconds nextEventTime() const {
    const std::size_t best = earliest();
    return best == npos ? kNever : entries_[best].at;
  }

  // Fires the earliest event if it is due at or before `limit` (the clock moves to it); returns
  // whether one fired.
  bool fireNext(Nanoseconds limit);
  // Fires every event due at or before `until`, then sets the clock to `until`.
  void advanceTo(Nanoseconds until);
  // Moves the clock forward to `at`, which no pending event may precede: fireNext() runs them
  // first. Refused otherwise, since the event would later pull the clock back to its time.
  // Inline: the processor calls it for every operation.
  void setNow(Nanoseconds at) {
    if (at > nextEventTime()) [[unlikely]] {
      refuseToSkipEvent(at);
    }
    if (nextWatch_ <= at) [[unlikely]] {
      passWatchesUpTo(at);
    }
    if (at > now_) {
      now_ = at;
    }
  }

 private:
  struct Entry {
    std::string name;
    std::function<void()> fire;
    Nanoseconds at = kNever;
    std::uint64_t order = 0;
  };
  // Inline while the last search still holds, which is the case on the processor's path.
  [[nodiscard]] std::size_t earliest() const { return cacheValid_ ? cachedEarliest_ : findEarliest(); }
  [[nodiscard]] std::size_t findEarliest() const;
  // Runs every watch due at or before `until`, each with the clock at its time.
  [[gnu::noinline]] void passWatchesUpTo(Nanoseconds until);
  void refreshNextWatch();
  [[noreturn, gnu::cold, gnu::noinline]] void refuseFromWatch(const char* what, Slot slot) const;
  [[noreturn, gnu::cold, gnu::noinline]] void refuseToSkipEvent(Nanoseconds at) const;

  std::vector<Entry> entries_;
  std::vector<Entry> watches_;
  // The earliest watch's time, or kNever: the one comparison the hot path pays for watches.
  Nanoseconds nextWatch_ = kNever;
  bool inWatch_ = false;
  Nanoseconds now_ = 0;
  std::uint64_t nextOrder_ = 0;
  mutable std::size_t cachedEarliest_ = npos;
  mutable bool cacheValid_ = false;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

}  // namespace tarvik::board
