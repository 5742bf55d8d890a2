// The virtual clock's event slots and watches.
#include "scheduler.h"

#include <stdexcept>
#include <utility>

namespace tarvik::board {

Scheduler::Slot Scheduler::addEvent(std::string name, std::function<void()> fire) {
  entries_.push_back(Entry{std::move(name), std::move(fire)});
  return entries_.size() - 1;
}

void Scheduler::schedule(Slot slot, Nanoseconds at) {
  refuseInWatch("schedule", slot);
  if (at < now_) {
    throw std::logic_error("event '" + entries_.at(slot).name + "' scheduled in the past");
  }
  Entry& entry = entries_.at(slot);
  entry.at = at;
  entry.order = nextOrder_++;
  cacheValid_ = false;
}

void Scheduler::cancel(Slot slot) {
  refuseInWatch("cancel", slot);
  entries_.at(slot).at = kNever;
  cacheValid_ = false;
}

void Scheduler::refuseInWatch(const char* what, Slot slot) const {
  if (inWatch_) {
    // A watch that moved an event would make the run depend on who is watching.
    throw std::logic_error(std::string("a watch tried to ") + what + " event '" + entries_.at(slot).name + "'");
  }
}

bool Scheduler::isScheduled(Slot slot) const { return entries_.at(slot).at != kNever; }

Nanoseconds Scheduler::scheduledAt(Slot slot) const { return entries_.at(slot).at; }

std::size_t Scheduler::earliestOf(const std::vector<Entry>& entries) {
  std::size_t best = npos;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.at == kNever) {
      continue;
    }
    if (best == npos || e.at < entries[best].at || (e.at == entries[best].at && e.order < entries[best].order)) {
      best = i;
    }
  }
  return best;
}

std::size_t Scheduler::earliest() const {
  if (cacheValid_) {
    return cachedEarliest_;
  }
  cachedEarliest_ = earliestOf(entries_);
  cacheValid_ = true;
  return cachedEarliest_;
}

Nanoseconds Scheduler::nextEventTime() const {
  const std::size_t best = earliest();
  return best == npos ? kNever : entries_[best].at;
}

bool Scheduler::fireNext(Nanoseconds limit) {
  std::size_t best = earliest();
  if (best == npos || entries_[best].at > limit) {
    return false;
  }
  if (nextWatch_ <= entries_[best].at) {
    passWatchesUpTo(entries_[best].at);
    best = earliest();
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

void Scheduler::setNow(Nanoseconds at) {
  if (nextWatch_ <= at) {
    passWatchesUpTo(at);
  }
  if (at > now_) {
    now_ = at;
  }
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
  const std::size_t best = earliestOf(watches_);
  nextWatch_ = best == npos ? kNever : watches_[best].at;
}

void Scheduler::passWatchesUpTo(Nanoseconds until) {
  while (nextWatch_ <= until) {
    Entry& entry = watches_[earliestOf(watches_)];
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
