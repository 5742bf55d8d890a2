// What the view shows of the board at one instant, read from the models in one go: the LCD as
// a person sees it, the pins, the sensors and the faults in force. Plain values, so that the
// screen's layout and the keys' scenario lines can be worked out (and tested) without a board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/wires.h"
#include "lcd/character_rom.h"
#include "lcd_screen.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::live {

struct FaultsInForce {
  bool ds1621Absent = false;
  std::optional<int> ds1621NackAtByte;
  bool ds1621Stuck = false;
  bool lcdStuckBusy = false;
  bool i2cHeldLow = false;
  // Converter results forced in place of their sensor.
  std::optional<int> adcSar1Count;
  std::optional<int> adcSarBatCount;

  [[nodiscard]] bool any() const {
    return ds1621Absent || ds1621NackAtByte || ds1621Stuck || lcdStuckBusy || i2cHeldLow || adcSar1Count ||
           adcSarBatCount;
  }
};

[[nodiscard]] constexpr std::array<bool, kWireCount> restLevels() {
  std::array<bool, kWireCount> levels{};
  for (const WireFacts& wire : kWires) {
    levels[static_cast<std::size_t>(wire.wire)] = wire.restLevel;
  }
  return levels;
}

struct BoardFacts {
  LcdScreen screen;
  // The character generator RAM's glyphs, and those the lit rows show (each once, in order).
  std::array<GlyphRows, 8> glyphs{};
  std::vector<int> glyphsShown;

  // The pins' levels, indexed as the board's wire table (push-buttons read 1 at rest and 0
  // pressed). The view reads no bus line: those keep their rest level here.
  std::array<bool, kWireCount> levels = restLevels();

  [[nodiscard]] bool level(Wire wire) const { return levels[static_cast<std::size_t>(wire)]; }
  void setLevel(Wire wire, bool level) { levels[static_cast<std::size_t>(wire)] = level; }

  double lm335Celsius = 25.0;
  double batteryVolts = 3.7;
  double ds1621Celsius = 25.0;

  FaultsInForce faults;
};

// `displayLooksLit` stands for the display's own state where a person would see otherwise
// (lit_display.h); a display that looks lit shows what its memory holds.
[[nodiscard]] BoardFacts readFacts(const VirtualBoard& board, bool displayLooksLit);
[[nodiscard]] inline BoardFacts readFacts(const VirtualBoard& board) {
  return readFacts(board, board.lcd.model.displayOn());
}

}  // namespace tarvik::board::live
