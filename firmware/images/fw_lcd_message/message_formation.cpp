// The message shared by fw_lcd_message and fw_lcd_reveil.
#include "message_formation.h"

#include "LCD_1.h"

// The label goes out as a string and then two single characters, so that both the string and
// the character operations of the LCD are exercised.
void afficherMessageFormation(void) {
  LCD_1_Position(0u, 4u);
  LCD_1_PrintString("Formation");
  LCD_1_Position(1u, 6u);
  LCD_1_PrintString("KRV");
  LCD_1_PutChar('4');
  LCD_1_PutChar('M');
}
