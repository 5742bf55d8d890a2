// The I2C bus and its one master, at the 100 kHz of standard mode.
//
// Every operation (start, repeated start, address and data bytes with their ninth-clock
// acknowledge, stop) is laid out as a timeline of line changes on a quarter-bit grid and
// played on the board clock, so that a slave decides its acknowledge at the very clock where
// the hardware would, and a slave holding SCL low stretches the operation for as long as it
// holds it. The events on the clock are the steps that matter to the transfer (a slave's
// decision, an operation's end), the same whoever listens; line edges are applied with them,
// and shown as they happen by a clock watch only when an observer wants them.
//
// Bus times (bit time 10 us: SCL low 5 us, high 5 us; data changes 2.5 us into the low half):
//   start + address byte            5 us + 90 us = 95 us (after the 5 us bus free time of a stop)
//   repeated start + address byte  15 us + 90 us = 105 us
//   data byte written or read      90 us (8 data clocks and the acknowledge clock)
//   stop                           10 us
#pragma once

#include <cstdint>
#include <vector>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "i2c_slave.h"

namespace tarvik::board {

class I2cMaster {
 public:
  static constexpr Nanoseconds kBitTime = 10 * kMicrosecond;
  static constexpr Nanoseconds kHalfBit = kBitTime / 2;
  static constexpr Nanoseconds kQuarterBit = kBitTime / 4;
  static constexpr Nanoseconds kStartTime = kHalfBit;
  static constexpr Nanoseconds kRestartTime = 3 * kHalfBit;
  static constexpr Nanoseconds kByteTime = 9 * kBitTime;
  static constexpr Nanoseconds kStopTime = kBitTime;
  // Bus free time between a stop and the next start (4.7 us minimum in standard mode).
  static constexpr Nanoseconds kBusFreeTime = kHalfBit;

  I2cMaster(Scheduler& scheduler, BoardObserver& observer);
  I2cMaster(const I2cMaster&) = delete;
  I2cMaster& operator=(const I2cMaster&) = delete;

  // The slave stays owned by its section and must outlive the bus.
  void attach(I2cSlave& slave);

  // Each operation begins now and is over after its bus time; busy() until then. Starting one
  // while another runs, or a byte with no transfer open, is a programming error.
  void start(std::uint8_t address, bool read);
  void restart(std::uint8_t address, bool read);
  void write(std::uint8_t byte);
  void read(bool acknowledge);
  void stop();

  // The caller gave up waiting: reports a timeout and releases the bus, ending the transfer.
  void abandon();
  // Releases the bus with no stop and no report (the block was disabled).
  void release();

  [[nodiscard]] bool busy() const { return operation_ != Operation::None; }
  // A START went out and no STOP since.
  [[nodiscard]] bool ownsBus() const { return ownsBus_; }
  // The acknowledge of the last address or written byte.
  [[nodiscard]] bool acknowledged() const { return acknowledged_; }
  [[nodiscard]] std::uint8_t lastRead() const { return lastRead_; }

  // Fault: a slave holds SCL low; the bus clock stops until it lets go.
  void setBusHeldLow(bool held);
  [[nodiscard]] bool busHeldLow() const { return heldLow_; }

  [[nodiscard]] bool sclLevel() const { return sclDriven_ && !heldLow_; }
  [[nodiscard]] bool sdaLevel() const { return sda_; }
  // Announces both lines' levels (start of a run).
  void announceLines() const;

 private:
  enum class Operation : std::uint8_t { None, Start, Restart, Write, Read, Stop };

  struct BusAction {
    enum class Kind : std::uint8_t { Scl, Sda, SdaAcknowledge, SlaveDecides, Complete };
    Nanoseconds at = 0;
    Kind kind = Kind::Scl;
    bool level = false;
    // The transfer itself does not change; only a waveform would show it.
    [[nodiscard]] bool movesLinesOnly() const {
      return kind == Kind::Scl || kind == Kind::Sda || kind == Kind::SdaAcknowledge;
    }
  };

  void begin(Operation operation, std::uint8_t value, bool flag);
  void layStartCondition(Nanoseconds at);
  void layRestartCondition(Nanoseconds at);
  // Eight data clocks from `at` (SCL low), then the acknowledge clock; returns its end.
  Nanoseconds layByte(Nanoseconds at, std::uint8_t byte, bool slaveAcknowledges, bool masterAcknowledges);
  void layStopCondition(Nanoseconds at);
  void lay(Nanoseconds at, BusAction::Kind kind, bool level = false);

  void scheduleNext();
  void watchLines();
  void showLines();
  // Applies the line changes due by `upTo` that no transfer step precedes.
  void catchUpLines(Nanoseconds upTo);
  void fire();
  void apply(const BusAction& action);
  void slaveDecides();
  void complete();
  void driveScl(bool level, Nanoseconds at);
  void driveSda(bool level, Nanoseconds at);
  void releaseLines();
  void endTransfer();

  Scheduler& scheduler_;
  BoardObserver& observer_;
  Scheduler::Slot event_;
  Scheduler::Slot lineWatch_;
  std::vector<I2cSlave*> slaves_;

  Operation operation_ = Operation::None;
  std::uint8_t value_ = 0;  // address byte or data byte of the operation
  bool masterAcknowledges_ = false;
  std::vector<BusAction> actions_;
  std::size_t nextAction_ = 0;

  bool ownsBus_ = false;
  I2cSlave* selected_ = nullptr;
  bool selectedForRead_ = false;
  bool acknowledged_ = false;
  std::uint8_t lastRead_ = 0;
  Nanoseconds busFreeAt_ = 0;

  bool heldLow_ = false;
  Nanoseconds stalledSince_ = 0;
  bool sclDriven_ = true;
  bool sda_ = true;
};

}  // namespace tarvik::board
