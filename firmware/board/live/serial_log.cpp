// Keeping the trace's serial lines and notes for the screen.
#include "serial_log.h"

#include <algorithm>

namespace tarvik::board::live {
namespace {

// The kinds of line the trace writes one after the time, padded to this width.
constexpr std::size_t kKindWidth = 6;

}  // namespace

std::string_view traceLineKind(std::string_view line) {
  const std::size_t afterTime = line.find(" s  ");
  if (afterTime == std::string_view::npos) {
    return {};
  }
  std::string_view rest = line.substr(afterTime + 4);
  const std::string_view kind = rest.substr(0, std::min(rest.find(' '), kKindWidth));
  return kind;
}

SerialLog::SerialLog(Scheduler& scheduler, std::size_t keep)
    : keep_(keep),
      splitter_([this](std::string_view line) { take(line); }),
      stream_(&splitter_),
      // The view reads the LCD from its model: this trace is given no screen changes.
      trace_(stream_, scheduler, [] { return LcdScreen{}; }) {}

void SerialLog::uartSent(std::uint8_t byte, Nanoseconds at) { trace_.uartSent(byte, at); }

void SerialLog::uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  trace_.uartReceived(byte, outcome, at);
}

void SerialLog::note(std::string_view what, Nanoseconds at) { trace_.note(what, at); }

void SerialLog::take(std::string_view line) {
  const std::string_view kind = traceLineKind(line);
  if (kind == "note") {
    latestNote_ = line;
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
