// The Thumb and Thumb-2 encodings of the ARMv7-M instruction set, grouped the way the processor's
// timing groups them. Encodings a Cortex-M3 does not have decode as traps.
#include "thumb_decoder.h"

#include <bit>

namespace tarvik::board::isa {
namespace {

constexpr unsigned bits(unsigned value, unsigned high, unsigned low) {
  return (value >> low) & ((1u << (high - low + 1)) - 1);
}
constexpr bool bit(unsigned value, unsigned n) { return ((value >> n) & 1u) != 0; }

ThumbInstruction dataProcessing(std::uint8_t size) {
  ThumbInstruction instruction;
  instruction.size = size;
  return instruction;
}

ThumbInstruction withTiming(std::uint8_t size, Timing timing) {
  ThumbInstruction instruction;
  instruction.size = size;
  instruction.timing = timing;
  return instruction;
}

ThumbInstruction branch(std::uint8_t size, bool conditional) {
  ThumbInstruction instruction = withTiming(size, Timing::Branch);
  instruction.writesPc = true;
  instruction.conditional = conditional;
  return instruction;
}

ThumbInstruction singleAccess(std::uint8_t size, bool store, bool registerOffset, MemoryAccess access) {
  ThumbInstruction instruction =
      withTiming(size, store ? (registerOffset ? Timing::StoreRegister : Timing::StoreImmediate) : Timing::Load);
  access.store = store;
  instruction.access = access;
  return instruction;
}

ThumbInstruction multiple(std::uint8_t size, bool store, unsigned base, unsigned registerList, bool decrementBefore) {
  ThumbInstruction instruction = withTiming(size, store ? Timing::StoreMultiple : Timing::LoadMultiple);
  const auto count = static_cast<std::uint8_t>(std::popcount(registerList));
  instruction.registerCount = count;
  instruction.writesPc = !store && bit(registerList, 15);
  MemoryAccess access;
  access.store = store;
  access.base = static_cast<std::uint8_t>(base);
  access.decrementBefore = decrementBefore;
  access.indexed = false;
  access.transfers = count;
  instruction.access = access;
  return instruction;
}

MemoryAccess immediateAccess(unsigned base, std::int32_t offset, std::uint8_t bytes) {
  MemoryAccess access;
  access.base = static_cast<std::uint8_t>(base);
  access.offset = offset;
  access.bytes = bytes;
  return access;
}

MemoryAccess registerAccess(unsigned base, unsigned offsetRegister, unsigned shift, std::uint8_t bytes) {
  MemoryAccess access;
  access.base = static_cast<std::uint8_t>(base);
  access.offsetRegister = static_cast<std::int8_t>(offsetRegister);
  access.shift = static_cast<std::uint8_t>(shift);
  access.bytes = bytes;
  return access;
}

// 1011 xxxx xxxx xxxx: stack adjustments, extends, CBZ, PUSH, POP, IT and hints.
ThumbInstruction decodeMiscellaneous16(unsigned hw) {
  const unsigned op = bits(hw, 11, 5);
  if (bit(hw, 8) && !bit(hw, 10)) {
    return branch(2, true);  // CBZ, CBNZ
  }
  if ((op & 0b1110000) == 0b0100000) {
    return multiple(2, true, 13, bits(hw, 7, 0) | (bit(hw, 8) ? 1u << 14 : 0u), true);  // PUSH
  }
  if ((op & 0b1110000) == 0b1100000) {
    return multiple(2, false, 13, bits(hw, 7, 0) | (bit(hw, 8) ? 1u << 15 : 0u), false);  // POP
  }
  if (op == 0b0110011) {
    return withTiming(2, Timing::StatusRegister);  // CPS
  }
  if ((op & 0b1111000) == 0b1110000) {
    return withTiming(2, Timing::Trap);  // BKPT
  }
  if ((op & 0b1111000) == 0b1111000) {
    if (bits(hw, 3, 0) != 0) {
      ThumbInstruction it = withTiming(2, Timing::IfThen);
      it.itCount = static_cast<std::uint8_t>(4 - std::countr_zero(bits(hw, 3, 0)));
      return it;
    }
    return withTiming(2, bits(hw, 7, 4) == 3 ? Timing::WaitForInterrupt : Timing::Hint);
  }
  const bool known = (op & 0b1111000) == 0 ||          // ADD SP, SUB SP
                     (op & 0b1111000) == 0b0010000 ||  // SXTH, SXTB, UXTH, UXTB
                     (op & 0b1111110) == 0b1010000 || (op & 0b1111110) == 0b1010010 ||
                     (op & 0b1111110) == 0b1010110;  // REV, REV16, REVSH
  return known ? dataProcessing(2) : withTiming(2, Timing::Trap);
}

ThumbInstruction decode16(unsigned hw) {
  switch (bits(hw, 15, 12)) {
    case 0b0000:
    case 0b0001:
    case 0b0010:
    case 0b0011: return dataProcessing(2);  // shifts, ADD, SUB, MOV, CMP
    case 0b0100:
      if (bits(hw, 11, 10) == 0b00) {
        return dataProcessing(2);  // AND ... MVN, MUL included
      }
      if (bits(hw, 11, 10) == 0b01) {
        const unsigned op = bits(hw, 9, 6);
        if ((op & 0b1100) == 0b1100) {
          return branch(2, false);  // BX, BLX
        }
        const unsigned rd = (bit(hw, 7) ? 8u : 0u) | bits(hw, 2, 0);
        if ((op & 0b1100) != 0b0100 && rd == 15) {
          return branch(2, false);  // ADD PC or MOV PC
        }
        return dataProcessing(2);
      }
      // LDR (literal)
      return singleAccess(2, false, false, immediateAccess(15, static_cast<std::int32_t>(bits(hw, 7, 0) * 4), 4));
    case 0b0101: {
      static constexpr std::uint8_t kBytes[8] = {4, 2, 1, 1, 4, 2, 1, 2};
      const unsigned op = bits(hw, 11, 9);
      return singleAccess(2, op <= 0b010, true, registerAccess(bits(hw, 5, 3), bits(hw, 8, 6), 0, kBytes[op]));
    }
    case 0b0110:
    case 0b0111: {
      const bool byte = bit(hw, 12);
      const std::uint8_t bytes = byte ? 1 : 4;
      return singleAccess(2, !bit(hw, 11), false,
                          immediateAccess(bits(hw, 5, 3), static_cast<std::int32_t>(bits(hw, 10, 6) * bytes), bytes));
    }
    case 0b1000:
      return singleAccess(2, !bit(hw, 11), false,
                          immediateAccess(bits(hw, 5, 3), static_cast<std::int32_t>(bits(hw, 10, 6) * 2), 2));
    case 0b1001:
      return singleAccess(2, !bit(hw, 11), false,
                          immediateAccess(13, static_cast<std::int32_t>(bits(hw, 7, 0) * 4), 4));
    case 0b1010: return dataProcessing(2);  // ADR, ADD Rd, SP, #imm
    case 0b1011: return decodeMiscellaneous16(hw);
    case 0b1100: {
      const unsigned base = bits(hw, 10, 8);
      return multiple(2, !bit(hw, 11), base, bits(hw, 7, 0), false);  // STMIA, LDMIA
    }
    case 0b1101:
      if (bits(hw, 11, 9) == 0b111) {
        return withTiming(2, Timing::Trap);  // UDF, SVC
      }
      return branch(2, true);          // B<cond>
    default: return branch(2, false);  // B (0b1110; 0b1111 is a 32-bit prefix and never reaches here)
  }
}

// 1110 100x x0xx: LDM, STM and their stack forms.
ThumbInstruction decodeLoadStoreMultiple(unsigned hw1, unsigned hw2) {
  const unsigned op = bits(hw1, 8, 7);
  if (op == 0b00 || op == 0b11) {
    return withTiming(4, Timing::Trap);  // SRS, RFE: not on M profile
  }
  return multiple(4, !bit(hw1, 4), bits(hw1, 3, 0), hw2, op == 0b10);
}

// 1110 100x x1xx: exclusives, LDRD, STRD, TBB, TBH.
ThumbInstruction decodeDualExclusiveTable(unsigned hw1, unsigned hw2) {
  const unsigned op1 = bits(hw1, 8, 7);
  const unsigned op2 = bits(hw1, 5, 4);
  const unsigned rn = bits(hw1, 3, 0);
  if (op1 == 0b00 && op2 <= 0b01) {
    // STREX, LDREX: the processor pipelines both like a load
    ThumbInstruction instruction = withTiming(4, Timing::Load);
    MemoryAccess access = immediateAccess(rn, static_cast<std::int32_t>(bits(hw2, 7, 0) * 4), 4);
    access.store = op2 == 0b00;
    instruction.access = access;
    return instruction;
  }
  if (op1 == 0b01 && op2 <= 0b01) {
    const unsigned op3 = bits(hw2, 7, 4);
    if (op2 == 0b01 && op3 <= 0b0001) {
      ThumbInstruction table = withTiming(4, Timing::TableBranch);
      table.writesPc = true;
      table.access = registerAccess(rn, bits(hw2, 3, 0), op3, op3 == 0 ? 1 : 2);
      return table;
    }
    if (op3 == 0b0100 || op3 == 0b0101) {
      ThumbInstruction instruction = withTiming(4, Timing::Load);
      MemoryAccess access = immediateAccess(rn, 0, op3 == 0b0100 ? 1 : 2);
      access.store = op2 == 0b00;
      instruction.access = access;
      return instruction;
    }
    return withTiming(4, Timing::Trap);
  }
  // LDRD, STRD (immediate, or literal for LDRD with Rn = PC)
  const bool load = bit(hw1, 4);
  const bool index = bit(hw1, 8);
  const bool add = bit(hw1, 7);
  const auto offset = static_cast<std::int32_t>(bits(hw2, 7, 0) * 4);
  ThumbInstruction instruction = withTiming(4, load ? Timing::LoadDual : Timing::StoreDual);
  MemoryAccess access = immediateAccess(rn, add ? offset : -offset, 4);
  access.store = !load;
  access.indexed = index;
  access.transfers = 2;
  instruction.access = access;
  return instruction;
}

// 1111 0xxx xxxx xxxx  1xxx xxxx xxxx xxxx: branches and miscellaneous control.
ThumbInstruction decodeBranchesAndControl(unsigned hw1, unsigned hw2) {
  const unsigned op1 = bits(hw2, 14, 12);
  const unsigned op = bits(hw1, 10, 4);
  if ((op1 & 0b101) == 0b001) {
    return branch(4, false);  // B (T4)
  }
  if ((op1 & 0b101) == 0b101) {
    return branch(4, false);  // BL
  }
  if ((op1 & 0b101) == 0b100) {
    return withTiming(4, Timing::Trap);  // BLX (immediate): no ARM state on M profile
  }
  if (op1 == 0b010 && op == 0b1111111) {
    return withTiming(4, Timing::Trap);  // UDF (T2)
  }
  if ((op & 0b0111000) != 0b0111000) {
    return branch(4, true);  // B<cond> (T3)
  }
  if ((op & 0b1111110) == 0b0111000 || (op & 0b1111110) == 0b0111110) {
    return withTiming(4, Timing::StatusRegister);  // MSR, MRS
  }
  if (op == 0b0111010) {
    if (bits(hw2, 10, 8) != 0) {
      return withTiming(4, Timing::Trap);
    }
    return withTiming(4, bits(hw2, 7, 0) == 3 ? Timing::WaitForInterrupt : Timing::Hint);
  }
  if (op == 0b0111011) {
    switch (bits(hw2, 7, 4)) {
      case 0b0010: return withTiming(4, Timing::Hint);  // CLREX
      case 0b0100:
      case 0b0101: return withTiming(4, Timing::Barrier);             // DSB, DMB
      case 0b0110: return withTiming(4, Timing::InstructionBarrier);  // ISB
      default: return withTiming(4, Timing::Trap);
    }
  }
  return withTiming(4, Timing::Trap);
}

// 1111 1000 xxxx: STR, STRB, STRH of every addressing form.
ThumbInstruction decodeStoreSingle(unsigned hw1, unsigned hw2) {
  static constexpr std::uint8_t kBytes[4] = {1, 2, 4, 0};
  const std::uint8_t bytes = kBytes[bits(hw1, 6, 5)];
  const unsigned rn = bits(hw1, 3, 0);
  if (bytes == 0 || rn == 15) {
    return withTiming(4, Timing::Trap);
  }
  if (bit(hw1, 7)) {
    return singleAccess(4, true, false, immediateAccess(rn, static_cast<std::int32_t>(bits(hw2, 11, 0)), bytes));
  }
  if (bits(hw2, 11, 6) == 0) {
    return singleAccess(4, true, true, registerAccess(rn, bits(hw2, 3, 0), bits(hw2, 5, 4), bytes));
  }
  if (bit(hw2, 11)) {
    const auto imm = static_cast<std::int32_t>(bits(hw2, 7, 0));
    MemoryAccess access = immediateAccess(rn, bit(hw2, 9) ? imm : -imm, bytes);
    access.indexed = bit(hw2, 10);
    return singleAccess(4, true, false, access);
  }
  return withTiming(4, Timing::Trap);
}

// 1111 100x xxx1: LDR, LDRB, LDRH, LDRSB, LDRSH of every addressing form, and preload hints.
ThumbInstruction decodeLoadSingle(unsigned hw1, unsigned hw2) {
  const unsigned size = bits(hw1, 6, 5);
  if (size == 0b11) {
    return withTiming(4, Timing::Trap);
  }
  const auto bytes = static_cast<std::uint8_t>(1u << size);
  const unsigned rn = bits(hw1, 3, 0);
  const unsigned rt = bits(hw2, 15, 12);
  const bool toPc = rt == 15;
  if (toPc && size != 0b10) {
    return withTiming(4, Timing::Hint);  // PLD, PLI
  }
  MemoryAccess access;
  bool known = true;
  if (rn == 15) {
    const auto imm = static_cast<std::int32_t>(bits(hw2, 11, 0));
    access = immediateAccess(15, bit(hw1, 7) ? imm : -imm, bytes);
  } else if (bit(hw1, 7)) {
    access = immediateAccess(rn, static_cast<std::int32_t>(bits(hw2, 11, 0)), bytes);
  } else if (bits(hw2, 11, 6) == 0) {
    access = registerAccess(rn, bits(hw2, 3, 0), bits(hw2, 5, 4), bytes);
  } else if (bit(hw2, 11)) {
    const auto imm = static_cast<std::int32_t>(bits(hw2, 7, 0));
    access = immediateAccess(rn, bit(hw2, 9) ? imm : -imm, bytes);
    access.indexed = bit(hw2, 10);
  } else {
    known = false;
  }
  if (!known) {
    return withTiming(4, Timing::Trap);
  }
  ThumbInstruction instruction = singleAccess(4, false, false, access);
  instruction.writesPc = toPc;
  return instruction;
}

// 1111 1011 0xxx: MUL, MLA, MLS (and DSP multiplies the Cortex-M3 lacks).
ThumbInstruction decodeMultiply(unsigned hw1, unsigned hw2) {
  const unsigned op1 = bits(hw1, 6, 4);
  const unsigned op2 = bits(hw2, 5, 4);
  if (op1 == 0 && op2 == 0) {
    return bits(hw2, 15, 12) == 15 ? dataProcessing(4) : withTiming(4, Timing::MultiplyAccumulate);
  }
  if (op1 == 0 && op2 == 1) {
    return withTiming(4, Timing::MultiplyAccumulate);  // MLS
  }
  return withTiming(4, Timing::Trap);
}

// 1111 1011 1xxx: SMULL, UMULL, SMLAL, UMLAL, SDIV, UDIV.
ThumbInstruction decodeLongMultiplyDivide(unsigned hw1, unsigned hw2) {
  const unsigned op1 = bits(hw1, 6, 4);
  const unsigned op2 = bits(hw2, 7, 4);
  if ((op1 == 0b000 || op1 == 0b010) && op2 == 0) {
    return withTiming(4, Timing::LongMultiply);
  }
  if ((op1 == 0b100 || op1 == 0b110) && op2 == 0) {
    return withTiming(4, Timing::LongMultiplyAccumulate);
  }
  if ((op1 == 0b001 || op1 == 0b011) && op2 == 0b1111) {
    return withTiming(4, Timing::Divide);
  }
  return withTiming(4, Timing::Trap);
}

ThumbInstruction decode32(unsigned hw1, unsigned hw2) {
  const unsigned op1 = bits(hw1, 12, 11);
  const unsigned op2 = bits(hw1, 10, 4);
  if (op1 == 0b01) {
    if ((op2 & 0b1100100) == 0b0000000) {
      return decodeLoadStoreMultiple(hw1, hw2);
    }
    if ((op2 & 0b1100100) == 0b0000100) {
      return decodeDualExclusiveTable(hw1, hw2);
    }
    if ((op2 & 0b1100000) == 0b0100000) {
      return dataProcessing(4);  // data processing, shifted register
    }
    return withTiming(4, Timing::Trap);  // coprocessor: no coprocessor on the Cortex-M3
  }
  if (op1 == 0b10) {
    if (bit(hw2, 15)) {
      return decodeBranchesAndControl(hw1, hw2);
    }
    return dataProcessing(4);  // modified or plain immediate
  }
  if ((op2 & 0b1110001) == 0b0000000) {
    return decodeStoreSingle(hw1, hw2);
  }
  if ((op2 & 0b1100111) == 0b0000001 || (op2 & 0b1100111) == 0b0000011 || (op2 & 0b1100111) == 0b0000101) {
    return decodeLoadSingle(hw1, hw2);
  }
  if ((op2 & 0b1110000) == 0b0100000) {
    return bits(hw2, 15, 12) == 0b1111 ? dataProcessing(4) : withTiming(4, Timing::Trap);
  }
  if ((op2 & 0b1111000) == 0b0110000) {
    return decodeMultiply(hw1, hw2);
  }
  if ((op2 & 0b1111000) == 0b0111000) {
    return decodeLongMultiplyDivide(hw1, hw2);
  }
  return withTiming(4, Timing::Trap);
}

}  // namespace

std::uint32_t MemoryAccess::lowestAddress(const std::array<std::uint32_t, 16>& registers,
                                          std::uint32_t instructionAddress) const {
  const std::uint32_t baseValue = base == 15 ? ((instructionAddress + 4) & ~3u) : registers[base];
  if (decrementBefore) {
    return baseValue - length();
  }
  if (!indexed) {
    return baseValue;
  }
  if (offsetRegister >= 0) {
    return baseValue + (registers[static_cast<unsigned>(offsetRegister)] << shift);
  }
  return baseValue + static_cast<std::uint32_t>(offset);
}

ThumbInstruction decodeThumb(std::uint16_t first, std::uint16_t second) {
  return isThumb32(first) ? decode32(first, second) : decode16(first);
}

std::optional<std::uint32_t> locateAccess(std::span<const std::uint8_t> code, std::uint32_t address,
                                          const std::array<std::uint32_t, 16>& registers, std::uint32_t faultAddress,
                                          bool store) {
  std::optional<std::uint32_t> covering;
  std::optional<std::uint32_t> onlyOne;
  unsigned sameDirection = 0;
  forEachInstruction(code, address, [&](std::uint32_t at, const ThumbInstruction& instruction, bool) {
    if (!instruction.access || instruction.access->store != store) {
      return;
    }
    ++sameDirection;
    onlyOne = at;
    const std::uint32_t lowest = instruction.access->lowestAddress(registers, at);
    if (!covering && faultAddress - lowest < instruction.access->length()) {
      covering = at;
    }
  });
  if (covering) {
    return covering;
  }
  return sameDirection == 1 ? onlyOne : std::nullopt;
}

}  // namespace tarvik::board::isa
