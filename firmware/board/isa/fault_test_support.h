// For the tests of fault reports: the lines of the test programs' sources that carry a marker
// comment, the programs run to a fault, and the emulated memory as the reports read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "call_chain.h"
#include "emulated_cortex_m3.h"
#include "isa_test_support.h"

namespace tarvik::board::isa::testing {

// The line of testdata/`file` that holds the comment `/* @marker */`; fails the test if none.
int markedLine(const std::string& file, const std::string& marker);
// The first line of testdata/`file` that holds `text`; fails the test if none.
int lineHolding(const std::string& file, const std::string& text);
// A test program's source file as a report names it: relative to the source tree.
std::string testSource(const std::string& file);

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path);

// Flash and RAM words of the core; nothing elsewhere.
ReadWord memoryOf(const EmulatedCortexM3& core);

// The registers r0-r15 a fault left.
CoreRegisters coreRegisters(const Fault& fault);

// The scenarios of testdata/call_chain.c.
enum class ChainScenario : std::uint32_t {
  NestedCalls = 0,
  InterruptWhileWaiting = 1,  // interrupt line 0 is requested once main waits in attend()
  HandlerInGateCall = 2,      // the gate's callback runs line 1's handler from the gate call
  InlinedCode = 3,
};

// A test program run to its fault: call_chain with one of its scenarios, or faults with the
// number of one of its own.
class FaultedRun {
 public:
  explicit FaultedRun(ChainScenario scenario);
  FaultedRun(const std::string& program, std::uint32_t scenario);

  [[nodiscard]] const Fault& fault() const { return fault_; }
  [[nodiscard]] const EmulatedCortexM3& core() const { return board_.core; }
  [[nodiscard]] const ElfImage& image() const { return board_.core.image(); }
  [[nodiscard]] std::vector<std::uint8_t> elf() const;

 private:
  void runToFault();

  TestBoard board_;
  Fault fault_;
};

}  // namespace tarvik::board::isa::testing
