// The measurement chain's pieces shared by fw_systeme and the bring-up images: the LM335 and
// battery conversions, the target's float-to-integer truncation, the sensor choice, the DS1621's
// address and commands, the end of an I2C transfer and the DS1621 read sequence. The images keep
// their own handlers and their own variables, and pass those variables in by pointer, so that
// each image keeps its own names (FIN_CONV, FIN_CONV_TEMP, ...) while the arithmetic and the bus
// sequence exist once.
#ifndef TARVIK_MESURE_H
#define TARVIK_MESURE_H

#include "component_types.h"

// The DS1621's address on the board's I2C bus: its three address pins are tied low.
#define ADRESSE_DS1621_CARTE 0x48u

// DS1621 commands.
#define DS1621_DEMARRER_CONVERSION 0xEEu
#define DS1621_LIRE_TEMPERATURE 0xAAu
#define DS1621_ACCES_CONFIGURATION 0xACu

// Float to uint16 as the Cortex-M3 converts it: toward zero as an unsigned 32-bit integer, 0 for
// negative values, values below 1 and NaN, saturated above the 32-bit range, then kept modulo
// 65536.
uint16 tronquer(float valeur);

// Reads ADC_SAR_1's result and turns it into whole degrees Celsius (682 counts is 0 degrees, one
// count 0.4 degrees). valTemp holds the intermediate value, as the image's scratch variable.
void convertirTemperatureLM335(volatile float *valTemp, volatile uint16 *temperature);

// Reads ADC_SAR_BAT's result and turns it into tenths of a volt (0 to 49).
void convertirTensionBatterie(volatile float *valBat, volatile uint16 *tensionBat);

// Reads the sensor-select input once and starts the chosen path, shutting the other one down
// first: 0 the LM335 on ADC_SAR_1, 1 the DS1621 on I2C_1 with the counter's interrupt.
void choisirCapteur(volatile uint8 *choix, volatile uint8 *adresseDS1621);

// Ends an I2C transfer with a stop, whatever statusI2C holds: a step that fails past the address
// leaves the transfer open, and the component then refuses every later start until reset. The
// stop's own status replaces statusI2C only when every earlier step succeeded, so that statusI2C
// still names the step that failed.
void fermerTransfertI2C(volatile uint8 *statusI2C);

// Starts a DS1621 conversion, then reads its temperature register (the previous conversion).
// Each step's status goes to statusI2C; a failed step ends its half, and the second half is
// tried even when the first failed. The temperature is written only by a complete read.
void lireDS1621(uint8 adresseDS1621, volatile uint8 *statusI2C, volatile uint16 *temperature,
                volatile uint8 *temperature1);

#endif
