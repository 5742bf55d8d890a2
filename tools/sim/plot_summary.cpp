// Keeping a bounded summary of a run for its plot.
#include "plot_summary.h"

#include <algorithm>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

void StripSummary::Bin::add(double value) {
  // A NaN or infinity only sets the flag; first, last, low and high describe finite values alone.
  if (!std::isfinite(value)) {
    notFinite = true;
    return;
  }
  // The first finite value seeds all four fields.
  if (!finite) {
    first = low = high = value;
    finite = true;
  }
  last = value;
  low = std::min(low, value);
  high = std::max(high, value);
}

// `later` covers the steps after this bin's, so its last value becomes the last while this bin's
// first is kept.
void StripSummary::Bin::merge(const Bin& later) {
  notFinite = notFinite || later.notFinite;
  if (!later.finite) return;
  if (!finite) {
    *this = Bin{later.first, later.last, later.low, later.high, true, notFinite};
    return;
  }
  last = later.last;
  low = std::min(low, later.low);
  high = std::max(high, later.high);
}

void StripSummary::add(std::int64_t step, double value) {
  // Only finite values widen the strip's range, so low_ stays above high_ until one arrives.
  if (std::isfinite(value)) {
    low_ = std::min(low_, value);
    high_ = std::max(high_, value);
  }
  if (binned()) {
    // The bin index is the step's offset over the width: step 5000 with origin 100 and width 8
    // falls in bin 612.
    auto bin = static_cast<std::size_t>((step - origin_) / width_);
    // Halving doubles the width and keeps the origin, so the index is recomputed until it fits
    // under kMostBins.
    while (bin >= kMostBins) {
      halveTheBins();
      bin = static_cast<std::size_t>((step - origin_) / width_);
    }
    // Bins are added only as steps reach them.
    if (bin >= bins_.size()) bins_.resize(bin + 1);
    bins_[bin].add(value);
    return;
  }
  // NaNs make one run too: they are a gap, however long.
  if (!runs_.empty()) {
    Run& last = runs_.back();
    // NaN never equals NaN, so consecutive NaNs need their own test to extend one run; 0.0 and
    // -0.0 compare equal and join one run.
    if (last.value == value || (std::isnan(last.value) && std::isnan(value))) {
      last.to = step;
      return;
    }
  }
  runs_.push_back({step, step, value});
}

void StripSummary::binTheRuns() {
  if (binned() || runs_.empty()) return;
  origin_ = runs_.front().from;
  const std::int64_t span = runs_.back().to - origin_ + 1;
  width_ = 1;
  while (span > width_ * static_cast<std::int64_t>(kMostBins)) width_ *= 2;
  bins_.assign(static_cast<std::size_t>((span + width_ - 1) / width_), Bin{});
  for (const Run& run : runs_) {
    const auto from = static_cast<std::size_t>((run.from - origin_) / width_);
    const auto to = static_cast<std::size_t>((run.to - origin_) / width_);
    // A run that crosses bin edges adds its one value to every bin it touches.
    for (std::size_t bin = from; bin <= to; ++bin) bins_[bin].add(run.value);
  }
  runs_.clear();
  // shrink_to_fit releases the runs' memory, which the binned strip no longer needs.
  runs_.shrink_to_fit();
}

void StripSummary::halveTheBins() {
  // An odd count rounds up: 5 bins become 3, the last from one bin alone.
  std::vector<Bin> wider((bins_.size() + 1) / 2);
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) wider[bin / 2].merge(bins_[bin]);
  bins_ = std::move(wider);
  width_ *= 2;
}

PlotSummary::PlotSummary(std::vector<PlotSignal> signals, PlotWindow window)
    : signals_(std::move(signals)), window_(window), strips_(signals_.size()) {}

void PlotSummary::begin(std::span<const std::string> columns) {
  if (columns.empty() || columns.front() != "step") throw UsageError("a run to plot starts with a 'step' column");
  for (const PlotSignal& signal : signals_) {
    // Signal value indices count after "step", so column value + 1 must carry the signal's name.
    if (signal.value + 1 >= columns.size() || columns[signal.value + 1] != signal.name) {
      throw UsageError(fmt::format("the run has no column '{}' where the plot expects it", signal.name));
    }
  }
}

void PlotSummary::row(std::int64_t step, std::span<const double> values) {
  // Every row counts toward the steps run, within the window or not.
  if (stepsRun_++ == 0) firstRun_ = step;
  lastRun_ = step;
  if (!window_.contains(step)) return;
  // first_ starts at 1 and last_ at 0, so empty() holds until the first step within the window
  // sets both.
  if (empty()) first_ = step;
  last_ = step;
  for (std::size_t i = 0; i < strips_.size(); ++i) strips_[i].add(step, values[signals_[i].value]);
  // Once the window's span passes kExactSteps, every strip switches to bins at the same step, so
  // the strips are all runs or all bins.
  if (!binned_ && last_ - first_ + 1 > kExactSteps) {
    for (auto& strip : strips_) strip.binTheRuns();
    binned_ = true;
  }
}

}  // namespace tarvik::sim
