// How fast the virtual board runs an image: one virtual hour with the wake push-button SW1 held
// (for most images: the serial link saturated) and one with it released (the processor mostly
// idle), reported as virtual seconds per wall second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "runner/image_variables.h"
#include "runner/run.h"

int tarvik_image_main(void);

namespace {

using tarvik::board::kSecond;

constexpr double kVirtualSeconds = 3600.0;

void runOneVirtualHour(benchmark::State& state, bool sw1Held) {
  tarvik::runner::RunOptions options;
  options.runFor = static_cast<tarvik::board::Nanoseconds>(kVirtualSeconds) * kSecond;
  if (sw1Held) {
    options.settings.emplace_back("SW1=0");
  }
  const tarvik::runner::ImageEntry image{tarvik_image_main, tarvik::board::imageVariables()};
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    if (tarvik::runner::runImage(options, image, out, err) != tarvik::runner::kPassed) {
      const std::string message = err.str();
      state.SkipWithError(message.c_str());
      return;
    }
  }
  state.counters["virtual_s_per_wall_s"] =
      benchmark::Counter(kVirtualSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(runOneVirtualHour, sw1_held, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(runOneVirtualHour, sw1_released, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
