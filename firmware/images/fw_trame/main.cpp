// fw_trame: bring-up image of the data frame builder alone. It rebuilds the frame of fixed values
// forever, in memory only, so that the buffer can be inspected with a debugger.
#include "HexToASCII.h"
#include "trame.h"

uint8 identifiant[6] = {'0', '0', '1', '2', '3', '4'};
// Stand in for the measurements, so that every frame built is the same.
uint16 TEMPERATURE = 56u;
uint16 TENSION_BAT = 30u;
uint8 temperature[2];
uint8 tensionBatt[2];
uint8 trame[50];

int main(void) {
  uint8 octet;

  // The builder never writes byte 49; clearing the whole buffer keeps it at 0.
  for (octet = 0u; octet < 50u; octet++) {
    trame[octet] = 0u;
  }

  for (;;) {
    HexToASCII(TENSION_BAT, tensionBatt);
    HexToASCII(TEMPERATURE, temperature);
    (void)genererTrameDeDonnees(trame, identifiant, tensionBatt, temperature);
  }
}
