// The calls that led to an instruction, unwound from the registers and the stack with the ELF's
// call-frame information (libdw's CFI functions), through the exception frames the processor
// stacks when it enters a handler. For fault messages: an image's stack may be anything by
// then, so the walk is bounded and stops where it can no longer be sure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "elf_image.h"

namespace tarvik::board::isa {

class ElfDwarf;

struct CallFrame {
  enum class Kind {
    Innermost,    // pc is the instruction the chain starts from
    Caller,       // pc is where the call to the frame before returns
    Interrupted,  // pc is where the exception of the frame before returns: the next instruction
  };
  Kind kind = Kind::Innermost;
  std::uint32_t pc = 0;  // without the Thumb bit

  // The instruction the frame is at in its sources: the call itself for a caller (the return
  // address may already be the next line, or the next function after a call that never returns).
  [[nodiscard]] std::uint32_t sourceAddress() const { return kind == Kind::Caller ? pc - 2 : pc; }

  friend bool operator==(const CallFrame&, const CallFrame&) = default;
};

struct CallChain {
  std::vector<CallFrame> frames;  // innermost first; never empty
  bool cut = false;               // the walk reached its bound with callers left
};

inline constexpr std::size_t kDeepestCallChain = 64;

// A word of the emulated memory; nothing where there is no memory to read.
using ReadWord = std::function<std::optional<std::uint32_t>(std::uint32_t address)>;

// r0-r15 (r13 sp, r14 lr, r15 pc) where the chain starts.
using CoreRegisters = std::array<std::uint32_t, 16>;

// Unwinds from `registers` through the stack `read` gives, at most `deepest` frames. The chain
// ends at a frame the call-frame information does not describe, a return address of zero or
// outside flash and RAM, a stack word that cannot be read, or a frame that does not lie in RAM
// above the one before it. An innermost pc in no function of `image` (a branch through a bad pointer) is
// taken to have been reached by a call that left its return address in lr.
CallChain unwindCallChain(const ElfDwarf& debug, const ElfImage& image, const CoreRegisters& registers,
                          const ReadWord& read, std::size_t deepest = kDeepestCallChain);

}  // namespace tarvik::board::isa
