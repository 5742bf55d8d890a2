// Outputs that do not mix, run in-process: the coverage report in a file of its own, as text or as
// JSON that says what the text says; standard output holding the CSV alone when the CSV goes there,
// a run that would mix something into it refused before it starts; and the charts' echo lines and
// warnings on standard error, in a file or dropped, the run's CSV the same whichever.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim_run_fixture.h"

namespace tarvik::sim::sim_runs {
namespace {

using ::testing::HasSubstr;

const std::string kGolden = TARVIK_SIM_GOLDEN_DIR;

// The valve library's full cycle, chart 2 wired into chart 1, as the golden test valve_cycle runs it.
std::vector<std::string> valveCycle(std::vector<std::string> more) {
  std::vector<std::string> args{kValveLibrary,
                                "--chart",
                                "all",
                                "--in",
                                TARVIK_SCENARIOS_DIR "/charts/valve_cycle.csv",
                                "--wire",
                                "2.capteurFinCourseBas=1.finCourseBas",
                                "--wire",
                                "2.capteurFinCourseHaut=1.finCourseHaut",
                                "--states"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class RunOutputs : public SimRunFixture {};

TEST_F(RunOutputs, CoverageGoesToItsOwnFileAndStandardOutputHoldsTheCsvAlone) {
  const RunOutcome outcome = run(valveCycle({"--coverage", at("coverage.txt").string()}));
  ASSERT_EQ(outcome.status, kSucceeded) << outcome.err;
  EXPECT_EQ(outcome.out, test_support::fileText(kGolden + "/valve_cycle.csv"));
  EXPECT_EQ(read("coverage.txt"), test_support::fileText(kGolden + "/valve_cycle.coverage"));
  EXPECT_EQ(outcome.err, test_support::fileText(kGolden + "/valve_cycle.echo"));
}

// Each yes and no of the text report is a count above zero or a zero in the JSON, and the totals
// are the text's.
TEST_F(RunOutputs, CoverageAsJsonSaysWhatTheTextSays) {
  ASSERT_EQ(run(valveCycle({"--coverage", at("coverage.json").string(), "--out", at("a.csv").string()})).status,
            kSucceeded);
  ASSERT_EQ(run(valveCycle({"--coverage", at("coverage.txt").string(), "--out", at("b.csv").string()})).status,
            kSucceeded);
  const auto report = nlohmann::json::parse(read("coverage.json"));
  std::string text;
  for (const auto& chart : report.at("charts")) {
    text +=
        fmt::format("Coverage of {}, chart {}\n", chart.at("model").get<std::string>(), chart.at("chart").get<int>());
    const auto& totals = chart.at("totals");
    text += fmt::format("  States entered: {} of {}\n", totals.at("states").at("covered").get<int>(),
                        totals.at("states").at("of").get<int>());
    for (const auto& state : chart.at("states")) {
      text += fmt::format("    {:<12} {}\n", state.at("entries").get<std::int64_t>() > 0 ? "entered" : "not entered",
                          state.at("path").get<std::string>());
    }
    text += fmt::format("  Transitions taken: {} of {}\n", totals.at("transitions").at("covered").get<int>(),
                        totals.at("transitions").at("of").get<int>());
    for (const auto& t : chart.at("transitions")) {
      const auto label = t.at("label").get<std::string>();
      text +=
          fmt::format("    {:<12} {:>2}  {} -> {}{}\n", t.at("taken").get<std::int64_t>() > 0 ? "taken" : "not taken",
                      t.at("number").get<int>(), t.at("from").get<std::string>(), t.at("to").get<std::string>(),
                      label.empty() ? "" : "  " + label);
    }
    text += fmt::format("  Guard outcomes: {} of {}\n", totals.at("guard_outcomes").at("covered").get<int>(),
                        totals.at("guard_outcomes").at("of").get<int>());
    for (const auto& guard : chart.at("guards")) {
      text +=
          fmt::format("    {:>2}  true: {:<3}  false: {:<3}  {}\n", guard.at("transition").get<int>(),
                      guard.at("true").get<std::int64_t>() > 0 ? "yes" : "no",
                      guard.at("false").get<std::int64_t>() > 0 ? "yes" : "no", guard.at("label").get<std::string>());
    }
  }
  const auto& total = report.at("totals");
  text +=
      fmt::format("Total: states {} of {}, transitions {} of {}, guard outcomes {} of {}\n",
                  total.at("states").at("covered").get<int>(), total.at("states").at("of").get<int>(),
                  total.at("transitions").at("covered").get<int>(), total.at("transitions").at("of").get<int>(),
                  total.at("guard_outcomes").at("covered").get<int>(), total.at("guard_outcomes").at("of").get<int>());
  EXPECT_EQ(text, read("coverage.txt"));
  EXPECT_EQ(read("a.csv"), read("b.csv"));
  // The counts are the run's, not only their signs: the cycle enters chart 2's Intermediaire
  // state between its two limit switches, more than once.
  EXPECT_GT(report.at("charts").at(1).at("states").at(2).at("entries").get<std::int64_t>(), 1);
}

// Refused before anything is opened, with the option to use.
TEST_F(RunOutputs, ARunThatWouldMixOutputsIsRefusedBeforeItStarts) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const std::string echo = at("echo.txt").string();
  const Case cases[] = {
      {{"--coverage"},
       "--coverage without a FILE prints its report on standard output, where the CSV goes without --out: give "
       "--coverage FILE (FILE.json for JSON), or --out FILE for the CSV"},
      {{"--echo", echo, "--quiet", "--out", at("run.csv").string()},
       "--echo and --quiet: --quiet drops the echo lines that --echo would write; give one of them"},
      {{"--coverage", at("run.csv").string(), "--out", at("run.csv").string()},
       fmt::format("--coverage {}: --out writes that file already", at("run.csv").string())},
      {{"--echo", TARVIK_SCENARIOS_DIR "/charts/valve_cycle.csv"},
       "--echo " TARVIK_SCENARIOS_DIR "/charts/valve_cycle.csv: that is the file given by --in"},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = run(valveCycle(c.options));
    EXPECT_EQ(outcome.status, kBadUsage) << c.message;
    EXPECT_THAT(outcome.err, HasSubstr("tarvik-sim: " + c.message));
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(at("run.csv")) || fs::exists(echo)) << c.message;
  }
  // With the CSV in its file, the report alone goes to standard output.
  const RunOutcome split = run(valveCycle({"--coverage", "--out", at("run.csv").string()}));
  ASSERT_EQ(split.status, kSucceeded) << split.err;
  EXPECT_EQ(split.out, test_support::fileText(kGolden + "/valve_cycle.coverage"));
  EXPECT_EQ(read("run.csv"), test_support::fileText(kGolden + "/valve_cycle.csv"));
}

// The volume estimate of this input overflows at every step from the fourth: a warning a step,
// after the chart's echo line of the first.
std::vector<std::string> volumeWrapping(std::vector<std::string> more) {
  std::vector<std::string> args{kLeakLibrary,     "--in",           kGolden + "/leak/volume_wraps.in.csv",
                                "--param",        "debitMaxi=1000", "--param",
                                "debitMini=100",  "--param",        "debitRupture=60000",
                                "--param",        "volumeMaxi=1e9", "--param",
                                "volumeMini=1e9", "--steps",        "8"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(RunOutputs, EchoLinesAndWarningsGoToStandardErrorToTheirFileOrNowhere) {
  const RunOutcome shown = run(volumeWrapping({}));
  ASSERT_EQ(shown.status, kSucceeded) << shown.err;
  ASSERT_THAT(shown.err, ::testing::StartsWith("switchOn =\n1\nWarning: Overflow in block"));
  ASSERT_THAT(shown.err, ::testing::EndsWith("for 'volumeCourant' gives 5.\n"));

  const RunOutcome toFile = run(volumeWrapping({"--echo", at("echo.txt").string()}));
  ASSERT_EQ(toFile.status, kSucceeded) << toFile.err;
  EXPECT_EQ(toFile.out, shown.out);
  EXPECT_EQ(toFile.err, "");
  EXPECT_EQ(read("echo.txt"), shown.err);

  const RunOutcome dropped = run(volumeWrapping({"--quiet"}));
  ASSERT_EQ(dropped.status, kSucceeded) << dropped.err;
  EXPECT_EQ(dropped.out, shown.out);
  EXPECT_EQ(dropped.err, "");
}

// The echo file is an output like --out: not made by a run refused before its first step, and
// holding the echo lines of the steps run by one refused later.
TEST_F(RunOutputs, TheEchoFileOfARefusedRunHoldsWhatItsStepsEchoed) {
  const fs::path unknownColumn = write("unknown.csv", "debit,debitPrecedent,temps,rearmement,extra\n0,0,0,0,0\n");
  const RunOutcome early = run(leakRun({"--in", unknownColumn.string(), "--echo", at("early.txt").string()}));
  EXPECT_EQ(early.status, kBadUsage);
  EXPECT_THAT(early.err, HasSubstr("column 5 ('extra') is not an input of the diagram"));
  EXPECT_FALSE(fs::exists(at("early.txt")));

  const std::string rows = "debit,debitPrecedent,temps,rearmement\n100,100,0,0\n100,100,1,0\n";
  const RunOutcome before = run(leakRun({"--in", write("before.csv", rows).string()}));
  ASSERT_EQ(before.status, kSucceeded);
  ASSERT_THAT(before.err, HasSubstr("switchOn ="));
  const fs::path stopped = write("stopped.csv", rows + "100,100,x,0\n");
  const RunOutcome late = run(leakRun({"--in", stopped.string(), "--echo", at("late.txt").string()}));
  EXPECT_EQ(late.status, kBadUsage);
  EXPECT_EQ(late.err, fmt::format("tarvik-sim: {}:4: column 3 ('temps'): 'x' is not a number; the 2 rows before it "
                                  "were written to standard output\n",
                                  stopped.string()));
  EXPECT_EQ(read("late.txt"), before.err);
  EXPECT_EQ(late.out, before.out);
}

}  // namespace
}  // namespace tarvik::sim::sim_runs
