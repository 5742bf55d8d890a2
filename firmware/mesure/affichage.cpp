// The LCD pieces shared by the measurement images.
#include "affichage.h"

#include "LCD_Char_1.h"
#include "SW1.h"

uint8 reveillerAffichage(void) {
  if (SW1_Read() != 0u) {
    LCD_Char_1_Sleep();
    return 0u;
  }
  LCD_Char_1_Wakeup();
  LCD_Char_1_WriteControl(0x0Cu);
  return 1u;
}

void afficherTemperature(volatile uint16 *temperature) {
  LCD_Char_1_Position(0u, 0u);
  LCD_Char_1_PrintDecUint16(*temperature);
  LCD_Char_1_PrintString(" ");
  LCD_Char_1_PutChar((char8)0xDF);
  LCD_Char_1_PrintString("C");
}

void afficherTension(uint8 ligne, volatile uint16 *tensionBat, char8 const *fin) {
  LCD_Char_1_Position(ligne, 0u);
  LCD_Char_1_PrintString("Tension : ");
  LCD_Char_1_PrintDecUint16((uint16)(*tensionBat / 10u));
  LCD_Char_1_PrintString(".");
  LCD_Char_1_PrintDecUint16((uint16)(*tensionBat % 10u));
  LCD_Char_1_PrintString(fin);
}
