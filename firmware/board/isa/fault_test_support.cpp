// Running the test programs to their faults, and finding their marked lines.
#include "fault_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "memory_map.h"

namespace tarvik::board::isa::testing {
namespace {

// The value call_chain.c's firmware hands the board in the HandlerInGateCall scenario; the board's
// onValue callback compares against it.
constexpr std::uint32_t kGateCallWithHandler = 0x5A5A0001;
constexpr unsigned kLineZero = 16;
constexpr unsigned kLineOne = 17;

// The first line of the source for which `holds` is true, numbered from 1.
template <typename Predicate>
int findLine(const std::string& file, const std::string& what, Predicate holds) {
  // If the file does not open, getline fails at once and the search falls through to the failure
  // below.
  std::ifstream in(std::filesystem::path(TARVIK_ISA_TESTDATA) / file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (holds(line)) {
      return number;
    }
  }
  // ADD_FAILURE records the message in the test, and the throw then stops the caller, which has no
  // line number to use.
  ADD_FAILURE() << file << " has no line " << what;
  throw std::runtime_error(file + ": no line " + what);
}

// Every scenario but the interrupt one starts with PRIMASK set.
CoreOptions optionsFor(ChainScenario scenario) {
  // The interrupt is taken only with PRIMASK clear.
  return CoreOptions{.primaskAtReset = scenario != ChainScenario::InterruptWhileWaiting};
}

}  // namespace

int markedLine(const std::string& file, const std::string& marker) {
  const std::string comment = "/* @" + marker + " */";
  return findLine(file, "marked " + marker, [&](const std::string& line) { return line.find(comment) != line.npos; });
}

int lineHolding(const std::string& file, const std::string& text) {
  return findLine(file, "holding " + text, [&](const std::string& line) { return line.find(text) != line.npos; });
}

std::string testSource(const std::string& file) {
  // The path is made relative purely lexically, without touching the file system.
  return (std::filesystem::path(TARVIK_ISA_TESTDATA) / file).lexically_relative(TARVIK_SOURCE_DIR).string();
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  // The whole file is read in binary mode, byte for byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ReadWord memoryOf(const EmulatedCortexM3& core) {
  // Captures the core by reference, so the core must outlive the returned function. A word is read
  // only when all 4 of its bytes lie in flash or RAM; otherwise the result is nullopt.
  return [&core](std::uint32_t address) -> std::optional<std::uint32_t> {
    return inFlashOrRam(address, 4) ? std::optional(core.readWord(address)) : std::nullopt;
  };
}

CoreRegisters coreRegisters(const Fault& fault) {
  CoreRegisters registers{};
  // Takes the leading entries of Fault::registers, as many as CoreRegisters holds.
  std::copy_n(fault.registers.begin(), registers.size(), registers.begin());
  return registers;
}

FaultedRun::FaultedRun(ChainScenario scenario) : board_("call_chain", optionsFor(scenario)) {
  // The scenario is stored in the program's `scenario` variable before anything runs, so main
  // picks it up.
  board_.core.writeWord(board_.address("scenario"), static_cast<std::uint32_t>(scenario));
  if (scenario == ChainScenario::InterruptWhileWaiting) {
    const std::uint32_t counter = board_.address("compteur");
    board_.core.onCycles([this, counter](std::uint64_t) {
      if (!board_.core.inException() && !board_.core.exceptionPending(kLineZero) &&
          board_.core.readWord(counter) == 3) {
        board_.core.requestException(kLineZero);
      }
    });
  }
  if (scenario == ChainScenario::HandlerInGateCall) {
    board_.onValue = [this](std::uint32_t value) {
      if (value == kGateCallWithHandler) {
        board_.core.runException(kLineOne);
      }
    };
  }
  runToFault();
}

FaultedRun::FaultedRun(const std::string& program, std::uint32_t scenario) : board_(program) {
  board_.core.writeWord(board_.address("scenario"), scenario);
  runToFault();
}

// Reads the image file again on each call, from the name the image was loaded under.
std::vector<std::uint8_t> FaultedRun::elf() const { return fileBytes(board_.core.image().name()); }

void FaultedRun::runToFault() {
  const RunResult result = board_.run();
  // A run that ends without a fault fails the test and throws, so no FaultedRun exists without a
  // fault.
  if (!result.fault) {
    ADD_FAILURE() << board_.core.image().name() << " ran without a fault";
    throw std::runtime_error("no fault");
  }
  fault_ = *result.fault;
}

}  // namespace tarvik::board::isa::testing
