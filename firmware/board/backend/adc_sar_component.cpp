// The two SAR converter components, ADC_SAR_1 and ADC_SAR_BAT, on the virtual board.
#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "backend/operation_board.h"

// An image without an end-of-conversion handler of its own still links; its own one wins.
__attribute__((weak)) void ADC_SAR_1_ISR(void) {}
__attribute__((weak)) void ADC_SAR_BAT_ISR(void) {}

namespace {

using tarvik::board::AnalogSection;
using tarvik::board::ComponentState;
using tarvik::board::IrqHandler;
using tarvik::board::IrqLine;
using tarvik::board::operationBoard;
using tarvik::board::SarAdc;

// Describes one converter as pointers to members: its SarAdc in the board's analog section, its
// flag among the board's initialised flags, its interrupt line and its handler. One body of start,
// stop, irqEnable, irqDisable and result then serves both converters, each applying the pointers
// to the board that operationBoard returns.
struct AdcComponent {
  SarAdc AnalogSection::*converter;
  bool ComponentState::Initialised::*initialised;
  IrqLine line;
  IrqHandler handler;
};

// The handler is whichever ADC_SAR_1_ISR the link resolves: the image's own if it defines one,
// otherwise the empty weak one above.
const AdcComponent kAdcSar1{&AnalogSection::adcSar1, &ComponentState::Initialised::adcSar1, IrqLine::AdcSar1,
                            ADC_SAR_1_ISR};
const AdcComponent kAdcSarBat{&AnalogSection::adcSarBat, &ComponentState::Initialised::adcSarBat, IrqLine::AdcSarBat,
                              ADC_SAR_BAT_ISR};

void start(const AdcComponent& adc) {
  auto& board = operationBoard();
  bool& initialised = board.components.initialised.*adc.initialised;
  // The flag lives on the board, so the handler is installed once per board; a Start after a Stop
  // only powers the converter up again.
  if (!initialised) {
    // Priority 7 like every line of the board, which the controller takes as given.
    board.interrupts.setHandler(adc.line, adc.handler);
    initialised = true;
  }
  (board.analog.*adc.converter).powerUp();
  // Comes after powerUp so that a request raised before this Start, while the converter was
  // stopped, is dropped rather than taken by the handler.
  board.interrupts.clearPending(adc.line);
}

void stop(const AdcComponent& adc) { (operationBoard().analog.*adc.converter).powerDown(); }
void irqEnable(const AdcComponent& adc) { operationBoard().interrupts.enable(adc.line); }
void irqDisable(const AdcComponent& adc) { operationBoard().interrupts.disable(adc.line); }
int16 result(const AdcComponent& adc) { return (operationBoard().analog.*adc.converter).result(); }

}  // namespace

void ADC_SAR_1_Start(void) { start(kAdcSar1); }
void ADC_SAR_1_Stop(void) { stop(kAdcSar1); }
void ADC_SAR_1_IRQ_Enable(void) { irqEnable(kAdcSar1); }
void ADC_SAR_1_IRQ_Disable(void) { irqDisable(kAdcSar1); }
int16 ADC_SAR_1_GetResult16(void) { return result(kAdcSar1); }

void ADC_SAR_BAT_Start(void) { start(kAdcSarBat); }
void ADC_SAR_BAT_Stop(void) { stop(kAdcSarBat); }
void ADC_SAR_BAT_IRQ_Enable(void) { irqEnable(kAdcSarBat); }
void ADC_SAR_BAT_IRQ_Disable(void) { irqDisable(kAdcSarBat); }
int16 ADC_SAR_BAT_GetResult16(void) { return result(kAdcSarBat); }
