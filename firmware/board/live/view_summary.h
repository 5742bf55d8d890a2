// What the view leaves on the terminal once it has given it back, for whoever looks after the
// run: what ended the run and when, the LCD's two rows as a person read them, and the outputs.
// A few lines, spelt as the view spelt the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_facts.h"
#include "core/virtual_time.h"

namespace tarvik::board::live {

// `endedBy` names what ended the run ("the quit key (q)", "--for 10s"), or is empty when nobody
// knows; `at`, the virtual time, is left out when someone else tells it.
[[nodiscard]] std::vector<std::string> viewSummary(const BoardFacts& facts, std::string_view endedBy,
                                                   std::optional<Nanoseconds> at, bool utf8);

}  // namespace tarvik::board::live
