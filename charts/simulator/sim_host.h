// The simulator stand-in's host services for one loaded block library: it answers the named host
// calls, keeps the library's lock count, holds the call's error, knows each block's chart and
// keeps what the blocks register. Every library gets its own, so two libraries share nothing.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosting/host_services.h"
#include "hosting/observer.h"

namespace tarvik::sim {

class SimHost final : public chart::HostServices {
 public:
  explicit SimHost(std::ostream& console);

  // Which chart the block with this handle is bound to, as the host answers "sfprivate".
  void bindBlock(double handle, std::string model, int chart, std::string specialization = {});
  void attachObserver(chart::ChartObserver* observer) { observer_ = observer; }
  // From now on a call to `function` fails, with `text` as the last error (empty: no text).
  void refuse(std::string function, std::string text);
  void stopRefusing() { refusals_.clear(); }
  // Warnings are kept for warnings(); with a stream they are shown as they come instead,
  // "Warning: " first, and not kept, since a long run may warn at every step.
  void showWarningsOn(std::ostream* stream) { warningStream_ = stream; }

  // The error the last library call ended with, if any; clears it.
  std::optional<std::string> takeError();
  int lockCount() const { return locks_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Every warning given so far, whether shown or kept.
  std::size_t warningCount() const { return warningCount_; }
  const chart::TestPointMap* testPoints(const chart::Block& block) const;
  // The saved-state info last given with a block's conversion, which names its cells.
  const chart::Array* savedStateInfo(double handle) const;

  bool call(std::string_view function, int outputCount, chart::Array::Ptr* outputs, int inputCount,
            const chart::Array* const* inputs) override;
  void error(std::string_view text) override;
  void warning(std::string_view text) override;
  void print(std::string_view text) override;
  void lock() override { ++locks_; }
  void unlock() override;
  bool isLocked() const override { return locks_ > 0; }
  chart::ChartObserver* observer() override { return observer_; }
  void refreshRuntimeParameter(chart::Block& block, int index) override;
  void registerTestPoints(chart::Block& block, const chart::TestPointMap& map) override;
  void withdrawTestPoints(chart::Block& block) override;
  void markForCodeGeneration(chart::Block& block, std::string_view property, double value) override;

 private:
  struct BlockBinding {
    std::string model;
    int chart = 0;
    std::string specialization;
  };
  using Inputs = std::vector<const chart::Array*>;

  bool fail(std::string text);
  bool sfprivate(int outputCount, chart::Array::Ptr* outputs, const Inputs& inputs);
  bool fprintf(const Inputs& inputs);
  bool disp(const Inputs& inputs);
  bool decode(int outputCount, chart::Array::Ptr* outputs, const Inputs& inputs);

  std::ostream& console_;
  std::map<double, BlockBinding> blocks_;
  std::map<std::string, std::string, std::less<>> refusals_;
  std::map<double, chart::Array::Ptr> savedStateInfos_;
  std::map<const chart::Block*, const chart::TestPointMap*> testPoints_;
  std::vector<std::string> warnings_;
  std::string lastError_;
  std::optional<std::string> callError_;
  int locks_ = 0;
  std::size_t warningCount_ = 0;
  chart::ChartObserver* observer_ = nullptr;
  std::ostream* warningStream_ = nullptr;
};

// How the host shows a double: shortest exact form, NaN and Inf spelt out.
std::string showNumber(double value);

}  // namespace tarvik::sim
