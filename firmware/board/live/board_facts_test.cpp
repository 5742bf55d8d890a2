// The view's facts as read from a real board: the LCD as it shows, the glyphs that its rows
// use, the pins, the sensors and every fault the scenario language can put in force.
#include "board_facts.h"

#include <gtest/gtest.h>

#include "lcd_bus_driver.h"

namespace tarvik::board::live {
namespace {

constexpr std::uint8_t kArrow[8] = {0x04, 0x0E, 0x15, 0x04, 0x04, 0x04, 0x04, 0x00};
constexpr std::uint8_t kBox[8] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00};

class BoardFactsTest : public ::testing::Test {
 protected:
  ScopedBoard board;
  LcdBusDriver lcd{*board};
};

TEST_F(BoardFactsTest, ReadsTheLitRowsAndOnlyTheGlyphsTheyShow) {
  lcd.start();
  lcd.glyph(2, kArrow);
  lcd.glyph(5, kBox);
  // Code 0x0A is glyph 2 again; glyph 5 is loaded but not shown.
  lcd.row(0, std::string_view("T \x02 25\xDF"
                              "C \x0A",
                              10));
  lcd.row(1, "Tension");

  const BoardFacts facts = readFacts(*board);
  EXPECT_TRUE(facts.screen.on);
  EXPECT_EQ(facts.screen.rows[0], "T \u2461 25\u00B0C \u2461      ");
  EXPECT_EQ(facts.screen.rows[1], "Tension         ");
  EXPECT_EQ(facts.glyphsShown, std::vector<int>{2});
  EXPECT_EQ(facts.glyphs[2], (GlyphRows{0x04, 0x0E, 0x15, 0x04, 0x04, 0x04, 0x04, 0x00}));
  EXPECT_EQ(facts.glyphs[5], (GlyphRows{0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00}));
}

TEST_F(BoardFactsTest, ADarkDisplayShowsNoGlyphUnlessItLooksLit) {
  lcd.start();
  lcd.glyph(0, kBox);
  lcd.row(0, std::string_view("\x00", 1));
  lcd.displayOn(false);

  const BoardFacts facts = readFacts(*board);
  EXPECT_FALSE(facts.screen.on);
  EXPECT_TRUE(facts.glyphsShown.empty());

  // Dark only for a moment, it looks lit and shows what its memory holds.
  const BoardFacts lit = readFacts(*board, true);
  EXPECT_TRUE(lit.screen.on);
  EXPECT_EQ(lit.screen.rows[0], "\u24EA               ");
  EXPECT_EQ(lit.glyphsShown, std::vector<int>{0});
}

TEST_F(BoardFactsTest, ReadsPinsAndSensors) {
  // A board at reset reads as facts made without one: every pin at its rest level.
  EXPECT_EQ(readFacts(*board).levels, BoardFacts{}.levels);

  board->pins.drive(Wire::SW1, false);
  board->pins.drive(Wire::BP2, false);
  board->pins.drive(Wire::Pin_7, true);
  board->pins.drive(Wire::LED3, true);
  board->pins.drive(Wire::CommandeDeclenchement, true);
  board->analog.lm335.setCelsius(-12.5);
  board->analog.battery.setVolts(4.2);
  board->i2c.ds1621.setCelsius(30.5);

  const BoardFacts facts = readFacts(*board);
  EXPECT_FALSE(facts.level(Wire::SW1));
  EXPECT_TRUE(facts.level(Wire::BP1));
  EXPECT_FALSE(facts.level(Wire::BP2));
  EXPECT_TRUE(facts.level(Wire::Pin_7));
  EXPECT_FALSE(facts.level(Wire::LED2));
  EXPECT_TRUE(facts.level(Wire::LED3));
  EXPECT_TRUE(facts.level(Wire::CommandeDeclenchement));
  EXPECT_FALSE(facts.level(Wire::alim));
  EXPECT_DOUBLE_EQ(facts.lm335Celsius, -12.5);
  EXPECT_DOUBLE_EQ(facts.batteryVolts, 4.2);
  EXPECT_DOUBLE_EQ(facts.ds1621Celsius, 30.5);
}

TEST_F(BoardFactsTest, ReadsEveryFaultInForce) {
  EXPECT_FALSE(readFacts(*board).faults.any());

  board->i2c.ds1621.setAbsent(true);
  board->i2c.ds1621.setNackAtByte(2);
  board->i2c.ds1621.setConversionStuck(true);
  board->lcd.model.setStuckBusy(true);
  board->i2c.master.setBusHeldLow(true);
  board->analog.adcSar1.forceCount(512);
  board->analog.adcSarBat.forceCount(0);

  const FaultsInForce faults = readFacts(*board).faults;
  EXPECT_TRUE(faults.ds1621Absent);
  EXPECT_EQ(faults.ds1621NackAtByte, 2);
  EXPECT_TRUE(faults.ds1621Stuck);
  EXPECT_TRUE(faults.lcdStuckBusy);
  EXPECT_TRUE(faults.i2cHeldLow);
  EXPECT_EQ(faults.adcSar1Count, 512);
  EXPECT_EQ(faults.adcSarBatCount, 0);
}

}  // namespace
}  // namespace tarvik::board::live
