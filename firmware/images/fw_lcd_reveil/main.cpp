// fw_lcd_reveil: bring-up image of the LCD with the wake push-button. The message shows while
// SW1 is held and the display is dark otherwise.
#include "message_formation.h"
#include "project.h"

int main(void) {
  LCD_1_Start();
  LCD_1_Sleep();

  for (;;) {
    if (SW1_Read() == 0u) {
      // After two sleeps in a row Wakeup alone leaves the display off: the control byte 12
      // (display on, cursor and blink off) switches it on on every pass.
      LCD_1_Wakeup();
      LCD_1_WriteControl(12u);
      afficherMessageFormation();
    }
    LCD_1_Sleep();
  }
}
