// Tests of the hosting contract through a loaded valve library: text commands, routing of block
// methods and its error texts, the library's lifecycle and lock, and libraries sharing nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosting/block_library.h"
#include "hosting/chart_error.h"
#include "testing/valve_bench.h"
#include "valve/valve_charts.h"

namespace tarvik::chart {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::kModel;
using testing::kModel2;
using testing::ValveBench;

// Reads every element through numberAt in element order, so answers of any shape compare as flat
// vectors.
std::vector<double> numbers(const Array& array) {
  std::vector<double> values;
  for (std::size_t i = 0; i < array.numel(); ++i) values.push_back(array.numberAt(i));
  return values;
}

// Each text becomes one string array, in the order given, ready to pass as a command's arguments.
std::vector<Array::Ptr> words(std::initializer_list<std::string_view> texts) {
  std::vector<Array::Ptr> args;
  for (auto text : texts) args.push_back(Array::string(text));
  return args;
}

// With no second argument the library answers its own four-number checksum; "machine", "makefile"
// and "target" all give that same answer, and "exportedFcn" gives four zeros.
TEST(TextCommands, ChecksumAnswersByTheirSecondArgument) {
  ValveBench bench;
  const auto library = numbers(*bench.library.command("sf_get_check_sum"));
  ASSERT_EQ(library.size(), 4u);
  EXPECT_NE(library, std::vector<double>(4, 0.0));
  for (const char* same : {"machine", "makefile", "target"}) {
    EXPECT_EQ(numbers(*bench.library.command(words({"sf_get_check_sum", same}))), library) << same;
  }
  // A number in place of the second word is not refused: it still gets the library checksum.
  std::vector<Array::Ptr> notText;
  notText.push_back(Array::string("sf_get_check_sum"));
  notText.push_back(Array::doubleScalar(7));
  EXPECT_EQ(numbers(*bench.library.command(notText)), library);
  EXPECT_THAT(numbers(*bench.library.command(words({"sf_get_check_sum", "exportedFcn"}))), ElementsAre(0, 0, 0, 0));

  // Builds "sf_get_check_sum" "chart" N; chart 3 is not in this library, so it answers zeros
  // rather than failing.
  auto chartChecksum = [&](double chart) {
    std::vector<Array::Ptr> args = words({"sf_get_check_sum", "chart"});
    args.push_back(Array::doubleScalar(chart));
    return numbers(*bench.library.command(args));
  };
  EXPECT_NE(chartChecksum(1), chartChecksum(2));
  EXPECT_NE(chartChecksum(1), std::vector<double>(4, 0.0));
  EXPECT_THAT(chartChecksum(3), ElementsAre(0, 0, 0, 0));
}

// Each form below must throw LibraryError whose text is exactly "Unsuccessful command.".
TEST(TextCommands, UnhandledFormsEndWithUnsuccessfulCommand) {
  ValveBench bench;
  const std::vector<std::vector<Array::Ptr>> refused = [] {
    std::vector<std::vector<Array::Ptr>> cases;
    // Unlike an unknown chart number, which answers zeros, leaving the number out is refused.
    cases.push_back(words({"sf_get_check_sum", "chart"}));  // chart without a number
    cases.push_back(words({"sf_get_check_sum", "somethingElse"}));
    cases.push_back(words({"no_such_command"}));
    cases.push_back(words({"get_autoinheritance_info"}));
    // A model name other than the library's own is refused, whatever follows it.
    cases.push_back(words({"get_eml_resolved_functions_info", "otherModel", "x"}));
    cases.push_back(words({"sf_debug_api"}));  // the driver's observer has no debugger
    std::vector<Array::Ptr> notText;
    notText.push_back(Array::doubleScalar(1));
    cases.push_back(std::move(notText));
    return cases;
  }();
  // The catch checks the text and rethrows, so EXPECT_THROW still sees the exception and also
  // checks its type.
  for (const auto& args : refused) {
    EXPECT_THROW(
        try { bench.library.command(args); } catch (const sim::LibraryError& e) {
          EXPECT_STREQ(e.what(), "Unsuccessful command.");
          throw;
        },
        sim::LibraryError);
  }
}

// Chart 1's port description is a struct whose fields come in this order, with three inputs, two
// outputs and an empty double for parameters.
TEST(TextCommands, PortDescriptionAndItsEmptyAnswers) {
  ValveBench bench;
  const auto ports = bench.library.command("get_autoinheritance_info", {1});
  ASSERT_TRUE(ports->isClass(ArrayClass::Struct));
  EXPECT_THAT(ports->fieldNames(), ElementsAre("checksum", "inputs", "parameters", "outputs"));
  EXPECT_EQ(ports->field(0, "checksum")->rows(), 4u);
  EXPECT_EQ(ports->field(0, "inputs")->numel(), 3u);
  EXPECT_EQ(ports->field(0, "outputs")->numel(), 2u);
  EXPECT_TRUE(ports->field(0, "parameters")->isClass(ArrayClass::Double));
  EXPECT_TRUE(ports->field(0, "parameters")->isEmpty());
  const Array* output = ports->field(0, "outputs");
  // Output element 1 is a real 1x1 signal whose type struct has base 10 and an empty fixpt.
  EXPECT_THAT(numbers(*output->field(1, "size")), ElementsAre(1, 1));
  EXPECT_EQ(output->field(1, "type")->field(0, "base")->numberAt(0), 10.0);
  EXPECT_TRUE(output->field(1, "type")->field(0, "fixpt")->isEmpty());
  EXPECT_EQ(output->field(1, "complexity")->numberAt(0), 0.0);
  // Chart 2 describes a single input.
  EXPECT_EQ(bench.library.command("get_autoinheritance_info", {2})->field(0, "inputs")->numel(), 1u);

  // A chart the library lacks gets a 0x0 double rather than an error.
  const auto none = bench.library.command("get_autoinheritance_info", {3});
  EXPECT_TRUE(none->isClass(ArrayClass::Double));
  EXPECT_EQ(none->rows(), 0u);
  EXPECT_EQ(none->cols(), 0u);

  // Asks for resolved functions by model name and chart number.
  auto resolved = [&](const char* model, double chart) {
    std::vector<Array::Ptr> args = words({"get_eml_resolved_functions_info", model});
    args.push_back(Array::doubleScalar(chart));
    return bench.library.command(args);
  };
  // Chart 2 answers an empty struct, chart 3 an empty double, and a different model name throws.
  EXPECT_TRUE(resolved(kModel2, 2)->isClass(ArrayClass::Struct));
  EXPECT_TRUE(resolved(kModel2, 2)->isEmpty());
  EXPECT_TRUE(resolved(kModel2, 3)->isClass(ArrayClass::Double));
  EXPECT_TRUE(resolved(kModel2, 3)->isEmpty());
  EXPECT_THROW(resolved(kModel, 1), sim::LibraryError);  // the other valve model's name
}

// Each block brought up takes one lock; sf_mex_unlock returns no array and drops the count to zero
// however many locks were held.
TEST(TextCommands, MexUnlockReleasesEveryLock) {
  ValveBench bench;
  bench.readyBlock(1);
  bench.readyBlock(2);
  EXPECT_EQ(bench.library.host().lockCount(), 2);
  EXPECT_EQ(bench.library.command("sf_mex_unlock"), nullptr);
  EXPECT_EQ(bench.library.host().lockCount(), 0);
}

// The error names the path after its first slash; past 899 characters only the last 900 are kept,
// prefixed with "...", so the 1000-character rest900 loses its 100 leading x's.
TEST(Routing, MissingChartEndsWithTheBlockPathAfterItsFirstSlash) {
  struct Case {
    std::string model;
    int chart;
    std::string path;
    std::string expected;
  };
  const std::string rest899(899, 'a');
  const std::string rest900 = std::string(100, 'x') + std::string(900, 'b');
  const Case cases[] = {
      {kModel2, 3, "top/sub/Chart",
       "The chart name sub/Chart is not present in the compiled state machine. Cannot continue simulation."},
      {kModel, 1, "top/Chart",
       "The chart name Chart is not present in the compiled state machine. Cannot continue simulation."},
      {"otherModel", 1, "top/" + rest899,
       "The chart name " + rest899 + " is not present in the compiled state machine. Cannot continue simulation."},
      {kModel2, 0, "top/" + rest900,
       "The chart name ..." + std::string(900, 'b') +
           " is not present in the compiled state machine. Cannot continue simulation."},
  };
  for (const auto& c : cases) {
    ValveBench bench;
    sim::SimBlock& block = bench.addBlock(1);
    // Rebinding the handle makes setWorkWidths look up the case's model and chart instead of the
    // ones the block was built with.
    block.block().path = c.path;
    bench.library.host().bindBlock(block.block().handle, c.model, c.chart);
    try {
      block.setWorkWidths();
      ADD_FAILURE() << c.model << " chart " << c.chart << " was found";
    } catch (const sim::LibraryError& e) {
      EXPECT_EQ(e.what(), c.expected);
    }
  }
  // At 899 characters the name is shown whole.
  EXPECT_EQ(chartNotPresentText("top/" + rest899).find("..."), std::string::npos);
}

// A bare BlockLibrary, with no host: for one of its own charts an unknown method throws with the
// dispatcher's name, while another model's name or a missing chart returns false instead of
// throwing.
TEST(Routing, ChartMethodDispatcherRefusesOtherMethods) {
  BlockLibrary library(kModel2, valve::valveLibraryChecksum(), valve::valveCharts(kModel2));
  Block block;
  try {
    library.dispatch(kModel2, 1, "", 112, block);
    FAIL() << "method 112 was handled";
  } catch (const ChartError& e) {
    EXPECT_STREQ(e.what(),
                 "Chart Internal Error:\nError calling c1_tarvik_RearmementDeclenchement2_method_dispatcher.\n"
                 "Can't handle method 112.\n");
  }
  EXPECT_FALSE(library.dispatch(kModel, 1, "", 112, block));
  EXPECT_FALSE(library.dispatch(kModel2, 3, "", 112, block));
  BlockLibrary other(kModel, valve::valveLibraryChecksum(), valve::valveCharts(kModel));
  // Method 3 is equally unknown to chart 2 of the other valve library.
  EXPECT_THROW(
      try { other.dispatch(kModel, 2, "", 3, block); } catch (const ChartError& e) {
        EXPECT_THAT(e.what(),
                    HasSubstr("c2_tarvik_RearmementDeclenchement_method_dispatcher.\nCan't handle method 3."));
        throw;
      },
      ChartError);
}

// A method the chart lacks throws a LibraryError naming it; method 108 has no name here, so its
// number is shown.
TEST(Routing, MethodsAChartDoesNotProvideAreUnexpected) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  const std::pair<int, const char*> cases[] = {
      {method::Derivatives, "Unexpected call to mdlDerivatives"},
      {103, "Unexpected call to mdlUpdate"},
      {108, "Unexpected call to block method 108"},
  };
  for (const auto& [flag, text] : cases) {
    try {
      bench.library.method(block.block(), flag);
      ADD_FAILURE() << flag << " was handled";
    } catch (const sim::LibraryError& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
}

// Stepping a block that was never started fails with a text that contains the block's path as
// addBlock built it.
TEST(Routing, MethodsBeforeStartNameTheBlock) {
  ValveBench bench;
  sim::SimBlock& block = bench.addBlock(2);
  EXPECT_THROW(
      try { block.step(); } catch (const sim::LibraryError& e) {
        EXPECT_THAT(e.what(), HasSubstr(bench.model + "/Chart2"));
        throw;
      },
      sim::LibraryError);
}

// setWorkWidths drops the derivatives callback and copies into the block the same four numbers the
// chart checksum command answers for chart 2.
TEST(Lifecycle, SetWorkWidthsSetsChecksumAndClearsDerivatives) {
  ValveBench bench;
  sim::SimBlock& block = bench.addBlock(2);
  block.block().derivatives = [](Block&) {};
  block.setWorkWidths();
  EXPECT_EQ(block.block().derivatives, nullptr);
  std::vector<Array::Ptr> args = words({"sf_get_check_sum", "chart"});
  args.push_back(Array::doubleScalar(2));
  const auto expected = numbers(*bench.library.command(args));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(block.block().checksum[i], expected[i]);
}

// Output 2 is marked reusable, so initialise must leave its 7 alone while output 1 is reset.
TEST(Lifecycle, OutputsTakeInitialValuesAtEveryInitialiseButNotAtStart) {
  ValveBench bench;
  sim::SimBlock& block = bench.addBlock(1);
  block.block().reusableOutputs[2] = true;  // the host reuses moteur's signal: left alone
  *static_cast<double*>(block.block().outputs[1].address) = 7.0;
  *static_cast<double*>(block.block().outputs[2].address) = 7.0;
  block.setWorkWidths();
  block.start();
  // Start alone does not reset outputs: output 1 still holds 7.
  EXPECT_EQ(block.output(1), 7.0);
  block.initialise();
  EXPECT_EQ(block.output(1), 0.0);
  EXPECT_EQ(block.output(2), 7.0);
  // Once no longer reusable, output 2 is set by the step and reset to 0 by the next initialise.
  block.block().reusableOutputs[2] = false;
  block.step();
  EXPECT_EQ(block.output(2), -1.0);
  block.initialise();
  EXPECT_EQ(block.output(1), 0.0);
  EXPECT_EQ(block.output(2), 0.0);
  EXPECT_EQ(block.testPoint("Chart/vanneFermee"), 0);
  // Empties the console so the next takeEcho holds only this step's echo.
  bench.takeEcho();
  block.step();  // inactive again: the default path is taken afresh
  EXPECT_EQ(bench.takeEcho(), "moteur =\n-1\n");
}

// After one step, enable and disable with a changed input run no step: the state, output 2 and the
// coverage observer's first taken count all stay put.
TEST(Lifecycle, EnableAndDisableChangeNothing) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  block.step();
  block.setInput(0, 0.0);
  block.enable();
  block.disable();
  EXPECT_EQ(block.testPoint("Chart/vanneFermee"), 1);
  EXPECT_EQ(block.output(2), -1.0);
  EXPECT_EQ(bench.observer.recordFor(block.block())->taken[0], 0);
}

// Both blocks use chart 1, yet stepping the first leaves the second's state and output untouched.
TEST(Lifecycle, TwoBlocksHaveSeparateInstancesAndTheFirstTerminateEndsTheLibrary) {
  ValveBench bench;
  sim::SimBlock& first = bench.readyBlock(1);
  sim::SimBlock& second = bench.readyBlock(1);
  first.step();
  EXPECT_EQ(first.testPoint("Chart/vanneFermee"), 1);
  EXPECT_EQ(second.testPoint("Chart/vanneFermee"), 0);
  EXPECT_EQ(second.output(2), 0.0);
  EXPECT_EQ(bench.library.host().lockCount(), 2);

  // A single terminate clears the block's user data, withdraws its test points, releases both
  // locks and ends the machine once.
  first.terminate();
  EXPECT_EQ(first.block().userData, nullptr);
  EXPECT_EQ(bench.library.host().testPoints(first.block()), nullptr);
  EXPECT_EQ(bench.library.host().lockCount(), 0);
  EXPECT_THAT(bench.observer.machinesEnded(), ElementsAre(kModel2));
  second.step();  // the other block goes on with its own instance
  EXPECT_EQ(second.output(2), -1.0);

  // After the library was ended, start must set it up again before the block can initialise and
  // step.
  first.start();  // initialises the library again
  first.initialise();
  first.step();
  EXPECT_EQ(first.output(2), -1.0);
  second.terminate();
  EXPECT_THAT(bench.observer.machinesEnded(), ElementsAre(kModel2, kModel2));
  // The second block has no instance left, so this terminate ends nothing more.
  second.terminate();  // a terminate without an instance only ends the library once
  EXPECT_EQ(bench.observer.machinesEnded().size(), 2u);
}

// Each bench loads its own library with its own console, host and observer.
TEST(Lifecycle, BothValveLibrariesInOneProcessShareNothing) {
  ValveBench second(kModel2);
  ValveBench first(kModel);
  sim::SimBlock& a = first.readyBlock(1);
  sim::SimBlock& b = second.readyBlock(1);
  a.step();
  EXPECT_EQ(b.testPoint("Chart/vanneFermee"), 0);
  // Only the stepped library echoes, and only to its own console.
  EXPECT_EQ(first.takeEcho(), "moteur =\n-1\n");
  EXPECT_EQ(second.takeEcho(), "");
  // The other library's machine goes on, still holding its one lock, and its block still steps.
  a.terminate();  // ends only its own library
  EXPECT_TRUE(first.observer.machinesEnded().size() == 1 && second.observer.machinesEnded().empty());
  EXPECT_EQ(second.library.host().lockCount(), 1);
  b.step();
  EXPECT_EQ(b.output(2), -1.0);
}

// A refused disp fails the step with the host's last error, or, when that is empty, with a text
// naming disp.
TEST(HostCalls, FailedEchoEndsWithTheHostsLastErrorOrTheFunctionName) {
  const std::pair<std::string, std::string> cases[] = {
      {"console closed", "console closed"},
      {"", "Error calling host function 'disp'."},
  };
  for (const auto& [hostText, expected] : cases) {
    ValveBench bench;
    sim::SimBlock& block = bench.readyBlock(2);
    bench.library.host().refuse("disp", hostText);
    try {
      block.step();
      ADD_FAILURE() << "the echo did not fail";
    } catch (const sim::LibraryError& e) {
      EXPECT_EQ(e.what(), expected);
    }
    // Output 2 already holds 1.0 after the failed step.
    EXPECT_EQ(block.output(2), 1.0) << "the value is stored before it is echoed";
  }
}

}  // namespace
}  // namespace tarvik::chart
