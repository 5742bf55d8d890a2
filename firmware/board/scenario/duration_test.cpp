// Durations: every unit, the refusals and their message, and printing back.
#include "duration.h"

#include <gtest/gtest.h>

namespace tarvik::runner {
namespace {

using board::kMicrosecond;
using board::kMillisecond;
using board::kSecond;

// Each case is parsed on its own, with the text streamed into any failure so the failing spelling
// shows; "0s" checks that a zero count is accepted.
TEST(Duration, ReadsEveryUnit) {
  const struct {
    const char* text;
    board::Nanoseconds expected;
  } cases[] = {
      {"7ns", 7},
      {"250us", 250 * kMicrosecond},
      {"250\xC2\xB5s", 250 * kMicrosecond},
      {"500ms", 500 * kMillisecond},
      {"10s", 10 * kSecond},
      {"2min", 120 * kSecond},
      {"1h", 3600 * kSecond},
      {"0s", 0},
  };
  for (const auto& c : cases) {
    const auto parsed = parseDuration(c.text);
    ASSERT_TRUE(std::holds_alternative<board::Nanoseconds>(parsed)) << c.text;
    EXPECT_EQ(std::get<board::Nanoseconds>(parsed), c.expected) << c.text;
  }
}

// The texts fail at different stages: no leading digit ("", "s", "-1s", "ms10"), or digits
// followed by nothing or by a unit that matches no table entry exactly ("10", "1.5s", "10 s",
// "10sec", "10S", "1e3ms"); every message must quote the text and list the units.
TEST(Duration, RefusesWhatIsNotAWholeNumberWithAUnit) {
  for (const char* text : {"", "10", "s", "1.5s", "-1s", "10 s", "10sec", "10S", "1e3ms", "ms10"}) {
    const auto parsed = parseDuration(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    const auto& message = std::get<std::string>(parsed);
    EXPECT_NE(message.find(std::string("'") + text + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("ns, us, ms, s, min or h"), std::string::npos) << message;
  }
}

// 3000000 parses as a count, so the refusal comes from the limit derived from board::kNever, not
// from from_chars.
TEST(Duration, RefusesWhatTheClockCannotHold) {
  const auto parsed = parseDuration("3000000h");
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_NE(std::get<std::string>(parsed).find("too long"), std::string::npos);
}

// 1001 has no exact unit larger than nanoseconds, and zero takes the early "0s" branch instead of
// any unit.
TEST(Duration, PrintsTheLargestExactUnit) {
  EXPECT_EQ(formatDuration(10 * kSecond), "10s");
  EXPECT_EQ(formatDuration(1500 * kMillisecond), "1500ms");
  EXPECT_EQ(formatDuration(120 * kSecond), "2min");
  EXPECT_EQ(formatDuration(1001), "1001ns");
  EXPECT_EQ(formatDuration(0), "0s");
  EXPECT_EQ(formatInstant(kSecond + 250 * kMillisecond), "1.250000000 s");
}

}  // namespace
}  // namespace tarvik::runner
