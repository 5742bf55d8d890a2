// The processor of an image run instruction by instruction: the board's waits, interrupt rules
// and stop, with the image's own instructions on an emulated Cortex-M3.
//
// Time: the core's instruction cycles pass at the bus clock (24 MHz); a component operation,
// reached through the call gate, costs what the host runner charges for one; an idle wait jumps
// to the next event. Interrupts: a request is taken between two blocks of instructions when the
// processor's mask allows it, or during a component operation's wait; either way the handler is
// the image's own, entered through its vector table. A stop never unwinds through the emulator:
// it stops the core, and a wait that ends the run inside a gate call leaves by RunEnded only as
// far as the gate's hook, which stops the core in its turn.
#pragma once

#include <cstdint>

#include "core/virtual_processor.h"
#include "emulated_cortex_m3.h"
#include "gate/gate_dispatch.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::isa {

// Target memory as the gate's dispatcher reads it: flash and RAM of the core.
class CoreMemory final : public TargetMemory {
 public:
  explicit CoreMemory(const EmulatedCortexM3& core) : core_(core) {}
  bool read(std::uint32_t address, std::span<std::uint8_t> out) const override;

 private:
  const EmulatedCortexM3& core_;
};

class EmulatedProcessor final : public VirtualProcessor {
 public:
  // Connects itself to the core's gate, cycle and idle callbacks; the core must outlive it.
  EmulatedProcessor(VirtualBoard& board, EmulatedCortexM3& core);

  // A handler taken between instructions runs outside any wait of ours: the core knows it.
  [[nodiscard]] bool inHandler() const override;

 protected:
  void runHandler(IrqLine line) override;
  [[noreturn]] void endRun() override;

 private:
  void spendCycles(std::uint64_t cycles);
  void serviceGate(std::uint32_t offset, std::uint32_t value, unsigned size);
  void idleUntilInterrupt();
  // Between two blocks of instructions: the next pending line, if the processor may take it.
  void requestPendingInterrupt();
  [[nodiscard]] bool exceptionRequested() const;
  // A handler of the board's own (a stopped line's default), run as host code.
  void runHostHandler(IrqLine line, IrqHandler handler);

  EmulatedCortexM3& core_;
  CoreMemory memory_;
  GateDispatcher dispatcher_;
  // Cycles not yet turned into whole nanoseconds, in thirds of a nanosecond (a cycle at 24 MHz
  // is 125/3 ns), so that no time is lost to rounding however the cycles are grouped.
  std::uint64_t pendingThirds_ = 0;
  // Gate calls under way: a handler run during an operation's wait makes calls of its own.
  unsigned gateDepth_ = 0;
};

}  // namespace tarvik::board::isa
