// The virtual clock's event slots and watches.
#include "scheduler.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarvik::board {

Scheduler::Slot Scheduler::addEvent(std::string name, std::function<void()> fire) {
  entries_.push_back(Entry{std::move(name), std::move(fire)});
  return entries_.size() - 1;
}

void Scheduler::schedule(Slot slot, Nanoseconds at) {
  if (inWatch_) {
    refuseFromWatch("schedule", slot);
  }
  if (at < now_) {
    throw std::logic_error("event '" + entries_.at(slot).name + "' scheduled in the past");
  }
  Entry& entry = entries_.at(slot);
  entry.at = at;
  entry.order = nextOrder_++;
  cacheValid_ = false;
}

void Scheduler::cancel(Slot slot) {
  if (inWatch_) {
    refuseFromWatch("cancel", slot);
  }
  entries_.at(slot).at = kNever;
  cacheValid_ = false;
}

void Scheduler::refuseFromWatch(const char* what, Slot slot) const {
  // A watch that moved an event would make the run depend on who is watching.
  throw std::logic_error(std::string("a watch tried to ") + what + " event '" + entries_.at(slot).name + "'");
}

void Scheduler::refuseToSkipEvent(Nanoseconds at) const {
  const Entry& due = entries_[earliest()];
  throw std::logic_error("the clock was moved to " + std::to_string(at) + " ns past event '" + due.name + "', due at " +
                         std::to_string(due.at) + " ns and not yet fired");
}

Nanoseconds Scheduler::scheduledAt(Slot slot) const { return entries_.at(slot).at; }

std::size_t Scheduler::findEarliest() const {
  std::size_t best = npos;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.at == kNever) {
      continue;
    }
    if (best == npos || e.at < entries_[best].at || (e.at == entries_[best].at && e.order < entries_[best].order)) {
      best = i;
    }
  }
  cachedEarliest_ = best;
  cacheValid_ = true;
  return best;
}

bool Scheduler::fireNext(Nanoseconds limit) {
  const std::size_t best = earliest();
  if (best == npos || entries_[best].at > limit) {
    return false;
  }
  if (nextWatch_ <= entries_[best].at) [[unlikely]] {
    // Watches cannot move events, so the event found is still the next one.
    passWatchesUpTo(entries_[best].at);
  }
  Entry& entry = entries_[best];
  now_ = entry.at;
  entry.at = kNever;
  cacheValid_ = false;
  entry.fire();
  return true;
}

void Scheduler::advanceTo(Nanoseconds until) {
  while (fireNext(until)) {
  }
  setNow(until);
}

Scheduler::Slot Scheduler::addWatch(std::string name, std::function<void()> fire) {
  watches_.push_back(Entry{std::move(name), std::move(fire)});
  return watches_.size() - 1;
}

void Scheduler::watch(Slot slot, Nanoseconds at) {
  if (at < now_) {
    throw std::logic_error("watch '" + watches_.at(slot).name + "' set in the past");
  }
  Entry& entry = watches_.at(slot);
  entry.at = at;
  entry.order = nextOrder_++;
  refreshNextWatch();
}

void Scheduler::unwatch(Slot slot) {
  watches_.at(slot).at = kNever;
  refreshNextWatch();
}

bool Scheduler::isWatching(Slot slot) const { return watches_.at(slot).at != kNever; }

void Scheduler::refreshNextWatch() {
  nextWatch_ = kNever;
  for (const Entry& w : watches_) {
    nextWatch_ = std::min(nextWatch_, w.at);
  }
}

void Scheduler::passWatchesUpTo(Nanoseconds until) {
  // Off the hot path: watches are few and only recorders set them.
  while (nextWatch_ <= until) {
    Entry* due = nullptr;
    for (Entry& w : watches_) {
      if (w.at == nextWatch_ && (due == nullptr || w.order < due->order)) {
        due = &w;
      }
    }
    Entry& entry = *due;
    now_ = entry.at;
    entry.at = kNever;
    refreshNextWatch();
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inWatch_};
    inWatch_ = true;
    entry.fire();
  }
}

}  // namespace tarvik::board
