// Tests of tarvik-sim --sweep, run in-process on the leak chart over two small synthetic flow files
// (one with a leak): the summary does not depend on -j or on sharding, each row sums up the very
// run the driver makes of that job on its own (its warnings counted as the driver shows them), a
// refused parameter or a bad input row past the first fills its runs' error column while the other
// runs go on, and bad usage or input is refused before the summary exists. Also the worker
// processes on their own: a job whose process dies leaves a failure in its place, in order.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "csv_fields.h"
#include "run_command_line.h"
#include "scratch_directory.h"
#include "sweep_summary.h"
#include "sweep_workers.h"

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kLeakLibrary = std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_complet_IHM_sfun.so";

// 600 readings 10 s apart: two draws (each opening and closing at half its flow), a rearm every
// 90 readings, and with `leak` a steady 100 L/h under everything, long enough between the draws
// for some tunings to find it.
std::string flows(bool leak) {
  std::string text = "debit,debitPrecedent,temps,rearmement\n";
  int previous = 0;
  for (int row = 0; row < 600; ++row) {
    int draw = 0;
    if (row >= 20 && row < 60) draw = row == 20 || row == 59 ? 150 : 300;
    if (row >= 400 && row < 430) draw = row == 400 || row == 429 ? 300 : 600;
    const int debit = draw + (leak ? 100 : 0);
    text += fmt::format("{},{},{},{}\n", debit, previous, row * 10, row % 90 == 89 ? 1 : 0);
    previous = debit;
  }
  return text;
}

const char* const kTunings =
    "debitMaxi,debitMini,volumeMaxi,volumeMini,debitRupture\n"
    "1000,100,500,50,2000\n"
    "1000,100,800,100,2000\n"
    "1500,50,400,20,500\n"
    "1000,1000,500,50,2000\n";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome runTarvikSim(std::vector<std::string> args) {
  args.insert(args.begin(), {"tarvik-sim", kLeakLibrary});
  std::ostringstream out;
  std::ostringstream err;
  const int status = runCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  const auto fields = splitCsvFields(line);
  if (!fields) throw std::runtime_error("not a CSV line: " + line);
  std::vector<std::string> texts;
  for (const auto& field : *fields) texts.push_back(field.text);
  return texts;
}

// A CSV text as rows of named fields.
std::vector<std::map<std::string, std::string>> table(const std::string& text) {
  const auto lines = linesOf(text);
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const auto names = fieldsOf(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = fieldsOf(lines[i]);
    if (fields.size() != names.size()) throw std::runtime_error("a row of another width: " + lines[i]);
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < names.size(); ++c) row[names[c]] = fields[c];
    rows.push_back(std::move(row));
  }
  return rows;
}

class SweepTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // The sweep of `params` on the two flow files, with more arguments; its status and summary.
  Outcome sweep(const fs::path& params, const std::string& summary, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--sweep", params.string(),   "--in",      quiet_.string(),
                                  "--in",    leaking_.string(), "--summary", (folder_ / summary).string()};
    args.insert(args.end(), more.begin(), more.end());
    return runTarvikSim(args);
  }

  test_support::ScratchDirectory folder_;
  fs::path quiet_ = write("quiet.csv", flows(false));
  fs::path leaking_ = write("leaking.csv", flows(true));
  fs::path tunings_ = write("tunings.csv", kTunings);
};

TEST_F(SweepTest, TheSummaryIsTheSameWhateverTheRunsAtATimeAndTheShards) {
  ASSERT_EQ(sweep(tunings_, "one.csv", {"-j", "1"}).status, kSucceeded);
  ASSERT_EQ(sweep(tunings_, "two.csv", {"-j", "2"}).status, kSucceeded);
  std::string shards;
  for (const char* shard : {"0/3", "1/3", "2/3"}) {
    const std::string name = fmt::format("shard{}.csv", shard[0]);
    ASSERT_EQ(sweep(tunings_, name, {"--shard", shard, "-j", "2"}).status, kSucceeded) << shard;
    shards += contents(folder_ / name);
  }
  const std::string whole = contents(folder_ / "one.csv");
  // Rows are written in job order, so -j changes nothing at all.
  EXPECT_EQ(contents(folder_ / "two.csv"), whole);

  // The shards concatenate into the whole, with one header, once sorted by job.
  auto rows = linesOf(shards);
  ASSERT_FALSE(rows.empty());
  const std::string header = rows.front();
  rows.erase(rows.begin());
  std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return std::stoll(fieldsOf(a)[0]) < std::stoll(fieldsOf(b)[0]);
  });
  std::string sorted = header + '\n';
  for (const auto& row : rows) sorted += row + '\n';
  EXPECT_EQ(sorted, whole);

  // Job J is set J / 2 on file J % 2. The worked tuning finds the leak and raises no false alarm;
  // the tolerant one needs a longer window than the draws leave it; without a slope only
  // volumeMaxi can end a window, far later.
  const auto summary = table(whole);
  ASSERT_EQ(summary.size(), 8u);
  const std::string alarm = "first:Chart/Tarvik.detectionFuite.FuiteDetectee";
  for (std::size_t job = 0; job < summary.size(); ++job) {
    EXPECT_EQ(summary[job].at("job"), std::to_string(job));
    EXPECT_EQ(summary[job].at("input"), (job % 2 == 0 ? quiet_ : leaking_).string()) << job;
    EXPECT_EQ(summary[job].at("error"), "") << job;
  }
  for (std::size_t job : {1, 5}) EXPECT_NE(summary[job].at(alarm), "") << job;
  for (std::size_t job : {0, 3, 7}) EXPECT_EQ(summary[job].at(alarm), "") << job;
}

// The driver's own CSV of one run, with its state columns, reduced as the summary reduces it:
// a state's first entry is the first step it shows active, its entries the steps it turns active
// (in the leak chart no state is left and entered again within one step).
std::map<std::string, std::string> reducedRun(const std::string& csv) {
  const auto rows = table(csv);
  const auto names = fieldsOf(linesOf(csv).front());
  std::map<std::string, std::string> reduced{{"steps", std::to_string(rows.size())}};
  for (const auto& name : names) {
    if (name == "step") continue;
    if (!name.starts_with("Chart/")) {
      reduced[name] = rows.empty() ? "" : rows.back().at(name);
      continue;
    }
    std::string first;
    int entries = 0;
    std::string before = "0";
    for (const auto& row : rows) {
      if (row.at(name) == "1" && before == "0") {
        if (first.empty()) first = row.at("step");
        ++entries;
      }
      before = row.at(name);
    }
    reduced["first:" + name] = first;
    reduced["entries:" + name] = std::to_string(entries);
  }
  return reduced;
}

TEST_F(SweepTest, EachRowSumsUpTheDriversOwnRunOfItsJob) {
  ASSERT_EQ(sweep(tunings_, "summary.csv", {"-j", "2"}).status, kSucceeded);
  const auto summary = table(contents(folder_ / "summary.csv"));
  const auto header = fieldsOf(linesOf(kTunings).front());
  const auto sets = linesOf(kTunings);
  ASSERT_EQ(summary.size(), 8u);
  for (const auto& row : summary) {
    const int job = std::stoi(row.at("job"));
    const auto values = fieldsOf(sets[static_cast<std::size_t>(job / 2 + 1)]);
    std::vector<std::string> args{"--in", row.at("input"), "--states", "--out", (folder_ / "single.csv").string()};
    for (std::size_t i = 0; i < header.size(); ++i) {
      EXPECT_EQ(row.at(header[i]), values[i]) << "job " << job;
      args.insert(args.end(), {"--param", header[i] + "=" + values[i]});
    }
    ASSERT_EQ(runTarvikSim(args).status, kSucceeded) << "job " << job;
    for (const auto& [name, value] : reducedRun(contents(folder_ / "single.csv"))) {
      EXPECT_EQ(row.at(name), value) << "job " << job << ", column " << name;
    }
  }
}

// A volume estimate past what its uint16 holds: with the last row held, the library warns at every step.
TEST_F(SweepTest, TheWarningsColumnCountsTheWarningsTheDriverShowsForTheSameRun) {
  const fs::path wraps = write("wraps.csv",
                               "debit,debitPrecedent,temps,rearmement\n0,0,0,0\n36000,36000,1,0\n"
                               "36000,36000,2,0\n36000,36000,6556.15,0\n");
  const fs::path params =
      write("params.csv", "debitMaxi,debitMini,debitRupture,volumeMaxi,volumeMini\n1000,100,60000,1e9,1e9\n");
  const Outcome swept = runTarvikSim({"--sweep", params.string(), "--in", wraps.string(), "--steps", "40", "--summary",
                                      (folder_ / "summary.csv").string(), "-j", "1"});
  ASSERT_EQ(swept.status, kSucceeded) << swept.err;
  EXPECT_EQ(swept.err, "") << "a sweep shows no warning";
  const Outcome single = runTarvikSim({"--in", wraps.string(), "--steps", "40", "--param", "debitMaxi=1000", "--param",
                                       "debitMini=100", "--param", "debitRupture=60000", "--param", "volumeMaxi=1e9",
                                       "--param", "volumeMini=1e9", "--out", (folder_ / "single.csv").string()});
  ASSERT_EQ(single.status, kSucceeded) << single.err;
  std::size_t shown = 0;
  for (std::size_t at = single.err.find("Warning: "); at != std::string::npos;
       at = single.err.find("Warning: ", at + 1))
    ++shown;
  ASSERT_GT(shown, 30u);
  const auto summary = table(contents(folder_ / "summary.csv"));
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].at("warnings"), std::to_string(shown));
  EXPECT_EQ(summary[0].at("steps"), "40");
}

TEST_F(SweepTest, ARefusedParameterFillsItsRowsErrorColumnAndTheOtherSetsRun) {
  const fs::path params = write("params.csv",
                                "debitMaxi,debitMini,volumeMaxi,volumeMini,debitRupture\n"
                                "1000,100,500,50,2000\n"
                                "1000,100,[1 2],50,2000\n"
                                "1000,100,\"[500, 600]\",50,2000\n"
                                "1500,50,400,20,500\n");
  const Outcome outcome = sweep(params, "summary.csv", {"-j", "2"});
  EXPECT_EQ(outcome.status, kSucceeded);
  EXPECT_THAT(outcome.err, HasSubstr("4 of 8 runs stopped with an error, named in the error column of"));
  const std::string text = contents(folder_ / "summary.csv");
  const auto summary = table(text);
  ASSERT_EQ(summary.size(), 8u);
  for (const auto& row : summary) {
    const int job = std::stoi(row.at("job"));
    const bool refused = job / 2 == 1 || job / 2 == 2;
    if (!refused) {
      EXPECT_EQ(row.at("error"), "") << job;
      EXPECT_EQ(row.at("first:Chart/Tarvik"), "1") << job;
      EXPECT_EQ(row.at("steps"), "600") << job;
      continue;
    }
    EXPECT_EQ(row.at("volumeMaxi"), job / 2 == 1 ? "[1 2]" : "[500, 600]");
    EXPECT_THAT(row.at("error"), HasSubstr("Error evaluating data 'volumeMaxi' in the parent workspace."
                                           " Data 'volumeMaxi' must be a real 1x1 numeric value"))
        << job;
    EXPECT_EQ(row.at("steps"), "0") << job;
    for (const auto& [name, value] : row) {
      if (name.starts_with("first:") || name.starts_with("entries:") || name == "switchOn") {
        EXPECT_EQ(value, "") << job << " " << name;
      }
    }
  }
  // A value holding a comma stays one quoted field.
  EXPECT_THAT(text, HasSubstr(",\"[500, 600]\","));
}

// The runs read their input as the driver does, a row at a time: a bad row past the first is
// found by each run that reaches it, which ends there with the rows before it as its steps.
TEST_F(SweepTest, ABadRowFurtherOnStopsTheRunsOfItsFileInTheirErrorColumnAndTheSweepGoesOn) {
  ASSERT_EQ(sweep(tunings_, "clean.csv", {"-j", "2"}).status, kSucceeded);
  const auto clean = linesOf(contents(folder_ / "clean.csv"));
  ASSERT_EQ(clean.size(), 9u);
  constexpr std::size_t kBadLine = 301;  // the row of step 300
  struct Case {
    const char* row;
    std::string message;
  };
  const Case cases[] = {
      {"x,100,2990,0", "column 1 ('debit'): 'x' is not a number"},
      {"100,100,2990", "3 cells where the header has 4 columns"},
      {"70000,100,2990,0",
       "column 1 ('debit'): 70000 is not a uint16 value (a whole number from 0 to 65535; --cast saturate would make "
       "it 65535)"},
  };
  for (const Case& c : cases) {
    auto input = linesOf(flows(true));
    input.at(kBadLine - 1) = c.row;
    std::string text;
    for (const auto& line : input) text += line + '\n';
    write("leaking.csv", text);
    const Outcome outcome = sweep(tunings_, "summary.csv", {"-j", "2"});
    EXPECT_EQ(outcome.status, kSucceeded) << c.row;
    EXPECT_THAT(outcome.err, HasSubstr("4 of 8 runs stopped with an error")) << c.row;
    const std::string whole = contents(folder_ / "summary.csv");
    const auto lines = linesOf(whole);
    ASSERT_EQ(lines.size(), clean.size()) << c.row;
    const auto summary = table(whole);
    const auto names = fieldsOf(lines[0]);
    for (std::size_t job = 0; job < summary.size(); ++job) {
      if (job % 2 == 0) {
        EXPECT_EQ(lines[job + 1], clean[job + 1]) << c.row << ": the run of job " << job << " on the good file";
        continue;
      }
      const auto& row = summary[job];
      EXPECT_EQ(row.at("error"), fmt::format("{}:{}: {}", leaking_.string(), kBadLine, c.message)) << c.row;
      EXPECT_EQ(row.at("steps"), std::to_string(kBadLine - 2)) << c.row;
      EXPECT_EQ(row.at("warnings"), "0") << c.row;
      // The job, its set and its file as in the clean sweep, then nothing of a run that did not end.
      const auto fields = fieldsOf(lines[job + 1]);
      const auto sums = fieldsOf(clean[job + 1]);
      const auto steps = static_cast<std::size_t>(std::find(names.begin(), names.end(), "steps") - names.begin());
      for (std::size_t i = 0; i < steps; ++i)
        EXPECT_EQ(fields[i], sums[i]) << c.row << ": job " << job << ", " << names[i];
      for (std::size_t i = steps + 1; i + 2 < names.size(); ++i) {
        EXPECT_EQ(fields[i], "") << c.row << ": job " << job << ", " << names[i];
      }
    }
  }
}

TEST_F(SweepTest, BadUsageOrInputIsRefusedBeforeTheSummaryExists) {
  const std::string header = "debitMaxi,debitMini,volumeMaxi,volumeMini,debitRupture\n";
  // A run checks its first row before its first step; later rows are read, and refused, as it reaches them.
  const fs::path badCell = write("bad_cell.csv", "debit,debitPrecedent,temps,rearmement\nx,0,0,0\n0,0,10,0\n");
  const fs::path noColumn = write("no_column.csv", "debit,debitPrecedent,temps\n0,0,0\n");
  struct Case {
    const char* what;
    std::string params;             // the text of params.csv
    std::vector<std::string> args;  // with the sweep's own
    std::string message;
    bool standardSweep = true;  // --sweep params.csv, both --in, --summary summary.csv first
  };
  const std::string p = (folder_ / "params.csv").string();
  const Case cases[] = {
      {"an unknown parameter",
       "debitMaxi,debitMini,volumeMax\n1,2,3\n",
       {},
       p + ":1:3: 'volumeMax' is not a parameter of tarvik_complet_IHM chart 1 (its parameters: debitMaxi, debitMini, "
           "volumeMaxi, volumeMini, debitRupture)"},
      {"a parameter twice",
       "debitMaxi,debitMini,debitMaxi\n1,2,3\n",
       {},
       p + ":1:3: the parameter 'debitMaxi' is given twice (also column 1)"},
      {"a header name missing",
       "debitMaxi,,debitMini\n1,2,3\n",
       {},
       p + ":1:2: column 2 of the header has no parameter name"},
      {"not a number",
       header + "1000,100,500,50,2000\n1000,abc,500,50,2000\n",
       {},
       p + ":3:2: 'debitMini': 'abc' is not a number or a matrix [a b; c d]"},
      {"a value missing", header + "1000,100,,50,2000\n", {}, p + ":2:3: no value for 'volumeMaxi'"},
      {"a control byte",
       std::string("debitMaxi,debit\0Mini\n1,2\n", 25),
       {},
       p + ":1:2: the control byte 0x00 is in no parameter's name or value"},
      {"a short row", header + "1000,100,500,50\n", {}, p + ":2: 4 values where the header names 5 parameters"},
      {"an open quote",
       header + "1000,100,\"[1 2,50,2000\n",
       {},
       p + ":2: a quoted field is not closed, or has text after its closing quote"},
      {"no set", header, {}, p + ": no parameter set (one row of values per set after the header)"},
      {"an empty file", "", {}, p + ": no header line naming the parameters"},
      {"no runs at a time", kTunings, {"-j", "0"}, "-j 0: expected the number of runs at a time, from 1 to 1024"},
      {"too many runs at a time",
       kTunings,
       {"-j", "1025"},
       "-j 1025: expected the number of runs at a time, from 1 to 1024"},
      {"shard N of N", kTunings, {"--shard", "3/3"}, "--shard 3/3: shards are numbered from 0 to 2"},
      {"shard past N", kTunings, {"--shard", "5/3"}, "--shard 5/3: shards are numbered from 0 to 2"},
      {"no shards", kTunings, {"--shard", "0/0"}, "--shard 0/0: expected I/N"},
      {"a shard without N", kTunings, {"--shard", "1"}, "--shard 1: expected I/N"},
      {"a signed shard", kTunings, {"--shard", "-1/3"}, "--shard -1/3: expected I/N"},
      {"--out", kTunings, {"--out", "x.csv"}, "--out cannot be given with --sweep"},
      {"--plot", kTunings, {"--plot", "x.svg"}, "--plot cannot be given with --sweep"},
      {"--save", kTunings, {"--save", "1:x.json"}, "--save cannot be given with --sweep"},
      {"--restore", kTunings, {"--restore", "x.json"}, "--restore cannot be given with --sweep"},
      {"--states", kTunings, {"--states"}, "--states cannot be given with --sweep"},
      {"--coverage", kTunings, {"--coverage"}, "--coverage cannot be given with --sweep"},
      {"--param",
       kTunings,
       {"--param", "debitMaxi=1"},
       "--param cannot be given with --sweep: a sweep takes its parameters"},
      {"a bad input cell",
       kTunings,
       {"--in", badCell.string()},
       badCell.string() + ":2: column 1 ('debit'): 'x' is not a number"},
      {"an input column missing",
       kTunings,
       {"--in", noColumn.string()},
       noColumn.string() + ":1: no column for the input 'rearmement'"},
      {"the summary is an input",
       kTunings,
       {"--in", (folder_ / "summary.csv").string()},
       "that is the file given by --in"},
      {"no parameter sets file",
       kTunings,
       {"--sweep", (folder_ / "missing.csv").string(), "--in", quiet_.string(), "--summary",
        (folder_ / "summary.csv").string()},
       "--sweep " + (folder_ / "missing.csv").string() + ": cannot open the parameter sets",
       false},
      {"no --summary", kTunings, {"--sweep", p, "--in", quiet_.string()}, "--sweep needs --summary FILE", false},
      {"no --in",
       kTunings,
       {"--sweep", p, "--summary", (folder_ / "summary.csv").string()},
       "--sweep needs at least one --in FILE",
       false},
      {"the summary is the parameter sets",
       kTunings,
       {"--sweep", p, "--in", quiet_.string(), "--summary", p},
       "--summary " + p + ": that is the file given by --sweep",
       false},
      {"--summary without --sweep",
       kTunings,
       {"--in", quiet_.string(), "--summary", (folder_ / "summary.csv").string()},
       "--summary belongs to a --sweep, and none is given",
       false},
      {"-j without --sweep", kTunings, {"--in", quiet_.string(), "-j", "2"}, "-j belongs to a --sweep", false},
      {"two inputs without --sweep",
       kTunings,
       {"--in", quiet_.string(), "--in", leaking_.string()},
       "--in names 2 files: a run reads one input file (a --sweep runs on several)",
       false},
  };
  for (const Case& c : cases) {
    write("params.csv", c.params);
    if (c.what == std::string("the summary is an input")) write("summary.csv", "kept\n");
    else fs::remove(folder_ / "summary.csv");
    std::vector<std::string> args;
    if (c.standardSweep) {
      args = {"--sweep",   p,
              "--in",      quiet_.string(),
              "--in",      leaking_.string(),
              "--summary", (folder_ / "summary.csv").string()};
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = runTarvikSim(args);
    EXPECT_EQ(outcome.status, kBadUsage) << c.what;
    EXPECT_THAT(outcome.err, HasSubstr(c.message)) << c.what;
    if (c.what == std::string("the summary is an input")) EXPECT_EQ(contents(folder_ / "summary.csv"), "kept\n");
    else EXPECT_FALSE(fs::exists(folder_ / "summary.csv")) << c.what;
  }
}

TEST(SweepWorkers, AJobWhoseProcessDiesLeavesAFailureInItsPlaceAndTheOthersComeInOrder) {
  const std::vector<std::int64_t> jobs{0, 3, 6, 9, 12};
  std::vector<std::int64_t> order;
  std::map<std::int64_t, WorkerOutcome> outcomes;
  runInWorkers(
      jobs, 3,
      [](std::int64_t job) -> std::string {
        // The first job ends last, so that later ones are held until it is delivered.
        if (job == 0) ::usleep(200'000);
        if (job == 3) ::kill(::getpid(), SIGKILL);
        if (job == 6) ::_exit(7);
        if (job == 9) throw std::runtime_error("no result");
        return fmt::format("job {}\n", job);
      },
      [&](std::int64_t job, const WorkerOutcome& outcome) {
        order.push_back(job);
        outcomes[job] = outcome;
      });
  EXPECT_EQ(order, jobs);
  EXPECT_TRUE(outcomes[0].finished);
  EXPECT_EQ(outcomes[0].text, "job 0\n");
  EXPECT_FALSE(outcomes[3].finished);
  EXPECT_EQ(outcomes[3].text, "the run's process was ended by signal 9 (Killed)");
  EXPECT_FALSE(outcomes[6].finished);
  EXPECT_EQ(outcomes[6].text, "the run's process exited with status 7 before sending its result");
  EXPECT_FALSE(outcomes[9].finished);
  EXPECT_EQ(outcomes[9].text, "the run's process failed before its result was made");
  EXPECT_EQ(outcomes[12].text, "job 12\n");
}

TEST(SweepSummaryRows, EveryRowHasTheHeadersColumnsAndAnErrorStaysOneField) {
  RunColumns columns;
  columns.outputs = {"y", "z"};
  columns.states = {"Chart/A", "Chart/A.B"};
  const SweepSummary summary({"p", "q"}, columns);
  const std::vector<std::string> values{"1", "[1, 2]"};
  JobResult whole{.steps = 5, .states = {{1, 1}, {std::nullopt, 0}}, .outputs = {"3", "4"}, .warnings = 2, .error = {}};
  JobResult stopped{.steps = 2, .states = {}, .outputs = {}, .warnings = 0, .error = "Error, at \"x\":\nsecond line\n"};
  const std::string lines[] = {summary.header(), summary.row(4, values, "in, 1.csv", whole),
                               summary.row(5, values, "in.csv", stopped),
                               summary.lostRow(6, values, "in.csv", "ended by signal 9")};
  const auto names = fieldsOf(lines[0].substr(0, lines[0].size() - 1));
  EXPECT_EQ(names, (std::vector<std::string>{"job", "p", "q", "input", "steps", "first:Chart/A", "entries:Chart/A",
                                             "first:Chart/A.B", "entries:Chart/A.B", "y", "z", "warnings", "error"}));
  const std::vector<std::vector<std::string>> expected{
      {"4", "1", "[1, 2]", "in, 1.csv", "5", "1", "1", "", "0", "3", "4", "2", ""},
      {"5", "1", "[1, 2]", "in.csv", "2", "", "", "", "", "", "", "0", "Error, at \"x\": second line"},
      {"6", "1", "[1, 2]", "in.csv", "", "", "", "", "", "", "", "", "ended by signal 9"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[i + 1];
    ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(fieldsOf(line.substr(0, line.size() - 1)), expected[i]) << line;
  }
}

}  // namespace
}  // namespace tarvik::sim
