// The stores into the call gate that a block of code makes through a base register it loaded with
// a constant itself, the way each component stub makes its call (a MOV, MOVW/MOVT or a literal
// load of the gate's address, then a store through it). Found from the code alone, before the
// block runs, so that a debugger can have a boundary right after each such store. A store whose
// base was set elsewhere is not found; a register changed since its constant may show a store
// that is none: both cost only a boundary, found late or kept for nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tarvik::board::isa {

// A word of the image's memory, for literal loads; nothing where there is none.
using ReadLiteral = std::function<std::optional<std::uint32_t>(std::uint32_t address)>;

// The addresses of the instructions that follow the gate stores of the block of code that starts
// at `address`, in order, those inside the block only (a store that ends the block is followed
// by the next block's start, a boundary already).
[[nodiscard]] std::vector<std::uint32_t> gateStoreReturns(std::span<const std::uint8_t> code, std::uint32_t address,
                                                          const ReadLiteral& readLiteral);

}  // namespace tarvik::board::isa
