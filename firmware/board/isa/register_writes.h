// The core's registers as a debugger names them, and what a debugger's write may change: the
// core keeps its exception state and its one stack to itself, so a write that would change them
// is refused rather than leave the core believing something the registers contradict.
#pragma once

#include <cstdint>
#include <string_view>

#include "emulated_cortex_m3.h"

namespace tarvik::board::isa {

[[nodiscard]] std::string_view registerName(CoreRegister reg);

// The value to store when a debugger writes `value` into `reg`, which holds `current`.
// Stack pointers drop bits 1 and 0, as the processor does. Throws std::invalid_argument naming
// the register and what may be written when the write would change:
// - in xpsr, anything but the flags N Z C V Q (the exception number and the execution state are
//   the core's own), and ipsr at all;
// - primask to anything but 0 or 1;
// - basepri, faultmask or control from 0: the board's interrupts are masked by PRIMASK alone and
//   the images run privileged on the main stack, which is all the core models.
[[nodiscard]] std::uint32_t checkedRegisterWrite(CoreRegister reg, std::uint32_t current, std::uint32_t value);

}  // namespace tarvik::board::isa
