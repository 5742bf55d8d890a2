// fw_serie: bring-up image of the serial transmitter. While the wake push-button is held it
// sends "abcdef" again and again, back to back; it sends nothing while the button is released.
#include "project.h"

// Exactly the six characters, with no terminating NUL: the text has a fixed length.
uint8 trame[6] = {'a', 'b', 'c', 'd', 'e', 'f'};

int main(void) {
  uint8 octet;

  UART_1_Start();

  for (;;) {
    if (SW1_Read() == 0u) {
      UART_1_ClearTxBuffer();
      // PutString would read on past the array looking for a NUL that is not there; sending
      // the six bytes one by one puts the same characters on the link at the same pace.
      for (octet = 0u; octet < (uint8)sizeof(trame); octet++) {
        UART_1_PutChar(trame[octet]);
      }
    }
  }
}
