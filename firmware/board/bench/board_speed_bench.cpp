// How fast tarvik-board runs each image built for the board: one virtual hour of every image's ELF
// on the emulated Cortex-M3, with the wake push-button SW1 held and with it released, reported as
// virtual seconds per wall second (1 is real time). The ELF files come from the cortex-m3 preset's
// bin folder, which must be built first; a missing one stops the benchmark before anything runs.
//   --virtual-time=DURATION   another length of run (the quick CI run uses a short one)
//   --elf-dir=DIR             the ELF files from DIR instead of the configured folder
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_options.h"
#include "bench_run.h"
#include "emulated_image_entry.h"

namespace {

using tarvik::board::isa::EmulatedImageEntry;

// Every image the build knows, separated by commas.
constexpr std::string_view kImages = TARVIK_BOARD_BENCH_IMAGES;

std::vector<std::string> imageNames() {
  std::vector<std::string> names;
  std::string_view rest = kImages;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    names.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return names;
}

struct SwitchState {
  std::string_view name;
  std::string setting;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto options = tarvik::bench::readBenchOptions(argc, argv, {}, true);
  if (!options) {
    return 2;
  }
  const std::filesystem::path elfDir = options->elfDir.value_or(TARVIK_TARGET_BIN_DIR);

  // Every ELF is looked for before anything runs, so that a missing one is never a silent gap.
  std::vector<std::string> missing;
  for (const std::string& name : imageNames()) {
    if (!std::filesystem::is_regular_file(elfDir / (name + ".elf"))) {
      missing.push_back(name + ".elf");
    }
  }
  if (!missing.empty()) {
    fmt::print(stderr,
               "{}: {} of the images' ELF files missing in {}: {}\n"
               "Build them first: cmake --preset cortex-m3 && cmake --build --preset cortex-m3\n",
               argv[0], missing.size(), elfDir.string(), fmt::join(missing, ", "));
    return 1;
  }

  const std::vector<SwitchState> states = {{"sw1_held", "SW1=0"}, {"sw1_released", "SW1=1"}};
  for (const std::string& name : imageNames()) {
    std::shared_ptr<EmulatedImageEntry> image;
    try {
      image = std::make_shared<EmulatedImageEntry>(elfDir / (name + ".elf"));
    } catch (const std::exception& error) {
      fmt::print(stderr, "{}: {}\n", argv[0], error.what());
      return 1;
    }
    for (const SwitchState& sw1 : states) {
      const std::string benchmarkName = fmt::format("{}/{}", name, sw1.name);
      benchmark::RegisterBenchmark(
          benchmarkName.c_str(),
          [image, length = options->virtualTime, setting = sw1.setting](benchmark::State& state) {
            tarvik::runner::RunOptions run;
            run.runFor = length;
            run.settings.push_back(setting);
            tarvik::bench::runImageForBenchmark(state, run, *image);
          })
          ->Unit(benchmark::kSecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
