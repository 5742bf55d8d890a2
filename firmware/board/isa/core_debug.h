// What a debugger sees of the emulated Cortex-M3: why the core halted, and the kinds of
// breakpoints and watchpoints it may set. The core halts by calling the owner's halt callback
// from inside the emulation; the whole board stands still until the callback returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tarvik::board::isa {

struct Fault;

enum class HaltReason : std::uint8_t {
  Reset,        // before the first instruction of the reset handler
  Breakpoint,   // before the instruction at a breakpoint runs
  Step,         // one instruction (or one exception entry) done
  Watchpoint,   // after the instruction that made a watched access
  Request,      // requestHalt(), e.g. the debugger's interrupt
  Fault,        // at the faulting instruction; the run ends once the callback returns
  Failure,      // the board ends the run for a failure outside the image (a scenario's
                // expectation): at the instruction under way; the run ends once the callback returns
  Destination,  // at the point the debugger asked the run to go to (an instruction count, or the
                // boundary the board announced)
};

// Software and hardware breakpoints behave the same on the emulated core: both are kept, so
// that removing one kind leaves the other in place.
enum class BreakpointKind : std::uint8_t { Software, Hardware };

enum class WatchKind : std::uint8_t { Write, Read, Access };

// A watched access: the watchpoint's kind (Access for an access watchpoint, whichever way the
// data went) and the first watched byte the access touched.
struct WatchHit {
  WatchKind kind;
  std::uint32_t address;

  bool operator==(const WatchHit&) const = default;
};

struct HaltEvent {
  HaltReason reason;
  std::uint32_t pc;  // the instruction the core will run next (a fault's: the faulting one)
  std::optional<WatchHit> watch;
  const Fault* fault = nullptr;  // for HaltReason::Fault, valid while the callback runs
  std::string_view failure;      // for HaltReason::Failure: its message, valid while the callback runs
  // The instruction count this halt was to reach, when it reaches the destination (a watchpoint's
  // report there halts as HaltReason::Watchpoint, with the destination met all the same).
  std::optional<std::uint64_t> destination;
};

using HaltCallback = std::function<void(const HaltEvent&)>;
// Called every so many blocks of instructions while a debugger is attached, so that its owner
// can look for an interrupt from outside without slowing the run.
using PollCallback = std::function<void()>;

}  // namespace tarvik::board::isa
