// The LCD pieces that the measurement images share with fw_systeme: the wake logic at the head of
// every pass of their loops, the short temperature row and the battery row.
#ifndef TARVIK_AFFICHAGE_H
#define TARVIK_AFFICHAGE_H

#include "component_types.h"

// Reads SW1 once. Released (1): puts the display to sleep again and returns 0. Held (0): wakes the
// display, sends control byte 0x0C (display on, cursor and blink off: Wakeup alone leaves the
// display dark after two sleeps in a row) and returns 1.
uint8 reveillerAffichage(void);

// Row 0 from column 0: the temperature in decimal, " ", the degree sign and "C". No trailing
// spaces: a shorter number leaves the end of the previous text on the row.
void afficherTemperature(volatile uint16 *temperature);

// Row `ligne` from column 0: "Tension : ", the volts, ".", the tenths, then `fin`. The volts and
// the tenths read the value separately, so a conversion in between mixes them.
void afficherTension(uint8 ligne, volatile uint16 *tensionBat, char8 const *fin);

#endif
