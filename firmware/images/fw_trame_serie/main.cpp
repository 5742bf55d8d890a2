// fw_trame_serie: bring-up image of the data frame on the serial link. While the wake
// push-button is held it builds the frame of fixed values and sends it, back to back; it sends
// nothing while the button is released.
#include "HexToASCII.h"
#include "project.h"
#include "trame.h"

uint8 identifiant[6] = {'0', '0', '1', '2', '3', '4'};
// Stand in for the measurements, so that every frame sent is the same.
uint16 TEMPERATURE = 56u;
uint16 TENSION_BAT = 30u;
uint8 temperature[2];
uint8 tensionBatt[2];
uint8 trame[50];

int main(void) {
  uint8 octet;

  UART_1_Start();
  // The builder never writes byte 49; clearing the whole buffer keeps it at 0.
  for (octet = 0u; octet < 50u; octet++) {
    trame[octet] = 0u;
  }

  for (;;) {
    if (SW1_Read() == 0u) {
      HexToASCII(TENSION_BAT, tensionBatt);
      HexToASCII(TEMPERATURE, temperature);
      (void)genererTrameDeDonnees(trame, identifiant, tensionBatt, temperature);
      UART_1_ClearTxBuffer();
      // Goes out up to the NUL the builder puts at byte 48: the 48 bytes of the frame.
      UART_1_PutString((char8 const *)trame);
    }
  }
}
