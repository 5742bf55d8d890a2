// Gathering I2C steps into transfer lines.
#include "i2c_transfer_gatherer.h"

#include <utility>

#include <fmt/format.h>

namespace tarvik::board {

std::string describeI2cStep(const I2cStep& step) {
  const char ack = step.acknowledged ? 'A' : 'N';
  switch (step.kind) {
    case I2cStep::Kind::Start: return fmt::format("S {:02X} {}", step.value, ack);
    case I2cStep::Kind::Restart: return fmt::format("Sr {:02X} {}", step.value, ack);
    case I2cStep::Kind::Write: return fmt::format("W:{:02X} {}", step.value, ack);
    case I2cStep::Kind::Read: return fmt::format("R:{:02X} {}", step.value, ack);
    case I2cStep::Kind::Stop: return "P";
    case I2cStep::Kind::Timeout: return "timeout";
  }
  return fmt::format("step?{}", static_cast<int>(step.kind));
}

void I2cTransferGatherer::add(const I2cStep& step, Nanoseconds at) {
  if (step.kind == I2cStep::Kind::Start) {
    // A start with a transfer still open: the previous one never saw its stop.
    flush();
  }
  if (tokens_.empty()) {
    firstAt_ = at;
  } else {
    tokens_ += ' ';
  }
  tokens_ += describeI2cStep(step);
  if (step.kind == I2cStep::Kind::Stop || step.kind == I2cStep::Kind::Timeout) {
    flush();
  }
}

void I2cTransferGatherer::flush() {
  if (tokens_.empty()) {
    return;
  }
  emit_(firstAt_, std::exchange(tokens_, std::string{}));
}

std::optional<Nanoseconds> I2cTransferGatherer::pendingSince() const {
  if (tokens_.empty()) {
    return std::nullopt;
  }
  return firstAt_;
}

}  // namespace tarvik::board
