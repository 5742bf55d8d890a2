// The scenario agent: step order, waits and their timeouts, and the end of the run.
#include "scenario_engine.h"

#include <algorithm>
#include <fmt/format.h>
#include <type_traits>

#include "core/wires.h"
#include "expectations.h"
#include "recorders/lcd_picture.h"
#include "scenario/duration.h"
#include "scenario/text_escapes.h"
#include "variable_check.h"

namespace tarvik::runner {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

template <class T, class... Kinds>
constexpr bool kIsOneOf = (std::is_same_v<T, Kinds> || ...);

// Whether the step acts on the board and is over at once.
bool actsAtOnce(const Step& step) {
  return std::visit(
      [](const auto& s) {
        using Kind = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Kind, Press>) {
          return !s.holdFor;
        } else {
          return kIsOneOf<Kind, SetPin, Release, SetSensor, SetAdc, Ds1621Absent, Ds1621Present, Ds1621Nack,
                          Ds1621Stuck, LcdStuckBusy, I2cHeldLow, Send, SendError, LogVar, LogLcd, LogPins>;
        }
      },
      step.action);
}

bool isExpectation(const Step& step) {
  return std::visit(
      [](const auto& s) {
        return kIsOneOf<std::decay_t<decltype(s)>, ExpectLcd, ExpectDisplay, ExpectPin, ExpectSerial, ExpectFrames,
                        ExpectVar>;
      },
      step.action);
}

// The pins and their levels in the board's order, as `log pins` shows them: "SW1 1, Pin_7 0, ..., LED3 0".
std::string showPins(const board::Pins& pins) {
  std::string shown;
  for (const board::WireFacts& wire : board::kWires) {
    if (board::isPin(wire.wire)) {
      shown += fmt::format("{}{} {}", shown.empty() ? "" : ", ", wire.name, pins.level(wire.wire) ? 1 : 0);
    }
  }
  return shown;
}

}  // namespace

ScenarioEngine::ScenarioEngine(board::VirtualBoard& board, SerialCapture& serial, board::ImageVariables variables,
                               const board::VariableMemory& memory)
    : board_(board), serial_(serial), variables_(variables), memory_(memory) {
  slot_ = board_.scheduler.addEvent("scenario", [this] { resume(); });
}

ScenarioEngine::~ScenarioEngine() {
  // The processor may outlive the engine (a run that an error ended during a wait on a variable).
  if (watchingFirmware_) {
    board_.processor().watchFirmwareMemory({});
  }
}

void ScenarioEngine::start(Scenario scenario) {
  scenario_ = std::move(scenario);
  next_ = 0;
  runSteps();
}

void ScenarioEngine::applyNow(const Step& step) {
  if (perform(step)) {
    fail(step, "a setting cannot wait");
  }
}

std::optional<std::string> ScenarioEngine::act(const Step& step) {
  if (!actsAtOnce(step)) {
    return fmt::format("{}: only a step that acts on the board at once can be done here", step.origin.source);
  }
  try {
    performOrThrow(step);
  } catch (const std::exception& error) {
    return fmt::format("{}: {}", step.origin.source, printableText(error.what()));
  }
  return std::nullopt;
}

// A deadline past the clock's range is held at its last instant, not at kNever: to the scheduler
// a slot at kNever holds nothing, so the wait would never reach its end. Comparing before adding
// keeps the sum from overflowing.
board::Nanoseconds ScenarioEngine::after(board::Nanoseconds duration) const {
  const board::Nanoseconds now = board_.now();
  return duration >= board::kNever - now ? board::kNever - 1 : now + duration;
}

void ScenarioEngine::runSteps() {
  while (!finished_ && !waiting_) {
    if (next_ >= scenario_.size()) {
      end();
      return;
    }
    const Step& step = scenario_[next_++];
    if (isExpectation(step)) {
      ++expectationsChecked_;
    }
    if (onStep_) {
      onStep_(step);
    }
    waiting_ = perform(step);
    if (waiting_ && waiting_->ready && waiting_->ready()) {
      // Already true: no need to give the board a turn.
      waiting_.reset();
    }
  }
  if (waiting_ && !finished_) {
    // A wait without a timeout is scheduled at kNever: the slot then holds nothing.
    board_.scheduler.schedule(slot_, waiting_->deadline);
  }
  watchFirmware(waiting_ && !finished_ && waiting_->wakes == Wakes::OnFirmware);
}

void ScenarioEngine::watchFirmware(bool watch) {
  if (watch == watchingFirmware_) {
    return;
  }
  watchingFirmware_ = watch;
  board_.processor().watchFirmwareMemory(watch ? std::function<void()>([this] { firmwareMayHaveWritten(); })
                                               : std::function<void()>());
}

void ScenarioEngine::firmwareMayHaveWritten() {
  if (waiting_ && !finished_ && waiting_->wakes == Wakes::OnFirmware && waiting_->ready()) {
    board_.scheduler.schedule(slot_, board_.now());
  }
}

bool ScenarioEngine::dueNow() const {
  return waiting_ && !finished_ && board_.scheduler.scheduledAt(slot_) <= board_.now();
}

void ScenarioEngine::resume() {
  if (!waiting_ || finished_) {
    return;
  }
  const bool ready = waiting_->ready && waiting_->ready();
  if (!ready && board_.now() < waiting_->deadline) {
    // Woken by a change that did not satisfy the condition.
    board_.scheduler.schedule(slot_, waiting_->deadline);
    return;
  }
  Waiting done = std::move(*waiting_);
  waiting_.reset();
  if (!ready && done.whatIsThere) {
    const Step& step = scenario_[next_ - 1];
    fail(step, fmt::format("timed out after {}: {}", formatDuration(done.timeout), done.whatIsThere()));
    return;
  }
  if (done.then) {
    done.then();
  }
  runSteps();
}

void ScenarioEngine::wake(Wakes cause, board::Nanoseconds at) {
  if (waiting_ && waiting_->wakes == cause && !finished_) {
    board_.scheduler.schedule(slot_, std::max(at, board_.now()));
  }
}

void ScenarioEngine::wireChanged(board::Wire wire, bool /*level*/, board::Nanoseconds at) {
  if (board::isPin(wire)) {
    wake(Wakes::OnPins, at);
  }
}

void ScenarioEngine::lcdChanged(board::Nanoseconds at) { wake(Wakes::OnLcd, at); }

void ScenarioEngine::uartSent(std::uint8_t /*byte*/, board::Nanoseconds at) { wake(Wakes::OnSerial, at); }

void ScenarioEngine::log(const Step& step, const std::string& shown) {
  if (onLog_) {
    onLog_(step, board_.now(), shown);
  }
}

std::optional<ScenarioEngine::Waiting> ScenarioEngine::perform(const Step& step) {
  try {
    return performOrThrow(step);
  } catch (const std::exception& error) {
    // Messages of the models may repeat a file name the scenario gave.
    fail(step, printableText(error.what()));
  }
  return std::nullopt;
}

// One handler per kind of step and none for steps in general: a kind of step the engine does
// not handle does not compile.
std::optional<ScenarioEngine::Waiting> ScenarioEngine::performOrThrow(const Step& step) {
  using Started = std::optional<Waiting>;
  auto& pins = board_.pins;
  auto& analog = board_.analog;
  auto& ds1621 = board_.i2c.ds1621;
  auto& uart = board_.uart.model;
  const auto& lcd = board_.lcd.model;
  // A check fails the step with what was there instead, and never waits.
  const auto checked = [&](const Mismatch& mismatch) -> Started {
    if (mismatch) {
      fail(step, *mismatch);
    }
    return std::nullopt;
  };
  return std::visit(
      Overloaded{
          // Acting on the board at once.
          [&](const SetPin& s) -> Started {
            pins.drive(s.pin, s.level);
            return std::nullopt;
          },
          [&](const Release& s) -> Started {
            pins.drive(s.pin, true);
            return std::nullopt;
          },
          [&](const SetSensor& s) -> Started {
            switch (s.sensor) {
              case Sensor::Lm335: analog.lm335.setCelsius(s.value); break;
              case Sensor::Battery: analog.battery.setVolts(s.value); break;
              case Sensor::Ds1621: ds1621.setCelsius(s.value); break;
            }
            return std::nullopt;
          },
          [&](const SetAdc& s) -> Started {
            (s.converter == Converter::AdcSar1 ? analog.adcSar1 : analog.adcSarBat).forceCount(s.count);
            return std::nullopt;
          },
          [&](const Ds1621Absent&) -> Started {
            ds1621.setAbsent(true);
            return std::nullopt;
          },
          [&](const Ds1621Present&) -> Started {
            ds1621.clearFaults();
            return std::nullopt;
          },
          [&](const Ds1621Nack& s) -> Started {
            ds1621.setNackAtByte(s.byte);
            return std::nullopt;
          },
          [&](const Ds1621Stuck&) -> Started {
            ds1621.setConversionStuck(true);
            return std::nullopt;
          },
          [&](const LcdStuckBusy& s) -> Started {
            board_.lcd.model.setStuckBusy(s.on);
            return std::nullopt;
          },
          [&](const I2cHeldLow& s) -> Started {
            board_.i2c.master.setBusHeldLow(s.on);
            return std::nullopt;
          },
          [&](const Send& s) -> Started {
            uart.receive({reinterpret_cast<const std::uint8_t*>(s.bytes.data()), s.bytes.size()});
            return std::nullopt;
          },
          [&](const SendError&) -> Started {
            uart.receiveFramingError();
            return std::nullopt;
          },

          // Checks of what is there now.
          [&](const ExpectLcd& s) { return checked(checkLcdRow(lcd, s.row, s.codes)); },
          [&](const ExpectDisplay& s) { return checked(checkDisplay(lcd, s.on)); },
          [&](const ExpectPin& s) { return checked(checkPin(pins, s.pin, s.level)); },
          [&](const ExpectSerial& s) { return checked(checkSerial(serial_, s.bytes)); },
          [&](const ExpectFrames& s) { return checked(checkFrames(serial_, s.count)); },
          [&](const ExpectVar& s) -> Started {
            const VariableCheck variable = resolveVariable(s, step.origin, variables_);
            const auto actual = compareVariable(variable, memory_);
            return checked(actual ? Mismatch(fmt::format("{} is {}", s.name, *actual)) : std::nullopt);
          },
          [&](const Picture& s) -> Started {
            board::writeLcdPicture(lcd, s.file);
            return std::nullopt;
          },
          [&](const SerialMark&) -> Started {
            serial_.markEnd();
            return std::nullopt;
          },

          // What is there now, shown.
          [&](const LogVar& s) -> Started {
            const board::ImageVariable& variable = findVariable(s.name, step.origin, variables_);
            log(step, fmt::format("{} is {}", s.name, showVariable(variable, memory_)));
            return std::nullopt;
          },
          [&](const LogLcd&) -> Started {
            log(step, fmt::format("row 0 {}, row 1 {}, display {}", showLcdRow(lcd, 0), showLcdRow(lcd, 1),
                                  lcd.displayOn() ? "on" : "off"));
            return std::nullopt;
          },
          [&](const LogPins&) -> Started {
            log(step, showPins(pins));
            return std::nullopt;
          },

          // Steps that wait; a press with a duration holds the button meanwhile.
          [&](const Press& s) -> Started {
            pins.drive(s.pin, false);
            if (!s.holdFor) {
              return std::nullopt;
            }
            return Waiting{Wakes::Never, {}, after(*s.holdFor),
                           *s.holdFor,   {}, [this, pin = s.pin] {
                             board_.pins.drive(pin, true); }};
          },
          [&](const Wait& s) -> Started { return Waiting{Wakes::Never, {}, after(s.duration), s.duration, {}, {}}; },
          [&](const WaitSerial& s) -> Started {
            return Waiting{Wakes::OnSerial,
                           [this, &s] { return serial_.takeThrough(s.bytes); },
                           after(s.timeout),
                           s.timeout,
                           [this] {
                             return fmt::format("sent since the previous serial step: {}",
                                                quoteBytes(serial_.sinceMark()));
                           },
                           {}};
          },
          [&](const WaitLcd& s) -> Started {
            return Waiting{Wakes::OnLcd,
                           [&lcd, &s] { return lcdRowContains(lcd, s.row, s.codes); },
                           after(s.timeout),
                           s.timeout,
                           [&lcd, &s] { return fmt::format("row {} shows {}", s.row, showLcdRow(lcd, s.row)); },
                           {}};
          },
          [&](const WaitPin& s) -> Started {
            return Waiting{
                Wakes::OnPins, [this, &s] { return board_.pins.level(s.pin) == s.level; },    after(s.timeout),
                s.timeout,     [this, &s] { return *checkPin(board_.pins, s.pin, s.level); }, {}};
          },
          [&](const WaitVar& s) -> Started {
            const VariableCheck check = resolveVariable(s, step.origin, variables_);
            return Waiting{
                Wakes::OnFirmware,
                [this, check] { return !compareVariable(check, memory_); },
                s.timeout ? after(*s.timeout) : board::kNever,
                s.timeout.value_or(0),
                [this, check, &s] { return fmt::format("{} is {}", s.name, showVariable(*check.variable, memory_)); },
                {}};
          },
      },
      step.action);
}

void ScenarioEngine::fail(const Step& step, const std::string& detail) {
  if (finished_) {
    return;
  }
  failWith(
      fmt::format("{}: {}: {} (at {})", step.origin.where, step.origin.source, detail, formatInstant(board_.now())),
      true);
}

void ScenarioEngine::cutShort(std::string_view cause, bool imageRunning) {
  if (finished_) {
    return;
  }
  const std::string ended = fmt::format("the run ended at {} ({})", formatInstant(board_.now()), cause);
  // Steps are over at once but waits: the step under way, if any, is a wait.
  const Step* waitingAt = waiting_ && next_ > 0 ? &scenario_[next_ - 1] : nullptr;
  const std::string seen = waitingAt != nullptr && waiting_->whatIsThere ? ": " + waiting_->whatIsThere() : "";
  if (next_ < scenario_.size()) {
    const Step& first = scenario_[next_];
    const std::string during =
        waitingAt != nullptr ? fmt::format(", during the wait at {}{}", waitingAt->origin.where, seen) : "";
    failWith(fmt::format("{}: {}: not reached: {}{}", first.origin.where, first.origin.source, ended, during),
             imageRunning);
  } else if (waitingAt != nullptr) {
    failWith(fmt::format("{}: {}: not over: {}{}", waitingAt->origin.where, waitingAt->origin.source, ended, seen),
             imageRunning);
  } else {
    failWith(fmt::format("the scenario did not run: {}", ended), imageRunning);
  }
}

void ScenarioEngine::failWith(std::string message, bool imageRunning) {
  failure_ = std::move(message);
  if (imageRunning && onFailure_) {
    onFailure_(*failure_);
  }
  end();
}

void ScenarioEngine::end() {
  finished_ = true;
  waiting_.reset();
  board_.scheduler.cancel(slot_);
  watchFirmware(false);
  board_.context().requestStop();
}

}  // namespace tarvik::runner
