// Composing the screen's lines.
#include "panel_layout.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "glyph_dots.h"
#include "scenario/text_escapes.h"
#include "trace_line.h"
#include "view_keys.h"

namespace tarvik::board::live {
namespace {

constexpr std::string_view kCircledDigits[] = {"\u24EA", "\u2460", "\u2461", "\u2462",
                                               "\u2463", "\u2464", "\u2465", "\u2466"};
// Where the glyph patterns start, right of the LCD's box.
constexpr std::size_t kGlyphColumn = 24;
constexpr std::size_t kGlyphPitch = kGlyphTextColumns + 2;
// Row headings are padded to one width so that the values line up.
constexpr std::size_t kHeadingWidth = 9;

PanelLine headed(std::string_view heading) {
  PanelLine line;
  line.add(fmt::format("{:<{}}", heading, kHeadingWidth), Tone::Heading);
  return line;
}

void addState(PanelLine& line, std::string_view name, bool active, std::string_view activeWord,
              std::string_view restWord) {
  if (line.columns() > kHeadingWidth) {
    line.add("  ");
  }
  line.add(fmt::format("{} ", name));
  line.add(std::string(active ? activeWord : restWord), active ? Tone::Lit : Tone::Dim);
}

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
  line.add(fmt::format("   pace {}", status.pace ? fmt::format("{:.2f}x", *status.pace) : std::string("--")));
  line.add(fmt::format(" (asked {}x)", scenarioNumber(status.askedFactor)), Tone::Dim);
  if (status.behind) {
    line.add("   BEHIND", Tone::Alert);
  }
  return line;
}

// Blank when the run has no pseudo-terminal.
PanelLine portLine(const LiveStatus& status) {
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
    padTo(lines[0], kGlyphColumn - kLabel.size());
    lines[0].add(std::string(kLabel), Tone::Dim);
  }
  for (std::size_t n = 0; n < facts.glyphsShown.size(); ++n) {
    const int glyph = facts.glyphsShown[n];
    const std::size_t column = kGlyphColumn + n * kGlyphPitch;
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

PanelLine outputsLine(const BoardFacts& facts) {
  PanelLine line = headed("Outputs");
  addState(line, "LED2", facts.led2, "on", "off");
  addState(line, "LED3", facts.led3, "on", "off");
  addState(line, "CommandeDeclenchement (trip)", facts.trip, "on", "off");
  addState(line, "alim (supply)", facts.supply, "on", "off");
  return line;
}

PanelLine inputsLine(const BoardFacts& facts) {
  PanelLine line = headed("Inputs");
  // Push-buttons read 0 pressed.
  addState(line, "SW1", !facts.sw1, "pressed", "released");
  addState(line, "BP1", !facts.bp1, "pressed", "released");
  addState(line, "BP2", !facts.bp2, "pressed", "released");
  addState(line, "Pin_7", facts.pin7, "1", "0");
  return line;
}

PanelLine sensorsLine(const BoardFacts& facts) {
  PanelLine line = headed("Sensors");
  line.add(fmt::format("LM335 {:.2f} \u00B0C   battery {:.2f} V   DS1621 {:.2f} \u00B0C", facts.lm335Celsius,
                       facts.batteryVolts, facts.ds1621Celsius));
  return line;
}

PanelLine faultsLine(const FaultsInForce& faults) {
  PanelLine line = headed("Faults");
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
  line.add(fmt::format("{}", fmt::join(named, ", ")), Tone::Alert);
  return line;
}

Tone serialTone(std::string_view kind) { return kind == "rx" ? Tone::Lit : Tone::Plain; }

// The legend, wrapped to the width: each key with what it does.
std::vector<PanelLine> legendLines(std::size_t columns) {
  std::vector<PanelLine> lines{headed("Keys")};
  for (const KeyBinding& binding : keyBindings()) {
    const std::string keys =
        binding.keys.size() == 2 ? fmt::format("{}/{}", binding.keys[0], binding.keys[1]) : std::string(binding.keys);
    const std::size_t width = columnsOf(keys) + 1 + columnsOf(binding.does);
    if (lines.back().columns() + width > columns && lines.back().columns() > kHeadingWidth) {
      lines.push_back(PanelLine{});
      lines.back().add(std::string(kHeadingWidth, ' '));
    }
    lines.back().add(keys, Tone::Key).add(" ").add(std::string(binding.does)).add("  ");
  }
  return lines;
}

std::vector<PanelLine> bottomLines(const PanelContent& content, std::size_t columns) {
  std::vector<PanelLine> lines;
  const std::string& note = content.serial.latestNote();
  lines.push_back(
      headed("Note").add(note.empty() ? std::string("none") : note, note.empty() ? Tone::Dim : Tone::Plain));
  lines.push_back(headed("Key").add(std::string(content.keyMessage)));
  lines.push_back(headed("Run").add(content.status.message, Tone::Alert));
  for (PanelLine& line : legendLines(columns)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<PanelLine> composePanel(const PanelContent& content, const PanelSize& size) {
  if (size.rows <= 0) {
    return {};
  }
  const auto rows = static_cast<std::size_t>(size.rows);
  const auto columns = static_cast<std::size_t>(std::max(size.columns, 0));

  std::vector<PanelLine> top{statusLine(content.status), portLine(content.status)};
  for (PanelLine& line : lcdLines(content.facts)) {
    top.push_back(std::move(line));
  }
  top.push_back(PanelLine{});
  top.push_back(outputsLine(content.facts));
  top.push_back(inputsLine(content.facts));
  top.push_back(sensorsLine(content.facts));
  top.push_back(faultsLine(content.facts.faults));
  top.push_back(PanelLine{});

  std::vector<PanelLine> bottom = bottomLines(content, columns);
  if (bottom.size() > rows) {
    bottom.erase(bottom.begin(), bottom.end() - static_cast<std::ptrdiff_t>(rows));
  }
  top.resize(std::min(top.size(), rows - bottom.size()));

  std::vector<PanelLine> lines = std::move(top);
  const std::size_t spare = rows - lines.size() - bottom.size();
  if (spare > 1) {
    lines.push_back(
        headed("Serial")
            .add(fmt::format("{} bytes sent, {} received", content.serial.bytesSent(), content.serial.bytesReceived()))
            .add("   tx sent, rx received, frame decoded from what was sent", Tone::Dim));
    const std::deque<LogLine>& serial = content.serial.serialLines();
    const std::size_t shown = std::min(spare - 1, serial.size());
    for (auto it = serial.end() - static_cast<std::ptrdiff_t>(shown); it != serial.end(); ++it) {
      lines.push_back(PanelLine{}.add(it->text, serialTone(it->kind)));
    }
  }
  lines.resize(rows - bottom.size());
  for (PanelLine& line : bottom) {
    lines.push_back(std::move(line));
  }

  for (PanelLine& line : lines) {
    for (Span& span : line.spans) {
      // Some text comes from outside (the port's path, a run's message): none may drive the
      // terminal or move the cursor off the layout.
      span.text = runner::printableText(span.text);
      if (!size.utf8) {
        span.text = asciiSpelling(span.text);
      }
    }
    line = cutLine(line, columns);
  }
  return lines;
}

}  // namespace tarvik::board::live
