// Keeping the trace's serial lines and notes for the screen.
#include "serial_log.h"

#include <algorithm>

#include <fmt/format.h>

namespace tarvik::board::live {
namespace {

// The kinds of line the trace writes one after the time, padded to this width.
constexpr std::size_t kKindWidth = 6;

}  // namespace

std::optional<TraceLineParts> splitTraceLine(std::string_view line) {
  const std::size_t timeStart = line.find_first_not_of(' ');
  const std::size_t afterTime = line.find(" s  ");
  if (timeStart == std::string_view::npos || afterTime == std::string_view::npos || afterTime < timeStart) {
    return std::nullopt;
  }
  TraceLineParts parts;
  parts.time = line.substr(timeStart, afterTime + 2 - timeStart);
  const std::string_view rest = line.substr(afterTime + 4);
  parts.kind = rest.substr(0, std::min(rest.find(' '), rest.size()));
  // The kind is padded to its column; content may start with spaces of its own.
  parts.content = rest.substr(std::min(std::max(parts.kind.size(), kKindWidth), rest.size()));
  return parts;
}

SerialLog::SerialLog(Scheduler& scheduler, std::size_t keep)
    : keep_(keep),
      splitter_([this](std::string_view line) { take(line); }),
      stream_(&splitter_),
      // The view reads the LCD from its model: this trace is given no screen changes.
      trace_(stream_, scheduler, [] { return LcdScreen{}; }) {}

void SerialLog::uartSent(std::uint8_t byte, Nanoseconds at) {
  ++bytesSent_;
  trace_.uartSent(byte, at);
}

void SerialLog::uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  ++bytesReceived_;
  trace_.uartReceived(byte, outcome, at);
}

void SerialLog::note(std::string_view what, Nanoseconds at) { trace_.note(what, at); }

void SerialLog::take(std::string_view line) {
  const std::optional<TraceLineParts> parts = splitTraceLine(line);
  if (!parts) {
    return;
  }
  const std::string_view kind = parts->kind;
  if (kind == "note") {
    latestNote_ = fmt::format("{}  {}", parts->time, parts->content);
    return;
  }
  if (kind != "tx" && kind != "rx" && kind != "frame") {
    return;
  }
  serial_.push_back(LogLine{std::string(kind), std::string(line)});
  while (serial_.size() > keep_) {
    serial_.pop_front();
  }
}

}  // namespace tarvik::board::live
