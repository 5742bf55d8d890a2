// Runs a scenario as an agent of the board: it has its own event slot on the clock, runs steps
// until one must wait, and is resumed through that slot when the wait may be over. Conditions
// are never checked inside a model's notification; the notification only brings the resume
// forward to the current instant. A wait on a variable is the one exception: the processor tells
// whenever the firmware may have written its memory, far too often to wake the engine each time,
// so the condition is read there and only a condition that holds brings the resume forward.
// When the scenario is over, or a step failed, it stops the run.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "image_variables.h"
#include "scenario/scenario_steps.h"
#include "serial_capture.h"
#include "variable_memory.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {

class ScenarioEngine final : public board::BoardObserver {
 public:
  // `expect var` names one of `variables` and reads it from `memory`.
  ScenarioEngine(board::VirtualBoard& board, SerialCapture& serial, board::ImageVariables variables,
                 const board::VariableMemory& memory);
  ~ScenarioEngine() override;
  ScenarioEngine(const ScenarioEngine&) = delete;
  ScenarioEngine& operator=(const ScenarioEngine&) = delete;

  // Runs the steps in order from the first; those before the first wait run before this returns.
  void start(Scenario scenario);
  // Runs a step that does not wait, now (the command line's settings).
  void applyNow(const Step& step);
  // Runs a step that acts on the board at once (sets an input or a sensor, injects or clears a
  // fault, sends bytes), for someone at the board rather than for the scenario: a step that
  // cannot be done is refused with the reason, and the run goes on.
  std::optional<std::string> act(const Step& step);

  // Called with the failure's message when a step fails, before the run is stopped.
  void onFailure(std::function<void(const std::string&)> callback) { onFailure_ = std::move(callback); }

  // Called for each `log` step with the step, the instant and what it shows
  // (`TEMPERATURE is 25 (0x0019)`).
  using Log = std::function<void(const Step& step, board::Nanoseconds at, const std::string& shown)>;
  void onLog(Log callback) { onLog_ = std::move(callback); }
  // Called with each step of the scenario as it starts to run.
  void onStep(std::function<void(const Step&)> callback) { onStep_ = std::move(callback); }

  // Whether the scenario's own event is due at the present instant: a run that ends now lets it
  // run first, so that a scenario whose last wait ends exactly when the run does is not cut.
  [[nodiscard]] bool dueNow() const;
  // The run ends before the scenario does (`cause`: "--for", "quit", ...): the run fails naming
  // the first step not reached, or the wait it was in if that was the last step. The failure
  // callback is called only while the image still runs, as it is for a step that fails. Nothing
  // once the scenario is over.
  void cutShort(std::string_view cause, bool imageRunning);

  [[nodiscard]] bool finished() const { return finished_; }
  // "file:line: step: what was there instead", once a step has failed.
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

  // For the run's summary: the scenario's steps, those begun (a wait the run cut short counts),
  // and the expectations (`expect` steps) checked, whether they held or not.
  [[nodiscard]] std::size_t stepCount() const { return scenario_.size(); }
  [[nodiscard]] std::size_t stepsRun() const { return next_; }
  [[nodiscard]] std::size_t expectationsChecked() const { return expectationsChecked_; }

  void wireChanged(board::Wire wire, bool level, board::Nanoseconds at) override;
  void lcdChanged(board::Nanoseconds at) override;
  void uartSent(std::uint8_t byte, board::Nanoseconds at) override;

 private:
  enum class Wakes : std::uint8_t { Never, OnPins, OnLcd, OnSerial, OnFirmware };

  struct Waiting {
    Wakes wakes = Wakes::Never;
    std::function<bool()> ready;      // empty for a plain delay
    board::Nanoseconds deadline = 0;  // kNever: no timeout
    board::Nanoseconds timeout = 0;
    std::function<std::string()> whatIsThere;  // for the timeout message; empty: no timeout failure
    std::function<void()> then;
  };

  // Runs steps until one waits, fails or the scenario ends.
  void runSteps();
  void resume();
  // Performs one step; returns the wait it starts, if any. A step that cannot be done fails.
  std::optional<Waiting> perform(const Step& step);
  // The same, but a step that cannot be done throws.
  std::optional<Waiting> performOrThrow(const Step& step);
  void wake(Wakes cause, board::Nanoseconds at);
  // The processor's word that the firmware may have written its memory, asked for while a wait
  // on a variable lasts.
  void watchFirmware(bool watch);
  void firmwareMayHaveWritten();
  void log(const Step& step, const std::string& shown);
  void fail(const Step& step, const std::string& detail);
  void failWith(std::string message, bool imageRunning);
  void end();
  [[nodiscard]] board::Nanoseconds after(board::Nanoseconds duration) const;

  board::VirtualBoard& board_;
  SerialCapture& serial_;
  board::ImageVariables variables_;
  const board::VariableMemory& memory_;
  board::Scheduler::Slot slot_;
  Scenario scenario_;
  std::size_t next_ = 0;
  std::optional<Waiting> waiting_;
  bool watchingFirmware_ = false;
  bool finished_ = false;
  std::size_t expectationsChecked_ = 0;
  std::optional<std::string> failure_;
  std::function<void(const std::string&)> onFailure_;
  Log onLog_;
  std::function<void(const Step&)> onStep_;
};

}  // namespace tarvik::runner
