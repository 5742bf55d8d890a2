// The board's UART on a pseudo-terminal: what programs write there enters the receiver at line
// speed in virtual time, and what the image sends comes out there.
//
// Bytes are taken from the terminal only as the line can carry them: a few are kept arriving,
// the rest wait in the terminal, so a writer faster than 19200 bit/s is held back by the
// terminal as a real port's driver would hold it, while the board's 4-byte holding buffer still
// loses what the image does not read in time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/board_observer.h"
#include "pty_link.h"
#include "uart/uart.h"

namespace tarvik::board::live {

class PtySerialPort final : public BoardObserver {
 public:
  // `arrivingAhead` is how many bytes may be on their way into the receiver at once: enough to
  // keep the line busy from one pump to the next.
  PtySerialPort(PtyLink& link, Uart& uart, std::size_t arrivingAhead);

  // Takes what programs wrote, as far as the line has room, and passes on what the image sent.
  void pump();

  void uartSent(std::uint8_t byte, Nanoseconds at) override;

 private:
  PtyLink& link_;
  Uart& uart_;
  std::size_t arrivingAhead_;
  std::vector<std::uint8_t> sent_;
};

}  // namespace tarvik::board::live
