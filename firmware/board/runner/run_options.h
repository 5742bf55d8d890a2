// What one run of an image is asked to do, as the command line gives it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/virtual_time.h"

namespace tarvik::runner {

// How long a run lasts with neither a scenario nor --for.
inline constexpr board::Nanoseconds kDefaultRunLength = 10 * board::kSecond;

// What the trace shows besides the board's outside (--trace=LEVELS, the levels combined).
struct TraceLevels {
  bool interrupts = false;  // irq: each request raised or cleared, each handler's entry and return
  bool steps = false;       // steps: each scenario step as it runs
  bool calls = false;       // calls: each component call, its arguments and its result
  bool functions = false;   // functions: each function entry and return (tarvik-board only)

  bool operator==(const TraceLevels&) const = default;
};

struct RunOptions {
  std::optional<std::filesystem::path> scenario;
  std::optional<board::Nanoseconds> runFor;
  std::vector<std::string> settings;  // NAME=VALUE, as given to --set
  std::optional<std::filesystem::path> serialOut;
  std::optional<std::filesystem::path> vcd;
  bool trace = false;
  TraceLevels traceLevels;
  std::optional<std::filesystem::path> lcdPicture;
  std::optional<std::uint64_t> jitterSeed;
  // Live runs: virtual time paced at this many times real time (given by --realtime, or 1 when
  // --pty or --view asks for a live run), the UART on a pseudo-terminal behind a link, the view.
  std::optional<double> realtime;
  std::optional<std::filesystem::path> pty;
  bool view = false;
};

// The factors --realtime takes: slower than a thousandth of real time nothing seems to happen,
// and faster than a million times the host cannot pace anything.
inline constexpr double kSlowestRealtime = 0.001;
inline constexpr double kFastestRealtime = 1e6;

// A file the run writes, with the option that named it.
struct OutputFile {
  std::string_view option;
  const std::optional<std::filesystem::path>& path;
};

inline std::array<OutputFile, 3> outputFiles(const RunOptions& options) {
  return {{{"--serial-out", options.serialOut}, {"--vcd", options.vcd}, {"--lcd-picture", options.lcdPicture}}};
}

// The process's exit status.
enum ExitStatus : int {
  kPassed = 0,    // the run ended and every expectation held
  kFailed = 1,    // an expectation failed or a wait timed out
  kBadUsage = 2,  // bad command line, or a scenario that does not parse
};

}  // namespace tarvik::runner
