// Composing the screen's lines.
#include "panel_layout.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "glyph_dots.h"
#include "pin_rows.h"
#include "trace_line.h"
#include "view_keys.h"

namespace tarvik::board::live {
namespace {

// Indexed by glyph number, so each value in glyphsShown must lie in 0 through 7.
constexpr std::string_view kCircledDigits[] = {"\u24EA", "\u2460", "\u2461", "\u2462",
                                               "\u2463", "\u2464", "\u2465", "\u2466"};
// Where the glyph patterns start, right of the LCD's box.
constexpr std::size_t kGlyphColumn = 24;
// Five dot columns and two spaces: glyph n starts at column 24 plus 7n, so the second glyph starts
// at 31.
constexpr std::size_t kGlyphPitch = kGlyphTextColumns + 2;

// Only pads: a line already at or past `column` is left as it is, never cut.
void padTo(PanelLine& line, std::size_t column) {
  const std::size_t width = line.columns();
  if (width < column) {
    line.add(std::string(column - width, ' '));
  }
}

PanelLine statusLine(const LiveStatus& status) {
  PanelLine line;
  line.add("tarvik live", Tone::Heading);
  line.add(fmt::format("   virtual time {}", formatTraceTime(status.now)));
  // Shows "--" until the meter has a figure.
  line.add(fmt::format("   pace {}", status.pace ? fmt::format("{:.2f}x", *status.pace) : std::string("--")));
  line.add(fmt::format(" (asked {}x)", scenarioNumber(status.askedFactor)), Tone::Dim);
  if (status.behind) {
    line.add("   BEHIND", Tone::Alert);
  }
  return line;
}

// Blank when the run has no pseudo-terminal.
PanelLine portLine(const LiveStatus& status) {
  // With no pty the line is empty and its row is tagged None, so its absence is never reported.
  PanelLine line;
  if (status.ptyPath) {
    line.add(fmt::format("serial port {}", *status.ptyPath));
    line.add(fmt::format("   {} bytes dropped (sent with no reader)", status.ptyBytesDropped),
             status.ptyBytesDropped > 0 ? Tone::Alert : Tone::Dim);
  }
  return line;
}

// The LCD's heading and box, five lines, with the shown glyphs' digits above their patterns on
// the right.
std::vector<PanelLine> lcdLines(const BoardFacts& facts) {
  const LcdScreen& screen = facts.screen;
  std::vector<PanelLine> lines(5);
  lines[0]
      .add("LCD", Tone::Heading)
      .add(screen.on ? "  display on" : "  display off", screen.on ? Tone::Plain : Tone::Dim);
  // One horizontal rule character per visible LCD column, so the box's corners frame the rows
  // exactly.
  const std::string rule = [] {
    std::string r;
    for (int i = 0; i < Hd44780::kVisibleColumns; ++i) {
      r += "\u2500";
    }
    return r;
  }();
  lines[1].add("\u250C" + rule + "\u2510", Tone::Dim);
  for (std::size_t row = 0; row < 2; ++row) {
    PanelLine& line = lines[2 + row];
    line.add("\u2502", Tone::Dim);
    // A dark display shows nothing, whatever its memory holds.
    line.add(screen.on ? screen.rows[row] : std::string(Hd44780::kVisibleColumns, ' '), Tone::Lit);
    line.add("\u2502", Tone::Dim);
  }
  lines[4].add("\u2514" + rule + "\u2518", Tone::Dim);

  if (!facts.glyphsShown.empty()) {
    constexpr std::string_view kLabel = "glyphs  ";
    // The label ends at column 24, where the first glyph's dots begin.
    padTo(lines[0], kGlyphColumn - kLabel.size());
    lines[0].add(std::string(kLabel), Tone::Dim);
  }
  for (std::size_t n = 0; n < facts.glyphsShown.size(); ++n) {
    const int glyph = facts.glyphsShown[n];
    const std::size_t column = kGlyphColumn + n * kGlyphPitch;
    // The digit sits over the pattern's middle column: for the first glyph at 24 plus 5/2, column
    // 26.
    padTo(lines[0], column + kGlyphTextColumns / 2);
    lines[0].add(std::string(kCircledDigits[glyph]), Tone::Heading);
    const auto dots = glyphDots(facts.glyphs[static_cast<std::size_t>(glyph)]);
    for (std::size_t row = 0; row < dots.size(); ++row) {
      padTo(lines[1 + row], column);
      lines[1 + row].add(dots[row], Tone::Lit);
    }
  }
  return lines;
}

PanelLine sensorsLine(const BoardFacts& facts) {
  PanelLine line = headed("Sensors");
  line.add(fmt::format("LM335 {:.2f} \u00B0C   battery {:.2f} V   DS1621 {:.2f} \u00B0C", facts.lm335Celsius,
                       facts.batteryVolts, facts.ds1621Celsius));
  return line;
}

PanelLine faultsLine(const FaultsInForce& faults) {
  PanelLine line = headed("Faults");
  // An empty set of faults shows "none" rather than an empty line.
  if (!faults.any()) {
    line.add("none", Tone::Dim);
    return line;
  }
  std::vector<std::string> named;
  if (faults.ds1621Absent) named.emplace_back("DS1621 absent");
  if (faults.ds1621NackAtByte) named.push_back(fmt::format("DS1621 NACK at byte {}", *faults.ds1621NackAtByte));
  if (faults.ds1621Stuck) named.emplace_back("DS1621 conversion stuck");
  if (faults.lcdStuckBusy) named.emplace_back("LCD stuck busy");
  if (faults.i2cHeldLow) named.emplace_back("I2C bus held low");
  if (faults.adcSar1Count) named.push_back(fmt::format("ADC_SAR_1 forced to {}", *faults.adcSar1Count));
  if (faults.adcSarBatCount) named.push_back(fmt::format("ADC_SAR_BAT forced to {}", *faults.adcSarBatCount));
  // Faults are listed in this fixed order, whatever order they were injected in.
  line.add(fmt::format("{}", fmt::join(named, ", ")), Tone::Alert);
  return line;
}

// Received lines stand out; every other kind, sent bytes and decoded frames, is plain.
Tone serialTone(std::string_view kind) { return kind == "rx" ? Tone::Lit : Tone::Plain; }

// The legend, wrapped to the width as the terminal will show it (ASCII spells the degree sign
// wider): each key with what it does.
std::vector<PanelLine> legendLines(std::size_t columns, bool utf8) {
  // Each entry is its keys (two keys joined by a slash), a space, its words, and two trailing
  // spaces.
  std::vector<PanelLine> lines{headed("Keys")};
  for (const KeyBinding& binding : keyBindings()) {
    const std::string keys =
        binding.keys.size() == 2 ? fmt::format("{}/{}", binding.keys[0], binding.keys[1]) : std::string(binding.keys);
    const std::string does = shownSpelling(legendWords(binding), utf8);
    const std::size_t width = columnsOf(keys) + 1 + columnsOf(does);
    // A row no wider than the heading always takes the next entry, so an entry wider than the
    // terminal still goes on a row and is cut later; a continuation row is indented to line up
    // under the first.
    if (lines.back().columns() + width > columns && lines.back().columns() > kHeadingWidth) {
      lines.push_back(PanelLine{});
      lines.back().add(std::string(kHeadingWidth, ' '));
    }
    lines.back().add(keys, Tone::Key).add(" ").add(does).add("  ");
  }
  return lines;
}

// What each row belongs to, for telling what a small terminal left out.
enum class Panel : std::uint8_t {
  // None marks rows that are blank filler; their loss is never reported.
  None,
  Status,
  Port,
  Lcd,
  Outputs,
  Inputs,
  Sensors,
  Faults,
  Serial,
  Note,
  Key,
  Run,
  Keys
};

// The panels by the headings of their rows.
std::string_view nameOf(Panel panel) {
  // None has no name and yields an empty string.
  switch (panel) {
    case Panel::None: break;
    case Panel::Status: return "status";
    case Panel::Port: return "serial port";
    case Panel::Lcd: return "LCD";
    case Panel::Outputs: return "outputs";
    case Panel::Inputs: return "inputs";
    case Panel::Sensors: return "sensors";
    case Panel::Faults: return "faults";
    case Panel::Serial: return "serial";
    case Panel::Note: return "note";
    case Panel::Key: return "key";
    case Panel::Run: return "run";
    case Panel::Keys: return "keys";
  }
  return "";
}

struct Row {
  PanelLine line;
  // None for a blank row, whose loss is no loss.
  Panel panel = Panel::None;
};

// The board, top down: status, port, LCD, pins, sensors, faults.
std::vector<Row> boardRows(const PanelContent& content) {
  const LiveStatus& status = content.status;
  // Thirteen rows in all: status, port, five LCD lines, a blank, outputs, inputs, sensors, faults
  // and a blank.
  std::vector<Row> rows{{statusLine(status), Panel::Status},
                        {portLine(status), status.ptyPath ? Panel::Port : Panel::None}};
  for (PanelLine& line : lcdLines(content.facts)) {
    rows.push_back({std::move(line), Panel::Lcd});
  }
  rows.push_back({});
  rows.push_back({outputsLine(content.facts), Panel::Outputs});
  rows.push_back({inputsLine(content.facts), Panel::Inputs});
  rows.push_back({sensorsLine(content.facts), Panel::Sensors});
  rows.push_back({faultsLine(content.facts.faults), Panel::Faults});
  rows.push_back({});
  return rows;
}

std::vector<Row> bottomRows(const PanelContent& content, std::size_t columns, bool utf8) {
  const std::string& note = content.serial.latestNote();
  // Note, Key and Run always take a row each, empty or not, ahead of the legend.
  std::vector<Row> rows{
      {headed("Note").add(note.empty() ? std::string("none") : note, note.empty() ? Tone::Dim : Tone::Plain),
       Panel::Note},
      {headed("Key").add(std::string(content.keyMessage)), Panel::Key},
      {headed("Run").add(content.status.message, Tone::Alert), Panel::Run},
  };
  for (PanelLine& line : legendLines(columns, utf8)) {
    rows.push_back({std::move(line), Panel::Keys});
  }
  return rows;
}

// How many rows of each part a terminal keeps: the bottom's last rows first, then the board
// from its top, then the serial section in what is left, if that holds its heading and a line.
struct Fit {
  std::size_t board = 0;
  std::size_t bottom = 0;
  std::size_t serial = 0;
};

Fit fitInto(std::size_t rows, std::size_t boardRows, std::size_t bottomRows) {
  Fit fit;
  // The bottom is kept from its end: with fewer rows than it has, its first rows (Note, then Key)
  // go before the legend's last rows. Subtractions cannot go below zero since each part is at most
  // what is left.
  fit.bottom = std::min(bottomRows, rows);
  fit.board = std::min(boardRows, rows - fit.bottom);
  const std::size_t spare = rows - fit.board - fit.bottom;
  // A single spare row cannot hold the serial heading and a line, so it stays blank. Example: 20
  // rows, 13 board and 5 bottom rows leave 2 for serial; 19 rows leave 1, so serial gets none.
  fit.serial = spare > 1 ? spare : 0;
  return fit;
}

std::vector<std::string> leftOutBy(const Fit& fit, const std::vector<Row>& board, const std::vector<Row>& bottom) {
  struct Count {
    Panel panel;
    std::size_t kept = 0;
    std::size_t all = 0;
  };
  // Top to bottom; a panel's rows are together.
  std::vector<Count> counts;
  // Consecutive rows of one panel share a count; blank rows are skipped.
  const auto count = [&counts](Panel panel, bool kept) {
    if (panel == Panel::None) {
      return;
    }
    if (counts.empty() || counts.back().panel != panel) {
      counts.push_back(Count{panel});
    }
    counts.back().all += 1;
    counts.back().kept += kept ? 1 : 0;
  };
  for (std::size_t i = 0; i < board.size(); ++i) {
    count(board[i].panel, i < fit.board);
  }
  // The serial section counts as a single row, so it is either kept or left out, never partly.
  count(Panel::Serial, fit.serial > 0);
  for (std::size_t i = 0; i < bottom.size(); ++i) {
    // The kept bottom rows are its last fit.bottom; fit.bottom never exceeds bottom.size(), so the
    // index cannot wrap.
    count(bottom[i].panel, i >= bottom.size() - fit.bottom);
  }
  std::vector<std::string> names;
  for (const Count& c : counts) {
    if (c.kept == 0) {
      names.emplace_back(nameOf(c.panel));
    } else if (c.kept < c.all) {
      names.push_back(fmt::format("part of {}", nameOf(c.panel)));
    }
  }
  return names;
}

PanelLine serialHeading(const SerialLog& serial) {
  return headed("Serial")
      .add(fmt::format("{} bytes sent, {} received", serial.bytesSent(), serial.bytesReceived()))
      .add("   tx sent, rx received, frame decoded from what was sent", Tone::Dim);
}

}  // namespace

PanelScreen composePanel(const PanelContent& content, const PanelSize& size) {
  // Negative sizes count as zero rows and columns.
  const auto rows = static_cast<std::size_t>(std::max(size.rows, 0));
  const auto columns = static_cast<std::size_t>(std::max(size.columns, 0));
  std::vector<Row> board = boardRows(content);
  std::vector<Row> bottom = bottomRows(content, columns, size.utf8);

  PanelScreen screen;
  Fit fit = fitInto(rows, board.size(), bottom.size());
  screen.leftOut = leftOutBy(fit, board, bottom);
  // The notice takes its row from what would have shown last; only the legend's last row, the
  // quit key's, goes before it.
  const bool notice = !screen.leftOut.empty() && rows > 1;
  // With more than one row, the notice takes a row and the fit is redone with one row fewer, then
  // leftOut recomputed so the notice names all it costs. Example: 18 rows with 13 board and 5
  // bottom rows leave no serial rows, so "serial" is left out; refitting in 17 drops the board's
  // final blank row too, which goes unreported.
  if (notice) {
    fit = fitInto(rows - 1, board.size(), bottom.size());
    screen.leftOut = leftOutBy(fit, board, bottom);
  }

  std::vector<PanelLine>& lines = screen.lines;
  for (std::size_t i = 0; i < fit.board; ++i) {
    lines.push_back(std::move(board[i].line));
  }
  if (fit.serial > 0) {
    lines.push_back(serialHeading(content.serial));
    const std::deque<LogLine>& serial = content.serial.serialLines();
    // The heading takes one of the serial rows; the rest show the newest lines, oldest first.
    const std::size_t shown = std::min(fit.serial - 1, serial.size());
    for (auto it = serial.end() - static_cast<std::ptrdiff_t>(shown); it != serial.end(); ++it) {
      lines.push_back(PanelLine{}.add(it->text, serialTone(it->kind)));
    }
  }
  // Pads with blank lines up to the row before the notice and bottom rows, so those always sit at
  // the screen's foot, even when serial has fewer lines than rows or gets a lone spare row.
  lines.resize(rows - fit.bottom - (notice ? 1 : 0));
  if (notice) {
    // The notice goes between the serial section and all the bottom rows.
    lines.push_back(PanelLine{}
                        .add(std::string(kLeftOutNotice), Tone::Dim)
                        .add(fmt::format("{}", fmt::join(screen.leftOut, ", "))));
  }
  for (std::size_t i = bottom.size() - fit.bottom; i < bottom.size(); ++i) {
    lines.push_back(std::move(bottom[i].line));
  }

  // Spelling is fixed first, then each line is cut to the width, so the cut measures what the
  // terminal will show.
  for (PanelLine& line : lines) {
    for (Span& span : line.spans) {
      span.text = shownSpelling(span.text, size.utf8);
    }
    line = cutLine(line, columns);
  }
  return screen;
}

}  // namespace tarvik::board::live
