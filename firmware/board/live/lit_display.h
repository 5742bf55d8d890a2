// Whether a person would see the LCD lit. Some images switch the display off and on again on
// every pass of their loop, dark for tens of microseconds out of each millisecond: a person
// sees a lit display, but a redraw that happens to read the model in such a gap would show it
// dark. A display that was on within the trace's settle time counts as lit.
#pragma once

#include <optional>

#include "core/virtual_time.h"
#include "trace_writer.h"

namespace tarvik::board::live {

class LitDisplayWatch {
 public:
  static constexpr Nanoseconds kPersistence = TraceWriter::kLcdSettleTime;

  // `displayOn`: the display's state when the watch begins.
  explicit LitDisplayWatch(bool displayOn) : on_(displayOn) {}

  // The LCD changed at `at`; `displayOn` is its state after the change.
  void changed(bool displayOn, Nanoseconds at);
  // Whether the display looks lit at `now`, when it is `displayOn` now.
  [[nodiscard]] bool looksLit(bool displayOn, Nanoseconds now) const;

 private:
  bool on_;
  // When the display was last seen going dark.
  std::optional<Nanoseconds> darkSince_;
};

}  // namespace tarvik::board::live
