// The virtual clock's event slots.
#include "scheduler.h"

#include <stdexcept>
#include <utility>

namespace tarvik::board {

Scheduler::Slot Scheduler::addEvent(std::string name, std::function<void()> fire) {
  entries_.push_back(Entry{std::move(name), std::move(fire)});
  return entries_.size() - 1;
}

void Scheduler::schedule(Slot slot, Nanoseconds at) {
  if (at < now_) {
    throw std::logic_error("event '" + entries_.at(slot).name + "' scheduled in the past");
  }
  Entry& entry = entries_.at(slot);
  entry.at = at;
  entry.order = nextOrder_++;
  cacheValid_ = false;
}

void Scheduler::cancel(Slot slot) {
  entries_.at(slot).at = kNever;
  cacheValid_ = false;
}

bool Scheduler::isScheduled(Slot slot) const { return entries_.at(slot).at != kNever; }

Nanoseconds Scheduler::scheduledAt(Slot slot) const { return entries_.at(slot).at; }

std::size_t Scheduler::earliest() const {
  if (cacheValid_) {
    return cachedEarliest_;
  }
  std::size_t best = npos;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.at == kNever) {
      continue;
    }
    if (best == npos || e.at < entries_[best].at ||
        (e.at == entries_[best].at && e.order < entries_[best].order)) {
      best = i;
    }
  }
  cachedEarliest_ = best;
  cacheValid_ = true;
  return best;
}

Nanoseconds Scheduler::nextEventTime() const {
  const std::size_t best = earliest();
  return best == npos ? kNever : entries_[best].at;
}

bool Scheduler::fireNext(Nanoseconds limit) {
  const std::size_t best = earliest();
  if (best == npos || entries_[best].at > limit) {
    return false;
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
  if (until > now_) {
    now_ = until;
  }
}

void Scheduler::setNow(Nanoseconds at) {
  if (at > now_) {
    now_ = at;
  }
}

}  // namespace tarvik::board
