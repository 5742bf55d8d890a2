// The board's LCD: one HD44780 controller, and the component state of each instance name the
// images use to drive it (LCD_Char_1 and LCD_1).
#pragma once

#include "core/board_observer.h"
#include "core/interrupt_controller.h"
#include "core/scheduler.h"
#include "hd44780.h"

namespace tarvik::board {

// What one character-LCD component instance keeps between calls.
struct LcdComponentState {
  // Start has run once: later Starts only turn the display on.
  bool initialised = false;
  // The initialisation sequence was cut short because the controller stopped answering; the
  // next operation runs it again, from the interface reset, once the controller answers.
  bool sequencePending = false;
  // Whether the component last turned the display on (Start, Wakeup) or off (Stop, Sleep).
  bool recordedOn = false;
  // What Sleep remembered of `recordedOn`, for Wakeup.
  bool onAtLastSleep = false;
};

struct LcdSection {
  LcdSection(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer);

  Hd44780 model;
  LcdComponentState lcdChar1;
  LcdComponentState lcd1;
};

}  // namespace tarvik::board
