// Running totals over a capture's decoder events, for the summary line.
#pragma once

#include <cstddef>
#include <string>

#include "frame_decoder/decoder_events.h"

namespace tarvik::frames {

struct CaptureTally {
  std::size_t frames = 0;  // complete frames, valid or not
  std::size_t valid = 0;
  std::size_t invalid = 0;
  std::size_t cutFrames = 0;
  std::size_t garbageBytes = 0;  // every byte outside a complete frame, cut frames included

  void add(const DecoderEvent& event);
  // "frames 3, valid 2, invalid 1, cut 1, garbage bytes 25"
  [[nodiscard]] std::string summary() const;
};

}  // namespace tarvik::frames
