// A display dark for a moment between redraws looks lit; one dark for longer looks dark.
#include "lit_display.h"

#include <gtest/gtest.h>

namespace tarvik::board::live {
namespace {

constexpr Nanoseconds kPersistence = LitDisplayWatch::kPersistence;

TEST(LitDisplayWatch, GapsShorterThanThePersistenceLookLit) {
  struct Case {
    const char* what;
    bool onAtStart;
    // Changes: (state after, time); then the question at `now`, with the display's state then.
    std::vector<std::pair<bool, Nanoseconds>> changes;
    bool onNow;
    Nanoseconds now;
    bool looksLit;
  };
  const Case cases[] = {
      {"on", false, {{true, 0}}, true, kSecond, true},
      {"never lit", false, {}, false, kSecond, false},
      {"in a short gap", false, {{true, 0}, {false, kSecond}}, false, kSecond + 40 * kMicrosecond, true},
      {"dark for longer", false, {{true, 0}, {false, kSecond}}, false, kSecond + kPersistence, false},
      {"lit when watched, dark since", true, {{false, 10}}, false, 10 + kPersistence - 1, true},
      {"changes while dark leave the dark's start",
       false,
       {{true, 0}, {false, kSecond}, {false, kSecond + kPersistence / 2}},
       false,
       kSecond + kPersistence,
       false},
  };
  for (const Case& c : cases) {
    LitDisplayWatch watch(c.onAtStart);
    for (const auto& [on, at] : c.changes) {
      watch.changed(on, at);
    }
    EXPECT_EQ(watch.looksLit(c.onNow, c.now), c.looksLit) << c.what;
  }
}

}  // namespace
}  // namespace tarvik::board::live
