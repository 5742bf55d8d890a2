// An observer for the I2C tests: keeps what the bus reports (its steps, its SCL and SDA edges
// when asked for them, its notes) with their times.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/board_observer.h"
#include "core/scheduler.h"

namespace tarvik::board::testing {

struct RecordedStep {
  I2cStep step;
  Nanoseconds at;
};

struct RecordedEdge {
  Wire wire;
  bool level;
  Nanoseconds at;
  Nanoseconds announcedAt;
};

class BusRecorder final : public BoardObserver {
 public:
  BusRecorder(const Scheduler& clock, bool wantsEdges) : clock_(clock), wantsEdges_(wantsEdges) {}
  [[nodiscard]] bool wantsWireEdges() const override { return wantsEdges_; }
  void wireChanged(Wire wire, bool level, Nanoseconds at) override {
    if (wire == Wire::I2cScl || wire == Wire::I2cSda) {
      edges.push_back({wire, level, at, clock_.now()});
    }
  }
  void i2cStep(const I2cStep& step, Nanoseconds at) override { steps.push_back({step, at}); }
  void note(std::string_view what, Nanoseconds /*at*/) override { notes.emplace_back(what); }

  // The steps as "S 90 A", "W:EE N", "R:19 A", "P", "timeout", joined by " | ".
  [[nodiscard]] std::string transcript() const {
    std::string text;
    for (const auto& [step, at] : steps) {
      if (!text.empty()) text += " | ";
      text += describe(step);
    }
    return text;
  }

  static std::string describe(const I2cStep& step) {
    char buffer[16];
    const char ack = step.acknowledged ? 'A' : 'N';
    switch (step.kind) {
      case I2cStep::Kind::Start: std::snprintf(buffer, sizeof buffer, "S %02X %c", step.value, ack); break;
      case I2cStep::Kind::Restart: std::snprintf(buffer, sizeof buffer, "Sr %02X %c", step.value, ack); break;
      case I2cStep::Kind::Write: std::snprintf(buffer, sizeof buffer, "W:%02X %c", step.value, ack); break;
      case I2cStep::Kind::Read: std::snprintf(buffer, sizeof buffer, "R:%02X %c", step.value, ack); break;
      case I2cStep::Kind::Stop: return "P";
      case I2cStep::Kind::Timeout: return "timeout";
    }
    return buffer;
  }

  std::vector<RecordedStep> steps;
  std::vector<RecordedEdge> edges;
  std::vector<std::string> notes;

 private:
  const Scheduler& clock_;
  bool wantsEdges_;
};

}  // namespace tarvik::board::testing
