// The cost of one leak-detection step through the library's mexFunction (loaded with dlopen, as
// the simulator calls it) against a direct call of the chart's gateway in this process. Both
// blocks measure a steady flow in ModeDetection, the step that a long run spends its time in.
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "hosting/block_library.h"
#include "hosting/chart_block.h"
#include "leak_chart.h"
#include "leak_numbering.h"
#include "simulator/loaded_library.h"
#include "simulator/sim_block.h"

namespace {

using namespace tarvik;

// A limit line and thresholds far above the flow: the window runs on and nothing trips.
const double kTuning[] = {1000, 100, 1e9, 1e9, 1e9};  // dialog order
constexpr double kFlow = 100;
constexpr double kTemps = 1000;

struct ThroughMex {
  std::ostringstream console;
  sim::LoadedLibrary library{std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_complet_IHM_sfun.so", console};
  sim::SimBlock block{library, leak::kModel, 1, 1.0, "tarvik_complet_IHM/Chart"};

  ThroughMex() {
    for (std::size_t i = 0; i < 5; ++i) block.setDialogParameter(i, chart::Array::doubleScalar(kTuning[i]));
    block.bringUp();
    for (std::size_t port = 0; port < 3; ++port) block.setInput(port, port < 2 ? kFlow : kTemps);
    for (int i = 0; i < 3; ++i) block.step();
  }
  void step() { block.step(); }
};

struct Direct {
  std::ostringstream console;
  sim::SimHost host{console};
  chart::BlockLibrary library{leak::kModel, leak::leakLibraryChecksum(), {leak::leakChartDefinition()}};
  std::uint16_t debit = kFlow, precedent = kFlow;
  double temps = kTemps, rearmement = 0;
  std::uint8_t detecte = 0;
  double stable = 0, tempsFuite = 0, switchOn = 0, port0 = 0;
  std::uint16_t volume = 0, sortant = 0;
  chart::Block block;
  chart::ChartBlock* chart = nullptr;

  Direct() {
    using chart::SignalType;
    block.host = &host;
    block.inputs = {{&debit, SignalType::UInt16},
                    {&precedent, SignalType::UInt16},
                    {&temps, SignalType::Double},
                    {&rearmement, SignalType::Double}};
    block.outputs = {{&port0, SignalType::Double},      {&detecte, SignalType::Boolean}, {&stable, SignalType::Double},
                     {&tempsFuite, SignalType::Double}, {&switchOn, SignalType::Double}, {&volume, SignalType::UInt16},
                     {&sortant, SignalType::UInt16}};
    block.reusableOutputs.assign(7, false);
    block.path = "tarvik_complet_IHM/Chart";
    for (double value : kTuning) {
      block.dialogParameters.push_back(chart::Array::doubleScalar(value));
      block.tunableParameters.push_back(true);
    }
    library.dispatch(leak::kModel, 1, "", chart::method::SetWorkWidths, block);
    library.dispatch(leak::kModel, 1, "", chart::method::Start, block);
    chart = chart::ChartBlock::of(block);
    chart->initialise();
    for (int i = 0; i < 3; ++i) chart->gateway();
  }
  ~Direct() {
    chart->terminate();
    delete chart;
  }
  void step() { chart->gateway(); }
};

void BM_LeakStepThroughMexFunction(benchmark::State& state) {
  ThroughMex bench;
  for (auto _ : state) bench.step();
  benchmark::DoNotOptimize(bench.block.output(leak::out::kVolumeCourant));
}
BENCHMARK(BM_LeakStepThroughMexFunction);

void BM_LeakStepDirect(benchmark::State& state) {
  Direct bench;
  for (auto _ : state) bench.step();
  benchmark::DoNotOptimize(bench.volume);
}
BENCHMARK(BM_LeakStepDirect);

// Both paths timed in the same run, in alternating batches, so that the ratio compares like with
// like on this machine at this moment.
void BM_LeakStepMexOverDirect(benchmark::State& state) {
  constexpr int kBatch = 1000;
  ThroughMex mex;
  Direct direct;
  using Clock = std::chrono::steady_clock;
  Clock::duration mexTime{}, directTime{};
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) mex.step();
    mexTime += Clock::now() - start;
    start = Clock::now();
    for (int i = 0; i < kBatch; ++i) direct.step();
    directTime += Clock::now() - start;
  }
  const double steps = static_cast<double>(state.iterations()) * kBatch;
  const double mexNs = std::chrono::duration<double, std::nano>(mexTime).count() / steps;
  const double directNs = std::chrono::duration<double, std::nano>(directTime).count() / steps;
  state.counters["mex_ns_per_step"] = mexNs;
  state.counters["direct_ns_per_step"] = directNs;
  state.counters["mex_over_direct"] = mexNs / directNs;
}
BENCHMARK(BM_LeakStepMexOverDirect);

}  // namespace

BENCHMARK_MAIN();
