// The fake target of the protocol's tests.
#include "fake_debug_target.h"

#include <algorithm>

namespace tarvik::board::gdb {

// Both regions are kMemorySize bytes and the vector constructor zero-fills them; flash is then
// filled below.
FakeDebugTarget::FakeDebugTarget() : flash(kMemorySize), ram(kMemorySize) {
  for (unsigned number = 0; number < kRegisterCount; ++number) {
    // The product is unsigned and wraps, so register 16 gets 0x111111110 cut to 32 bits,
    // 0x11111110.
    registers[number] = 0x11111111u * number;
  }
  for (std::size_t i = 0; i < flash.size(); ++i) {
    // With kFlashBase at 0 this stores each offset's low byte after the cast: flash[0x123] reads
    // 0x23.
    flash[i] = static_cast<std::uint8_t>(kFlashBase + i);
  }
}

std::optional<std::uint32_t> FakeDebugTarget::readRegister(unsigned number) {
  return number < registers.size() ? registers[number] : std::nullopt;
}

bool FakeDebugTarget::writeRegister(unsigned number, std::uint32_t value) {
  // The test is on the optional being empty, not on its value, so r0, which holds 0, still takes
  // writes.
  if (number >= registers.size() || !registers[number]) {
    return false;
  }
  registers[number] = value;
  return true;
}

std::uint8_t* FakeDebugTarget::bytesAt(std::uint32_t address, std::size_t length, bool forWriting) {
  const auto inside = [&](std::uint32_t base) {
    // length is checked first so that kMemorySize - length cannot wrap. For example, 0x200003FC
    // with length 4 fits, and with length 5 it does not.
    return address >= base && length <= kMemorySize && address - base <= kMemorySize - length;
  };
  // RAM is tried first and flash serves reads only, so any write outside RAM gets nullptr.
  if (inside(kRamBase)) {
    return ram.data() + (address - kRamBase);
  }
  if (!forWriting && inside(kFlashBase)) {
    return flash.data() + (address - kFlashBase);
  }
  return nullptr;
}

bool FakeDebugTarget::readMemory(std::uint32_t address, std::span<std::uint8_t> out) {
  // Counted before the range check, so refused reads count too.
  ++memoryReads;
  const std::uint8_t* bytes = bytesAt(address, out.size(), false);
  if (bytes == nullptr) {
    return false;
  }
  std::copy_n(bytes, out.size(), out.begin());
  return true;
}

bool FakeDebugTarget::writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  std::uint8_t* into = bytesAt(address, bytes.size(), true);
  if (into == nullptr) {
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), into);
  return true;
}

bool FakeDebugTarget::insertBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) {
  const bool watch = isWatchpoint(kind);
  const auto sameFamily = [&](const Breakpoint& b) { return isWatchpoint(b.kind) == watch; };
  // Breakpoints and watchpoints share one vector, and each family counts only its own kind against
  // its limit.
  const auto inUse = static_cast<std::size_t>(std::count_if(breakpoints.begin(), breakpoints.end(), sameFamily));
  if (inUse == (watch ? kMostWatchpoints : kMostBreakpoints)) {
    return false;
  }
  // A watchpoint must lie in RAM, because forWriting excludes flash. A breakpoint may take length
  // 2, 3 or 4 at any address. The same one inserted twice takes two slots.
  if (watch ? bytesAt(address, length, true) == nullptr : (length != 2 && length != 3 && length != 4)) {
    return false;
  }
  breakpoints.push_back({kind, address, length});
  return true;
}

bool FakeDebugTarget::removeBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) {
  // Needs kind, address and length all equal, and erases only the first match.
  const auto found = std::find(breakpoints.begin(), breakpoints.end(), Breakpoint{kind, address, length});
  if (found == breakpoints.end()) {
    return false;
  }
  breakpoints.erase(found);
  return true;
}

std::string FakeDebugTarget::monitor(std::string_view command) {
  // Every command is recorded and answered with monitorOutput, whatever it says.
  monitorCommands.emplace_back(command);
  return monitorOutput;
}

}  // namespace tarvik::board::gdb
