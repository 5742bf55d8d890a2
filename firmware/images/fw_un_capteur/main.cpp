// fw_un_capteur: bring-up image of the LM335 temperature alone. While the wake push-button is
// held, row 0 shows the latest temperature; the display sleeps otherwise.
#include "affichage.h"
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
    if (reveillerAffichage() == 0u) {
      continue;
    }

    if (FIN_CONV != 0u) {
      afficherTemperature(&TEMPERATURE);
      FIN_CONV = 0u;
    }
  }
}
