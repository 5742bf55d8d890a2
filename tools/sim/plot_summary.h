// What the plot keeps of a run, bounded whatever the run's length: only the strips it draws, and
// only the steps of its window. A window of at most kExactSteps steps is kept, and drawn, exactly:
// each strip's runs of equal values. Past that every strip keeps, per bin of consecutive steps,
// the first, last, lowest and highest values, as plotting tools decimate long series to the pixel
// columns they have: every excursion stays visible, and neither the memory nor the picture grows
// with the run.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plot_signals.h"
#include "plot_window.h"
#include "run_recorder.h"

namespace tarvik::sim {

class StripSummary {
 public:
  // At most this many bins: each a power-of-two count of steps, doubled as the run grows.
  static constexpr std::size_t kMostBins = 1024;

  struct Run {
    std::int64_t from = 0;  // the steps from..to hold `value`
    std::int64_t to = 0;
    double value = 0;
  };
  struct Bin {
    double first = 0, last = 0, low = 0, high = 0;  // of the bin's finite values
    bool finite = false;                            // the bin has a finite value
    bool notFinite = false;                         // ... and a NaN or infinity
    void add(double value);
    void merge(const Bin& later);
  };

  // Steps come one after another, each the one after the last.
  void add(std::int64_t step, double value);
  // From now on in bins, the runs so far included.
  void binTheRuns();

  bool binned() const { return width_ > 0; }
  const std::vector<Run>& runs() const { return runs_; }
  const std::vector<Bin>& bins() const { return bins_; }
  std::int64_t origin() const { return origin_; }  // the first step of bin 0
  std::int64_t width() const { return width_; }    // steps per bin
  bool anyFinite() const { return low_ <= high_; }
  double low() const { return low_; }
  double high() const { return high_; }

 private:
  void halveTheBins();

  std::vector<Run> runs_;
  std::vector<Bin> bins_;
  std::int64_t origin_ = 0;
  std::int64_t width_ = 0;
  double low_ = INFINITY, high_ = -INFINITY;
};

class PlotSummary final : public RunRecorder {
 public:
  // The most steps a window may have and still be kept and drawn exactly.
  static constexpr std::int64_t kExactSteps = 4096;

  explicit PlotSummary(std::vector<PlotSignal> signals, PlotWindow window = {});

  // Refuses columns that do not start with "step", or that do not name each signal where it
  // says (UsageError).
  void begin(std::span<const std::string> columns) override;
  void row(std::int64_t step, std::span<const double> values) override;

  // One strip per signal, in their order.
  const std::vector<PlotSignal>& signals() const { return signals_; }
  const StripSummary& strip(std::size_t index) const { return strips_[index]; }
  const PlotWindow& window() const { return window_; }
  // The steps summarised: those of the run within the window.
  bool empty() const { return last_ < first_; }
  std::int64_t firstStep() const { return first_; }
  std::int64_t lastStep() const { return last_; }
  // The steps run, within the window or not.
  std::int64_t stepsRun() const { return stepsRun_; }
  std::int64_t firstStepRun() const { return firstRun_; }
  std::int64_t lastStepRun() const { return lastRun_; }

 private:
  std::vector<PlotSignal> signals_;
  PlotWindow window_;
  std::vector<StripSummary> strips_;
  bool binned_ = false;
  std::int64_t first_ = 1;
  std::int64_t last_ = 0;
  std::int64_t stepsRun_ = 0;
  std::int64_t firstRun_ = 0;
  std::int64_t lastRun_ = 0;
};

}  // namespace tarvik::sim
