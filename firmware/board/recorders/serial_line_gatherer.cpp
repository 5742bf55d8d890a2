// Gathering serial bytes into trace lines.
#include "serial_line_gatherer.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/escaped_bytes.h"

namespace tarvik::board {

SerialLineGatherer::SerialLineGatherer(Scheduler& scheduler, std::string watchName, Emit emit)
    : scheduler_(scheduler),
      quietWatch_(scheduler.addWatch(std::move(watchName), [this] { flush(); })),
      emit_(std::move(emit)) {}

SerialLineGatherer::~SerialLineGatherer() {
  // The slot outlives us in the scheduler; it must never call back into a dead object.
  scheduler_.unwatch(quietWatch_);
}

void SerialLineGatherer::add(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  if (!bytes_.empty() && at - lastAt_ > kQuietLimit) {
    // The silence watch may not have run yet if this byte came at the same instant.
    flush();
  }
  if (bytes_.empty()) {
    firstAt_ = at;
    lastAt_ = at;
  }
  bytes_.push_back(Byte{byte, outcome});
  // keepOpen() may have moved the silence past this byte's own time already.
  lastAt_ = std::max(lastAt_, at);
  if (byte == '\n' || bytes_.size() >= kMaxLineBytes) {
    flush();
    return;
  }
  scheduler_.watch(quietWatch_, std::max(scheduler_.now(), lastAt_ + kQuietLimit + 1));
}

void SerialLineGatherer::keepOpen(Nanoseconds at) {
  if (bytes_.empty() || at <= lastAt_) {
    return;
  }
  if (at - lastAt_ > kQuietLimit) {
    flush();  // the line had ended before that byte
    return;
  }
  lastAt_ = at;
  scheduler_.watch(quietWatch_, std::max(scheduler_.now(), lastAt_ + kQuietLimit + 1));
}

void SerialLineGatherer::flush() {
  scheduler_.unwatch(quietWatch_);
  if (bytes_.empty()) {
    return;
  }
  std::string content = describe();
  bytes_.clear();
  emit_(firstAt_, std::move(content));
}

std::optional<Nanoseconds> SerialLineGatherer::pendingSince() const {
  if (bytes_.empty()) {
    return std::nullopt;
  }
  return firstAt_;
}

std::string SerialLineGatherer::describe() const {
  std::string raw;
  std::vector<std::size_t> errors;
  std::vector<std::size_t> lost;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    raw += static_cast<char>(bytes_[i].value);
    // Positions count from 1, as a reader counts characters on the line.
    if (bytes_[i].outcome == RxOutcome::HeldWithError) {
      errors.push_back(i + 1);
    } else if (bytes_[i].outcome == RxOutcome::Lost) {
      lost.push_back(i + 1);
    }
  }
  std::string content = fmt::format("\"{}\"", escapeBytes(raw));
  if (!errors.empty()) {
    content += fmt::format("  error: {}", fmt::join(errors, " "));
  }
  if (!lost.empty()) {
    content += fmt::format("  lost: {}", fmt::join(lost, " "));
  }
  return content;
}

}  // namespace tarvik::board
