// The DS1621 as the images talk to it through I2C_1: one-shot and continuous conversions, the
// temperature register's format, the read right after a start that lags one conversion, the
// power-up contents, the thermostat registers, and each injected fault.
#include <cmath>
#include <stdexcept>

#include "CyLib.h"
#include "i2c_test_support.h"

namespace tarvik::board {
namespace {

using testing::I2cBoardTest;
using testing::readConfig;
using testing::readTemperature;
using testing::readTransfer;
using testing::writeTransfer;

// Adds waitUntil, which moves the board's virtual time on to an absolute instant through its
// context, so reads can be placed at set offsets from a start.
class Ds1621Test : public I2cBoardTest {
 protected:
  void waitUntil(Nanoseconds at) { board().context().waitUntil(at); }
};

TEST_F(Ds1621Test, PowersUpIdleInContinuousModeWithTheFactorySettings) {
  EXPECT_EQ(readConfig(), Ds1621::kDone);
  // Before any conversion the register holds its power-up contents, 0xC4 then 0x00, not the 25 °C
  // the thermometer starts at.
  EXPECT_EQ(readTemperature(), (std::pair<uint8, uint8>{0xC4, 0x00}));
  // TH and TL come up at 15 and 10 whole degrees, in the temperature register's two-byte format
  // with a zero half-degree byte.
  EXPECT_EQ(readTransfer(Ds1621::kAccessTh, 2), (std::vector<uint8>{15, 0x00}));
  EXPECT_EQ(readTransfer(Ds1621::kAccessTl, 2), (std::vector<uint8>{10, 0x00}));
  EXPECT_EQ(readTransfer(Ds1621::kReadSlope, 1), (std::vector<uint8>{Ds1621::kCountPerDegree}));
  EXPECT_FALSE(thermometer().converting());
}

TEST_F(Ds1621Test, OneShotConversionSetsDoneAfterItsTimeWithTheTemperatureInHalfDegrees) {
  struct Case {
    double celsius;
    uint8 msb;
    uint8 lsb;
  };
  // The first byte is whole degrees in two's complement, and 0x80 in the second adds half a
  // degree, rounding down: 21.7 gives 21 and 0x80, and -0.3 gives 0xFF and 0x80, that is -1 + 0.5.
  // Values clamp to 125 and to -55, which is 0xC9 because 256 - 55 = 201.
  const std::vector<Case> cases = {
      {25.0, 25, 0x00},
      {21.5, 21, 0x80},
      {-1.0, 255, 0x00},
      {-0.5, 0xFF, 0x80},
      {21.7, 21, 0x80},
      {-0.3, 0xFF, 0x80},
      {0.0, 0, 0x00},
      {125.0, 125, 0x00},
      {130.0, 125, 0x00},
      {-55.0, 0xC9, 0x00},
      {-70.0, 0xC9, 0x00},
      // Far beyond the part's range, and beyond what an int holds in half degrees.
      {1.1e9, 125, 0x00},
      {2e9, 125, 0x00},
      {1e300, 125, 0x00},
      {-1.1e9, 0xC9, 0x00},
      {-1e300, 0xC9, 0x00},
  };
  // Writing 0x01 to the configuration selects one-shot mode, which the kOneShot check below
  // confirms. The 10 ms delay lets the stored write finish, as NVB clearing within 10 ms shows in
  // the thermostat test.
  ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, 0x01}), 0u);
  CyDelay(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.celsius);
    thermometer().setCelsius(c.celsius);
    ASSERT_EQ(writeTransfer({Ds1621::kStartConvert}), 0u);
    const Nanoseconds started = now();
    Nanoseconds lastBusy = started;
    uint8 config = readConfig();
    // Polls every 10 ms, and lastBusy keeps the last instant DONE was still clear. The checks
    // below then bound completion from both sides: not before kConversionTime, and by the first
    // poll after it, hence the 11 ms margin for the 10 ms step plus the read.
    while ((config & Ds1621::kDone) == 0) {
      lastBusy = now();
      CyDelay(10);
      // Bounds the loop in virtual time, so a DONE that never sets fails the case instead of
      // hanging it.
      ASSERT_LT(now() - started, 2 * kSecond) << "DONE never set";
      config = readConfig();
    }
    EXPECT_LT(lastBusy - started, Ds1621::kConversionTime);
    EXPECT_GE(now() - started, Ds1621::kConversionTime - 10 * kMicrosecond);
    EXPECT_LT(now() - started, Ds1621::kConversionTime + 11 * kMillisecond);
    EXPECT_EQ(config & Ds1621::kOneShot, Ds1621::kOneShot);
    EXPECT_EQ(readTemperature(), (std::pair<uint8, uint8>{c.msb, c.lsb}));
  }
}

TEST_F(Ds1621Test, OneShotModeConvertsOncePerStart) {
  ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, 0x01}), 0u);
  thermometer().setCelsius(20.0);
  ASSERT_EQ(writeTransfer({Ds1621::kStartConvert}), 0u);
  // One conversion time after the start the only conversion has ended, so 30 °C, set afterwards,
  // is never measured, even three conversion times on.
  waitUntil(now() + Ds1621::kConversionTime);
  thermometer().setCelsius(30.0);
  waitUntil(now() + 3 * Ds1621::kConversionTime);
  EXPECT_EQ(readTemperature().first, 20u);
  EXPECT_FALSE(thermometer().converting());
}

TEST_F(Ds1621Test, ContinuousModeFollowsTheTemperatureEveryConversionUntilStopped) {
  thermometer().setCelsius(20.0);
  ASSERT_EQ(writeTransfer({Ds1621::kStartConvert}), 0u);
  const Nanoseconds started = now();
  const auto at = [started](Nanoseconds offset) { return started + offset; };

  waitUntil(at(800 * kMillisecond));
  EXPECT_EQ(readTemperature().first, 20u);
  thermometer().setCelsius(30.0);
  // 30 °C, set at 800 ms, shows only after 1450 ms, from the conversion that ends before 1550 ms.
  waitUntil(at(1450 * kMillisecond));
  EXPECT_EQ(readTemperature().first, 20u);
  waitUntil(at(1550 * kMillisecond));
  EXPECT_EQ(readTemperature().first, 30u);
  // In continuous mode DONE stays clear while conversions keep following one another.
  EXPECT_EQ(readConfig() & Ds1621::kDone, 0u);

  // Stop during the third conversion: it still completes, and none follows.
  ASSERT_EQ(writeTransfer({Ds1621::kStopConvert}), 0u);
  // The unfinished third conversion reports the 35 °C set after the stop. The 40 °C set at 2300 ms
  // is never measured, because no conversion follows the stop.
  thermometer().setCelsius(35.0);
  waitUntil(at(2300 * kMillisecond));
  thermometer().setCelsius(40.0);
  waitUntil(at(5 * kSecond));
  EXPECT_EQ(readTemperature().first, 35u);
  EXPECT_EQ(readConfig() & Ds1621::kDone, Ds1621::kDone);
  EXPECT_FALSE(thermometer().converting());
}

// The measurement handler's exchange: start a conversion, then read the register at once.
uint8 startThenReadAtOnce() {
  // Each exchange starts with a cleared status. A failure anywhere in the read exchange leaves 0
  // as the result, which the absent-thermometer case relies on.
  I2C_1_MasterClearStatus();
  if (I2C_1_MasterSendStart(0x48, 0) == 0 && I2C_1_MasterWriteByte(0xEE) == 0) {
    I2C_1_MasterSendStop();
  }
  I2C_1_MasterClearStatus();
  uint8 temperature = 0;
  if (I2C_1_MasterSendStart(0x48, 0) == 0 && I2C_1_MasterWriteByte(0xAA) == 0 &&
      I2C_1_MasterSendRestart(0x48, 1) == 0) {
    // Reads both bytes, acknowledging the first and refusing the last as a master ends a read, and
    // keeps only the whole-degree byte.
    temperature = I2C_1_MasterReadByte(1);
    I2C_1_MasterReadByte(0);
    I2C_1_MasterSendStop();
  }
  return temperature;
}

TEST_F(Ds1621Test, AReadRightAfterTheStartGivesTheConversionBefore) {
  struct Case {
    const char* mode;
    uint8 config;
    std::vector<uint8> readings;  // at 0 s (25 °C), 2 s (25 °C, then 30 °C), 4 s
  };
  // Continuous: the power-up register first, then the latest completed conversion.
  // One-shot: each exchange reads the conversion the previous exchange started.
  const std::vector<Case> cases = {
      {"continuous (power-up setting)", 0x00, {0xC4, 25, 30}},
      {"one-shot", 0x01, {0xC4, 25, 30}},
  };
  // Each mode runs on its own fresh board so that the power-up register is seen again; I2C_1_Start
  // is called anew because the component's state belongs to that board.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ScopedBoard fresh;
    I2C_1_Start();
    ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, c.config}), 0u);
    const Nanoseconds t0 = fresh->now();
    std::vector<uint8> readings;
    // At 0 s the read comes before the conversion just started has ended, so it gets the power-up
    // 0xC4. Each later read gets the conversion finished before it: 25 at 2 s, and 30 at 4 s after
    // the change made at 2 s.
    readings.push_back(startThenReadAtOnce());
    fresh->context().waitUntil(t0 + 2 * kSecond);
    readings.push_back(startThenReadAtOnce());
    fresh->i2c.ds1621.setCelsius(30.0);
    fresh->context().waitUntil(t0 + 4 * kSecond);
    readings.push_back(startThenReadAtOnce());
    EXPECT_EQ(readings, c.readings);
  }
}

TEST_F(Ds1621Test, ThermostatRegistersFlagsAndFineResolution) {
  ASSERT_EQ(writeTransfer({Ds1621::kAccessTh, 21, 0x80}), 0u);
  // Writing TH sets NVB while the stored write is under way; 10 ms later it is clear again.
  EXPECT_EQ(readConfig() & Ds1621::kNvb, Ds1621::kNvb);
  CyDelay(10);
  EXPECT_EQ(readConfig() & Ds1621::kNvb, 0u);
  ASSERT_EQ(writeTransfer({Ds1621::kAccessTl, 0xFB, 0x7F}), 0u);  // -5 °C; only bit 7 of the low byte counts
  CyDelay(10);
  EXPECT_EQ(readTransfer(Ds1621::kAccessTh, 2), (std::vector<uint8>{21, 0x80}));
  EXPECT_EQ(readTransfer(Ds1621::kAccessTl, 2), (std::vector<uint8>{0xFB, 0x00}));

  // Writing ones sets neither DONE, NVB, THF nor TLF; POL and 1SHOT are taken.
  ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, 0x00}), 0u);
  CyDelay(10);
  ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, 0x7F}), 0u);
  CyDelay(10);
  // Of 0x7F only POL and 1SHOT are stored, and DONE reads set because no conversion is running.
  EXPECT_EQ(readConfig(), Ds1621::kDone | Ds1621::kPol | Ds1621::kOneShot);

  thermometer().setCelsius(21.7);
  ASSERT_EQ(writeTransfer({Ds1621::kStartConvert}), 0u);
  waitUntil(now() + Ds1621::kConversionTime);
  // 21.7 °C is above TH, which is 21.5, so THF sets; TLF stays clear with TL at -5.
  EXPECT_EQ(readConfig() & (Ds1621::kThf | Ds1621::kTlf), Ds1621::kThf);
  // The flag stays until written 0.
  ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, Ds1621::kOneShot}), 0u);
  EXPECT_EQ(readConfig() & Ds1621::kThf, 0u);

  const double whole = readTemperature().first;
  const double remain = readTransfer(Ds1621::kReadCounter, 1).at(0);
  const double slope = readTransfer(Ds1621::kReadSlope, 1).at(0);
  // The fine reading is whole degrees minus 0.25 plus the fraction of a degree the counter left,
  // (slope - remain) / slope, and it must land within 1/32 °C of 21.7.
  EXPECT_NEAR(whole - 0.25 + (slope - remain) / slope, 21.7, 1.0 / 32);
}

TEST_F(Ds1621Test, AnAbsentThermometerRefusesItsAddressUntilItIsBack) {
  thermometer().setAbsent(true);
  // The address 0x48 goes out shifted left with the write bit as 0x90. Refused, it answers 3 and
  // the component sends the stop itself, hence "N | P".
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), 3u);
  EXPECT_EQ(recorder().transcript(), "S 90 N | P");
  // With the thermometer absent, the whole measurement exchange yields 0.
  EXPECT_EQ(startThenReadAtOnce(), 0u);
  thermometer().clearFaults();
  EXPECT_EQ(writeTransfer({Ds1621::kStartConvert}), 0u);
  // clearFaults brings the thermometer back, and each change of presence is noted once.
  EXPECT_EQ(recorder().notes,
            (std::vector<std::string>{"ds1621 absent: its address is not acknowledged", "ds1621 present"}));
}

TEST_F(Ds1621Test, ARefusedByteLeavesTheTransferOpenUntilAStop) {
  thermometer().setNackAtByte(1);
  // Byte 0 is the address, which is acknowledged; byte 1, the start command, is refused.
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), 0u);
  EXPECT_EQ(I2C_1_MasterWriteByte(Ds1621::kStartConvert), 3u);
  EXPECT_FALSE(thermometer().converting()) << "a refused byte is not taken";
  // A refused data byte does not close the transfer, unlike a refused address, so each start
  // answers 2 until the stop.
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), 2u);
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), 2u);
  EXPECT_EQ(I2C_1_MasterSendStop(), 0u);
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), 0u);
  EXPECT_EQ(recorder().transcript(), "S 90 A | W:EE N | P | S 90 A");
}

TEST_F(Ds1621Test, TheRefusedByteIsCountedFromTheStartAcrossARepeatedStart) {
  // Byte 2 is the repeated start's address byte.
  thermometer().setNackAtByte(2);
  ASSERT_EQ(I2C_1_MasterSendStart(0x48, 0), 0u);
  ASSERT_EQ(I2C_1_MasterWriteByte(Ds1621::kReadTemperature), 0u);
  EXPECT_EQ(I2C_1_MasterSendRestart(0x48, 1), 3u);
  // After the refused restart the master reads 0xFF, and the stop still closes the transfer.
  EXPECT_EQ(I2C_1_MasterReadByte(0), 0xFFu) << "no slave drives SDA";
  EXPECT_EQ(I2C_1_MasterSendStop(), 0u);
  // Index 0 refuses the address byte of a start itself.
  thermometer().setNackAtByte(0);
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), 3u);
}

TEST_F(Ds1621Test, AStuckConversionNeverSetsDoneAndKeepsTheRegister) {
  ASSERT_EQ(writeTransfer({Ds1621::kAccessConfig, 0x01}), 0u);
  thermometer().setConversionStuck(true);
  ASSERT_EQ(writeTransfer({Ds1621::kStartConvert}), 0u);
  waitUntil(now() + 5 * kSecond);
  EXPECT_EQ(readConfig() & Ds1621::kDone, 0u);
  // Nothing overwrites the register, so it keeps the power-up 0xC4.
  EXPECT_EQ(readTemperature().first, 0xC4u);

  // Clearing the fault lets the pending conversion complete one conversion time after the clear,
  // not after the start five seconds earlier; the reads one millisecond on either side show this.
  thermometer().clearFaults();
  const Nanoseconds cleared = now();
  waitUntil(cleared + Ds1621::kConversionTime - kMillisecond);  // the read itself takes under 1 ms
  EXPECT_EQ(readConfig() & Ds1621::kDone, 0u);
  waitUntil(cleared + Ds1621::kConversionTime + kMillisecond);
  EXPECT_EQ(readConfig() & Ds1621::kDone, Ds1621::kDone);
  // The result is 25, the thermometer's untouched default.
  EXPECT_EQ(readTemperature().first, 25u);
}

TEST_F(Ds1621Test, FaultNotesComeOnlyWithAChange) {
  thermometer().setNackAtByte(1);
  // Repeating a fault already set adds no note, and neither does a second clearFaults. The first
  // clearFaults notes each fault it ends, the refused byte first.
  thermometer().setNackAtByte(1);
  thermometer().setConversionStuck(true);
  thermometer().clearFaults();
  thermometer().clearFaults();
  EXPECT_EQ(recorder().notes, (std::vector<std::string>{
                                  "ds1621 does not acknowledge byte 1 of a transfer",
                                  "ds1621 conversion stuck: DONE never sets",
                                  "ds1621 acknowledges every byte",
                                  "ds1621 conversions complete again",
                              }));
}

TEST_F(Ds1621Test, ValuesThatCannotBeRefused) {
  EXPECT_THROW(thermometer().setCelsius(std::nan("")), std::invalid_argument);
  EXPECT_THROW(thermometer().setCelsius(INFINITY), std::invalid_argument);
  EXPECT_THROW(thermometer().setNackAtByte(-1), std::invalid_argument);
  // The refused values leave the temperature at its default of 25.
  EXPECT_EQ(thermometer().celsius(), 25.0);
}

}  // namespace
}  // namespace tarvik::board
