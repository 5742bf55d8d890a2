// The interrupt lines of the board and their pending, enabled and handler state.
//
// Every line the firmware uses has priority 7, so no handler pre-empts another; among lines
// pending at once the lower line number is taken first, as the vector controller does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik::board {

enum class IrqLine : std::uint8_t { AdcSar1, AdcSarBat, Compteur, Timer1 };
inline constexpr std::size_t kIrqLineCount = 4;

// What each line is called on the board, and the function of the firmware that handles it (its
// vector's entry): the names the trace and the VCD show.
struct IrqLineFacts {
  IrqLine line;
  std::string_view name;
  std::string_view handler;
};
inline constexpr std::array<IrqLineFacts, kIrqLineCount> kIrqLines = {{
    {IrqLine::AdcSar1, "ADC_SAR_1", "ADC_SAR_1_ISR"},
    {IrqLine::AdcSarBat, "ADC_SAR_BAT", "ADC_SAR_BAT_ISR"},
    {IrqLine::Compteur, "ISR_COMPTEUR", "ISR_COMPTEUR_Interrupt"},
    {IrqLine::Timer1, "ISR_1", "ISR_1_Interrupt"},
}};
[[nodiscard]] constexpr const IrqLineFacts& factsOf(IrqLine line) { return kIrqLines[static_cast<std::size_t>(line)]; }

// What happens to a line's request.
enum class IrqRequest : std::uint8_t {
  Raised,   // it became pending
  Cleared,  // the firmware cleared it before it was taken
  Taken,    // the processor took it: its handler starts
};

// Who hears of the requests and handlers, with the time they happen at (the board's observers).
class InterruptListener {
 public:
  // `running` is the line whose handler runs as the request comes, if one does: handlers never
  // nest, so a request raised then waits at least until that one returns.
  virtual void interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running) = 0;
  virtual void interruptHandler(IrqLine line, bool running) = 0;

 protected:
  InterruptListener() = default;
  ~InterruptListener() = default;
  InterruptListener(const InterruptListener&) = default;
  InterruptListener& operator=(const InterruptListener&) = default;
};

using IrqHandler = void (*)();

class InterruptController {
 public:
  void setHandler(IrqLine line, IrqHandler routine) { state(line).handler = routine; }
  [[nodiscard]] IrqHandler handler(IrqLine line) const { return state(line).handler; }

  void enable(IrqLine line) { state(line).enabled = true; }
  void disable(IrqLine line) { state(line).enabled = false; }
  [[nodiscard]] bool isEnabled(IrqLine line) const { return state(line).enabled; }

  // A request stays pending until it is taken or cleared, whether the line is enabled or not.
  void raise(IrqLine line);
  void clearPending(IrqLine line);
  [[nodiscard]] bool isPending(IrqLine line) const { return state(line).pending; }
  // The processor takes the request of `line` (no longer pending), then runs its handler
  // between handlerEntered() and handlerReturned().
  void take(IrqLine line);
  void handlerEntered(IrqLine line);
  void handlerReturned(IrqLine line);
  [[nodiscard]] std::optional<IrqLine> runningHandler() const { return running_; }

  // Told of every request's change and every handler's entry and return; none by default.
  void listen(InterruptListener* listener) { listener_ = listener; }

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
  std::optional<IrqLine> running_;
  InterruptListener* listener_ = nullptr;
};

}  // namespace tarvik::board
