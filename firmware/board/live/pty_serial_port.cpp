// Bytes between the pseudo-terminal and the UART model.
#include "pty_serial_port.h"

#include <array>

namespace tarvik::board::live {

PtySerialPort::PtySerialPort(PtyLink& link, Uart& uart, std::size_t arrivingAhead)
    : link_(link), uart_(uart), arrivingAhead_(arrivingAhead) {}

void PtySerialPort::uartSent(std::uint8_t byte, Nanoseconds /*at*/) { sent_.push_back(byte); }

void PtySerialPort::pump() {
  // The terminal is read only while fewer than arrivingAhead_ bytes are arriving, and at most 256
  // bytes per pump. With 4 allowed and 1 arriving, up to 3 are read and the rest wait in the
  // terminal.
  const std::size_t arriving = uart_.rxArriving();
  if (arriving < arrivingAhead_) {
    std::array<std::uint8_t, 256> bytes{};
    const std::size_t room = std::min(bytes.size(), arrivingAhead_ - arriving);
    const std::size_t count = link_.read(std::span(bytes).first(room));
    if (count > 0) {
      uart_.receive(std::span(bytes).first(count));
    }
  }
  // Bytes gathered by uartSent since the last pump go out in one write. They are cleared even if
  // part of them was dropped.
  if (!sent_.empty()) {
    link_.write(sent_);
    sent_.clear();
  }
}

}  // namespace tarvik::board::live
