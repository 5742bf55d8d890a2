// Board checks for scenarios.
#include "expectations.h"

#include <fmt/format.h>

#include "frame_decoder/event_description.h"
#include "frame_decoder/frame_decoder.h"
#include "scenario/text_escapes.h"

namespace tarvik::runner {
namespace {

// The row width that checkLcdRow pads the expected text to.
constexpr std::size_t kColumns = board::Hd44780::kVisibleColumns;

// The row's visible codes as raw bytes in a std::string, so they can be compared and searched as
// text.
std::string rowCodes(const board::Hd44780& lcd, int row) {
  const auto codes = lcd.visibleRow(row);
  return std::string(codes.begin(), codes.end());
}

// Quotes LCD character codes the way a scenario writes them; the cast only reinterprets the chars
// as bytes.
std::string showLcdText(std::string_view codes) {
  return quoteLcdCodes({reinterpret_cast<const std::uint8_t*>(codes.data()), codes.size()});
}

}  // namespace

std::string showLcdRow(const board::Hd44780& lcd, int row) { return showLcdText(rowCodes(lcd, row)); }

// Shorter expected text is padded with spaces to the full row: "Hi" matches "Hi" followed by 14
// spaces.
Mismatch checkLcdRow(const board::Hd44780& lcd, int row, std::string_view codes) {
  std::string expected(codes);
  expected.resize(kColumns, ' ');
  if (rowCodes(lcd, row) == expected) {
    return std::nullopt;
  }
  // Says when the display is off, since the stored codes are still compared even though nothing is
  // shown.
  return fmt::format("row {} shows {}{}", row, showLcdRow(lcd, row), lcd.displayOn() ? "" : " (display off)");
}

bool lcdRowContains(const board::Hd44780& lcd, int row, std::string_view codes) {
  return rowCodes(lcd, row).find(codes) != std::string::npos;
}

Mismatch checkDisplay(const board::Hd44780& lcd, bool on) {
  if (lcd.displayOn() == on) {
    return std::nullopt;
  }
  return fmt::format("the display is {}", lcd.displayOn() ? "on" : "off");
}

Mismatch checkPin(const board::Pins& pins, board::Wire pin, bool level) {
  if (pins.level(pin) == level) {
    return std::nullopt;
  }
  return fmt::format("{} is {}", board::wireName(pin), pins.level(pin) ? 1 : 0);
}

// The bytes are copied before the mark moves. Because the mark moves to the end on failure too,
// the next serial step never sees these bytes again.
Mismatch checkSerial(SerialCapture& capture, std::string_view bytes) {
  const std::string sent(capture.sinceMark());
  capture.markEnd();
  if (sent == bytes) {
    return std::nullopt;
  }
  return fmt::format("sent since the previous serial step: {}", quoteBytes(sent));
}

// A frame cut off by the end of the capture stops the check at its offset and causes no failure.
// Every other piece of garbage counts its length as bytes outside any frame.
Mismatch checkFrames(SerialCapture& capture, int count) {
  const std::string_view sent = capture.sinceMark();
  const auto events = frames::decodeAll({reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()});
  int complete = 0;
  int notValid = 0;
  std::size_t outsideFrames = 0;
  bool stillGoingOut = false;
  std::size_t checkedUpTo = sent.size();
  std::string decoded;
  for (const auto& event : events) {
    const auto* garbage = std::get_if<frames::Garbage>(&event);
    if (garbage != nullptr && garbage->kind == frames::GarbageKind::CutByEnd) {
      // A frame still on its way out is left for the next serial step.
      checkedUpTo = garbage->offset;
      stillGoingOut = true;
      continue;
    }
    if (const auto* frame = std::get_if<frames::DecodedFrame>(&event)) {
      ++complete;
      notValid += frame->valid ? 0 : 1;
    } else {
      outsideFrames += garbage->length;
    }
    decoded += fmt::format("\n    {}", frames::describe(event));
  }
  // The mark moves to the start of the unfinished frame, or to the end if there is none, so the
  // next step decodes that frame whole.
  capture.markAt(checkedUpTo);
  if (complete == count && notValid == 0 && outsideFrames == 0) {
    return std::nullopt;
  }
  // Nothing decoded and no frame under way means nothing at all arrived since the mark.
  if (decoded.empty() && !stillGoingOut) {
    return "nothing was sent since the previous serial step";
  }
  // For example, two valid frames and 3 stray bytes give "found 2 complete frames and 3 bytes
  // outside any frame since the previous serial step:", followed by one line per decoded event.
  return fmt::format("found {} complete frame{}{} and {} byte{} outside any frame since the previous serial step{}{}",
                     complete, complete == 1 ? "" : "s", notValid > 0 ? fmt::format(" ({} not valid)", notValid) : "",
                     outsideFrames, outsideFrames == 1 ? "" : "s", stillGoingOut ? ", and a frame still going out" : "",
                     decoded.empty() ? "" : ":" + decoded);
}

}  // namespace tarvik::runner
