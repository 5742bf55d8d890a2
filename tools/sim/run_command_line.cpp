// The tarvik-sim command line: options read and checked, every input read, then the outputs
// opened and the run streamed to them.
#include "run_command_line.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "array_json.h"
#include "coverage_report.h"
#include "csv_recorder.h"
#include "number_text.h"
#include "output_paths.h"
#include "plot_summary.h"
#include "run_bounds.h"
#include "simulation.h"
#include "simulator/loaded_library.h"
#include "svg_plot.h"
#include "sweep.h"
#include "sweep_options.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace fs = std::filesystem;

namespace {

// A path as given, or a model name looked up beside this program's lib/ folder and in lib/.
fs::path resolveLibrary(const std::string& given, const std::string& program) {
  if (given.find('/') != std::string::npos || given.ends_with(".so")) {
    // Without a folder, dlopen would search the system's library path rather than this folder.
    return given.find('/') == std::string::npos ? fs::path(".") / given : fs::path(given);
  }
  const std::string file = given.ends_with("_sfun") ? given + ".so" : given + "_sfun.so";
  std::error_code ignored;
  const fs::path self = fs::canonical("/proc/self/exe", ignored);
  for (const fs::path& dir :
       {self.parent_path().parent_path() / "lib", fs::path(program).parent_path() / ".." / "lib", fs::path("lib")}) {
    if (fs::exists(dir / file, ignored)) return dir / file;
  }
  throw UsageError(
      fmt::format("no block library {} for the model '{}' (looked in the build's lib/ folder)", file, given));
}

std::string modelOf(const fs::path& library) {
  std::string name = library.stem().string();
  if (name.ends_with("_sfun")) name.resize(name.size() - 5);
  return name;
}

std::vector<chart::Array::Ptr> commandArguments(const std::vector<std::string>& words) {
  std::vector<chart::Array::Ptr> arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto number = i == 0 ? std::nullopt : parseNumber(words[i]);
    arguments.push_back(number ? chart::Array::doubleScalar(*number) : chart::Array::string(words[i]));
  }
  return arguments;
}

std::int64_t stepCount(const std::string& text) {
  const auto count = parseWholeNumber(text, kMostSteps);
  if (!count) {
    throw UsageError(fmt::format("--steps '{}': expected a number of steps written in decimal digits, from 0 to {}",
                                 text, kMostSteps));
  }
  return *count;
}

SaveRequest saveRequest(const std::string& text) {
  const std::size_t colon = text.find(':');
  const auto step = colon == std::string::npos ? std::nullopt : parseWholeNumber(text.substr(0, colon), kMostSteps);
  if (!step || colon + 1 >= text.size()) {
    throw UsageError(
        fmt::format("--save {}: expected STEP:FILE, STEP written in decimal digits from 0 to {}", text, kMostSteps));
  }
  return {*step, text.substr(colon + 1)};
}

std::optional<int> chartNumber(const std::string& text) {
  if (text == "all") return std::nullopt;
  const auto number = parseWholeNumber(text, kMostCharts);
  if (!number || *number < 1) {
    throw UsageError(fmt::format("--chart {}: expected a chart number from 1 to {}, or 'all'", text, kMostCharts));
  }
  return static_cast<int>(*number);
}

struct CommandLine {
  std::string library;
  std::string chart = "1";
  std::optional<std::string> steps;
  std::optional<std::string> save;
  std::optional<std::string> output;
  std::optional<std::string> plot;
  std::vector<std::string> command;
  std::vector<std::string> inputs;
  SweepCommandLine sweep;
  RunOptions options;
};

std::vector<NamedPath> inputsOf(const fs::path& library, const RunOptions& options) {
  std::vector<NamedPath> inputs{{"the block library", library}};
  if (options.input) inputs.push_back({"--in", *options.input});
  if (options.restore) inputs.push_back({"--restore", *options.restore});
  return inputs;
}

std::vector<NamedPath> outputsOf(const CommandLine& line) {
  std::vector<NamedPath> outputs;
  if (line.output) outputs.push_back({"--out", *line.output});
  if (line.plot) outputs.push_back({"--plot", *line.plot});
  if (line.options.save) outputs.push_back({"--save", line.options.save->file});
  return outputs;
}

// The rows go to the CSV as they are stepped; the plot keeps its bounded summary and is drawn once
// the run has ended.
void runToOutputs(Simulation& simulation, const CommandLine& line, std::ostream& csv, std::ostream& report) {
  CsvRecorder rows(csv);
  PlotSummary plot;
  std::vector<RunRecorder*> recorders{&rows};
  if (line.plot) recorders.push_back(&plot);
  simulation.run(recorders);
  if (line.options.coverage) writeCoverageReport(simulation.records(), report);
  if (!line.plot) return;
  std::ofstream picture(*line.plot);
  writeSvgPlot(plot, fmt::format("{} chart {}", line.options.model, line.chart), picture);
  picture.close();
  if (!picture) throw UsageError(fmt::format("--plot {}: the picture could not be written", *line.plot));
}

int run(CommandLine& line, const std::string& program, std::ostream& out, std::ostream& err) {
  const fs::path path = resolveLibrary(line.library, program);
  RunOptions& options = line.options;
  options.model = modelOf(path);
  if (!line.inputs.empty() && !line.sweep.parameters) options.input = line.inputs.front();
  if (!line.command.empty()) {
    LoadedLibrary library(path, err);
    library.host().showWarningsOn(&err);
    const auto answer = library.command(commandArguments(line.command));
    out << arrayToJson(answer.get()).dump() << '\n';
    return kSucceeded;
  }
  options.chart = chartNumber(line.chart);
  if (line.steps) options.steps = stepCount(*line.steps);
  if (line.save) options.save = saveRequest(*line.save);
  if (line.sweep.parameters) return runSweep(sweepOptions(line.sweep, line.inputs), path, options, err);
  const auto inputs = inputsOf(path, options);
  const auto outputs = outputsOf(line);
  checkOutputs(inputs, outputs);

  LoadedLibrary library(path, err);
  library.host().showWarningsOn(&err);
  CoverageObserver observer;
  library.host().attachObserver(&observer);
  Simulation simulation(library, observer, options);

  // Every input has been read: only now is an output opened.
  std::ofstream file;
  if (line.output) {
    file.open(*line.output);
    if (!file) throw UsageError(fmt::format("--out {}: cannot write the output", *line.output));
  }
  std::ostream& csv = line.output ? static_cast<std::ostream&>(file) : out;
  runToOutputs(simulation, line, csv, out);
  if (line.output) {
    file.close();
    if (!file) throw UsageError(fmt::format("--out {}: the output could not be written", *line.output));
  }
  return kSucceeded;
}

}  // namespace

int runCommandLine(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  CLI::App app{"Runs the chart blocks of a block library without the block-diagram simulator."};
  CommandLine line;
  RunOptions& options = line.options;
  app.add_option("LIB", line.library, "block library path, or its model name")->required()->type_name("LIB");
  app.add_option("--chart", line.chart,
                 fmt::format("chart number (1 to {}), or 'all' for every chart as blocks of one diagram", kMostCharts))
      ->type_name("N|all");
  app.add_option("--param", options.parameters, "a dialog parameter by its chart name (a number or [1 2])")
      ->type_name("NAME=VALUE");
  app.add_option("--in", line.inputs, "input CSV: a header of input names, one row per step (a --sweep takes several)")
      ->type_name("FILE");
  app.add_option("--out", line.output, "output CSV (default: standard output)")->type_name("FILE");
  app.add_option(
         "--steps", line.steps,
         fmt::format("number of steps to run, in decimal digits, 0 to {} (default: the rows of --in)", kMostSteps))
      ->type_name("N");
  app.add_flag("--states", options.states, "add one 0/1 column per state");
  app.add_flag("--coverage", options.coverage, "print the states, transitions and guard outcomes covered");
  app.add_option("--save", line.save, "write the saved state after step STEP (0: before the first)")
      ->type_name("STEP:FILE");
  app.add_option("--restore", options.restore, "start from a saved state written by --save")->type_name("FILE");
  app.add_option("--wire", options.wires, "feed output N.name to input M.name within the step")->type_name("SRC=DST");
  app.add_option("--plot", line.plot, "draw the run's outputs (and, with --states, its states) over the steps")
      ->type_name("FILE.svg");
  app.add_option("--command", line.command, "send a text command and print its answer")
      ->expected(1, -1)
      ->type_name("WORD [ARG]...");
  addSweepOptions(app, line.sweep);

  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const std::string program = args.empty() ? std::string("tarvik-sim") : args.front();
  if (argv.empty()) argv.push_back(program.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? kSucceeded : kBadUsage;
  }

  try {
    checkSweepMode(app, line.sweep, line.inputs.size());
    return run(line, program, out, err);
  } catch (const UsageError& e) {
    err << "tarvik-sim: " << e.what() << '\n';
    return kBadUsage;
  } catch (const LoadError& e) {
    err << "tarvik-sim: " << e.what() << '\n';
    return kBadUsage;
  } catch (const LibraryError& e) {
    err << "tarvik-sim: the library raised an error:\n" << e.what() << '\n';
    return kLibraryFailed;
  }
}

}  // namespace tarvik::sim
