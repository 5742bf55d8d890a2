// The lines the view leaves on the terminal it gives back: what ended the run and when, the LCD's
// rows as they showed, the outputs; spelt in ASCII for a terminal without UTF-8.
#include "view_summary.h"

#include <gtest/gtest.h>

namespace tarvik::board::live {
namespace {

TEST(ViewSummary, TellsTheEndTheLcdAndTheOutputsAsTheTerminalShowsThem) {
  BoardFacts lit;
  lit.screen = LcdScreen{true, {"Temp : 23 \u00B0C    ", "\u24EA bar           "}};
  lit.setLevel(Wire::LED2, true);
  lit.setLevel(Wire::alim, true);
  BoardFacts dark = lit;
  dark.screen.on = false;

  struct Case {
    const BoardFacts& facts;
    std::string_view endedBy;
    std::optional<Nanoseconds> at;
    bool utf8;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {lit,
       "the quit key (q)",
       6'390 * kMillisecond,
       true,
       {"tarvik live ended at 6.390000 s of virtual time: the quit key (q)",
        "LCD      \u2502Temp : 23 \u00B0C    \u2502  display on", "         \u2502\u24EA bar           \u2502",
        "Outputs  LED2 on  LED3 off  CommandeDeclenchement (trip) off  alim (supply) on"}},
      {lit,
       "Ctrl-C (SIGINT)",
       1'500'250 * kMicrosecond,
       false,
       {"tarvik live ended at 1.500250 s of virtual time: Ctrl-C (SIGINT)", "LCD      |Temp : 23 degC    |  display on",
        "         |[0] bar           |",
        "Outputs  LED2 on  LED3 off  CommandeDeclenchement (trip) off  alim (supply) on"}},
      // A dark display shows nothing, whatever its memory holds; the runner tells the time.
      {dark,
       "the scenario failed",
       std::nullopt,
       true,
       {"tarvik live ended: the scenario failed", "LCD      \u2502                \u2502  display off",
        "         \u2502                \u2502",
        "Outputs  LED2 on  LED3 off  CommandeDeclenchement (trip) off  alim (supply) on"}},
      {dark,
       "",
       0,
       false,
       {"tarvik live ended at 0.000000 s of virtual time", "LCD      |                |  display off",
        "         |                |",
        "Outputs  LED2 on  LED3 off  CommandeDeclenchement (trip) off  alim (supply) on"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewSummary(c.facts, c.endedBy, c.at, c.utf8), c.lines) << c.endedBy;
  }
}

}  // namespace
}  // namespace tarvik::board::live
