// The HD44780U controller: bus interface, instruction execution, busy flag and memories.
#include "hd44780.h"

#include <fmt/format.h>

#include <stdexcept>

#include "character_rom.h"

namespace tarvik::board {

namespace {
constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kSecondLineBase = 0x40;
constexpr std::uint8_t kSecondLineEnd = 0x67;
constexpr std::uint8_t kFirstLineEnd = 0x27;
constexpr std::uint8_t kOneLineEnd = 0x4F;

int wrap(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }
}  // namespace

Hd44780::Hd44780(Scheduler& scheduler, BoardObserver& observer)
    : scheduler_(scheduler),
      observer_(observer),
      // Nothing to do when the flag drops: the event only lets waiters look again.
      busyEnd_(scheduler.addEvent("lcd busy flag", [] {})) {
  reset();
}

void Hd44780::reset() {
  eightBit_ = true;
  highNibbleNext_ = true;
  pendingIsRead_ = false;
  pendingRs_ = false;
  pendingHigh_ = 0;
  readLatch_ = 0;
  twoLines_ = false;
  increment_ = true;
  shiftOnWrite_ = false;
  displayOn_ = false;
  cursorOn_ = false;
  blinkOn_ = false;
  addressingCgram_ = false;
  address_ = 0;
  previousAddress_ = 0;
  shift_ = 0;
  ddram_.fill(kSpace);
  cgram_.fill(0);
  addressVisibleFrom_ = 0;
  setBusyFor(kPowerOnBusy);
  changed();
}

bool Hd44780::busy() const { return stuckBusy_ || scheduler_.now() < busyUntil_; }

Nanoseconds Hd44780::busyUntil() const { return stuckBusy_ ? kNever : busyUntil_; }

void Hd44780::setBusyFor(Nanoseconds duration) {
  busyUntil_ = scheduler_.now() + duration;
  scheduler_.schedule(busyEnd_, busyUntil_);
}

void Hd44780::setStuckBusy(bool stuck) {
  if (stuck == stuckBusy_) {
    return;
  }
  stuckBusy_ = stuck;
  observer_.note(stuck ? "LCD busy flag stuck at 1" : "LCD busy flag released", scheduler_.now());
  if (!stuck) {
    // Waiters only look again when an event fires.
    scheduler_.schedule(busyEnd_, std::max(scheduler_.now(), busyUntil_));
  }
}

void Hd44780::busWrite(bool rs, std::uint8_t nibble) {
  nibble &= 0x0F;
  if (eightBit_) {
    execute(rs, static_cast<std::uint8_t>(nibble << 4));
    return;
  }
  if (!highNibbleNext_ && (pendingIsRead_ || pendingRs_ != rs)) {
    observer_.note("LCD: half byte out of step with the previous transfer, restarted", scheduler_.now());
    highNibbleNext_ = true;
  }
  if (highNibbleNext_) {
    pendingHigh_ = nibble;
    pendingRs_ = rs;
    pendingIsRead_ = false;
    highNibbleNext_ = false;
    return;
  }
  highNibbleNext_ = true;
  execute(rs, static_cast<std::uint8_t>(pendingHigh_ << 4 | nibble));
}

std::uint8_t Hd44780::busRead(bool rs) {
  if (!eightBit_ && !highNibbleNext_ && (!pendingIsRead_ || pendingRs_ != rs)) {
    observer_.note("LCD: half byte out of step with the previous transfer, restarted", scheduler_.now());
    highNibbleNext_ = true;
  }
  if (eightBit_ || highNibbleNext_) {
    if (rs) {
      const int cursorBefore = cursorPlace();
      changePending_ = false;
      readLatch_ = readData();
      announceChanges(cursorBefore);
    } else {
      readLatch_ = busyAndAddress();
    }
    if (!eightBit_) {
      pendingIsRead_ = true;
      pendingRs_ = rs;
      highNibbleNext_ = false;
    }
    return static_cast<std::uint8_t>(readLatch_ >> 4);
  }
  highNibbleNext_ = true;
  return static_cast<std::uint8_t>(readLatch_ & 0x0F);
}

std::uint8_t Hd44780::busyAndAddress() const {
  const std::uint8_t shown = scheduler_.now() < addressVisibleFrom_ ? previousAddress_ : address_;
  return static_cast<std::uint8_t>((busy() ? 0x80 : 0x00) | (shown & 0x7F));
}

void Hd44780::execute(bool rs, std::uint8_t byte) {
  if (busy()) {
    observer_.note(
        fmt::format("LCD: {} 0x{:02X} arrived while busy and was not executed", rs ? "data" : "instruction", byte),
        scheduler_.now());
    return;
  }
  const int cursorBefore = cursorPlace();
  changePending_ = false;
  if (rs) {
    writeData(byte);
  } else {
    executeInstruction(byte);
  }
  announceChanges(cursorBefore);
}

void Hd44780::executeInstruction(std::uint8_t instruction) {
  if (instruction >= 0x80) {
    setAddress(static_cast<std::uint8_t>(instruction & 0x7F));
    addressingCgram_ = false;
    setBusyFor(kShortExecution);
    return;
  }
  if (instruction >= 0x40) {
    setAddress(static_cast<std::uint8_t>(instruction & 0x3F));
    addressingCgram_ = true;
    setBusyFor(kShortExecution);
    return;
  }
  if (instruction >= 0x20) {
    const bool eightBit = (instruction & 0x10) != 0;
    const bool twoLines = (instruction & 0x08) != 0;
    if (eightBit != eightBit_) {
      eightBit_ = eightBit;
      highNibbleNext_ = true;
    }
    if (twoLines != twoLines_) {
      twoLines_ = twoLines;
      shift_ = wrap(shift_, twoLines_ ? kLineLength : static_cast<int>(kDdramSize));
      changePending_ = true;
    }
    setBusyFor(kShortExecution);
    return;
  }
  if (instruction >= 0x10) {
    const bool displayShift = (instruction & 0x08) != 0;
    const bool right = (instruction & 0x04) != 0;
    if (displayShift) {
      shiftDisplay(right ? -1 : +1);
    } else {
      setAddress(address_);
      stepAddress(right ? +1 : -1);
    }
    setBusyFor(kShortExecution);
    return;
  }
  if (instruction >= 0x08) {
    const bool on = (instruction & 0x04) != 0;
    const bool cursor = (instruction & 0x02) != 0;
    const bool blink = (instruction & 0x01) != 0;
    const bool differs = on != displayOn_ || cursor != cursorOn_ || blink != blinkOn_;
    displayOn_ = on;
    cursorOn_ = cursor;
    blinkOn_ = blink;
    if (differs) {
      changePending_ = true;
    }
    setBusyFor(kShortExecution);
    return;
  }
  if (instruction >= 0x04) {
    increment_ = (instruction & 0x02) != 0;
    shiftOnWrite_ = (instruction & 0x01) != 0;
    setBusyFor(kShortExecution);
    return;
  }
  if (instruction >= 0x02) {
    setAddress(0);
    addressingCgram_ = false;
    changePending_ = changePending_ || shift_ != 0;
    shift_ = 0;
    setBusyFor(kLongExecution);
    return;
  }
  if (instruction == 0x01) {
    clearDisplay();
    setBusyFor(kLongExecution);
    return;
  }
  // 0x00 is no instruction of the set; the controller does nothing with it.
  observer_.note("LCD: instruction 0x00 has no meaning and was ignored", scheduler_.now());
}

void Hd44780::clearDisplay() {
  for (const std::uint8_t cell : ddram_) {
    changePending_ = changePending_ || cell != kSpace;
  }
  changePending_ = changePending_ || shift_ != 0;
  ddram_.fill(kSpace);
  setAddress(0);
  addressingCgram_ = false;
  shift_ = 0;
  increment_ = true;
}

void Hd44780::setAddress(std::uint8_t address) {
  previousAddress_ = address_;
  address_ = address;
  addressVisibleFrom_ = 0;
}

void Hd44780::writeData(std::uint8_t value) {
  const std::uint8_t before = address_;
  bool differs = false;
  if (addressingCgram_) {
    differs = cgram_[address_ & 0x3F] != value;
    cgram_[address_ & 0x3F] = value;
  } else if (validDdramAddress(address_)) {
    const std::size_t cell = cellIndex(address_);
    differs = ddram_[cell] != value;
    ddram_[cell] = value;
  } else {
    observer_.note(
        fmt::format("LCD: data 0x{:02X} written at 0x{:02X}, outside display RAM, was lost", value, address_),
        scheduler_.now());
  }
  stepAddress(increment_ ? +1 : -1);
  if (!addressingCgram_ && shiftOnWrite_) {
    shiftDisplay(increment_ ? +1 : -1);
  }
  setBusyFor(kShortExecution);
  previousAddress_ = before;
  addressVisibleFrom_ = busyUntil_ + kAddressUpdate;
  changePending_ = changePending_ || differs;
}

std::uint8_t Hd44780::readData() {
  if (busy()) {
    observer_.note("LCD: data read while busy returned nothing", scheduler_.now());
    return 0;
  }
  std::uint8_t value = 0;
  if (addressingCgram_) {
    value = cgram_[address_ & 0x3F];
  } else if (validDdramAddress(address_)) {
    value = ddram_[cellIndex(address_)];
  }
  const std::uint8_t before = address_;
  stepAddress(increment_ ? +1 : -1);
  setBusyFor(kShortExecution);
  previousAddress_ = before;
  addressVisibleFrom_ = busyUntil_ + kAddressUpdate;
  return value;
}

void Hd44780::stepAddress(int direction) {
  if (addressingCgram_) {
    address_ = static_cast<std::uint8_t>(wrap(address_ + direction, static_cast<int>(kCgramSize)));
    return;
  }
  if (!twoLines_) {
    address_ = static_cast<std::uint8_t>(address_ > kOneLineEnd ? (address_ + direction) & 0x7F
                                                                : wrap(address_ + direction, kOneLineEnd + 1));
    return;
  }
  if (direction > 0) {
    if (address_ == kFirstLineEnd) {
      address_ = kSecondLineBase;
    } else if (address_ == kSecondLineEnd) {
      address_ = 0;
    } else {
      address_ = static_cast<std::uint8_t>((address_ + 1) & 0x7F);
    }
  } else {
    if (address_ == kSecondLineBase) {
      address_ = kFirstLineEnd;
    } else if (address_ == 0) {
      address_ = kSecondLineEnd;
    } else {
      address_ = static_cast<std::uint8_t>(address_ - 1);
    }
  }
}

void Hd44780::shiftDisplay(int cells) {
  shift_ = wrap(shift_ + cells, twoLines_ ? kLineLength : static_cast<int>(kDdramSize));
  changePending_ = true;
}

bool Hd44780::validDdramAddress(std::uint8_t address) const {
  if (twoLines_) {
    return address <= kFirstLineEnd || (address >= kSecondLineBase && address <= kSecondLineEnd);
  }
  return address <= kOneLineEnd;
}

std::size_t Hd44780::cellIndex(std::uint8_t address) const {
  if (twoLines_ && address >= kSecondLineBase) {
    return static_cast<std::size_t>(kLineLength + (address - kSecondLineBase));
  }
  return address;
}

std::uint8_t Hd44780::ddram(std::uint8_t address) const {
  if (!validDdramAddress(address)) {
    throw std::out_of_range(fmt::format("LCD display RAM has no address 0x{:02X} with {} line{}", address,
                                        twoLines_ ? 2 : 1, twoLines_ ? "s" : ""));
  }
  return ddram_[cellIndex(address)];
}

std::array<std::uint8_t, Hd44780::kVisibleColumns> Hd44780::visibleRow(int row) const {
  if (row < 0 || row >= kVisibleRows) {
    throw std::out_of_range(fmt::format("LCD has no row {} (rows are 0 and 1)", row));
  }
  std::array<std::uint8_t, kVisibleColumns> cells{};
  for (int column = 0; column < kVisibleColumns; ++column) {
    std::size_t cell = 0;
    if (twoLines_) {
      cell = static_cast<std::size_t>(row * kLineLength + wrap(shift_ + column, kLineLength));
    } else if (row == 0) {
      cell = static_cast<std::size_t>(wrap(shift_ + column, static_cast<int>(kDdramSize)));
    } else {
      cells[static_cast<std::size_t>(column)] = kSpace;
      continue;
    }
    cells[static_cast<std::size_t>(column)] = ddram_[cell];
  }
  return cells;
}

std::string Hd44780::visibleRowText(int row) const {
  std::string text;
  for (const std::uint8_t code : visibleRow(row)) {
    text += characterText(code);
  }
  return text;
}

int Hd44780::cursorColumn(int row) const {
  if (addressingCgram_ || !validDdramAddress(address_) || row < 0 || row >= kVisibleRows) {
    return -1;
  }
  int line = 0;
  int offset = address_;
  int length = static_cast<int>(kDdramSize);
  if (twoLines_) {
    line = address_ >= kSecondLineBase ? 1 : 0;
    offset = address_ - (line == 1 ? kSecondLineBase : 0);
    length = kLineLength;
  }
  if (line != row) {
    return -1;
  }
  const int column = wrap(offset - shift_, length);
  return column < kVisibleColumns ? column : -1;
}

void Hd44780::changed() { observer_.lcdChanged(scheduler_.now()); }

int Hd44780::cursorPlace() const { return addressingCgram_ ? -1 : address_; }

void Hd44780::announceChanges(int cursorBefore) {
  const bool cursorShown = displayOn_ && (cursorOn_ || blinkOn_);
  if (changePending_ || (cursorShown && cursorPlace() != cursorBefore)) {
    changed();
  }
  changePending_ = false;
}

}  // namespace tarvik::board
