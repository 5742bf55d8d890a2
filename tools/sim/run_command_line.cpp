// The tarvik-sim command line: options read and checked, every input read, then the outputs
// opened and the run streamed to them.
#include "run_command_line.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "array_json.h"
#include "coverage_report.h"
#include "csv_recorder.h"
#include "csv_separator.h"
#include "describe_command.h"
#include "echo_output.h"
#include "integer_cast.h"
#include "number_text.h"
#include "output_paths.h"
#include "plot_summary.h"
#include "run_bounds.h"
#include "run_view_options.h"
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
  // A slash or a .so suffix means the argument is a path. So "m.so" becomes "./m.so", while "m" is
  // treated as a model name.
  if (given.find('/') != std::string::npos || given.ends_with(".so")) {
    // Without a folder, dlopen would search the system's library path rather than this folder.
    return given.find('/') == std::string::npos ? fs::path(".") / given : fs::path(given);
  }
  // "foo" and "foo_sfun" both become the file "foo_sfun.so".
  const std::string file = given.ends_with("_sfun") ? given + ".so" : given + "_sfun.so";
  std::error_code ignored;
  // Errors are ignored here. If /proc/self/exe cannot be resolved, self is an empty path, and the
  // first candidate folder becomes the relative "lib".
  const fs::path self = fs::canonical("/proc/self/exe", ignored);
  // The folders are tried in order: lib/ beside the running program's bin/ folder, lib/ beside the
  // given program path's folder, then lib/ under the current folder. The first folder holding the
  // file wins.
  for (const fs::path& dir :
       {self.parent_path().parent_path() / "lib", fs::path(program).parent_path() / ".." / "lib", fs::path("lib")}) {
    if (fs::exists(dir / file, ignored)) return dir / file;
  }
  throw UsageError(
      fmt::format("no block library {} for the model '{}' (looked in the build's lib/ folder)", file, given));
}

// The model name is the file's stem without "_sfun", so "lib/foo_sfun.so" gives "foo".
std::string modelOf(const fs::path& library) {
  std::string name = library.stem().string();
  if (name.ends_with("_sfun")) name.resize(name.size() - 5);
  return name;
}

// The first word is always kept as text, since it is the command's name. Each later word that
// parseNumber reads becomes a double scalar, and the rest stay strings. For example, "set 3 x"
// gives "set", 3.0 and "x".
std::vector<chart::Array::Ptr> commandArguments(const std::vector<std::string>& words) {
  std::vector<chart::Array::Ptr> arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto number = i == 0 ? std::nullopt : parseNumber(words[i]);
    arguments.push_back(number ? chart::Array::doubleScalar(*number) : chart::Array::string(words[i]));
  }
  return arguments;
}

// An empty --steps value is refused here like any other non-digit text.
std::int64_t stepCount(const std::string& text) {
  const auto count = parseWholeNumber(text, kMostSteps);
  if (!count) {
    throw UsageError(fmt::format("--steps '{}': expected a number of steps written in decimal digits, from 0 to {}",
                                 text, kMostSteps));
  }
  return *count;
}

// The text is split at the first colon, so FILE may itself contain colons. Text with no colon, a
// bad step, or nothing after the colon (as in "5:") is refused. "0:a.mat" saves before the first
// step.
SaveRequest saveRequest(const std::string& text) {
  const std::size_t colon = text.find(':');
  const auto step = colon == std::string::npos ? std::nullopt : parseWholeNumber(text.substr(0, colon), kMostSteps);
  if (!step || colon + 1 >= text.size()) {
    throw UsageError(
        fmt::format("--save {}: expected STEP:FILE, STEP written in decimal digits from 0 to {}", text, kMostSteps));
  }
  return {*step, text.substr(colon + 1)};
}

// "all" gives no number, meaning every chart. "0" passes parseWholeNumber but is refused by the
// check for less than 1.
std::optional<int> chartNumber(const std::string& text) {
  if (text == "all") return std::nullopt;
  const auto number = parseWholeNumber(text, kMostCharts);
  if (!number || *number < 1) {
    throw UsageError(fmt::format("--chart {}: expected a chart number from 1 to {}, or 'all'", text, kMostCharts));
  }
  return static_cast<int>(*number);
}

// Option values are kept as raw text and converted only in run(). So a --command call never checks
// --steps, --save, --separator or --cast, and a --describe call never checks the last three
// either.
struct CommandLine {
  std::string library;
  std::string chart = "1";
  std::optional<std::string> steps;
  std::optional<std::string> save;
  std::optional<std::string> output;
  std::optional<std::string> plot;
  std::optional<std::string> coverage;  // empty for the flag alone: the report on standard output
  std::optional<std::string> echo;
  bool quiet = false;
  std::optional<std::string> separator;
  std::optional<std::string> cast;
  std::vector<std::string> command;
  std::vector<std::string> inputs;
  std::optional<std::string> describe;
  std::optional<DescriptionForm> describeForm;
  SweepCommandLine sweep;
  RunViewCommandLine view;
  RunOptions options;
};

// The block library is always an input. Together with --in and --restore it is handed to
// checkOutputs alongside the outputs.
std::vector<NamedPath> inputsOf(const fs::path& library, const RunOptions& options) {
  std::vector<NamedPath> inputs{{"the block library", library}};
  if (options.input) inputs.push_back({"--in", *options.input});
  if (options.restore) inputs.push_back({"--restore", *options.restore});
  return inputs;
}

// --coverage counts as an output only when it names a file; the flag alone writes to standard
// output.
std::vector<NamedPath> outputsOf(const CommandLine& line) {
  std::vector<NamedPath> outputs;
  if (line.output) outputs.push_back({"--out", *line.output});
  if (line.plot) outputs.push_back({"--plot", *line.plot});
  if (line.options.save) outputs.push_back({"--save", line.options.save->file});
  if (line.coverage && !line.coverage->empty()) outputs.push_back({"--coverage", *line.coverage});
  if (line.echo) outputs.push_back({"--echo", *line.echo});
  return outputs;
}

std::optional<fs::path> coverageFile(const CommandLine& line) {
  if (!line.coverage || line.coverage->empty()) return std::nullopt;
  return fs::path(*line.coverage);
}

// Standard output carries the CSV alone when the CSV goes there, so that what reads it (pandas, a
// spreadsheet) reads the run and nothing else.
void checkOutputRouting(const CommandLine& line, const std::vector<NamedPath>& outputs, bool toProcessOutput) {
  // This check comes first, so it applies whether or not --out is given.
  if (line.echo && line.quiet) {
    throw UsageError("--echo and --quiet: --quiet drops the echo lines that --echo would write; give one of them");
  }
  // With --out the CSV is not on standard output, so the coverage report and the other outputs may
  // use it.
  if (line.output) return;
  if (line.coverage && line.coverage->empty()) {
    throw UsageError(
        "--coverage without a FILE prints its report on standard output, where the CSV goes without --out: give "
        "--coverage FILE (FILE.json for JSON), or --out FILE for the CSV");
  }
  // The flag is true only when `out` shares std::cout's buffer. With streams of their own, as in
  // tests, nothing here can be the process's standard output.
  if (toProcessOutput) checkNoneIsStandardOutput(outputs);
}

// The count is the number of steps run before the failure. For example, 3 and "out.csv" give "the
// 3 rows before it were written to out.csv".
std::string rowsWrittenBefore(std::int64_t rows, const std::optional<std::string>& output) {
  const std::string where = output ? *output : std::string("standard output");
  if (rows == 0) return fmt::format("only the header was written to {}", where);
  if (rows == 1) return fmt::format("the row before it was written to {}", where);
  return fmt::format("the {} rows before it were written to {}", rows, where);
}

// A run of no step that no --steps asked for is told, so that an input without rows is not taken
// for a run.
std::string noStepNote(const RunOptions& options) {
  // With --restore, the note names the restored state, since its rows start after the step it
  // resumes at.
  if (options.restore) {
    return fmt::format("tarvik-sim: note: {} has no rows after the step where --restore {} resumes: 0 steps were run\n",
                       options.input->string(), options.restore->string());
  }
  return fmt::format("tarvik-sim: note: {} has a header and no rows: 0 steps were run\n", options.input->string());
}

// The rows go to the CSV as they are stepped; the plot keeps its bounded summary and is drawn once
// the run has ended.
void runToOutputs(Simulation& simulation, const CommandLine& line, const RunView& view, PlotSummary* plot,
                  std::ostream& csv, std::ostream& report) {
  // The CSV recorder is always first; the plot summary, when asked for, records the same steps
  // after it.
  CsvRecorder rows(csv, csvLayout(view, simulation));
  std::vector<RunRecorder*> recorders{&rows};
  if (plot) recorders.push_back(plot);
  try {
    simulation.run(recorders);
  } catch (const UsageError& e) {
    throw UsageError(fmt::format("{}; {}", e.what(), rowsWrittenBefore(simulation.stepsRun(), line.output)));
  }
  // The coverage report is written after the run, to a file or to `report` (standard output).
  if (line.options.coverage) writeCoverage(simulation.records(), coverageFile(line), report);
  if (!plot) return;
  // The plot is drawn only after the run, from its bounded summary, once its window is checked to
  // have held steps.
  checkPlotWindowHeldSteps(view, *plot);
  std::ofstream picture(*line.plot);
  writeSvgPlot(*plot, fmt::format("{} chart {}", line.options.model, line.chart), picture, view.stepTime);
  // The file is closed before it is tested, so a failure while flushing the picture is also
  // reported.
  picture.close();
  if (!picture) throw UsageError(fmt::format("--plot {}: the picture could not be written", *line.plot));
}

int run(CommandLine& line, const std::string& program, std::ostream& out, std::ostream& err) {
  // The library path is resolved first, because every branch below needs it or the model name
  // taken from it.
  const fs::path path = resolveLibrary(line.library, program);
  RunOptions& options = line.options;
  options.model = modelOf(path);
  // Without a sweep, the first --in file is the run's input; a sweep takes all of them through
  // sweepOptions.
  if (!line.inputs.empty() && !line.sweep.parameters) options.input = line.inputs.front();
  // --command only loads the library, prints the JSON answer and returns before any run option is
  // read.
  if (!line.command.empty()) {
    LoadedLibrary library(path, err);
    library.host().showWarningsOn(&err);
    const auto answer = library.command(commandArguments(line.command));
    out << arrayToJson(answer.get()).dump() << '\n';
    return kSucceeded;
  }
  // The chart is read before --describe, because a description is of the chart or charts selected
  // here.
  options.chart = chartNumber(line.chart);
  if (line.describeForm) {
    describeLibrary(path, options.model, options.chart, *line.describeForm, out, err);
    return kSucceeded;
  }
  if (line.steps) options.steps = stepCount(*line.steps);
  if (line.save) options.save = saveRequest(*line.save);
  if (line.separator) options.separator = inputSeparator(*line.separator);
  if (line.cast) options.cast = integerCastNamed(*line.cast);
  // --coverage counts as asked for even without a FILE, since an empty value is still present.
  options.coverage = line.coverage.has_value();
  // A sweep returns here, before this function's own output checks and before any file is opened.
  if (line.sweep.parameters) return runSweep(sweepOptions(line.sweep, line.inputs), path, options, err);
  const RunView view = runView(line.view);
  askForColumns(view, line.plot.has_value(), options);
  const auto inputs = inputsOf(path, options);
  const auto outputs = outputsOf(line);
  checkOutputs(inputs, outputs);
  // Whether `out` really is the process's standard output is told by comparing stream buffers.
  checkOutputRouting(line, outputs, out.rdbuf() == std::cout.rdbuf());

  // Echo lines and notes go to err or the --echo file; with --quiet, the echo lines and warnings
  // are dropped.
  EchoOutput echo(err, line.echo ? std::optional<fs::path>(*line.echo) : std::nullopt, line.quiet);
  LoadedLibrary library(path, echo.stream());
  library.host().showWarningsOn(&echo.stream());
  CoverageObserver observer;
  library.host().attachObserver(&observer);
  Simulation simulation(library, observer, options);
  if (!simulation.parameterNote().empty()) echo.notes() << "tarvik-sim: " << simulation.parameterNote() << '\n';

  std::optional<PlotSummary> plot;
  // The plot summary is set up from the simulation before any output is opened.
  if (line.plot) plot.emplace(plotSummary(view, simulation));

  // Every input has been read: only now is an output opened.
  std::ofstream file;
  if (line.output) {
    file.open(*line.output);
    if (!file) throw UsageError(fmt::format("--out {}: cannot write the output", *line.output));
  }
  echo.open();
  // The CSV goes to the --out file when one was given, otherwise to `out`.
  std::ostream& csv = line.output ? static_cast<std::ostream&>(file) : out;
  runToOutputs(simulation, line, view, plot ? &*plot : nullptr, csv, out);
  if (line.output) {
    // The file is closed before it is tested, so that a failed final flush is reported as a failed
    // write.
    file.close();
    if (!file) throw UsageError(fmt::format("--out {}: the output could not be written", *line.output));
  }
  // The note is written only when no --steps was given, so 0 steps came from an input without
  // rows.
  if (!options.steps && simulation.stepsRun() == 0) echo.notes() << noStepNote(options);
  echo.close();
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
  app.add_option("--param", options.parameters,
                 "a dialog parameter by its chart name (a number or [1 2]); every parameter is required, once")
      ->type_name("NAME=VALUE");
  app.add_option("--in", line.inputs, "input CSV: a header of input names, one row per step (a --sweep takes several)")
      ->type_name("FILE");
  app.add_option("--separator", line.separator,
                 "the cell separator of --in: ',', ';' (with decimal commas) or tab (default: the header line's)")
      ->type_name(",|;|tab");
  app.add_option("--cast", line.cast,
                 "convert input values an integer port cannot hold, rather than refuse them: round (halves away "
                 "from 0) or floor makes fractions whole, saturate takes the nearer end of the port's range; "
                 "round,saturate and floor,saturate do both")
      ->type_name("round|floor|saturate");
  app.add_option("--out", line.output, "output CSV (default: standard output)")->type_name("FILE");
  app.add_option(
         "--steps", line.steps,
         fmt::format("number of steps to run, in decimal digits, 0 to {} (default: the rows of --in)", kMostSteps))
      ->type_name("N");
  app.add_flag("--states", options.states, "add one 0/1 column per state");
  app.add_option("--coverage", line.coverage,
                 "write the states, transitions and guard outcomes covered to FILE (JSON for FILE.json); without "
                 "FILE, print them on standard output, which needs --out FILE for the CSV")
      ->expected(0, 1)
      ->type_name("[FILE]");
  app.add_option("--echo", line.echo,
                 "write the charts' echo lines and warnings, and the run's notes, to FILE rather than standard error")
      ->type_name("FILE");
  app.add_flag("--quiet", line.quiet, "drop the charts' echo lines and warnings");
  app.add_option("--save", line.save, "write the saved state after step STEP (0: before the first)")
      ->type_name("STEP:FILE");
  app.add_option("--restore", options.restore, "start from a saved state written by --save")->type_name("FILE");
  app.add_option("--wire", options.wires, "feed output N.name to input M.name within the step")->type_name("SRC=DST");
  app.add_option("--plot", line.plot,
                 "draw the run's inputs and outputs (and, with --states, its states) over the steps")
      ->type_name("FILE.svg");
  addRunViewOptions(app, line.view);
  app.add_option("--command", line.command, "send a text command and print its answer")
      ->expected(1, -1)
      ->type_name("WORD [ARG]...");
  app.add_flag("--describe", line.describe,
               "list each chart's inputs, outputs, parameters, states, transitions and saved cells, and run "
               "nothing (=json for programs)")
      ->type_name("[=json]");
  addSweepOptions(app, line.sweep);

  // The pointers stay valid, because `args` is neither changed nor freed while the options are
  // parsed.
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const std::string program = args.empty() ? std::string("tarvik-sim") : args.front();
  // With no arguments at all, the default program name stands in as argv[0], so the parser always
  // has a program entry.
  if (argv.empty()) argv.push_back(program.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // app.exit returns 0 for --help and similar requests, so those count as success; parse errors
    // are bad usage.
    return app.exit(e, out, err) == 0 ? kSucceeded : kBadUsage;
  }

  try {
    // --describe without --chart describes every chart, whereas a plain run defaults to chart 1.
    if (line.describe) {
      line.describeForm = describeOptions(app, *line.describe);
      // A description covers every chart unless one is named.
      if (app.count("--chart") == 0) line.chart = "all";
    }
    // The sweep and run-view checks need the parsed app, so they run here, before run() loads
    // anything.
    checkSweepMode(app, line.sweep, line.inputs.size());
    checkRunViewOptions(app);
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
