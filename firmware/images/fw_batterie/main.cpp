// fw_batterie: bring-up image of the battery voltage. While the wake push-button is held, row 0
// shows the latest voltage in volts and tenths; the display sleeps otherwise.
#include "affichage.h"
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
    if (reveillerAffichage() == 0u) {
      continue;
    }

    if (FIN_CONV_BAT != 0u) {
      afficherTension(0u, &TENSION_BAT, " V");
      FIN_CONV_BAT = 0u;
    }
  }
}
