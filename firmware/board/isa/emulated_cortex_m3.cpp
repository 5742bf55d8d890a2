// The emulated processor on Unicorn 2.0.1 as Debian ships it. What this file relies on, each seen
// in an experiment before it was written (the report of the change that added it says more):
// - The engine is opened in Thumb mode without UC_MODE_MCLASS and given the Cortex-M3 model
//   before any other call: with UC_MODE_MCLASS, 2.0.1 builds a Cortex-M33 whatever model is set
//   (it runs SADD8 and LDA, which a Cortex-M3 does not have).
// - Unicorn does not return from exceptions by itself: a branch to EXC_RETURN reaches the
//   interrupt hook (as a prefetch abort at 0xFFFFFFF8, or as an exception exit once the engine
//   knows it is in a handler), and the frame is popped here.
// - A block hook that writes the PC or stops the engine does so before the block executes. A
//   PC written from a hook also cancels a stop asked in the same round, so stops are asked again
//   at the next block.
// - uc_emu_start may be called again from inside the gate's callback, which is how a handler
//   runs while a gate call waits; afterwards the outer emulation goes on with the rest of its
//   block. The inner run leaves one stale interrupt behind, delivered to the interrupt hook at a
//   valid PC some time later; it is recognised and ignored. Instruction counts must never be
//   passed to uc_emu_start: changing between counted and uncounted runs flushes the translated
//   code under the outer block, which crashes the host.
// - In memory hooks and the gate's callback the PC is that of the start of the block, not of
//   the access; registers are up to date. The instruction is found again by decoding the block.
// - WFI ends uc_emu_start without an error, the PC past it; UDF and a branch to an even address
//   end it with UC_ERR_INSN_INVALID, the PC on the instruction (the Thumb bit tells them apart).
#include "emulated_cortex_m3.h"

#include <fmt/format.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core_debugger.h"
#include "cycle_table.h"
#include "exception_frame.h"
#include "gate_stores.h"
#include "memory_map.h"
#include "register_writes.h"
#include "retired_instructions.h"
#include "symbol_names.h"
#include "thumb_decoder.h"

namespace tarvik::board::isa {
namespace {

constexpr std::uint32_t kThumbBit = 1u << 24;
constexpr std::uint32_t kApsrFlags = 0xF8000000;  // N, Z, C, V, Q
constexpr std::uint32_t kStackPaint = 0xA5A5A5A5;
constexpr unsigned kHighestException = 63;
// An address Unicorn never translates, given as the end of every run: runs end by hooks only.
constexpr std::uint64_t kNeverReached = 0xFFFFFFFE;

// The interrupt numbers of Unicorn's ARM core that matter here.
constexpr std::uint32_t kInterruptSupervisorCall = 2;
constexpr std::uint32_t kInterruptPrefetchAbort = 3;
constexpr std::uint32_t kInterruptBreakpoint = 7;
constexpr std::uint32_t kInterruptExceptionExit = 8;
constexpr std::uint32_t kInterruptNoCoprocessor = 17;

constexpr const char* kOutsideMap = "access outside flash, RAM and the gate";

int unicornRegister(CoreRegister reg) {
  static constexpr std::array kRegisters = {
      UC_ARM_REG_R0,      UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3,      UC_ARM_REG_R4,        UC_ARM_REG_R5,
      UC_ARM_REG_R6,      UC_ARM_REG_R7,  UC_ARM_REG_R8,  UC_ARM_REG_R9,      UC_ARM_REG_R10,       UC_ARM_REG_R11,
      UC_ARM_REG_R12,     UC_ARM_REG_SP,  UC_ARM_REG_LR,  UC_ARM_REG_PC,      UC_ARM_REG_XPSR,      UC_ARM_REG_IPSR,
      UC_ARM_REG_PRIMASK, UC_ARM_REG_MSP, UC_ARM_REG_PSP, UC_ARM_REG_BASEPRI, UC_ARM_REG_FAULTMASK, UC_ARM_REG_CONTROL};
  return kRegisters[static_cast<std::size_t>(reg)];
}

std::string hex(std::uint32_t value) { return fmt::format("{:#010x}", value); }

}  // namespace

namespace {

// The function as its source names it.
std::string sourceName(const std::string& symbol) { return demangledSymbol(symbol).value_or(symbol); }

}  // namespace

std::string Fault::describe() const {
  std::string text = kind;
  if (address) {
    text += " at " + hex(*address);
  }
  text += ", pc " + hex(pc);
  text += function.empty() ? " (in no function of the image)" : " in " + sourceName(function);
  return text;
}

class EmulatedCortexM3::Engine final : private DebugHost {
 public:
  Engine(ElfImage image, CoreOptions options) : image_(std::move(image)), options_(options) {
    readStackLayout();
    open();
    debugger_ = std::make_unique<CoreDebugger>(uc_, static_cast<DebugHost&>(*this), retired_);
    reset();
  }

  ~Engine() { uc_close(uc_); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  GateWrite gateWrite;
  CyclesSpent cyclesSpent;
  WaitForInterrupt waitForInterrupt;
  ExceptionChanged exceptionChanged;
  BlockStarting blockStarting;

  const ElfImage& image() const { return image_; }
  CoreDebugger& debugger() { return *debugger_; }
  const CoreDebugger& debugger() const { return *debugger_; }

  void reset() {
    if (running_) {
      throw std::logic_error("reset() during a run");
    }
    loadImage();
    paintStack();
    const std::uint32_t initialSp = readWord(kFlash.base);
    const std::uint32_t resetVector = readWord(kFlash.base + 4);
    if (!kRam.contains(initialSp - 4, 4) || (initialSp & 3) != 0) {
      throw ElfError(fmt::format("{}: initial stack pointer {} (vector 0) is not a word address in RAM", image_.name(),
                                 hex(initialSp)));
    }
    if ((resetVector & 1) == 0 || !inFlashOrRam(resetVector & ~1u, 2)) {
      throw ElfError(
          fmt::format("{}: reset vector {} is not a Thumb address in flash or RAM", image_.name(), hex(resetVector)));
    }
    for (int reg = UC_ARM_REG_R0; reg <= UC_ARM_REG_R12; ++reg) {
      writeRegister(reg, 0);
    }
    writeRegister(UC_ARM_REG_CONTROL, 0);
    writeRegister(UC_ARM_REG_MSP, initialSp);
    writeRegister(UC_ARM_REG_SP, initialSp);
    writeRegister(UC_ARM_REG_LR, 0xFFFFFFFF);
    writeRegister(UC_ARM_REG_XPSR, kThumbBit);
    writeRegister(UC_ARM_REG_PRIMASK, options_.primaskAtReset ? 1 : 0);
    writeRegister(UC_ARM_REG_PC, resetVector);
    resumeAt_ = resetVector;
    pending_ = 0;
    active_.reset();
    fault_.reset();
    hostError_ = nullptr;
    stopRequested_ = false;
    resumable_ = true;
    trace_ = {};
    totalCycles_ = 0;
    retired_.reset();
    faultRetired_ = 0;
    debugger_->reset();
  }

  RunResult run() {
    if (running_) {
      throw std::logic_error("run() during a run");
    }
    if (fault_) {
      throw std::logic_error("run() after a fault of the image: reset() first");
    }
    if (!resumable_) {
      throw std::logic_error("run() after a run that stopped inside a handler run from the gate: reset() first");
    }
    stopRequested_ = false;
    running_ = true;
    resumeAt_ = debugger_->atRunStart(resumeAt_ & ~1u) | 1;
    if (!endRequested()) {
      emulate(resumeAt_, false);
    }
    running_ = false;
    resumeAt_ = readRegister(UC_ARM_REG_PC) | 1;
    if (hostError_) {
      resumable_ = false;
      std::rethrow_exception(std::exchange(hostError_, nullptr));
    }
    return RunResult{fault_};
  }

  void stop() {
    stopRequested_ = true;
    if (running_) {
      uc_emu_stop(uc_);
    }
  }

  void raiseGateFault(std::string_view message) {
    recordFault(fmt::format("gate fault: {}", message), gateStorePc(), std::nullopt);
  }

  // A halt for a failure of the run, asked for from a callback: where the image is, as precisely
  // as the callback knows it.
  void haltForFailure(std::string_view failure) {
    if (running_ && debugging()) {
      debugger_->atFailure(currentInstruction(), failure, instructions());
    }
  }

  void requestException(unsigned number) { pending_ |= exceptionBit(number); }
  void cancelException(unsigned number) { pending_ &= ~exceptionBit(number); }
  bool exceptionPending(unsigned number) const { return (pending_ & exceptionBit(number)) != 0; }
  bool inException() const { return active_.has_value(); }
  unsigned activeException() const { return active_ ? active_->number : 0; }

  bool runException(unsigned number) {
    const std::uint64_t bitOfNumber = exceptionBit(number);
    if (gateCalls_ == 0) {
      throw std::logic_error(fmt::format("runException({}) outside the gate's callback", number));
    }
    if (active_) {
      throw std::logic_error(
          fmt::format("runException({}) while the handler of exception {} runs: handlers are never nested", number,
                      active_->number));
    }
    if (endRequested()) {
      return false;
    }
    pending_ &= ~bitOfNumber;
    const std::uint32_t storePc = gateStorePc();
    const std::uint32_t returnAddress = storePc + instructionSizeAt(storePc);
    handlerReturnAddress_ = returnAddress;
    if (debugging()) {
      debugger_->beforeHandlerFromGate(returnAddress);
    }
    const std::optional<std::uint32_t> handler = enterException(number, returnAddress, true);
    if (!handler) {
      return false;
    }
    const BlockTrace outer = trace_;
    trace_ = {};
    ++handlerRuns_;
    retired_.enterNested(depth_, storePc);
    const bool returned = emulate(*handler, true);
    retired_.leaveNested();
    trace_ = outer;
    if (!returned) {
      resumable_ = false;
      uc_emu_stop(uc_);
    } else if (endRequested()) {
      uc_emu_stop(uc_);
    }
    return returned && !endRequested();
  }

  bool primask() const { return (readRegister(UC_ARM_REG_PRIMASK) & 1) != 0; }
  void setPrimask(bool masked) { writeRegister(UC_ARM_REG_PRIMASK, masked ? 1 : 0); }

  std::uint32_t readRegister(int reg) const {
    std::uint32_t value = 0;
    uc_reg_read(uc_, reg, &value);
    return value;
  }

  // A halt's pc is the instruction it halted at: the engine's own may still be the block's start.
  std::uint32_t readCoreRegister(CoreRegister reg) const {
    if (reg == CoreRegister::Pc && debugger_->halted()) {
      return debugger_->haltPc();
    }
    return readRegister(unicornRegister(reg));
  }

  void writeCoreRegister(CoreRegister reg, std::uint32_t value) {
    if (debugger_->haltedForFault()) {
      throw std::logic_error(
          fmt::format("{}: the image faulted; its registers may be read, not written", registerName(reg)));
    }
    if (reg == CoreRegister::Pc) {
      if (debugger_->halted()) {
        debugger_->setHaltPc(value);
      } else if (running_) {
        throw std::logic_error("the pc is written from the halt callback or between runs, not while the image runs");
      } else {
        resumeAt_ = value | 1;
        writeRegister(UC_ARM_REG_PC, resumeAt_);
      }
      return;
    }
    const int unicorn = unicornRegister(reg);
    const std::uint32_t checked = checkedRegisterWrite(reg, readRegister(unicorn), value);
    if (reg == CoreRegister::Xpsr) {
      // The flags alone: a whole xPSR written back would also clear the state of an IT block,
      // which the engine does not show in it.
      writeRegister(UC_ARM_REG_APSR_NZCVQ, checked);
    } else {
      writeRegister(unicorn, checked);
    }
  }

  std::vector<std::uint8_t> readMemory(std::uint32_t address, std::size_t length) const {
    std::vector<std::uint8_t> bytes(length);
    readInto(address, bytes);
    return bytes;
  }

  // Gate calls read their blocks here, many times a virtual second: no allocation.
  void readInto(std::uint32_t address, std::span<std::uint8_t> out) const {
    if (!inFlashOrRam(address, out.size())) {
      throw std::out_of_range(fmt::format("{} bytes at {}: outside flash and RAM", out.size(), hex(address)));
    }
    if (!out.empty()) {
      uc_mem_read(uc_, address, out.data(), out.size());
    }
  }

  // The gate's window is write-only: a store makes a component call and nothing stays behind to
  // be read, so a debugger reads it as zeros (without the fault a load by the image is).
  std::vector<std::uint8_t> readDebugMemory(std::uint32_t address, std::size_t length) const {
    if (kGate.contains(address, length)) {
      return std::vector<std::uint8_t>(length, 0);
    }
    if (!inFlashOrRam(address, length)) {
      throw std::out_of_range(
          fmt::format("{} bytes at {}: outside flash, RAM and the gate's window", length, hex(address)));
    }
    return readMemory(address, length);
  }

  std::uint32_t readWord(std::uint32_t address) const {
    std::array<std::uint8_t, 4> bytes{};
    readInto(address, bytes);
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
  }

  void writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!kRam.contains(address, bytes.size())) {
      throw std::out_of_range(fmt::format("{} bytes at {}: outside RAM", bytes.size(), hex(address)));
    }
    if (!bytes.empty()) {
      uc_mem_write(uc_, address, bytes.data(), bytes.size());
    }
  }

  std::optional<std::string> readText(std::uint32_t address, std::size_t maxLength) const {
    const MemoryRegion& region = kFlash.contains(address) ? kFlash : kRam;
    if (!region.contains(address)) {
      return std::nullopt;
    }
    const auto available = static_cast<std::size_t>(region.end() - address);
    const auto bytes = readMemory(address, std::min(available, maxLength + 1));
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    if (end == bytes.end()) {
      return std::nullopt;
    }
    return std::string(bytes.begin(), end);
  }

  std::uint32_t stackHighWaterMark() const {
    const auto stack = readMemory(stackBottom_, stackTop_ - stackBottom_);
    for (std::size_t at = 0; at + 4 <= stack.size(); at += 4) {
      const std::uint32_t word =
          stack[at] | (stack[at + 1] << 8) | (stack[at + 2] << 16) | (std::uint32_t{stack[at + 3]} << 24);
      if (word != kStackPaint) {
        return static_cast<std::uint32_t>(stack.size() - at);
      }
    }
    return 0;
  }

  std::uint32_t stackSize() const { return stackTop_ - stackBottom_; }
  std::uint64_t cycles() const { return totalCycles_; }
  // Where the processor is: at a halt; in a block's hook, the block charged or not yet; during a
  // component call, its store retired; else between blocks (or at a fault, which did not retire).
  std::uint64_t instructions() {
    if (debugger_->halted()) {
      return debugger_->haltRetired();
    }
    if (blockHookAt_ && chargedInHook_) {
      return retired_.before(depth_, *blockHookAt_);
    }
    if (gateAddress_ && gateCallDepth_ == depth_) {
      return retired_.through(depth_, gateStorePc());
    }
    if (fault_ && !running_) {
      return faultRetired_;
    }
    return retired_.betweenBlocks();
  }

  void haltAtInstructionCount(std::uint64_t count) {
    debugger_->setDestination(count);
    tellGateStoresOfBlockUnderWay();
  }
  void awaitDestination() {
    debugger_->awaitDestination();
    tellGateStoresOfBlockUnderWay();
  }
  // The first boundary since the clock moved: a block's start comes before its charge.
  void arrived() { debugger_->arrivedNow(instructions() + (blockHookAt_ && chargedInHook_ ? 1 : 0)); }
  void clearDestination() { debugger_->clearDestination(); }

 private:
  // Where the last block started, for charging a taken branch at its end and finding the
  // instruction of an access; one per emulation level.
  struct BlockTrace {
    std::uint32_t block = 0;
    std::uint32_t size = 0;
    bool endsInConditionalBranch = false;
  };

  // What the engine keeps of each block of code it has seen.
  struct BlockFacts {
    BlockCost cost;
    std::vector<std::uint32_t> gateReturns;  // see gate_stores.h
  };

  struct ActiveException {
    unsigned number = 0;
    bool synchronous = false;
  };

  static std::uint64_t exceptionBit(unsigned number) {
    if (number < 2 || number > kHighestException) {
      throw std::out_of_range(fmt::format("exception {}: only 2 (NMI) to {} exist", number, kHighestException));
    }
    return std::uint64_t{1} << number;
  }

  void readStackLayout() {
    const auto address = [this](const char* name) {
      const std::optional<Symbol> symbol = image_.symbol(name);
      if (!symbol) {
        throw ElfError(fmt::format("{}: no symbol {} (the linker script defines the stack)", image_.name(), name));
      }
      return symbol->address;
    };
    stackTop_ = address("__tarvik_stack_top");
    stackBottom_ = address("__tarvik_stack_bottom");
    guard_ = address("__tarvik_stack_guard");
    if (!(guard_ < stackBottom_ && stackBottom_ < stackTop_ && kRam.contains(guard_, stackTop_ - guard_))) {
      throw ElfError(fmt::format("{}: stack guard {}, bottom {} and top {} are not in that order within RAM",
                                 image_.name(), hex(guard_), hex(stackBottom_), hex(stackTop_)));
    }
  }

  void open() {
    check(uc_open(UC_ARCH_ARM, UC_MODE_THUMB, &uc_), "opening the engine");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_CORTEX_M3), "selecting the Cortex-M3");
    check(uc_mem_map(uc_, kFlash.base, kFlash.size, UC_PROT_READ | UC_PROT_EXEC), "mapping flash");
    check(uc_mem_map(uc_, kRam.base, kRam.size, UC_PROT_ALL), "mapping RAM");
    check(uc_mmio_map(uc_, kGate.base, kGate.size, &Engine::gateReadHook, this, &Engine::gateWriteHook, this),
          "mapping the gate");
    uc_hook hook = 0;
    check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Engine::blockHook), this, 1, 0),
          "hooking blocks");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Engine::interruptHook), this, 1, 0),
          "hooking interrupts");
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&Engine::invalidAccessHook), this, 1, 0),
          "hooking invalid accesses");
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Engine::guardHook),
                      this, guard_, stackBottom_ - 1),
          "hooking the stack guard");
  }

  void check(uc_err error, const char* what) const {
    if (error != UC_ERR_OK) {
      throw std::runtime_error(fmt::format("Unicorn: {}: {}", what, uc_strerror(error)));
    }
  }

  void writeRegister(int reg, std::uint32_t value) { uc_reg_write(uc_, reg, &value); }

  void loadImage() {
    const std::vector<std::uint8_t> erased(kFlash.size, 0xFF);
    uc_mem_write(uc_, kFlash.base, erased.data(), erased.size());
    const std::vector<std::uint8_t> zeros(kRam.size, 0);
    uc_mem_write(uc_, kRam.base, zeros.data(), zeros.size());
    for (const LoadSegment& segment : image_.segments()) {
      if (!segment.bytes.empty()) {
        uc_mem_write(uc_, segment.loadAddress, segment.bytes.data(), segment.bytes.size());
      }
    }
    blocks_.clear();
    soleAccesses_.clear();
    gateBlocksSeen_.clear();
  }

  void paintStack() {
    std::vector<std::uint8_t> paint(stackTop_ - stackBottom_);
    for (std::size_t at = 0; at < paint.size(); ++at) {
      paint[at] = static_cast<std::uint8_t>(kStackPaint >> (8 * (at % 4)));
    }
    uc_mem_write(uc_, stackBottom_, paint.data(), paint.size());
  }

  bool endRequested() const { return stopRequested_ || fault_.has_value() || hostError_ != nullptr; }
  bool debugging() const { return debugger_->attached(); }

  unsigned emulationDepth() const override { return depth_; }
  bool runEnding() const override { return endRequested(); }
  void callbackFailed(std::exception_ptr error) override { recordHostError(std::move(error)); }

  bool insideItBlock(std::uint32_t address) const override {
    std::vector<std::uint8_t> code(trace_.size);
    if (code.empty() || uc_mem_read(uc_, trace_.block, code.data(), code.size()) != UC_ERR_OK) {
      return false;
    }
    bool inside = false;
    forEachInstruction(code, trace_.block, [&](std::uint32_t at, const ThumbInstruction&, bool underIt) {
      inside = inside || (at == address && underIt);
    });
    return inside;
  }

  void charge(std::uint64_t cycles) {
    totalCycles_ += cycles;
    if (cyclesSpent) {
      cyclesSpent(cycles);
    }
  }

  std::string functionAt(std::uint32_t pc) const {
    const std::optional<Symbol> function = image_.functionContaining(pc);
    return function ? function->name : std::string{};
  }

  void recordFault(std::string kind, std::uint32_t pc, std::optional<std::uint32_t> address) {
    if (!fault_) {
      fault_ = Fault{std::move(kind), pc, functionAt(pc), address, registersAt(pc)};
      faultRetired_ = retired_.before(depth_, pc);
      debugger_->atFault(*fault_);
    }
    if (running_) {
      uc_emu_stop(uc_);
    }
  }

  // Read when the fault is raised: what runs before the run ends (the rest of the outer block,
  // when a handler run from the gate faulted) may change them.
  std::array<std::uint32_t, 17> registersAt(std::uint32_t pc) const {
    std::array<std::uint32_t, 17> values{};
    for (std::size_t reg = 0; reg < values.size(); ++reg) {
      values[reg] = readRegister(unicornRegister(static_cast<CoreRegister>(reg)));
    }
    values[static_cast<std::size_t>(CoreRegister::Pc)] = pc;
    return values;
  }

  void recordHostError(std::exception_ptr error) {
    if (!hostError_) {
      hostError_ = std::move(error);
    }
    if (running_) {
      uc_emu_stop(uc_);
    }
  }

  // Runs from `start` until the run ends, going on after each WFI once the glue has waited.
  // For a handler run from the gate (`handler`), also until it returns; says whether it did.
  bool emulate(std::uint32_t start, bool handler) {
    const Nesting nesting(depth_);
    handlerReturned_ = false;
    std::uint32_t pc = start;
    for (;;) {
      const uc_err error = uc_emu_start(uc_, pc | 1, kNeverReached, 0, 0);
      if (handler && handlerReturned_) {
        return true;
      }
      if (endRequested()) {
        return false;
      }
      pc = readRegister(UC_ARM_REG_PC);
      if (error != UC_ERR_OK) {
        recordEngineError(error, pc);
        return false;
      }
      if (!followsWaitForInterrupt(pc)) {
        recordFault("hard fault: the emulation ended for no known reason", pc, std::nullopt);
        return false;
      }
      try {
        if (waitForInterrupt) {
          waitForInterrupt();
        }
      } catch (...) {
        recordHostError(std::current_exception());
      }
      if (endRequested()) {
        return false;
      }
    }
  }

  bool followsWaitForInterrupt(std::uint32_t pc) const {
    std::uint16_t before[2] = {0, 0};
    if (!inFlashOrRam(pc - 4, 4) || uc_mem_read(uc_, pc - 4, before, sizeof before) != UC_ERR_OK) {
      return false;
    }
    return before[1] == 0xBF30 || (before[0] == 0xF3AF && before[1] == 0x8003);
  }

  void recordEngineError(uc_err error, std::uint32_t pc) {
    switch (error) {
      case UC_ERR_INSN_INVALID:
        if ((readRegister(UC_ARM_REG_XPSR) & kThumbBit) == 0) {
          recordFault("hard fault: branch to an address without the Thumb bit", pc, std::nullopt);
        } else {
          recordFault("undefined instruction", pc, std::nullopt);
        }
        return;
      case UC_ERR_READ_UNMAPPED:
      case UC_ERR_WRITE_UNMAPPED:
      case UC_ERR_FETCH_UNMAPPED:
      case UC_ERR_READ_PROT:
      case UC_ERR_WRITE_PROT:
      case UC_ERR_FETCH_PROT: recordFault(kOutsideMap, pc, std::nullopt); return;
      default: recordFault(fmt::format("hard fault: {}", uc_strerror(error)), pc, std::nullopt);
    }
  }

  const BlockFacts& factsOf(std::uint32_t address, std::uint32_t size) {
    const std::uint64_t key = address | (std::uint64_t{size} << 32);
    const auto found = blocks_.find(key);
    if (found != blocks_.end()) {
      return found->second;
    }
    std::vector<std::uint8_t> code(size == 0 ? 4 : size);
    BlockFacts facts;
    if (uc_mem_read(uc_, address, code.data(), code.size()) == UC_ERR_OK) {
      facts.cost = blockCost(code, address);
      facts.gateReturns = gateStoreReturns(code, address, [this](std::uint32_t at) -> std::optional<std::uint32_t> {
        return inFlashOrRam(at, 4) ? std::optional(readWord(at)) : std::nullopt;
      });
    }
    return blocks_.emplace(key, std::move(facts)).first->second;
  }

  unsigned instructionSizeAt(std::uint32_t pc) const {
    std::uint16_t first = 0;
    uc_mem_read(uc_, pc, &first, sizeof first);
    return isThumb32(first) ? 4 : 2;
  }

  // The instruction of the current block that accessed `address`, or the block's start.
  std::uint32_t accessingInstruction(std::uint32_t address, bool store) {
    if (trace_.size == 0) {
      return trace_.block;
    }
    // Every gate call asks this of its block: where the block has at most one access of that
    // direction the answer needs no registers, and is kept.
    const std::uint64_t key = trace_.block | (std::uint64_t{trace_.size} << 32) | (std::uint64_t{store} << 63);
    if (const auto known = soleAccesses_.find(key); known != soleAccesses_.end()) {
      return known->second;
    }
    std::vector<std::uint8_t> code(trace_.size);
    if (uc_mem_read(uc_, trace_.block, code.data(), code.size()) != UC_ERR_OK) {
      return trace_.block;
    }
    unsigned accesses = 0;
    std::uint32_t sole = trace_.block;
    forEachInstruction(code, trace_.block, [&](std::uint32_t at, const ThumbInstruction& instruction, bool) {
      if (instruction.access && instruction.access->store == store) {
        ++accesses;
        sole = at;
      }
    });
    if (accesses <= 1) {
      soleAccesses_.emplace(key, sole);
      return sole;
    }
    return locatedAccess(code, address, store);
  }

  std::uint32_t locatedAccess(std::span<const std::uint8_t> code, std::uint32_t address, bool store) const {
    std::array<std::uint32_t, 16> registers{};
    for (int reg = 0; reg <= 12; ++reg) {
      registers[static_cast<std::size_t>(reg)] = readRegister(UC_ARM_REG_R0 + reg);
    }
    registers[13] = readRegister(UC_ARM_REG_SP);
    registers[14] = readRegister(UC_ARM_REG_LR);
    return locateAccess(code, trace_.block, registers, address, store).value_or(trace_.block);
  }

  unsigned deliverableException() const {
    if (pending_ == 0 || active_) {
      return 0;
    }
    const auto number = static_cast<unsigned>(std::countr_zero(pending_));
    if (number >= 4 && primask()) {
      return 0;
    }
    return number;
  }

  // Stacks the frame and enters the handler; nothing when that faults.
  std::optional<std::uint32_t> enterException(unsigned number, std::uint32_t returnAddress, bool synchronous) {
    // A fault here is the interrupted instruction's, or the gate call's.
    const std::uint32_t faultPc = synchronous ? gateStorePc() : returnAddress;
    const std::uint32_t sp = readRegister(UC_ARM_REG_SP);
    const std::uint32_t xpsr = readRegister(UC_ARM_REG_XPSR);
    const bool realign = (sp & 4) != 0;
    const std::uint32_t frame = (sp - 32) & ~7u;
    if (!kRam.contains(frame, 32)) {
      recordFault(
          fmt::format("hard fault: exception {} entry with the stack pointer at {}, outside RAM", number, hex(sp)),
          faultPc, std::nullopt);
      return std::nullopt;
    }
    if (frame < stackBottom_) {
      recordFault("stack overflow into the guard", faultPc, std::max(frame, guard_));
      return std::nullopt;
    }
    const std::uint32_t vector = readWord(4 * number);
    if ((vector & 1) == 0 || !inFlashOrRam(vector & ~1u, 2)) {
      recordFault(fmt::format("hard fault: the vector of exception {} ({}) is not a Thumb address in flash or RAM",
                              number, hex(vector)),
                  faultPc, std::nullopt);
      return std::nullopt;
    }
    const std::array<std::uint32_t, 8> words = {
        readRegister(UC_ARM_REG_R0),  readRegister(UC_ARM_REG_R1),
        readRegister(UC_ARM_REG_R2),  readRegister(UC_ARM_REG_R3),
        readRegister(UC_ARM_REG_R12), readRegister(UC_ARM_REG_LR),
        returnAddress & ~1u,          (xpsr & ~kFrameAlignedBit) | (realign ? kFrameAlignedBit : 0)};
    uc_mem_write(uc_, frame, words.data(), sizeof words);
    writeRegister(UC_ARM_REG_SP, frame);
    writeRegister(UC_ARM_REG_LR, kExcReturnThreadMainStack);
    writeRegister(UC_ARM_REG_XPSR, (xpsr & kApsrFlags) | kThumbBit | number);
    active_ = ActiveException{number, synchronous};
    pending_ &= ~(std::uint64_t{1} << number);
    trace_ = {};
    charge(kExceptionEntryCycles);
    if (exceptionChanged) {
      exceptionChanged(number, true);
    }
    return vector & ~1u;
  }

  void returnFromException(std::uint32_t excReturn) {
    if (!active_) {
      recordFault(fmt::format("hard fault: exception return {} outside a handler", hex(excReturn)), trace_.block,
                  std::nullopt);
      return;
    }
    if (excReturn != kExcReturnThreadMainStack) {
      recordFault(fmt::format("hard fault: exception return {}; only {} (thread mode, main stack) is used",
                              hex(excReturn), hex(kExcReturnThreadMainStack)),
                  trace_.block, std::nullopt);
      return;
    }
    const std::uint32_t sp = readRegister(UC_ARM_REG_SP);
    if (!kRam.contains(sp, 32)) {
      recordFault(fmt::format("hard fault: exception return with the stack pointer at {}, outside RAM", hex(sp)),
                  trace_.block, std::nullopt);
      return;
    }
    std::array<std::uint32_t, 8> words{};
    uc_mem_read(uc_, sp, words.data(), sizeof words);
    const std::uint32_t xpsr = words[7];
    if ((xpsr & kThumbBit) == 0) {
      recordFault("hard fault: exception return to a stacked xPSR without the Thumb bit", words[6], std::nullopt);
      return;
    }
    static constexpr std::array kStacked = {UC_ARM_REG_R0, UC_ARM_REG_R1,  UC_ARM_REG_R2,
                                            UC_ARM_REG_R3, UC_ARM_REG_R12, UC_ARM_REG_LR};
    for (std::size_t i = 0; i < kStacked.size(); ++i) {
      writeRegister(kStacked[i], words[i]);
    }
    writeRegister(UC_ARM_REG_SP, sp + 32 + ((xpsr & kFrameAlignedBit) != 0 ? 4 : 0));
    writeRegister(UC_ARM_REG_XPSR, xpsr & ~kFrameAlignedBit);
    const ActiveException returning = *active_;
    active_.reset();
    trace_ = {};
    charge(kExceptionReturnCycles);
    if (exceptionChanged) {
      exceptionChanged(returning.number, false);
    }
    if (returning.synchronous) {
      handlerReturned_ = true;
      uc_emu_stop(uc_);
    } else {
      writeRegister(UC_ARM_REG_PC, words[6] | 1);
    }
  }

  // A block's start while its hook runs (time charged for it runs the board), the store of the
  // gate call under way, else the engine's pc.
  std::uint32_t currentInstruction() {
    if (blockHookAt_) {
      return *blockHookAt_;
    }
    if (gateAddress_) {
      return gateStorePc();
    }
    return readRegister(UC_ARM_REG_PC) & ~1u;
  }

  void onBlock(std::uint32_t address, std::uint32_t size) {
    if (endRequested()) {
      uc_emu_stop(uc_);
      return;
    }
    if (debugger_->engaged() && debugger_->atBlock(address, depth_) != CoreDebugger::Block::Run) {
      return;
    }
    if (endRequested()) {  // asked for during a halt
      uc_emu_stop(uc_);
      return;
    }
    retired_.blockEnded(depth_);
    // Cleared once charged: a block entered again after a halt at its start pays it once.
    if (trace_.endsInConditionalBranch && address != trace_.block + trace_.size) {
      trace_.endsInConditionalBranch = false;
      charge(kPipelineRefillCycles);
    }
    trace_.endsInConditionalBranch = false;
    // A halt at a block's start shows the board with the branch that led here paid for, and
    // before the block's own cycles: wherever the halt comes from, the same board at one boundary.
    if (debugger_->engaged() && debugger_->beforeExceptions(address, size, depth_)) {
      return;
    }
    if (endRequested()) {
      uc_emu_stop(uc_);
      return;
    }
    if (const unsigned number = deliverableException(); number != 0) {
      if (const auto handler = enterException(number, address, false)) {
        writeRegister(UC_ARM_REG_PC, *handler | 1);
      }
      return;
    }
    const BlockFacts& facts = factsOf(address, size);
    if (debugger_->engaged() && !debugger_->beforeBlockRuns(address, size, depth_, facts.gateReturns)) {
      return;
    }
    if (endRequested()) {
      uc_emu_stop(uc_);
      return;
    }
    if (blockStarting) {
      blockStarting(address, size);
    }
    const BlockCost& cost = facts.cost;
    trace_ = {address, size, cost.endsInConditionalBranch};
    retired_.charge(depth_, address, size, cost.instructions);
    chargedInHook_ = true;
    charge(cost.cycles);
    // Charged, the clock is at the block's end: a destination it announced meanwhile is the
    // block's next boundary, its start having been before.
    if (!endRequested() && debugger_->aiming() && debugger_->afterCharge(address, size, depth_)) {
      return;
    }
    if (endRequested()) {
      // Stopped from its own hook, the block does not run: it retires when the run goes on.
      uc_emu_stop(uc_);
      retired_.abandonFrom(depth_, address);
    }
  }

  void onInterrupt(std::uint32_t number) {
    const std::uint32_t pc = readRegister(UC_ARM_REG_PC);
    const bool abortOrExit = number == kInterruptPrefetchAbort || number == kInterruptExceptionExit;
    if (abortOrExit && pc >= kExcReturnLowest) {
      returnFromException(pc | 1);
      return;
    }
    if (abortOrExit && inFlashOrRam(pc, 2)) {
      // The stale interrupt a run from the gate leaves behind; the engine skips code hooks after it.
      if (debugging()) {
        debugger_->codeHooksSilenced();
      }
      return;
    }
    switch (number) {
      case kInterruptSupervisorCall:
        recordFault("hard fault: SVC (supervisor calls are not used on this board)", pc - 2, std::nullopt);
        return;
      case kInterruptBreakpoint: recordFault("hard fault: BKPT", pc, std::nullopt); return;
      case kInterruptNoCoprocessor:
        recordFault("undefined instruction: a coprocessor or floating-point instruction (a Cortex-M3 has none)", pc,
                    std::nullopt);
        return;
      case kInterruptPrefetchAbort:
        recordFault(kGate.contains(pc) ? "hard fault: execution in the gate's window"
                                       : "hard fault: execution from a non-executable address",
                    pc, pc);
        return;
      default: recordFault(fmt::format("hard fault: processor exception {} of the engine", number), pc, std::nullopt);
    }
  }

  bool onInvalidAccess(uc_mem_type type, std::uint32_t address) {
    if (endRequested()) {
      return false;
    }
    switch (type) {
      case UC_MEM_FETCH_UNMAPPED:
      case UC_MEM_FETCH_PROT: recordFault("execution outside flash and RAM", address, address); break;
      case UC_MEM_WRITE_PROT:
        recordFault(kFlash.contains(address) ? "write to flash" : kOutsideMap, accessingInstruction(address, true),
                    address);
        break;
      case UC_MEM_WRITE_UNMAPPED: recordFault(kOutsideMap, accessingInstruction(address, true), address); break;
      default: recordFault(kOutsideMap, accessingInstruction(address, false), address);
    }
    return false;
  }

  void onGuardAccess(uc_mem_type type, std::uint32_t address) {
    if (!endRequested()) {
      recordFault("stack overflow into the guard", accessingInstruction(address, type == UC_MEM_WRITE), address);
    }
  }

  void onGateRead(std::uint32_t offset) {
    if (!endRequested()) {
      const std::uint32_t address = kGate.base + offset;
      recordFault("gate fault: a read of the gate, which is write-only", accessingInstruction(address, false), address);
    }
  }

  void onGateWrite(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (endRequested()) {
      return;  // the run is ending: the rest of the block makes no more calls
    }
    const std::uint32_t address = kGate.base + offset;
    const std::optional<std::uint32_t> outerGateAddress = gateAddress_;
    const unsigned outerGateCallDepth = gateCallDepth_;
    const std::optional<std::uint32_t> outerGateStore = gateStore_;
    gateAddress_ = address;
    gateCallDepth_ = depth_;
    gateStore_.reset();
    if (debugging()) {
      tellGateReturn();
    }
    const unsigned handlerRunsBefore = handlerRuns_;
    if (!gateWrite) {
      recordFault("gate fault: this board has no gate", gateStorePc(), address);
    } else {
      ++gateCalls_;
      try {
        gateWrite(offset, value, size);
      } catch (...) {
        recordHostError(std::current_exception());
      }
      --gateCalls_;
    }
    gateAddress_ = outerGateAddress;
    gateCallDepth_ = outerGateCallDepth;
    gateStore_ = outerGateStore;
    // Where the call returns to matters to the debugger only when a handler ran during it (most
    // calls run none): runException() found it then, before the call's results were written.
    if (debugging() && handlerRuns_ != handlerRunsBefore) {
      debugger_->afterGateCallThatRanAHandler(handlerReturnAddress_);
    }
  }

  // The store that made the gate call under way, found only when it is asked for (a handler's
  // return address, a fault's pc, the count): most calls never need it, and finding it costs a
  // decode of the block. Found once per call, while the block and the registers are the store's:
  // a handler run meanwhile leaves the block's trace behind.
  std::uint32_t gateStorePc() {
    if (!gateAddress_) {
      return trace_.block;
    }
    if (!gateStore_) {
      gateStore_ = accessingInstruction(*gateAddress_, true);
    }
    return *gateStore_;
  }

  // Aiming from a halt inside a block, whose gate stores the debugger was not told of before it ran.
  void tellGateStoresOfBlockUnderWay() {
    if (const auto block = retired_.underWay(depth_)) {
      for (const std::uint32_t at : factsOf(block->start, block->size).gateReturns) {
        debugger_->gateStoreReturnsTo(at);
      }
    }
  }

  // The debugger learns where each block's gate store returns to, once per block: finding the
  // store may take a decode, and a gate call is the commonest thing an image does.
  void tellGateReturn() {
    if (gateBlocksSeen_.insert(trace_.block | (std::uint64_t{trace_.size} << 32)).second) {
      const std::uint32_t store = gateStorePc();
      debugger_->gateStoreReturnsTo(store + instructionSizeAt(store));
    }
  }

  std::vector<RetiredInstructions::Instruction> instructionsOf(std::uint32_t start, std::uint32_t size) const {
    std::vector<std::uint8_t> code(size == 0 ? 4 : size);
    std::vector<RetiredInstructions::Instruction> instructions;
    if (uc_mem_read(uc_, start, code.data(), code.size()) == UC_ERR_OK) {
      forEachInstruction(code, start, [&](std::uint32_t at, const ThumbInstruction&, bool underIt) {
        instructions.push_back({at, underIt});
      });
    }
    return instructions;
  }

  // The hooks Unicorn calls; no exception may leave them.
  static void blockHook(uc_engine*, std::uint64_t address, std::uint32_t size, void* self) {
    auto* engine = static_cast<Engine*>(self);
    engine->blockHookAt_ = static_cast<std::uint32_t>(address);
    engine->chargedInHook_ = false;
    try {
      engine->onBlock(static_cast<std::uint32_t>(address), size);
    } catch (...) {
      engine->recordHostError(std::current_exception());
    }
    engine->blockHookAt_.reset();
    engine->chargedInHook_ = false;
  }

  static void interruptHook(uc_engine*, std::uint32_t number, void* self) {
    auto* engine = static_cast<Engine*>(self);
    try {
      engine->onInterrupt(number);
    } catch (...) {
      engine->recordHostError(std::current_exception());
    }
  }

  static bool invalidAccessHook(uc_engine*, uc_mem_type type, std::uint64_t address, int, std::int64_t, void* self) {
    auto* engine = static_cast<Engine*>(self);
    try {
      return engine->onInvalidAccess(type, static_cast<std::uint32_t>(address));
    } catch (...) {
      engine->recordHostError(std::current_exception());
      return false;
    }
  }

  static void guardHook(uc_engine*, uc_mem_type type, std::uint64_t address, int, std::int64_t, void* self) {
    auto* engine = static_cast<Engine*>(self);
    try {
      engine->onGuardAccess(type, static_cast<std::uint32_t>(address));
    } catch (...) {
      engine->recordHostError(std::current_exception());
    }
  }

  static std::uint64_t gateReadHook(uc_engine*, std::uint64_t offset, unsigned, void* self) {
    auto* engine = static_cast<Engine*>(self);
    try {
      engine->onGateRead(static_cast<std::uint32_t>(offset));
    } catch (...) {
      engine->recordHostError(std::current_exception());
    }
    return 0;
  }

  static void gateWriteHook(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* self) {
    auto* engine = static_cast<Engine*>(self);
    try {
      engine->onGateWrite(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value), size);
    } catch (...) {
      engine->recordHostError(std::current_exception());
    }
  }

  // Counts an emulation under way for as long as it lasts.
  struct Nesting {
    explicit Nesting(unsigned& depth) : depth_(++depth) {}
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    unsigned& depth_;
  };

  ElfImage image_;
  CoreOptions options_;
  uc_engine* uc_ = nullptr;
  std::unique_ptr<CoreDebugger> debugger_;
  unsigned depth_ = 0;  // emulations under way: a handler run from the gate is one inside another
  std::uint32_t stackTop_ = 0;
  std::uint32_t stackBottom_ = 0;
  std::uint32_t guard_ = 0;

  std::unordered_map<std::uint64_t, BlockFacts> blocks_;
  // The only load or store of a block (or its start where it has none), by block and direction.
  std::unordered_map<std::uint64_t, std::uint32_t> soleAccesses_;
  BlockTrace trace_;
  std::uint64_t totalCycles_ = 0;
  RetiredInstructions retired_{[this](std::uint32_t start, std::uint32_t size) { return instructionsOf(start, size); }};
  std::uint64_t faultRetired_ = 0;
  // Blocks whose gate store the debugger has been told of.
  std::unordered_set<std::uint64_t> gateBlocksSeen_;

  std::uint32_t resumeAt_ = 0;
  bool running_ = false;
  bool stopRequested_ = false;
  bool resumable_ = true;
  bool handlerReturned_ = false;
  std::optional<Fault> fault_;
  std::exception_ptr hostError_;

  std::uint64_t pending_ = 0;
  std::optional<ActiveException> active_;
  unsigned gateCalls_ = 0;
  unsigned handlerRuns_ = 0;  // from the gate, since the engine was opened
  // Where the last handler run from the gate returns to: after its gate call's store.
  std::uint32_t handlerReturnAddress_ = 0;
  // Where the gate call under way stored, for gateStorePc(), and at which emulation depth.
  std::optional<std::uint32_t> gateAddress_;
  unsigned gateCallDepth_ = 0;
  std::optional<std::uint32_t> gateStore_;
  // The block whose hook runs, if one does, and whether that hook has charged it yet.
  std::optional<std::uint32_t> blockHookAt_;
  bool chargedInHook_ = false;
};

EmulatedCortexM3::EmulatedCortexM3(ElfImage image, CoreOptions options)
    : engine_(std::make_unique<Engine>(std::move(image), options)) {}
EmulatedCortexM3::~EmulatedCortexM3() = default;

void EmulatedCortexM3::onGateWrite(GateWrite callback) { engine_->gateWrite = std::move(callback); }
void EmulatedCortexM3::onCycles(CyclesSpent callback) { engine_->cyclesSpent = std::move(callback); }
void EmulatedCortexM3::onWaitForInterrupt(WaitForInterrupt callback) {
  engine_->waitForInterrupt = std::move(callback);
}
void EmulatedCortexM3::onException(ExceptionChanged callback) { engine_->exceptionChanged = std::move(callback); }
void EmulatedCortexM3::onBlockStarting(BlockStarting callback) { engine_->blockStarting = std::move(callback); }
void EmulatedCortexM3::reset() { engine_->reset(); }
RunResult EmulatedCortexM3::run() { return engine_->run(); }
void EmulatedCortexM3::stop() { engine_->stop(); }
void EmulatedCortexM3::raiseGateFault(std::string_view message) { engine_->raiseGateFault(message); }
void EmulatedCortexM3::requestException(unsigned number) { engine_->requestException(number); }
void EmulatedCortexM3::cancelException(unsigned number) { engine_->cancelException(number); }
bool EmulatedCortexM3::exceptionPending(unsigned number) const { return engine_->exceptionPending(number); }
bool EmulatedCortexM3::runException(unsigned number) { return engine_->runException(number); }
bool EmulatedCortexM3::inException() const { return engine_->inException(); }
unsigned EmulatedCortexM3::activeException() const { return engine_->activeException(); }
bool EmulatedCortexM3::primask() const { return engine_->primask(); }
void EmulatedCortexM3::setPrimask(bool masked) { engine_->setPrimask(masked); }
std::uint32_t EmulatedCortexM3::readRegister(CoreRegister reg) const { return engine_->readCoreRegister(reg); }
void EmulatedCortexM3::writeRegister(CoreRegister reg, std::uint32_t value) { engine_->writeCoreRegister(reg, value); }
std::vector<std::uint8_t> EmulatedCortexM3::readDebugMemory(std::uint32_t address, std::size_t length) const {
  return engine_->readDebugMemory(address, length);
}
std::vector<std::uint8_t> EmulatedCortexM3::readMemory(std::uint32_t address, std::size_t length) const {
  return engine_->readMemory(address, length);
}
std::uint32_t EmulatedCortexM3::readWord(std::uint32_t address) const { return engine_->readWord(address); }
void EmulatedCortexM3::readInto(std::uint32_t address, std::span<std::uint8_t> out) const {
  engine_->readInto(address, out);
}
void EmulatedCortexM3::writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  engine_->writeMemory(address, bytes);
}
void EmulatedCortexM3::writeWord(std::uint32_t address, std::uint32_t value) {
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                             static_cast<std::uint8_t>(value >> 16),
                                             static_cast<std::uint8_t>(value >> 24)};
  engine_->writeMemory(address, bytes);
}
std::optional<std::string> EmulatedCortexM3::readText(std::uint32_t address, std::size_t maxLength) const {
  return engine_->readText(address, maxLength);
}
std::uint32_t EmulatedCortexM3::stackHighWaterMark() const { return engine_->stackHighWaterMark(); }
std::uint32_t EmulatedCortexM3::stackSize() const { return engine_->stackSize(); }
std::uint64_t EmulatedCortexM3::cycles() const { return engine_->cycles(); }
std::uint64_t EmulatedCortexM3::instructions() const { return engine_->instructions(); }
void EmulatedCortexM3::haltAtInstructionCount(std::uint64_t count) { engine_->haltAtInstructionCount(count); }
void EmulatedCortexM3::awaitDestination() { engine_->awaitDestination(); }
void EmulatedCortexM3::arrived() { engine_->arrived(); }
void EmulatedCortexM3::clearDestination() { engine_->clearDestination(); }
std::optional<std::uint64_t> EmulatedCortexM3::destination() const { return engine_->debugger().destination(); }
const ElfImage& EmulatedCortexM3::image() const { return engine_->image(); }

void EmulatedCortexM3::onHalt(HaltCallback callback) { engine_->debugger().onHalt(std::move(callback)); }
void EmulatedCortexM3::setHaltAtReset(bool halt) { engine_->debugger().setHaltAtReset(halt); }
void EmulatedCortexM3::onPoll(PollCallback callback, unsigned everyBlocks) {
  engine_->debugger().onPoll(std::move(callback), everyBlocks);
}
void EmulatedCortexM3::requestHalt() { engine_->debugger().requestHalt(); }
void EmulatedCortexM3::haltForFailure(std::string_view failure) { engine_->haltForFailure(failure); }
void EmulatedCortexM3::step() { engine_->debugger().step(); }
bool EmulatedCortexM3::halted() const { return engine_->debugger().halted(); }
void EmulatedCortexM3::addBreakpoint(std::uint32_t address, BreakpointKind kind) {
  engine_->debugger().addBreakpoint(address, kind);
}
bool EmulatedCortexM3::removeBreakpoint(std::uint32_t address, BreakpointKind kind) {
  return engine_->debugger().removeBreakpoint(address, kind);
}
void EmulatedCortexM3::addWatchpoint(WatchKind kind, std::uint32_t address, std::uint32_t length) {
  engine_->debugger().addWatchpoint(Watchpoint{kind, address, length});
}
bool EmulatedCortexM3::removeWatchpoint(WatchKind kind, std::uint32_t address, std::uint32_t length) {
  return engine_->debugger().removeWatchpoint(Watchpoint{kind, address, length});
}

}  // namespace tarvik::board::isa
