// Reading the sweep's options.
#include "sweep_options.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <string_view>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "run_bounds.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

// Each entry names an option refused alongside --sweep and the reason that follows its name in the
// error message; both views point into the string literals of kSingleRunOnly.
struct Refused {
  std::string_view option;
  std::string_view why;
};

// What a single run writes or starts from has no meaning for many runs at once.
constexpr std::array kSingleRunOnly{
    Refused{"--out", "a sweep writes one row per run to --summary, not the runs' steps"},
    Refused{"--plot", "a sweep writes one row per run to --summary, not the runs' steps"},
    Refused{"--states", "the summary has every state's first entry and entries already"},
    Refused{"--coverage", "the summary has every state's first entry and entries already"},
    Refused{"--echo", "a sweep shows no run's echo lines, and counts its warnings in the summary"},
    Refused{"--save", "a sweep keeps no run's state"},
    Refused{"--restore", "every run of a sweep starts from the blocks' initial state"},
    Refused{"--param", "a sweep takes its parameters from the columns of its PARAMS.csv"},
    Refused{"--command", "a text command is sent on its own, not in a sweep"},
};

// Options that checkSweepMode refuses when --sweep is absent, checked in this order, so only the
// first one given is named.
constexpr std::array kSweepOnly{std::string_view("--summary"), std::string_view("-j"), std::string_view("--shard")};

// The cores this process may run on (a batch scheduler may give it fewer than the machine has).
int coresAvailable() {
  // pid 0 asks for the calling process's affinity mask; if that call fails the sweep falls back to
  // one run at a time. The clamp keeps the default inside the range -j itself accepts, so a
  // 2048-core mask gives 1024.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return std::clamp(count, 1, kMostRunsAtATime);
}

// Zero and text that does not parse as a whole number both get the same message, which states the
// whole accepted range 1 to kMostRunsAtATime; the tests show 1025 refused with it too.
int runsAtATime(const std::string& text) {
  const auto width = parseWholeNumber(text, kMostRunsAtATime);
  if (!width || *width < 1) {
    throw UsageError(fmt::format("-j {}: expected the number of runs at a time, from 1 to {}", text, kMostRunsAtATime));
  }
  return static_cast<int>(*width);
}

// Text without a slash leaves both parts empty, so "1" gets the I/N message; "0/0" fails the count
// check; "3/3" and "5/3" parse but fail the index check below.
Shard shardOf(const std::string& text) {
  const std::size_t slash = text.find('/');
  const auto index = slash == std::string::npos ? std::nullopt : parseWholeNumber(text.substr(0, slash), kMostShards);
  const auto count = slash == std::string::npos ? std::nullopt : parseWholeNumber(text.substr(slash + 1), kMostShards);
  if (!index || !count || *count < 1) {
    throw UsageError(
        fmt::format("--shard {}: expected I/N, this shard's number I from 0 and the number of shards N from 1 to {},"
                    " in decimal digits",
                    text, kMostShards));
  }
  // This runs after the count check has ensured *count >= 1, so the highest number shown is at
  // least 0; "3/3" gives "from 0 to 2".
  if (*index >= *count) {
    throw UsageError(fmt::format("--shard {}: shards are numbered from 0 to {}", text, *count - 1));
  }
  return {*index, *count};
}

}  // namespace

// All four values are kept as unparsed text; -j and --shard are turned into numbers only in
// sweepOptions, which throws the messages above.
void addSweepOptions(CLI::App& app, SweepCommandLine& line) {
  app.add_option("--sweep", line.parameters,
                 "run every parameter set (one per row, a header of parameter names) on every --in file")
      ->type_name("PARAMS.csv");
  app.add_option("--summary", line.summary, "the sweep's summary, one row per run")->type_name("OUT.csv");
  app.add_option("-j", line.jobs,
                 fmt::format("runs of a sweep at a time, 1 to {} (default: the cores available)", kMostRunsAtATime))
      ->type_name("N");
  app.add_option("--shard", line.shard, "run only the sweep's jobs whose number leaves I when divided by N")
      ->type_name("I/N");
}

// app.count gives how many times an option was given, so one use is enough to refuse it. With
// --sweep, the first refused option in kSingleRunOnly order is the one reported; without it,
// sweep-only options are checked before the count of --in files.
void checkSweepMode(const CLI::App& app, const SweepCommandLine& line, std::size_t inputCount) {
  if (line.parameters) {
    for (const Refused& refused : kSingleRunOnly) {
      if (app.count(std::string(refused.option)) > 0) {
        throw UsageError(fmt::format("{} cannot be given with --sweep: {}", refused.option, refused.why));
      }
    }
    return;
  }
  for (std::string_view option : kSweepOnly) {
    if (app.count(std::string(option)) > 0)
      throw UsageError(fmt::format("{} belongs to a --sweep, and none is given", option));
  }
  if (inputCount > 1) {
    throw UsageError(
        fmt::format("--in names {} files: a run reads one input file (a --sweep runs on several)", inputCount));
  }
}

// Dereferences line.parameters unconditionally, so it must be called only when --sweep was given.
// A missing --in is reported before a missing --summary. Without -j the width is the available
// core count, and without --shard the default Shard 0/1 keeps every job.
SweepOptions sweepOptions(const SweepCommandLine& line, const std::vector<std::string>& inputs) {
  SweepOptions options;
  options.parameters = *line.parameters;
  if (inputs.empty()) throw UsageError("--sweep needs at least one --in FILE to run its parameter sets on");
  options.inputs.assign(inputs.begin(), inputs.end());
  if (!line.summary) throw UsageError("--sweep needs --summary FILE, where its rows go");
  options.summary = *line.summary;
  options.width = line.jobs ? runsAtATime(*line.jobs) : coresAvailable();
  if (line.shard) options.shard = shardOf(*line.shard);
  return options;
}

}  // namespace tarvik::sim
