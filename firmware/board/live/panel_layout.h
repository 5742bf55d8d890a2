// The screen's layout, as styled text lines for a terminal of a given size: the run's status on
// top; the LCD with the dot patterns of the user glyphs it shows; the outputs, inputs, sensors
// and faults; the bytes through the serial link and its last lines, as many as fit; the latest
// note, the last key's effect,
// the run's message and the keys' legend at the bottom. A small terminal loses serial lines
// first, then the top; the legend stays longest.
#pragma once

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

// Exactly `size.rows` lines (none for a size of zero or less), none wider than `size.columns`.
[[nodiscard]] std::vector<PanelLine> composePanel(const PanelContent& content, const PanelSize& size);

}  // namespace tarvik::board::live
