// The summary left behind by the view.
#include "view_summary.h"

#include <fmt/format.h>

#include "panel_text.h"
#include "pin_rows.h"
#include "trace_line.h"

namespace tarvik::board::live {

std::vector<std::string> viewSummary(const BoardFacts& facts, std::string_view endedBy, std::optional<Nanoseconds> at,
                                     bool utf8) {
  std::string ended = "tarvik live ended";
  if (at) {
    ended += fmt::format(" at {} of virtual time", formatTraceTime(*at));
  }
  if (!endedBy.empty()) {
    ended += fmt::format(": {}", endedBy);
  }
  std::vector<PanelLine> lines{PanelLine{}.add(ended)};

  // The rows between the box's sides, so that their blanks show; a dark display shows none.
  const LcdScreen& screen = facts.screen;
  for (std::size_t row = 0; row < screen.rows.size(); ++row) {
    PanelLine line = row == 0 ? headed("LCD") : PanelLine{}.add(std::string(kHeadingWidth, ' '));
    line.add(fmt::format("\u2502{}\u2502", screen.on ? screen.rows[row] : std::string(Hd44780::kVisibleColumns, ' ')));
    if (row == 0) {
      line.add(screen.on ? "  display on" : "  display off");
    }
    lines.push_back(std::move(line));
  }
  lines.push_back(outputsLine(facts));

  std::vector<std::string> texts;
  for (const PanelLine& line : lines) {
    texts.push_back(shownSpelling(line.text(), utf8));
  }
  return texts;
}

}  // namespace tarvik::board::live
