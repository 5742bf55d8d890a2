/* Layout of an image on our Cortex-M3 board, for GNU ld.

   Memory map (board_map.h holds the same numbers for the board's host side; a host test keeps
   the two in step):

     0x00000000 +--------------------------+  flash, 256 KiB
                | .vectors                 |  initial SP, Reset, the system exceptions, then
                |                          |  the four interrupt lines (startup.c)
                | .text, .rodata           |  code and read-only data
                | init arrays, .ARM.exidx  |
                | initial values of .data  |  copied to RAM by Reset_Handler
     0x00040000 +--------------------------+
     0x20000000 +--------------------------+  RAM, 64 KiB
                | .data                    |  initialised variables
                | .bss                     |  zeroed variables
                |   (free)                 |
                | guard, 256 bytes         |  __tarvik_stack_guard: never touched
                | stack                    |  __tarvik_stack_bottom .. __tarvik_stack_top
     0x20010000 +--------------------------+  __tarvik_stack_top, the initial SP
     0x40000000    the call gate, a 4 KiB window (gate.h)
     anything else is unmapped.

   There is no heap: no image allocates, and no _sbrk is provided, so a link that pulls in
   malloc or operator new fails.

   Stack size: 2 KiB. The size report (bin/NAME.size, from the compiler's -fstack-usage and
   -fcallgraph-info figures) adds the deepest chain from Reset_Handler through main to a gate
   stub, an exception frame (eight words, and one of realignment) and the deepest handler; the
   four lines share one priority, so handlers never nest. The library routines left out of
   those figures push at most 20 bytes (__aeabi_cfcmpeq; memset 16, strncpy 8; the other
   soft-float routines none), read from the disassembly. The deepest image's estimate is about a
   tenth of the reserve (the sizes in docs/tarvik-board.md are read from these reports), and the
   largest image's variables still leave over 60 KiB of RAM free. The size report fails the
   build of an image whose estimate exceeds the reserve.
*/

MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 256K
  RAM (rw)   : ORIGIN = 0x20000000, LENGTH = 64K
}

ENTRY(Reset_Handler)
/* The vector table is referenced by no code: keep it from the section collector. */
EXTERN(tarvik_vector_table)

__tarvik_stack_size = 2048;
__tarvik_guard_size = 256;

__tarvik_stack_top = ABSOLUTE(ORIGIN(RAM) + LENGTH(RAM));
__tarvik_stack_bottom = __tarvik_stack_top - __tarvik_stack_size;
__tarvik_stack_guard = __tarvik_stack_bottom - __tarvik_guard_size;

SECTIONS
{
  .vectors ORIGIN(FLASH) :
  {
    KEEP(*(.vectors))
  } > FLASH

  .text :
  {
    *(.text .text.* .gnu.linkonce.t.*)
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
    *(.rodata .rodata.* .gnu.linkonce.r.*)
    . = ALIGN(4);
  } > FLASH

  .preinit_array :
  {
    __tarvik_preinit_array_start = .;
    KEEP(*(.preinit_array))
    __tarvik_preinit_array_end = .;
  } > FLASH

  .init_array :
  {
    __tarvik_init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __tarvik_init_array_end = .;
  } > FLASH

  /* Unwind tables some library objects carry even without exceptions. */
  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > FLASH
  .ARM.exidx :
  {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } > FLASH

  .data : ALIGN(4)
  {
    __tarvik_data_start = .;
    *(.data .data.* .gnu.linkonce.d.*)
    . = ALIGN(4);
    __tarvik_data_end = .;
  } > RAM AT > FLASH
  __tarvik_data_load = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(4)
  {
    __tarvik_bss_start = .;
    *(.bss .bss.* .gnu.linkonce.b.* COMMON)
    . = ALIGN(4);
    __tarvik_bss_end = .;
  } > RAM

  .stack_guard __tarvik_stack_guard (NOLOAD) :
  {
    . += __tarvik_guard_size;
  } > RAM

  .stack __tarvik_stack_bottom (NOLOAD) :
  {
    . += __tarvik_stack_size;
  } > RAM

  /* Never loaded: debug information and the tool chain's notes. */
  /DISCARD/ : { *(.note.GNU-stack) *(.gnu_debuglink) *(.gnu.lto_*) }
}

ASSERT(__tarvik_data_load + SIZEOF(.data) <= ORIGIN(FLASH) + LENGTH(FLASH),
       "the image does not fit in the 256 KiB of flash")
ASSERT(__tarvik_bss_end <= __tarvik_stack_guard,
       "data and bss reach into the stack guard: the image does not fit in RAM with its stack")
ASSERT(__tarvik_stack_top % 8 == 0, "the initial stack pointer must be 8-byte aligned")
ASSERT(!DEFINED(malloc), "the image uses the heap (malloc or operator new): none is provided")
