// A parameter sweep: every parameter set of PARAMS.csv on every input file, each run in fresh
// blocks in a process of its own, a given number at a time, summed up in one CSV row per run.
// Job J is parameter set J / F on input file J % F (F input files, both counted from 0); a shard
// runs only its share of the jobs, and only shard 0 writes the header, so that the shards'
// summaries concatenate into the whole sweep's.
#pragma once

#include <filesystem>
#include <ostream>

#include "simulation.h"
#include "sweep_options.h"

namespace tarvik::sim {

// `base` holds what every run shares (model, chart, wires, steps). The parameter sets, and each
// input file's header and first row, are read and checked before the summary is opened; throws
// UsageError for bad usage or input, LibraryError when the library refuses what every run shares.
// A run's own error (a refused parameter value, a bad row of its input further on) fills its row's
// error column, and the sweep goes on. Returns the exit status.
int runSweep(const SweepOptions& sweep, const std::filesystem::path& library, const RunOptions& base,
             std::ostream& err);

}  // namespace tarvik::sim
