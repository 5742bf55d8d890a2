// Serial bytes of one direction gathered into lines of text for the trace.
//
// A line ends with a line feed, after 64 bytes, or when the line has been idle for more than two
// byte times after a byte: the next byte would then end more than three byte times (1.5625 ms
// at the UART's 19200 bit/s) after the previous one. A clock watch notices the silence, so a
// line is printed even when nothing follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "uart/serial_timing.h"

namespace tarvik::board {

class SerialLineGatherer {
 public:
  static constexpr std::size_t kMaxLineBytes = 64;
  // Three frames at the line's speed: a byte time of the one before plus two idle byte times.
  static constexpr Nanoseconds kQuietLimit = uartBitEdge(0, 3 * kUartBitsPerFrame);

  // Receives each finished line with the time of its first byte.
  using Emit = std::function<void(Nanoseconds firstAt, std::string content)>;

  SerialLineGatherer(Scheduler& scheduler, std::string watchName, Emit emit);
  ~SerialLineGatherer();
  SerialLineGatherer(const SerialLineGatherer&) = delete;
  SerialLineGatherer& operator=(const SerialLineGatherer&) = delete;

  // `at` is the end of the byte's stop bit.
  void add(std::uint8_t byte, RxOutcome outcome, Nanoseconds at);
  // A byte at `at` continues the line but is held elsewhere until it is known to be text: the
  // silence that ends the line counts from it. Nothing happens when no line is being gathered.
  void keepOpen(Nanoseconds at);
  // Ends the current line, if any.
  void flush();
  // The time of the first byte of the line being gathered.
  [[nodiscard]] std::optional<Nanoseconds> pendingSince() const;

 private:
  struct Byte {
    std::uint8_t value;
    RxOutcome outcome;
  };
  [[nodiscard]] std::string describe() const;

  Scheduler& scheduler_;
  Scheduler::Slot quietWatch_;
  Emit emit_;
  std::vector<Byte> bytes_;
  Nanoseconds firstAt_ = 0;
  Nanoseconds lastAt_ = 0;
};

}  // namespace tarvik::board
