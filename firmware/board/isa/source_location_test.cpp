// Addresses of the test programs located in their sources: the function and line of a faulting
// instruction, the functions inlined code was inlined into, paths relative to the source tree
// only when inside it, and what is left without debug information.
#include "source_location.h"

#include <gtest/gtest.h>

#include "elf_dwarf.h"
#include "fault_test_support.h"
#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

using testing::ChainScenario;
using testing::FaultedRun;
using testing::markedLine;
using testing::testSource;

TEST(SourceLocation, AFaultingInstructionIsFoundWithItsFunctionAndLine) {
  const std::string chain = testSource("call_chain.c");
  struct Case {
    ChainScenario scenario;
    std::vector<SourceLocation> expected;
  };
  const Case cases[] = {
      {ChainScenario::NestedCalls, {{"ecrit_en_flash()", chain, markedLine("call_chain.c", "faute")}}},
      // Inlined code names the function written in the sources, then where it was inlined.
      {ChainScenario::InlinedCode,
       {{"ecrit_en_ligne()", chain, markedLine("call_chain.c", "faute-en-ligne")},
        {"appelle_en_ligne()", chain, markedLine("call_chain.c", "appel-en-ligne")}}},
  };
  for (const Case& c : cases) {
    const FaultedRun run(c.scenario);
    const ElfDwarf debug(run.elf());
    const SourceLocator locator(debug, run.image(), TARVIK_SOURCE_DIR);
    EXPECT_EQ(locator.locate(run.fault().pc), c.expected) << "scenario " << static_cast<unsigned>(c.scenario);
  }
}

TEST(SourceLocation, AssemblyIsLocatedByItsLineTableAndNamedByItsSymbol) {
  // faults_asm.s has lines (the assembler's -g) and no debug entries for its functions.
  const FaultedRun run("faults", 2);
  const ElfDwarf debug(run.elf());
  const SourceLocator locator(debug, run.image(), TARVIK_SOURCE_DIR);
  const SourceLocation expected{"ecrit_flash()", testSource("faults_asm.s"),
                                testing::lineHolding("faults_asm.s", "str r0, [r1, #4]")};
  EXPECT_EQ(locator.locate(run.fault().pc), std::vector{expected});
}

TEST(SourceLocation, FilesAreRelativeToTheSourceTreeOnlyInsideIt) {
  const FaultedRun run(ChainScenario::NestedCalls);
  const ElfDwarf debug(run.elf());
  const std::filesystem::path absolute = std::filesystem::path(TARVIK_ISA_TESTDATA) / "call_chain.c";
  const std::string tree = TARVIK_SOURCE_DIR;
  struct Case {
    std::filesystem::path tree;
    std::string expected;
  };
  const Case cases[] = {
      {tree, testSource("call_chain.c")},
      {tree + "/", testSource("call_chain.c")},
      {std::filesystem::path(TARVIK_ISA_TESTDATA) / "..", "testdata/call_chain.c"},
      {"/elsewhere", absolute.lexically_normal().string()},
      {tree + "-autre", absolute.lexically_normal().string()},  // a sibling whose name only starts alike
      {"", absolute.lexically_normal().string()},
  };
  for (const Case& c : cases) {
    const SourceLocator locator(debug, run.image(), c.tree);
    EXPECT_EQ(locator.locate(run.fault().pc).front().file, c.expected) << c.tree;
  }
}

TEST(SourceLocation, WithoutDebugInformationFunctionsAreNamedFromTheSymbols) {
  const auto bytes = testing::fileBytes(TARVIK_IMAGE_WITHOUT_DEBUG_INFO);
  const ElfImage image = ElfImage::fromBytes(bytes, "sans_debogage.elf");
  const ElfDwarf debug(bytes);
  const SourceLocator locator(debug, image, TARVIK_SOURCE_DIR);
  const auto reset = image.symbol("Reset_Handler");
  ASSERT_TRUE(reset);
  const std::vector<SourceLocation> named = {{"Reset_Handler()", "", 0}};
  EXPECT_EQ(locator.locate(reset->address + 2), named);
  const std::vector<SourceLocation> unknown = {SourceLocation{}};
  EXPECT_EQ(locator.locate(kRam.base), unknown) << "no function holds RAM";
}

TEST(SourceLocation, BytesThatAreNoImageLocateNothing) {
  const auto bytes = testing::fileBytes(TARVIK_IMAGE_WITHOUT_DEBUG_INFO);
  const ElfImage image = ElfImage::fromBytes(bytes, "base.elf");
  for (const std::vector<std::uint8_t>& garbage : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(64, 0x7F),
                                                   std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 60)}) {
    const ElfDwarf debug(garbage);
    const SourceLocator locator(debug, image, TARVIK_SOURCE_DIR);
    EXPECT_EQ(locator.locate(image.symbol("Reset_Handler")->address).front().function, "Reset_Handler()");
  }
}

}  // namespace
}  // namespace tarvik::board::isa
