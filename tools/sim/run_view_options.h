// The options that make a run readable: the inputs and a time column beside the outputs
// (--with-inputs, --step-time), and the stretch and the signals the plot draws (--plot-range,
// --plot-signals). Read and checked before anything is opened; the plot's window is checked
// against the run once it has ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "csv_recorder.h"
#include "plot_summary.h"
#include "plot_window.h"
#include "simulation.h"
#include "step_time.h"

namespace CLI {
class App;
}

namespace tarvik::sim {

struct RunViewCommandLine {
  bool withInputs = false;
  std::optional<std::string> stepTime;
  std::optional<std::string> plotRange;
  std::optional<std::string> plotSignals;  // comma-separated
};

struct RunView {
  bool withInputs = false;
  std::optional<StepTime> stepTime;
  std::optional<std::string> plotRange;  // as given, for messages
  PlotWindow window;
  std::vector<std::string> plotSignals;
};

void addRunViewOptions(CLI::App& app, RunViewCommandLine& line);

// After parsing: refuses (UsageError) these options with --sweep, and the plot's without --plot.
void checkRunViewOptions(const CLI::App& app);

// Throws UsageError naming the option whose value is wrong.
RunView runView(const RunViewCommandLine& line);

// What the run must record for its CSV and its plot: the inputs for either.
void askForColumns(const RunView& view, bool plot, RunOptions& options);

// The CSV's columns: the time, and the inputs only when --with-inputs asks for them.
CsvLayout csvLayout(const RunView& view, const Simulation& simulation);

// The plot's summary of the signals chosen, over its window. Refuses (UsageError) a signal that
// is no column of the run.
PlotSummary plotSummary(const RunView& view, const Simulation& simulation);

// Once the run has ended: refuses (UsageError) a window that held none of the run's steps, of
// which no plot is drawn.
void checkPlotWindowHeldSteps(const RunView& view, const PlotSummary& plot);

}  // namespace tarvik::sim
