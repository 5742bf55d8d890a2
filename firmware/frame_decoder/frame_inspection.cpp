// Checks of one frame against the wire format.
#include "frame_decoder/frame_inspection.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "frame_decoder/printable_text.h"

namespace tarvik::frames {
namespace {

std::string asText(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

std::optional<unsigned> upperHexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<unsigned>(c - 'A' + 10);
  }
  return std::nullopt;
}

std::optional<unsigned> upperHexByte(std::string_view digits) {
  const auto high = upperHexDigit(digits[0]);
  const auto low = upperHexDigit(digits[1]);
  if (!high || !low) {
    return std::nullopt;
  }
  return *high * 16 + *low;
}

std::string byteRange(std::size_t offset, std::size_t length) {
  return length == 1 ? fmt::format("byte {}", offset) : fmt::format("bytes {}-{}", offset, offset + length - 1);
}

}  // namespace

std::uint8_t expectedChecksum(std::span<const std::uint8_t, kChecksummedLength> area) {
  std::uint8_t sum = kChecksumSeed;
  for (std::uint8_t byte : area) {
    if (byte == 0) {
      break;
    }
    sum ^= byte;
  }
  return sum;
}

DecodedFrame inspectFrame(std::span<const std::uint8_t, kFrameLength> frame, std::size_t offset) {
  DecodedFrame decoded;
  decoded.offset = offset;
  decoded.identifier = asText(frame.subspan(kIdentifierOffset, kIdentifierLength));

  for (const FixedField& field : kFixedFields) {
    const std::string found = asText(frame.subspan(field.offset, field.text.size()));
    if (found != field.text) {
      decoded.problems.push_back(fmt::format("{} should read \"{}\" but read \"{}\"",
                                             byteRange(field.offset, field.text.size()), field.text, printable(found)));
    }
  }

  const auto valueField = [&](std::size_t fieldOffset, std::string_view name, std::string& digits) {
    digits = asText(frame.subspan(fieldOffset, 2));
    const auto value = upperHexByte(digits);
    if (!value) {
      decoded.problems.push_back(fmt::format("{} ({}) \"{}\" are not two upper-case hexadecimal digits",
                                             byteRange(fieldOffset, 2), name, printable(digits)));
    }
    return value;
  };
  decoded.batteryTenths = valueField(kBatteryOffset, "battery", decoded.batteryDigits);
  decoded.temperature = valueField(kTemperatureOffset, "temperature", decoded.temperatureDigits);

  decoded.checksum = frame[kChecksumOffset];
  decoded.expectedChecksum = expectedChecksum(frame.subspan<kChecksummedOffset, kChecksummedLength>());
  if (decoded.checksum != decoded.expectedChecksum) {
    decoded.problems.push_back(fmt::format("checksum (byte {}) is {:02X}, expected {:02X}", kChecksumOffset,
                                           decoded.checksum, decoded.expectedChecksum));
  }

  if (frame[kCarriageReturnOffset] != kCarriageReturn) {
    decoded.problems.push_back(fmt::format("byte {} is {:02X}, expected carriage return 0D", kCarriageReturnOffset,
                                           frame[kCarriageReturnOffset]));
  }

  decoded.valid = decoded.problems.empty();
  return decoded;
}

}  // namespace tarvik::frames
