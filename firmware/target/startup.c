// Start-up of an image on our Cortex-M3 board: the vector table, the reset handler that prepares
// memory for C and C++ before main, the fault handlers, and the empty defaults of the
// application's interrupt handlers.
#include <stdint.h>

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "ISR_1.h"
#include "ISR_COMPTEUR.h"
#include "board_map.h"

// Laid out by board.ld.
extern uint32_t __tarvik_stack_top[];
extern uint32_t __tarvik_data_load[];
extern uint32_t __tarvik_data_start[];
extern uint32_t __tarvik_data_end[];
extern uint32_t __tarvik_bss_start[];
extern uint32_t __tarvik_bss_end[];

typedef void (*TarvikHandler)(void);
extern TarvikHandler __tarvik_preinit_array_start[];
extern TarvikHandler __tarvik_preinit_array_end[];
extern TarvikHandler __tarvik_init_array_start[];
extern TarvikHandler __tarvik_init_array_end[];

int main(void);

void Reset_Handler(void);
void NMI_Handler(void);
void HardFault_Handler(void);
void MemManage_Handler(void);
void BusFault_Handler(void);
void UsageFault_Handler(void);
void SVC_Handler(void);
void DebugMon_Handler(void);
void PendSV_Handler(void);
void SysTick_Handler(void);

// The first word is the initial stack pointer, then one handler per exception number from 1
// (Reset); 7 to 10 and 13 are reserved by the architecture and hold 0.
#define TARVIK_VECTOR_COUNT (TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_COUNT)
#define TARVIK_EXCEPTION(number) [(number)-1u]

typedef struct TarvikVectorTable {
  uint32_t* initialStack;
  TarvikHandler handler[TARVIK_VECTOR_COUNT - 1u];
} TarvikVectorTable;

_Static_assert(sizeof(TarvikVectorTable) == TARVIK_VECTOR_COUNT * 4u, "one word per vector");

__attribute__((section(".vectors"), used)) const TarvikVectorTable tarvik_vector_table = {
    .initialStack = __tarvik_stack_top,
    .handler = {
        TARVIK_EXCEPTION(1) = Reset_Handler,
        TARVIK_EXCEPTION(2) = NMI_Handler,
        TARVIK_EXCEPTION(3) = HardFault_Handler,
        TARVIK_EXCEPTION(4) = MemManage_Handler,
        TARVIK_EXCEPTION(5) = BusFault_Handler,
        TARVIK_EXCEPTION(6) = UsageFault_Handler,
        TARVIK_EXCEPTION(11) = SVC_Handler,
        TARVIK_EXCEPTION(12) = DebugMon_Handler,
        TARVIK_EXCEPTION(14) = PendSV_Handler,
        TARVIK_EXCEPTION(15) = SysTick_Handler,
        TARVIK_EXCEPTION(TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ADC_SAR_1) = ADC_SAR_1_ISR,
        TARVIK_EXCEPTION(TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ADC_SAR_BAT) = ADC_SAR_BAT_ISR,
        TARVIK_EXCEPTION(TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ISR_COMPTEUR) = ISR_COMPTEUR_Interrupt,
        TARVIK_EXCEPTION(TARVIK_FIRST_IRQ_EXCEPTION + TARVIK_IRQ_ISR_1) = ISR_1_Interrupt,
    }};

static void runAll(TarvikHandler* first, TarvikHandler* end) {
  for (TarvikHandler* entry = first; entry < end; ++entry) {
    (*entry)();
  }
}

// Nothing here may rely on initialised data or on zeroed bss until both are done. An image whose
// main returns still has its interrupts: the processor sleeps between them, as the host runner
// leaves such an image running on its handlers until the run is over.
void Reset_Handler(void) {
  const uint32_t* from = __tarvik_data_load;
  for (uint32_t* to = __tarvik_data_start; to < __tarvik_data_end; ++to, ++from) {
    *to = *from;
  }
  for (uint32_t* to = __tarvik_bss_start; to < __tarvik_bss_end; ++to) {
    *to = 0u;
  }
  runAll(__tarvik_preinit_array_start, __tarvik_preinit_array_end);
  runAll(__tarvik_init_array_start, __tarvik_init_array_end);
  (void)main();
  for (;;) {
    __asm volatile("wfi");
  }
}

// Each fault stops in a loop of its own, so that the stopped PC names which one was taken.
#define TARVIK_STOPPING_HANDLER(name) \
  void name(void) {                   \
    for (;;) {                        \
    }                                 \
  }

TARVIK_STOPPING_HANDLER(NMI_Handler)
TARVIK_STOPPING_HANDLER(HardFault_Handler)
TARVIK_STOPPING_HANDLER(MemManage_Handler)
TARVIK_STOPPING_HANDLER(BusFault_Handler)
TARVIK_STOPPING_HANDLER(UsageFault_Handler)
TARVIK_STOPPING_HANDLER(SVC_Handler)
TARVIK_STOPPING_HANDLER(DebugMon_Handler)
TARVIK_STOPPING_HANDLER(PendSV_Handler)
TARVIK_STOPPING_HANDLER(SysTick_Handler)

// An image without a handler of its own still links; its own one wins.
__attribute__((weak)) void ADC_SAR_1_ISR(void) {}
__attribute__((weak)) void ADC_SAR_BAT_ISR(void) {}
__attribute__((weak)) void ISR_COMPTEUR_Interrupt(void) {}
__attribute__((weak)) void ISR_1_Interrupt(void) {}
