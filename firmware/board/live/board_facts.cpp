// Reading the view's facts from the board's models.
#include "board_facts.h"

#include <algorithm>

#include "hd44780_screen.h"

namespace tarvik::board::live {
namespace {

std::vector<int> glyphsOnRows(const Hd44780& lcd) {
  std::vector<int> shown;
  for (int row = 0; row < Hd44780::kVisibleRows; ++row) {
    for (const std::uint8_t code : lcd.visibleRow(row)) {
      if (isCgramCode(code)) {
        shown.push_back(static_cast<int>(cgramGlyphIndex(code)));
      }
    }
  }
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  return shown;
}

}  // namespace

BoardFacts readFacts(const VirtualBoard& board, bool displayLooksLit) {
  BoardFacts facts;
  const Hd44780& lcd = board.lcd.model;
  facts.screen = screenOf(lcd)();
  facts.screen.on = displayLooksLit;
  const auto& cgram = lcd.cgram();
  for (std::size_t glyph = 0; glyph < facts.glyphs.size(); ++glyph) {
    std::copy_n(cgram.begin() + static_cast<std::ptrdiff_t>(glyph * 8), 8, facts.glyphs[glyph].begin());
  }
  // A dark display shows no glyph, whatever its memory holds.
  if (displayLooksLit) {
    facts.glyphsShown = glyphsOnRows(lcd);
  }

  for (const WireFacts& wire : kWires) {
    if (isPin(wire.wire)) {
      facts.setLevel(wire.wire, board.pins.level(wire.wire));
    }
  }

  facts.lm335Celsius = board.analog.lm335.celsius();
  facts.batteryVolts = board.analog.battery.volts();
  const Ds1621& ds1621 = board.i2c.ds1621;
  facts.ds1621Celsius = ds1621.celsius();

  facts.faults.ds1621Absent = ds1621.absent();
  facts.faults.ds1621NackAtByte = ds1621.nackAtByte();
  facts.faults.ds1621Stuck = ds1621.conversionStuck();
  facts.faults.lcdStuckBusy = lcd.stuckBusy();
  facts.faults.i2cHeldLow = board.i2c.master.busHeldLow();
  facts.faults.adcSar1Count = board.analog.adcSar1.forcedCount();
  facts.faults.adcSarBatCount = board.analog.adcSarBat.forcedCount();
  return facts;
}

}  // namespace tarvik::board::live
