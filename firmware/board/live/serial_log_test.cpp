// The view's serial lines come from the trace's own writer: text sent and received, frames
// decoded (a frame's bytes never show as text), notes apart, and only the latest lines kept.
#include "serial_log.h"

#include <gtest/gtest.h>

#include "trace_serial_fixture.h"

namespace tarvik::board::live {
namespace {

class SerialLogTest : public ::testing::Test {
 protected:
  void send(const Bytes& bytes) {
    for (const TimedByte& b : bytes) {
      scheduler.advanceTo(b.at);
      log.uartSent(b.value, b.at);
    }
  }
  void receive(const Bytes& bytes) {
    for (const TimedByte& b : bytes) {
      scheduler.advanceTo(b.at);
      log.uartReceived(b.value, b.outcome, b.at);
    }
  }
  // Past every gatherer's quiet time, so what was sent has ended its line.
  void settle() { scheduler.advanceTo(scheduler.now() + 100 * kMillisecond); }

  [[nodiscard]] std::vector<std::string> shown() const {
    std::vector<std::string> lines;
    for (const LogLine& line : log.serialLines()) {
      lines.push_back(line.kind + " | " + line.text);
    }
    return lines;
  }

  Scheduler scheduler;
  SerialLog log{scheduler, 3};
};

std::string traceLineOf(Nanoseconds at, std::string_view kind, std::string_view content) {
  std::string line = formatTraceLine(at, kind, content);
  line.pop_back();
  return line;
}

TEST_F(SerialLogTest, KeepsTextAndDecodedFramesAsTheTraceShowsThem) {
  const Nanoseconds start = 10 * kMillisecond;
  send(backToBack("hello\n", start));
  settle();
  const Nanoseconds frameStart = scheduler.now();
  send(backToBack(frameText("001234", "25", "17"), frameStart));
  settle();
  receive(backToBack("001223", scheduler.now()));
  settle();

  const std::vector<std::string> lines = shown();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "tx | " + traceLineOf(start, "tx", "\"hello\\n\""));
  EXPECT_EQ(lines[1].substr(0, 8), "frame | ");
  EXPECT_NE(lines[1].find("frame 001234 battery 3.7 V temperature 23 \u00B0C checksum 8F valid"), std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[2].substr(0, 5), "rx | ");
  EXPECT_NE(lines[2].find("001223"), std::string::npos) << lines[2];
}

TEST_F(SerialLogTest, NotesGoApartAndOnlyTheLatestIsKept) {
  log.note("ds1621 absent: its address is not acknowledged", 0);
  scheduler.advanceTo(5 * kMillisecond);
  log.note("LCD busy flag stuck at 1", 5 * kMillisecond);
  EXPECT_EQ(log.latestNote(), "0.005000 s  LCD busy flag stuck at 1");
  EXPECT_TRUE(log.serialLines().empty());
}

TEST_F(SerialLogTest, KeepsOnlyTheLatestLines) {
  for (const char* text : {"one\n", "two\n", "three\n", "four\n", "five\n"}) {
    send(backToBack(text, scheduler.now() + kMillisecond));
  }
  settle();
  const std::vector<std::string> lines = shown();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("three\\n"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("five\\n"), std::string::npos) << lines[2];
}

TEST(SplitTraceLine, ReadsEveryLayoutTheTraceWrites) {
  struct Case {
    Nanoseconds at;
    std::string_view kind;
    std::string_view content;
    std::string_view time;
  };
  const Case cases[] = {
      {0, "tx", "abc", "0.000000 s"},
      {1234567 * kMicrosecond, "frame", "@0 frame 001234", "1.234567 s"},
      // A time wider than its column, and content that starts with spaces.
      {200000 * kSecond, "rx", "  padded", "200000.000000 s"},
      {5, "note", "", "0.000000 s"},
  };
  for (const Case& c : cases) {
    const std::string line = traceLineOf(c.at, c.kind, c.content);
    const auto parts = splitTraceLine(line);
    ASSERT_TRUE(parts) << c.kind;
    EXPECT_EQ(parts->time, c.time);
    EXPECT_EQ(parts->kind, c.kind);
    EXPECT_EQ(parts->content, c.content);
  }
  EXPECT_FALSE(splitTraceLine("not a trace line"));
  EXPECT_FALSE(splitTraceLine(""));
}

}  // namespace
}  // namespace tarvik::board::live
