// One line for people per decoder event.
#include "frame_decoder/event_description.h"

#include <fmt/format.h>

#include "frame_decoder/frame_format.h"
#include "frame_decoder/printable_text.h"

namespace tarvik::frames {
namespace {

// The battery value is held in tenths of a volt and split by integer division and remainder, so 37
// prints "3.7 V" and 0 prints "0.0 V". When the digits could not be read, the raw battery digits
// are shown in quotes through printable instead, as "2g" in the tests.
std::string battery(const DecodedFrame& frame) {
  if (!frame.batteryTenths) {
    return fmt::format("battery \"{}\"", printable(frame.batteryDigits));
  }
  return fmt::format("battery {}.{} V", *frame.batteryTenths / 10, *frame.batteryTenths % 10);
}

// The byte is degrees on the analog path and the DS1621's two's complement byte on the I2C
// path; a capture does not say which, so the high half shows both readings.
std::string temperature(const DecodedFrame& frame) {
  if (!frame.temperature) {
    return fmt::format("temperature \"{}\"", printable(frame.temperatureDigits));
  }
  const unsigned value = *frame.temperature;
  // Below 128 the byte reads the same whether signed or not, so one value is shown. From 128 up,
  // subtracting 256 gives the two's complement reading: 128 gives -128, and 255 gives -1.
  if (value < 128) {
    return fmt::format("temperature {} °C", value);
  }
  return fmt::format("temperature {} °C ({} °C if signed)", value, static_cast<int>(value) - 256);
}

// Each kept byte is printed as two upper-case hex digits, separated by spaces. " ..." is added
// only when the run is longer than the bytes it kept: 20 bytes of 0x55 with 16 kept end in "...",
// while a 3-byte run shows all three bytes.
std::string hexBytes(const Garbage& garbage) {
  std::string text = fmt::format("{:02X}", fmt::join(garbage.firstBytes, " "));
  if (garbage.length > garbage.firstBytes.size()) {
    text += " ...";
  }
  return text;
}

}  // namespace

std::string describe(const DecodedFrame& frame) {
  // The format string ends in a space so that "valid", or "invalid:" followed by the problems
  // joined with "; ", comes straight after the two-digit checksum.
  std::string line = fmt::format("@{} frame {} {} {} checksum {:02X} ", frame.offset, printable(frame.identifier),
                                 battery(frame), temperature(frame), frame.checksum);
  if (frame.valid) {
    return line + "valid";
  }
  return line + fmt::format("invalid: {}", fmt::join(frame.problems, "; "));
}

std::string describe(const Garbage& garbage) {
  // Each GarbageKind has its own case. The line after the switch covers only a value outside the
  // enumerators, and it prints no bytes.
  switch (garbage.kind) {
    case GarbageKind::Unframed:
      return fmt::format("@{} garbage {} bytes: {}", garbage.offset, garbage.length, hexBytes(garbage));
    case GarbageKind::CutByHeader:
      return fmt::format("@{} cut frame {} of {} bytes, the next header came first: {}", garbage.offset, garbage.length,
                         kFrameLength, hexBytes(garbage));
    case GarbageKind::CutByEnd:
      return fmt::format("@{} cut frame {} of {} bytes, the capture ended: {}", garbage.offset, garbage.length,
                         kFrameLength, hexBytes(garbage));
  }
  return fmt::format("@{} garbage {} bytes", garbage.offset, garbage.length);
}

std::string describe(const DecoderEvent& event) {
  // std::visit calls the describe overload for whichever alternative the event holds, so a frame
  // and a garbage run each get their own wording.
  return std::visit([](const auto& value) { return describe(value); }, event);
}

}  // namespace tarvik::frames
