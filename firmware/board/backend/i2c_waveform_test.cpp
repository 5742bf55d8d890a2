// The SCL and SDA edges the bus announces: only when an observer wants them, in time order and
// never in the past, and drawn so that a protocol decoder reads back the very transfer the
// steps report (SDA stable while SCL is high inside a byte; it moves with SCL high only for a
// start or a stop).
#include <optional>

#include "i2c_test_support.h"

namespace tarvik::board {
namespace {

using testing::BusRecorder;
using testing::RecordedEdge;

// Decodes the lines the way a logic analyser's I2C decoder does, in the steps' notation.
// Fails the test on an SDA change with SCL high in the middle of a byte.
std::string decode(const std::vector<RecordedEdge>& edges) {
  bool scl = true;
  bool sda = true;
  int bits = 0;
  unsigned shifted = 0;
  bool addressNext = false;
  bool sawStart = false;
  std::string text;
  const auto append = [&text](const std::string& token) {
    if (!text.empty()) text += " | ";
    text += token;
  };
  for (const auto& edge : edges) {
    if (edge.wire == Wire::I2cSda) {
      if (scl) {
        // A start or stop comes on the first clock after a byte (or on an idle bus); the clock
        // sampled just before it is no bit.
        EXPECT_LE(bits, 1) << "SDA moved with SCL high after bit " << bits << " at " << edge.at;
        bits = 0;
        shifted = 0;
        if (!edge.level) {
          append(sawStart ? "Sr" : "S");
          sawStart = true;
          addressNext = true;
        } else {
          append("P");
          sawStart = false;
        }
      }
      sda = edge.level;
      continue;
    }
    scl = edge.level;
    if (!scl) {
      continue;
    }
    // Rising clock: sample the data line.
    if (bits < 8) {
      shifted = shifted << 1 | (sda ? 1u : 0u);
      ++bits;
      continue;
    }
    char token[16];
    std::snprintf(token, sizeof token, "%s%02X %c", addressNext ? "" : "B:", shifted & 0xFFu, sda ? 'N' : 'A');
    if (addressNext) {
      text += ' ';
      text += token;
    } else {
      append(token);
    }
    addressNext = false;
    bits = 0;
    shifted = 0;
  }
  return text;
}

void runThermometerRead() {
  ASSERT_EQ(I2C_1_MasterSendStart(0x48, 0), 0u);
  ASSERT_EQ(I2C_1_MasterWriteByte(0xAA), 0u);
  ASSERT_EQ(I2C_1_MasterSendRestart(0x48, 1), 0u);
  I2C_1_MasterReadByte(1);
  I2C_1_MasterReadByte(0);
  ASSERT_EQ(I2C_1_MasterSendStop(), 0u);
}

class I2cWaveformTest : public testing::I2cBoardTest {
 protected:
  I2cWaveformTest() : I2cBoardTest(true) {}
};

TEST_F(I2cWaveformTest, ADecoderReadsTheTransferTheStepsReport) {
  thermometer().setCelsius(-0.5);
  ASSERT_EQ(testing::writeTransfer({0xEE}), 0u);
  board().context().waitUntil(now() + Ds1621::kConversionTime);
  recorder().edges.clear();
  recorder().steps.clear();

  runThermometerRead();

  EXPECT_EQ(recorder().transcript(), "S 90 A | W:AA A | Sr 91 A | R:FF A | R:80 N | P");
  EXPECT_EQ(decode(recorder().edges), "S 90 A | B:AA A | Sr 91 A | B:FF A | B:80 N | P");
}

TEST_F(I2cWaveformTest, EdgesComeInTimeOrderAndNeverInThePast) {
  runThermometerRead();
  ASSERT_FALSE(recorder().edges.empty());
  Nanoseconds previous = 0;
  for (const auto& edge : recorder().edges) {
    EXPECT_GE(edge.at, edge.announcedAt);
    EXPECT_GE(edge.at, previous);
    previous = edge.at;
  }
  // The bus is idle again: both lines high.
  EXPECT_TRUE(board().i2c.master.sclLevel());
  EXPECT_TRUE(board().i2c.master.sdaLevel());
}

TEST_F(I2cWaveformTest, ABitLastsOneBitTimeWithBothClockHalvesWithinStandardMode) {
  ASSERT_EQ(I2C_1_MasterSendStart(0x48, 0), 0u);
  std::vector<Nanoseconds> rises;
  std::vector<Nanoseconds> falls;
  for (const auto& edge : recorder().edges) {
    if (edge.wire == Wire::I2cScl) (edge.level ? rises : falls).push_back(edge.at);
  }
  // The start condition's fall, then nine clocks.
  ASSERT_EQ(rises.size(), 9u);
  ASSERT_EQ(falls.size(), 10u);
  for (std::size_t i = 0; i < rises.size(); ++i) {
    EXPECT_GE(rises[i] - falls[i], 4'700);      // SCL low at least 4.7 us
    EXPECT_GE(falls[i + 1] - rises[i], 4'000);  // SCL high at least 4.0 us
    EXPECT_EQ(falls[i + 1] - falls[i], I2cMaster::kBitTime);
  }
}

TEST_F(I2cWaveformTest, AHeldBusShowsSclLowFromTheMomentItIsHeld) {
  ASSERT_EQ(I2C_1_MasterSendStart(0x48, 0), 0u);
  recorder().edges.clear();
  const Nanoseconds heldAt = now();
  board().i2c.master.setBusHeldLow(true);
  ASSERT_EQ(I2C_1_MasterWriteByte(0x01), 1u);
  const Nanoseconds gaveUpAt = now();
  // SCL was already low after the acknowledge clock; no bit of the byte goes out, and only
  // data moves, when the master gives up and lets go of it.
  for (const auto& edge : recorder().edges) {
    if (edge.wire == Wire::I2cScl) {
      ADD_FAILURE() << "SCL moved at " << edge.at << " while held since " << heldAt;
    } else if (edge.at != gaveUpAt) {
      ADD_FAILURE() << "SDA moved at " << edge.at << " while held since " << heldAt << ", before the master gave up at "
                    << gaveUpAt;
    }
  }
  board().i2c.master.setBusHeldLow(false);
  ASSERT_FALSE(recorder().edges.empty());
  EXPECT_EQ(recorder().edges.back().wire, Wire::I2cScl);
  EXPECT_TRUE(recorder().edges.back().level);
}

TEST(I2cWaveform, NoEdgeIsAnnouncedWhenNoOneWantsThem) {
  ScopedBoard board;
  BusRecorder recorder(board->scheduler, false);
  board->observers.attach(&recorder);
  I2C_1_Start();
  runThermometerRead();
  EXPECT_TRUE(recorder.edges.empty());
  EXPECT_EQ(recorder.transcript(), "S 90 A | W:AA A | Sr 91 A | R:C4 A | R:00 N | P");
  board->observers.detach(&recorder);
}

}  // namespace
}  // namespace tarvik::board
