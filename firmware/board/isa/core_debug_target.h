// The emulated core as the gdb server sees it: registers by the target description's numbers,
// memory as a debugger may read and write it, breakpoints and watchpoints, and the board's
// monitor commands. Used only while the core is halted, from its halt callback.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "debug_target.h"
#include "emulated_cortex_m3.h"
#include "runner/board_console.h"

namespace tarvik::board::isa {

class CoreDebugTarget final : public gdb::DebugTarget {
 public:
  CoreDebugTarget(EmulatedCortexM3& core, const runner::BoardConsole& monitor) : core_(core), monitor_(monitor) {}

  std::optional<std::uint32_t> readRegister(unsigned number) override;
  bool writeRegister(unsigned number, std::uint32_t value) override;
  bool readMemory(std::uint32_t address, std::span<std::uint8_t> out) override;
  bool writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  bool insertBreakpoint(gdb::BreakKind kind, std::uint32_t address, unsigned length) override;
  bool removeBreakpoint(gdb::BreakKind kind, std::uint32_t address, unsigned length) override;
  std::string monitor(std::string_view command) override;

  // The kind gdb set the breakpoint at `address` as, for its stop reply: the core halts the
  // same way for both.
  [[nodiscard]] gdb::BreakKind breakpointKindAt(std::uint32_t address) const;

 private:
  EmulatedCortexM3& core_;
  const runner::BoardConsole& monitor_;
  // Hardware breakpoints by address, with how many times each was set.
  std::map<std::uint32_t, unsigned> hardware_;
};

}  // namespace tarvik::board::isa
