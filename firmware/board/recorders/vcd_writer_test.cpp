// The VCD writer: a deterministic header, initial levels, time order despite announcements made
// ahead of time and LCD strobes reported after them, no repeated levels, and clear errors.
#include "vcd_writer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch_directory.h"

namespace tarvik::board {
namespace {

using ::testing::HasSubstr;

constexpr const char* kHeader =
    "$version tarvik virtual board $end\n"
    "$timescale 1 ns $end\n"
    "$scope module board $end\n"
    "$var wire 1 A uart_tx $end\n"
    "$var wire 1 B uart_rx $end\n"
    "$var wire 1 C i2c_scl $end\n"
    "$var wire 1 D i2c_sda $end\n"
    "$var wire 1 E SW1 $end\n"
    "$var wire 1 F Pin_7 $end\n"
    "$var wire 1 G BP1 $end\n"
    "$var wire 1 H BP2 $end\n"
    "$var wire 1 I alim $end\n"
    "$var wire 1 J CommandeDeclenchement $end\n"
    "$var wire 1 K LED2 $end\n"
    "$var wire 1 L LED3 $end\n"
    "$var wire 1 M ADC_SAR_1_pending $end\n"
    "$var wire 1 N ADC_SAR_1_ISR $end\n"
    "$var wire 1 O ADC_SAR_BAT_pending $end\n"
    "$var wire 1 P ADC_SAR_BAT_ISR $end\n"
    "$var wire 1 Q ISR_COMPTEUR_pending $end\n"
    "$var wire 1 R ISR_COMPTEUR_Interrupt $end\n"
    "$var wire 1 S ISR_1_pending $end\n"
    "$var wire 1 T ISR_1_Interrupt $end\n"
    "$var wire 1 U ADC_SAR_1_result[9] $end\n"
    "$var wire 1 V ADC_SAR_1_result[8] $end\n"
    "$var wire 1 W ADC_SAR_1_result[7] $end\n"
    "$var wire 1 X ADC_SAR_1_result[6] $end\n"
    "$var wire 1 Y ADC_SAR_1_result[5] $end\n"
    "$var wire 1 Z ADC_SAR_1_result[4] $end\n"
    "$var wire 1 a ADC_SAR_1_result[3] $end\n"
    "$var wire 1 b ADC_SAR_1_result[2] $end\n"
    "$var wire 1 c ADC_SAR_1_result[1] $end\n"
    "$var wire 1 d ADC_SAR_1_result[0] $end\n"
    "$var wire 1 e ADC_SAR_BAT_result[9] $end\n"
    "$var wire 1 f ADC_SAR_BAT_result[8] $end\n"
    "$var wire 1 g ADC_SAR_BAT_result[7] $end\n"
    "$var wire 1 h ADC_SAR_BAT_result[6] $end\n"
    "$var wire 1 i ADC_SAR_BAT_result[5] $end\n"
    "$var wire 1 j ADC_SAR_BAT_result[4] $end\n"
    "$var wire 1 k ADC_SAR_BAT_result[3] $end\n"
    "$var wire 1 l ADC_SAR_BAT_result[2] $end\n"
    "$var wire 1 m ADC_SAR_BAT_result[1] $end\n"
    "$var wire 1 n ADC_SAR_BAT_result[0] $end\n"
    "$var wire 1 o lcd_rs $end\n"
    "$var wire 1 p lcd_rw $end\n"
    "$var wire 1 q lcd_e $end\n"
    "$var wire 1 r lcd_d4 $end\n"
    "$var wire 1 s lcd_d5 $end\n"
    "$var wire 1 t lcd_d6 $end\n"
    "$var wire 1 u lcd_d7 $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

// $dumpvars of the board at rest, identifiers A to L in wires.h order, then no request pending, no
// handler running, both converters' results 0 and the LCD's bus all low.
constexpr const char* kRestDump =
    "#0\n$dumpvars\n1A\n1B\n1C\n1D\n1E\n0F\n1G\n1H\n0I\n0J\n0K\n0L\n0M\n0N\n0O\n0P\n0Q\n0R\n0S\n0T\n"
    "0U\n0V\n0W\n0X\n0Y\n0Z\n0a\n0b\n0c\n0d\n0e\n0f\n0g\n0h\n0i\n0j\n0k\n0l\n0m\n0n\n"
    "0o\n0p\n0q\n0r\n0s\n0t\n0u\n$end\n";

std::string afterDump(const std::string& vcd) {
  const auto end = vcd.find("$end\n", vcd.find("$dumpvars"));
  return vcd.substr(end + 5);
}

TEST(VcdWriter, QuietRunIsHeaderRestLevelsAndEndTime) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.finish(5 * kMillisecond);
  EXPECT_EQ(out.str(), std::string(kHeader) + kRestDump + "#5000000\n");
}

TEST(VcdWriter, LevelsReportedAtTimeZeroAreTheInitialDump) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.wireChanged(Wire::Pin_7, true, 0);
  vcd.wireChanged(Wire::BP1, false, 0);
  vcd.wireChanged(Wire::BP1, true, 0);  // the last report of an instant wins
  vcd.wireChanged(Wire::LED2, true, 10);
  vcd.finish(20);
  EXPECT_THAT(out.str(),
              HasSubstr("$dumpvars\n1A\n1B\n1C\n1D\n1E\n1F\n1G\n1H\n0I\n0J\n0K\n0L\n0M\n0N\n0O\n0P\n0Q\n0R\n0S\n0T\n"
                        "0U\n0V\n0W\n0X\n0Y\n0Z\n0a\n0b\n0c\n0d\n0e\n0f\n0g\n0h\n0i\n0j\n0k\n0l\n0m\n0n\n"
                        "0o\n0p\n0q\n0r\n0s\n0t\n0u\n$end\n"));
  EXPECT_EQ(afterDump(out.str()), "#10\n1K\n#20\n");
}

// A request pending, then taken: its handler runs; a request cleared before it is taken never
// gets one. Same-instant changes that end where they began leave no trace.
TEST(VcdWriter, InterruptRequestsAndHandlersAreSignalsOfTheirOwn) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.interruptRequest(IrqLine::AdcSar1, IrqRequest::Raised, std::nullopt, 100);
  vcd.interruptRequest(IrqLine::AdcSar1, IrqRequest::Taken, std::nullopt, 150);
  vcd.interruptHandler(IrqLine::AdcSar1, true, 150);
  vcd.interruptRequest(IrqLine::Timer1, IrqRequest::Raised, IrqLine::AdcSar1, 200);
  vcd.interruptHandler(IrqLine::AdcSar1, false, 300);
  vcd.interruptRequest(IrqLine::Timer1, IrqRequest::Cleared, std::nullopt, 400);
  vcd.interruptRequest(IrqLine::Compteur, IrqRequest::Raised, std::nullopt, 500);
  vcd.interruptRequest(IrqLine::Compteur, IrqRequest::Cleared, std::nullopt, 500);
  vcd.finish(600);
  EXPECT_EQ(afterDump(out.str()), "#100\n1M\n#150\n0M\n1N\n#200\n1S\n#300\n0N\n#400\n0S\n#600\n");
}

// A conversion's result, bit by bit from the most significant: 0x0F5 on ADC_SAR_1, then 0x0F4;
// only the bits that change are written.
TEST(VcdWriter, EachConversionsResultIsItsConvertersTenBits) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.conversionDone(IrqLine::AdcSar1, 0x0F5, 100);
  vcd.conversionDone(IrqLine::AdcSar1, 0x0F4, 200);
  vcd.conversionDone(IrqLine::AdcSarBat, 0x200, 300);
  vcd.finish(400);
  // ADC_SAR_1_result[9] is U: its bits 7, 6, 5, 4, 2 and 0 are W, X, Y, Z, b and d;
  // ADC_SAR_BAT_result[9] is e.
  EXPECT_EQ(afterDump(out.str()), "#100\n1W\n1X\n1Y\n1Z\n1b\n1d\n#200\n0d\n#300\n1e\n#400\n");
}

// A write strobe puts RS, R/W and the nibble on the bus before E rises; a read strobe's nibble
// comes from the controller while E is high; a nibble already on the data lines changes nothing.
// lcd_rs to lcd_d7 are o to u.
TEST(VcdWriter, EachLcdStrobeIsItsBusLevelsAroundOnePulseOfE) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.lcdBus({.rs = true, .read = false, .nibble = 0x5, .busSet = 1020, .eRose = 1550, .eFell = 2000});
  vcd.lcdBus({.rs = false, .read = true, .nibble = 0x8, .busSet = 2020, .eRose = 2550, .eFell = 3000});
  vcd.lcdBus({.rs = false, .read = false, .nibble = 0x8, .busSet = 3020, .eRose = 3550, .eFell = 4000});
  vcd.finish(5000);
  EXPECT_EQ(afterDump(out.str()),
            "#1020\n1o\n1r\n1t\n#1550\n1q\n#2000\n0q\n"
            "#2020\n0o\n1p\n#2550\n1q\n0r\n0t\n1u\n#3000\n0q\n"
            "#3020\n0p\n#3550\n1q\n#4000\n0q\n"
            "#5000\n");
}

// A strobe is reported as E falls, after what happened during its cycle (here a handler that
// started meanwhile) and after a serial edge announced as far ahead as allowed: its levels still
// land in time order among them.
TEST(VcdWriter, AStrobeReportedAsEFallsTakesItsPlaceAmongTheChangesOfItsCycle) {
  std::ostringstream out;
  VcdWriter vcd(out);
  const Nanoseconds fell = 10 * kMillisecond;
  vcd.interruptHandler(IrqLine::Timer1, true, fell - 700);
  vcd.wireChanged(Wire::UartTx, false, fell + VcdWriter::kAnnounceAhead);
  vcd.lcdBus({.rs = true,
              .read = false,
              .nibble = 0x1,
              .busSet = fell - LcdStrobe::kLongest,
              .eRose = fell - 450,
              .eFell = fell});
  vcd.interruptHandler(IrqLine::Timer1, false, fell);
  vcd.finish(fell + VcdWriter::kAnnounceAhead);
  EXPECT_EQ(afterDump(out.str()),
            "#9999000\n1o\n1r\n"
            "#9999300\n1T\n"
            "#9999550\n1q\n"
            "#10000000\n0T\n0q\n"
            "#60000000\n0A\n");
}

TEST(VcdWriter, ChangesAnnouncedAheadAndOutOfOrderComeOutInTimeOrder) {
  std::ostringstream out;
  VcdWriter vcd(out);
  // A serial byte's edges are announced when it starts; a pin changes meanwhile, earlier.
  vcd.wireChanged(Wire::UartTx, false, 1000);
  vcd.wireChanged(Wire::UartTx, true, 53083);
  vcd.wireChanged(Wire::UartTx, false, 105166);
  vcd.wireChanged(Wire::LED3, true, 2000);
  vcd.wireChanged(Wire::I2cSda, false, 53083);  // same instant as a serial edge
  vcd.wireChanged(Wire::UartTx, true, 600000);
  vcd.wireChanged(Wire::alim, true, 500);
  vcd.finish(700000);
  EXPECT_EQ(afterDump(out.str()),
            "#500\n1I\n"
            "#1000\n0A\n"
            "#2000\n1L\n"
            "#53083\n1A\n0D\n"
            "#105166\n0A\n"
            "#600000\n1A\n"
            "#700000\n");
}

TEST(VcdWriter, RepeatedLevelsAndZeroWidthGlitchesAreDropped) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.wireChanged(Wire::BP2, true, 100);  // already high at rest
  vcd.wireChanged(Wire::LED2, true, 200);
  vcd.wireChanged(Wire::LED2, true, 300);  // no change
  vcd.wireChanged(Wire::I2cScl, false, 400);
  vcd.wireChanged(Wire::I2cScl, true, 400);  // back where it was within the instant
  vcd.wireChanged(Wire::LED2, false, 500);
  vcd.finish(500);
  EXPECT_EQ(afterDump(out.str()), "#200\n1K\n#500\n0K\n");
}

TEST(VcdWriter, WritesAsItGoesOnceChangesAreOlderThanTheAnnouncementHorizon) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.wireChanged(Wire::LED2, true, kMillisecond);
  vcd.wireChanged(Wire::LED2, false, kMillisecond + VcdWriter::kHeldBack);
  EXPECT_EQ(out.str(), kHeader) << "held while an earlier change may still come";
  vcd.wireChanged(Wire::LED2, true, kMillisecond + VcdWriter::kHeldBack + 1);
  EXPECT_EQ(afterDump(out.str()), "#1000000\n1K\n");
  vcd.finish(kSecond);
  EXPECT_EQ(afterDump(out.str()), "#1000000\n1K\n#51001000\n0K\n#51001001\n1K\n#1000000000\n");
}

TEST(VcdWriter, ChangeBeforeWrittenTimeIsAnErrorNamingTheLine) {
  std::ostringstream out;
  VcdWriter vcd(out);
  vcd.wireChanged(Wire::LED2, true, kMillisecond);
  vcd.finish(2 * kMillisecond);
  try {
    vcd.wireChanged(Wire::BP1, false, kMillisecond);
    FAIL() << "a change in the written past was accepted";
  } catch (const std::logic_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("BP1"));
    EXPECT_THAT(error.what(), HasSubstr("1000000 ns"));
  }
}

class VcdFile : public ::testing::Test {
 protected:
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  test_support::ScratchDirectory dir_;
};

TEST_F(VcdFile, UnwritablePathIsAnErrorNamingTheFile) {
  const auto path = dir_ / "missing" / "run.vcd";
  try {
    VcdWriter vcd(path);
    FAIL() << "opened " << path;
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr(path.string()));
  }
}

TEST_F(VcdFile, DestructionWithoutFinishKeepsEveryChange) {
  const auto path = dir_ / "run.vcd";
  {
    VcdWriter vcd(path);
    vcd.wireChanged(Wire::LED3, true, 42);
  }
  EXPECT_EQ(read(path), std::string(kHeader) + kRestDump + "#42\n1L\n");
}

}  // namespace
}  // namespace tarvik::board
