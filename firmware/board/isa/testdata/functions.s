/* Calls of every shape a function tracer must follow: a plain call, recursion, a tail call, a
   loop back to a function's first instruction, and an interrupt whose handler calls a function
   while main spins at the start of one (the test requests interrupt line 0 as the spinning
   starts). FINISHED to the gate at the end. */
  .syntax unified
  .cpu cortex-m3
  .thumb

  .equ GATE, 0x40000000
  .equ FINISHED, 0xD0D0D0D0

  .bss
  .global drapeau
drapeau: .space 4      /* set by the handler; feuille_en_boucle spins until it is */

  .text
  .global Reset_Handler
  .type Reset_Handler, %function
Reset_Handler:
  bl feuille
  movs r0, #2
  bl recursive
  bl relais
  bl boucle_trois_fois
  cpsie i
  bl attendre_drapeau
  ldr r1, =GATE
  ldr r0, =FINISHED
  str r0, [r1]
1:b 1b
  .size Reset_Handler, . - Reset_Handler
  .ltorg

  .type feuille, %function
feuille:
  bx lr
  .size feuille, . - feuille

/* recursive(n): calls itself until n is 0. */
  .type recursive, %function
recursive:
  push {lr}
  cbz r0, 1f
  subs r0, #1
  bl recursive
1:pop {pc}
  .size recursive, . - recursive

/* Ends with a tail call: feuille returns straight to relais's caller. */
  .type relais, %function
relais:
  nop
  b feuille
  .size relais, . - relais

/* Its first instruction is a loop's head: three passes, one entry. */
  .type boucle_trois_fois, %function
boucle_trois_fois:
  adds r0, #1
  cmp r0, #3
  bne boucle_trois_fois
  bx lr
  .size boucle_trois_fois, . - boucle_trois_fois

/* Spins at its first instruction until the handler sets drapeau. */
  .type attendre_drapeau, %function
attendre_drapeau:
  ldr r1, =drapeau
  ldr r0, [r1]
  cmp r0, #0
  beq attendre_drapeau
  bx lr
  .size attendre_drapeau, . - attendre_drapeau
  .ltorg

  .global Irq0_Handler
  .type Irq0_Handler, %function
Irq0_Handler:
  push {lr}
  bl lever_drapeau
  pop {pc}
  .size Irq0_Handler, . - Irq0_Handler

  .type lever_drapeau, %function
lever_drapeau:
  ldr r1, =drapeau
  movs r0, #1
  str r0, [r1]
  bx lr
  .size lever_drapeau, . - lever_drapeau
  .ltorg
