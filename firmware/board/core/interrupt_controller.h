// The interrupt lines of the board and their pending, enabled and handler state.
//
// Every line the firmware uses has priority 7, so no handler pre-empts another; among lines
// pending at once the lower line number is taken first, as the vector controller does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tarvik::board {

enum class IrqLine : std::uint8_t { AdcSar1, AdcSarBat, Compteur, Timer1 };
inline constexpr std::size_t kIrqLineCount = 4;

using IrqHandler = void (*)();

class InterruptController {
 public:
  void setHandler(IrqLine line, IrqHandler routine) { state(line).handler = routine; }
  [[nodiscard]] IrqHandler handler(IrqLine line) const { return state(line).handler; }

  void enable(IrqLine line) { state(line).enabled = true; }
  void disable(IrqLine line) { state(line).enabled = false; }
  [[nodiscard]] bool isEnabled(IrqLine line) const { return state(line).enabled; }

  // A request stays pending until it is taken or cleared, whether the line is enabled or not.
  void raise(IrqLine line) { state(line).pending = true; }
  void clearPending(IrqLine line) { state(line).pending = false; }
  [[nodiscard]] bool isPending(IrqLine line) const { return state(line).pending; }

  void setGlobalEnable(bool on) { globalEnable_ = on; }
  [[nodiscard]] bool globalEnable() const { return globalEnable_; }

  // The line to take now, if any: globally enabled, pending and enabled.
  [[nodiscard]] std::optional<IrqLine> next() const;
  // Whether an enabled line has a request pending, whatever the global switch: what wakes a
  // sleeping processor, and the cheap test before asking the processor for its mask.
  [[nodiscard]] bool requestWaiting() const;

 private:
  struct Line {
    IrqHandler handler = nullptr;
    bool enabled = false;
    bool pending = false;
  };
  Line& state(IrqLine line) { return lines_[static_cast<std::size_t>(line)]; }
  [[nodiscard]] const Line& state(IrqLine line) const { return lines_[static_cast<std::size_t>(line)]; }

  std::array<Line, kIrqLineCount> lines_{};
  bool globalEnable_ = false;
};

}  // namespace tarvik::board
