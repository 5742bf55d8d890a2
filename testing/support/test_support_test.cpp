// The test support itself: scratch folders are fresh, distinct and gone at the end; seeded draws
// stay in their range, reach both ends, favour no value, and refuse a range they cannot serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "scratch_directory.h"
#include "seeded_random.h"

namespace tarvik::test_support {
namespace {

namespace fs = std::filesystem;

// Two folders live in one scope, so mkdtemp's unique suffix alone must keep them apart; leaving
// the scope runs both destructors.
TEST(ScratchDirectory, IsAFreshFolderOfItsOwnRemovedWithItsFiles) {
  fs::path first;
  {
    const ScratchDirectory scratch;
    const ScratchDirectory other;
    first = scratch.path();
    ASSERT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_NE(first, other.path());
    // This relies on TempDir ending in a separator, so that its parent_path is the temporary
    // folder itself.
    EXPECT_EQ(first.parent_path(), fs::path(::testing::TempDir()).parent_path());
    // The suite and test names hold only letters, digits and the dot, so runningTestName leaves
    // them unchanged.
    EXPECT_NE(first.filename().string().find("ScratchDirectory.IsAFreshFolderOfItsOwnRemovedWithItsFiles"),
              std::string::npos)
        << first;
    // A nested folder holding a file shows that the destructor removes contents, not just an empty
    // folder.
    fs::create_directories(scratch / "inner");
    std::ofstream(scratch / "inner" / "file.txt") << "content";
    ASSERT_TRUE(fs::exists(scratch / "inner" / "file.txt"));
  }
  EXPECT_FALSE(fs::exists(first));
}

TEST(SeededRandom, TheSameSeedGivesTheSameNumbers) {
  SeededRandom one(20240611u);
  SeededRandom two(20240611u);
  // Two streams of 1000 values agree about once in a thousand draws, so far more than 900 of the
  // draws differ.
  SeededRandom other(20240612u);
  int differences = 0;
  for (int draw = 0; draw < 1000; ++draw) {
    const std::uint32_t value = one.below(1000);
    ASSERT_EQ(value, two.below(1000)) << "draw " << draw;
    differences += value != other.below(1000) ? 1 : 0;
  }
  EXPECT_GT(differences, 900);
}

TEST(SeededRandom, StaysInItsRangeAndReachesBothEnds) {
  struct Case {
    std::int64_t low;
    std::int64_t high;
  };
  // One-value, negative and odd-sized ranges: 7 and 301 values do not divide 2^32, so these draws
  // go through the rejection loop.
  const Case cases[] = {{0, 0}, {0, 1}, {1, 255}, {-3, 3}, {0, 300}, {1000, 1006}};
  SeededRandom random(7u);
  for (const Case& c : cases) {
    // Each bound starts at the opposite end, so it reaches its own end only through a draw.
    std::int64_t smallest = c.high;
    std::int64_t largest = c.low;
    for (int draw = 0; draw < 20'000; ++draw) {
      const std::int64_t value = random.between(c.low, c.high);
      ASSERT_GE(value, c.low);
      ASSERT_LE(value, c.high);
      smallest = std::min(smallest, value);
      largest = std::max(largest, value);
    }
    EXPECT_EQ(smallest, c.low) << c.low << ".." << c.high;
    EXPECT_EQ(largest, c.high) << c.low << ".." << c.high;
  }
  // Other integer types take their own range through the same reduction.
  std::uint8_t smallestByte = 255;
  std::uint8_t largestByte = 0;
  for (int draw = 0; draw < 5000; ++draw) {
    const auto size = random.between<std::size_t>(10, 12);
    ASSERT_TRUE(size >= 10 && size <= 12) << size;
    // The full 256-value byte range divides 2^32, so no draw is rejected here.
    const auto byte = random.between<std::uint8_t>(0, 255);
    smallestByte = std::min(smallestByte, byte);
    largestByte = std::max(largestByte, byte);
  }
  EXPECT_EQ(smallestByte, 0);
  EXPECT_EQ(largestByte, 255);
}

// A range of three quarters of the engine's values: reducing every draw modulo its size would put
// half of them in the range's first third.
TEST(SeededRandom, FavoursNoValueWhereAPlainModuloWould) {
  // With 3·2^30 values, limit is 2^32 - 2^30, which equals kCount, so the top quarter of the
  // engine's draws is rejected.
  constexpr std::uint64_t kCount = std::uint64_t{3} << 30;
  SeededRandom random(65537u);
  constexpr int kDraws = 30'000;
  int inFirstThird = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    inFirstThird += random.below(kCount) < kCount / 3 ? 1 : 0;
  }
  EXPECT_NEAR(static_cast<double>(inFirstThird) / kDraws, 1.0 / 3.0, 0.02);

  std::map<std::uint32_t, int> counts;
  for (int draw = 0; draw < 60'000; ++draw) {
    // 2^32 % 6 is 4, so only the top four engine values are rejected here.
    ++counts[random.below(6)];
  }
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [value, count] : counts) {
    // Each count's standard deviation is about 91, so 500 is more than five of them.
    EXPECT_NEAR(count, 10'000, 500) << "value " << value;
  }
}

TEST(SeededRandom, RefusesARangeItCannotServeAndNamesIt) {
  SeededRandom random(1u);
  // Gives the invalid_argument's message, or nullopt when the draw does not throw; any other
  // exception escapes.
  const auto message = [](auto&& draw) -> std::optional<std::string> {
    try {
      draw();
    } catch (const std::invalid_argument& error) {
      return error.what();
    }
    return std::nullopt;
  };
  EXPECT_EQ(message([&] { random.below(0); }), "SeededRandom::below(0): the count must be 1 to 2^32");
  EXPECT_EQ(message([&] { random.between(5, 4); }),
            "SeededRandom::between(5, 4): the range must hold 1 to 2^32 values");
  // The span 2^32 means 2^32 + 1 values, one more than the engine can serve, although below
  // accepts a count of 2^32.
  EXPECT_EQ(message([&] { random.between<std::int64_t>(0, std::int64_t{1} << 32); }),
            "SeededRandom::between(0, 4294967296): the range must hold 1 to 2^32 values");
  EXPECT_EQ(message([&] { random.below(std::uint64_t{1} << 32); }), std::nullopt);
  // The whole int32 range has exactly 2^32 values, the most betweenWide accepts.
  EXPECT_EQ(message([&] {
              random.between(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
            }),
            std::nullopt);
}

}  // namespace
}  // namespace tarvik::test_support
