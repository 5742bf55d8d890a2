// Tests of the bounded whole numbers the driver reads for step counts, saved steps and charts:
// plain decimal digits only, up to and including the bound, and no text of digits overflows.
#include <gtest/gtest.h>

#include "run_bounds.h"

namespace tarvik::sim {
namespace {

TEST(WholeNumber, TakesPlainDecimalDigitsUpToTheBound) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"000012", 12},
      {"1000000000000", kMostSteps},
      {"1000000000001", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"9223372036854775807", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"5.0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseWholeNumber(c.text, kMostSteps), c.value) << "'" << c.text << "'";
}

TEST(WholeNumber, ABoundBelowTenRefusesEveryLargerDigit) {
  EXPECT_EQ(parseWholeNumber("5", 5), 5);
  EXPECT_EQ(parseWholeNumber("6", 5), std::nullopt);
  EXPECT_EQ(parseWholeNumber("9", 5), std::nullopt);
  EXPECT_EQ(parseWholeNumber("64", kMostCharts), 64);
  EXPECT_EQ(parseWholeNumber("65", kMostCharts), std::nullopt);
}

}  // namespace
}  // namespace tarvik::sim
