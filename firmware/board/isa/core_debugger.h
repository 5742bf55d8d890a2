// The debugger's side of the emulated core: its breakpoints, watchpoints and stepping as Unicorn
// hooks, and the halts, each a synchronous call of the owner's halt callback from inside the
// emulation. The engine reports the instruction boundaries it sees (the start of each block) and
// the gate calls; this class adds the boundaries inside blocks where it needs them, through code
// hooks.
//
// Unicorn 2.0.1, as seen in experiments before this was written:
// - A code hook acts only in blocks translated after it was added: adding one invalidates the
//   translated blocks that hold its address. A hook removed may still be called by blocks
//   translated before, so every callback checks what is set now.
// - A code hook runs before its instruction; a PC written from it makes the engine leave the
//   block before that instruction and go on at the PC through a fresh lookup, within the same
//   run. That is how a halt that needs the block translated again (to step, or to reach a
//   breakpoint just set further on in it) resumes: it writes the PC it halted at.
// - Inside an IT block the engine acts on a PC written there only once it leaves the block at
//   a code hook further on, and with no hook before the block's end it goes back to the PC
//   written: a halt there never writes the PC, and has the next block entered anew instead.
// - After a stop asked for inside a nested emulation that has ended (a handler's run from the
//   gate, and the stale interrupt it leaves), the engine skips code hooks, with more than one,
//   until it next leaves a block on a PC written.
// - Memory hooks act on blocks translated before them.
// - Invalidating translated code never frees it: a block under way, here or in an outer
//   emulation that a gate call interrupted, runs on; only a later lookup translates anew.
//
// Halting never changes the run: the blocks are charged by the engine as they would be without
// the debugger. A block left and entered again at the instruction where it halted is the same
// block, charged once (`Block::Continue`).
//
// Every halt at a block's start is made once the refill of the branch that led there is charged
// and before the block's own cycles are: one boundary shows one board, however it was reached.
//
// A destination (an instruction count to halt at) is met at the first boundary where that many
// instructions have retired, the handler's first instruction where an exception is taken: at a
// block's start, or inside the block through a code hook at the one instruction where the count
// is reached, added for that block alone. The clock moves inside component calls, and the
// handlers they run add instructions, so while a destination is set or awaited the instruction
// after each gate store known is a boundary too.
#pragma once

#include <unicorn/unicorn.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core_debug.h"
#include "debug_points.h"
#include "retired_instructions.h"

namespace tarvik::board::isa {

// What the debugger needs of the engine that runs the image.
class DebugHost {
 public:
  // Emulations under way one inside the other: 1 for the image's own, 2 for a handler run from
  // the gate during it; 0 outside a run.
  [[nodiscard]] virtual unsigned emulationDepth() const = 0;
  // The run is ending (a stop, a fault, an error): nothing more halts.
  [[nodiscard]] virtual bool runEnding() const = 0;
  // An exception from the owner's callbacks: it ends the run, and run() throws it again.
  virtual void callbackFailed(std::exception_ptr error) = 0;
  // Whether the instruction at `address`, in the block under way, is made conditional by an IT
  // instruction before it.
  [[nodiscard]] virtual bool insideItBlock(std::uint32_t address) const = 0;

 protected:
  DebugHost() = default;
  ~DebugHost() = default;
  DebugHost(const DebugHost&) = default;
  DebugHost& operator=(const DebugHost&) = default;
};

class CoreDebugger {
 public:
  // `retired` is the engine's count, which the debugger reads at halts and corrects when a halt
  // moves the pc away from the rest of a charged block.
  CoreDebugger(uc_engine* uc, DebugHost& host, RetiredInstructions& retired);
  ~CoreDebugger();
  CoreDebugger(const CoreDebugger&) = delete;
  CoreDebugger& operator=(const CoreDebugger&) = delete;

  // An empty callback detaches: breakpoints, watchpoints and stepping go (once the halt under
  // way, if any, is over).
  void onHalt(HaltCallback callback);
  void onPoll(PollCallback callback, unsigned everyBlocks);
  void setHaltAtReset(bool halt) { haltAtReset_ = halt; }
  void requestHalt() { haltRequested_.store(true, std::memory_order_relaxed); }
  [[nodiscard]] bool attached() const { return static_cast<bool>(callback_); }
  // Whether the engine reports its blocks: while attached, and until a block left after a halt
  // has been entered again, so that it is charged once even if the debugger has gone meanwhile.
  [[nodiscard]] bool engaged() const { return attached() || resumption_.has_value(); }

  void addBreakpoint(std::uint32_t address, BreakpointKind kind);
  bool removeBreakpoint(std::uint32_t address, BreakpointKind kind);
  void addWatchpoint(const Watchpoint& watchpoint);
  bool removeWatchpoint(const Watchpoint& watchpoint);

  // While the halt callback runs.
  [[nodiscard]] bool halted() const { return halt_.has_value(); }
  [[nodiscard]] bool haltedForFault() const;
  [[nodiscard]] std::uint32_t haltPc() const;
  // The instructions retired at the boundary of the halt.
  [[nodiscard]] std::uint64_t haltRetired() const;
  void setHaltPc(std::uint32_t pc);
  void step();

  // Where the run is to halt (HaltReason::Destination): once `count` instructions have retired;
  // or, awaited, wherever arrivedNow() is called (the board's clock passing an instant, which
  // only the board knows). One at a time: setting one replaces the other. Gone once met, when
  // cleared, and with the debugger detached or the core reset.
  void setDestination(std::uint64_t count);
  void awaitDestination();
  // From a callback while the image runs: the destination awaited is here, the processor having
  // retired `retired` instructions: the halt is at the next instruction boundary.
  void arrivedNow(std::uint64_t retired);
  void clearDestination();
  [[nodiscard]] std::optional<std::uint64_t> destination() const { return destination_; }
  [[nodiscard]] bool aiming() const { return attached() && (destination_ || awaitingDestination_); }

  // From the engine. reset(): the next run starts from reset. atRunStart(): halts there if
  // asked, and says where to start. atBlock(), as a block is entered, and beforeBlockRuns(), once
  // no exception was taken at its start: what to do with the block (beforeBlockRuns()
  // says false for Leave); `depth` is the emulation's (DebugHost::emulationDepth()).
  // beforeHandlerFromGate(): a handler is about to run during the gate call whose store is
  // followed by the instruction at `returnAddress`. atFault(): the image faulted; the run ends
  // after the halt.
  enum class Block {
    Run,       // take exceptions, charge it and run it
    Continue,  // the rest of a block already charged, entered again after a halt
    Leave,     // it does not run: the debugger moved the PC or has it translated anew
  };
  void reset();
  [[nodiscard]] std::uint32_t atRunStart(std::uint32_t pc);
  [[nodiscard]] Block atBlock(std::uint32_t address, unsigned depth);
  [[nodiscard]] bool beforeBlockRuns(std::uint32_t address, std::uint32_t size, unsigned depth,
                                     std::span<const std::uint32_t> gateReturns);
  void beforeHandlerFromGate(std::uint32_t returnAddress);
  void afterGateCallThatRanAHandler(std::uint32_t returnAddress);
  // A store into the gate is followed by the instruction at `returnAddress` (told once per block).
  void gateStoreReturnsTo(std::uint32_t returnAddress);
  // At a block's start, once a branch's refill is charged and before an exception is taken:
  // halts for a watched access or a request; says whether the block is left.
  bool beforeExceptions(std::uint32_t address, std::uint32_t size, unsigned depth);
  // Once the block is charged, if a destination arrived meanwhile (its clock moved past an
  // instant): says whether the block is left, to be entered again with a hook where it falls.
  bool afterCharge(std::uint32_t address, std::uint32_t size, unsigned depth);
  void codeHooksSilenced() { rearm_ = true; }
  void atFault(const Fault& fault);
  // The board ends the run for a failure outside the image, with the image at `pc` having
  // retired `retired` instructions: the run ends after the halt.
  void atFailure(std::uint32_t pc, std::string_view failure, std::uint64_t retired);

 private:
  enum class Place {
    BeforeRun,    // before the run's first block
    BlockStart,   // in a block hook, before the block is charged
    Instruction,  // in a code hook: the block is charged and runs up to here
    Fault,        // the image faulted; the run ends after the halt
    Failure,      // the board ends the run; the image stays where it is
  };
  [[nodiscard]] static bool endsTheRun(Place place) { return place == Place::Fault || place == Place::Failure; }

  struct Halt {
    Place place;
    std::uint32_t stoppedAt;
    std::uint32_t pc;  // where to go on: stoppedAt unless the debugger wrote the PC
    unsigned depth;
    std::uint32_t blockEnd;    // the end of the block that runs on from here
    std::uint64_t blockEpoch;  // when that block was looked up (see epoch_)
    bool stepRequested = false;
    std::uint64_t retired = 0;  // set by haltAt()
  };

  // The block under way at each emulation depth, and when it was looked up.
  struct Level {
    std::uint32_t block = 0;
    std::uint32_t size = 0;
    std::uint64_t epoch = 0;
    std::uint64_t hooksAdded = 0;  // code hooks added by then
  };

  // The instruction boundary a halt went on from: an event there is the same boundary again
  // until the instruction has run.
  struct Boundary {
    std::uint32_t pc;
    unsigned depth;

    bool operator==(const Boundary&) const = default;
  };

  // A PC written to go on after a halt: the next block at that depth is its lookup.
  struct Resumption {
    unsigned depth;
    std::uint32_t pc;
    bool continuesBlock;  // the halt was inside a charged block and the PC did not move
  };

  struct Installed {
    std::vector<std::uint32_t> codeHooks;  // addresses given a code hook just now
  };

  static void codeHook(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self);
  static void accessHook(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                         void* self);

  void atInstruction(std::uint32_t address);
  // Halts if anything asks for it at this instruction, inside a charged block.
  bool haltHere(std::uint32_t address, unsigned depth);
  [[nodiscard]] bool hasBoundaryAt(std::uint32_t address, const Level& block) const;
  void atAccess(std::uint32_t address, unsigned size, bool store);
  [[nodiscard]] std::optional<HaltReason> haltReason(std::uint32_t address, unsigned depth) const;
  [[nodiscard]] bool atResumeBoundary(std::uint32_t address, unsigned depth) const;
  Level& level(unsigned depth);
  [[nodiscard]] bool destinationMet(std::uint64_t retired) const { return destination_ && retired >= *destination_; }
  // The destination gone, without the hooks its going changes (installHooks() does that).
  void forgetDestination();
  [[nodiscard]] std::uint64_t retiredAt(const Halt& halt) const;
  // Where the destination falls inside the block [start, start + size) looked up as `lookup`,
  // the processor at `from` having retired `retired`: a code hook there, and whether the block
  // must be translated anew to have it.
  bool aimInside(std::uint32_t start, std::uint32_t size, std::uint32_t from, std::uint64_t retired,
                 const Level& lookup);

  // Halts, runs the callback, and goes on; says whether the block under way is left.
  bool haltAt(HaltReason reason, Halt halt, const Fault* fault = nullptr, std::string_view failure = {});
  bool resume(const Halt& halt);
  void detach();

  Installed installHooks();
  void invalidate(std::uint32_t address);
  void invalidateAll();
  void writePc(std::uint32_t pc);

  uc_engine* uc_;
  DebugHost& host_;
  RetiredInstructions& retired_;
  HaltCallback callback_;
  PollCallback poll_;
  unsigned pollEvery_ = 0;
  unsigned untilPoll_ = 0;
  bool haltAtReset_ = true;
  bool atReset_ = true;
  bool detachRequested_ = false;
  std::atomic<bool> haltRequested_{false};

  DebugPoints points_;
  // The instruction after each gate store that has run a handler: a boundary there lets a step
  // out of a handler run during the call end right after the store.
  std::set<std::uint32_t> returnPoints_;
  struct CodeHook {
    uc_hook hook;
    std::uint64_t added;  // hooksAdded_ once it was
  };
  std::map<std::uint32_t, CodeHook> codeHooks_;
  std::uint64_t hooksAdded_ = 0;
  std::vector<std::pair<Watchpoint, uc_hook>> accessHooks_;
  std::optional<uc_hook> everyInstructionHook_;
  // Bumped whenever all translated code is invalidated; a block looked up since the
  // per-instruction hook was added has a boundary at every instruction.
  std::uint64_t epoch_ = 0;
  std::uint64_t everyInstructionEpoch_ = 0;
  std::uint64_t blockEventEpoch_ = 0;

  std::optional<Halt> halt_;
  std::vector<Level> levels_;
  std::optional<Boundary> resumeFrom_;
  std::optional<Resumption> resumption_;
  std::optional<Boundary> lastInstruction_;  // two hooks at one address are one boundary
  std::optional<unsigned> stepDepth_;
  std::optional<WatchHit> pendingWatch_;
  // The engine skips code hooks after a stop asked for inside a nested emulation that has ended,
  // until it next leaves a block: the next block is left and entered again.
  bool rearm_ = false;

  std::optional<std::uint64_t> destination_;
  bool awaitingDestination_ = false;
  // Where the destination falls in the block that reaches it (see boundariesAfter()).
  std::vector<std::uint32_t> destinationHooks_;
  // The instruction after each gate store known: boundaries while aiming.
  std::set<std::uint32_t> gateReturns_;
};

}  // namespace tarvik::board::isa
