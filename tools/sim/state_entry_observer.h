// A chart observer for sweeps: it passes every call on to the driver's coverage observer (which
// the run needs for its state columns) and keeps, for each state of each chart registered, the step
// of its first entry and the number of its entries. Steps are counted by the caller, one per row
// the run writes, so that an entry belongs to the step whose row follows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coverage_observer.h"

namespace tarvik::sim {

struct StateEntries {
  std::string path;                        // the state's path within its chart
  std::optional<std::int64_t> firstStep;   // none: never entered
  std::int64_t count = 0;
};

class StateEntryObserver final : public chart::ChartObserver {
public:
  explicit StateEntryObserver(CoverageObserver& coverage) : coverage_(coverage) {}

  void stepCompleted() { ++stepsCompleted_; }
  // Every state of every chart registered so far, charts in their order of registration.
  std::vector<StateEntries> entries() const;
  // The descriptions of the charts registered so far, in that order.
  const std::vector<chart::ChartDescription>& charts() const { return descriptions_; }

  int registerMachine(std::string_view model, std::string_view target, int chartCount) override {
    return coverage_.registerMachine(model, target, chartCount);
  }
  void machineEnded(int machine) override { coverage_.machineEnded(machine); }
  chart::ObserverTicket registerChart(int machine, const chart::ChartDescription& description,
                                      const chart::Block& block) override;
  void resetActiveStates(const chart::ObserverTicket& ticket) override { coverage_.resetActiveStates(ticket); }
  void notify(const chart::ObserverTicket& ticket, chart::Notification what, chart::ObjectKind kind, int number,
              int event, double time) override;
  bool guard(const chart::ObserverTicket& ticket, int transition, bool outcome, int event, double time) override {
    return coverage_.guard(ticket, transition, outcome, event, time);
  }
  void decision(const chart::ObserverTicket& ticket, int state, int childCode) override {
    coverage_.decision(ticket, state, childCode);
  }
  void datum(const chart::ObserverTicket& ticket, int number, double value) override { coverage_.datum(ticket, number, value); }
  void checkConfiguration(const chart::ObserverTicket& ticket) override { coverage_.checkConfiguration(ticket); }
  bool animationEnabled(const chart::ObserverTicket& ticket) const override { return coverage_.animationEnabled(ticket); }
  void setAnimation(const chart::ObserverTicket& ticket, bool enabled) override { coverage_.setAnimation(ticket, enabled); }
  void redraw(const chart::ObserverTicket& ticket, bool chartActive, const std::vector<bool>& activeStates) override {
    coverage_.redraw(ticket, chartActive, activeStates);
  }
  bool debugCommand(int outputCount, chart::Array::Ptr* outputs, int inputCount, const chart::Array* const* inputs) override {
    return coverage_.debugCommand(outputCount, outputs, inputCount, inputs);
  }

private:
  struct Entry {
    std::optional<std::int64_t> first;
    std::int64_t count = 0;
  };

  CoverageObserver& coverage_;
  std::int64_t stepsCompleted_ = 0;
  std::vector<chart::ChartDescription> descriptions_;   // by the coverage observer's chart number
  std::vector<std::vector<Entry>> entries_;             // the same, by state number
};

}  // namespace tarvik::sim
