// The character-LCD components LCD_Char_1 and LCD_1 on the virtual board: both drive the
// board's one HD44780 over its 4-bit bus, each with its own component state.
#include "lcd_component.h"

#include <fmt/format.h>

#include <string_view>

#include "LCD_1.h"
#include "LCD_Char_1.h"
#include "LCD_Char_1_glyphs.h"
#include "backend/operation_board.h"

// No glyphs unless the image's design file defines the table.
const uint8* LCD_Char_1_glyphTable __attribute__((weak)) = nullptr;

namespace {

using tarvik::board::ComponentState;
using tarvik::board::kMillisecond;
using tarvik::board::LcdComponentState;
using tarvik::board::LcdStrobe;
using tarvik::board::Nanoseconds;
using tarvik::board::operationBoard;
using tarvik::board::VirtualBoard;
using tarvik::board::lcd_component::kBusHold;
using tarvik::board::lcd_component::kBusyWaitBound;
using tarvik::board::lcd_component::kEnableCycle;
using tarvik::board::lcd_component::kEnableHigh;

// A strobe is reported as E falls, its cycle lying behind it: no longer than observers allow.
static_assert(kEnableCycle <= LcdStrobe::kLongest);
static_assert(kBusHold + kEnableHigh < kEnableCycle);

constexpr std::uint8_t kDisplayOff = 0x08;
constexpr std::uint8_t kDisplayOn = 0x0C;
constexpr std::uint8_t kSetCgramAddress = 0x40;
constexpr std::uint8_t kSetDdramAddress = 0x80;
constexpr std::uint8_t kSecondRowAddress = 0x40;

// The initialisation's half-bytes, each followed by its wait: three times "8-bit interface",
// then "4-bit interface". Whatever width and half-byte phase the controller was left in, it is
// in 8-bit mode after the third.
constexpr std::uint8_t kEightBitInterface = 0x3;
constexpr std::uint8_t kFourBitInterface = 0x2;
constexpr Nanoseconds kPowerOnWait = 40 * kMillisecond;
constexpr Nanoseconds kInterfaceResetWaits[] = {5 * kMillisecond, 15 * kMillisecond, 1 * kMillisecond};
constexpr Nanoseconds kAfterFourBitInterface = 5 * kMillisecond;
constexpr Nanoseconds kAfterInstructions = 5 * kMillisecond;

// The initialisation's instruction bytes, sent once the interface is in 4-bit mode: entry
// mode increment, display on with cursor, 4-bit two lines, display off, clear, display on,
// home.
constexpr std::uint8_t kInitialisationBytes[] = {0x06, 0x0E, 0x2C, 0x08, 0x01, 0x0C, 0x03};

class LcdDriver {
 public:
  LcdDriver(std::string_view name, LcdComponentState ComponentState::*state, const uint8* glyphs)
      : board_(operationBoard()), name_(name), state_(board_.components.*state), glyphs_(glyphs) {}

  void start() {
    if (state_.initialised) {
      turnOn();
      return;
    }
    state_.initialised = true;
    state_.recordedOn = true;
    delay(kPowerOnWait);
    initialise();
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

  // The initialisation by instructions, from the interface reset on. Returns false when the
  // controller stops answering on the way: the sequence is then left pending, and the next
  // operation runs it again from the interface reset, since what the controller made of the
  // bytes it missed is unknown.
  bool initialise() {
    state_.sequencePending = true;
    // The flag cannot be read in step before the interface width is known: blind.
    for (const Nanoseconds wait : kInterfaceResetWaits) {
      strobe(false, kEightBitInterface);
      delay(wait);
    }
    // In 8-bit mode the flag reads whole. A controller that missed the switch to 4 bits would
    // take every later half-byte for a byte.
    if (!waitUntilReady()) {
      noteGivenUp(fmt::format("half-byte 0x{:X}", kFourBitInterface));
      return false;
    }
    strobe(false, kFourBitInterface);
    delay(kAfterFourBitInterface);
    for (const std::uint8_t byte : kInitialisationBytes) {
      if (!transfer(false, byte)) {
        return false;
      }
    }
    delay(kAfterInstructions);
    if (glyphs_ != nullptr && !loadGlyphs()) {
      return false;
    }
    state_.sequencePending = false;
    return true;
  }

  // Runs a pending initialisation once the controller answers again, then puts the display in
  // the state the image last asked for. False, with `byte` given up, while the controller
  // still does not answer.
  bool resumeInitialisation(std::uint8_t byte) {
    if (!state_.sequencePending) {
      return true;
    }
    if (!waitUntilReady()) {
      noteGivenUp(fmt::format("byte 0x{:02X}", byte));
      return false;
    }
    board_.observers.note(fmt::format("{}: the controller answers again, initialisation resumed", name_), board_.now());
    return initialise() && (state_.recordedOn || transfer(false, kDisplayOff));
  }

  bool loadGlyphs() {
    if (!transfer(false, kSetCgramAddress)) {
      return false;
    }
    for (unsigned i = 0; i < LCD_Char_1_GLYPH_BYTES; ++i) {
      if (!transfer(true, glyphs_[i])) {
        return false;
      }
    }
    // Back to display memory, so that the next character lands at row 0 column 0.
    return transfer(false, kSetDdramAddress);
  }

  void delay(Nanoseconds duration) { board_.context().busyDelay(duration); }

  // The controller takes the nibble as E falls, at the end of the cycle.
  void strobe(bool rs, std::uint8_t nibble) {
    board_.context().waitUntil(board_.now() + kEnableCycle);
    board_.lcd.model.busWrite(rs, nibble);
    reportStrobe(rs, false, nibble);
  }

  std::uint8_t readStrobe(bool rs) {
    board_.context().waitUntil(board_.now() + kEnableCycle);
    const std::uint8_t nibble = board_.lcd.model.busRead(rs);
    reportStrobe(rs, true, nibble);
    return nibble;
  }

  // E falls now. The cycle is placed behind this instant rather than where the wait began, so
  // that a handler run during the wait cannot stretch it.
  void reportStrobe(bool rs, bool read, std::uint8_t nibble) {
    if (!board_.observers.wantsWireEdges()) {
      return;
    }
    const Nanoseconds fell = board_.now();
    board_.observers.lcdBus(LcdStrobe{.rs = rs,
                                      .read = read,
                                      .nibble = nibble,
                                      .busSet = fell - kEnableCycle + kBusHold,
                                      .eRose = fell - kEnableHigh,
                                      .eFell = fell});
  }

  bool busyFlagReads1() {
    const std::uint8_t high = readStrobe(false);
    readStrobe(false);
    return (high & 0x8u) != 0;
  }

  // Reads the busy flag until it is clear; false when it still reads 1 at the bound.
  bool waitUntilReady() {
    auto& lcd = board_.lcd.model;
    const Nanoseconds deadline = board_.now() + kBusyWaitBound;
    while (busyFlagReads1()) {
      if (board_.now() >= deadline) {
        return false;
      }
      board_.context().waitFor([&lcd] { return !lcd.busy(); }, deadline - board_.now());
    }
    return true;
  }

  void noteGivenUp(std::string_view what) {
    board_.observers.note(
        fmt::format("{}: busy flag still set after {} ms, {} not sent{}", name_, kBusyWaitBound / kMillisecond, what,
                    state_.sequencePending ? "; the initialisation resumes once it answers" : ""),
        board_.now());
  }

  // Waits for the busy flag to read clear, then sends the byte as two half-bytes. Returns
  // false, with the byte unsent, when the flag still reads 1 at the bound.
  bool transfer(bool rs, std::uint8_t byte) {
    if (!waitUntilReady()) {
      noteGivenUp(fmt::format("byte 0x{:02X}", byte));
      return false;
    }
    strobe(rs, static_cast<std::uint8_t>(byte >> 4));
    strobe(rs, static_cast<std::uint8_t>(byte & 0x0Fu));
    return true;
  }

  // What every operation sends through: an initialisation the controller did not take whole
  // comes first.
  bool send(bool rs, std::uint8_t byte) { return resumeInitialisation(byte) && transfer(rs, byte); }

  VirtualBoard& board_;
  std::string_view name_;
  LcdComponentState& state_;
  const uint8* glyphs_;
};

LcdDriver lcdChar1() { return LcdDriver("LCD_Char_1", &ComponentState::lcdChar1, LCD_Char_1_glyphTable); }

LcdDriver lcd1() { return LcdDriver("LCD_1", &ComponentState::lcd1, nullptr); }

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
