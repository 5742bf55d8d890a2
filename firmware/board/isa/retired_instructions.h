// How many instructions the processor has retired, to the instruction, though the engine charges
// a block of them whole as the block starts: what was charged, less what has not run yet of the
// blocks under way. There is one block under way per emulation depth: a handler run from a
// component call runs one deeper than the block that made the call, whose rest runs after it.
//
// What counts as one instruction is said with EmulatedCortexM3::instructions().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvik::board::isa {

class RetiredInstructions {
 public:
  // An instruction of a block, and whether an IT instruction before it makes it conditional.
  struct Instruction {
    std::uint32_t address;
    bool conditionalByIt;
  };
  // The instructions of the block [start, start + size), in order.
  using Decode = std::function<std::vector<Instruction>(std::uint32_t start, std::uint32_t size)>;

  explicit RetiredInstructions(Decode decode);

  // None retired, nothing under way; blocks are decoded afresh (the image was loaded again).
  void reset();

  // The block [start, start + size) starts at `depth`, its `count` instructions charged whole;
  // whatever was under way there before has run whole.
  void charge(unsigned depth, std::uint32_t start, std::uint32_t size, std::uint32_t count);
  // A block ends at `depth` having run whole, and none is under way there until the next charge.
  void blockEnded(unsigned depth);
  // The block under way at `depth` stops before the instruction at `address` and never runs the
  // rest: the debugger moved the pc, or the run ended in the block's hook, before it ran.
  void abandonFrom(unsigned depth, std::uint32_t address);

  // A handler runs, one deeper, from the component call whose store is at `store` in the block
  // under way at `depth`: the store has retired, the rest of that block has not.
  void enterNested(unsigned depth, std::uint32_t store);
  void leaveNested();

  // Retired with the processor between two blocks, or before a block not yet charged.
  [[nodiscard]] std::uint64_t betweenBlocks() const { return charged_ - nestedNotRun_; }
  // Retired before the instruction at `address` of the block under way at `depth`; between
  // blocks when none there holds it.
  [[nodiscard]] std::uint64_t before(unsigned depth, std::uint32_t address) const;
  // Retired once the instruction at `address` has too: a store whose component call is under way.
  [[nodiscard]] std::uint64_t through(unsigned depth, std::uint32_t address) const;

  // Where, in the block [start, start + size), the processor is once `count` instructions have
  // run from the one at `from`: that instruction, and when an IT block makes it conditional, the
  // rest of the IT block and the instruction after it, since one whose condition fails runs no
  // code hook. Nothing when that is past the block's last instruction.
  [[nodiscard]] std::vector<std::uint32_t> boundariesAfter(std::uint32_t start, std::uint32_t size, std::uint32_t from,
                                                           std::uint64_t count) const;
  // The block under way at `depth`, if any.
  struct Block {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
  };
  [[nodiscard]] std::optional<Block> underWay(unsigned depth) const;

 private:
  struct Level {
    Block block;
    bool running = false;
  };

  [[nodiscard]] const std::vector<Instruction>& instructionsOf(const Block& block) const;
  // The instructions of the block under way at `depth` from the one at `address` on (`including`
  // it) or after it; none when no block under way there holds `address`.
  [[nodiscard]] std::uint64_t notRun(unsigned depth, std::uint32_t address, bool including) const;
  Level& level(unsigned depth);

  Decode decode_;
  mutable std::unordered_map<std::uint64_t, std::vector<Instruction>> decoded_;
  std::vector<Level> levels_;
  std::uint64_t charged_ = 0;
  // The rest of each block that made a component call running a handler, outermost first.
  std::vector<std::uint64_t> nested_;
  std::uint64_t nestedNotRun_ = 0;
};

}  // namespace tarvik::board::isa
