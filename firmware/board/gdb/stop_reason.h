// Why the target stopped, as its owner tells the session; each becomes the stop reply gdb waits
// for after a resume, and the answer to `?` until the next stop.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "debug_target.h"

namespace tarvik::board::gdb {

namespace stop {

// Halted before the first instruction, or one instruction stepped.
struct Trapped {};
struct BreakpointHit {
  BreakKind kind = BreakKind::Software;  // Software or Hardware
};
struct WatchpointHit {
  BreakKind kind = BreakKind::WriteWatch;  // WriteWatch, ReadWatch or AccessWatch
  std::uint32_t address = 0;               // the data address that was accessed
};
// Stopped because gdb asked (Ctrl-C).
struct Interrupted {};
// The image faulted; gdb shows it as the signal, and `message` (one line: what, where) on its console.
enum class FaultSignal : std::uint8_t { IllegalInstruction = 4, Segmentation = 11 };
struct Faulted {
  FaultSignal signal = FaultSignal::Segmentation;
  std::string message;
};
// The run is about to end for a reason outside the image (a scenario's expectation failed): gdb
// shows SIGABRT where the image was, and `message` on its console; the run ends when it resumes.
struct Aborted {
  std::string message;
};
// At the point of the run gdb's user asked to go to (an instant, an instruction count): gdb shows
// SIGTRAP, and `message` (where it is) on its console.
struct Arrived {
  std::string message;
};
// The run is over; `status` is the runner's exit status, and `message`, unless empty, what gdb's
// console shows first (what the run did not do of what it was asked).
struct Exited {
  std::uint8_t status = 0;
  std::string message;
};

}  // namespace stop

using StopReason = std::variant<stop::Trapped, stop::BreakpointHit, stop::WatchpointHit, stop::Interrupted,
                                stop::Faulted, stop::Aborted, stop::Arrived, stop::Exited>;

}  // namespace tarvik::board::gdb
