// Waits, interrupts and the call gate for an image on the emulated core.
#include "emulated_processor.h"

#include <fmt/format.h>

#include <array>

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "ISR_1.h"
#include "ISR_COMPTEUR.h"
#include "board_map.h"
#include "gate.h"

namespace tarvik::board::isa {
namespace {

// The exception number of each line, and the component layer's hook that its start installs:
// while that hook is the line's handler the image's own handler, in its vector table, runs.
struct LineOnTarget {
  unsigned exception;
  IrqHandler hook;
};

LineOnTarget onTarget(IrqLine line) {
  static const std::array<LineOnTarget, kIrqLineCount> lines{{
      {TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ADC_SAR_1, ADC_SAR_1_ISR},
      {TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ADC_SAR_BAT, ADC_SAR_BAT_ISR},
      {TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ISR_COMPTEUR, ISR_COMPTEUR_Interrupt},
      {TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ISR_1, ISR_1_Interrupt},
  }};
  static_assert(kIrqLineCount == TARVIK_IRQ_COUNT, "the board's lines and the target's vectors agree");
  return lines[static_cast<std::size_t>(line)];
}

constexpr std::uint32_t kCallBlockWords = sizeof(TarvikGateCall) / 4;
constexpr std::uint32_t kResultOffset = offsetof(TarvikGateCall, result);

bool callBlockInRam(std::uint32_t block) {
  return block % 4 == 0 && block >= TARVIK_RAM_BASE &&
         block - TARVIK_RAM_BASE <= TARVIK_RAM_SIZE - sizeof(TarvikGateCall);
}

}  // namespace

bool CoreMemory::read(std::uint32_t address, std::span<std::uint8_t> out) const {
  try {
    core_.readInto(address, out);
    return true;
  } catch (const std::out_of_range&) {
    return false;
  }
}

EmulatedProcessor::EmulatedProcessor(VirtualBoard& board, EmulatedCortexM3& core)
    : VirtualProcessor(board.scheduler, board.interrupts), core_(core), memory_(core), dispatcher_(memory_) {
  // The core charges a block's cycles as the block starts: the block before it has run, and the
  // clock is at its end.
  core_.onCycles([this](std::uint64_t cycles) {
    firmwareMayHaveWritten();
    spendCycles(cycles);
  });
  core_.onGateWrite(
      [this](std::uint32_t offset, std::uint32_t value, unsigned size) { serviceGate(offset, value, size); });
  core_.onWaitForInterrupt([this] { idleUntilInterrupt(); });
  core_.onException([this](unsigned number, bool entered) {
    for (std::size_t line = 0; line < kIrqLineCount; ++line) {
      const auto irq = static_cast<IrqLine>(line);
      if (onTarget(irq).exception == number) {
        entered ? interrupts().handlerEntered(irq) : interrupts().handlerReturned(irq);
      }
    }
  });
}

bool EmulatedProcessor::inHandler() const { return VirtualProcessor::inHandler() || core_.inException(); }

void EmulatedProcessor::endRun() { throw RunEnded{}; }

void EmulatedProcessor::runHandler(IrqLine line) {
  const IrqHandler handler = interrupts().handler(line);
  const LineOnTarget target = onTarget(line);
  if (handler == nullptr) {
    return;
  }
  if (handler != target.hook) {
    // A stopped line's default handler: nothing of the image runs.
    runHostHandler(line, handler);
    return;
  }
  core_.setPrimask(!interrupts().globalEnable());
  if (!core_.runException(target.exception)) {
    endRun();
  }
}

void EmulatedProcessor::runHostHandler(IrqLine line, IrqHandler handler) {
  interrupts().handlerEntered(line);
  handler();
  interrupts().handlerReturned(line);
}

bool EmulatedProcessor::exceptionRequested() const {
  for (std::size_t line = 0; line < kIrqLineCount; ++line) {
    if (core_.exceptionPending(onTarget(static_cast<IrqLine>(line)).exception)) {
      return true;
    }
  }
  return false;
}

void EmulatedProcessor::requestPendingInterrupt() {
  // Every block asks: the common answer, nothing waiting, must cost no call into the core.
  if (!interrupts().requestWaiting() || inHandler() || exceptionRequested()) {
    return;
  }
  interrupts().setGlobalEnable(!core_.primask());
  const auto line = interrupts().next();
  if (!line) {
    return;
  }
  interrupts().take(*line);
  const IrqHandler handler = interrupts().handler(*line);
  const LineOnTarget target = onTarget(*line);
  if (handler == target.hook) {
    core_.requestException(target.exception);
  } else if (handler != nullptr) {
    runHostHandler(*line, handler);
  }
}

void EmulatedProcessor::spendCycles(std::uint64_t cycles) {
  // 24 MHz: a cycle is 125/3 ns.
  pendingThirds_ += cycles * 125;
  const auto elapsed = static_cast<Nanoseconds>(pendingThirds_ / 3);
  pendingThirds_ %= 3;
  if (!elapse(elapsed)) {
    core_.stop();
    return;
  }
  requestPendingInterrupt();
}

void EmulatedProcessor::idleUntilInterrupt() {
  // The instructions of the block before the WFI have run.
  firmwareMayHaveWritten();
  interrupts().setGlobalEnable(!core_.primask());
  // WFI wakes on a pending, enabled line even with the mask set, as the architecture has it; the
  // handler then runs only once the mask allows it.
  while (!stopRequested() && !interrupts().requestWaiting()) {
    const Nanoseconds next = scheduler().nextEventTime();
    if (next == kNever) {
      // Nothing will ever wake the processor: the run is over.
      stopIdle();
      break;
    }
    elapse(next - scheduler().now());
  }
  if (stopRequested()) {
    core_.stop();
    return;
  }
  requestPendingInterrupt();
}

void EmulatedProcessor::serviceGate(std::uint32_t offset, std::uint32_t value, unsigned size) {
  if (offset != TARVIK_GATE_CALL_OFFSET || size != 4) {
    core_.raiseGateFault(
        fmt::format("a {}-byte store at offset 0x{:X} of the gate: only a word store into CALL "
                    "makes a call",
                    size, offset));
    return;
  }
  if (!callBlockInRam(value)) {
    core_.raiseGateFault(
        fmt::format("call block at 0x{:08X}: not a word-aligned block of {} words in RAM", value, kCallBlockWords));
    return;
  }
  GateCall call{};
  call.block = value;
  // The operation and its arguments in one read: a gate call is the commonest thing an image does.
  std::array<std::uint8_t, 4 * (1 + TARVIK_GATE_ARGUMENT_COUNT)> words{};
  core_.readInto(value, words);
  const auto word = [&words](std::size_t index) {
    const std::uint8_t* at = words.data() + 4 * index;
    return at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t{at[3]} << 24);
  };
  call.operation = word(0);
  for (std::size_t i = 0; i < call.argument.size(); ++i) {
    call.argument[i] = word(1 + i);
  }
  // While instructions run the mask is the processor's; while a component operation runs, the
  // interrupt controller's switch, which the operation may turn (CyGlobalIntEnable). A handler
  // that such an operation runs makes gate calls of its own: only the outermost call takes the
  // processor's mask, or a handler would undo the very switch that let it in.
  if (gateDepth_ == 0) {
    interrupts().setGlobalEnable(!core_.primask());
  }
  ++gateDepth_;
  try {
    const std::uint32_t result = dispatcher_.dispatch(call);
    core_.writeWord(value + kResultOffset, result);
  } catch (const ImageFault& fault) {
    core_.raiseGateFault(fault.what());
  } catch (const RunEnded&) {
    core_.stop();
  }
  --gateDepth_;
  core_.setPrimask(!interrupts().globalEnable());
}

}  // namespace tarvik::board::isa
