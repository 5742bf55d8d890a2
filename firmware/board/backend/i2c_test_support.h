// Shared by the tests of I2C_1 on the board: a fixture with a fresh board, I2C_1 started and a
// bus recorder listening, and DS1621 transactions written the way the images write them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "I2C_1.h"
#include "i2c/i2c_test_recorder.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::testing {

// A fresh board with I2C_1 started and a recorder listening.
class I2cBoardTest : public ::testing::Test {
 protected:
  explicit I2cBoardTest(bool wantsEdges = false) : recorder_(board_->scheduler, wantsEdges) {
    board_->observers.attach(&recorder_);
    I2C_1_Start();
  }
  ~I2cBoardTest() override { board_->observers.detach(&recorder_); }

  VirtualBoard& board() { return *board_; }
  Ds1621& thermometer() { return board_->i2c.ds1621; }
  BusRecorder& recorder() { return recorder_; }
  Nanoseconds now() { return board_->now(); }

 private:
  ScopedBoard board_;
  BusRecorder recorder_;
};

inline constexpr uint8 kThermometer = 0x48;
inline constexpr uint8 kWrite = 0;
inline constexpr uint8 kRead = 1;

// Start, the bytes, stop; the first non-zero status, or 0.
inline uint8 writeTransfer(std::initializer_list<uint8> bytes) {
  uint8 status = I2C_1_MasterSendStart(kThermometer, kWrite);
  for (const uint8 byte : bytes) {
    if (status == 0) status = I2C_1_MasterWriteByte(byte);
  }
  if (status == 0) status = I2C_1_MasterSendStop();
  return status;
}

// Start, the command, repeated start for reading, `count` bytes (the last not acknowledged), stop.
inline std::vector<uint8> readTransfer(uint8 command, int count) {
  std::vector<uint8> bytes;
  EXPECT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u);
  EXPECT_EQ(I2C_1_MasterWriteByte(command), 0u);
  EXPECT_EQ(I2C_1_MasterSendRestart(kThermometer, kRead), 0u);
  for (int i = 0; i < count; ++i) {
    bytes.push_back(I2C_1_MasterReadByte(i + 1 < count ? 1 : 0));
  }
  EXPECT_EQ(I2C_1_MasterSendStop(), 0u);
  return bytes;
}

inline uint8 readConfig() { return readTransfer(0xAC, 1).at(0); }
inline std::pair<uint8, uint8> readTemperature() {
  const auto bytes = readTransfer(0xAA, 2);
  return {bytes.at(0), bytes.at(1)};
}

}  // namespace tarvik::board::testing
