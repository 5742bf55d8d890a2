// The driver's chart observer.
#include "simulator/coverage_observer.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace tarvik::sim {

using chart::Notification;
using chart::ObjectKind;

const ChartRecord* CoverageObserver::recordFor(const chart::Block& block) const {
  for (auto it = charts_.rbegin(); it != charts_.rend(); ++it) {
    if (it->block == &block) return &*it;
  }
  return nullptr;
}

int CoverageObserver::registerMachine(std::string_view model, std::string_view, int) {
  machines_.emplace_back(model);
  return static_cast<int>(machines_.size()) - 1;
}

void CoverageObserver::machineEnded(int machine) {
  machinesEnded_.push_back(machine >= 0 && static_cast<std::size_t>(machine) < machines_.size()
                               ? machines_[static_cast<std::size_t>(machine)]
                               : fmt::format("machine {}", machine));
}

chart::ObserverTicket CoverageObserver::registerChart(int machine, const chart::ChartDescription& description,
                                                      const chart::Block& block) {
  ChartRecord record;
  record.description = description;
  record.block = &block;
  record.active.assign(description.states.size(), false);
  record.entered.assign(description.states.size(), 0);
  record.taken.assign(description.transitions.size(), 0);
  record.guardTrue.assign(description.transitions.size(), 0);
  record.guardFalse.assign(description.transitions.size(), 0);
  charts_.push_back(std::move(record));
  animation_.push_back(true);
  const int index = static_cast<int>(charts_.size()) - 1;
  return {machine, index, index};
}

ChartRecord& CoverageObserver::record(const chart::ObserverTicket& ticket) {
  if (ticket.chart < 0 || static_cast<std::size_t>(ticket.chart) >= charts_.size()) {
    throw std::out_of_range(fmt::format("no chart registered under observer number {}", ticket.chart));
  }
  return charts_[static_cast<std::size_t>(ticket.chart)];
}

void CoverageObserver::resetActiveStates(const chart::ObserverTicket& ticket) {
  ChartRecord& chart = record(ticket);
  chart.chartActive = false;
  chart.active.assign(chart.active.size(), false);
  chart.configurationChanged = true;
}

void CoverageObserver::notify(const chart::ObserverTicket& ticket, Notification what, ObjectKind kind, int number, int,
                              double) {
  ChartRecord& chart = record(ticket);
  const auto n = static_cast<std::size_t>(number);
  switch (what) {
    case Notification::EntryBegin:
      if (kind == ObjectKind::Chart) chart.chartActive = true;
      break;
    case Notification::StateActive:
      chart.active.at(n) = true;
      ++chart.entered.at(n);
      chart.configurationChanged = true;
      break;
    case Notification::StateInactive:
      chart.active.at(n) = false;
      chart.configurationChanged = true;
      break;
    case Notification::TransitionTaken: ++chart.taken.at(n); break;
    default: break;
  }
}

bool CoverageObserver::guard(const chart::ObserverTicket& ticket, int transition, bool outcome, int, double) {
  ChartRecord& chart = record(ticket);
  ++(outcome ? chart.guardTrue : chart.guardFalse).at(static_cast<std::size_t>(transition));
  return outcome;
}

void CoverageObserver::checkConfiguration(const chart::ObserverTicket& ticket) {
  ChartRecord& chart = record(ticket);
  // A configuration is told once: one that has not changed since the last look has nothing new.
  if (!chart.configurationChanged) return;
  chart.configurationChanged = false;
  const auto& states = chart.description.states;
  // Active children per parent, the chart's last; kept in the record so that a step allocates nothing.
  auto& children = chart.activeChildren;
  children.assign(states.size() + 1, 0);
  auto parentSlot = [&](int parent) { return parent < 0 ? states.size() : static_cast<std::size_t>(parent); };
  for (const auto& state : states) {
    if (!chart.active[static_cast<std::size_t>(state.number)]) continue;
    if (!state.parallel) ++children[parentSlot(state.parent)];
    if (state.parent >= 0 && !chart.active[static_cast<std::size_t>(state.parent)]) {
      inconsistent(fmt::format("{} active without its parent", state.path));
    }
  }
  if (children[states.size()] > 1)
    inconsistent(fmt::format("{} active children under the chart", children[states.size()]));
  for (std::size_t parent = 0; parent < states.size(); ++parent) {
    if (children[parent] > 1)
      inconsistent(fmt::format("{} active children under {}", children[parent], states[parent].path));
  }
}

void CoverageObserver::inconsistent(std::string what) {
  if (std::find(inconsistencies_.begin(), inconsistencies_.end(), what) == inconsistencies_.end()) {
    inconsistencies_.push_back(std::move(what));
  }
}

bool CoverageObserver::animationEnabled(const chart::ObserverTicket& ticket) const {
  return animation_.at(static_cast<std::size_t>(ticket.chart));
}

void CoverageObserver::setAnimation(const chart::ObserverTicket& ticket, bool enabled) {
  animation_.at(static_cast<std::size_t>(ticket.chart)) = enabled;
}

void CoverageObserver::redraw(const chart::ObserverTicket& ticket, bool chartActive,
                              const std::vector<bool>& activeStates) {
  ChartRecord& chart = record(ticket);
  chart.chartActive = chartActive;
  chart.active = activeStates;
  chart.configurationChanged = true;
}

}  // namespace tarvik::sim
