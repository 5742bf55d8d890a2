// The interrupt line components with the image's handlers: handlers installed by Start, requests
// kept while a line is off and taken once, the default handler put back by Stop, and one
// end-of-conversion handler per conversion.
#include <gtest/gtest.h>

#include <vector>

#include "ADC_SAR_1.h"
#include "Counter_1.h"
#include "CyLib.h"
#include "ISR_1.h"
#include "ISR_COMPTEUR.h"
#include "PGA_1.h"
#include "Timer_1.h"
#include "virtual_board/virtual_board.h"

namespace {

int counterHandlerRuns = 0;
int timerHandlerRuns = 0;
std::vector<int16> sar1Results;

}  // namespace

// The image's handlers, which take the place of the layer's empty defaults.
void ISR_COMPTEUR_Interrupt(void) { ++counterHandlerRuns; }
void ISR_1_Interrupt(void) { ++timerHandlerRuns; }
void ADC_SAR_1_ISR(void) { sar1Results.push_back(ADC_SAR_1_GetResult16()); }

namespace tarvik::board {
namespace {

class InterruptLines : public ::testing::Test {
 protected:
  void SetUp() override {
    counterHandlerRuns = 0;
    timerHandlerRuns = 0;
    sar1Results.clear();
  }
  void runUntil(Nanoseconds at) { board->context().waitUntil(at); }

  ScopedBoard board;
};

TEST_F(InterruptLines, CounterRequestsMadeWhileTheLineIsOffAreTakenOnceWhenItIsOn) {
  Counter_1_Start();
  ISR_COMPTEUR_Start();
  CyGlobalIntEnable();
  runUntil(3500 * kMillisecond);
  EXPECT_EQ(counterHandlerRuns, 1);

  ISR_COMPTEUR_Disable();
  runUntil(9500 * kMillisecond);  // the requests of 6 s and 9 s
  EXPECT_EQ(counterHandlerRuns, 1);
  EXPECT_TRUE(board->interrupts.isPending(IrqLine::Compteur));

  ISR_COMPTEUR_Enable();
  runUntil(board->now() + kMillisecond);
  EXPECT_EQ(counterHandlerRuns, 2);
  EXPECT_FALSE(board->interrupts.isPending(IrqLine::Compteur));
}

TEST_F(InterruptLines, StopPutsTheDefaultHandlerBack) {
  Counter_1_Start();
  ISR_COMPTEUR_Start();
  EXPECT_EQ(board->interrupts.handler(IrqLine::Compteur), &ISR_COMPTEUR_Interrupt);
  ISR_COMPTEUR_Stop();
  EXPECT_FALSE(board->interrupts.isEnabled(IrqLine::Compteur));
  EXPECT_NE(board->interrupts.handler(IrqLine::Compteur), &ISR_COMPTEUR_Interrupt);
  EXPECT_NE(board->interrupts.handler(IrqLine::Compteur), nullptr);

  CyGlobalIntEnable();
  runUntil(3500 * kMillisecond);
  ISR_COMPTEUR_Enable();
  runUntil(board->now() + kMillisecond);
  EXPECT_FALSE(board->interrupts.isPending(IrqLine::Compteur)) << "the default handler takes the request";
  EXPECT_EQ(counterHandlerRuns, 0);
}

TEST_F(InterruptLines, SoftwareRequestsAreTakenOrClearedLikeHardwareOnes) {
  ISR_COMPTEUR_Start();
  ISR_1_Start();
  ISR_COMPTEUR_Disable();
  ISR_COMPTEUR_SetPending();
  ISR_1_SetPending();
  ISR_COMPTEUR_ClearPending();
  CyGlobalIntEnable();
  ISR_COMPTEUR_Enable();
  runUntil(board->now() + kMillisecond);
  EXPECT_EQ(counterHandlerRuns, 0);
  EXPECT_EQ(timerHandlerRuns, 1);
}

TEST_F(InterruptLines, TheTimerHandlerRunsOncePerPeriod) {
  Timer_1_Start();
  ISR_1_Start();
  CyGlobalIntEnable();
  runUntil(12500 * kMillisecond);
  EXPECT_EQ(timerHandlerRuns, 3);
  ISR_1_Stop();
  runUntil(20 * kSecond);
  EXPECT_EQ(timerHandlerRuns, 3);
}

TEST_F(InterruptLines, OneEndOfConversionHandlerPerConversionWhileTheIrqIsOn) {
  PGA_1_Start();
  ADC_SAR_1_Start();
  ADC_SAR_1_IRQ_Enable();
  CyGlobalIntEnable();
  runUntil(3500 * kMicrosecond);
  EXPECT_EQ(sar1Results, (std::vector<int16>{745, 745, 745}));

  board->analog.lm335.setCelsius(0.0);
  ADC_SAR_1_IRQ_Disable();
  runUntil(10500 * kMicrosecond);
  EXPECT_EQ(sar1Results.size(), 3u);
  ADC_SAR_1_IRQ_Enable();
  runUntil(11500 * kMicrosecond);
  // The request kept from 10 ms, then the one of 11 ms.
  EXPECT_EQ(sar1Results, (std::vector<int16>{745, 745, 745, 683, 683}));
}

}  // namespace
}  // namespace tarvik::board
