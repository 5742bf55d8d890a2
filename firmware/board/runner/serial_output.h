// `--serial-out`: every byte the UART sends, written raw to a file as it leaves the line.
#pragma once

#include <ostream>

#include "core/board_observer.h"

namespace tarvik::runner {

class SerialOutput final : public board::BoardObserver {
 public:
  explicit SerialOutput(std::ostream& out) : out_(out) {}
  void uartSent(std::uint8_t byte, board::Nanoseconds /*at*/) override { out_.put(static_cast<char>(byte)); }

 private:
  std::ostream& out_;
};

}  // namespace tarvik::runner
