// An emulated Cortex-M3 running an image of our board instruction by instruction (on Unicorn):
// the memory map with its call gate, reset from the vector table, time in processor cycles,
// exception entry and return through the image's vector table, and faults of the image reported
// with the function they happened in. The board is not known here: it is reached through the
// callbacks, which the glue connects to the clock, the interrupt controller and the gate's
// dispatcher.
//
// Callbacks run inside the emulation. From them the glue may stop the run, raise a fault,
// request an exception, run one to completion (from the gate callback only), and read and write
// memory and registers. An exception a callback throws ends the run; run() throws it again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_debug.h"
#include "elf_image.h"

namespace tarvik::board::isa {

// A fault of the image: what happened, at which instruction, in which function, and the data
// address involved where there is one.
struct Fault {
  std::string kind;  // "write to flash", "stack overflow into the guard", "gate fault: ...", ...
  std::uint32_t pc = 0;
  std::string function;  // empty when no function of the image holds pc
  std::optional<std::uint32_t> address;
  // r0-r12, sp, lr, pc and xPSR in the order of CoreRegister, as the fault left them (pc: the
  // faulting instruction): what a report shows, and where it unwinds the call chain from.
  std::array<std::uint32_t, 17> registers{};

  // One line: "write to flash at 0x00000400, pc 0x00000132 in ecrire_flash".
  [[nodiscard]] std::string describe() const;
};

// How a run ended: by stop(), or by a fault of the image.
struct RunResult {
  std::optional<Fault> fault;
};

// Sp is the stack pointer in use, which on this board is always Msp: the images run in
// privileged thread mode on the main stack (Control 0).
enum class CoreRegister {
  R0,
  R1,
  R2,
  R3,
  R4,
  R5,
  R6,
  R7,
  R8,
  R9,
  R10,
  R11,
  R12,
  Sp,
  Lr,
  Pc,
  Xpsr,
  Ipsr,
  Primask,
  Msp,
  Psp,
  Basepri,
  Faultmask,
  Control
};

struct CoreOptions {
  // PRIMASK at reset. Our board starts main with interrupts globally disabled (CyGlobalIntEnable
  // enables them), which is what a set PRIMASK means to the emulated processor.
  bool primaskAtReset = true;
};

class EmulatedCortexM3 {
 public:
  // A store into the gate's window: its offset in the window, the value and its size in bytes.
  using GateWrite = std::function<void(std::uint32_t offset, std::uint32_t value, unsigned size)>;
  // Cycles the processor has just spent.
  using CyclesSpent = std::function<void(std::uint64_t cycles)>;
  // The image executed WFI: the glue moves time to the next event.
  using WaitForInterrupt = std::function<void()>;
  // The handler of exception `number` has been entered (its first instruction is next) or has
  // returned, the cycles of entry or return charged.
  using ExceptionChanged = std::function<void(unsigned number, bool entered)>;
  // The block of instructions [address, address + size) is about to run, its cycles not yet
  // charged: the clock is at the end of the block before it.
  using BlockStarting = std::function<void(std::uint32_t address, std::uint32_t size)>;

  // Maps the memory and resets. Throws ElfError if the image lacks the linker script's stack
  // symbols or its vector table is unusable.
  explicit EmulatedCortexM3(ElfImage image, CoreOptions options = {});
  ~EmulatedCortexM3();
  EmulatedCortexM3(const EmulatedCortexM3&) = delete;
  EmulatedCortexM3& operator=(const EmulatedCortexM3&) = delete;

  void onGateWrite(GateWrite callback);
  void onCycles(CyclesSpent callback);
  void onWaitForInterrupt(WaitForInterrupt callback);
  void onException(ExceptionChanged callback);
  // Costs a test per block while none is set.
  void onBlockStarting(BlockStarting callback);

  // Loads the image again, paints the stack, and sets SP and PC from the vector table.
  void reset();
  // Runs from where the processor is (reset: the reset handler) until stop() or a fault. A run
  // that stopped may be run again, unless it stopped inside a handler run by runException().
  RunResult run();
  // Ends the run before the next block of instructions; from any callback.
  void stop();
  // Ends the run with a fault of the image: "gate fault: <message>", at the store into the gate.
  void raiseGateFault(std::string_view message);

  // Makes an exception pending; it is taken at the next block boundary where PRIMASK allows it
  // (NMI and HardFault ignore PRIMASK) and no handler is running. `number` is the exception
  // number: 16 + IRQ for an interrupt line. Pending exceptions are taken lowest number first.
  void requestException(unsigned number);
  void cancelException(unsigned number);
  [[nodiscard]] bool exceptionPending(unsigned number) const;
  // From the gate callback: takes the exception now and runs its handler to its return, then
  // goes on with the store into the gate. Returns false if the run ended meanwhile (a fault, or
  // stop()). Throws std::logic_error if a handler is already running or not called from the gate.
  bool runException(unsigned number);
  [[nodiscard]] bool inException() const;
  [[nodiscard]] unsigned activeException() const;  // 0 when none

  [[nodiscard]] bool primask() const;
  void setPrimask(bool masked);

  // Pc, while halted, is the instruction the halt is at.
  [[nodiscard]] std::uint32_t readRegister(CoreRegister reg) const;
  // Throws std::invalid_argument when the value would contradict what the core keeps for itself
  // (see register_writes.h), std::logic_error for pc while the image runs outside a halt or
  // halted inside an IT block, and for any register during a halt for a fault. Pc written during
  // a halt is where the image goes on; its bit 0 (Thumb) is ignored.
  void writeRegister(CoreRegister reg, std::uint32_t value);
  // Flash and RAM only; throws std::out_of_range naming the range otherwise.
  [[nodiscard]] std::vector<std::uint8_t> readMemory(std::uint32_t address, std::size_t length) const;
  [[nodiscard]] std::uint32_t readWord(std::uint32_t address) const;
  // As readMemory, into `out`, which says how many bytes.
  void readInto(std::uint32_t address, std::span<std::uint8_t> out) const;
  // For a debugger: flash, RAM, and the gate's window, which reads as zeros (it keeps nothing:
  // a store into it is a component call); throws std::out_of_range naming the range elsewhere.
  [[nodiscard]] std::vector<std::uint8_t> readDebugMemory(std::uint32_t address, std::size_t length) const;
  // RAM only; throws std::out_of_range naming the range otherwise.
  void writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes);
  void writeWord(std::uint32_t address, std::uint32_t value);
  // The NUL-terminated text at `address`, in flash or RAM, of at most maxLength characters;
  // nothing if it leaves flash and RAM or has no NUL within maxLength + 1 bytes.
  [[nodiscard]] std::optional<std::string> readText(std::uint32_t address, std::size_t maxLength) const;

  // The deepest the stack has gone since reset, in bytes below its top, and its size.
  [[nodiscard]] std::uint32_t stackHighWaterMark() const;
  [[nodiscard]] std::uint32_t stackSize() const;
  // Cycles charged since reset (a block's as it starts: a block cut short by a fault counts
  // whole).
  [[nodiscard]] std::uint64_t cycles() const;
  // Instructions retired since reset, exact wherever the processor is: halted (the instructions
  // before the one it halted at, HaltEvent::pc), between runs, or in a callback.
  // - One instruction is one instruction of the image's code, retired once it has run. Each
  //   instruction of an IT block counts, those whose condition fails too (the processor retires
  //   them as not executed); a branch counts once, taken or not.
  // - An exception's entry and return are no instructions: a handler's first instruction is at
  //   the count of the boundary the exception was taken at.
  // - A store into the gate is one instruction, retired as its component call starts: the
  //   handlers its waits run come after it, then the instruction after the store. A halt for a
  //   failure while the call waits shows the store, with the store counted.
  // - An instruction that faults does not retire.
  // So each count names one instruction boundary of the run, but where an exception is taken:
  // the boundary before it and its handler's first instruction share their count.
  [[nodiscard]] std::uint64_t instructions() const;

  [[nodiscard]] const ElfImage& image() const;

  // Debugging. The halt callback is called from inside the emulation whenever the core halts
  // (core_debug.h says why it may), and the whole board stands still until it returns: no
  // cycle is charged and nothing of the run changes. From it the owner may read and write
  // registers and memory, set and clear breakpoints and watchpoints, call step() or stop(); once
  // it returns the image goes on from the state as it left it (after a fault the run ends).
  // An empty callback detaches the debugger, and its breakpoints and watchpoints go with it.
  //
  // Cost: with nothing set, no more than a check per block of instructions; a breakpoint costs a
  // call where it is; stepping and watchpoints a call per instruction while they last.
  void onHalt(HaltCallback callback);
  // Whether a run from reset halts before the reset handler's first instruction when a
  // debugger is attached (as it does unless told otherwise).
  void setHaltAtReset(bool halt);
  // Called every `everyBlocks` blocks of instructions (at least 1) while a debugger is
  // attached; not to be replaced from inside itself.
  void onPoll(PollCallback callback, unsigned everyBlocks);
  // Halts at the next instruction boundary the core sees: the next block, or sooner while
  // stepping or watching. From any thread, or from the poll callback.
  void requestHalt();
  // From a callback while the image runs (a scenario step run by the board's clock): the board
  // ends the run for `failure`, and a debugger attached sees the core halt where the image is,
  // with that message, before it ends (HaltReason::Failure); the caller then ends the run.
  // Nothing without a debugger.
  void haltForFailure(std::string_view failure);
  // From the halt callback: once it returns, run one instruction and halt. An exception taken
  // meanwhile counts as the instruction: the step halts at its handler's first instruction. A
  // store into the gate completes its component call first, with the handlers the call's waits
  // run (a breakpoint in them halts first). Where the emulator cannot stop at the very next
  // instruction the step ends at the next one it can, never earlier: inside an IT block, and
  // on the way out of a handler run during a component call, after the call's store, the first
  // time that store runs a handler with a debugger attached. Throws std::logic_error outside
  // the callback, or in a halt the run ends after (a fault, a failure).
  void step();
  [[nodiscard]] bool halted() const;
  // A breakpoint halts before the instruction at `address` runs, in the image's code and in its
  // handlers (those run during a component call's wait too), whatever its kind. Throws
  // std::out_of_range naming the address outside flash and RAM. The changes made from the halt
  // callback act once it returns, so that a debugger may clear and set them all at each halt.
  void addBreakpoint(std::uint32_t address, BreakpointKind kind = BreakpointKind::Software);
  bool removeBreakpoint(std::uint32_t address, BreakpointKind kind = BreakpointKind::Software);
  // A watchpoint halts after the instruction that read or wrote a byte of the range (in RAM,
  // else std::out_of_range), at the next instruction: memory then holds what a store wrote.
  void addWatchpoint(WatchKind kind, std::uint32_t address, std::uint32_t length);
  bool removeWatchpoint(WatchKind kind, std::uint32_t address, std::uint32_t length);

  // A destination for the debugger attached: the core halts (HaltReason::Destination) at the
  // first instruction boundary where `count` instructions have retired (see instructions()), the
  // handler's first instruction where an exception is taken there, whatever runs there: a
  // continue, a step, a handler run during a component call. A count already retired is met at
  // the next boundary the core looks at. A halt at a block's start, for any reason, shows the
  // cycles of the block before it, not its own: one boundary, one board. It costs a code hook in
  // the one block where the count is reached, and one after each gate store the core knows of (in
  // a component stub, or seen called), whose call may reach it by the handlers it runs. One at a
  // time; it goes once met, when replaced or cleared, and with a reset or the debugger detached.
  void haltAtInstructionCount(std::uint64_t count);
  // A destination the board will say it has reached (an instant of its clock, which the core
  // does not know), through arrived() from a callback while the image runs: the core halts at
  // the next instruction boundary, whose count is instructions() then (one more in a block's hook,
  // once the block is charged). The clock moves inside component calls too: the same code hooks
  // after gate stores are kept until then.
  void awaitDestination();
  void arrived();
  void clearDestination();
  // The count of the destination set or arrived at; nothing when none is, or one is awaited.
  [[nodiscard]] std::optional<std::uint64_t> destination() const;

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace tarvik::board::isa
