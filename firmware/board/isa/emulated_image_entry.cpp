// Loading an image for the emulated core, and running it on the board.
#include "emulated_image_entry.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "emulated_processor.h"
#include "fault_report.h"
#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

// The file again, for its debug information, read only when a fault needs it: a file that has
// gone meanwhile gives a report from the symbols alone.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The image's variables in the emulated RAM (or flash, for constants); before the first run
// they read as the ELF leaves them at reset.
class EmulatedImageEntry::CoreVariableMemory final : public VariableMemory {
 public:
  explicit CoreVariableMemory(const EmulatedImageEntry& entry) : entry_(entry) {}

  void read(const ImageVariable& variable, std::span<std::byte> bytes) const override {
    const auto address = static_cast<std::uint32_t>(variable.address);
    const auto held = entry_.core_->readMemory(address, bytes.size());
    std::transform(held.begin(), held.end(), bytes.begin(), [](std::uint8_t b) { return std::byte{b}; });
  }

 private:
  const EmulatedImageEntry& entry_;
};

EmulatedImageEntry::EmulatedImageEntry(const std::filesystem::path& elf)
    : elf_(elf),
      image_(ElfImage::load(elf)),
      // Every unit of the ELF is the image's: start-up, gate stubs and the image's own code.
      variables_(elf, [](const std::filesystem::path& /*source*/) { return true; }),
      // Made now, so that what the core refuses (an image without the linker script's stack
      // symbols) is refused with the file, before any run.
      core_(std::make_unique<EmulatedCortexM3>(image_)),
      memory_(std::make_unique<CoreVariableMemory>(*this)) {}

// The image's functions followed on the core, told to the board's observers; it hears the
// handlers' returns among them. Made for one run, on that run's core and board.
class EmulatedImageEntry::FunctionReports final : public BoardObserver {
 public:
  FunctionReports(const ElfImage& image, EmulatedCortexM3& core, VirtualBoard& board)
      : trace_(image, [&board](std::string_view function, bool entered) {
          board.observers.functionChanged(function, entered, board.now());
        }) {
    core.onBlockStarting([this, &core](std::uint32_t address, std::uint32_t size) {
      trace_.blockStarting(address, size, core.readRegister(CoreRegister::Lr), core.readRegister(CoreRegister::Sp));
    });
    board.observers.attach(this);
  }

  void interruptHandler(IrqLine /*line*/, bool running, Nanoseconds /*at*/) override {
    if (!running) {
      trace_.exceptionReturned();
    }
  }

 private:
  FunctionTrace trace_;
};

EmulatedImageEntry::~EmulatedImageEntry() = default;

const VariableMemory& EmulatedImageEntry::memory() const { return *memory_; }

void EmulatedImageEntry::prepare(VirtualBoard& board) {
  faultRegisters_.clear();
  // The first run takes the core made with the entry; each later one a fresh core.
  if (coreUsed_) {
    core_ = std::make_unique<EmulatedCortexM3>(image_);
  }
  coreUsed_ = true;
  board.replaceProcessor(std::make_unique<EmulatedProcessor>(board, *core_));
  if (traceFunctions_) {
    functionReports_ = std::make_unique<FunctionReports>(image_, *core_, board);
  }
  if (debugger_ != nullptr) {
    debugger_->attach(*core_, board);
  }
}

bool EmulatedImageEntry::traceFunctions() {
  traceFunctions_ = true;
  return true;
}

void EmulatedImageEntry::offerActions(ActOnBoard act) {
  if (debugger_ != nullptr) {
    debugger_->offerActions(std::move(act));
  }
}

void EmulatedImageEntry::stepFailed(std::string_view failure) {
  if (debugger_ != nullptr) {
    core_->haltForFailure(failure);
  }
}

void EmulatedImageEntry::run(VirtualBoard& board) {
  if (board.context().stopRequested()) {
    return;
  }
  RunResult result;
  try {
    result = core_->run();
  } catch (const RunEnded&) {
    return;
  }
  if (result.fault) {
    const ReadWord read = [this](std::uint32_t address) -> std::optional<std::uint32_t> {
      return inFlashOrRam(address, 4) ? std::optional(core_->readWord(address)) : std::nullopt;
    };
    const FaultReport report = reportFault(*result.fault, fileBytes(elf_), image_, read, TARVIK_SOURCE_TREE);
    faultRegisters_ = report.registers;
    throw std::runtime_error("the image faulted: " + report.summary);
  }
  if (!board.context().stopRequested()) {
    throw std::logic_error("the emulated core stopped with the run still going");
  }
}

void EmulatedImageEntry::reportEnd(std::ostream& err) {
  err << faultRegisters_;
  if (reportStackUsage_) {
    if (const auto use = stackUse()) {
      err << fmt::format("stack high-water mark: {} of {} bytes\n", use->highWaterMark, use->size);
    }
  }
}

std::optional<EmulatedImageEntry::StackUse> EmulatedImageEntry::stackUse() const {
  if (!coreUsed_) {
    return std::nullopt;
  }
  return StackUse{core_->stackHighWaterMark(), core_->stackSize()};
}

}  // namespace tarvik::board::isa
