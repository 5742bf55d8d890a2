// fw_commande_vanne: the valve trip command image. A host sends command frames on the serial
// link (device identifier, one command digit, carriage return) to trip the valve or to read the
// contact BP2; every received line is echoed on the LCD, and the local push-button BP1 trips the
// valve on its release. One polling loop, no interrupts.
#include "project.h"

// The frame under reception. `i` is an 8-bit counter on purpose: it wraps from 255 to 0, so an
// over-long frame overwrites its own beginning instead of running past the buffer.
char8 trameCommande[256];
uint8 i;
char8 caractere;
int8 commande;

// Command code of a frame: -1 when it is not addressed to this board, else the digit at
// position 6 (0 when that character is not a digit). The comparison stops at the first
// difference, so a frame shorter than the identifier is never read past its NUL.
int8 AnalyserTrame(char8 const identifiant[], char8 trame[]) {
  uint8 position;
  for (position = 0u; position < 6u; position++) {
    if (trame[position] != identifiant[position]) {
      return -1;
    }
  }
  if ((trame[6] >= '0') && (trame[6] <= '9')) {
    return (int8)(trame[6] - '0');
  }
  return 0;
}

// The trip: the output held low for 8 s while LED2 blinks once a second. A timed pulse, not a
// latched state; the link is not read meanwhile.
void Declencher(void) {
  uint8 clignotement;
  CommandeDeclenchement_Write(0u);
  for (clignotement = 0u; clignotement < 8u; clignotement++) {
    LED2_Write(0u);
    CyDelay(500u);
    LED2_Write(1u);
    CyDelay(500u);
  }
  CommandeDeclenchement_Write(1u);
}

// The board has no rearm output: the request is accepted and does nothing.
void Rearmer(void) {}

// Row 0 gets the contact's level as a digit and its wording; the host gets the state reply.
void LireEtat(void) {
  LCD_Char_1_Position(0u, 0u);
  LCD_Char_1_PrintDecUint16((uint16)BP2_Read());
  UART_1_ClearTxBuffer();
  if (BP2_Read() == 1u) {
    UART_1_PutString("00122321\r\n");
    LCD_Char_1_PrintString(" Contact");
  } else {
    UART_1_PutString("00122320\r\n");
    LCD_Char_1_PrintString(" Pas Contact");
  }
  UART_1_ClearTxBuffer();
}

int main(void) {
  UART_1_Start();
  LCD_Char_1_Start();
  alim_Write(1u);
  CommandeDeclenchement_Write(1u);
  LED3_Write(0u);
  CyDelay(1000u);
  i = 0u;

  for (;;) {
    // A NUL is what GetChar gives for "nothing" and for a receive error alike; line feeds are
    // dropped so that CR LF and CR end a frame the same way.
    caractere = (char8)UART_1_GetChar();
    if ((caractere != 0) && (caractere != '\n')) {
      if (caractere == '\r') {
        trameCommande[i] = '\0';
        i = 0u;
        UART_1_ClearRxBuffer();
        LCD_Char_1_WriteControl(1u);
        LCD_Char_1_Position(1u, 0u);
        LCD_Char_1_PrintString(trameCommande);
        commande = AnalyserTrame("001223", trameCommande);
        if (commande == 3) {
          Declencher();
        } else if (commande == 4) {
          Rearmer();
        } else if (commande == 2) {
          LireEtat();
        }
      } else {
        trameCommande[i] = caractere;
        i = (uint8)(i + 1u);
      }
    }

    // The trip waits for the button's release, so that holding it trips once.
    if (BP1_Read() == 0u) {
      while (BP1_Read() == 0u) {
      }
      Declencher();
    }
  }
}
