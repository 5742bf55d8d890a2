/*
 * Adapts the emulated core to the gdb server's target interface. Register numbers from the target
 * description map through a fixed table to core registers, and memory, breakpoint and watchpoint
 * calls go straight to the core. The core's out_of_range, invalid_argument and logic_error
 * refusals become false, or nullopt for a register read. gdb's break kinds are split into
 * watchpoints and the two breakpoint kinds. A per-address count of hardware insertions lets a stop
 * reply name the kind gdb used, and monitor commands go to the board console.
 */
#include "core_debug_target.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "target_description.h"

namespace tarvik::board::isa {
namespace {

// The target description's registers, in its order.
constexpr std::array<CoreRegister, gdb::kRegisterCount> kCoreRegisters{
    CoreRegister::R0,      CoreRegister::R1,        CoreRegister::R2,      CoreRegister::R3,  CoreRegister::R4,
    CoreRegister::R5,      CoreRegister::R6,        CoreRegister::R7,      CoreRegister::R8,  CoreRegister::R9,
    CoreRegister::R10,     CoreRegister::R11,       CoreRegister::R12,     CoreRegister::Sp,  CoreRegister::Lr,
    CoreRegister::Pc,      CoreRegister::Xpsr,      CoreRegister::Msp,     CoreRegister::Psp, CoreRegister::Primask,
    CoreRegister::Basepri, CoreRegister::Faultmask, CoreRegister::Control,
};

// Only the three watch kinds map to a WatchKind; Software and Hardware give nullopt, which tells
// insertBreakpoint and removeBreakpoint to take the breakpoint path instead.
std::optional<WatchKind> watchKind(gdb::BreakKind kind) {
  switch (kind) {
    case gdb::BreakKind::WriteWatch: return WatchKind::Write;
    case gdb::BreakKind::ReadWatch: return WatchKind::Read;
    case gdb::BreakKind::AccessWatch: return WatchKind::Access;
    case gdb::BreakKind::Software:
    case gdb::BreakKind::Hardware: break;
  }
  return std::nullopt;
}

// Any kind but Hardware becomes Software; it is reached only after watchKind has returned nullopt.
BreakpointKind breakpointKind(gdb::BreakKind kind) {
  return kind == gdb::BreakKind::Hardware ? BreakpointKind::Hardware : BreakpointKind::Software;
}

}  // namespace

// The number indexes kCoreRegisters directly; one at or past its end gives nullopt instead of
// reading some other register.
std::optional<std::uint32_t> CoreDebugTarget::readRegister(unsigned number) {
  if (number >= kCoreRegisters.size()) {
    return std::nullopt;
  }
  return core_.readRegister(kCoreRegisters[number]);
}

// An out-of-range number is refused before the core is touched.
bool CoreDebugTarget::writeRegister(unsigned number, std::uint32_t value) {
  if (number >= kCoreRegisters.size()) {
    return false;
  }
  // Refused: a value the core keeps for itself (invalid_argument), or the pc where it cannot be
  // moved (logic_error, of which invalid_argument is one). gdb only hears that it was.
  try {
    core_.writeRegister(kCoreRegisters[number], value);
  } catch (const std::logic_error&) {
    return false;
  }
  return true;
}

// A range the core rejects throws out_of_range before the copy, so `out` is left as it was and gdb
// hears false.
bool CoreDebugTarget::readMemory(std::uint32_t address, std::span<std::uint8_t> out) {
  try {
    const std::vector<std::uint8_t> bytes = core_.readDebugMemory(address, out.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
  } catch (const std::out_of_range&) {
    return false;
  }
  return true;
}

bool CoreDebugTarget::writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  try {
    core_.writeMemory(address, bytes);
  } catch (const std::out_of_range&) {
    return false;
  }
  return true;
}

// Watch kinds pass gdb's length on to the core, while breakpoints ignore it. Either refusal
// returns false before hardware_ is touched, so only breakpoints the core accepted are counted.
bool CoreDebugTarget::insertBreakpoint(gdb::BreakKind kind, std::uint32_t address, unsigned length) {
  try {
    if (const auto watch = watchKind(kind)) {
      core_.addWatchpoint(*watch, address, length);
      return true;
    }
    core_.addBreakpoint(address, breakpointKind(kind));
  } catch (const std::out_of_range&) {
    return false;
  } catch (const std::invalid_argument&) {
    return false;
  }
  // Counted per insertion, e.g. a hardware breakpoint at 0x100 set twice leaves hardware_[0x100]
  // at 2.
  if (kind == gdb::BreakKind::Hardware) {
    ++hardware_[address];
  }
  return true;
}

// A watchpoint's removal reports whatever the core says.
bool CoreDebugTarget::removeBreakpoint(gdb::BreakKind kind, std::uint32_t address, unsigned length) {
  if (const auto watch = watchKind(kind)) {
    return core_.removeWatchpoint(*watch, address, length);
  }
  // The hardware count drops only when the core really removed one; e.g. set twice and removed
  // once leaves 1, and the address is still reported as Hardware.
  if (!core_.removeBreakpoint(address, breakpointKind(kind))) {
    return false;
  }
  if (kind == gdb::BreakKind::Hardware) {
    if (const auto found = hardware_.find(address); found != hardware_.end() && --found->second == 0) {
      // At zero the entry goes, so breakpointKindAt falls back to Software for that address.
      hardware_.erase(found);
    }
  }
  return true;
}

std::string CoreDebugTarget::monitor(std::string_view command) { return monitor_.run(command); }

// Any address not in hardware_ answers Software, including one with no breakpoint at all.
gdb::BreakKind CoreDebugTarget::breakpointKindAt(std::uint32_t address) const {
  return hardware_.contains(address) ? gdb::BreakKind::Hardware : gdb::BreakKind::Software;
}

}  // namespace tarvik::board::isa
