// Data frames in the trace: each frame's bytes show once, as its frame line, never as text; runs
// of identical frames collapse into a count line; text and frames share the link; and every
// line, including those only the end of the run settles, comes out in time order.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trace_serial_fixture.h"

namespace tarvik::board {
namespace {

const std::string kFrameA = frameText("001234", "25", "17");
const std::string kFrameB = frameText("001234", "25", "18");
constexpr const char* kShownA = "frame 001234 battery 3.7 V temperature 23 °C checksum 8F valid";
constexpr const char* kShownB = "frame 001234 battery 3.7 V temperature 24 °C checksum 80 valid";

std::string badFrame() {
  std::string frame = kFrameA;
  frame.back() = 'X';
  return frame;
}
constexpr const char* kShownBad =
    "frame 001234 battery 3.7 V temperature 23 °C checksum 8F invalid: byte 47 is 58, expected carriage return 0D";
constexpr const char* kShownCutStart = "cut frame 20 of 48 bytes, ";
constexpr const char* kShownCutBytes = "03 FF FF FF 0A 0A 30 30 31 32 33 34 35 36 38 31 ...";

std::string lineOf(Nanoseconds at, std::string_view kind, const std::string& content) {
  return traceLine(at, kind, content);
}

// Traffic of the collapse cases comes in slots of one frame time, as the device sends frames.
constexpr Nanoseconds kSlot = 25 * kMillisecond;
constexpr Nanoseconds slot(int k) { return kMillisecond + k * kSlot; }
// When the k-th slot's frame is settled: at its last byte.
constexpr Nanoseconds settled(int k) { return slot(k) + 47 * kByteTime; }
constexpr Nanoseconds kEnd = 2 * kSecond;

std::string more(std::size_t count, Nanoseconds until) {
  return std::to_string(count) + (count == 1 ? " more identical frame until " : " more identical frames until ") +
         formatTraceTime(until);
}

struct Traffic {
  bool sent = true;  // false: received
  std::string bytes;
};

struct CollapseCase {
  const char* what;
  std::vector<Traffic> slots;
  std::vector<std::string> lines;
};

std::vector<CollapseCase> collapseCases() {
  const Traffic a{true, kFrameA};
  const Traffic b{true, kFrameB};
  const Traffic bad{true, badFrame()};
  const Traffic cut{true, kFrameA.substr(0, 20)};
  const std::string cutByHeader = std::string(kShownCutStart) + "the next header came first: " + kShownCutBytes;
  const std::string cutByEnd = std::string(kShownCutStart) + "the capture ended: " + kShownCutBytes;
  return {
      {"a run until the end of the run",
       std::vector<Traffic>(40, a),
       {lineOf(settled(0), "frame", std::string("@0 ") + kShownA),
        lineOf(kEnd, "frame", "39 more identical frames until 1.000479 s")}},
      {"a different frame ends the run",
       {a, a, a, b, b},
       {lineOf(settled(0), "frame", std::string("@0 ") + kShownA), lineOf(settled(3), "frame", more(2, settled(2))),
        lineOf(settled(3), "frame", std::string("@144 ") + kShownB), lineOf(kEnd, "frame", more(1, settled(4)))}},
      {"sent text ends the run and the next frame opens a new one",
       {a, a, {true, "x\n"}, a, a},
       {lineOf(settled(0), "frame", std::string("@0 ") + kShownA), lineOf(slot(2), "frame", more(1, settled(1))),
        lineOf(slot(2), "tx", R"("x\n")"), lineOf(settled(3), "frame", std::string("@98 ") + kShownA),
        lineOf(kEnd, "frame", more(1, settled(4)))}},
      {"received text ends the run",
       {a, a, {false, "r\n"}, a},
       {lineOf(settled(0), "frame", std::string("@0 ") + kShownA), lineOf(slot(2), "frame", more(1, settled(1))),
        lineOf(slot(2), "rx", R"("r\n")"), lineOf(settled(3), "frame", std::string("@96 ") + kShownA)}},
      {"invalid frames are always shown",
       {a, a, bad, bad, a},
       {lineOf(settled(0), "frame", std::string("@0 ") + kShownA), lineOf(settled(2), "frame", more(1, settled(1))),
        lineOf(settled(2), "frame", std::string("@96 ") + kShownBad),
        lineOf(settled(3), "frame", std::string("@144 ") + kShownBad),
        lineOf(settled(4), "frame", std::string("@192 ") + kShownA)}},
      // The first cut is settled by the next header, the last one by the end of the run.
      {"cut frames are always shown",
       {a, a, cut, a, a, cut},
       {lineOf(settled(0), "frame", std::string("@0 ") + kShownA),
        lineOf(slot(3) + 5 * kByteTime, "frame", more(1, settled(1))),
        lineOf(slot(3) + 5 * kByteTime, "frame", "@96 " + cutByHeader),
        lineOf(settled(3), "frame", std::string("@116 ") + kShownA), lineOf(kEnd, "frame", more(1, settled(4))),
        lineOf(kEnd, "frame", "@212 " + cutByEnd)}},
  };
}

TEST(TraceFrames, EachFrameShowsOnceAndRunsOfIdenticalFramesCollapse) {
  for (const auto& c : collapseCases()) {
    SCOPED_TRACE(c.what);
    Scheduler scheduler;
    std::ostringstream out;
    TraceWriter trace(out, scheduler, [] { return LcdScreen{}; });
    for (std::size_t k = 0; k < c.slots.size(); ++k) {
      for (const auto& b : backToBack(c.slots[k].bytes, slot(static_cast<int>(k)))) {
        scheduler.advanceTo(b.at);
        if (c.slots[k].sent) {
          trace.uartSent(b.value, b.at);
        } else {
          trace.uartReceived(b.value, b.outcome, b.at);
        }
      }
    }
    scheduler.advanceTo(kEnd);
    trace.finish(kEnd);
    // The whole trace: a frame's bytes never show as text.
    std::string expected;
    for (const auto& line : c.lines) expected += line + "\n";
    EXPECT_EQ(out.str(), expected);
  }
}

using TraceFramesAndText = TraceSerial;

TEST_F(TraceFramesAndText, TextAndFramesOnOneLinkEachShowOnceAndPromptly) {
  const Nanoseconds t0 = kMillisecond;
  const auto t = [&](int i) { return t0 + i * kByteTime; };
  const Nanoseconds later = 40 * kMillisecond;
  send(backToBack("ok\r\n" + kFrameA + "hi\x03", t0));
  send(backToBack(kFrameB + "bye\n", later));
  at(later + 60 * kByteTime);
  const std::string expected = lineOf(t(0), "tx", R"("ok\r\n")") + "\n" +
                               lineOf(t(51), "frame", std::string("@4 ") + kShownA) + "\n" +
                               lineOf(t(52), "tx", R"("hi\x03")") + "\n" +
                               lineOf(later + 47 * kByteTime, "frame", std::string("@55 ") + kShownB) + "\n" +
                               lineOf(later + 48 * kByteTime, "tx", R"("bye\n")") + "\n";
  EXPECT_EQ(out.str(), expected) << "every line is out before the run ends";
  trace.finish(later + 60 * kByteTime);
  EXPECT_EQ(out.str(), expected) << "and nothing is left for the end";
}

TEST_F(TraceFramesAndText, LinesSettledByTheEndOfTheRunFollowEveryEarlierLine) {
  // A header start is held back when the run ends, after a pin and a screen changed.
  send(backToBack("ab\x03\xFF", kMillisecond));
  const Nanoseconds pinAt = kMillisecond + 2 * kByteTime + 10 * kMicrosecond;
  const Nanoseconds lcdAt = kMillisecond + 3 * kByteTime + 100 * kMicrosecond;
  const Nanoseconds end = lcdAt + 400 * kMicrosecond;  // before the line could go quiet
  at(pinAt);
  trace.wireChanged(Wire::LED2, true, pinAt);
  at(lcdAt);
  screen = LcdScreen{true, {"Hi", ""}};
  trace.lcdChanged(lcdAt);
  at(end);
  trace.finish(end);
  EXPECT_EQ(out.str(), lineOf(kMillisecond, "tx", R"("ab")") + "\n" + lineOf(pinAt, "pin", "LED2 1") + "\n" +
                           lineOf(lcdAt, "lcd", "|Hi||") + "\n" +
                           lineOf(end, "frame", "@2 cut frame 2 of 48 bytes, the capture ended: 03 FF") + "\n");
}

TEST_F(TraceFramesAndText, ARunOfFramesHoldsNoOtherLineBackAndIsCountedAtTheEnd) {
  send(backToBack(kFrameA, slot(0)) + backToBack(kFrameA, slot(1)));
  const Nanoseconds lcdAt = 60 * kMillisecond;
  const Nanoseconds pinAt = 70 * kMillisecond;
  at(lcdAt);
  screen = LcdScreen{true, {"Hi", ""}};
  trace.lcdChanged(lcdAt);
  at(pinAt);
  trace.wireChanged(Wire::LED3, true, pinAt);
  const std::string before = lineOf(settled(0), "frame", std::string("@0 ") + kShownA) + "\n" +
                             lineOf(lcdAt, "lcd", "|Hi||") + "\n" + lineOf(pinAt, "pin", "LED3 1") + "\n";
  EXPECT_EQ(out.str(), before);
  const Nanoseconds end = 80 * kMillisecond;
  at(end);
  trace.finish(end);
  EXPECT_EQ(out.str(), before + lineOf(end, "frame", more(1, settled(1))) + "\n");
}

}  // namespace
}  // namespace tarvik::board
