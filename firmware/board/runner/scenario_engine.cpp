// The scenario agent: step order, waits and their timeouts, and the end of the run.
#include "scenario_engine.h"

#include <algorithm>
#include <fmt/format.h>

#include "duration.h"
#include "expectations.h"
#include "lcd/lcd_picture.h"
#include "text_escapes.h"
#include "variable_check.h"

namespace tarvik::runner {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

template <class T>
bool holds(const StepAction& action) {
  return std::holds_alternative<T>(action);
}

bool isCheck(const StepAction& action) {
  return holds<ExpectLcd>(action) || holds<ExpectDisplay>(action) || holds<ExpectPin>(action) ||
         holds<ExpectSerial>(action) || holds<ExpectFrames>(action) || holds<ExpectVar>(action) ||
         holds<Picture>(action);
}

bool waits(const StepAction& action) {
  const auto* press = std::get_if<Press>(&action);
  return holds<Wait>(action) || holds<WaitSerial>(action) || holds<WaitLcd>(action) || holds<WaitPin>(action) ||
         (press != nullptr && press->holdFor.has_value());
}

}  // namespace

ScenarioEngine::ScenarioEngine(board::VirtualBoard& board, SerialCapture& serial,
                               std::span<const board::ImageVariable> variables)
    : board_(board), serial_(serial), variables_(variables) {
  slot_ = board_.scheduler.addEvent("scenario", [this] { resume(); });
}

void ScenarioEngine::start(Scenario scenario) {
  scenario_ = std::move(scenario);
  next_ = 0;
  runSteps();
}

void ScenarioEngine::applyNow(const Step& step) {
  if (waits(step.action)) {
    fail(step, "a setting cannot wait");
    return;
  }
  perform(step);
}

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
    waiting_ = perform(step);
    if (waiting_ && waiting_->ready && waiting_->ready()) {
      // Already true: no need to give the board a turn.
      waiting_.reset();
    }
  }
  if (waiting_ && !finished_) {
    board_.scheduler.schedule(slot_, waiting_->deadline);
  }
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
  if (board::Pins::isInput(wire) || board::Pins::isOutput(wire)) {
    wake(Wakes::OnPins, at);
  }
}

void ScenarioEngine::lcdChanged(board::Nanoseconds at) { wake(Wakes::OnLcd, at); }

void ScenarioEngine::uartSent(std::uint8_t /*byte*/, board::Nanoseconds at) { wake(Wakes::OnSerial, at); }

std::optional<ScenarioEngine::Waiting> ScenarioEngine::perform(const Step& step) {
  try {
    if (isCheck(step.action)) {
      check(step);
      return std::nullopt;
    }
    if (waits(step.action)) {
      return startWait(step.action);
    }
    act(step.action);
  } catch (const std::exception& error) {
    fail(step, error.what());
  }
  return std::nullopt;
}

void ScenarioEngine::act(const StepAction& action) {
  auto& analog = board_.analog;
  auto& ds1621 = board_.i2c.ds1621;
  std::visit(Overloaded{
                 [&](const SetPin& s) { board_.pins.drive(s.pin, s.level); },
                 [&](const Press& s) { board_.pins.drive(s.pin, false); },
                 [&](const Release& s) { board_.pins.drive(s.pin, true); },
                 [&](const SetSensor& s) {
                   switch (s.sensor) {
                     case Sensor::Lm335: analog.lm335.setCelsius(s.value); break;
                     case Sensor::Battery: analog.battery.setVolts(s.value); break;
                     case Sensor::Ds1621: ds1621.setCelsius(s.value); break;
                   }
                 },
                 [&](const SetAdc& s) {
                   (s.converter == Converter::AdcSar1 ? analog.adcSar1 : analog.adcSarBat).forceCount(s.count);
                 },
                 [&](const Ds1621Absent&) { ds1621.setAbsent(true); },
                 [&](const Ds1621Present&) { ds1621.clearFaults(); },
                 [&](const Ds1621Nack& s) { ds1621.setNackAtByte(s.byte); },
                 [&](const Ds1621Stuck&) { ds1621.setConversionStuck(true); },
                 [&](const LcdStuckBusy& s) { board_.lcd.model.setStuckBusy(s.on); },
                 [&](const I2cHeldLow& s) { board_.i2c.master.setBusHeldLow(s.on); },
                 [&](const Send& s) {
                   board_.uart.model.receive({reinterpret_cast<const std::uint8_t*>(s.bytes.data()), s.bytes.size()});
                 },
                 [&](const SendError&) { board_.uart.model.receiveFramingError(); },
                 [](const auto&) {},
             },
             action);
}

void ScenarioEngine::check(const Step& step) {
  const auto& lcd = board_.lcd.model;
  const Mismatch mismatch = std::visit(
      Overloaded{
          [&](const ExpectLcd& s) { return checkLcdRow(lcd, s.row, s.codes); },
          [&](const ExpectDisplay& s) { return checkDisplay(lcd, s.on); },
          [&](const ExpectPin& s) { return checkPin(board_.pins, s.pin, s.level); },
          [&](const ExpectSerial& s) { return checkSerial(serial_, s.bytes); },
          [&](const ExpectFrames& s) { return checkFrames(serial_, s.count); },
          [&](const ExpectVar& s) -> Mismatch {
            const VariableCheck variable = resolveVariable(s, step.origin, variables_);
            if (auto actual = compareVariable(variable)) {
              return fmt::format("{} is {}", s.name, *actual);
            }
            return std::nullopt;
          },
          [&](const Picture& s) -> Mismatch {
            board::writeLcdPicture(lcd, s.file);
            return std::nullopt;
          },
          [](const auto&) -> Mismatch { return std::nullopt; },
      },
      step.action);
  if (mismatch) {
    fail(step, *mismatch);
  }
}

std::optional<ScenarioEngine::Waiting> ScenarioEngine::startWait(const StepAction& action) {
  const auto& lcd = board_.lcd.model;
  return std::visit(
      Overloaded{
          [&](const Wait& s) -> std::optional<Waiting> {
            return Waiting{Wakes::Never, {}, after(s.duration), s.duration, {}, {}};
          },
          [&](const Press& s) -> std::optional<Waiting> {
            board_.pins.drive(s.pin, false);
            return Waiting{Wakes::Never, {}, after(*s.holdFor), *s.holdFor, {}, [this, pin = s.pin] {
                             board_.pins.drive(pin, true);
                           }};
          },
          [&](const WaitSerial& s) -> std::optional<Waiting> {
            return Waiting{Wakes::OnSerial, [this, &s] { return serial_.takeThrough(s.bytes); }, after(s.timeout),
                           s.timeout,
                           [this] {
                             return fmt::format("sent since the previous serial step: {}",
                                                quoteBytes(serial_.sinceMark()));
                           },
                           {}};
          },
          [&](const WaitLcd& s) -> std::optional<Waiting> {
            return Waiting{Wakes::OnLcd, [&lcd, &s] { return lcdRowContains(lcd, s.row, s.codes); }, after(s.timeout),
                           s.timeout, [&lcd, &s] { return fmt::format("row {} shows {}", s.row, showLcdRow(lcd, s.row)); },
                           {}};
          },
          [&](const WaitPin& s) -> std::optional<Waiting> {
            return Waiting{Wakes::OnPins, [this, &s] { return board_.pins.level(s.pin) == s.level; },
                           after(s.timeout), s.timeout,
                           [this, &s] { return *checkPin(board_.pins, s.pin, s.level); }, {}};
          },
          [](const auto&) -> std::optional<Waiting> { return std::nullopt; },
      },
      action);
}

void ScenarioEngine::fail(const Step& step, const std::string& detail) {
  if (finished_) {
    return;
  }
  failure_ = fmt::format("{}: {}: {} (at {})", step.origin.where, step.origin.source, detail,
                         formatInstant(board_.now()));
  end();
}

void ScenarioEngine::end() {
  finished_ = true;
  waiting_.reset();
  board_.scheduler.cancel(slot_);
  board_.processor.requestStop();
}

}  // namespace tarvik::runner
