// How fast the virtual board runs an image: one virtual hour with the wake push-button SW1 held
// (for most images: the serial link saturated) and one with it released (the processor mostly
// idle), reported as virtual seconds per wall second. `--virtual-time=DURATION` runs another
// length instead, such as the ten seconds of the quick run CI makes of every benchmark.
#include <benchmark/benchmark.h>

#include "bench_options.h"
#include "bench_run.h"
#include "runner/host_image_entry.h"
#include "runner/image_variables.h"

int tarvik_image_main(void);

namespace {

tarvik::board::Nanoseconds virtualTime = 3600 * tarvik::board::kSecond;

void runOneVirtualHour(benchmark::State& state, bool sw1Held) {
  tarvik::runner::RunOptions options;
  options.runFor = virtualTime;
  if (sw1Held) {
    options.settings.emplace_back("SW1=0");
  }
  tarvik::runner::HostImageEntry image(tarvik_image_main, tarvik::board::imageVariables());
  tarvik::bench::runImageForBenchmark(state, options, image);
}

BENCHMARK_CAPTURE(runOneVirtualHour, sw1_held, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(runOneVirtualHour, sw1_released, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto options = tarvik::bench::readBenchOptions(argc, argv, {}, false);
  if (!options) {
    return 2;
  }
  virtualTime = options->virtualTime;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
