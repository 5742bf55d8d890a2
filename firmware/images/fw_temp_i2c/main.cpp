// fw_temp_i2c: the bench image of the DS1621 driver. Every 4 s the timer's handler starts a
// one-shot conversion, polls for its end, reads the whole degrees and shows them on LCD_1;
// main only idles. A cycle that cannot be trusted shows "--" instead of digits.
#include "mesure.h"
#include "project.h"

// About one second of polling (each pass ends with a 10 ms wait), where a conversion takes at
// most 750 ms: a thermometer that never reports the end cannot hold the handler any longer.
#define PASSES_ATTENTE_MAX 100u

// Status of the last I2C bus step; 0 means done and acknowledged.
volatile uint8 Status_I2C;
// The last configuration byte read by WaitConvert; bit 7 is the thermometer's done flag.
volatile uint8 Attente;
// Set by any step of the current cycle that failed, or by a conversion that never ended: the
// temperature read in that cycle, if any, is stale or invented and must not be shown.
volatile uint8 ECHEC_MESURE;
// 1 once the thermometer has accepted one-shot mode. A thermometer missing at start-up keeps
// its factory continuous mode, in which the done flag never rises, so the handler configures
// it again until that succeeds.
volatile uint8 CONFIG_DS1621;

void InitDS1621(void) {
  (void)I2C_1_MasterClearStatus();
  Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621_CARTE, 0u);
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(DS1621_ACCES_CONFIGURATION);
  }
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(0x01u);
  }
  fermerTransfertI2C(&Status_I2C);
  if (Status_I2C == 0u) {
    CONFIG_DS1621 = 1u;
  }
}

void StartConvert(void) {
  (void)I2C_1_MasterClearStatus();
  Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621_CARTE, 0u);
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(DS1621_DEMARRER_CONVERSION);
  }
  fermerTransfertI2C(&Status_I2C);
  // Without a new conversion the register still holds the previous one.
  if (Status_I2C != 0u) {
    ECHEC_MESURE = 1u;
  }
}

void WaitConvert(void) {
  uint8 passe;
  uint8 lu;

  // A done flag left from an earlier cycle must not end this one's wait.
  Attente = 0u;
  lu = 0u;
  for (passe = 0u; passe < PASSES_ATTENTE_MAX; passe++) {
    (void)I2C_1_MasterClearStatus();
    Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621_CARTE, 0u);
    if (Status_I2C == 0u) {
      Status_I2C = I2C_1_MasterWriteByte(DS1621_ACCES_CONFIGURATION);
    }
    if (Status_I2C == 0u) {
      Status_I2C = I2C_1_MasterSendRestart(ADRESSE_DS1621_CARTE, 1u);
    }
    if (Status_I2C == 0u) {
      lu = I2C_1_MasterReadByte(0u);
    }
    fermerTransfertI2C(&Status_I2C);
    // A read that the bus lost shows up as a failed stop; its byte is not kept.
    if (Status_I2C == 0u) {
      Attente = lu;
    }
    CyDelay(10u);
    if ((Attente & 0x80u) != 0u) {
      return;
    }
  }
  ECHEC_MESURE = 1u;
}

// Whole degrees beyond the two-digit field: the byte is the thermometer's two's complement
// (-55 to +125 °C), written right-aligned so that it ends in column 6 like two digits do.
static void AfficherDegresSignes(uint8 Temp) {
  char8 texte[5];
  uint8 grandeur;
  uint8 debut;

  grandeur = (Temp >= 128u) ? (uint8)(256u - Temp) : Temp;
  debut = 4u;
  texte[4] = '\0';
  do {
    debut--;
    texte[debut] = (char8)('0' + (grandeur % 10u));
    grandeur = (uint8)(grandeur / 10u);
  } while (grandeur != 0u);
  if (Temp >= 128u) {
    debut--;
    texte[debut] = '-';
  }
  LCD_1_Position(1u, (uint8)(3u + debut));
  LCD_1_PrintString(&texte[debut]);
}

void AffichageT(uint8 Temp) {
  char8 dizaine;
  char8 unite;

  dizaine = (char8)('0' + (Temp / 10u));
  unite = (char8)('0' + (Temp % 10u));
  LCD_1_WriteControl(1u);
  LCD_1_Position(0u, 0u);
  LCD_1_PrintString("Temperature : ");
  if (ECHEC_MESURE != 0u) {
    LCD_1_Position(1u, 5u);
    LCD_1_PrintString("--");
  } else if (Temp < 100u) {
    LCD_1_Position(1u, 5u);
    LCD_1_PutChar(dizaine);
    LCD_1_PutChar(unite);
  } else {
    AfficherDegresSignes(Temp);
  }
  LCD_1_Position(1u, 8u);
  LCD_1_PutChar((char8)0xDF);
  LCD_1_PrintString("C");
}

void ReadConvert(void) {
  uint8 ResMSB;

  ResMSB = 0u;
  (void)I2C_1_MasterClearStatus();
  Status_I2C = I2C_1_MasterSendStart(ADRESSE_DS1621_CARTE, 0u);
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterWriteByte(DS1621_LIRE_TEMPERATURE);
  }
  if (Status_I2C == 0u) {
    Status_I2C = I2C_1_MasterSendRestart(ADRESSE_DS1621_CARTE, 1u);
  }
  if (Status_I2C == 0u) {
    ResMSB = I2C_1_MasterReadByte(1u);
    // The half degree is not shown: the byte is read only to end the register properly.
    (void)I2C_1_MasterReadByte(0u);
  }
  fermerTransfertI2C(&Status_I2C);
  if (Status_I2C != 0u) {
    ECHEC_MESURE = 1u;
  }
  AffichageT(ResMSB);
}

void ISR_1_Interrupt(void) {
  ECHEC_MESURE = 0u;
  if (CONFIG_DS1621 == 0u) {
    InitDS1621();
    if (CONFIG_DS1621 != 0u) {
      // The configuration goes to the thermometer's EEPROM, which takes up to 10 ms.
      CyDelay(10u);
    }
  }
  StartConvert();
  WaitConvert();
  ReadConvert();
}

int main(void) {
  LCD_1_Start();
  LCD_1_WriteControl(1u);
  I2C_1_Start();
  InitDS1621();
  Timer_1_Start();
  Clock_1_Start();
  ISR_1_Start();
  CyGlobalIntEnable();

  for (;;) {
    CyWaitForInterrupt();
  }
}
