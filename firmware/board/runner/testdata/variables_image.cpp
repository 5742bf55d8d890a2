// A small image for the runner's own tests whose variables no list names: the runner finds them in
// its executable's debug information. One of each type `expect var` reads, over two files, plain
// or static, volatile or constant; and some it leaves out: a function's own, a pointer, numbers of
// other widths, one in a namespace. Counts the milliseconds in two of them, one in each file.
#include "project.h"

volatile uint8 octet;
volatile int8 relatif;
volatile uint16 mot;
volatile int16 ecart;
volatile uint32 compteur;
volatile float consigne;
char8 caractere;
char8 texte[8];
static volatile uint8 octetsInternes[3];
static char8 const titre[] = "mesures";

volatile int entier;
volatile double precision;
char8 const* volatile pointeur;
namespace reserve {
volatile uint8 cache;
}

// Beside, in variables_image_module.cpp.
extern volatile uint16 mesures;
void mesurer(void);

int main(void) {
  static volatile uint8 passages;

  octet = 200u;
  relatif = -3;
  mot = 4000u;
  ecart = -1234;
  compteur = 70000u;
  consigne = 2.5f;
  caractere = (char8)0xE9;
  texte[0] = 'a';
  texte[1] = 'b';
  texte[2] = 'c';
  octetsInternes[0] = 1u;
  octetsInternes[1] = 2u;
  octetsInternes[2] = 3u;
  entier = -70000;
  precision = 0.5;
  pointeur = titre;
  reserve::cache = 1u;

  for (;;) {
    CyDelay(1u);
    compteur = compteur + 1u;
    passages = (uint8)(passages + 1u);
    mesurer();
  }
}
