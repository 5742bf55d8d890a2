// fw_lcd_message: bring-up image of the LCD alone. It writes a fixed two-line message once on a
// cleared display and then does nothing more.
#include "message_formation.h"
#include "project.h"

int main(void) {
  LCD_1_Start();
  LCD_1_WriteControl(0x01u);
  afficherMessageFormation();

  // Nothing is enabled, so the processor sleeps here for good.
  for (;;) {
    CyWaitForInterrupt();
  }
}
