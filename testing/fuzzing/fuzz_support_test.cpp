// The fuzz support: the input splitter's ranges and texts, and the case generator's promise that a
// case depends on (seed, case number) alone, the same on every machine.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_generator.h"
#include "fuzz_input.h"

namespace tarvik::fuzzing {
namespace {

FuzzInput inputOf(const std::vector<std::uint8_t>& bytes) { return FuzzInput(bytes.data(), bytes.size()); }

TEST(FuzzInputTest, IntegersStayInTheirRangeAndTakeOnlyTheBytesTheRangeNeeds) {
  const std::vector<std::uint8_t> bytes{0xFF, 0xFF, 0xFF, 0x07, 0x01};
  FuzzInput in = inputOf(bytes);
  EXPECT_EQ(in.integer<int>(-3, 3), -3 + 0xFF % 7);             // one byte for a range of 7
  EXPECT_EQ(in.integer<std::uint16_t>(0, 999), 0xFFFF % 1000);  // two bytes for a range of 1000
  EXPECT_EQ(in.remaining(), 2U);
  EXPECT_EQ(in.integer<std::int64_t>(INT64_MIN, INT64_MAX), INT64_MIN + 0x0701);  // full range, no modulo
  EXPECT_TRUE(in.empty());
  EXPECT_EQ(in.integer<int>(5, 9), 5);  // exhausted: the low end
  EXPECT_EQ(in.byte(), 0);
}

TEST(FuzzInputTest, TextsEndAtASingleBackslashAndKeepADoubledOne) {
  const std::string raw = "ab\\\\c\\xyz";
  FuzzInput in(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  EXPECT_EQ(in.text(100), "ab\\c");
  EXPECT_EQ(in.text(2), "xy");
  EXPECT_EQ(in.rest(), "z");
  EXPECT_EQ(in.text(5), "");
}

TEST(CaseGeneratorTest, SplitMixGivesItsPublishedSequence) {
  SplitMix64 random(0);
  EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
}

TEST(CaseGeneratorTest, BelowStaysUnderItsBoundAndReachesBothEnds) {
  SplitMix64 random(7);
  bool sawZero = false;
  bool sawTop = false;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t value = random.below(5);
    ASSERT_LT(value, 5U);
    sawZero |= value == 0;
    sawTop |= value == 4;
  }
  EXPECT_TRUE(sawZero && sawTop);
}

TEST(CaseGeneratorTest, ACaseDependsOnSeedAndNumberOnlyAndKeepsTheLengthBound) {
  const CaseGenerator generator({{'s', 'e', 't', ' ', '1'}, {'w', 'a', 'i', 't', ' ', '2', 's'}}, 16);
  std::vector<Bytes> forward;
  for (std::uint64_t k = 0; k < 200; ++k) forward.push_back(generator.generate(3, k));
  std::size_t changed = 0;
  for (std::uint64_t k = 200; k-- > 0;) {
    const Bytes again = generator.generate(3, k);
    EXPECT_EQ(again, forward[k]) << "case " << k;
    EXPECT_LE(again.size(), 16U);
    changed += again != generator.generate(4, k);
  }
  EXPECT_GT(changed, 150U);  // another seed gives other cases
}

}  // namespace
}  // namespace tarvik::fuzzing
