// The serial link as the trace tells it, kept for the screen: the trace's own writer runs on
// the view's behalf and the view keeps its last serial lines (text sent and received, data
// frames decoded) and its latest note (faults injected, waits given up). No second decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "line_splitter.h"
#include "trace_writer.h"

namespace tarvik::board::live {

struct LogLine {
  std::string kind;  // "tx", "rx" or "frame"
  std::string text;  // the trace line, without its line feed
};

// A trace line's parts: "1.250000 s", "note", "ds1621 absent"; none when the line is not laid
// out as trace lines are.
struct TraceLineParts {
  std::string_view time;
  std::string_view kind;
  std::string_view content;
};
[[nodiscard]] std::optional<TraceLineParts> splitTraceLine(std::string_view line);

class SerialLog final : public BoardObserver {
 public:
  // Keeps the last `keep` serial lines.
  SerialLog(Scheduler& scheduler, std::size_t keep);

  void uartSent(std::uint8_t byte, Nanoseconds at) override;
  void uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) override;
  void note(std::string_view what, Nanoseconds at) override;

  [[nodiscard]] const std::deque<LogLine>& serialLines() const { return serial_; }
  // The latest note, its time and what it says, or empty.
  [[nodiscard]] const std::string& latestNote() const { return latestNote_; }
  // Bytes through the link so far. The trace shows a run of identical frames only once it
  // ends; these show that it goes on.
  [[nodiscard]] std::uint64_t bytesSent() const { return bytesSent_; }
  [[nodiscard]] std::uint64_t bytesReceived() const { return bytesReceived_; }

 private:
  void take(std::string_view line);

  std::size_t keep_;
  std::deque<LogLine> serial_;
  std::string latestNote_;
  std::uint64_t bytesSent_ = 0;
  std::uint64_t bytesReceived_ = 0;
  LineSplitter splitter_;
  std::ostream stream_;
  // Declared last: gone before the stream it writes to.
  TraceWriter trace_;
};

}  // namespace tarvik::board::live
