// I2C_1 on the virtual board: each operation puts its bytes on the bus master and waits for
// them with the processor, for at most kI2cWaitBound; a bus that stays held past the bound
// ends the transfer and answers "bus busy".
#include "I2C_1.h"

#include "backend/i2c_component.h"
#include "backend/operation_board.h"

namespace {

using tarvik::board::operationBoard;
using tarvik::board::VirtualBoard;

// Waits for the master's operation; at the bound, gives up and closes the transfer.
bool awaitBus(VirtualBoard& board) {
  auto& master = board.i2c.master;
  if (board.context().waitFor([&master] { return !master.busy(); }, tarvik::board::kI2cWaitBound)) {
    return true;
  }
  master.abandon();
  board.components.i2c.status |= I2C_1_MSTAT_TIMEOUT;
  return false;
}

bool transferOpen(const VirtualBoard& board) { return board.components.i2c.enabled && board.i2c.master.ownsBus(); }

// The acknowledge of the address or byte just sent, recorded in the status bits.
uint8 acknowledgeStatus(VirtualBoard& board) {
  if (board.i2c.master.acknowledged()) {
    return I2C_1_STATUS_DONE;
  }
  board.components.i2c.status |= I2C_1_MSTAT_NACK;
  return I2C_1_STATUS_NACK;
}

uint8 sendStop(VirtualBoard& board) {
  board.i2c.master.stop();
  if (!awaitBus(board)) {
    return I2C_1_STATUS_BUS_BUSY;
  }
  board.components.i2c.status |= I2C_1_MSTAT_XFER_DONE;
  return I2C_1_STATUS_DONE;
}

}  // namespace

void I2C_1_Start(void) {
  auto& board = operationBoard();
  auto& component = board.components.i2c;
  if (!component.initialised) {
    component.initialised = true;
    component.status = 0;
  }
  component.enabled = true;
}

void I2C_1_Stop(void) {
  auto& board = operationBoard();
  board.components.i2c.enabled = false;
  board.i2c.master.release();
}

uint8 I2C_1_MasterClearStatus(void) {
  auto& board = operationBoard();
  const uint8 status = board.components.i2c.status;
  board.components.i2c.status = 0;
  return status;
}

uint8 I2C_1_MasterSendStart(uint8 slaveAddress, uint8 R_nW) {
  auto& board = operationBoard();
  if (!board.components.i2c.enabled || board.i2c.master.ownsBus()) {
    return I2C_1_STATUS_NOT_READY;
  }
  board.i2c.master.start(slaveAddress, R_nW != 0);
  if (!awaitBus(board)) {
    return I2C_1_STATUS_BUS_BUSY;
  }
  const uint8 status = acknowledgeStatus(board);
  if (status == I2C_1_STATUS_NACK) {
    // No one answered: the transfer is closed at once so that the next start can go out.
    sendStop(board);
  }
  return status;
}

uint8 I2C_1_MasterSendRestart(uint8 slaveAddress, uint8 R_nW) {
  auto& board = operationBoard();
  if (!transferOpen(board)) {
    return I2C_1_STATUS_NOT_READY;
  }
  board.i2c.master.restart(slaveAddress, R_nW != 0);
  if (!awaitBus(board)) {
    return I2C_1_STATUS_BUS_BUSY;
  }
  return acknowledgeStatus(board);
}

uint8 I2C_1_MasterWriteByte(uint8 theByte) {
  auto& board = operationBoard();
  if (!transferOpen(board)) {
    return I2C_1_STATUS_NOT_READY;
  }
  board.i2c.master.write(theByte);
  if (!awaitBus(board)) {
    return I2C_1_STATUS_BUS_BUSY;
  }
  return acknowledgeStatus(board);
}

uint8 I2C_1_MasterReadByte(uint8 acknNak) {
  auto& board = operationBoard();
  if (!transferOpen(board)) {
    return 0;
  }
  board.i2c.master.read(acknNak != 0);
  if (!awaitBus(board)) {
    return 0;
  }
  return board.i2c.master.lastRead();
}

uint8 I2C_1_MasterSendStop(void) {
  auto& board = operationBoard();
  if (!transferOpen(board)) {
    return I2C_1_STATUS_NOT_READY;
  }
  return sendStop(board);
}
