// tarvik-sim run as its own process on long generated inputs: a run cut in two with --save and
// --restore writes what the whole run writes, the peak memory of a run does not grow with its
// number of steps, and a bad row deep in the input is refused when the run reaches it with every
// row before it written. Each case runs in a fresh folder of its own; peak memory is measured by
// /usr/bin/time -f %M.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch_directory.h"

extern char** environ;

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::vector<std::string> kTuning = {"--param", "debitMaxi=1000",    "--param", "debitMini=100",
                                          "--param", "debitRupture=2000", "--param", "volumeMaxi=500",
                                          "--param", "volumeMini=50"};

// A leak input of `rows` rows in cycles of 2000 steps: no flow for three steps, then a steady 100
// (a leak is declared in each cycle), and the arm rearmed over the cycle's last ten steps; temps
// counts the steps. `bad` replaces the row at that file line (the header is line 1).
void writeLeakInput(const fs::path& path, std::int64_t rows, std::int64_t badLine = 0, const std::string& bad = {}) {
  std::ofstream out(path, std::ios::binary);
  std::string text = "debit,debitPrecedent,temps,rearmement\n";
  int previous = 0;
  char number[24];
  auto append = [&](std::int64_t value, char end) {
    text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    text += end;
  };
  for (std::int64_t row = 1; row <= rows; ++row) {
    const std::int64_t phase = (row - 1) % 2000;
    const int debit = phase < 3 ? 0 : 100;
    if (row + 1 == badLine) {
      text += bad + '\n';
    } else {
      append(debit, ',');
      append(previous, ',');
      append(row - 1, ',');
      append(phase >= 1990 ? 1 : 0, '\n');
    }
    previous = debit;
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  int status = -1;
  long peakKilobytes = 0;
  std::string err;
};

// tarvik-sim with `args`, its standard output into `out` and its standard error kept. It runs
// under /usr/bin/time, which reports its own child's peak: a child forked from this test would
// start its count at this process's size, and this one grows as it reads what the runs wrote.
Outcome runSim(const std::vector<std::string>& args, const fs::path& out, const fs::path& errors) {
  const fs::path peak = out.string() + ".peak";
  std::vector<std::string> line{"/usr/bin/time", "-f", "%M", "-o", peak.string(), TARVIK_SIM};
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : line) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return outcome;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "lost the child";
    return outcome;
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The last line: time writes a note of the child's exit status before it when that is not 0.
  const std::string report = contents(peak);
  const std::size_t lastLine = report.find_last_not_of('\n');
  const std::size_t from = lastLine == std::string::npos ? 0 : report.rfind('\n', lastLine);
  outcome.peakKilobytes = std::atol(report.c_str() + (from == std::string::npos ? 0 : from + 1));
  outcome.err = contents(errors);
  return outcome;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class RunFolder : public ::testing::Test {
 public:
  fs::path at(const std::string& name) const { return folder_ / name; }
  Outcome run(const std::vector<std::string>& args, const std::string& name) {
    return runSim(args, at(name + ".stdout"), at(name + ".stderr"));
  }

 private:
  test_support::ScratchDirectory folder_;
};

// Millions of steps: run in the host preset only, where a step is fast and memory is the
// program's own (the sanitizers' quarantine holds freed memory back).
class SimLongRun : public RunFolder {};
// Long enough to cross the input's read buffer, short enough for every preset.
class SimStreaming : public RunFolder {};

// The state columns, the echo lines and the coverage are part of the run; only the coverage
// report's counts, which start afresh in each half, are not compared.
TEST_F(SimLongRun, RunCutInTwoWithSaveAndRestoreWritesWhatTheWholeRunWrites) {
  constexpr std::int64_t kRows = 2'000'000;
  const fs::path input = at("in.csv");
  writeLeakInput(input, kRows);
  const auto common = concat({"tarvik_complet_IHM", "--in", input.string(), "--states", "--coverage"}, kTuning);
  const Outcome whole = run(concat(common, {"--out", at("whole.csv").string()}), "whole");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string half = fmt::format("{}", kRows / 2);
  const Outcome first = run(concat(common, {"--steps", half, "--save", half + ":" + at("half.json").string(), "--out",
                                            at("first.csv").string()}),
                            "first");
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome second =
      run(concat(common, {"--restore", at("half.json").string(), "--out", at("second.csv").string()}), "second");
  ASSERT_EQ(second.status, 0) << second.err;

  const std::string wholeCsv = contents(at("whole.csv"));
  const std::string firstCsv = contents(at("first.csv"));
  std::string secondCsv = contents(at("second.csv"));
  const std::size_t header = secondCsv.find('\n') + 1;
  ASSERT_EQ(firstCsv.substr(0, header), secondCsv.substr(0, header));
  ASSERT_EQ(std::count(wholeCsv.begin(), wholeCsv.end(), '\n'), kRows + 1);
  // Whole strings compared, but a mismatch is shown by its first differing line only.
  const std::string joined = firstCsv + secondCsv.substr(header);
  if (joined != wholeCsv) {
    const auto differs =
        std::mismatch(joined.begin(), joined.end(), wholeCsv.begin(), wholeCsv.end()).first - joined.begin();
    const std::size_t line = static_cast<std::size_t>(std::count(joined.begin(), joined.begin() + differs, '\n')) + 1;
    FAIL() << "the halves differ from the whole run at line " << line;
  }
  EXPECT_EQ(first.err + second.err, whole.err) << "the echo lines of the halves, one after the other";
  // The states change in every cycle: the state columns were not all one value.
  EXPECT_THAT(wholeCsv.substr(wholeCsv.size() - 20000), HasSubstr(",1,"));
  EXPECT_THAT(contents(at("whole.stdout")), HasSubstr("Total: states"));
}

// Each run's peak resident memory, a short run against one five times as long.
TEST_F(SimLongRun, PeakMemoryDoesNotGrowWithTheNumberOfSteps) {
  struct Case {
    const char* what;
    std::int64_t steps;
    std::function<std::vector<std::string>(SimLongRun&, std::int64_t)> args;
    // What the run must have written besides (nothing when empty).
    std::function<void(SimLongRun&, std::int64_t)> check = {};
  };
  const std::string wraps = std::string(TARVIK_SIM_GOLDEN_DIR) + "/leak/volume_wraps.in.csv";
  const Case cases[] = {
      {"a leak run with state columns, coverage, a plot and a saved state", 1'000'000,
       [](SimLongRun& test, std::int64_t steps) {
         const fs::path input = test.at(fmt::format("in{}.csv", steps));
         writeLeakInput(input, steps);
         return concat({"tarvik_complet_IHM", "--in", input.string(), "--states", "--coverage", "--out",
                        test.at("out.csv").string(), "--plot", test.at("run.svg").string(), "--save",
                        fmt::format("{}:{}", steps / 2, test.at("saved.json").string())},
                       kTuning);
       }},
      // The volume estimate's overflow warning at every step, its last row held.
      {"a warning at every step", 20'000,
       [&](SimLongRun& test, std::int64_t steps) {
         return std::vector<std::string>{"tarvik_complet_IHM",
                                         "--in",
                                         wraps,
                                         "--param",
                                         "debitMaxi=1000",
                                         "--param",
                                         "debitMini=100",
                                         "--param",
                                         "debitRupture=60000",
                                         "--param",
                                         "volumeMaxi=1e9",
                                         "--param",
                                         "volumeMini=1e9",
                                         "--steps",
                                         fmt::format("{}", steps),
                                         "--out",
                                         test.at("out.csv").string()};
       }},
      // The same run as a sweep's only job, which counts the warnings for its summary row.
      {"a sweep's run with a warning at every step", 20'000,
       [&](SimLongRun& test, std::int64_t steps) {
         std::ofstream(test.at("params.csv")) << "debitMaxi,debitMini,debitRupture,volumeMaxi,volumeMini\n"
                                                 "1000,100,60000,1e9,1e9\n";
         return std::vector<std::string>{
             "tarvik_complet_IHM",     "--sweep",   test.at("params.csv").string(),  "--in", wraps, "--steps",
             fmt::format("{}", steps), "--summary", test.at("summary.csv").string(), "-j",   "1"};
       },
       [](SimLongRun& test, std::int64_t steps) {
         // Every step run, a warning at each from the fourth on, and no error: the row ends ",steps,...,warnings,".
         const std::string summary = contents(test.at("summary.csv"));
         EXPECT_THAT(summary, HasSubstr(fmt::format(",{},", steps)));
         EXPECT_TRUE(summary.ends_with(fmt::format(",{},\n", steps - 3)))
             << summary.substr(summary.rfind('\n', summary.size() - 2));
       }},
  };
  for (const Case& c : cases) {
    long peaks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const std::int64_t steps = c.steps * (i == 0 ? 1 : 5);
      const Outcome outcome = run(c.args(*this, steps), "run");
      ASSERT_EQ(outcome.status, 0) << c.what << ": " << outcome.err.substr(0, 2000);
      ASSERT_GT(outcome.peakKilobytes, 0) << "no peak read from /usr/bin/time";
      peaks[i] = outcome.peakKilobytes;
      if (c.check) c.check(*this, steps);
      fs::remove(at(fmt::format("in{}.csv", steps)));
    }
    EXPECT_LE(peaks[1], peaks[0] * 11 / 10) << c.what << ": " << peaks[0] << " kB for " << c.steps << " steps, "
                                            << peaks[1] << " kB for five times as many";
  }
}

TEST_F(SimStreaming, ABadRowDeepInTheInputIsRefusedWhenReachedWithEveryRowBeforeItWritten) {
  constexpr std::int64_t kRows = 100'000;
  constexpr std::int64_t kBadLine = 80'001;  // the row of step 80000
  const fs::path input = at("in.csv");
  writeLeakInput(input, kRows);
  const auto args = [&](const std::string& output) {
    return concat({"tarvik_complet_IHM", "--in", input.string(), "--states", "--out", at(output).string()}, kTuning);
  };
  const Outcome before = run(concat(args("before.csv"), {"--steps", fmt::format("{}", kBadLine - 2)}), "before");
  ASSERT_EQ(before.status, 0) << before.err;
  struct Case {
    const char* row;
    std::string message;
  };
  const Case cases[] = {
      {"100,x1,80000,0", "column 2 ('debitPrecedent'): 'x1' is not a number"},
      {"100,100,80000", "3 cells where the header has 4 columns"},
      {"70000,100,80000,0",
       "column 1 ('debit'): 70000 is not a uint16 value (a whole number from 0 to 65535; --cast saturate would make "
       "it 65535)"},
  };
  for (const Case& c : cases) {
    writeLeakInput(input, kRows, kBadLine, c.row);
    const Outcome outcome = run(args("out.csv"), "run");
    EXPECT_EQ(outcome.status, 2) << c.row;
    EXPECT_THAT(outcome.err, HasSubstr(fmt::format("tarvik-sim: {}:{}: {}", input.string(), kBadLine, c.message)))
        << c.row;
    EXPECT_TRUE(contents(at("out.csv")) == contents(at("before.csv")))
        << c.row << ": the output is not the run of the rows before the bad one";
    EXPECT_EQ(outcome.err,
              before.err + fmt::format("tarvik-sim: {}:{}: {}; the {} rows before it were written to {}\n",
                                       input.string(), kBadLine, c.message, kBadLine - 2, at("out.csv").string()))
        << "the echo lines of the steps run, then the refusal";
  }
}

// Without --steps the run ends with the input: a saved step past its rows is refused before the
// first step, from a count of the rows, and nothing is written.
TEST_F(SimStreaming, ASaveStepPastTheInputIsRefusedBeforeAnythingIsWritten) {
  const fs::path input = at("in.csv");
  writeLeakInput(input, 100'000);
  const Outcome outcome = run(concat({"tarvik_complet_IHM", "--in", input.string(), "--save",
                                      "100001:" + at("s.json").string(), "--out", at("out.csv").string()},
                                     kTuning),
                              "run");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_THAT(outcome.err, HasSubstr(fmt::format(":{}: this run covers steps 0 to 100000", at("s.json").string())));
  EXPECT_FALSE(fs::exists(at("out.csv")));
  EXPECT_FALSE(fs::exists(at("s.json")));
}

}  // namespace
}  // namespace tarvik::sim
