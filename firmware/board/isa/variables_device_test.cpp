// Every device image's variables as its two builds find them, each in its own debug information:
// the host executable's (the units of the image's firmware) and the ELF's (the cortex-m3 preset's,
// built first) name the same variables with the same types and sizes, so that a scenario reaches
// the same ones on both.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "runner/debug_info_variables.h"
#include "runner/described_variables.h"
#include "runner/host_image_variables.h"

namespace tarvik::board::isa {
namespace {

namespace fs = std::filesystem;

TEST(VariablesOfBothBuilds, AreTheSameForEveryDeviceImage) {
  ASSERT_TRUE(fs::is_directory(TARVIK_TARGET_BIN_DIR)) << TARVIK_TARGET_BIN_DIR << ": build the cortex-m3 preset first";
  std::set<fs::path> elfFiles;
  for (const fs::directory_entry& entry : fs::directory_iterator(TARVIK_TARGET_BIN_DIR)) {
    if (entry.path().extension() == ".elf") {
      elfFiles.insert(entry.path());
    }
  }
  ASSERT_FALSE(elfFiles.empty()) << "no image in " << TARVIK_TARGET_BIN_DIR << ": build the cortex-m3 preset first";
  for (const fs::path& elf : elfFiles) {
    SCOPED_TRACE(elf.stem().string());
    const runner::DebugInfoVariables onTheBoard(elf, [](const fs::path& /*source*/) { return true; });
    const runner::DebugInfoVariables onTheHost = runner::readImageVariables(fs::path(TARVIK_HOST_BIN_DIR) / elf.stem());
    ASSERT_EQ(onTheBoard.variables().unknownBecause(), "");
    ASSERT_EQ(onTheHost.variables().unknownBecause(), "");
    EXPECT_EQ(runner::described(onTheHost.variables()), runner::described(onTheBoard.variables()));
  }
}

}  // namespace
}  // namespace tarvik::board::isa
