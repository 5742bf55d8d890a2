// The screen's layout, as styled text lines for a terminal of a given size: the run's status on
// top; the LCD with the dot patterns of the user glyphs it shows; the outputs, inputs, sensors
// and faults; the bytes through the serial link and its last lines, as many as fit; the latest
// note, the last key's effect, the run's message and the keys' legend at the bottom. A small
// terminal loses serial lines first, then the top; the legend stays longest. What a terminal
// leaves out is named on a line of its own, so that nothing goes missing unsaid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board_facts.h"
#include "live_status.h"
#include "panel_text.h"
#include "serial_log.h"

namespace tarvik::board::live {

struct PanelContent {
  const BoardFacts& facts;
  const LiveStatus& status;
  const SerialLog& serial;
  // What the last key did, or why it did nothing.
  std::string_view keyMessage;
};

struct PanelSize {
  int rows = 0;
  int columns = 0;
  // Whether the terminal shows UTF-8; if not, the text is spelt in ASCII.
  bool utf8 = true;
};

struct PanelScreen {
  // Exactly as many as the terminal has rows (none for a size of zero or less), none wider than
  // its columns.
  std::vector<PanelLine> lines;
  // The panels the rows could not hold, top to bottom, by name ("faults", "serial"), or
  // "part of NAME" for one that lost some of its rows (all of them for no rows); a line of the
  // screen says so when the terminal has two rows or more.
  std::vector<std::string> leftOut;
};

// How the notice of what was left out begins.
inline constexpr std::string_view kLeftOutNotice = "left out for want of room: ";

[[nodiscard]] PanelScreen composePanel(const PanelContent& content, const PanelSize& size);

}  // namespace tarvik::board::live
