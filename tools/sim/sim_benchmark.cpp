// tarvik-sim's speed on one generated leak input: the driver run in-process from CSV in to CSV out,
// against a bare loop that only reads the same file, parses its numbers and writes as many
// formatted cells as the driver writes (the step and the six outputs per row). Both write to
// /dev/null, and their ratio is measured in one run, in thread CPU time, in alternating passes,
// so that the load of other programs on the machine weighs on neither.
//
//   tarvik_sim_benchmark [--rows=N]   (default 1000000 rows)
#include <stdlib.h>
#include <time.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "run_command_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOutputCells = 7;  // step and the leak chart's six outputs

std::int64_t gRows = 1'000'000;

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The leak input, written once into a folder of the process's own, removed at exit.
class LeakInput {
 public:
  LeakInput() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (fs::path(base && *base ? base : "/tmp") / "tarvik_sim_benchmark_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder from " + pattern);
    folder_ = pattern;
    std::ofstream out(file());
    out << "debit,debitPrecedent,temps,rearmement\n";
    // A steady flow with a short stop every 2000 steps and the arm rearmed at each cycle's end.
    int previous = 0;
    for (std::int64_t row = 1; row <= gRows; ++row) {
      const std::int64_t phase = (row - 1) % 2000;
      const int debit = phase < 3 ? 0 : 100;
      out << debit << ',' << previous << ',' << row - 1 << ',' << (phase >= 1990 ? 1 : 0) << '\n';
      previous = debit;
    }
  }
  ~LeakInput() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path file() const { return folder_ / "leak.csv"; }

 private:
  fs::path folder_;
};

const LeakInput& leakInput() {
  static const LeakInput input;
  return input;
}

// Reads the file in large blocks, parses every cell with std::from_chars and writes kOutputCells
// numbers per row with std::to_chars through a buffer; returns the rows read.
std::int64_t bareLoop(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ofstream out("/dev/null", std::ios::binary);
  std::vector<char> block(1 << 20);
  std::string pending;
  std::string written;
  std::int64_t rows = -1;  // the header is no row
  double cells[4] = {0, 0, 0, 0};
  auto line = [&](std::string_view text) {
    if (++rows == 0) return;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (double& cell : cells) {
      at = std::from_chars(at, end, cell).ptr + 1;
    }
    char number[32];
    written.append(number, std::to_chars(number, number + sizeof number, rows).ptr);
    for (int c = 1; c < kOutputCells; ++c) {
      written += ',';
      written.append(number, std::to_chars(number, number + sizeof number, cells[c % 4]).ptr);
    }
    written += '\n';
    if (written.size() > (1 << 16)) {
      out.write(written.data(), static_cast<std::streamsize>(written.size()));
      written.clear();
    }
  };
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    std::string_view chunk(block.data(), static_cast<std::size_t>(in.gcount()));
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      if (newline == std::string_view::npos) {
        pending.append(chunk);
        break;
      }
      if (pending.empty()) {
        line(chunk.substr(0, newline));
      } else {
        pending.append(chunk.substr(0, newline));
        line(pending);
        pending.clear();
      }
      chunk.remove_prefix(newline + 1);
    }
  }
  out.write(written.data(), static_cast<std::streamsize>(written.size()));
  return rows;
}

// The driver on the leak library, as its command line runs it.
void driverRun(const fs::path& path, benchmark::State& state) {
  const std::vector<std::string> args{
      "tarvik-sim", std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_complet_IHM_sfun.so",
      "--in",       path.string(),
      "--out",      "/dev/null",
      "--param",    "debitMaxi=1000",
      "--param",    "debitMini=100",
      "--param",    "debitRupture=2000",
      "--param",    "volumeMaxi=500",
      "--param",    "volumeMini=50"};
  std::ostringstream out;
  std::ostringstream err;
  if (tarvik::sim::runCommandLine(args, out, err) != 0)
    state.SkipWithError(("the driver failed: " + err.str()).c_str());
}

void BM_BareLoop(benchmark::State& state) {
  const fs::path path = leakInput().file();
  for (auto _ : state) {
    if (bareLoop(path) != gRows) state.SkipWithError("the bare loop read another number of rows");
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(gRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

void BM_DriverCsvToCsv(benchmark::State& state) {
  const fs::path path = leakInput().file();
  for (auto _ : state) driverRun(path, state);
  state.counters["steps_per_s"] =
      benchmark::Counter(static_cast<double>(gRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DriverCsvToCsv)->Unit(benchmark::kMillisecond);

void BM_DriverOverBareLoop(benchmark::State& state) {
  const fs::path path = leakInput().file();
  double bare = 0, driver = 0;
  for (auto _ : state) {
    double start = threadSeconds();
    if (bareLoop(path) != gRows) state.SkipWithError("the bare loop read another number of rows");
    bare += threadSeconds() - start;
    start = threadSeconds();
    driverRun(path, state);
    driver += threadSeconds() - start;
  }
  const double passes = static_cast<double>(state.iterations()) * static_cast<double>(gRows);
  state.counters["bare_ns_per_row"] = bare / passes * 1e9;
  state.counters["driver_ns_per_step"] = driver / passes * 1e9;
  state.counters["driver_steps_per_s"] = passes / driver;
  state.counters["driver_over_bare"] = driver / bare;
}
BENCHMARK(BM_DriverOverBareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::int64_t rows = 0;
    const bool read = arg.starts_with("--rows=") &&
                      std::from_chars(arg.data() + 7, arg.data() + arg.size(), rows).ptr == arg.data() + arg.size();
    if (!read || rows < 1) {
      std::cerr << "tarvik_sim_benchmark: unknown option or bad value '" << arg << "' (expected --rows=N, N >= 1)\n";
      return 2;
    }
    gRows = rows;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
