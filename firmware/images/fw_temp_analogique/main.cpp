// fw_temp_analogique: bring-up image of the LM335 temperature, always on display. The unit is
// written once at start-up from column 3; each new temperature is written from column 0 without
// clearing, so that the converter and the display can be checked with no push-button.
#include "mesure.h"
#include "project.h"

// Shared with the handler: volatile so that every pass of the loop reads memory.
volatile float VAL_TEMP;
volatile uint8 FIN_CONV;
volatile uint16 TEMPERATURE;

void ADC_SAR_1_ISR(void) {
  convertirTemperatureLM335(&VAL_TEMP, &TEMPERATURE);
  FIN_CONV = 1u;
}

int main(void) {
  Counter_1_Start();
  Clock_1_Start();
  Clock_2_Start();
  PGA_1_Start();
  LCD_Char_1_Start();
  LCD_Char_1_Position(0u, 3u);
  LCD_Char_1_PrintString(" ");
  LCD_Char_1_PutChar((char8)0xDF);
  LCD_Char_1_PrintString("C");
  CyGlobalIntEnable();
  FIN_CONV = 0u;
  ADC_SAR_1_Start();
  ADC_SAR_1_IRQ_Enable();

  for (;;) {
    if (FIN_CONV != 0u) {
      LCD_Char_1_Position(0u, 0u);
      LCD_Char_1_PrintDecUint16(TEMPERATURE);
      FIN_CONV = 0u;
    } else {
      // Only the handler can raise the flag: sleep until it has run rather than spin.
      CyWaitForInterrupt();
    }
  }
}
