// The measurement chain's conversions and bus sequence, shared by every image that measures.
// The constants and the order of the single-precision operations are those of the device: the
// results are exact for every 10-bit count because of them.
#include "mesure.h"

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "I2C_1.h"
#include "ISR_COMPTEUR.h"
#include "Pin_7.h"

// Written out because the C++ cast is undefined for negative values, NaN and values past the
// 32-bit range, where the target's instruction has a defined result.
uint16 tronquer(float valeur) {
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

void convertirTemperatureLM335(volatile float *valTemp, volatile uint16 *temperature) {
  *valTemp = (float)ADC_SAR_1_GetResult16();
  *valTemp = ((*valTemp - 682.0f) + (*valTemp - 682.0f)) / 5.0f;
  *temperature = tronquer(*valTemp);
}

void convertirTensionBatterie(volatile float *valBat, volatile uint16 *tensionBat) {
  *valBat = (float)ADC_SAR_BAT_GetResult16();
  *valBat = *valBat * 50.0f / 32.0f;
  *valBat = *valBat / 32.0f;
  *tensionBat = tronquer(*valBat);
}

// Two separate tests, not an else: a level other than 0 or 1 would start neither path.
void choisirCapteur(volatile uint8 *choix, volatile uint8 *adresseDS1621) {
  *choix = Pin_7_Read();
  if (*choix == 0u) {
    ISR_COMPTEUR_Disable();
    ISR_COMPTEUR_Stop();
    I2C_1_Stop();
    ADC_SAR_1_Start();
    ADC_SAR_1_IRQ_Enable();
  }
  if (*choix == 1u) {
    ADC_SAR_1_IRQ_Disable();
    ADC_SAR_1_Stop();
    *adresseDS1621 = ADRESSE_DS1621_CARTE;
    I2C_1_Start();
    ISR_COMPTEUR_Start();
    ISR_COMPTEUR_Enable();
  }
}

void fermerTransfertI2C(volatile uint8 *statusI2C) {
  if (*statusI2C == 0u) {
    *statusI2C = I2C_1_MasterSendStop();
  } else {
    (void)I2C_1_MasterSendStop();
  }
}

void lireDS1621(uint8 adresseDS1621, volatile uint8 *statusI2C, volatile uint16 *temperature,
                volatile uint8 *temperature1) {
  (void)I2C_1_MasterClearStatus();
  *statusI2C = I2C_1_MasterSendStart(adresseDS1621, 0u);
  if (*statusI2C == 0u) {
    *statusI2C = I2C_1_MasterWriteByte(DS1621_DEMARRER_CONVERSION);
    fermerTransfertI2C(statusI2C);
  }

  (void)I2C_1_MasterClearStatus();
  *statusI2C = I2C_1_MasterSendStart(adresseDS1621, 0u);
  if (*statusI2C == 0u) {
    *statusI2C = I2C_1_MasterWriteByte(DS1621_LIRE_TEMPERATURE);
    if (*statusI2C == 0u) {
      *statusI2C = I2C_1_MasterSendRestart(adresseDS1621, 1u);
    }
    if (*statusI2C == 0u) {
      *temperature = I2C_1_MasterReadByte(1u);
      *temperature1 = I2C_1_MasterReadByte(0u);
    }
    fermerTransfertI2C(statusI2C);
  }
}
