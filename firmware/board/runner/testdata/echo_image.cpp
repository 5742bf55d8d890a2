// A small image for the runner's own tests: it echoes what it receives on the serial link, lights
// LED2 while SW1 is pressed, writes on the LCD, sends a data frame on request, and lets its main
// return on request, so that every kind of scenario step has something to look at.
#include "project.h"

volatile uint16 octetsRecus;
volatile uint8 dernierOctet;
volatile int16 ecart;
volatile float consigne;
char8 message[8];

// The data frame for identifier "001234", battery 37 tenths and 23 °C, then one with its
// checksum spoiled.
static char8 const trameValide[] =
    "\x03\xFF\xFF\xFF\x0A\x0A"
    "0012345681002500170000000000000000000000"
    "\x8F\x0D";
static char8 const trameFausse[] =
    "\x03\xFF\xFF\xFF\x0A\x0A"
    "0012345681002500170000000000000000000000"
    "\x8E\x0D";

static void afficherTemperature(void) {
  LCD_Char_1_Position(1u, 0u);
  LCD_Char_1_PrintString("T=21");
  LCD_Char_1_PutChar((char8)0xDF);
  LCD_Char_1_PutChar('C');
}

// Returns 0 when main must return.
static uint8 traiterOctet(uint8 octet) {
  octetsRecus = octetsRecus + 1u;
  dernierOctet = octet;
  switch (octet) {
    case 'F': UART_1_PutString(trameValide); break;
    case 'G': UART_1_PutString(trameFausse); break;
    case 'T': afficherTemperature(); break;
    case 'S': LCD_Char_1_Stop(); break;
    case 'Q': return 0u;
    default: UART_1_PutChar(octet); break;
  }
  return 1u;
}

int main(void) {
  uint8 octet;
  octetsRecus = 0u;
  dernierOctet = 0u;
  ecart = -5;
  consigne = 21.5f;
  message[0] = 'p';
  message[1] = 'r';
  message[2] = 'e';
  message[3] = 't';
  message[4] = '\0';

  LCD_Char_1_Start();
  LCD_Char_1_Position(0u, 0u);
  LCD_Char_1_PrintString("pret");
  UART_1_Start();
  for (;;) {
    octet = UART_1_GetChar();
    while (octet != 0u) {
      if (traiterOctet(octet) == 0u) {
        return 0;
      }
      octet = UART_1_GetChar();
    }
    LED2_Write(SW1_Read() == 0u ? 1u : 0u);
    CyDelayUs(200u);
  }
}
