// The exact count of retired instructions over block-by-block charging.
#include "retired_instructions.h"

#include <algorithm>
#include <utility>

namespace tarvik::board::isa {
namespace {

std::uint64_t keyOf(std::uint32_t start, std::uint32_t size) { return start | (std::uint64_t{size} << 32); }

// The first instruction at `address` or after it.
template <typename Instructions>
auto firstFrom(const Instructions& instructions, std::uint32_t address) {
  return std::lower_bound(instructions.begin(), instructions.end(), address,
                          [](const auto& instruction, std::uint32_t at) { return instruction.address < at; });
}

}  // namespace

RetiredInstructions::RetiredInstructions(Decode decode) : decode_(std::move(decode)) {}

void RetiredInstructions::reset() {
  decoded_.clear();
  levels_.clear();
  charged_ = 0;
  nested_.clear();
  nestedNotRun_ = 0;
}

void RetiredInstructions::charge(unsigned depth, std::uint32_t start, std::uint32_t size, std::uint32_t count) {
  charged_ += count;
  level(depth) = Level{Block{start, size}, true};
}

void RetiredInstructions::blockEnded(unsigned depth) { level(depth).running = false; }

void RetiredInstructions::abandonFrom(unsigned depth, std::uint32_t address) {
  charged_ -= notRun(depth, address, true);
  level(depth).running = false;
}

void RetiredInstructions::enterNested(unsigned depth, std::uint32_t store) {
  const std::uint64_t rest = notRun(depth, store, false);
  nested_.push_back(rest);
  nestedNotRun_ += rest;
}

void RetiredInstructions::leaveNested() {
  if (!nested_.empty()) {
    nestedNotRun_ -= nested_.back();
    nested_.pop_back();
  }
}

std::uint64_t RetiredInstructions::before(unsigned depth, std::uint32_t address) const {
  return betweenBlocks() - notRun(depth, address, true);
}

std::uint64_t RetiredInstructions::through(unsigned depth, std::uint32_t address) const {
  return betweenBlocks() - notRun(depth, address, false);
}

std::vector<std::uint32_t> RetiredInstructions::boundariesAfter(std::uint32_t start, std::uint32_t size,
                                                                std::uint32_t from, std::uint64_t count) const {
  const std::vector<Instruction>& instructions = instructionsOf(Block{start, size});
  auto at = firstFrom(instructions, from);
  if (at == instructions.end() || at->address != from || count >= static_cast<std::uint64_t>(instructions.end() - at)) {
    return {};
  }
  at += static_cast<std::ptrdiff_t>(count);
  std::vector<std::uint32_t> boundaries{at->address};
  while (at->conditionalByIt && ++at != instructions.end()) {
    boundaries.push_back(at->address);
  }
  return boundaries;
}

std::optional<RetiredInstructions::Block> RetiredInstructions::underWay(unsigned depth) const {
  if (depth >= levels_.size() || !levels_[depth].running) {
    return std::nullopt;
  }
  return levels_[depth].block;
}

const std::vector<RetiredInstructions::Instruction>& RetiredInstructions::instructionsOf(const Block& block) const {
  const std::uint64_t key = keyOf(block.start, block.size);
  if (const auto found = decoded_.find(key); found != decoded_.end()) {
    return found->second;
  }
  return decoded_.emplace(key, decode_(block.start, block.size)).first->second;
}

std::uint64_t RetiredInstructions::notRun(unsigned depth, std::uint32_t address, bool including) const {
  const std::optional<Block> block = underWay(depth);
  if (!block || address < block->start || address - block->start >= block->size) {
    return 0;
  }
  const std::vector<Instruction>& instructions = instructionsOf(*block);
  auto first = firstFrom(instructions, address);
  if (!including && first != instructions.end() && first->address == address) {
    ++first;
  }
  return static_cast<std::uint64_t>(instructions.end() - first);
}

RetiredInstructions::Level& RetiredInstructions::level(unsigned depth) {
  if (levels_.size() <= depth) {
    levels_.resize(depth + 1);
  }
  return levels_[depth];
}

}  // namespace tarvik::board::isa
