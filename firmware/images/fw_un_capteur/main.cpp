// fw_un_capteur: bring-up image of the LM335 temperature alone. While the wake push-button is
// held, row 0 shows the latest temperature; the display sleeps otherwise.
#include "mesure.h"
#include "project.h"

// Shared with the handler: volatile so that every pass of the loop reads memory.
volatile float VAL_TEMP;
volatile uint8 FIN_CONV;
volatile uint16 TEMPERATURE;
// Kept from the two-sensor image's variables; this image has no DS1621 and never writes it.
volatile uint8 TEMPERATURE1;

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
  LCD_Char_1_Sleep();
  ADC_SAR_1_Start();
  ADC_SAR_1_IRQ_Enable();
  CyGlobalIntEnable();

  for (;;) {
    if (SW1_Read() != 0u) {
      LCD_Char_1_Sleep();
      continue;
    }
    // Wakeup alone leaves the display dark after two sleeps in a row; the control byte does not.
    LCD_Char_1_Wakeup();
    LCD_Char_1_WriteControl(0x0Cu);

    // No trailing spaces: a shorter number leaves the end of the previous text on the row.
    if (FIN_CONV != 0u) {
      LCD_Char_1_Position(0u, 0u);
      LCD_Char_1_PrintDecUint16(TEMPERATURE);
      LCD_Char_1_PrintString(" ");
      LCD_Char_1_PutChar((char8)0xDF);
      LCD_Char_1_PrintString("C");
      FIN_CONV = 0u;
    }
  }
}
