// Unwinding with libdw's CFI: for each frame, the rules at its pc give the CFA (on ARM, the
// caller's SP at the call), where the caller's registers were saved, and the return address.
// libdw states the rules as DWARF expressions, evaluated here over the registers known so far
// and the emulated memory.
#include "call_chain.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "elf_dwarf.h"
#include "exception_frame.h"
#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

constexpr std::size_t kRegisterCount = 16;
constexpr std::size_t kSp = 13;
constexpr std::size_t kLr = 14;
constexpr std::size_t kPc = 15;
constexpr std::size_t kLongestExpressionStack = 16;

using KnownRegisters = std::array<std::optional<std::uint32_t>, kRegisterCount>;

struct FrameState {
  KnownRegisters registers;
  std::uint32_t pc = 0;
  CallFrame::Kind kind = CallFrame::Kind::Innermost;
};

struct FrameFree {
  void operator()(Dwarf_Frame* frame) const { std::free(frame); }
};

std::optional<std::uint32_t> registerValue(const KnownRegisters& registers, Dwarf_Word number) {
  return number < kRegisterCount ? registers[static_cast<std::size_t>(number)] : std::nullopt;
}

// What a rule's expression yields: a value, or the address where the value was saved.
struct Evaluated {
  std::uint32_t result = 0;
  bool isValue = false;
};

// The operations libdw's rules use (and the common arithmetic of hand-written ones); anything
// else, or a register not known in this frame, makes the rule unusable.
std::optional<Evaluated> evaluate(std::span<const Dwarf_Op> ops, const KnownRegisters& registers,
                                  std::optional<std::uint32_t> cfa, const ReadWord& read) {
  std::vector<std::uint32_t> stack;
  if (cfa) {
    stack.push_back(*cfa);  // a register rule's expression starts with the CFA on the stack
  }
  bool isValue = false;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Dwarf_Op& op = ops[i];
    const auto operand = static_cast<std::uint32_t>(op.number);
    std::optional<std::uint32_t> pushed;
    if (op.atom >= DW_OP_lit0 && op.atom <= DW_OP_lit31) {
      pushed = op.atom - DW_OP_lit0;
    } else if (op.atom >= DW_OP_breg0 && op.atom <= DW_OP_breg31) {
      const auto base = registerValue(registers, op.atom - DW_OP_breg0);
      if (!base) {
        return std::nullopt;
      }
      pushed = *base + operand;
    } else if (op.atom >= DW_OP_reg0 && op.atom <= DW_OP_reg31) {
      pushed = registerValue(registers, op.atom - DW_OP_reg0);
      if (!pushed || ops.size() != 1) {
        return std::nullopt;
      }
      isValue = true;
    } else {
      switch (op.atom) {
        case DW_OP_regx:
          pushed = registerValue(registers, op.number);
          if (!pushed || ops.size() != 1) {
            return std::nullopt;
          }
          isValue = true;
          break;
        case DW_OP_bregx: {
          const auto base = registerValue(registers, op.number);
          if (!base) {
            return std::nullopt;
          }
          pushed = *base + static_cast<std::uint32_t>(op.number2);
          break;
        }
        case DW_OP_call_frame_cfa:
          if (!cfa) {
            return std::nullopt;
          }
          pushed = *cfa;
          break;
        case DW_OP_const1u:
        case DW_OP_const1s:
        case DW_OP_const2u:
        case DW_OP_const2s:
        case DW_OP_const4u:
        case DW_OP_const4s:
        case DW_OP_constu:
        case DW_OP_consts: pushed = operand; break;
        case DW_OP_plus_uconst:
          if (stack.empty()) {
            return std::nullopt;
          }
          stack.back() += operand;
          break;
        case DW_OP_plus:
        case DW_OP_minus: {
          if (stack.size() < 2) {
            return std::nullopt;
          }
          const std::uint32_t top = stack.back();
          stack.pop_back();
          stack.back() = op.atom == DW_OP_plus ? stack.back() + top : stack.back() - top;
          break;
        }
        case DW_OP_deref: {
          if (stack.empty()) {
            return std::nullopt;
          }
          const auto word = read(stack.back());
          if (!word) {
            return std::nullopt;
          }
          stack.back() = *word;
          break;
        }
        case DW_OP_stack_value:
          if (i + 1 != ops.size()) {
            return std::nullopt;
          }
          isValue = true;
          break;
        default: return std::nullopt;
      }
    }
    if (pushed) {
      if (stack.size() == kLongestExpressionStack) {
        return std::nullopt;
      }
      stack.push_back(*pushed);
    }
  }
  if (stack.empty()) {
    return std::nullopt;
  }
  return Evaluated{stack.back(), isValue};
}

// The caller's value of a register under the frame's rule: nothing where the rule says it is
// lost (undefined), cannot be evaluated or points at memory that cannot be read.
std::optional<std::uint32_t> callerRegister(Dwarf_Frame* frame, int number, const KnownRegisters& registers,
                                            std::uint32_t cfa, const ReadWord& read) {
  Dwarf_Op opsMemory[3];
  Dwarf_Op* ops = nullptr;
  std::size_t count = 0;
  if (dwarf_frame_register(frame, number, opsMemory, &ops, &count) != 0) {
    return std::nullopt;
  }
  if (count == 0) {
    // libdw: a null ops is "same value", ops pointing at the caller's array is "undefined".
    return ops == nullptr ? registerValue(registers, static_cast<Dwarf_Word>(number)) : std::nullopt;
  }
  const auto evaluated = evaluate(std::span(ops, count), registers, cfa, read);
  if (!evaluated) {
    return std::nullopt;
  }
  return evaluated->isValue ? std::optional(evaluated->result) : read(evaluated->result);
}

// The exception frame the processor stacked at `frame` on entering a handler: the interrupted
// code's r0-r3, r12, lr, pc and xPSR; its r4-r11 are as the handler's frame left them.
std::optional<FrameState> interruptedFrame(std::uint32_t frame, const KnownRegisters& calleeSaved,
                                           const ReadWord& read) {
  std::array<std::uint32_t, 8> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto word = read(frame + static_cast<std::uint32_t>(4 * i));
    if (!word) {
      return std::nullopt;
    }
    words[i] = *word;
  }
  FrameState interrupted;
  interrupted.registers = calleeSaved;
  static constexpr std::array<std::size_t, 6> kStacked = {0, 1, 2, 3, 12, kLr};
  for (std::size_t i = 0; i < kStacked.size(); ++i) {
    interrupted.registers[kStacked[i]] = words[i];
  }
  const std::uint32_t xpsr = words[7];
  interrupted.registers[kSp] = frame + 32 + ((xpsr & kFrameAlignedBit) != 0 ? 4 : 0);
  interrupted.pc = words[6] & ~1u;
  interrupted.registers[kPc] = interrupted.pc;
  interrupted.kind = CallFrame::Kind::Interrupted;
  return interrupted;
}

// The frame that `returnAddress` (taken from lr or its saved copy) goes back to: a caller, or
// through an exception frame at `cfa` the interrupted code.
std::optional<FrameState> returnTo(std::uint32_t returnAddress, std::uint32_t cfa, KnownRegisters caller,
                                   const ReadWord& read) {
  if (returnAddress >= kExcReturnLowest) {
    // Only the main stack's frames can be followed: the process stack's pointer (0xFFFFFFFD) is
    // not known here.
    if (returnAddress != kExcReturnThreadMainStack && returnAddress != kExcReturnHandler) {
      return std::nullopt;
    }
    return interruptedFrame(cfa, caller, read);
  }
  // A return address always has the Thumb bit: one without it is not one.
  const std::uint32_t pc = returnAddress & ~1u;
  if ((returnAddress & 1) == 0 || !inFlashOrRam(pc, 2)) {
    return std::nullopt;
  }
  caller[kSp] = caller[kSp].value_or(cfa);
  caller[kLr].reset();  // the call itself overwrote it
  caller[kPc] = pc;
  return FrameState{caller, pc, CallFrame::Kind::Caller};
}

struct Step {
  FrameState caller;
  std::uint32_t cfa = 0;
};

std::optional<Step> unwindOne(Dwarf_CFI* cfi, const ElfImage& image, const FrameState& frame, const ReadWord& read) {
  const std::uint32_t lookup = CallFrame{frame.kind, frame.pc}.sourceAddress();
  Dwarf_Frame* found = nullptr;
  if (cfi == nullptr || dwarf_cfi_addrframe(cfi, lookup, &found) != 0) {
    // No rules here. Code that branched to a pc outside every function (a bad function pointer)
    // left its caller's return address in lr, and its stack as it was.
    const auto lr = frame.registers[kLr];
    const auto sp = frame.registers[kSp];
    if (frame.kind != CallFrame::Kind::Innermost || image.functionContaining(frame.pc) || !lr || !sp) {
      return std::nullopt;
    }
    auto caller = returnTo(*lr, *sp, frame.registers, read);
    return caller ? std::optional(Step{*caller, *sp}) : std::nullopt;
  }
  const std::unique_ptr<Dwarf_Frame, FrameFree> owned(found);

  Dwarf_Op* cfaOps = nullptr;
  std::size_t cfaCount = 0;
  if (dwarf_frame_cfa(found, &cfaOps, &cfaCount) != 0 || cfaCount == 0) {
    return std::nullopt;
  }
  const auto cfa = evaluate(std::span(cfaOps, cfaCount), frame.registers, std::nullopt, read);
  if (!cfa) {
    return std::nullopt;
  }
  const int returnColumn = dwarf_frame_info(found, nullptr, nullptr, nullptr);
  if (returnColumn < 0 || static_cast<std::size_t>(returnColumn) >= kRegisterCount) {
    return std::nullopt;
  }
  KnownRegisters caller;
  for (std::size_t number = 0; number < kRegisterCount; ++number) {
    caller[number] = callerRegister(found, static_cast<int>(number), frame.registers, cfa->result, read);
  }
  const auto returnAddress = caller[static_cast<std::size_t>(returnColumn)];
  if (!returnAddress) {
    return std::nullopt;
  }
  auto next = returnTo(*returnAddress, cfa->result, caller, read);
  return next ? std::optional(Step{*next, cfa->result}) : std::nullopt;
}

}  // namespace

CallChain unwindCallChain(const ElfDwarf& debug, const ElfImage& image, const CoreRegisters& registers,
                          const ReadWord& read, std::size_t deepest) {
  FrameState frame;
  for (std::size_t number = 0; number < kRegisterCount; ++number) {
    frame.registers[number] = registers[number];
  }
  frame.pc = registers[kPc] & ~1u;
  CallChain chain;
  chain.frames.push_back(CallFrame{frame.kind, frame.pc});
  std::optional<std::uint32_t> lastCfa;
  while (auto step = unwindOne(debug.cfi(), image, frame, read)) {
    // A CFA is a stack pointer, within RAM or at its top; each caller's lies above its callee's:
    // a chain that does not climb is going round. Address 0 holds the initial stack pointer,
    // no code.
    const bool onTheStack = step->cfa > kRam.base && step->cfa <= kRam.end();
    if (!onTheStack || (lastCfa && step->cfa <= *lastCfa) || step->caller.pc == 0) {
      break;
    }
    if (chain.frames.size() >= deepest) {
      chain.cut = true;
      break;
    }
    lastCfa = step->cfa;
    frame = step->caller;
    chain.frames.push_back(CallFrame{frame.kind, frame.pc});
  }
  return chain;
}

}  // namespace tarvik::board::isa
