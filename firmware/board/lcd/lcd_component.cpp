// The character-LCD components LCD_Char_1 and LCD_1 on the virtual board: both drive the
// board's one HD44780 over its 4-bit bus, each with its own component state.
#include "lcd_component.h"

#include <fmt/format.h>

#include <string_view>

#include "LCD_1.h"
#include "LCD_Char_1.h"
#include "LCD_Char_1_glyphs.h"
#include "core/virtual_board.h"

// No glyphs unless the image's design file defines the table.
const uint8* LCD_Char_1_glyphTable __attribute__((weak)) = nullptr;

namespace {

using tarvik::board::currentBoard;
using tarvik::board::LcdComponentState;
using tarvik::board::Nanoseconds;
using tarvik::board::VirtualBoard;
using tarvik::board::lcd_component::kBusyWaitBound;
using tarvik::board::lcd_component::kEnableCycle;

constexpr std::uint8_t kDisplayOff = 0x08;
constexpr std::uint8_t kDisplayOn = 0x0C;
constexpr std::uint8_t kSetCgramAddress = 0x40;
constexpr std::uint8_t kSetDdramAddress = 0x80;
constexpr std::uint8_t kSecondRowAddress = 0x40;

// The initialisation's instruction bytes, sent once the interface is in 4-bit mode: entry
// mode increment, display on with cursor, 4-bit two lines, display off, clear, display on,
// home.
constexpr std::uint8_t kInitialisationBytes[] = {0x06, 0x0E, 0x2C, 0x08, 0x01, 0x0C, 0x03};

class LcdDriver {
 public:
  LcdDriver(std::string_view name, LcdComponentState& state, const uint8* glyphs)
      : board_(currentBoard()), name_(name), state_(state), glyphs_(glyphs) {
    board_.processor.spend();
  }

  void start() {
    if (state_.initialised) {
      turnOn();
      return;
    }
    state_.initialised = true;
    state_.recordedOn = true;
    // The first half-bytes go out blind: the busy flag cannot be read before the interface
    // width is known.
    delay(40);
    strobe(false, 0x3);
    delay(5);
    strobe(false, 0x3);
    delay(15);
    strobe(false, 0x3);
    delay(1);
    strobe(false, 0x2);
    delay(5);
    for (const std::uint8_t byte : kInitialisationBytes) {
      if (!send(false, byte)) {
        return;
      }
    }
    delay(5);
    if (glyphs_ != nullptr) {
      loadGlyphs();
    }
  }

  void stop() {
    state_.recordedOn = false;
    send(false, kDisplayOff);
  }

  void sleep() {
    state_.onAtLastSleep = state_.recordedOn;
    stop();
  }

  void wakeup() {
    if (state_.onAtLastSleep) {
      turnOn();
    }
  }

  void writeControl(std::uint8_t byte) { send(false, byte); }
  void writeData(std::uint8_t byte) { send(true, byte); }

  void position(std::uint8_t row, std::uint8_t column) {
    const unsigned base = row == 0 ? 0x00u : kSecondRowAddress;
    send(false, static_cast<std::uint8_t>(kSetDdramAddress | ((base + column) & 0x7Fu)));
  }

  void printString(const char8* text) {
    for (; *text != '\0'; ++text) {
      if (!send(true, static_cast<std::uint8_t>(*text))) {
        return;
      }
    }
  }

  void printDecimal(uint16 value) {
    char digits[5];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10u);
      value = static_cast<uint16>(value / 10u);
    } while (value != 0u);
    while (count > 0) {
      if (!send(true, static_cast<std::uint8_t>(digits[--count]))) {
        return;
      }
    }
  }

 private:
  void turnOn() {
    state_.recordedOn = true;
    send(false, kDisplayOn);
  }

  void loadGlyphs() {
    if (!send(false, kSetCgramAddress)) {
      return;
    }
    for (unsigned i = 0; i < LCD_Char_1_GLYPH_BYTES; ++i) {
      if (!send(true, glyphs_[i])) {
        return;
      }
    }
    // Back to display memory, so that the next character lands at row 0 column 0.
    send(false, kSetDdramAddress);
  }

  void delay(int milliseconds) {
    board_.processor.busyDelay(milliseconds * tarvik::board::kMillisecond);
  }

  void strobe(bool rs, std::uint8_t nibble) {
    board_.processor.waitUntil(board_.now() + kEnableCycle);
    board_.lcd.model.busWrite(rs, nibble);
  }

  bool busyFlagReads1() {
    board_.processor.waitUntil(board_.now() + kEnableCycle);
    const std::uint8_t high = board_.lcd.model.busRead(false);
    board_.processor.waitUntil(board_.now() + kEnableCycle);
    board_.lcd.model.busRead(false);
    return (high & 0x8u) != 0;
  }

  // Waits for the busy flag to read clear, then sends the byte as two half-bytes. Returns
  // false, with the byte unsent, when the flag still reads 1 at the bound.
  bool send(bool rs, std::uint8_t byte) {
    auto& lcd = board_.lcd.model;
    const Nanoseconds deadline = board_.now() + kBusyWaitBound;
    while (busyFlagReads1()) {
      if (board_.now() >= deadline) {
        board_.observers.note(
            fmt::format("{}: busy flag still set after 10 ms, byte 0x{:02X} not sent", name_, byte),
            board_.now());
        return false;
      }
      board_.processor.waitFor([&lcd] { return !lcd.busy(); }, deadline - board_.now());
    }
    strobe(rs, static_cast<std::uint8_t>(byte >> 4));
    strobe(rs, static_cast<std::uint8_t>(byte & 0x0Fu));
    return true;
  }

  VirtualBoard& board_;
  std::string_view name_;
  LcdComponentState& state_;
  const uint8* glyphs_;
};

LcdDriver lcdChar1() {
  auto& board = currentBoard();
  return LcdDriver("LCD_Char_1", board.lcd.lcdChar1, LCD_Char_1_glyphTable);
}

LcdDriver lcd1() {
  auto& board = currentBoard();
  return LcdDriver("LCD_1", board.lcd.lcd1, nullptr);
}

}  // namespace

void LCD_Char_1_Start(void) { lcdChar1().start(); }
void LCD_Char_1_Stop(void) { lcdChar1().stop(); }
void LCD_Char_1_Sleep(void) { lcdChar1().sleep(); }
void LCD_Char_1_Wakeup(void) { lcdChar1().wakeup(); }
void LCD_Char_1_WriteControl(uint8 cByte) { lcdChar1().writeControl(cByte); }
void LCD_Char_1_WriteData(uint8 dByte) { lcdChar1().writeData(dByte); }
void LCD_Char_1_Position(uint8 row, uint8 column) { lcdChar1().position(row, column); }
void LCD_Char_1_PrintString(char8 const string[]) { lcdChar1().printString(string); }
void LCD_Char_1_PutChar(char8 character) { lcdChar1().writeData(static_cast<std::uint8_t>(character)); }
void LCD_Char_1_PrintDecUint16(uint16 value) { lcdChar1().printDecimal(value); }

void LCD_1_Start(void) { lcd1().start(); }
void LCD_1_Stop(void) { lcd1().stop(); }
void LCD_1_Sleep(void) { lcd1().sleep(); }
void LCD_1_Wakeup(void) { lcd1().wakeup(); }
void LCD_1_WriteControl(uint8 cByte) { lcd1().writeControl(cByte); }
void LCD_1_WriteData(uint8 dByte) { lcd1().writeData(dByte); }
void LCD_1_Position(uint8 row, uint8 column) { lcd1().position(row, column); }
void LCD_1_PrintString(char8 const string[]) { lcd1().printString(string); }
void LCD_1_PutChar(char8 character) { lcd1().writeData(static_cast<std::uint8_t>(character)); }
void LCD_1_PrintDecUint16(uint16 value) { lcd1().printDecimal(value); }
