// The character-LCD components as the images call them: initialisation, control bytes,
// positions and printing, sleep and wake-up, the virtual time they take, the bound on the
// busy-flag wait and the strobes they report.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LCD_1.h"
#include "LCD_Char_1.h"
#include "LCD_Char_1_glyphs.h"
#include "backend/lcd_component.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using lcd_component::kBusyWaitBound;
using lcd_component::kEnableCycle;

constexpr Nanoseconds kShort = Hd44780::kShortExecution;
constexpr Nanoseconds kLong = Hd44780::kLongExecution;
// Busy-flag read (two strobes) then the byte (two strobes), once the flag is clear.
constexpr Nanoseconds kFlagRead = 2 * kEnableCycle;
constexpr Nanoseconds kBusTransfer = kFlagRead + 2 * kEnableCycle;

struct NoteCollector final : BoardObserver {
  void note(std::string_view what, Nanoseconds) override { notes.emplace_back(what); }
  std::vector<std::string> notes;
};

class LcdComponentTest : public ::testing::Test {
 protected:
  LcdComponentTest() { board->observers.attach(&notes); }
  ~LcdComponentTest() override { board->observers.detach(&notes); }

  // The board the components drive now: the fixture's, or one a case installs for itself.
  static Hd44780& lcd() { return currentBoard().lcd.model; }
  static std::string row(int r) { return lcd().visibleRowText(r); }
  static std::string padded(std::string text) { return text + std::string(16 - text.size(), ' '); }
  // Lets the last byte finish, so that state checks see its effect and timings start clean.
  static void settle() {
    auto& now = currentBoard();
    now.scheduler.advanceTo(std::max(now.now(), now.lcd.model.busyUntil()));
  }
  static Nanoseconds timeOf(const std::function<void()>& operation) {
    const Nanoseconds start = currentBoard().now();
    operation();
    return currentBoard().now() - start;
  }

  ScopedBoard board;
  NoteCollector notes;
};

TEST_F(LcdComponentTest, StartLeavesTheDisplayOnClearedWithTheCursorHomeAndHidden) {
  LCD_Char_1_Start();
  settle();
  EXPECT_TRUE(lcd().fourBitInterface());
  EXPECT_TRUE(lcd().twoLines());
  EXPECT_TRUE(lcd().displayOn());
  EXPECT_FALSE(lcd().cursorOn());
  EXPECT_FALSE(lcd().blinkOn());
  EXPECT_TRUE(lcd().incrementMode());
  EXPECT_FALSE(lcd().addressingCgram());
  EXPECT_EQ(lcd().addressCounter(), 0);
  EXPECT_EQ(row(0), padded(""));
  EXPECT_EQ(row(1), padded(""));
  EXPECT_TRUE(notes.notes.empty());
}

TEST_F(LcdComponentTest, StartLoadsTheImagesGlyphsForLcdChar1AndNoneForLcd1) {
  LCD_1_Start();
  settle();
  for (const auto byte : lcd().cgram()) {
    ASSERT_EQ(byte, 0);
  }
  LCD_Char_1_Start();
  settle();
  for (std::size_t i = 0; i < LCD_Char_1_GLYPH_BYTES; ++i) {
    EXPECT_EQ(lcd().cgram()[i], LCD_Char_1_barGraphGlyphs[i]) << i;
  }
  // The next character still lands at row 0 column 0.
  LCD_Char_1_PutChar('x');
  EXPECT_EQ(row(0), padded("x"));
}

TEST_F(LcdComponentTest, StartTakesItsWaitsPlusTheBytesAtTheControllersPace) {
  // Blind half-bytes and waits, one flag read before the half-byte that selects 4 bits, then
  // the seven bytes: the first finds the controller idle, the one after clear waits 1.52 ms,
  // the others 37 us; then the final 5 ms.
  const Nanoseconds waits = (40 + 5 + 15 + 1 + 5 + 5) * kMillisecond;
  const Nanoseconds bytes = kBusTransfer + 5 * (kShort + kBusTransfer) + (kLong + kBusTransfer);
  const Nanoseconds expected = VirtualProcessor::kOperationCost + waits + 4 * kEnableCycle + kFlagRead + bytes;
  EXPECT_EQ(timeOf([] { LCD_1_Start(); }), expected);
  // The glyphs: set CGRAM address, 64 rows, back to DDRAM.
  const Nanoseconds glyphs = kBusTransfer + 65 * (kShort + kBusTransfer);
  ScopedBoard other;
  EXPECT_EQ(timeOf([] { LCD_Char_1_Start(); }), expected + glyphs);
}

TEST_F(LcdComponentTest, LaterStartsOnlyTurnTheDisplayOnAgain) {
  LCD_Char_1_Start();
  LCD_Char_1_PrintString("kept");
  LCD_Char_1_Stop();
  settle();
  EXPECT_FALSE(lcd().displayOn());
  const Nanoseconds taken = timeOf([] { LCD_Char_1_Start(); });
  settle();
  EXPECT_TRUE(lcd().displayOn());
  EXPECT_EQ(row(0), padded("kept"));
  EXPECT_LT(taken, kMillisecond);
}

TEST_F(LcdComponentTest, ControlBytesSetTheDisplayState) {
  struct Case {
    std::uint8_t control;
    bool on;
    bool cursor;
    bool blink;
  };
  const Case cases[] = {{0x08, false, false, false}, {0x0C, true, false, false}, {0x0E, true, true, false},
                        {0x0F, true, true, true},    {0x0D, true, false, true},  {0x09, false, false, true}};
  LCD_Char_1_Start();
  for (const auto& c : cases) {
    LCD_Char_1_WriteControl(c.control);
    settle();
    EXPECT_EQ(lcd().displayOn(), c.on) << int(c.control);
    EXPECT_EQ(lcd().cursorOn(), c.cursor) << int(c.control);
    EXPECT_EQ(lcd().blinkOn(), c.blink) << int(c.control);
  }
}

TEST_F(LcdComponentTest, ClearHomeAndEntryModesAsControlBytes) {
  struct Case {
    std::vector<std::uint8_t> controls;  // sent after "abc" at row 0 column 0
    std::string row0;                    // after then printing "XY"
  };
  const Case cases[] = {
      {{0x01}, "XY"},         // clear: text gone, cursor home
      {{0x02}, "XYc"},        // home: text kept, cursor home
      {{0x04}, "abYX"},       // decrement: written right to left from column 3
      {{0x02, 0x06}, "XYc"},  // increment again
      {{0x80 | 0x0E, 0x04}, "abc" + std::string(10, ' ') + "YX"},
  };
  for (const auto& c : cases) {
    ScopedBoard fresh;
    LCD_Char_1_Start();
    LCD_Char_1_PrintString("abc");
    for (const auto control : c.controls) {
      LCD_Char_1_WriteControl(control);
    }
    LCD_Char_1_PrintString("XY");
    settle();
    EXPECT_EQ(row(0), padded(c.row0)) << int(c.controls.front());
  }
}

TEST_F(LcdComponentTest, PositionAddressesEachRowFromItsBase) {
  struct Case {
    std::uint8_t row;
    std::uint8_t column;
    std::uint8_t address;
  };
  const Case cases[] = {{0, 0, 0x00}, {0, 15, 0x0F}, {1, 0, 0x40}, {1, 6, 0x46}, {1, 15, 0x4F}};
  LCD_Char_1_Start();
  for (const auto& c : cases) {
    LCD_Char_1_Position(c.row, c.column);
    settle();
    EXPECT_EQ(lcd().addressCounter(), c.address);
  }
  LCD_Char_1_Position(1, 6);
  LCD_Char_1_PrintString("KRV");
  settle();
  EXPECT_EQ(row(1), padded("      KRV"));
}

TEST_F(LcdComponentTest, PrintStringAndPutCharWriteAtTheCursorWhichAdvances) {
  LCD_1_Start();
  LCD_1_WriteControl(0x01);
  LCD_1_Position(0, 4);
  LCD_1_PrintString("Formation");
  LCD_1_Position(1, 6);
  LCD_1_PrintString("KRV");
  LCD_1_PutChar('4');
  LCD_1_PutChar('M');
  LCD_1_Position(1, 12);
  LCD_1_PutChar(static_cast<char8>(0xDF));
  LCD_1_PutChar('C');
  LCD_1_PrintString("");
  settle();
  EXPECT_EQ(row(0), padded("    Formation"));
  EXPECT_EQ(row(1), "      KRV4M °C  ");  // the degree sign is two bytes of UTF-8
  EXPECT_EQ(lcd().addressCounter(), 0x4E);
}

TEST_F(LcdComponentTest, PrintDecUint16WritesTheDigitsWithoutLeadingZeros) {
  struct Case {
    uint16 value;
    std::string text;
  };
  const Case cases[] = {{0, "0"}, {9, "9"}, {10, "10"}, {100, "100"}, {23, "23"}, {65535, "65535"}};
  LCD_Char_1_Start();
  for (const auto& c : cases) {
    LCD_Char_1_WriteControl(0x01);
    LCD_Char_1_PrintDecUint16(c.value);
    settle();
    EXPECT_EQ(row(0), padded(c.text)) << c.value;
    EXPECT_EQ(lcd().addressCounter(), c.text.size()) << c.value;
  }
}

TEST_F(LcdComponentTest, WakeupRestoresWhatTheLastSleepRemembered) {
  enum Step { Sleep, Wakeup, Stop, ControlOn };
  struct Case {
    std::string name;
    std::vector<Step> steps;  // after Start
    bool on;
  };
  const Case cases[] = {
      {"sleep, wakeup", {Sleep, Wakeup}, true},
      {"sleep twice, wakeup", {Sleep, Sleep, Wakeup}, false},
      {"sleep twice, wakeup, control 0x0C", {Sleep, Sleep, Wakeup, ControlOn}, true},
      {"control 0x0C is not remembered", {Sleep, Sleep, ControlOn, Sleep, Wakeup}, false},
      {"wakeup after wakeup", {Sleep, Wakeup, Sleep, Wakeup}, true},
      {"stop, wakeup with no sleep", {Stop, Wakeup}, false},
  };
  for (const auto& c : cases) {
    ScopedBoard fresh;
    LCD_Char_1_Start();
    LCD_Char_1_PrintString("Temp");
    for (const Step step : c.steps) {
      switch (step) {
        case Sleep: LCD_Char_1_Sleep(); break;
        case Wakeup: LCD_Char_1_Wakeup(); break;
        case Stop: LCD_Char_1_Stop(); break;
        case ControlOn: LCD_Char_1_WriteControl(0x0C); break;
      }
    }
    settle();
    EXPECT_EQ(lcd().displayOn(), c.on) << c.name;
    EXPECT_EQ(row(0), padded("Temp")) << c.name;
  }
}

TEST_F(LcdComponentTest, EachInstanceRemembersItsOwnSleep) {
  LCD_Char_1_Start();
  LCD_1_Start();
  LCD_Char_1_Sleep();
  LCD_1_Sleep();
  LCD_1_Sleep();
  LCD_1_Wakeup();
  settle();
  EXPECT_FALSE(lcd().displayOn());
  LCD_Char_1_Wakeup();
  settle();
  EXPECT_TRUE(lcd().displayOn());
}

TEST_F(LcdComponentTest, EachByteWaitsForTheExecutionOfThePreviousOne) {
  struct Case {
    std::uint8_t control;
    Nanoseconds execution;
  };
  const Case cases[] = {{0x01, kLong}, {0x02, kLong}, {0x0C, kShort}, {0x06, kShort}, {0xC3, kShort}};
  LCD_Char_1_Start();
  settle();
  for (const auto& c : cases) {
    LCD_Char_1_WriteControl(c.control);
    // The next byte reads the flag until the controller is done, then goes out.
    EXPECT_EQ(timeOf([] { LCD_Char_1_WriteControl(0x0C); }), c.execution + kBusTransfer) << int(c.control);
  }
  LCD_Char_1_PutChar('A');
  EXPECT_EQ(timeOf([] { LCD_Char_1_PutChar('B'); }), kShort + kBusTransfer);
}

TEST_F(LcdComponentTest, AStuckBusyFlagGivesUpTheByteAfterTheBoundAndReturns) {
  LCD_Char_1_Start();
  LCD_Char_1_PrintString("before");
  settle();
  lcd().setStuckBusy(true);
  const Nanoseconds taken = timeOf([] { LCD_Char_1_PrintString("after"); });
  EXPECT_GE(taken, kBusyWaitBound);
  EXPECT_LT(taken, kBusyWaitBound + 10 * kMicrosecond);
  EXPECT_EQ(row(0), padded("before"));
  ASSERT_FALSE(notes.notes.empty());
  EXPECT_NE(notes.notes.back().find("LCD_Char_1"), std::string::npos);
  EXPECT_NE(notes.notes.back().find("0x61"), std::string::npos);  // 'a', the first byte
  lcd().setStuckBusy(false);
  LCD_Char_1_PrintString("!");
  settle();
  EXPECT_EQ(row(0), padded("before!"));
}

TEST_F(LcdComponentTest, StartWithAStuckBusyFlagReturnsWithTheDisplayStillOff) {
  lcd().setStuckBusy(true);
  const Nanoseconds taken = timeOf([] { LCD_Char_1_Start(); });
  // It gives up at the half-byte that selects 4 bits, the first one it can check.
  const Nanoseconds blindPart = (40 + 5 + 15 + 1) * kMillisecond;
  EXPECT_GE(taken, blindPart + kBusyWaitBound);
  EXPECT_LT(taken, blindPart + kBusyWaitBound + 20 * kMicrosecond);
  EXPECT_FALSE(lcd().displayOn());
}

// The busy flag stuck at 1 over [from, from + length), by events on the board's clock, so that
// the fault comes and goes in the middle of an operation.
void stickBusyFlag(Nanoseconds from, Nanoseconds length) {
  auto& board = currentBoard();
  const auto on = board.scheduler.addEvent("stuck", [&board] { board.lcd.model.setStuckBusy(true); });
  const auto off = board.scheduler.addEvent("released", [&board] { board.lcd.model.setStuckBusy(false); });
  board.scheduler.schedule(on, from);
  board.scheduler.schedule(off, from + length);
}

TEST_F(LcdComponentTest, AnInitialisationTheControllerDidNotTakeIsFinishedOnceItAnswers) {
  // Start's half-bytes go out at 40, 45, 60 and 61 ms, its bytes from 66 ms and the glyphs
  // from about 73 ms; the image writes both rows once the window is over.
  struct Case {
    const char* name;
    Nanoseconds from;
    Nanoseconds length;
  };
  const Case cases[] = {
      {"from power-on to after Start", 0, 100 * kMillisecond},
      {"over the three 8-bit half-bytes", 41 * kMillisecond, 18 * kMillisecond},
      {"over the switch to 4 bits, clear within the bound", 58 * kMillisecond, 6 * kMillisecond},
      {"over the switch to 4 bits, past the bound", 58 * kMillisecond, 20 * kMillisecond},
      {"over the instruction bytes", 63 * kMillisecond, 20 * kMillisecond},
      {"over the glyphs", 74 * kMillisecond, 20 * kMillisecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBoard fresh;
    stickBusyFlag(c.from, c.length);
    LCD_Char_1_Start();
    fresh->context().waitUntil(c.from + c.length);
    LCD_Char_1_Position(0, 0);
    LCD_Char_1_PrintString("Temp : 23");
    LCD_Char_1_Position(1, 0);
    LCD_Char_1_PrintString("Tension : 3.7 V");
    settle();
    EXPECT_TRUE(lcd().fourBitInterface());
    EXPECT_TRUE(lcd().twoLines());
    EXPECT_TRUE(lcd().displayOn());
    EXPECT_FALSE(lcd().cursorOn());
    EXPECT_EQ(row(0), padded("Temp : 23"));
    EXPECT_EQ(row(1), padded("Tension : 3.7 V"));
    EXPECT_TRUE(
        std::equal(std::begin(LCD_Char_1_barGraphGlyphs), std::end(LCD_Char_1_barGraphGlyphs), lcd().cgram().begin()))
        << "the glyphs";
  }
}

TEST_F(LcdComponentTest, WhileTheControllerDoesNotAnswerEachOperationGivesUpAtTheBoundAndTheDisplayStateIsKept) {
  lcd().setStuckBusy(true);
  LCD_1_Start();
  LCD_1_Sleep();
  // One bound per byte, not one for the pending initialisation and another for the byte.
  const Nanoseconds taken = timeOf([] { LCD_1_PutChar('x'); });
  EXPECT_GE(taken, kBusyWaitBound);
  EXPECT_LT(taken, kBusyWaitBound + 10 * kMicrosecond);
  ASSERT_FALSE(notes.notes.empty());
  EXPECT_NE(notes.notes.back().find("LCD_1: busy flag still set after 10 ms, byte 0x78 not sent"), std::string::npos)
      << notes.notes.back();

  lcd().setStuckBusy(false);
  LCD_1_PrintString("pret");
  settle();
  // The image put the display to sleep meanwhile: it stays dark, with the text behind it.
  EXPECT_FALSE(lcd().displayOn());
  EXPECT_TRUE(lcd().twoLines());
  EXPECT_EQ(row(0), padded("pret"));
  LCD_1_Wakeup();
  settle();
  EXPECT_TRUE(lcd().displayOn());
  // Initialised once for good: nothing is sent again on the next operations.
  const auto resumed = [this] {
    return std::count_if(notes.notes.begin(), notes.notes.end(),
                         [](const std::string& n) { return n.find("initialisation resumed") != std::string::npos; });
  };
  EXPECT_EQ(resumed(), 1);
  LCD_1_PutChar('!');
  settle();
  EXPECT_EQ(row(0), padded("pret!"));
  EXPECT_EQ(resumed(), 1);
}

// Each strobe with the instant it was reported at.
struct StrobeRecorder final : BoardObserver {
  explicit StrobeRecorder(bool wanted) : wantsEdges(wanted) {}
  [[nodiscard]] bool wantsWireEdges() const override { return wantsEdges; }
  void lcdBus(const LcdStrobe& strobe) override { strobes.push_back({strobe, currentBoard().now()}); }

  struct Reported {
    LcdStrobe strobe;
    Nanoseconds at;
  };
  bool wantsEdges;
  std::vector<Reported> strobes;
};

// Waveform writers rely on this: a strobe is reported as E falls, with its cycle behind it, and
// the next one's bus moves only after it. Nobody listening costs nothing and changes nothing.
TEST_F(LcdComponentTest, EachStrobeIsReportedAsEFallsAndOnlyWhileSomeoneWantsWireEdges) {
  Nanoseconds taken[2] = {};
  for (const bool wantsEdges : {false, true}) {
    SCOPED_TRACE(wantsEdges ? "edges wanted" : "no edges wanted");
    ScopedBoard fresh;
    StrobeRecorder recorder(wantsEdges);
    fresh->observers.attach(&recorder);
    LCD_Char_1_Start();
    settle();
    recorder.strobes.clear();
    taken[wantsEdges] = timeOf([] { LCD_Char_1_PrintString("ab"); });
    fresh->observers.detach(&recorder);
    if (!wantsEdges) {
      EXPECT_TRUE(recorder.strobes.empty());
      continue;
    }
    ASSERT_GE(recorder.strobes.size(), 4u);
    Nanoseconds previousFall = 0;
    for (const auto& [strobe, at] : recorder.strobes) {
      EXPECT_EQ(strobe.eFell, at);
      EXPECT_EQ(strobe.eFell - strobe.eRose, lcd_component::kEnableHigh);
      EXPECT_EQ(strobe.eFell - strobe.busSet, kEnableCycle - lcd_component::kBusHold);
      EXPECT_GT(strobe.busSet, previousFall);
      previousFall = strobe.eFell;
    }
    // 'b' (0x62) is the last byte, high half first, after a flag read that found the
    // controller idle.
    const auto last = recorder.strobes.end() - 4;
    EXPECT_TRUE(last[0].strobe.read && last[1].strobe.read);
    EXPECT_EQ(last[0].strobe.nibble & 0x8, 0);
    EXPECT_TRUE(last[2].strobe.rs && !last[2].strobe.read && last[2].strobe.nibble == 0x6);
    EXPECT_TRUE(last[3].strobe.rs && !last[3].strobe.read && last[3].strobe.nibble == 0x2);
  }
  EXPECT_EQ(taken[false], taken[true]);
}

// Interrupts are taken while an LCD byte waits for the controller.
int handled = 0;
void countInterrupt() { ++handled; }

TEST_F(LcdComponentTest, InterruptsAreTakenDuringTheBusyWait) {
  LCD_Char_1_Start();
  settle();
  handled = 0;
  board->interrupts.setHandler(IrqLine::Timer1, countInterrupt);
  board->interrupts.enable(IrqLine::Timer1);
  board->interrupts.setGlobalEnable(true);
  LCD_Char_1_WriteControl(0x01);
  const auto request = board->scheduler.addEvent("request", [this] { board->interrupts.raise(IrqLine::Timer1); });
  board->scheduler.schedule(request, board->now() + 500 * kMicrosecond);
  LCD_Char_1_WriteControl(0x0C);
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace tarvik::board
