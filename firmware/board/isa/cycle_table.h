// What each instruction costs in processor cycles, approximated by instruction class from the
// Cortex-M3 instruction timings (zero wait states), and the cost of a block of code.
//
//   class                                   cycles   the processor's own figure
//   data processing, MOV/MOVW/MOVT, shifts,    1      1
//     extends, bit fields, MUL, ADR, IT,
//     NOP and hints, MRS/MSR/CPS, DMB/DSB
//   MLA, MLS                                   2      2
//   SMULL, UMULL                               4      3 to 5 (ends early on small operands)
//   SMLAL, UMLAL                               5      4 to 7
//   SDIV, UDIV                                 7      2 to 12 (ends early on small quotients)
//   load of one register (LDR, LDRB, LDRH,     2      2, and 1 when it follows another load of
//     LDRSB, LDRSH, LDREX, STREX)                     one register, whose data phase it overlaps
//   store of one register, immediate offset    1      1: the data goes out while the next
//                                                     instruction executes
//   store of one register, register offset     2      2, and 1 after a load of one register
//   LDRD, STRD                                 3      1 + N with N = 2, never pipelined
//   LDM, STM, PUSH, POP                      1 + N    1 + N, N the registers transferred
//   ISB                                      1 + P    1 + P
//   TBB, TBH                                 2 + P    2 + P
//   branch taken (B, BL, BX, BLX, MOV/ADD    1 + P    1 + P
//     to PC, POP/LDM with PC: + P,
//     LDR to PC: 2 + P)
//   conditional branch not taken, CBZ/CBNZ     1      1
//     not taken, branch under IT not taken
//   exception entry (stacking, vector fetch)  12      12
//   exception return (unstacking)             10      10
//
// P, the pipeline refill after a taken branch, is 1 to 3 on the processor: 1 when it fetched the
// target early, 3 when the target is a 32-bit instruction that straddles a word. It is taken as
// 2: the fetch and the decode stages ahead of execution are refilled, the common case of a
// word-aligned or 16-bit target.
//
// Where the approximation is off, and by how much:
// - Time is charged a block at a time, when the block starts; a branch at the end of a block is
//   counted as not taken and its refill P added when the next block is not the one that follows
//   it in memory, so taken and not-taken branches are both exact to the table.
// - Multiplies and divides use one figure per class: a long multiply is off by up to 1 cycle, a
//   long multiply-accumulate by up to 3 (4 for 7), a divide by up to 5.
// - Loads and stores whose address depends on the result of the instruction just before stall
//   the processor one more cycle; LDR from a PC-relative literal may lose one cycle to the
//   instruction fetch; LDR to PC and TBB/TBH may take one more refill cycle. None is counted.
// - Pipelining of loads and stores is counted inside a block only, not across a block boundary.
// - Instructions that fail their condition inside an IT block are charged as if they executed;
//   an IT instruction folded into the one before it is charged its cycle anyway.
// - No wait states: flash and RAM answer in one cycle, and the interrupt latency is always 12.
// - A block that the translator cut in the middle of an IT block loses the IT conditions for the
//   rest of it: a branch there is counted as always taken.
#pragma once

#include <cstdint>
#include <span>

#include "thumb_decoder.h"

namespace tarvik::board::isa {

inline constexpr unsigned kPipelineRefillCycles = 2;
inline constexpr unsigned kExceptionEntryCycles = 12;
inline constexpr unsigned kExceptionReturnCycles = 10;

// The cycles of one instruction, not counting the refill of a branch it takes;
// `afterLoad` says the instruction before it in the block loaded one register.
[[nodiscard]] unsigned instructionCycles(const ThumbInstruction& instruction, bool afterLoad);

struct BlockCost {
  std::uint32_t cycles = 0;  // with every conditional branch not taken
  std::uint32_t instructions = 0;
  bool endsInConditionalBranch = false;  // add kPipelineRefillCycles when it is taken
  bool endsInWaitForInterrupt = false;
};

// The cost of the block of code that starts at `address`.
[[nodiscard]] BlockCost blockCost(std::span<const std::uint8_t> code, std::uint32_t address);

}  // namespace tarvik::board::isa
