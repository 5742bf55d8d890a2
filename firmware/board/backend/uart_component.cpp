// The UART_1 component on the virtual board: polled transmit and receive, no software buffers,
// no interrupts. Waits for room in the transmit queue go through the processor, so interrupts
// are still taken while a long string goes out.
#include "UART_1.h"

#include <cstdint>

#include "backend/operation_board.h"

namespace {

using tarvik::board::operationBoard;
using tarvik::board::VirtualBoard;

// The queue drains only while the transmitter is enabled, so a stopped (or never started) UART
// sends nothing rather than waiting forever for room.
void queueWhenRoom(VirtualBoard& board, std::uint8_t byte) {
  auto& uart = board.uart.model;
  board.context().waitFor([&uart] { return uart.txHasRoom(); });
  uart.transmit(byte);
}

}  // namespace

void UART_1_Start(void) {
  VirtualBoard& board = operationBoard();
  // The link's settings (19200 bit/s, 8N1, no buffers) are the model's own: there is nothing
  // for a first start to configure.
  board.uart.model.setTransmitterEnabled(true);
  board.uart.model.setReceiverEnabled(true);
}

void UART_1_Stop(void) {
  VirtualBoard& board = operationBoard();
  board.uart.model.setTransmitterEnabled(false);
  board.uart.model.setReceiverEnabled(false);
}

void UART_1_PutString(char8 const string[]) {
  VirtualBoard& board = operationBoard();
  if (!board.uart.model.transmitterEnabled()) {
    return;
  }
  for (const char8* next = string; *next != '\0'; ++next) {
    queueWhenRoom(board, static_cast<std::uint8_t>(*next));
  }
}

void UART_1_PutChar(uint8 txDataByte) {
  VirtualBoard& board = operationBoard();
  if (!board.uart.model.transmitterEnabled()) {
    return;
  }
  queueWhenRoom(board, txDataByte);
}

// No software transmit buffer is configured: the hardware queue is left as it is.
void UART_1_ClearTxBuffer(void) { operationBoard(); }

uint8 UART_1_GetChar(void) {
  VirtualBoard& board = operationBoard();
  const auto received = board.uart.model.takeReceived();
  if (!received || received->framingError) {
    return 0;
  }
  return received->data;
}

// No software receive buffer is configured: the holding buffer is left as it is.
void UART_1_ClearRxBuffer(void) { operationBoard(); }
