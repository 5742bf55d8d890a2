// What the frame decoder reports about a serial capture: complete frames with their checks, and
// runs of bytes that are not a complete frame. Offsets are byte offsets in the capture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::frames {

// A 48-byte frame found by its header. `valid` holds only when `problems` is empty.
struct DecodedFrame {
  std::size_t offset = 0;
  std::string identifier;                 // the six bytes as sent
  std::string batteryDigits;              // the two characters of the battery field
  std::string temperatureDigits;          // the two characters of the temperature field
  std::optional<unsigned> batteryTenths;  // empty when the digits are not upper-case hexadecimal
  std::optional<unsigned> temperature;    // the byte as sent, 0 to 255; empty as above
  std::uint8_t checksum = 0;              // the byte at offset 46
  std::uint8_t expectedChecksum = 0;      // computed from the checksummed area
  bool valid = false;
  std::vector<std::string> problems;  // one line per failed check, naming the frame bytes

  bool operator==(const DecodedFrame&) const = default;
};

enum class GarbageKind {
  Unframed,     // bytes before a header, with no frame of their own
  CutByHeader,  // a frame start whose remaining bytes never came: the next header came first
  CutByEnd,     // a frame start that the end of the capture cut short
};

struct Garbage {
  std::size_t offset = 0;
  std::size_t length = 0;
  GarbageKind kind = GarbageKind::Unframed;
  std::vector<std::uint8_t> firstBytes;  // at most kGarbagePreviewLength of them

  bool operator==(const Garbage&) const = default;
};

inline constexpr std::size_t kGarbagePreviewLength = 16;

using DecoderEvent = std::variant<DecodedFrame, Garbage>;

}  // namespace tarvik::frames
