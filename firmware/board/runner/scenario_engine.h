// Runs a scenario as an agent of the board: it has its own event slot on the clock, runs steps
// until one must wait, and is resumed through that slot when the wait may be over. Conditions
// are never checked inside a model's notification; the notification only brings the resume
// forward to the current instant. When the scenario is over, or a step failed, it stops the run.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "image_variables.h"
#include "scenario/scenario_steps.h"
#include "serial_capture.h"
#include "variable_memory.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {

class ScenarioEngine final : public board::BoardObserver {
 public:
  // `expect var` names one of `variables` and reads it from `memory`.
  ScenarioEngine(board::VirtualBoard& board, SerialCapture& serial, std::span<const board::ImageVariable> variables,
                 const board::VariableMemory& memory);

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

  [[nodiscard]] bool finished() const { return finished_; }
  // "file:line: step: what was there instead", once a step has failed.
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

  void wireChanged(board::Wire wire, bool level, board::Nanoseconds at) override;
  void lcdChanged(board::Nanoseconds at) override;
  void uartSent(std::uint8_t byte, board::Nanoseconds at) override;

 private:
  enum class Wakes : std::uint8_t { Never, OnPins, OnLcd, OnSerial };

  struct Waiting {
    Wakes wakes = Wakes::Never;
    std::function<bool()> ready;  // empty for a plain delay
    board::Nanoseconds deadline = 0;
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
  void fail(const Step& step, const std::string& detail);
  void end();
  [[nodiscard]] board::Nanoseconds after(board::Nanoseconds duration) const;

  board::VirtualBoard& board_;
  SerialCapture& serial_;
  std::span<const board::ImageVariable> variables_;
  const board::VariableMemory& memory_;
  board::Scheduler::Slot slot_;
  Scenario scenario_;
  std::size_t next_ = 0;
  std::optional<Waiting> waiting_;
  bool finished_ = false;
  std::optional<std::string> failure_;
  std::function<void(const std::string&)> onFailure_;
};

}  // namespace tarvik::runner
