// The UART model's receive injection and line announcements.
#include "uart.h"

namespace tarvik::board {

Uart::Uart(Scheduler& scheduler, BoardObserver& observer)
    : scheduler_(scheduler), observer_(observer), transmitter_(scheduler, observer), receiver_(scheduler, observer) {}

void Uart::receive(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    receiver_.arrive(ReceivedByte{byte, false});
  }
}

void Uart::receiveFramingError(std::uint8_t data) { receiver_.arrive(ReceivedByte{data, true}); }

void Uart::announceLines() const {
  const Nanoseconds now = scheduler_.now();
  observer_.wireChanged(Wire::UartTx, transmitter_.lineLevel(), now);
  observer_.wireChanged(Wire::UartRx, receiver_.lineLevel(), now);
}

}  // namespace tarvik::board
