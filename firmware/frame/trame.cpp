// Builder of the data frame and its checksum. Every offset and constant here is part of the wire
// format read by whatever listens on the serial link.
// The file keeps the device's own layout (braces on their own lines, four-space indent), so the
// formatter leaves it alone.
// clang-format off
#include "trame.h"

#include <string.h>

#define TAILLE_ZONE_CHECKSUM 40

const uint8 enTete[6] = {0x03, 0xFF, 0xFF, 0xFF, 0x0A, 0x0A};

static const char8 remplissage[] = "0000000000000000000000";

uint8 genererTrameDeDonnees(uint8 *trameBrenol, uint8 *identifiant, uint8 *tensionBatterie, uint8 *temperature)
{
    uint8 donneeCheckSum[TAILLE_ZONE_CHECKSUM];

    memcpy(&trameBrenol[0], enTete, 6);
    memcpy(&trameBrenol[6], identifiant, 6);
    memcpy(&trameBrenol[12], "56", 2);
    memcpy(&trameBrenol[14], "8", 1);
    memcpy(&trameBrenol[15], "1", 1);
    memcpy(&trameBrenol[16], "00", 2);
    memcpy(&trameBrenol[18], tensionBatterie, 2);
    memcpy(&trameBrenol[20], "00", 2);
    memcpy(&trameBrenol[22], temperature, 2);
    memcpy(&trameBrenol[24], remplissage, 22);

    /* A string copy: a NUL in the area ends the copy and zero-fills the rest, so the bytes after
       it do not count in the checksum. The array deliberately has no room for a terminator. */
#pragma GCC diagnostic push
#if !defined(__clang__) /* clang has no such warning, and refuses the name */
#pragma GCC diagnostic ignored "-Wstringop-truncation"
#endif
    strncpy((char *)donneeCheckSum, (const char *)&trameBrenol[6], TAILLE_ZONE_CHECKSUM);
#pragma GCC diagnostic pop

    trameBrenol[46] = genererCheckSum(donneeCheckSum);
    trameBrenol[47] = 0x0D;
    trameBrenol[48] = 0x00;
    return 0;
}

uint8 genererCheckSum(uint8 *donneeCheckSum)
{
    uint8 checkSum = 0x80;
    uint8 i;

    for (i = 0; i < TAILLE_ZONE_CHECKSUM; i++)
    {
        checkSum = (uint8)(checkSum ^ donneeCheckSum[i]);
    }
    return checkSum;
}
