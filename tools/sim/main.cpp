// tarvik-sim: loads a chart block library and drives its blocks from an input file, or sends it
// one text command. Exit status: 0 success, 1 the library raised an error, 2 bad usage or input.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "array_json.h"
#include "csv_input.h"
#include "loaded_library.h"
#include "simulation.h"
#include "svg_plot.h"
#include "usage_error.h"

namespace fs = std::filesystem;
using namespace tarvik::sim;

namespace {

// These are the exit statuses: 1 for an error raised by the library, 2 for a bad command line,
// input or load; 0 is success.
constexpr int kLibraryFailed = 1;
constexpr int kBadUsage = 2;

// A path as given, or a model name looked up beside this program's lib/ folder and in lib/.
fs::path resolveLibrary(const std::string& given, const char* argv0) {
  // A slash or a .so ending marks a path, which is returned without checking that it exists.
  if (given.find('/') != std::string::npos || given.ends_with(".so")) return given;
  // "leak" and "leak_sfun" both become "leak_sfun.so".
  const std::string file = given.ends_with("_sfun") ? given + ".so" : given + "_sfun.so";
  std::error_code ignored;
  // If /proc/self/exe cannot be resolved, self is empty and the first folder tried is just lib,
  // relative to the working directory.
  const fs::path self = fs::canonical("/proc/self/exe", ignored);
  // The folders are tried in this order: the executable's ../lib, then argv0's ../lib, then ./lib.
  // The first one holding the file wins.
  for (const fs::path& dir : {self.parent_path().parent_path() / "lib", fs::path(argv0).parent_path() / ".." / "lib", fs::path("lib")}) {
    if (fs::exists(dir / file)) return dir / file;
  }
  throw UsageError(fmt::format("no block library {} for the model '{}' (looked in the build's lib/ folder)", file, given));
}

std::string modelOf(const fs::path& library) {
  std::string name = library.stem().string();
  // Dropping the five characters of "_sfun" leaves the model name, so leak_sfun.so gives "leak".
  if (name.ends_with("_sfun")) name.resize(name.size() - 5);
  return name;
}

std::vector<tarvik::chart::Array::Ptr> commandArguments(const std::vector<std::string>& words) {
  std::vector<tarvik::chart::Array::Ptr> arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The first word is always sent as a string, as the command itself; later words that parse as
    // numbers become double scalars. So "set 3 x" sends "set", 3.0 and "x".
    const auto number = i == 0 ? std::nullopt : parseNumber(words[i]);
    arguments.push_back(number ? tarvik::chart::Array::doubleScalar(*number) : tarvik::chart::Array::string(words[i]));
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs the chart blocks of a block library without the block-diagram simulator."};
  std::string libraryName;
  std::string chartText = "1";
  std::optional<std::string> output;
  std::vector<std::string> command;
  RunOptions options;
  app.add_option("LIB", libraryName, "block library path, or its model name")->required();
  app.add_option("--chart", chartText, "chart number, or 'all' for every chart as blocks of one diagram");
  app.add_option("--param", options.parameters, "NAME=VALUE: a dialog parameter by its chart name (a number or [1 2])");
  app.add_option("--in", options.input, "input CSV: a header of input names, one row per step");
  app.add_option("--out", output, "output CSV (default: standard output)");
  app.add_option("--steps", options.steps, "number of steps to run (default: the rows of --in)");
  app.add_flag("--states", options.states, "add one 0/1 column per state");
  app.add_flag("--coverage", options.coverage, "print the states, transitions and guard outcomes covered");
  app.add_option("--save", options.save, "STEP:FILE: write the saved state after step STEP (0: before the first)");
  app.add_option("--restore", options.restore, "start from a saved state written by --save");
  app.add_option("--wire", options.wires, "SRC=DST: feed output N.name to input M.name within the step");
  std::optional<std::string> plot;
  app.add_option("--plot", plot, "FILE.svg: draw the run's outputs (and, with --states, its states) over the steps");
  app.add_option("--command", command, "WORD [ARG]...: send a text command and print its answer")->expected(1, -1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error. Help gives 0, and any parse failure becomes 2
    // whatever code CLI11 chose.
    const int status = app.exit(e);
    return status == 0 ? 0 : kBadUsage;
  }

  try {
    const fs::path path = resolveLibrary(libraryName, argv[0]);
    options.model = modelOf(path);
    LoadedLibrary library(path, std::cerr);
    library.host().showWarningsOn(&std::cerr);
    // --command answers and returns before any run, so run options such as --in are not used.
    if (!command.empty()) {
      const auto answer = library.command(commandArguments(command));
      std::cout << arrayToJson(answer.get()).dump() << '\n';
      return 0;
    }
    // With "all", options.chart is not set here.
    if (chartText != "all") {
      // The bounds refuse 0, negative numbers and anything beyond int.
      const auto number = parseWholeNumber(chartText, 1, std::numeric_limits<int>::max());
      if (!number) {
        throw UsageError(fmt::format("--chart {}: expected a chart number or 'all'", chartText));
      }
      options.chart = static_cast<int>(*number);
    }
    CoverageObserver observer;
    // The observer is attached before the run so that coverage counts every step.
    library.host().attachObserver(&observer);
    std::ofstream file;
    if (output) {
      // The output is opened before the run, so an unwritable path stops the program before any
      // step.
      file.open(*output);
      if (!file) throw UsageError(fmt::format("{}: cannot write the output", *output));
    }
    std::ostream& csv = output ? static_cast<std::ostream&>(file) : std::cout;
    if (!plot) {
      // Without a plot, rows and the report go straight to their streams as the run writes them.
      runSimulation(library, observer, options, csv, std::cout);
      return 0;
    }
    // The picture is drawn from the very CSV text the run writes.
    std::ofstream picture(*plot);
    if (!picture) throw UsageError(fmt::format("{}: cannot write the plot", *plot));
    // With a plot, the CSV rows and the report are held in memory and written only after the run.
    // A UsageError thrown by the run leaves both unwritten.
    std::ostringstream rows;
    std::ostringstream report;
    try {
      runSimulation(library, observer, options, rows, report);
    } catch (const LibraryError&) {
      csv << rows.str() << std::flush;  // the steps run before the error are kept
      throw;
    }
    csv << rows.str() << std::flush;
    std::cout << report.str() << std::flush;
    // The plot reads back the buffered CSV as an input table, so it shows exactly the columns
    // written.
    std::istringstream text(rows.str());
    writeSvgPlot(readInputTable(text, "the run"), fmt::format("{} chart {}", options.model, chartText), picture);
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "tarvik-sim: " << e.what() << '\n';
    return kBadUsage;
  } catch (const LoadError& e) {
    std::cerr << "tarvik-sim: " << e.what() << '\n';
    return kBadUsage;
  } catch (const LibraryError& e) {
    // A library error exits with 1, and its message starts on a line of its own after the prefix.
    std::cerr << "tarvik-sim: the library raised an error:\n" << e.what() << '\n';
    return kLibraryFailed;
  }
}
