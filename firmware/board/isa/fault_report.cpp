// Composing the fault's report from the source locations of the frames of its call chain.
#include "fault_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "elf_dwarf.h"
#include "source_location.h"

namespace tarvik::board::isa {
namespace {

constexpr std::array<const char*, 17> kRegisterNames = {"r0", "r1",  "r2",  "r3",  "r4", "r5", "r6", "r7",  "r8",
                                                        "r9", "r10", "r11", "r12", "sp", "lr", "pc", "xpsr"};
constexpr std::size_t kRegistersPerLine = 4;

std::string hex(std::uint32_t value) { return fmt::format("{:#010x}", value); }

// One frame: how it was reached, its function and line, and the functions that code was
// inlined into.
std::string describeFrame(const CallFrame& frame, const std::vector<SourceLocation>& locations) {
  std::string where = describeLocation(locations.front());
  switch (frame.kind) {
    case CallFrame::Kind::Innermost: where = where.empty() ? "in no function of the image" : "in " + where; break;
    case CallFrame::Kind::Caller: where = "called from " + (where.empty() ? hex(frame.pc) : where); break;
    case CallFrame::Kind::Interrupted: where = "interrupting " + (where.empty() ? hex(frame.pc) : where); break;
  }
  for (std::size_t i = 1; i < locations.size(); ++i) {
    if (const std::string outer = describeLocation(locations[i]); !outer.empty()) {
      where += ", inlined into " + outer;
    }
  }
  return where;
}

}  // namespace

FaultReport reportFault(const Fault& fault, std::span<const std::uint8_t> elf, const ElfImage& image,
                        const ReadWord& read, const std::filesystem::path& sourceTree) {
  const ElfDwarf debug(elf);
  const SourceLocator locator(debug, image, sourceTree);
  CoreRegisters core{};
  std::copy_n(fault.registers.begin(), core.size(), core.begin());
  core[static_cast<std::size_t>(CoreRegister::Pc)] = fault.pc;
  const CallChain chain = unwindCallChain(debug, image, core, read);

  std::string summary = fault.kind;
  if (fault.address) {
    summary += " at " + hex(*fault.address);
  }
  // A recursion shows each of its lines once, with how many frames repeat it.
  std::string previous;
  unsigned repeats = 0;
  const auto flush = [&] {
    if (repeats > 1) {
      summary += fmt::format(" ({} times)", repeats);
    }
  };
  for (const CallFrame& frame : chain.frames) {
    std::string described = describeFrame(frame, locator.locate(frame.sourceAddress()));
    if (described == previous) {
      ++repeats;
      continue;
    }
    flush();
    summary += ", " + described;
    previous = std::move(described);
    repeats = 1;
  }
  flush();
  if (chain.cut) {
    summary += ", and more callers";
  }
  return FaultReport{std::move(summary), formatRegisters(fault.registers)};
}

std::string formatRegisters(const std::array<std::uint32_t, 17>& registers) {
  std::string text;
  for (std::size_t i = 0; i < registers.size(); ++i) {
    // xpsr joins pc's line rather than standing alone on a fifth.
    if (i > 0 && i % kRegistersPerLine == 0 && i + 1 < registers.size()) {
      text += '\n';
    }
    text += fmt::format("  {:<4} {}", kRegisterNames[i], hex(registers[i]));
  }
  return text + '\n';
}

}  // namespace tarvik::board::isa
