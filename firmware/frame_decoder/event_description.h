// One line for people per decoder event, as the tarvik-frames command and the board's trace
// print them.
#pragma once

#include <string>

#include "frame_decoder/decoder_events.h"

namespace tarvik::frames {

// "@0 frame 001234 battery 3.7 V temperature 23 °C checksum 8F valid", or "... invalid: " and
// the problems separated by "; "; "@48 garbage 5 bytes: 41 42 43 0D 0A"; "@96 cut frame 20 of
// 48 bytes, the next header came first: 03 FF ...".
std::string describe(const DecoderEvent& event);
std::string describe(const DecodedFrame& frame);
std::string describe(const Garbage& garbage);

}  // namespace tarvik::frames
