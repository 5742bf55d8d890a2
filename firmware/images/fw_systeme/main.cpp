// fw_systeme: the device's integrated image. It measures the temperature (LM335 or DS1621, chosen
// once at start-up) and the battery voltage in interrupt handlers, and while the wake push-button
// is held shows them on the LCD and sends the 48-byte data frame back to back.
#include "HexToASCII.h"
#include "affichage.h"
#include "mesure.h"
#include "project.h"
#include "trame.h"

// Measurements: each handler writes a value and raises its flag; the loop shows the value and
// lowers the flag. Everything the loop and a handler share is volatile so that every pass reads
// memory, never a register copy.
volatile float VAL_TEMP;
volatile uint8 FIN_CONV_TEMP;
volatile uint16 TEMPERATURE;
volatile uint8 TEMPERATURE1;
volatile uint8 i;
volatile uint8 Status_I2C;
volatile uint8 ADRESSE_DS1621;
volatile float VAL_BAT;
volatile uint8 FIN_CONV_BAT;
volatile uint16 TENSION_BAT;

uint8 identifiant[6] = {'0', '0', '1', '2', '3', '4'};
uint8 tensionBatt[2];
uint8 temperature[2];
uint8 trame[50];

void ADC_SAR_1_ISR(void) {
  convertirTemperatureLM335(&VAL_TEMP, &TEMPERATURE);
  FIN_CONV_TEMP = 1u;
}

void ADC_SAR_BAT_ISR(void) {
  convertirTensionBatterie(&VAL_BAT, &TENSION_BAT);
  FIN_CONV_BAT = 1u;
}

// The counter's line stays off during the exchange, so that a period that ends meanwhile is
// taken once, right after. The flag is raised even when the read failed: the loop then shows
// the previous value again.
void ISR_COMPTEUR_Interrupt(void) {
  ISR_COMPTEUR_Disable();
  lireDS1621(ADRESSE_DS1621, &Status_I2C, &TEMPERATURE, &TEMPERATURE1);
  FIN_CONV_TEMP = 1u;
  ISR_COMPTEUR_Enable();
}

void choix_capteur(void) { choisirCapteur(&i, &ADRESSE_DS1621); }

int main(void) {
  uint8 octet;

  Counter_1_Start();
  Clock_1_Start();
  Clock_2_Start();
  PGA_1_Start();
  UART_1_Start();
  for (octet = 0u; octet < 50u; octet++) {
    trame[octet] = 0u;
  }
  choix_capteur();
  FIN_CONV_BAT = 0u;
  ADC_SAR_BAT_Start();
  ADC_SAR_BAT_IRQ_Enable();
  LCD_Char_1_Start();
  LCD_Char_1_Sleep();
  CyGlobalIntEnable();

  for (;;) {
    if (reveillerAffichage() == 0u) {
      continue;
    }

    if (FIN_CONV_TEMP != 0u) {
      LCD_Char_1_Position(0u, 0u);
      LCD_Char_1_PrintString("Temp : ");
      LCD_Char_1_PrintDecUint16(TEMPERATURE);
      LCD_Char_1_PrintString(" ");
      LCD_Char_1_PutChar((char8)0xDF);
      LCD_Char_1_PrintString("C  ");
      FIN_CONV_TEMP = 0u;
    }
    if (FIN_CONV_BAT != 0u) {
      afficherTension(1u, &TENSION_BAT, " V  ");
      FIN_CONV_BAT = 0u;
    }

    HexToASCII(TENSION_BAT, tensionBatt);
    HexToASCII(TEMPERATURE, temperature);
    (void)genererTrameDeDonnees(trame, identifiant, tensionBatt, temperature);
    UART_1_ClearTxBuffer();
    UART_1_PutString((char8 const *)trame);
  }
}
