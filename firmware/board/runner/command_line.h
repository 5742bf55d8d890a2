// The command line every image executable takes:
//   IMAGE [--scenario FILE] [--for DURATION] [--set NAME=VALUE]... [--serial-out FILE]
//         [--vcd FILE] [--trace] [--lcd-picture FILE] [--jitter SEED]
//         [--realtime [FACTOR]] [--pty PATH] [--view]
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "run_options.h"

namespace tarvik::runner {

// A --jitter seed: every 64-bit value, written in decimal, and nothing else.
std::variant<std::uint64_t, std::string> parseSeed(std::string_view text);

// A --realtime factor: a decimal number from kSlowestRealtime to kFastestRealtime.
std::variant<double, std::string> parseRealtimeFactor(std::string_view text);

// A program that takes the image runners' options, as its --help presents it: one description, and
// the flags it takes besides the runners' own.
struct ProgramHelp {
  std::string usage;                                          // how the command starts: "tarvik-board ELF"
  std::string description;                                    // one sentence, the program's own
  std::vector<std::pair<std::string, std::string>> ownFlags;  // name, meaning
  struct Option {
    std::string name;      // "--gdb"
    std::string argument;  // what follows it: "PORT"
    std::string meaning;
  };
  std::vector<Option> ownOptions;  // its own options that take a value
};

// The --help text of such a program: its description, its usage, the runners' options and its own.
std::string helpText(const ProgramHelp& program);

// The options, or the exit status to leave with at once (help printed, or bad usage explained
// on `err`).
std::variant<RunOptions, int> parseCommandLine(std::string_view program, int argc, const char* const* argv,
                                               std::ostream& out, std::ostream& err);

}  // namespace tarvik::runner
