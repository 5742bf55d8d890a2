// The sweep's part of the tarvik-sim command line: --sweep PARAMS.csv, --summary, -j and --shard,
// read and checked, and the options of a single run refused with them (and theirs without --sweep).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarvik::sim {

struct SweepCommandLine {
  std::optional<std::string> parameters;  // --sweep
  std::optional<std::string> summary;
  std::optional<std::string> jobs;
  std::optional<std::string> shard;
};

// A sweep's share of its jobs: those whose number leaves `index` when divided by `count`.
struct Shard {
  std::int64_t index = 0;
  std::int64_t count = 1;
};

struct SweepOptions {
  std::filesystem::path parameters;
  std::vector<std::filesystem::path> inputs;
  std::filesystem::path summary;
  int width = 1;  // runs at a time
  Shard shard;
};

inline constexpr int kMostRunsAtATime = 1024;
inline constexpr std::int64_t kMostShards = 1'000'000;

void addSweepOptions(CLI::App& app, SweepCommandLine& line);

// After parsing: throws UsageError for an option that belongs to the other mode, or for several
// --in files without --sweep.
void checkSweepMode(const CLI::App& app, const SweepCommandLine& line, std::size_t inputCount);

// Throws UsageError naming the option whose value is wrong, or the one missing.
SweepOptions sweepOptions(const SweepCommandLine& line, const std::vector<std::string>& inputs);

}  // namespace tarvik::sim
