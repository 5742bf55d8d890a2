// Running totals over a capture's decoder events.
#include "frame_decoder/capture_tally.h"

#include <fmt/format.h>

namespace tarvik::frames {

void CaptureTally::add(const DecoderEvent& event) {
  if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
    ++frames;
    ++(frame->valid ? valid : invalid);
    return;
  }
  const auto& garbage = std::get<Garbage>(event);
  garbageBytes += garbage.length;
  if (garbage.kind != GarbageKind::Unframed) {
    ++cutFrames;
  }
}

std::string CaptureTally::summary() const {
  return fmt::format("frames {}, valid {}, invalid {}, cut {}, garbage bytes {}", frames, valid, invalid, cutFrames,
                     garbageBytes);
}

}  // namespace tarvik::frames
