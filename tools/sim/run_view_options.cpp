// Reading the options that make a run readable.
#include "run_view_options.h"

#include <algorithm>
#include <string_view>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "plot_signals.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

// The options that shape each step's row; a sweep writes one summary row per run, so they are
// refused beside --sweep.
constexpr std::string_view kStepOptions[] = {"--with-inputs", "--step-time"};
// Options that only narrow the plot, refused unless --plot is given too.
constexpr std::string_view kPlotOptions[] = {"--plot-range", "--plot-signals"};

}  // namespace

// Stores each value as raw text or a flag; nothing is parsed here, so a bad value is reported only
// when runView reads it.
void addRunViewOptions(CLI::App& app, RunViewCommandLine& line) {
  app.add_flag("--with-inputs", line.withInputs,
               "add the inputs fed from outside the diagram, as the blocks were given them, before the outputs");
  app.add_option("--step-time", line.stepTime,
                 "seconds between two steps: adds a time column, (step - 1) x SECONDS, and plots over time")
      ->type_name("SECONDS");
  app.add_option("--plot-range", line.plotRange,
                 "plot only steps FROM to TO (seconds with --step-time); either end may be left out")
      ->type_name("FROM:TO");
  app.add_option("--plot-signals", line.plotSignals,
                 "plot only these columns, in this order, named as the CSV names them (comma-separated)")
      ->type_name("NAME,...");
}

// Must run after parsing, since it goes by how often each option appeared; the --sweep clash is
// checked before the --plot one.
void checkRunViewOptions(const CLI::App& app) {
  const bool sweep = app.count("--sweep") > 0;
  for (std::string_view option : kStepOptions) {
    if (sweep && app.count(std::string(option)) > 0) {
      throw UsageError(fmt::format(
          "{} cannot be given with --sweep: a sweep writes one row per run to --summary, not the runs' steps", option));
    }
  }
  for (std::string_view option : kPlotOptions) {
    if (app.count(std::string(option)) > 0 && app.count("--plot") == 0) {
      throw UsageError(fmt::format("{} belongs to --plot, and none is given", option));
    }
  }
}

RunView runView(const RunViewCommandLine& line) {
  RunView view;
  view.withInputs = line.withInputs;
  // Built before the window, because plotWindow reads FROM:TO as seconds when there is a step
  // time: 0.25:0.5 with 0.1 becomes steps 4 to 6.
  if (line.stepTime) view.stepTime.emplace(*line.stepTime);
  view.plotRange = line.plotRange;
  if (line.plotRange) view.window = plotWindow(*line.plotRange, view.stepTime);
  if (line.plotSignals) {
    // Each name between two commas, empty ones too, so that a stray comma is refused, not skipped.
    for (std::size_t from = 0;;) {
      const std::size_t comma = line.plotSignals->find(',', from);
      // Once no comma is left, comma is npos and comma - from stays huge, so substr takes the
      // rest: "a,,b" gives "a", "" and "b".
      view.plotSignals.push_back(line.plotSignals->substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return view;
}

// A plot may draw input columns, so inputs are recorded for it even without --with-inputs.
void askForColumns(const RunView& view, bool plot, RunOptions& options) { options.inputs = view.withInputs || plot; }

CsvLayout csvLayout(const RunView& view, const Simulation& simulation) {
  CsvLayout layout{.stepTime = view.stepTime};
  if (!view.withInputs) {
    const auto& kinds = simulation.columnKinds();
    // Counts the input columns the CSV leaves out; kinds Input, Output, State give leftOut 1.
    layout.leftOut = static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), ColumnKind::Input));
  }
  return layout;
}

PlotSummary plotSummary(const RunView& view, const Simulation& simulation) {
  const auto& columns = simulation.columns();
  // Every column but the first is offered by name, while the kinds go whole.
  return PlotSummary(plotSignals(std::span(columns).subspan(1), simulation.columnKinds(), view.plotSignals),
                     view.window);
}

void checkPlotWindowHeldSteps(const RunView& view, const PlotSummary& plot) {
  // Refuses only an empty window over a run that took steps.
  if (!plot.empty() || plot.stepsRun() == 0) return;
  std::string times;
  // With step time 0.1 over steps 1 to 11, this adds ", 0 to 1 s".
  if (view.stepTime) {
    std::string first, last;
    view.stepTime->appendSecondsAt(first, plot.firstStepRun());
    view.stepTime->appendSecondsAt(last, plot.lastStepRun());
    times = fmt::format(", {} to {} s", first, last);
  }
  throw UsageError(
      fmt::format("--plot-range {}: none of the run's steps is in it (it ran steps {} to {}{}); "
                  "no plot was written",
                  view.plotRange.value_or(""), plot.firstStepRun(), plot.lastStepRun(), times));
}

}  // namespace tarvik::sim
