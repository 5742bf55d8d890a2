// The sweep's observer of state entries.
#include "state_entry_observer.h"

namespace tarvik::sim {

chart::ObserverTicket StateEntryObserver::registerChart(int machine, const chart::ChartDescription& description,
                                                        const chart::Block& block) {
  const chart::ObserverTicket ticket = coverage_.registerChart(machine, description, block);
  // The coverage observer numbers its charts from 0 in order of registration; these lists follow it.
  const auto index = static_cast<std::size_t>(ticket.chart);
  if (descriptions_.size() <= index) {
    descriptions_.resize(index + 1);
    entries_.resize(index + 1);
  }
  descriptions_[index] = description;
  // Each state starts never entered with a count of zero; entries are indexed by state number, so
  // a number at or past states.size() makes the at() calls in notify and entries() throw.
  entries_[index].assign(description.states.size(), Entry{});
  return ticket;
}

// Every call goes on to the coverage observer first; only StateActive notifications are counted
// here, with `number` taken as the state number.
void StateEntryObserver::notify(const chart::ObserverTicket& ticket, chart::Notification what, chart::ObjectKind kind,
                                int number, int event, double time) {
  coverage_.notify(ticket, what, kind, number, event, time);
  if (what != chart::Notification::StateActive) return;
  Entry& entry = entries_.at(static_cast<std::size_t>(ticket.chart)).at(static_cast<std::size_t>(number));
  // An entry is credited to the step whose row follows it: after two stepCompleted() calls, a
  // first entry records step 3.
  if (!entry.first) entry.first = stepsCompleted_ + 1;
  ++entry.count;
}

std::vector<StateEntries> StateEntryObserver::entries() const {
  std::vector<StateEntries> result;
  for (std::size_t chart = 0; chart < descriptions_.size(); ++chart) {
    for (const auto& state : descriptions_[chart].states) {
      // Looked up by the state's own number, not its position in the list, the same index notify
      // uses.
      const Entry& entry = entries_[chart].at(static_cast<std::size_t>(state.number));
      result.push_back({state.path, entry.first, entry.count});
    }
  }
  return result;
}

}  // namespace tarvik::sim
