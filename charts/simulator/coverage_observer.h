// The driver's chart observer: keeps each chart block's active states (for the state columns)
// and counts states entered, transitions taken and guard outcomes (for the coverage report).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/observer.h"

namespace tarvik::sim {

struct ChartRecord {
  chart::ChartDescription description;
  const chart::Block* block = nullptr;
  bool chartActive = false;
  std::vector<bool> active;  // by state number
  // Counts wide enough for the longest run the driver takes (10^12 steps).
  std::vector<std::int64_t> entered;     // by state number
  std::vector<std::int64_t> taken;       // by transition number
  std::vector<std::int64_t> guardTrue;   // by transition number
  std::vector<std::int64_t> guardFalse;  // by transition number
  std::vector<int> activeChildren;       // checkConfiguration's own, by parent state (last: the chart)
  bool configurationChanged = true;      // since checkConfiguration last looked
};

class CoverageObserver final : public chart::ChartObserver {
 public:
  // The latest registration of a block (a block registers again after a terminate), or nullptr.
  const ChartRecord* recordFor(const chart::Block& block) const;
  const std::vector<std::string>& machinesEnded() const { return machinesEnded_; }

  int registerMachine(std::string_view model, std::string_view target, int chartCount) override;
  void machineEnded(int machine) override;
  chart::ObserverTicket registerChart(int machine, const chart::ChartDescription& description,
                                      const chart::Block& block) override;
  void resetActiveStates(const chart::ObserverTicket& ticket) override;
  void notify(const chart::ObserverTicket& ticket, chart::Notification what, chart::ObjectKind kind, int number,
              int event, double time) override;
  bool guard(const chart::ObserverTicket& ticket, int transition, bool outcome, int event, double time) override;
  void decision(const chart::ObserverTicket&, int, int) override {}
  void datum(const chart::ObserverTicket&, int, double) override {}
  void checkConfiguration(const chart::ObserverTicket& ticket) override;
  bool animationEnabled(const chart::ObserverTicket& ticket) const override;
  void setAnimation(const chart::ObserverTicket& ticket, bool enabled) override;
  void redraw(const chart::ObserverTicket& ticket, bool chartActive, const std::vector<bool>& activeStates) override;
  bool debugCommand(int, chart::Array::Ptr*, int, const chart::Array* const*) override { return false; }

  // Configurations that broke the chart's own rule (two active siblings, a child without its
  // parent), each told once however many steps it lasts.
  const std::vector<std::string>& inconsistencies() const { return inconsistencies_; }

 private:
  ChartRecord& record(const chart::ObserverTicket& ticket);
  void inconsistent(std::string what);

  std::vector<std::string> machines_;
  std::vector<std::string> machinesEnded_;
  std::vector<ChartRecord> charts_;
  std::vector<bool> animation_;
  std::vector<std::string> inconsistencies_;
};

}  // namespace tarvik::sim
