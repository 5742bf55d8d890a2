// What the models tell the outside world: line levels for the VCD, LCD changes, serial bytes,
// I2C bus steps and injected faults. Models never call firmware code nor write files; trace
// and VCD writers, scenario waits and captures listen here. Listening changes nothing: a model
// does the same and schedules the same events whoever listens, and only leaves out reports
// that nobody wants.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "interrupt_controller.h"
#include "virtual_time.h"
#include "wires.h"

namespace tarvik::board {

// One step of an I2C transfer as it happened on the bus.
struct I2cStep {
  enum class Kind : std::uint8_t { Start, Restart, Write, Read, Stop, Timeout };
  Kind kind = Kind::Start;
  std::uint8_t value = 0;  // address byte (address << 1 | R/W) for Start and Restart
  bool acknowledged = false;
};

enum class RxOutcome : std::uint8_t { Held, HeldWithError, Lost };

// One E strobe on the LCD's 4-bit bus as the processor and the controller drove it. It is
// reported once E has fallen, since a read's nibble is known only then: its instants lie in the
// past, at most kLongest before the current time.
struct LcdStrobe {
  static constexpr Nanoseconds kLongest = kMicrosecond;
  bool rs = false;
  bool read = false;        // R/W: 1 while the controller drives DB7..DB4
  std::uint8_t nibble = 0;  // DB7..DB4 in bits 3..0, as the processor wrote or the controller answered
  Nanoseconds busSet = 0;   // RS, R/W and a written nibble are on the bus from then on
  Nanoseconds eRose = 0;
  Nanoseconds eFell = 0;  // where the controller takes a written nibble
};

class BoardObserver {
 public:
  virtual ~BoardObserver() = default;
  // Whether this observer wants every edge of the serial and I2C lines. Models announce bit
  // edges only when someone does, since a waveform is the costliest thing they report; the
  // answer decides what is reported, never what the model does.
  [[nodiscard]] virtual bool wantsWireEdges() const { return false; }
  // Whether this observer wants each component call of the firmware. The component layer puts
  // a call into words only when someone does: it costs a text per call.
  [[nodiscard]] virtual bool wantsComponentCalls() const { return false; }
  // A line changed level. `at` may lie up to a few milliseconds after the current time (a
  // serial byte's bits are announced when it starts), never before it.
  virtual void wireChanged(Wire /*wire*/, bool /*level*/, Nanoseconds /*at*/) {}
  // The LCD's display memory, character generator memory or display state changed.
  virtual void lcdChanged(Nanoseconds /*at*/) {}
  // A byte has left the transmitter (its stop bit is over).
  virtual void uartSent(std::uint8_t /*byte*/, Nanoseconds /*at*/) {}
  // A byte arrived at the receiver (its stop bit is over) and was held, held with an error, or
  // lost because the holding buffer was full.
  virtual void uartReceived(std::uint8_t /*byte*/, RxOutcome /*outcome*/, Nanoseconds /*at*/) {}
  // One step of an I2C transfer, once it is over on the bus.
  virtual void i2cStep(const I2cStep& /*step*/, Nanoseconds /*at*/) {}
  // A fault was injected or cleared, or a model gave up waiting.
  virtual void note(std::string_view /*what*/, Nanoseconds /*at*/) {}
  // A line's request was raised, cleared, or taken by the processor; `running` is the handler
  // that runs meanwhile, if one does (the request then waits: handlers never nest).
  virtual void interruptRequest(IrqLine /*line*/, IrqRequest /*what*/, std::optional<IrqLine> /*running*/,
                                Nanoseconds /*at*/) {}
  // A line's handler started (`running`) or returned.
  virtual void interruptHandler(IrqLine /*line*/, bool /*running*/, Nanoseconds /*at*/) {}
  // The converter whose end of conversion requests `line` has a new result, `count` (0..1023).
  virtual void conversionDone(IrqLine /*line*/, int /*count*/, Nanoseconds /*at*/) {}
  // One strobe on the LCD's bus, reported only while some observer wants wire edges: the bus
  // moves four times per byte, and only waveforms show it.
  virtual void lcdBus(const LcdStrobe& /*strobe*/) {}
  // The firmware called a component operation, `call` written as in C: `LCD_1_Position(1, 0)`.
  // Calls nest: a handler run while a call waits makes calls of its own.
  virtual void componentCalled(std::string_view /*call*/, Nanoseconds /*at*/) {}
  // The innermost call in progress returned `result` (empty for a void operation). A call cut
  // short by the end of the run never returns.
  virtual void componentReturned(std::string_view /*result*/, Nanoseconds /*at*/) {}
  // A function of the firmware was entered or returned, where the processor running it can tell
  // (the emulated core, from the image's symbols).
  virtual void functionChanged(std::string_view /*function*/, bool /*entered*/, Nanoseconds /*at*/) {}
  // The whole board stood still while a debugger held the processor, and goes on now, at `at`:
  // nothing changed on it, but the host's time went by.
  virtual void stoodStill(Nanoseconds /*at*/) {}
};

// Fans every notification out to the observers attached, in the order they were attached.
class ObserverHub final : public BoardObserver {
 public:
  void attach(BoardObserver* observer);
  void detach(BoardObserver* observer);
  [[nodiscard]] bool wantsWireEdges() const override { return wantsWireEdges_; }
  [[nodiscard]] bool wantsComponentCalls() const override { return wantsComponentCalls_; }

  void wireChanged(Wire wire, bool level, Nanoseconds at) override;
  void lcdChanged(Nanoseconds at) override;
  void uartSent(std::uint8_t byte, Nanoseconds at) override;
  void uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) override;
  void i2cStep(const I2cStep& step, Nanoseconds at) override;
  void note(std::string_view what, Nanoseconds at) override;
  void interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running, Nanoseconds at) override;
  void interruptHandler(IrqLine line, bool running, Nanoseconds at) override;
  void conversionDone(IrqLine line, int count, Nanoseconds at) override;
  void lcdBus(const LcdStrobe& strobe) override;
  void componentCalled(std::string_view call, Nanoseconds at) override;
  void componentReturned(std::string_view result, Nanoseconds at) override;
  void functionChanged(std::string_view function, bool entered, Nanoseconds at) override;
  void stoodStill(Nanoseconds at) override;

 private:
  std::vector<BoardObserver*> observers_;
  bool wantsWireEdges_ = false;
  bool wantsComponentCalls_ = false;
};

}  // namespace tarvik::board
