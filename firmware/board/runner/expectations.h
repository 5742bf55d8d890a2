// The checks of `expect` steps and the conditions of `wait-*` steps, read from the board and the
// serial capture. A failed check returns what was there instead, as a scenario would write it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serial_capture.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {

using Mismatch = std::optional<std::string>;

// The row's 16 visible character codes against `codes` padded with spaces.
Mismatch checkLcdRow(const board::Hd44780& lcd, int row, std::string_view codes);
bool lcdRowContains(const board::Hd44780& lcd, int row, std::string_view codes);
// The row as `expect lcd` would write it.
std::string showLcdRow(const board::Hd44780& lcd, int row);

Mismatch checkDisplay(const board::Hd44780& lcd, bool on);
Mismatch checkPin(const board::Pins& pins, board::Wire pin, bool level);

// The bytes since the mark are exactly `bytes`; the mark moves to the end either way.
Mismatch checkSerial(SerialCapture& capture, std::string_view bytes);
// Exactly `count` complete data frames since the mark, every one valid, and nothing else but a
// frame still being sent. The mark moves past what was checked, to the start of that frame. A
// failure counts the complete frames, those not valid and the bytes outside any frame, then
// lists what was decoded.
Mismatch checkFrames(SerialCapture& capture, int count);

}  // namespace tarvik::runner
