// Fuzz target of the view's screen: any board state, run status, serial traffic, notes and key
// messages, on any terminal size, UTF-8 or not.
//
// Promises: exactly as many lines as the terminal has rows, none wider than its columns; no
// control byte and no malformed UTF-8 reaches the terminal, whatever came from outside (the
// port's path, a message, the bytes on the link); an ASCII terminal gets ASCII only; the same
// state gives the same screen; a terminal of 30 rows and 100 columns shows the LCD and the keys
// and leaves nothing out; whatever a smaller one leaves out is named on screen when it has two
// rows or more, and every panel it does not name shows its heading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "board_facts.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "panel_layout.h"
#include "serial_log.h"

namespace {

using namespace tarvik::board;
using namespace tarvik::board::live;

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool wellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned lowest = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, lowest = 0x80, point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, lowest = 0x800, point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, lowest = 0x10000, point = lead & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) {
        return false;
      }
      point = (point << 6) | (next & 0x3Fu);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Each panel as the notice of what was left out names it, and how its first row begins (cut to
// the headings' width, the narrowest terminal checked).
struct PanelHeading {
  std::string_view name;
  std::string_view heading;
};
constexpr PanelHeading kPanelHeadings[] = {
    {"status", "tarvik li"}, {"serial port", "serial po"}, {"LCD", "LCD  disp"},    {"outputs", "Outputs  "},
    {"inputs", "Inputs   "}, {"sensors", "Sensors  "},     {"faults", "Faults   "}, {"serial", "Serial   "},
    {"note", "Note     "},   {"key", "Key      "},         {"run", "Run      "},    {"keys", "Keys     "},
};

std::vector<std::string> texts(const std::vector<PanelLine>& lines) {
  std::vector<std::string> all;
  for (const PanelLine& line : lines) {
    all.push_back(line.text());
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvik::fuzzing::FuzzInput in(data, size);
  const int rows = in.integer<int>(-1, 254);
  const int columns = in.integer<int>(-1, 1022);
  const bool utf8 = in.boolean();

  LiveStatus status;
  if (in.boolean()) {
    status.ptyPath = in.text(300);
  }
  status.message = in.text(300);
  const std::string keyMessage = in.text(300);

  BoardFacts facts;
  facts.screen.on = in.boolean();
  facts.screen.rows = {in.text(64), in.text(64)};

  Scheduler scheduler;
  SerialLog serial(scheduler, 200);
  for (const char c : in.text(2048)) {
    scheduler.advanceTo(scheduler.now() + 521 * kMicrosecond);
    serial.uartSent(static_cast<std::uint8_t>(c), scheduler.now());
  }
  for (const char c : in.text(256)) {
    scheduler.advanceTo(scheduler.now() + 521 * kMicrosecond);
    serial.uartReceived(static_cast<std::uint8_t>(c), RxOutcome::Held, scheduler.now());
  }
  serial.note(in.text(300), scheduler.now());
  scheduler.advanceTo(scheduler.now() + 100 * kMillisecond);

  status.now = in.integer<Nanoseconds>(0, Nanoseconds{1} << 62);
  status.askedFactor = in.integer<int>(1, 100000) / 100.0;
  if (in.boolean()) {
    status.pace = in.integer<int>(0, 1000000) / 1000.0;
  }
  status.behind = in.boolean();
  status.ptyBytesDropped = in.integer<std::uint64_t>(0, ~std::uint64_t{0});
  for (const WireFacts& wire : kWires) {
    if (isPin(wire.wire)) {
      facts.setLevel(wire.wire, in.boolean());
    }
  }
  for (bool* fault :
       {&facts.faults.ds1621Absent, &facts.faults.ds1621Stuck, &facts.faults.lcdStuckBusy, &facts.faults.i2cHeldLow}) {
    *fault = in.boolean();
  }
  if (in.boolean()) {
    facts.faults.ds1621NackAtByte = in.integer<int>(0, 255);
  }
  if (in.boolean()) {
    facts.faults.adcSar1Count = in.integer<int>(0, 1023);
  }
  facts.lm335Celsius = in.integer<int>(-100000, 100000) / 100.0;
  facts.batteryVolts = in.integer<int>(0, 100000) / 1000.0;
  facts.ds1621Celsius = in.integer<int>(-1000, 1000) / 2.0;
  for (int glyph = in.integer<int>(0, 8); glyph > 0; --glyph) {
    facts.glyphsShown.push_back(in.integer<int>(0, 7));
  }
  for (GlyphRows& glyph : facts.glyphs) {
    for (std::uint8_t& row : glyph) {
      row = in.byte();
    }
  }

  const PanelContent content{facts, status, serial, keyMessage};
  const PanelSize panelSize{rows, columns, utf8};
  const PanelScreen composed = composePanel(content, panelSize);
  const std::vector<std::string> screen = texts(composed.lines);

  TARVIK_FUZZ_REQUIRE(screen.size() == static_cast<std::size_t>(std::max(rows, 0)), "{} lines for {} rows",
                      screen.size(), rows);
  for (std::size_t row = 0; row < screen.size(); ++row) {
    const std::string& line = screen[row];
    TARVIK_FUZZ_REQUIRE(columnsOf(line) <= static_cast<std::size_t>(std::max(columns, 0)),
                        "line {} is {} characters wide on {} columns: {:?}", row, columnsOf(line), columns, line);
    TARVIK_FUZZ_REQUIRE(wellFormedUtf8(line), "line {} is not well-formed UTF-8: {:?}", row, line);
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      TARVIK_FUZZ_REQUIRE(byte >= 0x20 && byte != 0x7F, "line {} holds the control byte {:#04x}: {:?}", row, byte,
                          line);
      TARVIK_FUZZ_REQUIRE(utf8 || byte < 0x80, "line {} is not ASCII on an ASCII terminal: {:?}", row, line);
    }
  }
  TARVIK_FUZZ_REQUIRE(texts(composePanel(content, panelSize).lines) == screen, "the same state gave another screen");
  const auto shows = [&](std::string_view piece) {
    return std::any_of(screen.begin(), screen.end(),
                       [&](const std::string& line) { return line.find(piece) != std::string::npos; });
  };
  const std::vector<std::string>& leftOut = composed.leftOut;
  if (rows >= 30 && columns >= 100) {
    TARVIK_FUZZ_REQUIRE(shows("LCD  display") && shows("q quit"), "a 30 x 100 terminal lacks the LCD or the keys");
    TARVIK_FUZZ_REQUIRE(leftOut.empty(), "a 30 x 100 terminal left out {}", fmt::join(leftOut, ", "));
  }
  if (rows >= 2 && !leftOut.empty()) {
    const std::string notice = fmt::format("{}{}", kLeftOutNotice, fmt::join(leftOut, ", "));
    const std::string shown = firstColumns(notice, static_cast<std::size_t>(std::max(columns, 0)));
    TARVIK_FUZZ_REQUIRE(std::find(screen.begin(), screen.end(), shown) != screen.end(),
                        "{} rows left out {} without saying so", rows, fmt::join(leftOut, ", "));
  }
  if (columns >= static_cast<int>(kHeadingWidth)) {
    for (const PanelHeading& panel : kPanelHeadings) {
      const std::string_view name = panel.name;
      if (name == "serial port" && !status.ptyPath) {
        continue;
      }
      const bool named = std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end() ||
                         std::find(leftOut.begin(), leftOut.end(), fmt::format("part of {}", name)) != leftOut.end();
      const bool headed = std::any_of(screen.begin(), screen.end(),
                                      [&](const std::string& line) { return line.starts_with(panel.heading); });
      TARVIK_FUZZ_REQUIRE(named || headed, "{} rows left out {} without naming it", rows, name);
    }
  }
  return 0;
}
