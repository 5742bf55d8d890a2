// Decoded frames as trace lines, with a run of identical frames shown as its first line and,
// once the run ends, one line counting the frames that repeated it.
//
// The device sends the same frame every few tens of milliseconds; a line for each would bury
// everything else. Frames are identical when every field but their offset is; invalid and cut
// frames are always shown. A run ends at a different frame, at other serial traffic, or at the
// end of the run, and its count line is stamped there, after every frame it counts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/virtual_time.h"
#include "frame_decoder/decoder_events.h"

namespace tarvik::board {

class FrameLineCollapser {
 public:
  using Emit = std::function<void(Nanoseconds at, std::string content)>;

  explicit FrameLineCollapser(Emit emit) : emit_(std::move(emit)) {}

  // A frame or a cut frame, settled at `at`.
  void add(const frames::DecoderEvent& event, Nanoseconds at);
  // Other serial traffic at `at`, or the end of the run.
  void endRun(Nanoseconds at);

 private:
  Emit emit_;
  // The frame that opened the current run, its offset cleared; empty when there is no run.
  std::optional<frames::DecodedFrame> runFrame_;
  std::size_t repeats_ = 0;
  Nanoseconds lastRepeatAt_ = 0;
};

}  // namespace tarvik::board
