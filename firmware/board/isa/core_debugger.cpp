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

constexpr std::uint32_t kThumbBit = 1;
// An access that starts this many bytes before a watched range still reaches into it (a memory
// hook is called by where an access starts).
constexpr std::uint32_t kWidestAccess = 8;

void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) {
    throw std::runtime_error(fmt::format("Unicorn: {}: {}", what, uc_strerror(error)));
  }
}

int accessHookTypes(WatchKind kind) {
  switch (kind) {
    case WatchKind::Write: return UC_HOOK_MEM_WRITE;
    case WatchKind::Read: return UC_HOOK_MEM_READ;
    case WatchKind::Access: return UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE;
  }
  return UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE;
}

}  // namespace

CoreDebugger::CoreDebugger(uc_engine* uc, DebugHost& host) : uc_(uc), host_(host) {}

// The hooks go with the engine, closed before this is destroyed.
CoreDebugger::~CoreDebugger() = default;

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

void CoreDebugger::onPoll(PollCallback callback, unsigned everyBlocks) {
  if (callback && everyBlocks == 0) {
    throw std::invalid_argument("onPoll(): a poll every 0 blocks; the period is 1 block or more");
  }
  poll_ = std::move(callback);
  pollEvery_ = everyBlocks;
  untilPoll_ = everyBlocks;
}

void CoreDebugger::addBreakpoint(std::uint32_t address, BreakpointKind kind) {
  points_.addBreakpoint(address, kind);
  if (!halt_) {
    installHooks();
  }
}

bool CoreDebugger::removeBreakpoint(std::uint32_t address, BreakpointKind kind) {
  const bool removed = points_.removeBreakpoint(address, kind);
  if (!halt_) {
    installHooks();
  }
  return removed;
}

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

std::uint32_t CoreDebugger::haltPc() const {
  if (!halt_) {
    throw std::logic_error("the pc of a halt, outside one");
  }
  return halt_->pc;
}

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

void CoreDebugger::step() {
  if (!halt_) {
    throw std::logic_error("step() outside the halt callback");
  }
  if (endsTheRun(halt_->place)) {
    throw std::logic_error("step() in a halt the run ends after (a fault of the image, a failure)");
  }
  halt_->stepRequested = true;
}

void CoreDebugger::reset() {
  atReset_ = true;
  levels_.clear();
  resumeFrom_.reset();
  resumption_.reset();
  lastInstruction_.reset();
  pendingWatch_.reset();
  rearm_ = false;
  if (std::exchange(stepDepth_, std::nullopt)) {
    installHooks();
  }
}

std::uint32_t CoreDebugger::atRunStart(std::uint32_t pc) {
  const bool fromReset = std::exchange(atReset_, false);
  if (!attached() || !fromReset || !haltAtReset_) {
    return pc;
  }
  haltAt(HaltReason::Reset, Halt{Place::BeforeRun, pc, pc, 1, pc, epoch_});
  return resumeFrom_ ? resumeFrom_->pc : pc;
}

CoreDebugger::Block CoreDebugger::atBlock(std::uint32_t address, std::uint32_t size, unsigned depth) {
  if (std::exchange(rearm_, false)) {
    writePc(address);
    return Block::Leave;
  }
  blockEventEpoch_ = epoch_;
  const bool seenBefore = lastInstruction_ == Boundary{address, depth};
  lastInstruction_.reset();
  if (resumption_ && resumption_->depth == depth) {
    const Resumption resumed = *std::exchange(resumption_, std::nullopt);
    if (address != resumed.pc) {
      resumeFrom_.reset();
    }
    Level& current = level(depth);
    // The rest of the block it was left in, entered again from where it was left.
    if (resumed.continuesBlock && address >= resumed.pc && address - current.block < current.size) {
      current.epoch = epoch_;
      current.hooksAdded = hooksAdded_;
      // The block left may have reached this instruction's boundary already.
      const bool left = attached() && !seenBefore && !atResumeBoundary(address, depth) && haltHere(address, depth);
      lastInstruction_ = Boundary{address, depth};
      return left ? Block::Leave : Block::Continue;
    }
  } else {
    resumeFrom_.reset();
  }
  if (!attached()) {
    return Block::Run;
  }
  if (poll_ && --untilPoll_ == 0) {
    untilPoll_ = pollEvery_;
    poll_();
  }
  if (atResumeBoundary(address, depth) || !(pendingWatch_ || haltRequested_.load(std::memory_order_relaxed))) {
    return Block::Run;
  }
  // A watched access is reported, and a request honoured, before an exception is taken here.
  const HaltReason reason = pendingWatch_ ? HaltReason::Watchpoint : HaltReason::Request;
  const bool left = haltAt(reason, Halt{Place::BlockStart, address, address, depth, address + size, blockEventEpoch_});
  return left ? Block::Leave : Block::Run;
}

bool CoreDebugger::beforeBlockRuns(std::uint32_t address, std::uint32_t size, unsigned depth) {
  // A step ends here once no exception was taken: taking one, it ends at the handler's start.
  if (attached() && stepDepth_ && depth <= *stepDepth_ && !atResumeBoundary(address, depth)) {
    const HaltReason reason = points_.isBreakpoint(address) ? HaltReason::Breakpoint : HaltReason::Step;
    if (haltAt(reason, Halt{Place::BlockStart, address, address, depth, address + size, blockEventEpoch_})) {
      return false;
    }
  }
  level(depth) = Level{address, size, blockEventEpoch_, hooksAdded_};
  return true;
}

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
  rearm_ = true;
  if (host_.runEnding()) {
    return;
  }
  const unsigned depth = host_.emulationDepth();
  const Level& current = level(depth);
  if (returnAddress - current.block >= current.size || !hasBoundaryAt(returnAddress, current) ||
      host_.insideItBlock(returnAddress)) {
    return;
  }
  writePc(returnAddress);
  resumption_ = Resumption{depth, returnAddress, true};
  rearm_ = false;
}

bool CoreDebugger::hasBoundaryAt(std::uint32_t address, const Level& block) const {
  if (everyInstructionHook_ && block.epoch >= everyInstructionEpoch_) {
    return true;
  }
  const auto hook = codeHooks_.find(address);
  return hook != codeHooks_.end() && hook->second.added <= block.hooksAdded;
}

void CoreDebugger::atFault(const Fault& fault) {
  if (attached() && !halt_) {
    haltAt(HaltReason::Fault, Halt{Place::Fault, fault.pc, fault.pc, host_.emulationDepth(), fault.pc, epoch_}, &fault);
  }
}

void CoreDebugger::atFailure(std::uint32_t pc, std::string_view failure) {
  if (attached() && !halt_ && !host_.runEnding()) {
    haltAt(HaltReason::Failure, Halt{Place::Failure, pc, pc, host_.emulationDepth(), pc, epoch_}, nullptr, failure);
  }
}

void CoreDebugger::codeHook(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
  auto* debugger = static_cast<CoreDebugger*>(self);
  try {
    debugger->atInstruction(static_cast<std::uint32_t>(address));
  } catch (...) {
    debugger->host_.callbackFailed(std::current_exception());
  }
}

void CoreDebugger::accessHook(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t, void* self) {
  auto* debugger = static_cast<CoreDebugger*>(self);
  try {
    debugger->atAccess(static_cast<std::uint32_t>(address), static_cast<unsigned>(size), type == UC_MEM_WRITE);
  } catch (...) {
    debugger->host_.callbackFailed(std::current_exception());
  }
}

void CoreDebugger::atInstruction(std::uint32_t address) {
  if (!attached() || halt_ || host_.runEnding()) {
    return;
  }
  const unsigned depth = host_.emulationDepth();
  if (lastInstruction_ && lastInstruction_->pc == address && lastInstruction_->depth == depth) {
    return;
  }
  lastInstruction_ = Boundary{address, depth};
  if (atResumeBoundary(address, depth)) {
    resumeFrom_.reset();
    return;
  }
  resumeFrom_.reset();
  haltHere(address, depth);
}

bool CoreDebugger::haltHere(std::uint32_t address, unsigned depth) {
  const std::optional<HaltReason> reason = haltReason(address, depth);
  if (!reason) {
    return false;
  }
  const Level& current = level(depth);
  return haltAt(*reason,
                Halt{Place::Instruction, address, address, depth, current.block + current.size, current.epoch});
}

void CoreDebugger::atAccess(std::uint32_t address, unsigned size, bool store) {
  if (attached() && !halt_ && !pendingWatch_ && !host_.runEnding()) {
    pendingWatch_ = points_.hit(address, size, store);
  }
}

std::optional<HaltReason> CoreDebugger::haltReason(std::uint32_t address, unsigned depth) const {
  if (pendingWatch_) {
    return HaltReason::Watchpoint;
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

CoreDebugger::Level& CoreDebugger::level(unsigned depth) {
  if (levels_.size() <= depth) {
    levels_.resize(depth + 1);
  }
  return levels_[depth];
}

bool CoreDebugger::haltAt(HaltReason reason, Halt halt, const Fault* fault, std::string_view failure) {
  const HaltEvent event{reason, halt.stoppedAt,
                        reason == HaltReason::Watchpoint ? pendingWatch_ : std::optional<WatchHit>{}, fault, failure};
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

bool CoreDebugger::resume(const Halt& halt) {
  if (std::exchange(detachRequested_, false)) {
    detach();
  } else if (halt.stepRequested) {
    stepDepth_ = std::max(halt.depth, 1u);
  }
  const Installed installed = installHooks();
  if (endsTheRun(halt.place) || host_.runEnding()) {
    return false;
  }
  resumeFrom_ = Boundary{halt.pc, halt.depth};
  if (halt.place == Place::BeforeRun) {
    resumption_ = Resumption{halt.depth, halt.pc, false};
    return false;
  }
  const bool moved = halt.pc != halt.stoppedAt;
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
  resumption_ = Resumption{halt.depth, halt.pc, halt.place == Place::Instruction && !moved};
  return true;
}

void CoreDebugger::detach() {
  callback_ = nullptr;
  points_.clear();
  returnPoints_.clear();
  stepDepth_.reset();
  pendingWatch_.reset();
  rearm_ = false;
  installHooks();
}

CoreDebugger::Installed CoreDebugger::installHooks() {
  Installed installed;
  std::set<std::uint32_t> wanted;
  if (attached()) {
    wanted = points_.breakpointAddresses();
    wanted.insert(returnPoints_.begin(), returnPoints_.end());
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
    codeHooks_.emplace(address, CodeHook{hook, ++hooksAdded_});
    invalidate(address);
    installed.codeHooks.push_back(address);
  }

  const bool everyInstruction = attached() && (stepDepth_ || !points_.watchpoints().empty());
  if (everyInstruction && !everyInstructionHook_) {
    uc_hook hook = 0;
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&CoreDebugger::codeHook), this, 1, 0),
          "hooking every instruction");
    everyInstructionHook_ = hook;
    invalidateAll();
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

void CoreDebugger::invalidate(std::uint32_t address) {
  check(uc_ctl_remove_cache(uc_, std::uint64_t{address}, std::uint64_t{address} + 1), "invalidating translated code");
}

void CoreDebugger::invalidateAll() {
  for (const MemoryRegion& region : std::array{kFlash, kRam}) {
    check(uc_ctl_remove_cache(uc_, std::uint64_t{region.base}, region.end()), "invalidating translated code");
  }
  ++epoch_;
}

void CoreDebugger::writePc(std::uint32_t pc) {
  const std::uint32_t value = pc | kThumbBit;
  check(uc_reg_write(uc_, UC_ARM_REG_PC, &value), "writing the pc");
}

}  // namespace tarvik::board::isa
