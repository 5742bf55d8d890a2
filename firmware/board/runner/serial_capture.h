// Every byte the UART sends during a run, with the mark that serial steps move: each serial
// step looks only at what was sent since the previous one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/board_observer.h"

namespace tarvik::runner {

class SerialCapture final : public board::BoardObserver {
 public:
  void uartSent(std::uint8_t byte, board::Nanoseconds at) override;

  [[nodiscard]] const std::string& all() const { return bytes_; }
  // The bytes sent since the mark.
  [[nodiscard]] std::string_view sinceMark() const { return std::string_view(bytes_).substr(mark_); }

  // Finds `text` after the mark; on success moves the mark past it.
  bool takeThrough(std::string_view text);
  void markAt(std::size_t offsetFromMark) { mark_ += offsetFromMark; }
  void markEnd() { mark_ = bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t mark_ = 0;
};

}  // namespace tarvik::runner
