// Collapsing runs of identical frames in the trace.
#include "frame_line_collapser.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "frame_decoder/event_description.h"
#include "trace_line.h"

namespace tarvik::board {

void FrameLineCollapser::add(const frames::DecoderEvent& event, Nanoseconds at) {
  const auto* frame = std::get_if<frames::DecodedFrame>(&event);
  if (frame != nullptr && frame->valid && runFrame_) {
    frames::DecodedFrame unplaced = *frame;
    unplaced.offset = 0;
    if (unplaced == *runFrame_) {
      ++repeats_;
      lastRepeatAt_ = at;
      return;
    }
  }
  endRun(at);
  emit_(at, frames::describe(event));
  if (frame != nullptr && frame->valid) {
    runFrame_ = *frame;
    runFrame_->offset = 0;
  }
}

void FrameLineCollapser::endRun(Nanoseconds at) {
  if (repeats_ > 0) {
    emit_(std::max(at, lastRepeatAt_), fmt::format("{} more identical frame{} until {}", repeats_,
                                                   repeats_ == 1 ? "" : "s", formatTraceTime(lastRepeatAt_)));
  }
  runFrame_.reset();
  repeats_ = 0;
}

}  // namespace tarvik::board
