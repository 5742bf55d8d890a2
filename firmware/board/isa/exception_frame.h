// What the Cortex-M3 architecture fixes about taking and returning from an exception, shared by
// the core that stacks the frames and the report that unwinds through them.
#pragma once

#include <cstdint>

namespace tarvik::board::isa {

// The EXC_RETURN values in LR on exception entry: a branch to one of them returns from the
// exception. From the lowest up, every address is such a value, never code.
constexpr std::uint32_t kExcReturnLowest = 0xFFFFFFE0;
// To handler mode, on the main stack (an exception taken inside a handler).
constexpr std::uint32_t kExcReturnHandler = 0xFFFFFFF1;
// To thread mode, on the main stack: the only thread stack our board uses.
constexpr std::uint32_t kExcReturnThreadMainStack = 0xFFFFFFF9;
// Bit 9 of the stacked xPSR: the frame was aligned to 8 bytes with a word of padding above it.
constexpr std::uint32_t kFrameAlignedBit = 1u << 9;

}  // namespace tarvik::board::isa
