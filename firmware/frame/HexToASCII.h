// Encoder of a byte value as two hexadecimal characters, used for the value fields of the data
// frame. Shared unchanged by every image that builds frames.
#ifndef TARVIK_HEXTOASCII_H
#define TARVIK_HEXTOASCII_H

#include "component_types.h"

// Writes ascii[0] (high half-byte) and ascii[1] (low half-byte) as upper-case hexadecimal
// characters, without a terminating NUL. Callers pass values below 256.
void HexToASCII(uint16 hexa, uint8 *ascii);

#endif
