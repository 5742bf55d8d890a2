// Decoding of Thumb and Thumb-2 instructions as far as time and faults need it: an instruction's
// size, its timing class, whether it branches, and for loads and stores the shape of the access
// (base register, offset, bytes), so that a faulting access can be traced back to its instruction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::board::isa {

// What an instruction costs depends on its class (see cycle_table.h).
enum class Timing : std::uint8_t {
  DataProcessing,          // moves, arithmetic, logic, shifts, bit fields, extends, MUL
  MultiplyAccumulate,      // MLA, MLS
  LongMultiply,            // SMULL, UMULL
  LongMultiplyAccumulate,  // SMLAL, UMLAL
  Divide,                  // SDIV, UDIV
  Load,                    // one register from memory (LDR, LDRB, LDRH, LDRSB, LDRSH, LDREX*, STREX*)
  StoreImmediate,          // STR, STRB, STRH with an immediate offset
  StoreRegister,           // STR, STRB, STRH with a register offset
  LoadDual,                // LDRD
  StoreDual,               // STRD
  LoadMultiple,            // LDM, POP
  StoreMultiple,           // STM, PUSH
  TableBranch,             // TBB, TBH
  Branch,                  // B, BL, BX, BLX, and moves or adds into the PC
  Barrier,                 // DMB, DSB
  InstructionBarrier,      // ISB
  StatusRegister,          // MRS, MSR, CPS
  IfThen,                  // IT
  Hint,                    // NOP, YIELD, WFE, SEV, preload hints
  WaitForInterrupt,        // WFI
  Trap,                    // UDF, SVC, BKPT, coprocessor and other instructions the Cortex-M3 lacks
};

// The memory an instruction reads or writes, in terms of the registers before it executes.
struct MemoryAccess {
  bool store = false;
  std::uint8_t base = 0;            // 15: PC-relative, from the word-aligned address of the instruction + 4
  std::int32_t offset = 0;          // immediate offset, signed
  std::int8_t offsetRegister = -1;  // or a register offset, shifted left by `shift`
  std::uint8_t shift = 0;
  bool indexed = true;           // false: post-indexed, the base alone is the address
  bool decrementBefore = false;  // STMDB, LDMDB, PUSH: the lowest address is base - bytes * transfers
  std::uint8_t bytes = 4;        // per transfer
  std::uint8_t transfers = 1;    // 2 for LDRD and STRD, the register count for LDM and STM

  [[nodiscard]] std::uint32_t length() const { return std::uint32_t{bytes} * transfers; }
  // The lowest address the access touches, given the registers (R0..R15, R15 unused) and the
  // address of the instruction.
  [[nodiscard]] std::uint32_t lowestAddress(const std::array<std::uint32_t, 16>& registers,
                                            std::uint32_t instructionAddress) const;
};

struct ThumbInstruction {
  std::uint8_t size = 2;  // bytes: 2 or 4
  Timing timing = Timing::DataProcessing;
  std::uint8_t registerCount = 0;  // registers transferred by LDM, STM, PUSH, POP
  bool writesPc = false;           // the instruction branches (when its condition holds)
  bool conditional = false;        // B<cond>, CBZ, CBNZ; conditions from IT are not seen here
  std::uint8_t itCount = 0;        // for IT: how many instructions it makes conditional
  std::optional<MemoryAccess> access;
};

// Whether the halfword starts a 32-bit instruction.
[[nodiscard]] constexpr bool isThumb32(std::uint16_t first) {
  return (first & 0xE000) == 0xE000 && (first & 0x1800) != 0;
}

// Decodes the instruction whose first halfword is `first`; `second` is used only by 32-bit ones.
[[nodiscard]] ThumbInstruction decodeThumb(std::uint16_t first, std::uint16_t second);

// Walks the instructions of a block of code that starts at `address`, calling
// visit(instructionAddress, instruction, conditionalByIt) for each one that lies wholly inside it.
template <typename Visit>
void forEachInstruction(std::span<const std::uint8_t> code, std::uint32_t address, Visit&& visit) {
  unsigned itRemaining = 0;
  std::size_t at = 0;
  while (at + 2 <= code.size()) {
    const auto first = static_cast<std::uint16_t>(code[at] | (code[at + 1] << 8));
    std::uint16_t second = 0;
    if (isThumb32(first)) {
      if (at + 4 > code.size()) {
        return;
      }
      second = static_cast<std::uint16_t>(code[at + 2] | (code[at + 3] << 8));
    }
    const ThumbInstruction instruction = decodeThumb(first, second);
    const bool underIt = itRemaining > 0;
    visit(static_cast<std::uint32_t>(address + at), instruction, underIt);
    itRemaining = instruction.timing == Timing::IfThen ? instruction.itCount : (underIt ? itRemaining - 1 : 0);
    at += instruction.size;
  }
}

// The instruction of a block that made a faulting access: the first load or store (as `store`
// says) whose access, computed from the registers at the fault, covers `faultAddress`; failing
// that, the only load or store of that direction in the block. Registers are those before the
// faulting instruction, so an earlier instruction of the block may be matched wrongly when it
// used a base register changed since; the result is for messages only.
[[nodiscard]] std::optional<std::uint32_t> locateAccess(std::span<const std::uint8_t> code, std::uint32_t address,
                                                        const std::array<std::uint32_t, 16>& registers,
                                                        std::uint32_t faultAddress, bool store);

}  // namespace tarvik::board::isa
