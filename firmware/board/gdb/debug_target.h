// What the debugger server needs of the thing it debugs. The emulated core implements it; the
// protocol side knows nothing else of it, so that it can be tested against a small fake.
//
// Registers are numbered as the target description numbers them (target_description.h). Every
// call happens while the target is halted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::board::gdb {

// The five kinds of Z packet, in their order: Z0 is a software breakpoint, Z4 an access watchpoint.
enum class BreakKind { Software, Hardware, WriteWatch, ReadWatch, AccessWatch };

[[nodiscard]] constexpr bool isWatchpoint(BreakKind kind) {
  return kind == BreakKind::WriteWatch || kind == BreakKind::ReadWatch || kind == BreakKind::AccessWatch;
}

class DebugTarget {
 public:
  virtual ~DebugTarget() = default;

  // Nothing: no such register.
  virtual std::optional<std::uint32_t> readRegister(unsigned number) = 0;
  // False: no such register, or it cannot take the value.
  virtual bool writeRegister(unsigned number, std::uint32_t value) = 0;

  // False when any byte of the range cannot be read (nothing is mapped there); `out` is then
  // left in any state.
  virtual bool readMemory(std::uint32_t address, std::span<std::uint8_t> out) = 0;
  // False when any byte of the range cannot be written (not RAM); nothing is written then.
  virtual bool writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;

  // `length` is gdb's kind for a breakpoint (2 for a 16-bit Thumb instruction, 3 for a 32-bit
  // one, 4 for ARM) and the watched range's size in bytes for a watchpoint. False: refused (no
  // room, or not an address the kind can watch), or for removal, no such one.
  virtual bool insertBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) = 0;
  virtual bool removeBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) = 0;

  // A `monitor` command; returns the text to show on gdb's console.
  virtual std::string monitor(std::string_view command) = 0;
};

}  // namespace tarvik::board::gdb
