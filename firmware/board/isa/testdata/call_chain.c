/* Faults deep in calls, in handlers and in inlined code, for the call chains of their reports:
   one scenario per run (written by the test before the run into .noinit). The lines a report
   must name carry a marker comment, `@name`, which the test looks for. */
#include "test_gate.h"

volatile unsigned int scenario __attribute__((section(".noinit")));
volatile unsigned int compteur;
volatile unsigned int *volatile en_flash = (volatile unsigned int *)0x400u;

__attribute__((noinline)) void ecrit_en_flash(unsigned int valeur) { *en_flash = valeur; /* @faute */ }

__attribute__((noinline)) void second(unsigned int n) {
  ecrit_en_flash(n * 3u); /* @appel-second */
  compteur = n;
}

__attribute__((noinline)) void premier(unsigned int n) {
  second(n + 1u); /* @appel-premier */
  compteur = n;
}

/* Interrupt line 0: the test requests it while main waits in attend(). */
void Irq0_Handler(void) {
  ecrit_en_flash(0x1Au); /* @appel-irq0 */
  compteur = 0u;
}

/* Interrupt line 1: the test runs it from inside the gate call of appelle_la_porte(). */
void Irq1_Handler(void) {
  premier(7u); /* @appel-irq1 */
  compteur = 0u;
}

__attribute__((noinline)) void attend(void) {
  for (;;) {
    compteur = compteur + 1u; /* @attente */
  }
}

/* The handler run from the gate call returns to the instruction after the store: the next line. */
__attribute__((noinline)) void appelle_la_porte(void) {
  envoie(0x5A5A0001u);
  compteur = 1u; /* @retour-porte */
}

static inline __attribute__((always_inline)) void ecrit_en_ligne(unsigned int valeur) {
  *en_flash = valeur + compteur; /* @faute-en-ligne */
}

__attribute__((noinline)) void appelle_en_ligne(unsigned int n) {
  ecrit_en_ligne(n); /* @appel-en-ligne */
  compteur = n;
}

int main(void) {
  switch (scenario) {
    case 0: premier(1u); break;          /* @appel-main */
    case 1: attend(); break;             /* @attend */
    case 2: appelle_la_porte(); break;   /* @appelle-porte */
    case 3: appelle_en_ligne(5u); break; /* @main-en-ligne */
    default: break;
  }
  return 0;
}
