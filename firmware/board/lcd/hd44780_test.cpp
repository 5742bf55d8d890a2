// The HD44780 model on its own: power-on state, the switch to 4-bit operation, the instruction
// set, execution times and the busy flag, display RAM addressing and the visible window.
#include "hd44780.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::board {
namespace {

struct RecordingObserver final : BoardObserver {
  void lcdChanged(Nanoseconds) override { ++changes; }
  void note(std::string_view what, Nanoseconds) override { notes.emplace_back(what); }
  int changes = 0;
  std::vector<std::string> notes;
};

class Hd44780Test : public ::testing::Test {
 protected:
  Scheduler clock;
  RecordingObserver observer;
  Hd44780 lcd{clock, observer};

  void waitUntilReady() { clock.advanceTo(std::max(clock.now(), lcd.busyUntil())); }
  void wait(Nanoseconds duration) { clock.advanceTo(clock.now() + duration); }

  // One byte over the 4-bit bus, without looking at the busy flag.
  void sendByte(bool rs, std::uint8_t byte) {
    lcd.busWrite(rs, static_cast<std::uint8_t>(byte >> 4));
    lcd.busWrite(rs, static_cast<std::uint8_t>(byte & 0x0F));
  }
  void instruction(std::uint8_t byte) {
    waitUntilReady();
    sendByte(false, byte);
  }
  void data(std::uint8_t byte) {
    waitUntilReady();
    sendByte(true, byte);
  }
  void text(std::string_view characters) {
    for (const char c : characters) {
      data(static_cast<std::uint8_t>(c));
    }
  }
  std::uint8_t readBusyAndAddress() {
    const std::uint8_t high = lcd.busRead(false);
    const std::uint8_t low = lcd.busRead(false);
    return static_cast<std::uint8_t>(high << 4 | low);
  }

  // The power-on initialisation by instruction that the component performs.
  void initialiseFourBitTwoLines() {
    wait(40 * kMillisecond);
    lcd.busWrite(false, 0x3);
    wait(5 * kMillisecond);
    lcd.busWrite(false, 0x3);
    wait(15 * kMillisecond);
    lcd.busWrite(false, 0x3);
    wait(1 * kMillisecond);
    lcd.busWrite(false, 0x2);
    wait(5 * kMillisecond);
    for (const std::uint8_t byte : std::initializer_list<std::uint8_t>{0x06, 0x0E, 0x2C, 0x08, 0x01, 0x0C, 0x03}) {
      instruction(byte);
    }
    waitUntilReady();
  }
};

TEST_F(Hd44780Test, PowerOnLeavesAnEightBitOneLineControllerBusyForTenMilliseconds) {
  EXPECT_FALSE(lcd.fourBitInterface());
  EXPECT_FALSE(lcd.twoLines());
  EXPECT_FALSE(lcd.displayOn());
  EXPECT_TRUE(lcd.incrementMode());
  EXPECT_FALSE(lcd.shiftOnWrite());
  EXPECT_EQ(lcd.addressCounter(), 0);
  EXPECT_EQ(lcd.busyUntil(), 10 * kMillisecond);
  // With an 8-bit interface each read gives DB7..DB4: the busy flag and AC6..AC4.
  EXPECT_EQ(lcd.busRead(false), 0x8);
  wait(10 * kMillisecond);
  EXPECT_EQ(lcd.busRead(false), 0x0);
  EXPECT_EQ(lcd.visibleRowText(0), std::string(16, ' '));
}

TEST_F(Hd44780Test, TheRealSequenceEndsInFourBitTwoLineModeWithTheDisplayOnAndCleared) {
  initialiseFourBitTwoLines();
  EXPECT_TRUE(lcd.fourBitInterface());
  EXPECT_TRUE(lcd.twoLines());
  EXPECT_TRUE(lcd.displayOn());
  EXPECT_FALSE(lcd.cursorOn());
  EXPECT_FALSE(lcd.blinkOn());
  EXPECT_TRUE(lcd.incrementMode());
  EXPECT_EQ(lcd.addressCounter(), 0);
  EXPECT_TRUE(observer.notes.empty());
  // Both lines are addressable: a character at 0x40 shows at the start of row 1.
  instruction(0xC0);
  text("Z");
  EXPECT_EQ(lcd.visibleRowText(1), "Z" + std::string(15, ' '));
}

TEST_F(Hd44780Test, AnInterfaceOutOfStepIsBroughtBackByTheSameSequence) {
  initialiseFourBitTwoLines();
  lcd.busWrite(false, 0x3);  // a lone half byte: the interface now waits for the low half
  waitUntilReady();
  initialiseFourBitTwoLines();
  EXPECT_TRUE(lcd.fourBitInterface());
  EXPECT_TRUE(lcd.twoLines());
  EXPECT_TRUE(lcd.displayOn());
}

TEST_F(Hd44780Test, BusyFlagAndAddressAreReadHighHalfFirst) {
  initialiseFourBitTwoLines();
  instruction(0xC5);  // DDRAM 0x45
  EXPECT_EQ(readBusyAndAddress(), 0x80 | 0x45);
  waitUntilReady();
  EXPECT_EQ(readBusyAndAddress(), 0x45);
}

TEST_F(Hd44780Test, DisplayControlBitsSetDisplayCursorAndBlink) {
  initialiseFourBitTwoLines();
  for (std::uint8_t byte = 0x08; byte <= 0x0F; ++byte) {
    instruction(byte);
    EXPECT_EQ(lcd.displayOn(), (byte & 4) != 0) << int(byte);
    EXPECT_EQ(lcd.cursorOn(), (byte & 2) != 0) << int(byte);
    EXPECT_EQ(lcd.blinkOn(), (byte & 1) != 0) << int(byte);
  }
}

struct EntryModeCase {
  std::uint8_t entryMode;
  std::uint8_t secondCellAddress;  // where the second character lands
  std::uint8_t addressAfter;
  int shiftAfter;
};

TEST_F(Hd44780Test, EntryModesMoveTheCursorAndShiftTheDisplayOnEachWrite) {
  const EntryModeCase cases[] = {
      {0x06, 0x06, 0x07, 0},   // increment
      {0x04, 0x04, 0x03, 0},   // decrement
      {0x07, 0x06, 0x07, 2},   // increment, display shifts left
      {0x05, 0x04, 0x03, 38},  // decrement, display shifts right
  };
  for (const auto& c : cases) {
    initialiseFourBitTwoLines();
    instruction(0x01);
    instruction(c.entryMode);
    instruction(0x85);
    text("AB");
    waitUntilReady();
    EXPECT_EQ(lcd.ddram(0x05), 'A') << int(c.entryMode);
    EXPECT_EQ(lcd.ddram(c.secondCellAddress), 'B') << int(c.entryMode);
    EXPECT_EQ(lcd.addressCounter(), c.addressAfter) << int(c.entryMode);
    EXPECT_EQ(lcd.displayShift(), c.shiftAfter) << int(c.entryMode);
  }
}

TEST_F(Hd44780Test, ClearBlanksTheMemoryAndRestoresIncrementModeAndPosition) {
  initialiseFourBitTwoLines();
  text("Hello");
  instruction(0x04);  // decrement
  instruction(0x18);  // shift the display left
  instruction(0x01);
  EXPECT_EQ(lcd.visibleRowText(0), std::string(16, ' '));
  EXPECT_EQ(lcd.addressCounter(), 0);
  EXPECT_EQ(lcd.displayShift(), 0);
  EXPECT_TRUE(lcd.incrementMode());
}

TEST_F(Hd44780Test, HomeKeepsTheTextAndUndoesTheShift) {
  initialiseFourBitTwoLines();
  text("Hello");
  instruction(0x18);
  instruction(0x02);
  EXPECT_EQ(lcd.visibleRowText(0), "Hello" + std::string(11, ' '));
  EXPECT_EQ(lcd.addressCounter(), 0);
  EXPECT_EQ(lcd.displayShift(), 0);
}

TEST_F(Hd44780Test, CursorAndDisplayShiftInstructions) {
  struct Case {
    std::uint8_t instruction;
    std::uint8_t address;
    int shift;
  };
  const Case cases[] = {{0x10, 0x04, 0}, {0x14, 0x06, 0}, {0x18, 0x05, 1}, {0x1C, 0x05, 39}};
  for (const auto& c : cases) {
    initialiseFourBitTwoLines();
    instruction(0x85);
    instruction(c.instruction);
    EXPECT_EQ(lcd.addressCounter(), c.address) << int(c.instruction);
    EXPECT_EQ(lcd.displayShift(), c.shift) << int(c.instruction);
  }
}

TEST_F(Hd44780Test, DisplayAddressesWrapAsTheLineModeSays) {
  struct Case {
    bool twoLines;
    std::uint8_t entryMode;
    std::uint8_t start;
    std::uint8_t after;
  };
  const Case cases[] = {
      {true, 0x06, 0x27, 0x40}, {true, 0x06, 0x67, 0x00},  {true, 0x04, 0x40, 0x27},
      {true, 0x04, 0x00, 0x67}, {false, 0x06, 0x4F, 0x00}, {false, 0x04, 0x00, 0x4F},
  };
  for (const auto& c : cases) {
    initialiseFourBitTwoLines();
    instruction(c.twoLines ? 0x28 : 0x20);
    instruction(c.entryMode);
    instruction(static_cast<std::uint8_t>(0x80 | c.start));
    text("x");
    EXPECT_EQ(lcd.addressCounter(), c.after) << int(c.start);
    EXPECT_EQ(lcd.ddram(c.start), 'x') << int(c.start);
  }
}

TEST_F(Hd44780Test, TheVisibleWindowFollowsTheDisplayShiftOverFortyCellsPerLine) {
  initialiseFourBitTwoLines();
  text("0123456789abcdefghijklmnopqrstuvwxyzABCD");  // all 40 cells of line 0
  instruction(0x02);
  for (int i = 0; i < 3; ++i) {
    instruction(0x18);
  }
  EXPECT_EQ(lcd.visibleRowText(0), "3456789abcdefghi");
  instruction(0x02);
  instruction(0x1C);
  EXPECT_EQ(lcd.visibleRowText(0), "D0123456789abcde");
  EXPECT_EQ(lcd.cursorColumn(0), 1);
}

TEST_F(Hd44780Test, OneLineModeShowsEightyCellsOnRowZeroAndNothingOnRowOne) {
  initialiseFourBitTwoLines();
  instruction(0x20);
  instruction(0xA8);  // one-line address 0x28
  text("far");
  for (int i = 0; i < 0x28; ++i) {
    instruction(0x18);
  }
  EXPECT_EQ(lcd.visibleRowText(0), "far" + std::string(13, ' '));
  EXPECT_EQ(lcd.visibleRowText(1), std::string(16, ' '));
  EXPECT_THROW((void)lcd.ddram(0x50), std::out_of_range);
}

TEST_F(Hd44780Test, ExecutionTimesFollowTheInstruction) {
  struct Case {
    bool rs;
    std::uint8_t byte;
    Nanoseconds execution;
  };
  const Case cases[] = {
      {false, 0x01, 1520 * kMicrosecond}, {false, 0x02, 1520 * kMicrosecond}, {false, 0x06, 37 * kMicrosecond},
      {false, 0x0C, 37 * kMicrosecond},   {false, 0x14, 37 * kMicrosecond},   {false, 0x28, 37 * kMicrosecond},
      {false, 0x40, 37 * kMicrosecond},   {false, 0x80, 37 * kMicrosecond},   {true, 'A', 37 * kMicrosecond},
  };
  initialiseFourBitTwoLines();
  for (const auto& c : cases) {
    waitUntilReady();
    const Nanoseconds sent = clock.now();
    sendByte(c.rs, c.byte);
    EXPECT_TRUE(lcd.busy());
    EXPECT_EQ(lcd.busyUntil() - sent, c.execution) << int(c.byte);
  }
}

TEST_F(Hd44780Test, AfterADataWriteTheAddressReadsBackFourMicrosecondsAfterTheFlagDrops) {
  initialiseFourBitTwoLines();
  data('A');
  waitUntilReady();
  EXPECT_EQ(readBusyAndAddress(), 0x00);
  wait(Hd44780::kAddressUpdate);
  EXPECT_EQ(readBusyAndAddress(), 0x01);
}

TEST_F(Hd44780Test, AByteArrivingWhileBusyIsDroppedAndNoted) {
  initialiseFourBitTwoLines();
  data('A');
  sendByte(true, 'B');  // no wait for the flag
  waitUntilReady();
  EXPECT_EQ(lcd.visibleRowText(0), "A" + std::string(15, ' '));
  ASSERT_EQ(observer.notes.size(), 1u);
  EXPECT_NE(observer.notes[0].find("busy"), std::string::npos);
}

TEST_F(Hd44780Test, StuckBusyNeverClearsAndRefusesEverything) {
  initialiseFourBitTwoLines();
  lcd.setStuckBusy(true);
  EXPECT_EQ(lcd.busyUntil(), kNever);
  wait(kSecond);
  EXPECT_TRUE(lcd.busy());
  EXPECT_EQ(readBusyAndAddress() & 0x80, 0x80);
  sendByte(true, 'A');
  EXPECT_EQ(lcd.ddram(0x00), ' ');
  lcd.setStuckBusy(true);  // no change, no second note
  lcd.setStuckBusy(false);
  EXPECT_FALSE(lcd.busy());
  EXPECT_EQ(observer.notes.size(), 3u);  // stuck, the refused byte, released
}

TEST_F(Hd44780Test, CharacterGeneratorRamIsWrittenAndReadAtItsOwnAddresses) {
  initialiseFourBitTwoLines();
  instruction(0x48);  // glyph 1, row 0
  const std::uint8_t rows[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02};
  for (const auto row : rows) {
    data(row);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(lcd.cgram()[8 + i], rows[i]);
  }
  EXPECT_EQ(lcd.addressCounter(), 0x10);
  EXPECT_EQ(lcd.displayShift(), 0);
  instruction(0x4A);
  waitUntilReady();
  EXPECT_EQ(lcd.busRead(true) << 4 | lcd.busRead(true), 0x04);
  instruction(0x7F);
  data(0x1F);
  EXPECT_EQ(lcd.addressCounter(), 0x00);  // six-bit wrap
}

TEST_F(Hd44780Test, TextIsReadAsTheA00RomShowsIt) {
  initialiseFourBitTwoLines();
  instruction(0x08);  // display off: the text is still there to read
  for (const std::uint8_t code : std::initializer_list<std::uint8_t>{0xDF, 0x5C, 0x7E, 0x7F, 0x00, 0x0F, 0x41}) {
    data(code);
  }
  EXPECT_EQ(lcd.visibleRowText(0), "°¥→←⓪⑦A         ");
  EXPECT_THROW((void)lcd.visibleRow(2), std::out_of_range);
}

TEST_F(Hd44780Test, ChangesAreAnnouncedOnlyWhenWhatIsShownOrHeldChanges) {
  initialiseFourBitTwoLines();
  struct Step {
    bool rs;
    std::uint8_t byte;
    int announcements;
  };
  const Step steps[] = {
      {true, 'A', 1},    // new character
      {false, 0x80, 0},  // cursor hidden: moving it shows nothing
      {true, 'A', 0},    // same character again
      {false, 0x0C, 0},  // display already on
      {false, 0x08, 1},  // display off
      {false, 0x0F, 1},  // display, cursor and blink on
      {false, 0x80, 1},  // the visible cursor moves
      {false, 0x18, 1},  // display shift
      {false, 0x40, 1},  // CGRAM address: the visible cursor leaves the display
      {true, 0x1F, 1},   // CGRAM content
  };
  for (const auto& step : steps) {
    observer.changes = 0;
    if (step.rs) {
      data(step.byte);
    } else {
      instruction(step.byte);
    }
    EXPECT_EQ(observer.changes, step.announcements) << int(step.byte);
  }
}

}  // namespace
}  // namespace tarvik::board
