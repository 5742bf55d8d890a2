// fw_sonde: the board's self-test image. It exercises every model of the virtual board at once:
// the LCD shows the converters' counts and the thermometer, the UART echoes what it receives and
// streams a test line while SW1 is held, the handlers read the converters and the DS1621, and the
// timer toggles LED2. It is not a device image.
#include "mesure.h"
#include "project.h"

static char8 const ligneEssai[] = "tarvik sonde 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";

volatile uint16 COMPTE_SAR_1;  // last count of ADC_SAR_1 (LM335 through PGA_1)
volatile uint16 COMPTE_BAT;    // last count of ADC_SAR_BAT
volatile uint8 TEMP_DS1621;    // whole degrees of the last good DS1621 read
volatile uint8 Status_I2C;     // status of the last I2C step
volatile uint8 LECTURES_I2C;   // good DS1621 reads, modulo 256
volatile uint8 ETAT_LED2;
volatile uint32 ECHOS;  // bytes echoed

void ADC_SAR_1_ISR(void) {
  int16 compte = ADC_SAR_1_GetResult16();
  COMPTE_SAR_1 = (compte < 0) ? 0u : (uint16)compte;
}

void ADC_SAR_BAT_ISR(void) {
  int16 compte = ADC_SAR_BAT_GetResult16();
  COMPTE_BAT = (compte < 0) ? 0u : (uint16)compte;
}

// Reads the temperature register, then starts the next conversion; a failed step closes the
// transfer so that the next period tries again.
void ISR_COMPTEUR_Interrupt(void) {
  uint8 msb;
  uint8 lu;
  ISR_COMPTEUR_Disable();
  lu = 0u;
  (void)I2C_1_MasterClearStatus();
  Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621_CARTE, 0u);
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(DS1621_LIRE_TEMPERATURE);
  }
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterSendRestart(ADRESSE_DS1621_CARTE, 1u);
  }
  if (Status_I2C == 0u) {
    msb = I2C_1_MasterReadByte(1u);
    (void)I2C_1_MasterReadByte(0u);
    lu = 1u;
  }
  fermerTransfertI2C(&Status_I2C);
  // Both bytes came in before the stop: the stop's own status does not undo the read.
  if (lu != 0u) {
    TEMP_DS1621 = msb;
    LECTURES_I2C = (uint8)(LECTURES_I2C + 1u);
  }
  (void)I2C_1_MasterClearStatus();
  if (I2C_1_MasterSendStart(ADRESSE_DS1621_CARTE, 0u) == 0u) {
    (void)I2C_1_MasterWriteByte(DS1621_DEMARRER_CONVERSION);
    (void)I2C_1_MasterSendStop();
  }
  ISR_COMPTEUR_Enable();
}

void ISR_1_Interrupt(void) {
  ETAT_LED2 = (uint8)(ETAT_LED2 ^ 1u);
  LED2_Write(ETAT_LED2);
}

static void afficherMesures(uint16 sar1, uint16 bat, uint8 temp) {
  LCD_Char_1_Position(1u, 0u);
  LCD_Char_1_PutChar('A');
  LCD_Char_1_PrintDecUint16(sar1);
  LCD_Char_1_PrintString(" B");
  LCD_Char_1_PrintDecUint16(bat);
  LCD_Char_1_PrintString(" T");
  LCD_Char_1_PrintDecUint16(temp);
  LCD_Char_1_PrintString("    ");
}

int main(void) {
  uint8 caractere;
  uint16 sar1Affiche = 0xFFFFu;
  uint16 batAffiche = 0xFFFFu;
  uint16 tempAffichee = 0xFFFFu;

  Counter_1_Start();
  Clock_1_Start();
  Clock_2_Start();
  PGA_1_Start();
  UART_1_Start();
  LCD_Char_1_Start();
  LCD_Char_1_Position(0u, 0u);
  LCD_Char_1_PrintString("Sonde tarvik");
  ADC_SAR_1_Start();
  ADC_SAR_1_IRQ_Enable();
  ADC_SAR_BAT_Start();
  ADC_SAR_BAT_IRQ_Enable();
  I2C_1_Start();
  ISR_COMPTEUR_Start();
  Timer_1_Start();
  ISR_1_Start();
  LED3_Write(1u);
  CyGlobalIntEnable();

  for (;;) {
    caractere = UART_1_GetChar();
    if (caractere != 0u) {
      UART_1_PutChar(caractere);
      ECHOS = ECHOS + 1u;
    }
    if (SW1_Read() == 0u) {
      UART_1_PutString(ligneEssai);
    }
    if (COMPTE_SAR_1 != sar1Affiche || COMPTE_BAT != batAffiche || TEMP_DS1621 != tempAffichee) {
      sar1Affiche = COMPTE_SAR_1;
      batAffiche = COMPTE_BAT;
      tempAffichee = TEMP_DS1621;
      afficherMesures(sar1Affiche, batAffiche, (uint8)tempAffichee);
    }
    if (caractere == 0u && SW1_Read() != 0u) {
      CyWaitForInterrupt();
    }
  }
}
