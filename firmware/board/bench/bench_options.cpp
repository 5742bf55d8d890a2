// Reading the speed benchmarks' own options.
#include "bench_options.h"

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "scenario/duration.h"

namespace tarvik::bench {

std::optional<BenchOptions> readBenchOptions(int argc, char** argv, BenchOptions defaults, bool acceptsElfDir) {
  constexpr std::string_view kVirtualTime = "--virtual-time=";
  constexpr std::string_view kElfDir = "--elf-dir=";
  BenchOptions options = std::move(defaults);
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (acceptsElfDir && option.starts_with(kElfDir) && option.size() > kElfDir.size()) {
      options.elfDir = std::filesystem::path(option.substr(kElfDir.size()));
      continue;
    }
    if (!option.starts_with(kVirtualTime)) {
      fmt::print(stderr, "{}: unknown option '{}'\n", argv[0], option);
      return std::nullopt;
    }
    const auto parsed = runner::parseDuration(option.substr(kVirtualTime.size()));
    if (const auto* message = std::get_if<std::string>(&parsed)) {
      fmt::print(stderr, "{}: --virtual-time: {}\n", argv[0], *message);
      return std::nullopt;
    }
    options.virtualTime = std::get<board::Nanoseconds>(parsed);
    if (options.virtualTime == 0) {
      fmt::print(stderr, "{}: --virtual-time: the run must last longer than 0s\n", argv[0]);
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace tarvik::bench
