// A small target for the protocol's tests and its fuzz target: the 23 registers of the target
// description, 1 KiB of flash at 0 that only reads, 1 KiB of RAM at 0x20000000, room for four
// breakpoints and two watchpoints (watching RAM only), and a monitor that keeps its commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debug_target.h"
#include "target_description.h"

namespace tarvik::board::gdb {

class FakeDebugTarget : public DebugTarget {
 public:
  static constexpr std::uint32_t kFlashBase = 0x00000000;
  static constexpr std::uint32_t kRamBase = 0x20000000;
  static constexpr std::uint32_t kMemorySize = 0x400;  // of each
  static constexpr std::size_t kMostBreakpoints = 4;
  static constexpr std::size_t kMostWatchpoints = 2;

  struct Breakpoint {
    BreakKind kind;
    std::uint32_t address;
    unsigned length;
    bool operator==(const Breakpoint&) const = default;
  };

  // Register n holds 0x11111111 * n (r0 is 0); flash holds its address's low byte at each address,
  // RAM zeros.
  FakeDebugTarget();

  std::optional<std::uint32_t> readRegister(unsigned number) override;
  bool writeRegister(unsigned number, std::uint32_t value) override;
  bool readMemory(std::uint32_t address, std::span<std::uint8_t> out) override;
  bool writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  bool insertBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) override;
  bool removeBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) override;
  std::string monitor(std::string_view command) override;

  // A register without a value (nothing) reads as unavailable and takes no writes.
  std::array<std::optional<std::uint32_t>, kRegisterCount> registers;
  std::vector<std::uint8_t> flash;
  std::vector<std::uint8_t> ram;
  std::vector<Breakpoint> breakpoints;  // and watchpoints, in the order inserted
  std::vector<std::string> monitorCommands;
  std::string monitorOutput = "done\n";
  unsigned memoryReads = 0;

 private:
  // The bytes behind [address, address + length), if one region holds all of them.
  std::uint8_t* bytesAt(std::uint32_t address, std::size_t length, bool forWriting);
};

}  // namespace tarvik::board::gdb
