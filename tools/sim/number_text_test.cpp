// Tests of the numbers the driver writes and reads: every cell is written as fmt's "{}" writes it
// (the golden files' form: shortest exact text, "nan", "inf", "-0", exponents from 1e+16), whole
// numbers included, which take a path of their own; and what it writes reads back as the same
// double.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "number_text.h"
#include "seeded_random.h"

namespace tarvik::sim {
namespace {

using Limits = std::numeric_limits<double>;

std::string written(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

// Chosen values around the whole-number path's edges and the formats' own, then seeded random
// whole numbers, small decimals and raw bit patterns.
std::vector<double> values() {
  std::vector<double> chosen = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                -2.5,
                                65535.0,
                                100000.0,
                                1e15 - 1,
                                1e15,
                                -1e15,
                                1e15 + 1,
                                1e16 - 2,
                                1e16,
                                1e17,
                                123456789012345.0,
                                0.5,
                                1e-4,
                                1e-5,
                                9007199254740993.0,
                                Limits::max(),
                                -Limits::max(),
                                Limits::min(),
                                Limits::denorm_min(),
                                Limits::infinity(),
                                -Limits::infinity(),
                                Limits::quiet_NaN()};
  test_support::SeededRandom random(7);
  for (int i = 0; i < 20000; ++i) {
    chosen.push_back(static_cast<double>(random.between<std::int64_t>(-2'000'000'000, 2'000'000'000)) *
                     (random.oneIn(4) ? 1000000.0 : 1.0));
    chosen.push_back(static_cast<double>(random.between<std::int32_t>(-100000, 100000)) / 100.0);
    std::uint64_t bits = (static_cast<std::uint64_t>(random.below(1ULL << 32)) << 32) | random.below(1ULL << 32);
    double raw = 0;
    std::memcpy(&raw, &bits, sizeof raw);
    chosen.push_back(raw);
  }
  return chosen;
}

TEST(NumberText, WritesEveryNumberAsFmtWritesIt) {
  for (double value : values()) {
    ASSERT_EQ(written(value), fmt::format("{}", value)) << "bits of " << fmt::format("{:a}", value);
  }
}

TEST(NumberText, ReadsBackWhatItWrites) {
  for (double value : values()) {
    if (std::isnan(value)) {
      // fmt writes a NaN with its sign bit as "-nan", which the reader does not take.
      if (!std::signbit(value)) {
        EXPECT_TRUE(std::isnan(parseNumber(written(value)).value_or(0.0)));
      }
      continue;
    }
    const auto read = parseNumber(written(value));
    ASSERT_TRUE(read.has_value()) << written(value);
    EXPECT_EQ(std::memcmp(&*read, &value, sizeof value), 0) << written(value) << " read back as " << *read;
  }
}

TEST(NumberText, ReadsEverySpellingItTakesAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<double> value;  // none: refused; NaN: NaN
  };
  const Case cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"+7", 7.0},
      {"007", 7.0},
      {"1e3", 1000.0},
      {"-2.5e-1", -0.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"NaN", Limits::quiet_NaN()},
      {"INF", Limits::infinity()},
      {"+inf", Limits::infinity()},
      {"-Inf", -Limits::infinity()},
      {"123456789012345", 123456789012345.0},
      {"1234567890123456789", 1234567890123456789.0},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"1x", std::nullopt},
      {"0x10", std::nullopt},
      {"infinity", std::nullopt},
      {"nan(1)", std::nullopt},
      {"-nan", std::nullopt},
      {"1e999", std::nullopt},
      {"1 2", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = parseNumber(c.text);
    ASSERT_EQ(read.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (!read) continue;
    if (std::isnan(*c.value)) {
      EXPECT_TRUE(std::isnan(*read)) << c.text;
    } else {
      EXPECT_EQ(*read, *c.value) << c.text;
      EXPECT_EQ(std::signbit(*read), std::signbit(*c.value)) << c.text;
    }
  }
}

}  // namespace
}  // namespace tarvik::sim
