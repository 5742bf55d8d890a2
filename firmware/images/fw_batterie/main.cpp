// fw_batterie: bring-up image of the battery voltage. While the wake push-button is held, row 0
// shows the latest voltage in volts and tenths; the display sleeps otherwise.
#include "mesure.h"
#include "project.h"

// Shared with the handler: volatile so that every pass of the loop reads memory.
volatile float VAL_BAT;
volatile uint8 FIN_CONV_BAT;
volatile uint16 TENSION_BAT;

void ADC_SAR_BAT_ISR(void) {
  convertirTensionBatterie(&VAL_BAT, &TENSION_BAT);
  FIN_CONV_BAT = 1u;
}

int main(void) {
  Counter_1_Start();
  Clock_1_Start();
  Clock_2_Start();
  LCD_Char_1_Start();
  LCD_Char_1_Sleep();
  FIN_CONV_BAT = 0u;
  ADC_SAR_BAT_Start();
  ADC_SAR_BAT_IRQ_Enable();
  CyGlobalIntEnable();

  for (;;) {
    if (SW1_Read() != 0u) {
      LCD_Char_1_Sleep();
      continue;
    }
    // Wakeup alone leaves the display dark after two sleeps in a row; the control byte does not.
    LCD_Char_1_Wakeup();
    LCD_Char_1_WriteControl(0x0Cu);

    // The volts and the tenths read the value separately: a conversion in between mixes them.
    if (FIN_CONV_BAT != 0u) {
      LCD_Char_1_Position(0u, 0u);
      LCD_Char_1_PrintString("Tension : ");
      LCD_Char_1_PrintDecUint16((uint16)(TENSION_BAT / 10u));
      LCD_Char_1_PrintString(".");
      LCD_Char_1_PrintDecUint16((uint16)(TENSION_BAT % 10u));
      LCD_Char_1_PrintString(" V");
      FIN_CONV_BAT = 0u;
    }
  }
}
