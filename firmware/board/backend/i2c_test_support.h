// Shared by the I2C tests: an observer that records what the bus reports, a fixture with a
// fresh board and I2C_1 started, and DS1621 transactions written the way the images write them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "I2C_1.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::testing {

struct RecordedStep {
  I2cStep step;
  Nanoseconds at;
};

struct RecordedEdge {
  Wire wire;
  bool level;
  Nanoseconds at;
  Nanoseconds announcedAt;
};

class BusRecorder final : public BoardObserver {
 public:
  BusRecorder(const Scheduler& clock, bool wantsEdges) : clock_(clock), wantsEdges_(wantsEdges) {}
  [[nodiscard]] bool wantsWireEdges() const override { return wantsEdges_; }
  void wireChanged(Wire wire, bool level, Nanoseconds at) override {
    if (wire == Wire::I2cScl || wire == Wire::I2cSda) {
      edges.push_back({wire, level, at, clock_.now()});
    }
  }
  void i2cStep(const I2cStep& step, Nanoseconds at) override { steps.push_back({step, at}); }
  void note(std::string_view what, Nanoseconds /*at*/) override { notes.emplace_back(what); }

  // The steps as "S 90 A", "W:EE N", "R:19 A", "P", "timeout", joined by " | ".
  [[nodiscard]] std::string transcript() const {
    std::string text;
    for (const auto& [step, at] : steps) {
      if (!text.empty()) text += " | ";
      text += describe(step);
    }
    return text;
  }

  static std::string describe(const I2cStep& step) {
    char buffer[16];
    const char ack = step.acknowledged ? 'A' : 'N';
    switch (step.kind) {
      case I2cStep::Kind::Start: std::snprintf(buffer, sizeof buffer, "S %02X %c", step.value, ack); break;
      case I2cStep::Kind::Restart: std::snprintf(buffer, sizeof buffer, "Sr %02X %c", step.value, ack); break;
      case I2cStep::Kind::Write: std::snprintf(buffer, sizeof buffer, "W:%02X %c", step.value, ack); break;
      case I2cStep::Kind::Read: std::snprintf(buffer, sizeof buffer, "R:%02X %c", step.value, ack); break;
      case I2cStep::Kind::Stop: return "P";
      case I2cStep::Kind::Timeout: return "timeout";
    }
    return buffer;
  }

  std::vector<RecordedStep> steps;
  std::vector<RecordedEdge> edges;
  std::vector<std::string> notes;

 private:
  const Scheduler& clock_;
  bool wantsEdges_;
};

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
