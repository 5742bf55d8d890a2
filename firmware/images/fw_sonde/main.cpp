// Probe image placeholder.
#include "project.h"

volatile uint8 compteur;

int main(void) {
  for (;;) {
    LED2_Write(compteur & 1u);
    compteur = compteur + 1u;
    CyDelay(100);
  }
}
