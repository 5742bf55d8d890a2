// The trace's serial lines (gathering, escaping, receive errors) and the data frames decoded from
// the bytes sent.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frames/event_description.h"
#include "frames/frame_decoder.h"
#include "trace_fixture.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr Nanoseconds kByteTime = 10 * kSecond / 19'200;

struct TimedByte {
  Nanoseconds at;
  std::uint8_t value;
  RxOutcome outcome = RxOutcome::Held;
};
using Bytes = std::vector<TimedByte>;

// `text` sent back to back, the first byte's stop bit ending at `firstEnd`.
Bytes backToBack(std::string_view text, Nanoseconds firstEnd, RxOutcome outcome = RxOutcome::Held) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes.push_back({firstEnd + static_cast<Nanoseconds>(i) * kByteTime, static_cast<std::uint8_t>(text[i]), outcome});
  }
  return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TraceSerial : public TraceFixture {
 protected:
  void send(const Bytes& bytes) {
    for (const auto& b : bytes) {
      at(b.at);
      trace.uartSent(b.value, b.at);
    }
  }
  void receive(const Bytes& bytes) {
    for (const auto& b : bytes) {
      at(b.at);
      trace.uartReceived(b.value, b.outcome, b.at);
    }
  }
};

struct LineCase {
  const char* what;
  Bytes bytes;
  std::vector<std::string> lines;
};

TEST_F(TraceSerial, SentBytesAreGatheredIntoEscapedLines) {
  const Nanoseconds t = kMillisecond;
  const Nanoseconds quiet = SerialLineGatherer::kQuietLimit;
  const std::vector<LineCase> cases = {
      {"a line feed ends a line", backToBack("hi\r\nok", t),
       {R"(    0.001000 s  tx    "hi\r\n")", R"(    0.003083 s  tx    "ok")"}},
      {"more than two idle byte times end a line",
       backToBack("ab", t) + backToBack("cd", t + kByteTime + quiet + 1),
       {R"(    0.001000 s  tx    "ab")", R"(    0.003083 s  tx    "cd")"}},
      {"two idle byte times do not", backToBack("ab", t) + backToBack("cd", t + kByteTime + quiet),
       {R"(    0.001000 s  tx    "abcd")"}},
      {"64 bytes end a line", backToBack(std::string(70, 'x'), t),
       {"    0.001000 s  tx    \"" + std::string(64, 'x') + "\"", "    0.034333 s  tx    \"xxxxxx\""}},
      {"scenario escapes", backToBack(std::string("\t\\\"\x00\x1b~\x7f\xff", 8), t),
       {R"(    0.001000 s  tx    "\t\\\"\x00\x1B~\x7F\xFF")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scheduler scheduler;
    std::ostringstream out;
    TraceWriter trace(out, scheduler, [] { return LcdScreen{}; });
    for (const auto& b : c.bytes) {
      scheduler.advanceTo(b.at);
      trace.uartSent(b.value, b.at);
    }
    trace.finish(kSecond);
    EXPECT_THAT(traceLinesOf(out.str(), "tx"), ElementsAreArray(c.lines));
  }
}

TEST_F(TraceSerial, SilenceAloneEndsALine) {
  send(backToBack("AT", kMillisecond));
  const Nanoseconds last = kMillisecond + kByteTime;
  at(last + SerialLineGatherer::kQuietLimit);
  EXPECT_THAT(linesOf("tx"), IsEmpty());
  at(last + SerialLineGatherer::kQuietLimit + 1);
  EXPECT_THAT(linesOf("tx"), ElementsAre(R"(    0.001000 s  tx    "AT")"));
}

TEST_F(TraceSerial, ReceivedLineMarksErrorsAndLostBytesByPosition) {
  receive(backToBack("AB", kMillisecond) + backToBack("C", kMillisecond + 2 * kByteTime, RxOutcome::HeldWithError) +
          backToBack("DE", kMillisecond + 3 * kByteTime, RxOutcome::Lost) +
          backToBack("\n", kMillisecond + 5 * kByteTime));
  send(backToBack("x", 5 * kMillisecond));
  trace.finish(kSecond);
  EXPECT_THAT(linesOf("rx"), ElementsAre(R"(    0.001000 s  rx    "ABCDE\n"  error: 3  lost: 4 5)"));
  EXPECT_THAT(linesOf("tx"), ElementsAre(R"(    0.005000 s  tx    "x")")) << "directions gathered apart";
}

// A 48-byte data frame with the given identifier and value fields and a correct checksum.
std::string frame(std::string_view identifier, std::string_view battery, std::string_view temperature) {
  std::string body = std::string(identifier) + "56" + "8" + "1" + "00" + std::string(battery) + "00" +
                     std::string(temperature) + std::string(22, '0');
  std::uint8_t checksum = 0x80;
  for (const char c : body) checksum ^= static_cast<std::uint8_t>(c);
  return std::string("\x03\xFF\xFF\xFF\n\n", 6) + body + static_cast<char>(checksum) + '\r';
}

TEST_F(TraceSerial, EachDecodedFrameAndGarbageRunIsALineAtTheByteThatSettledIt) {
  const std::string capture = "zz" + frame("001234", "25", "17") + frame("001234", "25", "18").substr(0, 20);
  const Bytes bytes = backToBack(capture, kMillisecond);

  // Where each event is settled, from a decoder fed alongside.
  std::vector<std::string> expected;
  frames::FrameDecoder reference;
  std::vector<frames::DecoderEvent> events;
  bool sawValidFrame = false;
  const auto expect = [&](Nanoseconds at) {
    for (const auto& event : events) {
      const auto* decoded = std::get_if<frames::DecodedFrame>(&event);
      sawValidFrame = sawValidFrame || (decoded != nullptr && decoded->valid);
      expected.push_back(traceLine(at, "frame", frames::describe(event)));
    }
    events.clear();
  };
  for (const auto& b : bytes) {
    reference.feed(b.value, events);
    expect(b.at);
  }
  reference.finish(events);
  expect(bytes.back().at);
  ASSERT_TRUE(sawValidFrame) << "the test frame is malformed";
  ASSERT_EQ(expected.size(), 3U) << "garbage, a frame, a cut frame";

  send(bytes);
  trace.finish(kSecond);
  EXPECT_THAT(linesOf("frame"), ElementsAreArray(expected));
}

}  // namespace
}  // namespace tarvik::board
