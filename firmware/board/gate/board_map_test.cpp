// The board's address map is written twice, for two tool chains: board_map.h for the host side
// that emulates the board, board.ld for the linker that lays the images out. They must agree,
// or an image would be placed where the emulator has no memory.
#include "board_map.h"
#include "text_patterns.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace tarvik::board {
namespace {

struct Region {
  std::uint64_t origin;
  std::uint64_t length;
};

std::string linkerScript() {
  std::ifstream in(TARVIK_LINKER_SCRIPT);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The MEMORY regions, "NAME (attributes) : ORIGIN = 0x..., LENGTH = nK".
std::map<std::string, Region> memoryRegions(const std::string& script) {
  std::map<std::string, Region> regions;
  const auto found = test_support::allMatches(
      script, R"((\w+)\s*\(\w+\)\s*:\s*ORIGIN\s*=\s*(0x[0-9A-Fa-f]+)\s*,\s*LENGTH\s*=\s*(\d+)K)");
  for (const auto& region : found) {
    regions[region[1]] = {std::stoull(region[2], nullptr, 16), std::stoull(region[3]) * 1024};
  }
  return regions;
}

TEST(BoardMap, TheLinkerScriptLaysImagesOutOnTheMapTheHostEmulates) {
  const std::string script = linkerScript();
  ASSERT_FALSE(script.empty()) << "cannot read " << TARVIK_LINKER_SCRIPT;
  const auto regions = memoryRegions(script);
  ASSERT_TRUE(regions.contains("FLASH") && regions.contains("RAM"))
      << "no FLASH and RAM regions in " << TARVIK_LINKER_SCRIPT;
  EXPECT_EQ(regions.at("FLASH").origin, TARVIK_FLASH_BASE);
  EXPECT_EQ(regions.at("FLASH").length, TARVIK_FLASH_SIZE);
  EXPECT_EQ(regions.at("RAM").origin, TARVIK_RAM_BASE);
  EXPECT_EQ(regions.at("RAM").length, TARVIK_RAM_SIZE);

  const auto guard = test_support::firstMatch(script, R"(__tarvik_guard_size\s*=\s*(\d+)\s*;)");
  ASSERT_TRUE(guard) << "no __tarvik_guard_size in " << TARVIK_LINKER_SCRIPT;
  EXPECT_EQ(std::stoul((*guard)[1]), TARVIK_STACK_GUARD_SIZE);
}

}  // namespace
}  // namespace tarvik::board
