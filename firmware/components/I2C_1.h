// I2C master `I2C_1`, 7-bit addressing, driven byte by byte with its own interrupt left off.
// Every bus operation waits for its byte; the wait is bounded so that a stuck bus never hangs.
#ifndef TARVIK_I2C_1_H
#define TARVIK_I2C_1_H

#include "component_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Status codes of the master operations; callers test zero against non-zero.
#define I2C_1_STATUS_DONE 0u       // done, and acknowledged where an acknowledge applies
#define I2C_1_STATUS_BUS_BUSY 1u   // bus busy, or held low past the wait bound
#define I2C_1_STATUS_NOT_READY 2u  // no transfer open (or one already open, for a start)
#define I2C_1_STATUS_NACK 3u       // the slave did not acknowledge the address or the byte

// Bits returned by I2C_1_MasterClearStatus, gathered since its last call.
#define I2C_1_MSTAT_XFER_DONE 0x01u  // a transfer ended with a stop
#define I2C_1_MSTAT_NACK 0x02u       // an address or byte was not acknowledged
#define I2C_1_MSTAT_TIMEOUT 0x04u    // an operation gave up on a held bus

void I2C_1_Start(void);
void I2C_1_Stop(void);
uint8 I2C_1_MasterClearStatus(void);
uint8 I2C_1_MasterSendStart(uint8 slaveAddress, uint8 R_nW);
uint8 I2C_1_MasterSendRestart(uint8 slaveAddress, uint8 R_nW);
uint8 I2C_1_MasterWriteByte(uint8 theByte);
// acknNak non-zero acknowledges the byte (more to come); 0 answers with a not-acknowledge.
uint8 I2C_1_MasterReadByte(uint8 acknNak);
uint8 I2C_1_MasterSendStop(void);

#ifdef __cplusplus
}
#endif

#endif
