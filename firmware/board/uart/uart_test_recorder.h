// A board observer for the UART tests: keeps every serial byte and line edge with its times.
#pragma once

#include <cstdint>
#include <vector>

#include "core/board_observer.h"
#include "core/scheduler.h"

namespace tarvik::board::uart_testing {

struct LineEdge {
  Wire wire;
  bool level;
  Nanoseconds at;
  Nanoseconds announcedAt;
  bool operator==(const LineEdge&) const = default;
};

struct SerialByte {
  std::uint8_t byte;
  Nanoseconds at;
  bool operator==(const SerialByte&) const = default;
};

struct ArrivedByte {
  std::uint8_t byte;
  RxOutcome outcome;
  Nanoseconds at;
  bool operator==(const ArrivedByte&) const = default;
};

class UartRecorder final : public BoardObserver {
 public:
  UartRecorder(const Scheduler& clock, bool wantsEdges) : clock_(clock), wantsEdges_(wantsEdges) {}

  [[nodiscard]] bool wantsWireEdges() const override { return wantsEdges_; }
  void wireChanged(Wire wire, bool level, Nanoseconds at) override {
    edges.push_back(LineEdge{wire, level, at, clock_.now()});
  }
  void uartSent(std::uint8_t byte, Nanoseconds at) override { sent.push_back(SerialByte{byte, at}); }
  void uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) override {
    received.push_back(ArrivedByte{byte, outcome, at});
  }

  [[nodiscard]] std::vector<LineEdge> edgesOn(Wire wire) const {
    std::vector<LineEdge> on;
    for (const LineEdge& edge : edges) {
      if (edge.wire == wire) {
        on.push_back(edge);
      }
    }
    return on;
  }

  std::vector<LineEdge> edges;
  std::vector<SerialByte> sent;
  std::vector<ArrivedByte> received;

 private:
  const Scheduler& clock_;
  bool wantsEdges_;
};

}  // namespace tarvik::board::uart_testing
