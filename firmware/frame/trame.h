// The data frame sent on the serial link: a 48-byte record with the device identifier, the
// battery voltage and the temperature in hexadecimal characters, fixed characters, a checksum
// and a carriage return, built in a caller-owned buffer of at least 49 bytes.
#ifndef TARVIK_TRAME_H
#define TARVIK_TRAME_H

#include "component_types.h"

// The six bytes that open every frame.
extern const uint8 enTete[6];

// Rewrites offsets 0 to 48 of trameBrenol (offset 49 is never touched) from the 6 characters of
// identifiant and the 2 characters of each value field; always returns 0.
uint8 genererTrameDeDonnees(uint8 *trameBrenol, uint8 *identifiant, uint8 *tensionBatterie, uint8 *temperature);

// 0x80 XOR the 40 bytes at donneeCheckSum.
uint8 genererCheckSum(uint8 *donneeCheckSum);

#endif
