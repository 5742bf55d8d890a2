// The HD44780U character LCD controller as seen on a 4-bit bus (DB7..DB4, RS, R/W, E): its
// interface width, instruction set, execution times, busy flag, display data RAM and
// character generator RAM, and the 16 x 2 window a person sees on the module.
//
// Timing follows the controller at 270 kHz: 37 us for most instructions, 1.52 ms for clear and
// home; after a RAM data access the address counter reads back its new value 4 us after the
// busy flag drops. Power-on leaves the controller busy for 10 ms with an 8-bit interface, one
// line, display off and increment mode.
//
// An instruction or data byte that arrives while the controller is busy is not executed (the
// controller accepts nothing but the busy-flag read while it works); the model drops it and
// says so through BoardObserver::note.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/board_observer.h"
#include "core/scheduler.h"

namespace tarvik::board {

class Hd44780 {
 public:
  static constexpr Nanoseconds kPowerOnBusy = 10 * kMillisecond;
  static constexpr Nanoseconds kShortExecution = 37 * kMicrosecond;
  static constexpr Nanoseconds kLongExecution = 1520 * kMicrosecond;
  static constexpr Nanoseconds kAddressUpdate = 4 * kMicrosecond;

  static constexpr int kVisibleColumns = 16;
  static constexpr int kVisibleRows = 2;
  static constexpr int kLineLength = 40;         // cells per line with two lines
  static constexpr std::size_t kDdramSize = 80;  // cells in all
  static constexpr std::size_t kCgramSize = 64;  // eight glyphs of eight rows

  Hd44780(Scheduler& scheduler, BoardObserver& observer);

  // The controller's internal reset at power-on.
  void reset();

  // One E strobe with R/W = 0: `nibble` on DB7..DB4 (bits 3..0 of the argument). With an 8-bit
  // interface DB3..DB0 are not wired and read as 0.
  void busWrite(bool rs, std::uint8_t nibble);
  // One E strobe with R/W = 1: returns DB7..DB4 in bits 3..0. With rs = 0, the busy flag and
  // the address counter (high nibble first, then low); with rs = 1, RAM data at the counter.
  std::uint8_t busRead(bool rs);

  // Whether the busy flag reads 1 now.
  [[nodiscard]] bool busy() const;
  // When the busy flag drops (an event is scheduled then), or kNever while stuck.
  [[nodiscard]] Nanoseconds busyUntil() const;

  [[nodiscard]] bool displayOn() const { return displayOn_; }
  [[nodiscard]] bool cursorOn() const { return cursorOn_; }
  [[nodiscard]] bool blinkOn() const { return blinkOn_; }
  [[nodiscard]] bool fourBitInterface() const { return !eightBit_; }
  [[nodiscard]] bool twoLines() const { return twoLines_; }
  [[nodiscard]] bool incrementMode() const { return increment_; }
  [[nodiscard]] bool shiftOnWrite() const { return shiftOnWrite_; }
  // Whether the address counter currently addresses character generator RAM.
  [[nodiscard]] bool addressingCgram() const { return addressingCgram_; }
  // The address counter as the controller holds it (DDRAM or CGRAM address).
  [[nodiscard]] std::uint8_t addressCounter() const { return address_; }
  // How many cells the display window is shifted left, 0 to 39 (0 to 79 with one line).
  [[nodiscard]] int displayShift() const { return shift_; }

  // A DDRAM cell by its address in the current line mode (0x00-0x27 and 0x40-0x67 with two
  // lines, 0x00-0x4F with one); throws std::out_of_range for any other address.
  [[nodiscard]] std::uint8_t ddram(std::uint8_t address) const;
  [[nodiscard]] const std::array<std::uint8_t, kCgramSize>& cgram() const { return cgram_; }

  // The character codes in the 16 visible cells of a row (0 or 1), whether or not the display
  // is on. With one line, row 1 shows nothing and reads as spaces.
  [[nodiscard]] std::array<std::uint8_t, kVisibleColumns> visibleRow(int row) const;
  // The same row as a person reads it, in UTF-8.
  [[nodiscard]] std::string visibleRowText(int row) const;
  // The visible column of the cursor on `row`, or -1 when it is off that row's window.
  [[nodiscard]] int cursorColumn(int row) const;

  // Fault: while on, the busy flag never clears and nothing is executed.
  void setStuckBusy(bool stuck);
  [[nodiscard]] bool stuckBusy() const { return stuckBusy_; }

 private:
  void execute(bool rs, std::uint8_t byte);
  void executeInstruction(std::uint8_t instruction);
  void writeData(std::uint8_t value);
  std::uint8_t readData();
  void setBusyFor(Nanoseconds duration);
  void clearDisplay();
  // Moves the counter one step in `direction` (+1 or -1) with the wrap of the current mode.
  void stepAddress(int direction);
  void shiftDisplay(int cells);
  void setAddress(std::uint8_t address);
  [[nodiscard]] std::uint8_t busyAndAddress() const;
  [[nodiscard]] std::size_t cellIndex(std::uint8_t address) const;
  [[nodiscard]] bool validDdramAddress(std::uint8_t address) const;
  void changed();
  // Where the cursor is, for telling whether a visible cursor moved (-1 in CGRAM).
  [[nodiscard]] int cursorPlace() const;
  // One announcement per executed byte, if anything seen or held changed.
  void announceChanges(int cursorBefore);

  Scheduler& scheduler_;
  BoardObserver& observer_;
  Scheduler::Slot busyEnd_;

  // Interface state.
  bool eightBit_ = true;
  bool highNibbleNext_ = true;  // 4-bit only: the next strobe carries DB7..DB4 of a byte
  bool pendingIsRead_ = false;  // kind of the half byte already transferred
  bool pendingRs_ = false;
  std::uint8_t pendingHigh_ = 0;  // first half of a write
  std::uint8_t readLatch_ = 0;    // byte being read out, latched at its first half

  // Execution state.
  Nanoseconds busyUntil_ = 0;
  Nanoseconds addressVisibleFrom_ = 0;  // the counter reads back its old value until then
  std::uint8_t previousAddress_ = 0;
  bool stuckBusy_ = false;
  bool changePending_ = false;

  // Function set, entry mode, display control.
  bool twoLines_ = false;
  bool increment_ = true;
  bool shiftOnWrite_ = false;
  bool displayOn_ = false;
  bool cursorOn_ = false;
  bool blinkOn_ = false;

  // Memory.
  bool addressingCgram_ = false;
  std::uint8_t address_ = 0;
  int shift_ = 0;
  std::array<std::uint8_t, kDdramSize> ddram_{};
  std::array<std::uint8_t, kCgramSize> cgram_{};
};

}  // namespace tarvik::board
