// Encoder of a byte value as two upper-case hexadecimal characters, high half-byte first.
// The file keeps the device's own layout (braces on their own lines, four-space indent), so the
// formatter leaves it alone.
// clang-format off
#include "HexToASCII.h"

static uint8 chiffreHexa(uint16 demiOctet)
{
    if (demiOctet < 10)
    {
        return (uint8)('0' + demiOctet);
    }
    return (uint8)('A' + (demiOctet - 10));
}

void HexToASCII(uint16 hexa, uint8 *ascii)
{
    /* The high half-byte is not masked: the callers never pass more than 255, and a larger value
       would not fit in two characters anyway. */
    ascii[0] = chiffreHexa((uint16)(hexa >> 4));
    ascii[1] = chiffreHexa((uint16)(hexa & 0x0F));
}
