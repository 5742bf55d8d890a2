// Breakpoints, watchpoints, stepping and halts on the emulated core (see core_debugger.h).
#include "core_debugger.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "emulated_cortex_m3.h"
#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

// Bit 0 of an address marks Thumb state: writePc() sets it on every value written to the PC, and
// setHaltPc() clears it from a pc the caller gives.
constexpr std::uint32_t kThumbBit = 1;
// An access that starts this many bytes before a watched range still reaches into it (a memory
// hook is called by where an access starts).
constexpr std::uint32_t kWidestAccess = 8;

// Turns any Unicorn error code into a std::runtime_error naming the operation, so a failed hook
// add, cache removal or register write throws to the caller instead of passing silently.
void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) {
    throw std::runtime_error(fmt::format("Unicorn: {}: {}", what, uc_strerror(error)));
  }
}

// Maps a watch kind to the Unicorn memory hook types to register. Access asks for reads and writes
// both, and the return after the switch also watches both for a value outside the enumerators.
int accessHookTypes(WatchKind kind) {
  switch (kind) {
    case WatchKind::Write: return UC_HOOK_MEM_WRITE;
    case WatchKind::Read: return UC_HOOK_MEM_READ;
    case WatchKind::Access: return UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE;
  }
  return UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE;
}

}  // namespace

// Only keeps the engine and references; no hook is installed until a callback, point or
// destination asks for one.
CoreDebugger::CoreDebugger(uc_engine* uc, DebugHost& host, RetiredInstructions& retired)
    : uc_(uc), host_(host), retired_(retired) {}

// The hooks go with the engine, closed before this is destroyed.
CoreDebugger::~CoreDebugger() = default;

// Inside the halt callback (halt_ set), a null callback only marks a detach that resume() performs
// once the callback returns, and a non-null one is refused. Outside a halt, null detaches at once
// and non-null attaches and installs hooks.
void CoreDebugger::onHalt(HaltCallback callback) {
  if (halt_) {
    if (callback) {
      throw std::logic_error("onHalt(): the halt callback cannot be replaced while it runs; detach first");
    }
    detachRequested_ = true;
    return;
  }
  if (!callback) {
    detach();
    return;
  }
  callback_ = std::move(callback);
  installHooks();
}

// A null callback turns polling off whatever the period. Otherwise the countdown restarts, so with
// everyBlocks 3 the poll runs at the third, sixth and ninth block that atBlock counts.
void CoreDebugger::onPoll(PollCallback callback, unsigned everyBlocks) {
  if (callback && everyBlocks == 0) {
    throw std::invalid_argument("onPoll(): a poll every 0 blocks; the period is 1 block or more");
  }
  poll_ = std::move(callback);
  pollEvery_ = everyBlocks;
  untilPoll_ = everyBlocks;
}

// Inside a halt the point is only recorded; resume() calls installHooks() as the halt ends, which
// brings the engine's hooks in line.
void CoreDebugger::addBreakpoint(std::uint32_t address, BreakpointKind kind) {
  points_.addBreakpoint(address, kind);
  if (!halt_) {
    installHooks();
  }
}

// Returns whether the point was there; the hooks follow as in addBreakpoint().
bool CoreDebugger::removeBreakpoint(std::uint32_t address, BreakpointKind kind) {
  const bool removed = points_.removeBreakpoint(address, kind);
  if (!halt_) {
    installHooks();
  }
  return removed;
}

// A watchpoint also turns on the every-instruction hook in installHooks(), because a watched
// access is reported at the next instruction boundary through haltReason().
void CoreDebugger::addWatchpoint(const Watchpoint& watchpoint) {
  points_.addWatchpoint(watchpoint);
  if (!halt_) {
    installHooks();
  }
}

bool CoreDebugger::removeWatchpoint(const Watchpoint& watchpoint) {
  const bool removed = points_.removeWatchpoint(watchpoint);
  if (!halt_) {
    installHooks();
  }
  return removed;
}

bool CoreDebugger::haltedForFault() const { return halt_ && halt_->place == Place::Fault; }

// Valid only during a halt; haltRetired() likewise returns the count retiredAt() fixed when the
// halt began.
std::uint32_t CoreDebugger::haltPc() const {
  if (!halt_) {
    throw std::logic_error("the pc of a halt, outside one");
  }
  return halt_->pc;
}

std::uint64_t CoreDebugger::haltRetired() const {
  if (!halt_) {
    throw std::logic_error("the instructions retired at a halt, outside one");
  }
  return halt_->retired;
}

// Refused in halts that end the run and at an instruction inside an IT block. The pc is stored
// with bit 0 cleared (0x08000101 becomes 0x08000100), and resume() writes it and makes it the next
// resume boundary.
void CoreDebugger::setHaltPc(std::uint32_t pc) {
  if (!halt_ || endsTheRun(halt_->place)) {
    throw std::logic_error("the pc is moved only while halted, and not in a halt the run ends after");
  }
  if (halt_->place == Place::Instruction && host_.insideItBlock(halt_->stoppedAt)) {
    throw std::logic_error(
        fmt::format("the pc is not moved from {:#010x}: it is inside an IT block, which the emulator runs whole",
                    halt_->stoppedAt));
  }
  halt_->pc = pc & ~kThumbBit;
}

// Only marks the request; resume() turns it into stepDepth_, so the next boundary at that depth or
// shallower halts with Step.
void CoreDebugger::step() {
  if (!halt_) {
    throw std::logic_error("step() outside the halt callback");
  }
  if (endsTheRun(halt_->place)) {
    throw std::logic_error("step() in a halt the run ends after (a fault of the image, a failure)");
  }
  halt_->stepRequested = true;
}

// A destination is a count of retired instructions, and any earlier one is forgotten first. While
// halted at an instruction, the block under way may reach the count before it ends, so aimInside()
// records the boundaries to hook; it installs nothing while halt_ is set, leaving that to
// resume().
void CoreDebugger::setDestination(std::uint64_t count) {
  forgetDestination();
  destination_ = count;
  // Halted inside a charged block that reaches the count, the hook goes in before it runs on.
  if (halt_ && halt_->place == Place::Instruction) {
    const std::optional<RetiredInstructions::Block> block = retired_.underWay(halt_->depth);
    if (block) {
      aimInside(block->start, block->size, halt_->stoppedAt, halt_->retired, Level{});
    }
  }
  if (!halt_) {
    installHooks();
  }
}

// The count is not known yet: arrivedNow() supplies it. Setting, awaiting and clearing a
// destination each forget the previous one.
void CoreDebugger::awaitDestination() {
  forgetDestination();
  awaitingDestination_ = true;
  if (!halt_) {
    installHooks();
  }
}

// Ignored unless awaitDestination() was called since the last forget; then the count given becomes
// the destination.
void CoreDebugger::arrivedNow(std::uint64_t retired) {
  if (awaitingDestination_) {
    destination_ = retired;
  }
}

void CoreDebugger::clearDestination() {
  forgetDestination();
  if (!halt_) {
    installHooks();
  }
}

// Drops the count, its boundary hooks and the awaiting flag without touching the engine; callers
// outside a halt follow it with installHooks().
void CoreDebugger::forgetDestination() {
  destination_.reset();
  destinationHooks_.clear();
  awaitingDestination_ = false;
}

// Clears the run-position state (levels, resume boundaries, pending watch, rearm, step) while
// keeping points and callbacks, and marks the next atRunStart() as a run from reset.
void CoreDebugger::reset() {
  forgetDestination();
  atReset_ = true;
  levels_.clear();
  resumeFrom_.reset();
  resumption_.reset();
  lastInstruction_.reset();
  pendingWatch_.reset();
  rearm_ = false;
  stepDepth_.reset();
  installHooks();
}

// Returns the pc the run should begin at. Only the first call after reset() can halt, and only
// when attached with haltAtReset_ set; the halt sits before the run at depth 1, and a pc moved by
// the callback, kept in resumeFrom_, replaces the one given.
std::uint32_t CoreDebugger::atRunStart(std::uint32_t pc) {
  const bool fromReset = std::exchange(atReset_, false);
  if (!attached() || !fromReset || !haltAtReset_) {
    return pc;
  }
  haltAt(HaltReason::Reset, Halt{Place::BeforeRun, pc, pc, 1, pc, epoch_});
  return resumeFrom_ ? resumeFrom_->pc : pc;
}

// Called as a block is entered. A pending rearm_ writes the block's own address to the PC and
// leaves, so the engine enters it afresh. A resumption recorded at this depth, landing in the rest
// of the block left, marks a continuation: halts at its first instruction and the destination are
// checked here. Otherwise polling runs.
CoreDebugger::Block CoreDebugger::atBlock(std::uint32_t address, unsigned depth) {
  if (std::exchange(rearm_, false)) {
    writePc(address);
    return Block::Leave;
  }
  // Halts placed at this block's start carry this epoch, which resume() compares with
  // everyInstructionEpoch_.
  blockEventEpoch_ = epoch_;
  // True when atInstruction() just handled this address at this depth, so haltHere() is not run
  // for it twice.
  const bool seenBefore = lastInstruction_ == Boundary{address, depth};
  lastInstruction_.reset();
  if (resumption_ && resumption_->depth == depth) {
    const Resumption resumed = *std::exchange(resumption_, std::nullopt);
    // Entered anywhere but the pc resumed from, the boundary to skip no longer applies.
    if (address != resumed.pc) {
      resumeFrom_.reset();
    }
    Level& current = level(depth);
    // The rest of the block it was left in, entered again from where it was left.
    if (resumed.continuesBlock && address >= resumed.pc && address - current.block < current.size) {
      // Refreshed so hasBoundaryAt() judges this continuation by the hooks in place now.
      current.epoch = epoch_;
      current.hooksAdded = hooksAdded_;
      // The block left may have reached this instruction's boundary already.
      const bool left = attached() && !seenBefore && !atResumeBoundary(address, depth) && haltHere(address, depth);
      // Recorded so the code hook at this same address and depth returns early in atInstruction().
      lastInstruction_ = Boundary{address, depth};
      if (left) {
        return Block::Leave;
      }
      // The rest may reach the destination, at an instruction this lookup has no hook at yet.
      if (aiming() && !host_.insideItBlock(address) &&
          aimInside(current.block, current.size, address, retired_.before(depth, address), current)) {
        // Entered again at the same address, so the block is looked up with the new hook; the
        // resumption marks it as a continuation.
        writePc(address);
        resumption_ = Resumption{depth, address, true};
        return Block::Leave;
      }
      return Block::Continue;
    }
  } else {
    resumeFrom_.reset();
  }
  if (!attached()) {
    return Block::Run;
  }
  // Counted only on this path, so re-entries taken as continuations or rearms do not advance the
  // poll.
  if (poll_ && --untilPoll_ == 0) {
    untilPoll_ = pollEvery_;
    poll_();
  }
  return Block::Run;
}

// Only a pending watch or an external request halts here; the other reasons are checked in
// beforeBlockRuns(). Returns haltAt()'s answer: true when the PC was rewritten.
bool CoreDebugger::beforeExceptions(std::uint32_t address, std::uint32_t size, unsigned depth) {
  if (!attached() || atResumeBoundary(address, depth) ||
      !(pendingWatch_ || haltRequested_.load(std::memory_order_relaxed))) {
    return false;
  }
  // A watched access is reported, and a request honoured, before an exception is taken here.
  const HaltReason reason = pendingWatch_ ? HaltReason::Watchpoint : HaltReason::Request;
  return haltAt(reason, Halt{Place::BlockStart, address, address, depth, address + size, blockEventEpoch_});
}

// Returns true to let the block run as looked up. Returns false after a halt that rewrote the PC,
// or when this lookup lacks a hook for a gate return or the destination, in which case the PC is
// rewritten to look the block up again.
bool CoreDebugger::beforeBlockRuns(std::uint32_t address, std::uint32_t size, unsigned depth,
                                   std::span<const std::uint32_t> gateReturns) {
  // Once no exception was taken here (taking one, the handler's start is the boundary), before
  // the block's cycles are charged, as every halt at a block's start.
  if (attached() && !atResumeBoundary(address, depth)) {
    std::optional<HaltReason> reason;
    // The order decides which reason is reported when several apply: destination, then breakpoint,
    // then step.
    if (destinationMet(retired_.betweenBlocks())) {
      reason = HaltReason::Destination;
    } else if (points_.isBreakpoint(address)) {
      reason = HaltReason::Breakpoint;
    } else if (stepDepth_ && depth <= *stepDepth_) {
      reason = HaltReason::Step;
    }
    if (reason && haltAt(*reason, Halt{Place::BlockStart, address, address, depth, address + size, blockEventEpoch_})) {
      return false;
    }
  }
  // Records this lookup at its depth with the block event's epoch and the hook count so far;
  // hasBoundaryAt() treats hooks added later as absent from it.
  const Level& lookup = level(depth) = Level{address, size, blockEventEpoch_, hooksAdded_};
  if (!aiming()) {
    return true;
  }
  bool lacksGateReturns = false;
  // Each gate return this lookup has no hook for joins gateReturns_, which installHooks() hooks
  // while aiming.
  for (const std::uint32_t at : gateReturns) {
    if (!hasBoundaryAt(at, lookup)) {
      lacksGateReturns = true;
      gateReturns_.insert(at);
    }
  }
  if (lacksGateReturns) {
    installHooks();
  }
  const bool lacksDestination = aimInside(address, size, address, retired_.betweenBlocks(), lookup);
  if (lacksGateReturns || lacksDestination) {
    // Looked up again, with a boundary after each gate store and where the destination falls.
    writePc(address);
    resumption_ = Resumption{depth, address, false};
    return false;
  }
  return true;
}

// Returns true only when it installed a hook this lookup lacks, so the caller must send the engine
// back through the block. E.g. retired 100, destination 104, size 16: 4 is within 8, so
// boundariesAfter() is asked for the boundary four instructions on; a destination 20 away is
// skipped.
bool CoreDebugger::aimInside(std::uint32_t start, std::uint32_t size, std::uint32_t from, std::uint64_t retired,
                             const Level& lookup) {
  // A block holds at most one instruction per halfword: most are far from the destination.
  if (!destination_ || *destination_ <= retired || *destination_ - retired > size / 2) {
    return false;
  }
  // An empty list leaves destinationHooks_ as it was.
  std::vector<std::uint32_t> boundaries = retired_.boundariesAfter(start, size, from, *destination_ - retired);
  if (boundaries.empty()) {
    return false;
  }
  destinationHooks_ = std::move(boundaries);
  if (halt_) {
    return false;  // installed as the halt ends
  }
  // Every boundary is already hooked in this lookup: the block can run as is.
  if (std::all_of(destinationHooks_.begin(), destinationHooks_.end(),
                  [&](std::uint32_t at) { return hasBoundaryAt(at, lookup); })) {
    return false;
  }
  installHooks();
  return true;
}

// Called after a block is charged. When the count now passes the destination, the PC is set back
// to the block start and the re-entry treated as a continuation, so the hook aimed at can stop it.
// Returns true when it did so.
bool CoreDebugger::afterCharge(std::uint32_t address, std::uint32_t size, unsigned depth) {
  // Charged, the block counts whole: a destination inside it is below that count (one that
  // arrived during the charge, or one aimed at already as it was looked up).
  if (!destination_ || *destination_ >= retired_.betweenBlocks() || !attached() || halt_ || host_.runEnding() ||
      !aimInside(address, size, address, retired_.before(depth, address), level(depth))) {
    return false;
  }
  writePc(address);
  resumption_ = Resumption{depth, address, true};
  return true;
}

// Records a return address the first time it is seen; hooks are reinstalled only while aiming and
// not halted, since installHooks() hooks gate returns only while aiming.
void CoreDebugger::gateStoreReturnsTo(std::uint32_t returnAddress) {
  if (gateReturns_.insert(returnAddress).second && aiming() && !halt_) {
    installHooks();
  }
}

// Return points are hooked whenever attached, so each new one is installed at once, even during a
// halt.
void CoreDebugger::beforeHandlerFromGate(std::uint32_t returnAddress) {
  if (returnPoints_.insert(returnAddress).second) {
    installHooks();
  }
}

// A handler run during the call stopped its emulation in a way that leaves the engine skipping
// code hooks in this one, for the rest of the block: where the block has a code hook after the
// store, the PC written here makes the engine leave the block there, which ends the skipping.
// Elsewhere the next block is entered again (codeHooksSilenced()).
void CoreDebugger::afterGateCallThatRanAHandler(std::uint32_t returnAddress) {
  // Set first: if the PC is not written below, the next atBlock() re-enters its block.
  rearm_ = true;
  if (host_.runEnding()) {
    return;
  }
  const unsigned depth = host_.emulationDepth();
  const Level& current = level(depth);
  // Written only when the return address lies in the current block, has a boundary in its lookup
  // and is outside an IT block. E.g. block 0x200 of size 0x10: 0x20c gives 0xc, inside; an address
  // below 0x200 wraps to a huge unsigned value, outside.
  if (returnAddress - current.block >= current.size || !hasBoundaryAt(returnAddress, current) ||
      host_.insideItBlock(returnAddress)) {
    return;
  }
  writePc(returnAddress);
  resumption_ = Resumption{depth, returnAddress, true};
  rearm_ = false;
}

// A lookup has a boundary at an address when the every-instruction hook predates it (epoch not
// older) or a code hook there was added no later than the lookup, by hooksAdded count.
bool CoreDebugger::hasBoundaryAt(std::uint32_t address, const Level& block) const {
  if (everyInstructionHook_ && block.epoch >= everyInstructionEpoch_) {
    return true;
  }
  const auto hook = codeHooks_.find(address);
  return hook != codeHooks_.end() && hook->second.added <= block.hooksAdded;
}

// Not reported while halted or detached. A fault halt ends the run, so resume() returns without
// resuming.
void CoreDebugger::atFault(const Fault& fault) {
  if (attached() && !halt_) {
    haltAt(HaltReason::Fault, Halt{Place::Fault, fault.pc, fault.pc, host_.emulationDepth(), fault.pc, epoch_}, &fault);
  }
}

// The count given is kept, since retiredAt() returns halt.retired for a failure.
void CoreDebugger::atFailure(std::uint32_t pc, std::string_view failure, std::uint64_t retired) {
  if (attached() && !halt_ && !host_.runEnding()) {
    Halt halt{Place::Failure, pc, pc, host_.emulationDepth(), pc, epoch_};
    halt.retired = retired;
    haltAt(HaltReason::Failure, halt, nullptr, failure);
  }
}

// Static entry for Unicorn; self is the debugger passed in installHooks(). Exceptions are caught
// and handed to host_.callbackFailed() rather than propagating into the engine's call.
void CoreDebugger::codeHook(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
  auto* debugger = static_cast<CoreDebugger*>(self);
  try {
    debugger->atInstruction(static_cast<std::uint32_t>(address));
  } catch (...) {
    debugger->host_.callbackFailed(std::current_exception());
  }
}

// Only writes count as stores; any other access type is passed as a read.
void CoreDebugger::accessHook(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t, void* self) {
  auto* debugger = static_cast<CoreDebugger*>(self);
  try {
    debugger->atAccess(static_cast<std::uint32_t>(address), static_cast<unsigned>(size), type == UC_MEM_WRITE);
  } catch (...) {
    debugger->host_.callbackFailed(std::current_exception());
  }
}

// The lastInstruction_ check makes an address that both the every-instruction hook and its own
// code hook reach be handled once.
void CoreDebugger::atInstruction(std::uint32_t address) {
  if (!attached() || halt_ || host_.runEnding()) {
    return;
  }
  const unsigned depth = host_.emulationDepth();
  if (lastInstruction_ && lastInstruction_->pc == address && lastInstruction_->depth == depth) {
    return;
  }
  lastInstruction_ = Boundary{address, depth};
  // The instruction the last halt resumed from is passed once, so the halt there is not repeated.
  if (atResumeBoundary(address, depth)) {
    resumeFrom_.reset();
    return;
  }
  resumeFrom_.reset();
  haltHere(address, depth);
}

// The halt records the end and epoch of the lookup recorded at this depth.
bool CoreDebugger::haltHere(std::uint32_t address, unsigned depth) {
  const std::optional<HaltReason> reason = haltReason(address, depth);
  if (!reason) {
    return false;
  }
  const Level& current = level(depth);
  return haltAt(*reason,
                Halt{Place::Instruction, address, address, depth, current.block + current.size, current.epoch});
}

// Only the first hit is kept until a halt reports it.
void CoreDebugger::atAccess(std::uint32_t address, unsigned size, bool store) {
  if (attached() && !halt_ && !pendingWatch_ && !host_.runEnding()) {
    pendingWatch_ = points_.hit(address, size, store);
  }
}

std::optional<HaltReason> CoreDebugger::haltReason(std::uint32_t address, unsigned depth) const {
  if (pendingWatch_) {
    return HaltReason::Watchpoint;
  }
  // Cheaply out while the destination is beyond the blocks charged, as it mostly is.
  if (destinationMet(retired_.betweenBlocks()) && destinationMet(retired_.before(depth, address))) {
    return HaltReason::Destination;
  }
  if (points_.isBreakpoint(address)) {
    return HaltReason::Breakpoint;
  }
  // Handlers that a stepped gate store runs, deeper down, finish within the step.
  if (stepDepth_ && depth <= *stepDepth_) {
    return HaltReason::Step;
  }
  if (haltRequested_.load(std::memory_order_relaxed)) {
    return HaltReason::Request;
  }
  return std::nullopt;
}

bool CoreDebugger::atResumeBoundary(std::uint32_t address, unsigned depth) const {
  return resumeFrom_ && resumeFrom_->pc == address && resumeFrom_->depth == depth;
}

// Grows levels_ so any depth has an entry; new entries are default Levels.
CoreDebugger::Level& CoreDebugger::level(unsigned depth) {
  if (levels_.size() <= depth) {
    levels_.resize(depth + 1);
  }
  return levels_[depth];
}

// At a block start the count between blocks applies; at an instruction or fault, the count before
// that instruction in the block under way; a failure carries its own.
std::uint64_t CoreDebugger::retiredAt(const Halt& halt) const {
  switch (halt.place) {
    case Place::BeforeRun:
    case Place::BlockStart: return retired_.betweenBlocks();
    case Place::Instruction:
    case Place::Fault: return retired_.before(halt.depth, halt.stoppedAt);
    case Place::Failure: break;
  }
  return halt.retired;
}

// Clears the one-shot state (watch, step, request) before the callback, so any set during it start
// fresh, then runs it with halt_ set. A throwing callback drops the halt and reinstalls hooks
// without resuming. Returns resume()'s answer: true when the PC was written.
bool CoreDebugger::haltAt(HaltReason reason, Halt halt, const Fault* fault, std::string_view failure) {
  halt.retired = retiredAt(halt);
  HaltEvent event{.reason = reason,
                  .pc = halt.stoppedAt,
                  .watch = reason == HaltReason::Watchpoint ? pendingWatch_ : std::optional<WatchHit>{},
                  .fault = fault,
                  .failure = failure,
                  .destination = std::nullopt};
  // A destination reached is reported once and forgotten, whatever the halt's reason.
  if (destinationMet(halt.retired)) {
    event.destination = destination_;
    forgetDestination();
  }
  pendingWatch_.reset();
  stepDepth_.reset();
  haltRequested_.store(false, std::memory_order_relaxed);
  halt_ = halt;
  try {
    callback_(event);
  } catch (...) {
    halt_.reset();
    host_.callbackFailed(std::current_exception());
    installHooks();
    return false;
  }
  return resume(*std::exchange(halt_, std::nullopt));
}

// Applies the callback's requests and reinstalls hooks, then leaves the translated block only when
// the pc was moved, the block predates the every-instruction hook, or a newly added hook lies
// further on in it. Returns true when it wrote the PC.
bool CoreDebugger::resume(const Halt& halt) {
  if (std::exchange(detachRequested_, false)) {
    detach();
  } else if (halt.stepRequested) {
    // From depth 0 the step halts at the next boundary at depth 0 or 1; from depth 2, at depth 2
    // or shallower.
    stepDepth_ = std::max(halt.depth, 1u);
  }
  const Installed installed = installHooks();
  if (endsTheRun(halt.place) || host_.runEnding()) {
    return false;
  }
  // The boundary resumed from is skipped once by atInstruction(), beforeExceptions() and
  // beforeBlockRuns().
  resumeFrom_ = Boundary{halt.pc, halt.depth};
  if (halt.place == Place::BeforeRun) {
    resumption_ = Resumption{halt.depth, halt.pc, false};
    return false;
  }
  const bool moved = halt.pc != halt.stoppedAt;
  if (moved && halt.place == Place::Instruction) {
    retired_.abandonFrom(halt.depth, halt.stoppedAt);
  }
  const bool blockLacksBoundaries = everyInstructionHook_ && halt.blockEpoch < everyInstructionEpoch_;
  const bool hookFurtherOn =
      std::any_of(installed.codeHooks.begin(), installed.codeHooks.end(),
                  [&halt](std::uint32_t at) { return at > halt.stoppedAt && at < halt.blockEnd; });
  if (!moved && !blockLacksBoundaries && !hookFurtherOn) {
    return false;
  }
  if (halt.place == Place::Instruction && host_.insideItBlock(halt.stoppedAt)) {
    rearm_ = true;  // this block runs on as it was translated
    return false;
  }
  writePc(halt.pc);
  // A halt at an unmoved instruction continues its block; atBlock() then treats the re-entry as
  // the rest of it.
  resumption_ = Resumption{halt.depth, halt.pc, halt.place == Place::Instruction && !moved};
  return true;
}

// Drops the callback, every point and return point, the destination and step, then removes hooks;
// gateReturns_ and polling are kept.
void CoreDebugger::detach() {
  callback_ = nullptr;
  forgetDestination();
  points_.clear();
  returnPoints_.clear();
  stepDepth_.reset();
  pendingWatch_.reset();
  rearm_ = false;
  installHooks();
}

// Reconciles the engine with what is wanted: code hooks for breakpoints, return points, gate
// returns while aiming and destination boundaries; one every-instruction hook while stepping or
// watching; one access hook per watchpoint. Adding or removing a code hook invalidates its
// address; the addresses newly hooked are returned for resume().
CoreDebugger::Installed CoreDebugger::installHooks() {
  Installed installed;
  std::set<std::uint32_t> wanted;
  if (attached()) {
    wanted = points_.breakpointAddresses();
    wanted.insert(returnPoints_.begin(), returnPoints_.end());
    // The clock moves inside component calls, and the handlers they run add instructions: an
    // instant or a count may be passed in any of them.
    if (aiming()) {
      wanted.insert(gateReturns_.begin(), gateReturns_.end());
    }
    wanted.insert(destinationHooks_.begin(), destinationHooks_.end());
  }
  for (auto hook = codeHooks_.begin(); hook != codeHooks_.end();) {
    if (wanted.contains(hook->first)) {
      ++hook;
      continue;
    }
    uc_hook_del(uc_, hook->second.hook);
    invalidate(hook->first);
    hook = codeHooks_.erase(hook);
  }
  for (const std::uint32_t address : wanted) {
    if (codeHooks_.contains(address)) {
      continue;
    }
    uc_hook hook = 0;
    check(
        uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&CoreDebugger::codeHook), this, address, address),
        "hooking a breakpoint");
    // hooksAdded_ numbers hooks in order, letting hasBoundaryAt() tell whether a lookup saw this
    // one.
    codeHooks_.emplace(address, CodeHook{hook, ++hooksAdded_});
    invalidate(address);
    installed.codeHooks.push_back(address);
  }

  const bool everyInstruction = attached() && (stepDepth_ || !points_.watchpoints().empty());
  if (everyInstruction && !everyInstructionHook_) {
    uc_hook hook = 0;
    // A begin above the end makes Unicorn hook every address.
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&CoreDebugger::codeHook), this, 1, 0),
          "hooking every instruction");
    everyInstructionHook_ = hook;
    invalidateAll();
    // Lookups from this epoch on have a boundary at every instruction.
    everyInstructionEpoch_ = epoch_;
  } else if (!everyInstruction && everyInstructionHook_) {
    uc_hook_del(uc_, *std::exchange(everyInstructionHook_, std::nullopt));
    invalidateAll();
  }

  const std::vector<Watchpoint> watched = attached() ? points_.watchpoints() : std::vector<Watchpoint>{};
  std::erase_if(accessHooks_, [&](const std::pair<Watchpoint, uc_hook>& hook) {
    if (std::find(watched.begin(), watched.end(), hook.first) != watched.end()) {
      return false;
    }
    uc_hook_del(uc_, hook.second);
    return true;
  });
  for (const Watchpoint& watchpoint : watched) {
    const bool hooked = std::any_of(accessHooks_.begin(), accessHooks_.end(),
                                    [&](const auto& hook) { return hook.first == watchpoint; });
    if (hooked) {
      continue;
    }
    // E.g. a watch at 0x20000010 of length 4 hooks 0x20000009 to 0x20000013, so an 8-byte access
    // starting at 0x20000009 still reaches it; the start is never taken below kRam.base.
    const std::uint32_t first = std::max(kRam.base, watchpoint.address - (kWidestAccess - 1));
    const std::uint32_t last = watchpoint.address + (watchpoint.length - 1);
    uc_hook hook = 0;
    check(uc_hook_add(uc_, &hook, accessHookTypes(watchpoint.kind), reinterpret_cast<void*>(&CoreDebugger::accessHook),
                      this, first, last),
          "hooking a watchpoint");
    accessHooks_.emplace_back(watchpoint, hook);
  }
  return installed;
}

// Drops translated code covering that byte, so the next lookup of its block sees the current
// hooks.
void CoreDebugger::invalidate(std::uint32_t address) {
  check(uc_ctl_remove_cache(uc_, std::uint64_t{address}, std::uint64_t{address} + 1), "invalidating translated code");
}

// Drops all translated flash and RAM code and starts a new epoch, making every Level recorded
// earlier older than the hook state.
void CoreDebugger::invalidateAll() {
  for (const MemoryRegion& region : std::array{kFlash, kRam}) {
    check(uc_ctl_remove_cache(uc_, std::uint64_t{region.base}, region.end()), "invalidating translated code");
  }
  ++epoch_;
}

// Bit 0 is set on the value written, keeping the core in Thumb state.
void CoreDebugger::writePc(std::uint32_t pc) {
  const std::uint32_t value = pc | kThumbBit;
  check(uc_reg_write(uc_, UC_ARM_REG_PC, &value), "writing the pc");
}

}  // namespace tarvik::board::isa
