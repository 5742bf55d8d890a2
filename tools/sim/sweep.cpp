// Running a parameter sweep.
#include "sweep.h"

#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "output_paths.h"
#include "parameter_sets.h"
#include "run_command_line.h"
#include "simulator/loaded_library.h"
#include "sweep_job.h"
#include "sweep_summary.h"
#include "sweep_workers.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

void checkPaths(const SweepOptions& sweep, const std::filesystem::path& library) {
  std::vector<NamedPath> inputs{{"the block library", library}, {"--sweep", sweep.parameters}};
  for (const auto& input : sweep.inputs) inputs.push_back({"--in", input});
  const std::vector<NamedPath> outputs{{"--summary", sweep.summary}};
  checkOutputs(inputs, outputs);
}

std::vector<std::int64_t> jobsOfShard(std::int64_t total, const Shard& shard) {
  std::vector<std::int64_t> jobs;
  for (std::int64_t job = shard.index; job < total; job += shard.count) jobs.push_back(job);
  return jobs;
}

// What a worker sends back: a mark for a run stopped by an error, then its summary row.
constexpr char kRunCompleted = '+';
constexpr char kRunStopped = '!';

}  // namespace

int runSweep(const SweepOptions& sweep, const std::filesystem::path& libraryPath, const RunOptions& base,
             std::ostream& err) {
  checkPaths(sweep, libraryPath);
  const ParameterSets sets = readParameterSets(sweep.parameters);

  // Echo lines and warnings of many runs at once would interleave on the terminal; the summary
  // counts each run's warnings instead.
  std::ostream silent(nullptr);
  LoadedLibrary library(libraryPath, silent);
  const RunColumns columns = runColumns(library, base);
  checkParameterNames(
      sets, columns.parameters,
      base.chart ? fmt::format("{} chart {}", base.model, *base.chart) : fmt::format("the charts of {}", base.model));
  // One file at a time, as the driver reads it before its first step.
  for (const auto& input : sweep.inputs) {
    RunOptions options = base;
    options.input = input;
    checkRunInput(library, options);
  }

  // Every input has been checked as far as a run checks it before its first step: only now is the
  // summary opened.
  std::ofstream file(sweep.summary);
  if (!file) throw UsageError(fmt::format("--summary {}: cannot write the summary", sweep.summary.string()));
  const SweepSummary summary(sets.names, columns);
  if (sweep.shard.index == 0) file << summary.header() << std::flush;

  const auto files = static_cast<std::int64_t>(sweep.inputs.size());
  const auto jobs = jobsOfShard(static_cast<std::int64_t>(sets.sets.size()) * files, sweep.shard);
  const auto setOf = [&](std::int64_t job) { return static_cast<std::size_t>(job / files); };
  const auto inputOf = [&](std::int64_t job) { return sweep.inputs[static_cast<std::size_t>(job % files)]; };

  const auto work = [&](std::int64_t job) {
    RunOptions options = base;
    options.parameters = sets.assignments(setOf(job));
    options.input = inputOf(job);
    const JobResult result = runJob(library, options, columns);
    return (result.error ? kRunStopped : kRunCompleted) +
           summary.row(job, sets.sets[setOf(job)], inputOf(job).string(), result);
  };
  std::size_t stopped = 0;
  const auto deliver = [&](std::int64_t job, const WorkerOutcome& outcome) {
    const std::string& text = outcome.text;
    const bool whole = outcome.finished && text.size() > 1 && text.find('\n') == text.size() - 1 &&
                       (text.front() == kRunCompleted || text.front() == kRunStopped);
    if (!whole || text.front() == kRunStopped) ++stopped;
    if (whole) {
      file << std::string_view(text).substr(1);
    } else {
      const std::string why = outcome.finished ? "the run's process sent an incomplete result" : outcome.text;
      file << summary.lostRow(job, sets.sets[setOf(job)], inputOf(job).string(), why);
    }
    file.flush();
    if (!file) throw UsageError(fmt::format("--summary {}: the summary could not be written", sweep.summary.string()));
  };
  try {
    runInWorkers(jobs, sweep.width, work, deliver);
  } catch (const std::system_error& e) {
    throw UsageError(fmt::format("-j {}: {} (a smaller -j may help)", sweep.width, e.what()));
  }
  file.close();
  if (!file) throw UsageError(fmt::format("--summary {}: the summary could not be written", sweep.summary.string()));
  if (stopped > 0) {
    err << fmt::format("tarvik-sim: {} of {} runs stopped with an error, named in the error column of {}\n", stopped,
                       jobs.size(), sweep.summary.string());
  }
  return kSucceeded;
}

}  // namespace tarvik::sim
