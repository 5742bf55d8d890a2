// How fast the emulated Cortex-M3 runs code: a loop of integer, memory and software floating-point
// work (testdata/bench_loop.c) from reset to its end, with the time accounting a board does (a
// callback per block). Reported as emulated instructions per second, and as virtual seconds per
// wall second at the board's 24 MHz. The same run with a debugger attached, with nothing set and
// with one breakpoint the loop never reaches, shows what attaching one costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>

#include "elf_image.h"
#include "emulated_cortex_m3.h"

namespace {

using tarvik::board::isa::ElfImage;
using tarvik::board::isa::EmulatedCortexM3;
using tarvik::board::isa::HaltEvent;

constexpr double kProcessorHz = 24e6;

enum class Debugger { None, Attached, WithABreakpointNeverReached };

void prepare(EmulatedCortexM3& core, Debugger debugger) {
  if (debugger == Debugger::None) {
    return;
  }
  core.onHalt([](const HaltEvent&) { throw std::logic_error("the loop halted"); });
  core.setHaltAtReset(false);
  if (debugger == Debugger::WithABreakpointNeverReached) {
    // The handler of an interrupt line nobody raises.
    core.addBreakpoint(core.image().symbol("Irq7_Handler").value().address);
  }
}

void runTheLoop(benchmark::State& state, Debugger debugger) {
  const ElfImage image = ElfImage::load(TARVIK_ISA_BENCH_IMAGE);
  std::uint64_t instructions = 0;
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    EmulatedCortexM3 core(image);
    std::uint64_t charged = 0;
    core.onCycles([&](std::uint64_t spent) { charged += spent; });
    core.onGateWrite([&](std::uint32_t, std::uint32_t, unsigned) { core.stop(); });
    prepare(core, debugger);
    const auto result = core.run();
    if (result.fault) {
      state.SkipWithError(result.fault->describe().c_str());
      return;
    }
    instructions += core.instructions();
    cycles += charged;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(instructions));
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(static_cast<double>(cycles) / kProcessorHz, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(runTheLoop, plain, Debugger::None)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runTheLoop, debugger_attached, Debugger::Attached)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(runTheLoop, breakpoint_never_reached, Debugger::WithABreakpointNeverReached)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
