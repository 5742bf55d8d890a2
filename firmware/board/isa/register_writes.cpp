// Register names and the checks on a debugger's register writes.
#include "register_writes.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace tarvik::board::isa {
namespace {

constexpr std::uint32_t kFlags = 0xF8000000;  // N, Z, C, V, Q
constexpr std::uint32_t kWordAligned = ~3u;

std::invalid_argument refused(CoreRegister reg, std::uint32_t value, std::string_view allowed) {
  return std::invalid_argument(fmt::format("{} = {:#010x}: {}", registerName(reg), value, allowed));
}

}  // namespace

std::string_view registerName(CoreRegister reg) {
  static constexpr std::array<std::string_view, 24> kNames = {
      "r0",  "r1", "r2", "r3", "r4",   "r5",   "r6",      "r7",  "r8",  "r9",      "r10",       "r11",
      "r12", "sp", "lr", "pc", "xpsr", "ipsr", "primask", "msp", "psp", "basepri", "faultmask", "control"};
  return kNames[static_cast<std::size_t>(reg)];
}

std::uint32_t checkedRegisterWrite(CoreRegister reg, std::uint32_t current, std::uint32_t value) {
  switch (reg) {
    case CoreRegister::Sp:
    case CoreRegister::Msp:
    case CoreRegister::Psp: return value & kWordAligned;
    case CoreRegister::Xpsr:
      if ((value & ~kFlags) != (current & ~kFlags)) {
        throw refused(reg, value,
                      fmt::format("only the flags N Z C V Q may change; the exception number and the execution "
                                  "state stay {:#010x}",
                                  current & ~kFlags));
      }
      return value;
    case CoreRegister::Ipsr:
      if (value != current) {
        throw refused(reg, value, fmt::format("the exception number is the core's own ({})", current));
      }
      return value;
    case CoreRegister::Primask:
      if (value > 1) {
        throw refused(reg, value, "0 or 1");
      }
      return value;
    case CoreRegister::Basepri:
    case CoreRegister::Faultmask:
      if (value != 0) {
        throw refused(reg, value, "only 0: the board's interrupts are masked by primask alone");
      }
      return value;
    case CoreRegister::Control:
      if (value != 0) {
        throw refused(reg, value, "only 0: the images run privileged on the main stack");
      }
      return value;
    default: return value;
  }
}

}  // namespace tarvik::board::isa
