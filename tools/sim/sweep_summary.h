// The summary a sweep writes: one CSV row per run, `job` first, then the parameter set, the input
// file, the steps run, each state's first entry step and number of entries, the final outputs, the
// library's warnings and the error that stopped the run (empty when none).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sweep_job.h"

namespace tarvik::sim {

class SweepSummary {
 public:
  SweepSummary(std::vector<std::string> parameters, const RunColumns& columns);

  std::string header() const;
  // One line each, ending in a line feed.
  std::string row(std::int64_t job, std::span<const std::string> values, const std::string& input,
                  const JobResult& result) const;
  // A run whose process ended without a result: only what the sweep knew before it ran.
  std::string lostRow(std::int64_t job, std::span<const std::string> values, const std::string& input,
                      const std::string& error) const;

 private:
  std::string start(std::int64_t job, std::span<const std::string> values, const std::string& input) const;

  std::vector<std::string> parameters_;
  std::vector<std::string> states_;
  std::vector<std::string> outputs_;
};

}  // namespace tarvik::sim
