// The serial capture and its mark.
#include "serial_capture.h"

namespace tarvik::runner {

void SerialCapture::uartSent(std::uint8_t byte, board::Nanoseconds /*at*/) { bytes_ += static_cast<char>(byte); }

bool SerialCapture::takeThrough(std::string_view text) {
  const std::size_t found = sinceMark().find(text);
  if (found == std::string_view::npos) {
    return false;
  }
  mark_ += found + text.size();
  return true;
}

}  // namespace tarvik::runner
