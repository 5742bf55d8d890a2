// fw_systeme: the device's integrated image. It measures the temperature (LM335 or DS1621, chosen
// once at start-up) and the battery voltage in interrupt handlers, and while the wake push-button
// is held shows them on the LCD and sends the 48-byte data frame back to back.
#include "HexToASCII.h"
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

// Float to uint16 as the target's conversion does it: toward zero as an unsigned 32-bit integer,
// 0 for negative values, values below 1 and NaN, saturated above the 32-bit range, then kept
// modulo 65536. Written out because the C++ cast is undefined for most of these.
static uint16 tronquer(float valeur) {
  uint32 entier;
  if (!(valeur >= 1.0f)) {
    entier = 0u;
  } else if (valeur >= 4294967296.0f) {
    entier = 0xFFFFFFFFu;
  } else {
    entier = (uint32)valeur;
  }
  return (uint16)(entier & 0xFFFFu);
}

void ADC_SAR_1_ISR(void) {
  VAL_TEMP = (float)ADC_SAR_1_GetResult16();
  VAL_TEMP = ((VAL_TEMP - 682.0f) + (VAL_TEMP - 682.0f)) / 5.0f;
  TEMPERATURE = tronquer(VAL_TEMP);
  FIN_CONV_TEMP = 1u;
}

void ADC_SAR_BAT_ISR(void) {
  VAL_BAT = (float)ADC_SAR_BAT_GetResult16();
  VAL_BAT = VAL_BAT * 50.0f / 32.0f;
  VAL_BAT = VAL_BAT / 32.0f;
  TENSION_BAT = tronquer(VAL_BAT);
  FIN_CONV_BAT = 1u;
}

// Starts a DS1621 conversion, then reads the register, which holds the previous one. A failed
// step past the address leaves the transfer open; it is closed with a stop (whose own status is
// not kept, so Status_I2C still names the failure) so that the next interrupt can read again.
void ISR_COMPTEUR_Interrupt(void) {
  ISR_COMPTEUR_Disable();

  (void)I2C_1_MasterClearStatus();
  Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621, 0u);
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(0xEEu);
    if (Status_I2C == 0u) {
      Status_I2C = I2C_1_MasterSendStop();
    } else {
      (void)I2C_1_MasterSendStop();
    }
  }

  (void)I2C_1_MasterClearStatus();
  Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621, 0u);
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(0xAAu);
    if (Status_I2C == 0u) {
      Status_I2C = I2C_1_MasterSendRestart(ADRESSE_DS1621, 1u);
    }
    if (Status_I2C == 0u) {
      TEMPERATURE = I2C_1_MasterReadByte(1u);
      TEMPERATURE1 = I2C_1_MasterReadByte(0u);
      Status_I2C = I2C_1_MasterSendStop();
    } else {
      (void)I2C_1_MasterSendStop();
    }
  }

  FIN_CONV_TEMP = 1u;
  ISR_COMPTEUR_Enable();
}

void choix_capteur(void) {
  i = Pin_7_Read();
  if (i == 0u) {
    ISR_COMPTEUR_Disable();
    ISR_COMPTEUR_Stop();
    I2C_1_Stop();
    ADC_SAR_1_Start();
    ADC_SAR_1_IRQ_Enable();
  }
  if (i == 1u) {
    ADC_SAR_1_IRQ_Disable();
    ADC_SAR_1_Stop();
    ADRESSE_DS1621 = 72u;
    I2C_1_Start();
    ISR_COMPTEUR_Start();
    ISR_COMPTEUR_Enable();
  }
}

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
    if (SW1_Read() != 0u) {
      LCD_Char_1_Sleep();
      continue;
    }
    LCD_Char_1_Wakeup();
    LCD_Char_1_WriteControl(0x0Cu);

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
      LCD_Char_1_Position(1u, 0u);
      LCD_Char_1_PrintString("Tension : ");
      LCD_Char_1_PrintDecUint16((uint16)(TENSION_BAT / 10u));
      LCD_Char_1_PrintString(".");
      LCD_Char_1_PrintDecUint16((uint16)(TENSION_BAT % 10u));
      LCD_Char_1_PrintString(" V  ");
      FIN_CONV_BAT = 0u;
    }

    HexToASCII(TENSION_BAT, tensionBatt);
    HexToASCII(TEMPERATURE, temperature);
    (void)genererTrameDeDonnees(trame, identifiant, tensionBatt, temperature);
    UART_1_ClearTxBuffer();
    UART_1_PutString((char8 const *)trame);
  }
}
