// The two-line message of the LCD bring-up images, written at fixed places on LCD_1 so that a
// misplaced or missing character shows at once.
#ifndef TARVIK_MESSAGE_FORMATION_H
#define TARVIK_MESSAGE_FORMATION_H

// "Formation" from row 0 column 4, the course label KRV4M from row 1 column 6. Nothing else of
// the display is written.
void afficherMessageFormation(void);

#endif
