// fw_deux_capteurs: bring-up image of the temperature measurement with the sensor choice. The
// sensor-select input picks the LM335 or the DS1621 at start-up; while the wake push-button is
// held, row 0 shows the latest temperature.
#include "affichage.h"
#include "mesure.h"
#include "project.h"

// Shared with the handlers: volatile so that every pass of the loop reads memory.
volatile float VAL_TEMP;
volatile uint8 FIN_CONV;
volatile uint16 TEMPERATURE;
volatile uint8 TEMPERATURE1;
volatile uint8 i;
volatile uint8 Status_I2C;
volatile uint8 ADRESSE_DS1621;

void ADC_SAR_1_ISR(void) {
  convertirTemperatureLM335(&VAL_TEMP, &TEMPERATURE);
  FIN_CONV = 1u;
}

// The counter's line stays off during the exchange, so that a period that ends meanwhile is
// taken once, right after. The flag is raised even when the read failed.
void ISR_COMPTEUR_Interrupt(void) {
  ISR_COMPTEUR_Disable();
  lireDS1621(ADRESSE_DS1621, &Status_I2C, &TEMPERATURE, &TEMPERATURE1);
  FIN_CONV = 1u;
  ISR_COMPTEUR_Enable();
}

void choix_capteur(void) { choisirCapteur(&i, &ADRESSE_DS1621); }

int main(void) {
  Counter_1_Start();
  Clock_1_Start();
  Clock_2_Start();
  PGA_1_Start();
  choix_capteur();
  LCD_Char_1_Start();
  LCD_Char_1_Sleep();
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
