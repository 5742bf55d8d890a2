/* The debugger's test program: a loop of ten passes that writes and reads a word of RAM each
   pass, an IT block, then two gate calls during which the test runs a handler that makes a call
   of its own. Every instruction the tests halt at, step to or expect has a label. */
  .syntax unified
  .cpu cortex-m3
  .thumb

  .equ GATE, 0x40000000
  .equ FINISHED, 0xD0D0D0D0
  .equ CALL, 0x5A5A0001
  .equ HANDLER_CALL, 0x5A5A0002

  .bss
  .global surveille
surveille: .space 4   /* the loop's pass number, written each pass */
  .global lu
lu: .space 4          /* read each pass */
  .global compteurs
compteurs: .space 8   /* runs of the handlers of lines 0 and 1 */
  .global compte_it
compte_it: .space 4   /* what the IT block left in r9 */

  .text
  .global Reset_Handler
  .type Reset_Handler, %function
Reset_Handler:
  cpsie i
  movs r4, #0
  ldr r6, =surveille
  ldr r7, =lu
  .global boucle
boucle:
  adds r4, #1
  .global milieu
milieu:
  adds r5, r4, r4
  .global ecrit
ecrit:
  str r4, [r6]
  .global apres_ecriture
apres_ecriture:
  ldr r0, [r7]
  .global apres_lecture
apres_lecture:
  cmp r4, #10
  .global saut
saut:
  bne boucle
  .global fin_boucle
fin_boucle:
  movs r8, #2
  movs r9, #0
  cmp r4, #10
  ite eq
  .global dans_it
dans_it:
  addeq r9, r9, #1    /* runs: an instruction run twice would show in compte_it */
  .global dans_it_sinon
dans_it_sinon:
  movne r9, #5        /* skipped */
  .global vers_apres_it
vers_apres_it:
  b apres_it          /* the IT block ends its block */
  .global apres_it
apres_it:
  ldr r0, =compte_it
  str r9, [r0]
  b avant_appels      /* and the block after it makes no gate call */
  .global avant_appels
avant_appels:
  ldr r1, =GATE
  .global appels
appels:
  ldr r0, =CALL
  .global appel
appel:
  str r0, [r1]        /* the test runs line 1's handler during this call */
  .global apres_appel
apres_appel:
  subs r8, #1
  bne appels
  ldr r0, =FINISHED
  str r0, [r1]
1:b 1b
  .size Reset_Handler, . - Reset_Handler
  .ltorg

  .global Irq0_Handler
  .type Irq0_Handler, %function
Irq0_Handler:
  ldr r0, =compteurs
  ldr r1, [r0]
  adds r1, #1
  str r1, [r0]
  .global retour_irq0
retour_irq0:
  bx lr
  .size Irq0_Handler, . - Irq0_Handler
  .ltorg

  .global Irq1_Handler
  .type Irq1_Handler, %function
Irq1_Handler:
  push {r4, lr}
  ldr r0, =HANDLER_CALL
  ldr r1, =GATE
  .global appel_irq1
appel_irq1:
  str r0, [r1]
  .global apres_appel_irq1
apres_appel_irq1:
  ldr r0, =compteurs
  ldr r1, [r0, #4]
  adds r1, #1
  str r1, [r0, #4]
  .global retour_irq1
retour_irq1:
  pop {r4, pc}
  .size Irq1_Handler, . - Irq1_Handler
  .ltorg
