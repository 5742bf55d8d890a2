// What a live run knows about itself that the board does not: the virtual time, the pace
// against the host's clock, the serial port and the messages of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/virtual_time.h"

namespace tarvik::board::live {

struct LiveStatus {
  Nanoseconds now = 0;
  // The factor asked for (times real time).
  double askedFactor = 1.0;
  // Virtual seconds per host second over the last second or so; none until measured.
  std::optional<double> pace;
  // Whether the run has fallen behind the asked pace.
  bool behind = false;
  // The link that --pty made, when there is one.
  std::optional<std::string> ptyPath;
  // Bytes the board sent that no program read from the port, dropped.
  std::uint64_t ptyBytesDropped = 0;
  // The latest message of the run (that it fell behind its pace), or empty; keys have a line of their own.
  std::string message;
};

}  // namespace tarvik::board::live
