// Checks of one 48-byte frame against the wire format: fixed characters, hexadecimal value
// fields, checksum and carriage return. The header is the decoder's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame_decoder/decoder_events.h"
#include "frame_decoder/frame_format.h"

namespace tarvik::frames {

// 0x80 XOR the checksummed bytes that come before the first NUL among them, as the sender
// computes it.
std::uint8_t expectedChecksum(std::span<const std::uint8_t, kChecksummedLength> area);

// Decodes the frame that starts at capture offset `offset`; every failed check is a problem.
DecodedFrame inspectFrame(std::span<const std::uint8_t, kFrameLength> frame, std::size_t offset);

}  // namespace tarvik::frames
