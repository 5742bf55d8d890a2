// Gate stores found from a block's code alone: each way of loading the gate's address into the
// base register, and the stores that are not calls.
#include "gate_stores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "isa_test_support.h"

namespace tarvik::board::isa {
namespace {

using testing::thumbCode;

// The block's start address. Literal addresses in the cases follow from it: the LDR at 0x100 with
// imm8 1 reads ((0x100 + 4) & ~3) + 4 = 0x108.
constexpr std::uint32_t kAt = 0x100;

struct Case {
  std::string name;
  std::vector<std::uint8_t> code;
  // Words readable by literal loads, keyed by address; any address missing here reads as nothing.
  std::map<std::uint32_t, std::uint32_t> literals;
  std::vector<std::uint32_t> returns;  // offsets from kAt
};

TEST(GateStores, AreFoundThroughTheConstantsTheBlockLoads) {
  const std::vector<Case> cases = {
      {"a component stub: MOV.W of the gate's address, the store, then the return",
       thumbCode({0x2300, 0x2203, 0xB086, 0xE9CD, 0x2301, 0x9305, 0xF04F, 0x4380, 0xAA01, 0x601A, 0xB006, 0x4770}),
       {},
       {20}},
      {"a literal load", thumbCode({0x4901, 0x6008, 0xE7FE}), {{0x108, 0x40000000}}, {4}},
      {"a wide literal load", thumbCode({0xF8DF, 0x3008, 0x601A, 0xE7FE}), {{0x10C, 0x40000000}}, {6}},
      {"MOVW and MOVT", thumbCode({0xF240, 0x0200, 0xF2C4, 0x0200, 0x6010, 0xBF00}), {}, {10}},
      {"the register loaded again with an address in RAM",
       thumbCode({0xF04F, 0x4380, 0xF04F, 0x5300, 0x601A, 0xBF00}),
       {},
       {}},
      {"a store through the stack pointer", thumbCode({0xF04F, 0x4380, 0x9001, 0xBF00}), {}, {}},
      {"a literal that cannot be read", thumbCode({0x4901, 0x6008, 0xE7FE}), {}, {}},
      {"a store into the gate that ends its block", thumbCode({0xF04F, 0x4380, 0x601A}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = gateStoreReturns(c.code, kAt, [&c](std::uint32_t address) -> std::optional<std::uint32_t> {
      const auto literal = c.literals.find(address);
      // An address outside the map yields nothing, which leaves the base register unknown, as in
      // the unreadable-literal case.
      return literal == c.literals.end() ? std::nullopt : std::optional(literal->second);
    });
    std::vector<std::uint32_t> expected;
    for (const std::uint32_t offset : c.returns) {
      // Offsets become absolute addresses because gateStoreReturns reports addresses inside the
      // block.
      expected.push_back(kAt + offset);
    }
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace tarvik::board::isa
