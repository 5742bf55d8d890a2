// Gate stores found by following the constants a block loads into its registers.
#include "gate_stores.h"

#include <array>
#include <bit>

#include "memory_map.h"
#include "thumb_decoder.h"

namespace tarvik::board::isa {
namespace {

constexpr unsigned bits(unsigned value, unsigned high, unsigned low) {
  return (value >> low) & ((1u << (high - low + 1)) - 1);
}

// The 12-bit modified immediate of Thumb-2 data processing, expanded (ThumbExpandImm).
std::uint32_t expandedImmediate(unsigned imm12) {
  const std::uint32_t imm8 = bits(imm12, 7, 0);
  if (bits(imm12, 11, 10) == 0) {
    switch (bits(imm12, 9, 8)) {
      case 0: return imm8;
      case 1: return imm8 | (imm8 << 16);
      case 2: return (imm8 << 8) | (imm8 << 24);
      default: return imm8 | (imm8 << 8) | (imm8 << 16) | (imm8 << 24);
    }
  }
  return std::rotr(0x80u | bits(imm12, 6, 0), static_cast<int>(bits(imm12, 11, 7)));
}

// What an instruction puts into a register, when it is a constant the code itself holds.
struct Constant {
  unsigned reg;
  std::uint32_t value;
  bool topHalf = false;  // MOVT: the top half, the bottom one kept
};

std::optional<Constant> constantLoaded(std::uint16_t first, std::uint16_t second, std::uint32_t at,
                                       const ReadLiteral& readLiteral) {
  const auto literalAt = [at](std::int32_t offset) { return ((at + 4) & ~3u) + static_cast<std::uint32_t>(offset); };
  if ((first & 0xF800) == 0x2000) {  // MOVS Rd, #imm8
    return Constant{bits(first, 10, 8), bits(first, 7, 0)};
  }
  if ((first & 0xF800) == 0x4800) {  // LDR Rt, [PC, #imm8 * 4]
    if (const auto word = readLiteral(literalAt(static_cast<std::int32_t>(bits(first, 7, 0) * 4)))) {
      return Constant{bits(first, 10, 8), *word};
    }
    return std::nullopt;
  }
  if ((first & 0xFF7F) == 0xF85F) {  // LDR.W Rt, [PC, #+/-imm12]
    const auto offset = static_cast<std::int32_t>(bits(second, 11, 0));
    if (const auto word = readLiteral(literalAt((first & 0x0080) != 0 ? offset : -offset))) {
      return Constant{bits(second, 15, 12), *word};
    }
    return std::nullopt;
  }
  // The moves below are 32-bit, with bit 15 of their second halfword clear.
  if (!isThumb32(first) || (second & 0x8000) != 0) {
    return std::nullopt;
  }
  const unsigned rd = bits(second, 11, 8);
  const unsigned i = bits(first, 10, 10);
  const unsigned imm3 = bits(second, 14, 12);
  const unsigned imm8 = bits(second, 7, 0);
  if ((first & 0xFBEF) == 0xF04F) {  // MOV.W Rd, #const
    return Constant{rd, expandedImmediate((i << 11) | (imm3 << 8) | imm8)};
  }
  const std::uint32_t imm16 = (bits(first, 3, 0) << 12) | (i << 11) | (imm3 << 8) | imm8;
  if ((first & 0xFBF0) == 0xF240) {  // MOVW Rd, #imm16
    return Constant{rd, imm16};
  }
  if ((first & 0xFBF0) == 0xF2C0) {  // MOVT Rd, #imm16
    return Constant{rd, imm16 << 16, true};
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint32_t> gateStoreReturns(std::span<const std::uint8_t> code, std::uint32_t address,
                                            const ReadLiteral& readLiteral) {
  std::array<std::optional<std::uint32_t>, 16> known{};
  std::vector<std::uint32_t> returns;
  const std::uint32_t end = address + static_cast<std::uint32_t>(code.size());
  forEachInstruction(code, address, [&](std::uint32_t at, const ThumbInstruction& instruction, bool) {
    const std::size_t offset = at - address;
    const auto first = static_cast<std::uint16_t>(code[offset] | (code[offset + 1] << 8));
    const auto second = instruction.size == 4 ? static_cast<std::uint16_t>(code[offset + 2] | (code[offset + 3] << 8))
                                              : std::uint16_t{0};
    if (const auto constant = constantLoaded(first, second, at, readLiteral)) {
      auto& held = known[constant->reg];
      held = constant->topHalf ? (constant->value | (held.value_or(0) & 0xFFFF)) : constant->value;
      return;
    }
    const std::optional<MemoryAccess>& access = instruction.access;
    if (!access || !access->store || access->offsetRegister >= 0 || access->base == 15 || !known[access->base]) {
      return;
    }
    const std::uint32_t target =
        *known[access->base] + (access->indexed ? static_cast<std::uint32_t>(access->offset) : 0u);
    const std::uint32_t next = at + instruction.size;
    if (kGate.contains(target) && next < end) {
      returns.push_back(next);
    }
  });
  return returns;
}

}  // namespace tarvik::board::isa
