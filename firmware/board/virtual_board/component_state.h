// What the component implementations keep between calls, as a component layer keeps it in the
// processor's RAM beside the hardware it drives: one-time initialisations, the I2C master's
// status bits, the character-LCD components' record of the display. The peripheral models hold
// only the hardware's state; this is the rest, one per board, so that each new board starts
// from reset.
#pragma once

#include <cstdint>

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

// I2C_1: its one-time initialisation, whether the block is enabled, and the status bits that
// I2C_1_MasterClearStatus hands back.
struct I2cComponentState {
  bool initialised = false;
  bool enabled = false;
  std::uint8_t status = 0;
};

struct ComponentState {
  // Each of these components' Start initialises it on its first call only.
  struct Initialised {
    bool adcSar1 = false;
    bool adcSarBat = false;
    bool counter1 = false;
    bool timer1 = false;
  } initialised;
  I2cComponentState i2c;
  LcdComponentState lcdChar1;
  LcdComponentState lcd1;
};

}  // namespace tarvik::board
