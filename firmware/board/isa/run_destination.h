// Where gdb's user asked the run to go (`monitor goto`, `--break-at`): an instruction count, at
// which the core halts by itself, or an instant of the board's clock, which the board announces
// to the core as its clock passes it (a watch, which the clock does not stop for: the run stays
// the same). One at a time, reached by whatever runs on to it; forward only for now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/scheduler.h"
#include "core_debug.h"
#include "emulated_cortex_m3.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::isa {

class RunDestination {
 public:
  // Both outlive it; it watches the board's clock for the instants it is given.
  RunDestination(EmulatedCortexM3& core, VirtualBoard& board);

  // `monitor goto ARGUMENTS` while halted: sets the destination, and answers for gdb's console
  // what it set or why it refused. `lastHalt`: the run ends once the image leaves this halt (a
  // fault, a failed step), so there is no going on.
  [[nodiscard]] std::string goTo(std::string_view arguments, bool lastHalt);
  // --break-at: the instant, set before the run starts.
  void breakAt(Nanoseconds at);

  // At a halt: the console's line saying where the image is, when the halt is at the
  // destination, which then is gone.
  [[nodiscard]] std::optional<std::string> reached(const HaltEvent& event);
  // At the end of the run: the line saying that the destination set was never reached.
  [[nodiscard]] std::optional<std::string> unreached() const;
  // gdb has gone (detached, or ended the run): the destination goes with it.
  void forget();

 private:
  struct Goal {
    std::variant<Nanoseconds, std::uint64_t> point;  // an instant, or an instruction count
    std::string name;                                // "goto icount 250000", "--break-at 1.500000000 s"
  };

  [[nodiscard]] std::string goToCount(std::string_view count);
  [[nodiscard]] std::string goToInstant(std::string_view instant);
  void awaitInstant(Nanoseconds at, std::string name);
  void set(Goal goal);
  // Where the image is: "icount 1234, virtual time 0.000051417 s, pc 0x00000134 in main()".
  [[nodiscard]] std::string where() const;

  EmulatedCortexM3& core_;
  VirtualBoard& board_;
  Scheduler::Slot watch_;
  std::optional<Goal> goal_;
};

}  // namespace tarvik::board::isa
