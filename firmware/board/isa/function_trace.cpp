// Function entries and returns from the blocks the core runs.
#include "function_trace.h"

#include <optional>
#include <utility>

#include "symbol_names.h"

namespace tarvik::board::isa {
namespace {

// The values of lr on exception entry (EXC_RETURN); 0xFFFFFFFF is lr at reset, not one of them.
bool isExceptionReturn(std::uint32_t lr) { return (lr & 0xFFFFFFF0u) == 0xFFFFFFF0u && lr != 0xFFFFFFFFu; }

}  // namespace

FunctionTrace::FunctionTrace(const ElfImage& image, Report report) : image_(image), report_(std::move(report)) {}

void FunctionTrace::returnTo(std::size_t frames) {
  while (frames_.size() > frames) {
    report_(*frames_.back().function, false);
    frames_.pop_back();
  }
}

void FunctionTrace::enter(const Symbol& function, std::uint32_t lr, std::uint32_t sp) {
  auto [named, fresh] = functionStarts_.try_emplace(function.address);
  if (fresh) {
    named->second = demangledSymbol(function.name).value_or(function.name);
  }
  const bool handler = isExceptionReturn(lr);
  if (handler) {
    interrupted_.push_back(place_);
  }
  if (frames_.size() == kDeepest) {
    frames_.pop_front();
  }
  frames_.push_back({&named->second, lr & ~1u, sp, handler});
  report_(named->second, true);
}

void FunctionTrace::blockStarting(std::uint32_t address, std::uint32_t size, std::uint32_t lr, std::uint32_t sp) {
  // The innermost call returning here, with every call it made that never returned on its own
  // (tail calls).
  for (std::size_t i = frames_.size(); i-- > 0;) {
    if (frames_[i].handler) {
      break;
    }
    if (frames_[i].returnAddress == address) {
      while (i > 0 && !frames_[i - 1].handler && frames_[i - 1].returnAddress == address &&
             frames_[i - 1].sp == frames_[i].sp) {
        --i;
      }
      returnTo(i);
      break;
    }
  }

  // Most blocks lie inside the function of the block before them, past its first instruction.
  if (inPlaceFunction(address) && address != place_.functionStart) {
    place_.blockEnd = address + size;
    return;
  }
  const bool sameFunction = inPlaceFunction(address);
  const std::optional<Symbol> function = image_.functionContaining(address);
  if (function && function->address == address && (!sameFunction || (lr & ~1u) == place_.blockEnd)) {
    enter(*function, lr, sp);
  }
  place_ = {function ? function->address : 0, function ? function->size : 0, address + size};
}

void FunctionTrace::exceptionReturned() {
  for (std::size_t i = frames_.size(); i-- > 0;) {
    if (frames_[i].handler) {
      returnTo(i);
      break;
    }
  }
  if (!interrupted_.empty()) {
    place_ = interrupted_.back();
    interrupted_.pop_back();
  }
}

}  // namespace tarvik::board::isa
