// `expect var` against a memory that is not this process's: each type's bytes read through the
// memory given, little-endian, at addresses that mean nothing on the host.
#include "variable_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scenario/scenario_parser.h"

namespace tarvik::runner {
namespace {

using board::ImageVariable;
using board::VariableType;

// Target RAM as a map of addresses to bytes; reading a byte never stored is a fault.
class TargetBytes final : public board::VariableMemory {
 public:
  void read(const ImageVariable& variable, std::span<std::byte> bytes) const override {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::byte>(bytes_.at(variable.address + i));
    }
  }
  void store(std::uint64_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes_[address + i] = bytes[i];
    }
  }

 private:
  std::map<std::uint64_t, std::uint8_t> bytes_;
};

TEST(VariableCheck, ReadsEachTypeLittleEndianThroughTheMemoryGiven) {
  const std::array<ImageVariable, 7> variables{{
      {"u8", VariableType::U8, 0x20000000, 1},
      {"i8", VariableType::I8, 0x20000001, 1},
      {"u16", VariableType::U16, 0x20000002, 2},
      {"i16", VariableType::I16, 0x20000004, 2},
      {"u32", VariableType::U32, 0x20000008, 4},
      {"f32", VariableType::F32, 0x2000000C, 4},
      {"text", VariableType::Bytes, 0x20000010, 6},
  }};
  TargetBytes memory;
  memory.store(0x20000000, {0xFB, 0xFB, 0x34, 0x12, 0xFB, 0xFF});
  memory.store(0x20000008, {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xAC, 0x41});
  memory.store(0x20000010, {'a', 'b', 'c', 0, 0, 0});

  struct Case {
    const char* step;
    std::optional<std::string> mismatch;  // what the variable is shown to hold; none: it holds the value
  };
  const Case cases[] = {
      {"expect var u8 251", std::nullopt},
      {"expect var u8 250", "251 (0xFB)"},
      {"expect var i8 -5", std::nullopt},
      {"expect var i8 5", "-5 (0xFB)"},
      {"expect var u16 0x1234", std::nullopt},
      {"expect var u16 4661", "4660 (0x1234)"},
      {"expect var i16 -5", std::nullopt},
      {"expect var i16 0xFFFA", "-5 (0xFFFB)"},
      {"expect var u32 305419896", std::nullopt},
      {"expect var u32 0x12345679", "305419896 (0x12345678)"},
      {"expect var f32 21.5", std::nullopt},
      {"expect var f32 0x41AC0000", std::nullopt},
      {"expect var f32 21.25", "21.5 (0x41AC0000)"},
      {"expect var text \"abc\"", std::nullopt},
      {"expect var text \"ab\"", "\"abc\""},
  };
  for (const Case& c : cases) {
    const Scenario scenario = parseScenario(c.step, "t.scn");
    ASSERT_EQ(scenario.size(), 1u) << c.step;
    const VariableCheck check =
        resolveVariable(std::get<ExpectVar>(scenario.front().action), scenario.front().origin, variables);
    EXPECT_EQ(compareVariable(check, memory), c.mismatch) << c.step;
  }
}

// wait-var's orders read the values as the type does: a signed byte's 0xFB is below zero, a
// float compares as a float (a NaN satisfies != only), and == with a 0x pattern still compares
// bits. A byte array compares as expect var does, or not at all.
TEST(VariableCheck, WaitVarComparesValuesAsTheirTypeReadsThem) {
  const std::array<ImageVariable, 6> variables{{
      {"u8", VariableType::U8, 0x20000000, 1},
      {"i8", VariableType::I8, 0x20000001, 1},
      {"i16", VariableType::I16, 0x20000002, 2},
      {"f32", VariableType::F32, 0x20000004, 4},
      {"nan", VariableType::F32, 0x20000008, 4},
      {"text", VariableType::Bytes, 0x20000010, 4},
  }};
  TargetBytes memory;
  memory.store(0x20000000, {0xFB, 0xFB, 0xFB, 0xFF, 0x00, 0x00, 0xAC, 0x41, 0x00, 0x00, 0xC0, 0x7F});
  memory.store(0x20000010, {'a', 'b', 0, 0});

  struct Case {
    const char* step;
    bool holds;
  };
  const Case cases[] = {
      {"wait-var u8 > 250", true},       {"wait-var u8 > 251", false},       {"wait-var u8 >= 0xFB", true},
      {"wait-var i8 < 0", true},         {"wait-var i8 < 0xFA", false},      {"wait-var i8 == 0xFB", true},
      {"wait-var i8 != -5", false},      {"wait-var i16 <= -5", true},       {"wait-var i16 > -6", true},
      {"wait-var i16 < -5", false},      {"wait-var f32 > 21.25", true},     {"wait-var f32 <= 0x41AC0000", true},
      {"wait-var f32 < 21.5", false},    {"wait-var f32 != 21.5", false},    {"wait-var nan != 0", true},
      {"wait-var nan < 1", false},       {"wait-var nan >= 1", false},       {"wait-var nan == 0x7FC00000", true},
      {"wait-var text == \"ab\"", true}, {"wait-var text != \"ab\"", false}, {"wait-var text != \"a\"", true},
  };
  for (const Case& c : cases) {
    const Scenario scenario = parseScenario(c.step, "t.scn");
    ASSERT_EQ(scenario.size(), 1u) << c.step;
    const VariableCheck check =
        resolveVariable(std::get<WaitVar>(scenario.front().action), scenario.front().origin, variables);
    const std::optional<std::string> mismatch = compareVariable(check, memory);
    EXPECT_EQ(!mismatch, c.holds) << c.step << ": " << mismatch.value_or("holds");
    if (mismatch) {
      EXPECT_EQ(*mismatch, showVariable(*check.variable, memory)) << c.step;
    }
  }
  EXPECT_EQ(showVariable(variables[1], memory), "-5 (0xFB)");
  EXPECT_EQ(showVariable(variables[4], memory), "nan (0x7FC00000)");
  EXPECT_EQ(showVariable(variables[5], memory), "\"ab\"");
}

// The bytes are those of the moment of the check, not of the resolution before the run.
TEST(VariableCheck, ReadsTheMemoryWhenItCompares) {
  const std::array<ImageVariable, 1> variables{{{"n", VariableType::U16, 0x20000100, 2}}};
  TargetBytes memory;
  memory.store(0x20000100, {0x01, 0x00});
  const Scenario scenario = parseScenario("expect var n 2", "t.scn");
  const VariableCheck check =
      resolveVariable(std::get<ExpectVar>(scenario.front().action), scenario.front().origin, variables);
  EXPECT_EQ(compareVariable(check, memory), "1 (0x0001)");
  memory.store(0x20000100, {0x02, 0x00});
  EXPECT_EQ(compareVariable(check, memory), std::nullopt);
}

}  // namespace
}  // namespace tarvik::runner
