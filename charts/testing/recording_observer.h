// Test observer for chart blocks: keeps each chart's registration as the chart gave it (the data
// with their value addresses) and the data values the chart gives when its gateway is entered,
// so that tests can hold both against what the block really holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hosting/observer.h"

namespace tarvik::testing {

class RecordingObserver final : public chart::ChartObserver {
 public:
  struct Registration {
    chart::ChartDescription description;
    const chart::Block* block = nullptr;
    // (datum number, value) as given between the latest gateway entry and the step's first
    // notification, in the order given.
    std::vector<std::pair<int, double>> gatewayData;
    bool takingGatewayData = false;
  };

  // The latest registration of a block, or nullptr.
  const Registration* registrationOf(const chart::Block& block) const {
    for (auto it = charts_.rbegin(); it != charts_.rend(); ++it) {
      if (it->block == &block) return &*it;
    }
    return nullptr;
  }

  int registerMachine(std::string_view, std::string_view, int) override { return 0; }
  void machineEnded(int) override {}
  chart::ObserverTicket registerChart(int machine, const chart::ChartDescription& description,
                                      const chart::Block& block) override {
    charts_.push_back({description, &block, {}, false});
    const int index = static_cast<int>(charts_.size()) - 1;
    return {machine, index, index};
  }
  void resetActiveStates(const chart::ObserverTicket&) override {}
  void notify(const chart::ObserverTicket& ticket, chart::Notification what, chart::ObjectKind, int, int,
              double) override {
    Registration& chart = charts_.at(static_cast<std::size_t>(ticket.chart));
    chart.takingGatewayData = what == chart::Notification::GatewayEntered;
    if (chart.takingGatewayData) chart.gatewayData.clear();
  }
  bool guard(const chart::ObserverTicket& ticket, int, bool outcome, int, double) override {
    charts_.at(static_cast<std::size_t>(ticket.chart)).takingGatewayData = false;
    return outcome;
  }
  void decision(const chart::ObserverTicket& ticket, int, int) override {
    charts_.at(static_cast<std::size_t>(ticket.chart)).takingGatewayData = false;
  }
  void datum(const chart::ObserverTicket& ticket, int number, double value) override {
    Registration& chart = charts_.at(static_cast<std::size_t>(ticket.chart));
    if (chart.takingGatewayData) chart.gatewayData.emplace_back(number, value);
  }
  void checkConfiguration(const chart::ObserverTicket& ticket) override {
    charts_.at(static_cast<std::size_t>(ticket.chart)).takingGatewayData = false;
  }
  bool animationEnabled(const chart::ObserverTicket&) const override { return false; }
  void setAnimation(const chart::ObserverTicket&, bool) override {}
  void redraw(const chart::ObserverTicket&, bool, const std::vector<bool>&) override {}
  bool debugCommand(int, chart::Array::Ptr*, int, const chart::Array* const*) override { return false; }

 private:
  std::vector<Registration> charts_;
};

}  // namespace tarvik::testing
