// In-process runs of the tarvik-sim command line on inputs that a process test cannot give easily:
// an empty argument, and headers so wide that a check whose time grew with the square of the width
// would not end. Each case runs in a fresh folder of its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_command_line.h"

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kLibrary = std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_RearmementDeclenchement2_sfun.so";

class RunCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "tarvik_sim_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << text;
    return path;
  }

  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };

  Outcome run(std::vector<std::string> args) {
    args.insert(args.begin(), {"tarvik-sim", kLibrary});
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCommandLine(args, out, err);
    return {status, out.str(), err.str()};
  }

  fs::path folder_;
};

TEST_F(RunCommandLineTest, AnEmptyStepCountIsRefusedBeforeAnythingIsWritten) {
  const fs::path input = write("in.csv", "BP,finCourseBas,finCourseHaut\n1,0,0\n0,0,0\n");
  const fs::path output = folder_ / "out.csv";
  const Outcome outcome = run({"--in", input.string(), "--steps", "", "--out", output.string()});
  EXPECT_EQ(outcome.status, kBadUsage);
  EXPECT_THAT(outcome.err,
              HasSubstr("--steps '': expected a number of steps written in decimal digits, from 0 to 1000000000000"));
  EXPECT_FALSE(fs::exists(output));
}

// 200,000 columns: a check of each name against every name before it would compare 2 x 10^10 pairs.
TEST_F(RunCommandLineTest, AWideHeaderIsRefusedAtItsFirstWrongColumn) {
  constexpr int kWidth = 200'000;
  struct Case {
    const char* what;
    std::function<std::string(int)> column;  // the name of column n, from 1
    int columns;
    std::string message;
  };
  auto inputsThenExtras = [](int n) {
    return n <= 3 ? std::vector<std::string>{"BP", "finCourseBas", "finCourseHaut"}[n - 1] : fmt::format("extra{}", n);
  };
  const Case cases[] = {
      {"an unknown column after the inputs", inputsThenExtras, kWidth,
       "in.csv:1: column 4 ('extra4') is not an input of the diagram"},
      {"the first name again at the end",
       [&](int n) { return n == kWidth + 1 ? std::string("BP") : inputsThenExtras(n); }, kWidth + 1,
       fmt::format("in.csv:1: column {} ('BP') appears twice in the header (also column 1)", kWidth + 1)},
  };
  for (const Case& c : cases) {
    std::string header;
    for (int n = 1; n <= c.columns; ++n) header += (n > 1 ? "," : "") + c.column(n);
    const fs::path input = write("in.csv", header + "\n");
    const Outcome outcome = run({"--in", input.string(), "--steps", "1"});
    EXPECT_EQ(outcome.status, kBadUsage) << c.what;
    EXPECT_THAT(outcome.err, HasSubstr(c.message)) << c.what;
  }
}

}  // namespace
}  // namespace tarvik::sim
