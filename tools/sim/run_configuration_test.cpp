// Tests of what a run requires of its configuration: every dialog parameter set, each once, by a
// name that exists, and wire ends and chart numbers that exist, each mistake refused in one
// message that names every offending name and lists the valid ones, with nothing written. And
// the parameters kept with a saved state: a restore runs on with them, tells which a --param
// replaced, and a state saved before they were kept restores with every --param given.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_command_line.h"
#include "sim_run_fixture.h"

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The two libraries the cases run; runTarvikSim turns each name into the shared object
// TARVIK_BLOCK_LIBRARY_DIR/NAME_sfun.so.
const std::string kLeak = "tarvik_complet_IHM";
const std::string kValve = "tarvik_RearmementDeclenchement2";
// The list of valid names that leak-chart messages end with. The cases expect it after an unknown
// name and after a partial set of parameters, but not when every parameter is missing.
const std::string kLeakParameters = "(its parameters: debitMaxi, debitMini, volumeMaxi, volumeMini, debitRupture)";

// Appends b to a copy of a, so option lists read as leakIn + kTuning + {...}. The left operand is
// taken by value, so shared lists such as leakIn are never changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each leak parameter as a "--param", "NAME=VALUE" pair, debitMaxi=1000 first and volumeMini=50
// last. Dropping the last two strings therefore leaves exactly volumeMini unset, as the "one left
// out" case expects.
const std::vector<std::string>& kTuning = sim_runs::kLeakTuning;

class RunConfigurationTest : public sim_runs::SimRunFixture {
 protected:
  // The library's shared object goes first, ahead of every option, before the fixture runs the
  // tool.
  static sim_runs::RunOutcome runTarvikSim(const std::string& model, std::vector<std::string> options) {
    options.insert(options.begin(), std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/" + model + "_sfun.so");
    return run(options);
  }

  // The worked run from `options`, its CSV to `output` in the folder.
  sim_runs::RunOutcome leakRun(const std::string& output, std::vector<std::string> options) const {
    // The options come after --in and --out, so a case's --restore, --param or --save follows the
    // worked input.
    return runTarvikSim(kLeak, std::vector<std::string>{"--in", kWorkedRun, "--out", at(output).string()} + options);
  }

  // The rows of a CSV from step `first` on, without the header.
  std::string rowsFrom(const std::string& output, int first) const {
    // Splits the file line by line. The first field is the text before the first comma: the header
    // is the line whose first field is "step", and every other line is kept when that field, read
    // by std::stoi, is at least `first`. With first 1001, the rows of steps 1 to 1000 are dropped.
    std::istringstream in(read(output));
    std::string rows;
    for (std::string line; std::getline(in, line);) {
      const auto comma = line.find(',');
      // A line with no comma makes `comma` npos, so the whole line is compared and parsed; a first
      // field that is not a number makes std::stoi throw.
      if (line.compare(0, comma, "step") != 0 && std::stoi(line.substr(0, comma)) >= first) rows += line + '\n';
    }
    return rows;
  }

  // The input the leak runs read; the macro fixes its path when the test is built.
  const std::string kWorkedRun = TARVIK_WORKED_RUN;
};

TEST_F(RunConfigurationTest, EachMistakeIsRefusedNamingEveryWrongNameAndTheValidOnes) {
  const fs::path output = at("out.csv");
  const std::string cycle = at("cycle.csv").string();
  // The header names exactly the valve library's four inputs, so the wire cases pass the input
  // check and are refused on the wire alone.
  write("cycle.csv", "1.BP,1.finCourseBas,1.finCourseHaut,2.angle\n1,0,0,0\n");
  write("params.csv", "debitMaxi,debitMini,volumeMaxi\n1000,100,500\n");
  // A state of the leak chart holding a parameter its chart does not have, and one naming one twice.
  const auto state = [&](const std::string& parameters) {
    // Braces are doubled because fmt treats them as literal that way; only the `{}` receives the
    // parameter entries, and the block has no cells.
    return fmt::format(R"({{"library": "tarvik_complet_IHM", "step": 0, "blocks": [{{"chart": 1, "parameters": [{}],
        "cells": []}}]}})",
                       parameters);
  };
  // The second entry is the unknown one, so the expected message says "parameter 2": saved entries
  // are counted from 1.
  write("unknown.json", state(R"({"name": "debitMaxi", "value": 1000}, {"name": "debitMax", "value": 1})"));
  // The second entry repeats the first entry's name, so the message points back to parameter 1.
  write("twice.json", state(R"({"name": "debitMaxi", "value": 1000}, {"name": "debitMaxi", "value": 2})"));
  struct Case {
    const char* what;
    std::string model;
    std::vector<std::string> options;
    std::vector<std::string> messages;  // each must be in the one message
  };
  // Every leak case that runs a step writes to `output`, so the loop can check that a refused run
  // left no file.
  const std::vector<std::string> leakIn{"--in", kWorkedRun, "--out", output.string()};
  // Each expected text must appear in the single error line. The repeated and unknown cases list
  // only the offending --param options, in command-line order, with each name quoted once in the
  // order it first appeared.
  const Case cases[] = {
      {"no --param at all",
       kLeak,
       leakIn,
       {"no value for the parameters debitMaxi, debitMini, volumeMaxi, volumeMini, debitRupture of "
        "tarvik_complet_IHM chart 1: give each with --param NAME=VALUE"}},
      {"two left out",
       kLeak,
       leakIn + std::vector<std::string>{"--param", "debitMaxi=1000", "--param", "debitMini=100", "--param",
                                         "volumeMaxi=500"},
       {"no value for the parameters volumeMini, debitRupture of tarvik_complet_IHM chart 1", kLeakParameters}},
      {"one left out",
       kLeak,
       leakIn + std::vector<std::string>(kTuning.begin(), kTuning.end() - 2),
       {"no value for the parameter volumeMini of tarvik_complet_IHM chart 1: give it with --param NAME=VALUE",
        kLeakParameters}},
      {"one given twice",
       kLeak,
       leakIn + kTuning + std::vector<std::string>{"--param", "debitMaxi=2000"},
       {"--param debitMaxi=1000 --param debitMaxi=2000: 'debitMaxi' is given more than once"}},
      {"two given twice, with the same value or not",
       kLeak,
       leakIn + kTuning + std::vector<std::string>{"--param", "volumeMini=50", "--param", "debitMaxi=2000"},
       {"--param debitMaxi=1000 --param volumeMini=50 --param volumeMini=50 --param debitMaxi=2000: 'debitMaxi', "
        "'volumeMini' are each given more than once"}},
      {"a name no parameter has",
       kLeak,
       leakIn + kTuning + std::vector<std::string>{"--param", "volumeMax=500"},
       {"--param volumeMax=500: 'volumeMax' is not a parameter of tarvik_complet_IHM chart 1 " + kLeakParameters}},
      {"two names no parameter has",
       kLeak,
       leakIn + std::vector<std::string>{"--param", "foo=1", "--param", "debitMaxi=1", "--param", "bar=2"},
       {"--param foo=1 --param bar=2: 'foo', 'bar' are not parameters of tarvik_complet_IHM chart 1 " +
        kLeakParameters}},
      {"a parameter of a chart that has none",
       kValve,
       {"--steps", "1", "--param", "BP=1"},
       {"'BP' is not a parameter of tarvik_RearmementDeclenchement2 chart 1 (its parameters: none)"}},
      {"a wire from no output",
       kValve,
       {"--chart", "all", "--in", cycle, "--wire", "2.angle=1.BP"},
       {"--wire 2.angle=1.BP: '2.angle' is not an output (written N.name; the outputs: 1.commandeVentouse, "
        "1.moteur, 2.capteurFinCourseBas, 2.capteurFinCourseHaut)"}},
      {"a wire into no input",
       kValve,
       {"--chart", "all", "--in", cycle, "--wire", "2.capteurFinCourseBas=finCourseBas"},
       {"'finCourseBas' is not an input (written N.name; the inputs: 1.BP, 1.finCourseBas, 1.finCourseHaut, "
        "2.angle)"}},
      {"a chart the library does not have",
       kValve,
       {"--chart", "3", "--steps", "1"},
       {"--chart 3: the library tarvik_RearmementDeclenchement2 has no chart 3 (its charts: 1, 2)"}},
      {"a description of a chart the library does not have",
       kLeak,
       {"--describe", "--chart", "2"},
       {"--chart 2: the library tarvik_complet_IHM has no chart 2 (its charts: 1)"}},
      {"a description with an input",
       kLeak,
       {"--describe", "--in", kWorkedRun},
       {"--in cannot be given with --describe"}},
      {"a description in another form", kLeak, {"--describe=xml"}, {"--describe=xml: expected --describe"}},
      {"a sweep whose sets leave parameters out",
       kLeak,
       {"--sweep", at("params.csv").string(), "--in", kWorkedRun, "--summary", output.string()},
       {at("params.csv").string() +
        ":1: no column for the parameters volumeMini, debitRupture: every run of tarvik_complet_IHM chart 1 needs "
        "a value for each"}},
      {"a saved parameter its chart does not have",
       kLeak,
       leakIn + kTuning + std::vector<std::string>{"--restore", at("unknown.json").string()},
       {at("unknown.json").string() +
        ": chart 1, parameter 2: 'debitMax' is not a parameter of "
        "tarvik_complet_IHM chart 1 " +
        kLeakParameters}},
      {"a saved parameter named twice",
       kLeak,
       leakIn + kTuning + std::vector<std::string>{"--restore", at("twice.json").string()},
       {at("twice.json").string() + ": chart 1, parameter 2 ('debitMaxi'): chart 1 names it already as parameter 1"}},
  };
  // Every case must end in kBadUsage, with one line on standard error, nothing on standard output
  // and no output file.
  for (const Case& c : cases) {
    // Removes the file first, so one left by an earlier case cannot decide this case's file check.
    fs::remove(output);
    const sim_runs::RunOutcome outcome = runTarvikSim(c.model, c.options);
    EXPECT_EQ(outcome.status, kBadUsage) << c.what << "\n" << outcome.err;
    for (const auto& message : c.messages) EXPECT_THAT(outcome.err, HasSubstr(message)) << c.what;
    // A count of exactly one newline shows that every mistake of a case went into one message, not
    // one line per mistake.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.what << ": one message\n"
                                                                           << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_FALSE(fs::exists(output)) << c.what;
  }
}

// A run cut in two at step 1000 writes, from its saved state and no --param, what the whole run writes.
TEST_F(RunConfigurationTest, AStateRestoredWithoutParamRunsOnWithTheParametersSavedWithIt) {
  const std::string saved = at("at1000.json").string();
  const sim_runs::RunOutcome whole =
      leakRun("whole.csv", kTuning + std::vector<std::string>{"--save", "1000:" + saved});
  ASSERT_EQ(whole.status, kSucceeded) << whole.err;
  // nlohmann::json compares arrays element by element, so this checks both the five values kTuning
  // set and their order in the file.
  const auto parameters = nlohmann::json::parse(read("at1000.json"))["blocks"][0]["parameters"];
  EXPECT_EQ(parameters, nlohmann::json::parse(R"([{"name": "debitMaxi", "value": 1000}, {"name": "debitMini",
      "value": 100}, {"name": "debitRupture", "value": 2000}, {"name": "volumeMaxi", "value": 500},
      {"name": "volumeMini", "value": 50}])"))
      << "the parameters in force, in dialog order";

  // No --param is given, so every value must come from the state. --states is given so the rows
  // can be compared with a whole run that writes state columns as well.
  const sim_runs::RunOutcome rest = leakRun("rest.csv", {"--restore", saved, "--states"});
  ASSERT_EQ(rest.status, kSucceeded) << rest.err;
  // No "tarvik-sim:" line appears, because no --param replaced a saved value and so no change note
  // is printed.
  EXPECT_THAT(rest.err, ::testing::Not(HasSubstr("tarvik-sim:")));
  const sim_runs::RunOutcome wholeWithStates = leakRun("states.csv", kTuning + std::vector<std::string>{"--states"});
  ASSERT_EQ(wholeWithStates.status, kSucceeded);
  // The restored run numbers its steps on from the save, so its rows are compared with the whole
  // run's rows from step 1001.
  const std::string expected = rowsFrom("states.csv", 1001);
  // Checks that the compared tail holds the leak at step 1840, so a match also shows the restored
  // parameters drove the chart to the same event.
  ASSERT_THAT(expected, HasSubstr("\n1840,")) << "the rows after the save hold the leak";
  EXPECT_EQ(rowsFrom("rest.csv", 1), expected);
}

TEST_F(RunConfigurationTest, ARestoreSaysWhichSavedParametersAParamReplacedAndSavesThoseInForce) {
  const std::string saved = at("at1835.json").string();
  // Saves at step 1835, before the leak row that the previous test finds at 1840.
  ASSERT_EQ(leakRun("whole.csv", kTuning + std::vector<std::string>{"--save", "1835:" + saved}).status, kSucceeded);
  const std::string again = at("at1838.json").string();
  // Gives debitMaxi a new value and volumeMini the value it was saved with. The run then saves
  // again at step 1838, so the second file shows the values actually in force.
  const sim_runs::RunOutcome changed = leakRun("rest.csv", {"--restore", saved, "--param", "debitMaxi=2000", "--param",
                                                            "volumeMini=50", "--save", "1838:" + again});
  ASSERT_EQ(changed.status, kSucceeded) << changed.err;
  // volumeMini is given its saved value: only debitMaxi changes.
  EXPECT_THAT(changed.err,
              HasSubstr(fmt::format("tarvik-sim: --param changes what {} saved: debitMaxi 1000 -> 2000\n", saved)));
  // The first and last "tarvik-sim:" positions are equal only when exactly one such line was
  // written: the change note.
  EXPECT_EQ(changed.err.find("tarvik-sim:"), changed.err.rfind("tarvik-sim:")) << changed.err;
  const auto parameters = nlohmann::json::parse(read("at1838.json"))["blocks"][0]["parameters"];
  // Five entries: the state written after the restore keeps all parameters, not only the one that
  // was given.
  ASSERT_EQ(parameters.size(), 5u);
  // debitMaxi holds 2000, the --param value, not the 1000 it was restored with.
  EXPECT_EQ(parameters[0], nlohmann::json::parse(R"({"name": "debitMaxi", "value": 2000})"));
  EXPECT_EQ(parameters[4], nlohmann::json::parse(R"({"name": "volumeMini", "value": 50})"));
}

// A state file written before the parameters were kept with it: the same blocks and cells, no
// "parameters". It restores as it always did, with every --param given.
TEST_F(RunConfigurationTest, AStateSavedWithoutParametersRestoresWithEveryParamGiven) {
  const std::string saved = at("at1000.json").string();
  ASSERT_EQ(leakRun("whole.csv", kTuning + std::vector<std::string>{"--save", "1000:" + saved}).status, kSucceeded);
  // ordered_json keeps the key order, so the rewritten file differs from the saved one only in the
  // removed "parameters" entries.
  auto document = nlohmann::ordered_json::parse(read("at1000.json"));
  for (auto& block : document["blocks"]) block.erase("parameters");
  const fs::path old = write("old.json", document.dump(2));

  // Without --param, the old state has nothing to supply, so all five parameters are reported
  // missing with a note on the file.
  const sim_runs::RunOutcome refused = leakRun("refused.csv", {"--restore", old.string()});
  EXPECT_EQ(refused.status, kBadUsage);
  EXPECT_THAT(refused.err, HasSubstr(fmt::format("no value for the parameters debitMaxi, debitMini, volumeMaxi, "
                                                 "volumeMini, debitRupture of tarvik_complet_IHM chart 1: give each "
                                                 "with --param NAME=VALUE ({} holds no parameters",
                                                 old.string())));
  // The refusal happens before any step, so the CSV is never created.
  EXPECT_FALSE(fs::exists(at("refused.csv")));

  const sim_runs::RunOutcome restored =
      leakRun("rest.csv", kTuning + std::vector<std::string>{"--restore", old.string()});
  ASSERT_EQ(restored.status, kSucceeded) << restored.err;
  EXPECT_EQ(rowsFrom("rest.csv", 1), rowsFrom("whole.csv", 1001));
}

}  // namespace
}  // namespace tarvik::sim
