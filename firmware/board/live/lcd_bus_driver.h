// Test help: puts text and user glyphs on a board's LCD through the controller's 4-bit bus, as
// the component does, so that the view reads a screen the model really shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "virtual_board/virtual_board.h"

namespace tarvik::board::live {

class LcdBusDriver {
 public:
  explicit LcdBusDriver(VirtualBoard& board) : board_(board) {}

  // Four-bit interface, two lines, display on, cleared.
  void start() {
    // Power-on leaves an 8-bit interface: one strobe switches to 4 bits.
    strobe(false, 0x2);
    instruction(0x28);
    instruction(0x0C);
    instruction(0x01);
    instruction(0x06);
  }
  void displayOn(bool on) { instruction(on ? 0x0C : 0x08); }
  // Writes the codes from the start of `row`.
  void row(int row, std::string_view codes) {
    instruction(static_cast<std::uint8_t>(0x80 | (row == 0 ? 0x00 : 0x40)));
    for (const char c : codes) {
      data(static_cast<std::uint8_t>(c));
    }
  }
  void glyph(int index, const std::uint8_t (&rows)[8]) {
    instruction(static_cast<std::uint8_t>(0x40 | (index * 8)));
    for (const std::uint8_t r : rows) {
      data(r);
    }
  }

 private:
  void strobe(bool rs, std::uint8_t nibble) {
    board_.scheduler.advanceTo(std::max(board_.now(), board_.lcd.model.busyUntil()));
    board_.lcd.model.busWrite(rs, nibble);
  }
  void byte(bool rs, std::uint8_t value) {
    strobe(rs, static_cast<std::uint8_t>(value >> 4));
    strobe(rs, static_cast<std::uint8_t>(value & 0x0F));
  }
  void instruction(std::uint8_t value) { byte(false, value); }
  void data(std::uint8_t value) { byte(true, value); }

  VirtualBoard& board_;
};

}  // namespace tarvik::board::live
