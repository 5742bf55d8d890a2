// I2C bus steps gathered into one trace line per transfer, from its start to its stop.
//
// Notation, one token per step, each byte in hex followed by who acknowledged it:
//   S 90 A      start, address byte 0x90 (0x48 writing), acknowledged by the slave
//   Sr 91 A     repeated start, address byte 0x91 (0x48 reading)
//   W:EE A      byte written by the master; A acknowledged, N not acknowledged by the slave
//   R:19 N      byte read by the master; A or N is the master's answer
//   P           stop
//   timeout     the master gave up waiting for the bus; it ends the line
// Steps outside a transfer (a stop with no start) form a line of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/board_observer.h"

namespace tarvik::board {

class I2cTransferGatherer {
 public:
  // Receives each finished transfer with the time of its first step.
  using Emit = std::function<void(Nanoseconds firstAt, std::string content)>;

  explicit I2cTransferGatherer(Emit emit) : emit_(std::move(emit)) {}

  void add(const I2cStep& step, Nanoseconds at);
  // Ends the transfer being gathered, if any, as it stands.
  void flush();
  [[nodiscard]] std::optional<Nanoseconds> pendingSince() const;

 private:
  Emit emit_;
  std::string tokens_;
  Nanoseconds firstAt_ = 0;
};

// The token of one step in the notation above.
[[nodiscard]] std::string describeI2cStep(const I2cStep& step);

}  // namespace tarvik::board
