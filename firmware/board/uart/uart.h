// The UART model: 19200 bit/s 8N1, a 4-byte transmit queue and a 4-byte receive holding buffer,
// with the TX and RX lines as bits for the waveform.
//
// The transmitter is fed by the component layer; the receiver by the scenario (`send`,
// `send-error`), whose bytes arrive at line speed one after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "uart_receiver.h"
#include "uart_transmitter.h"

namespace tarvik::board {

class Uart {
 public:
  Uart(Scheduler& scheduler, BoardObserver& observer);

  // Transmit side.
  void setTransmitterEnabled(bool enabled) { transmitter_.setEnabled(enabled); }
  [[nodiscard]] bool transmitterEnabled() const { return transmitter_.enabled(); }
  [[nodiscard]] bool txHasRoom() const { return transmitter_.hasRoom(); }
  // Queues one byte; there must be room (txHasRoom()).
  void transmit(std::uint8_t byte) { transmitter_.queue(byte); }
  // Bytes in the transmit queue, the one on the line included.
  [[nodiscard]] std::size_t txQueued() const { return transmitter_.queued(); }
  [[nodiscard]] bool txIdle() const { return transmitter_.idle(); }

  // Receive side.
  void setReceiverEnabled(bool enabled) { receiver_.setEnabled(enabled); }
  [[nodiscard]] bool receiverEnabled() const { return receiver_.enabled(); }
  // Bytes sent to the board: they arrive back to back, starting now or after those still arriving.
  void receive(std::span<const std::uint8_t> bytes);
  // One byte whose stop bit reads 0: held with its error flag, its data meaningless.
  void receiveFramingError(std::uint8_t data = 0x00);
  // When the last byte sent to the board so far has arrived.
  [[nodiscard]] Nanoseconds receiveIdleAt() const { return receiver_.idleAt(); }
  [[nodiscard]] std::size_t rxArriving() const { return receiver_.arriving(); }
  [[nodiscard]] std::size_t rxHeld() const { return receiver_.held(); }
  // Takes the oldest held byte, if any.
  std::optional<ReceivedByte> takeReceived() { return receiver_.take(); }

  // Announces both lines' current levels, for a waveform that starts now.
  void announceLines() const;

 private:
  Scheduler& scheduler_;
  BoardObserver& observer_;
  UartTransmitter transmitter_;
  UartReceiver receiver_;
};

}  // namespace tarvik::board
