// The trace's line layout, pin lines, I2C transfer lines, notes, and the time order of lines
// that are only known after the fact.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "trace_fixture.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(TraceLine, TimeIsSecondsWithMicrosecondsTruncatedInAFixedWidth) {
  struct Case {
    Nanoseconds at;
    const char* line;
  };
  const std::vector<Case> cases = {
      {0, "    0.000000 s  pin   x\n"},
      {999, "    0.000000 s  pin   x\n"},
      {1'234'567'999, "    1.234567 s  pin   x\n"},
      {3'723 * kSecond + 1'000, " 3723.000001 s  pin   x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatTraceLine(c.at, "pin", "x"), c.line) << c.at << " ns";
  }
  EXPECT_EQ(formatTraceLine(0, "frame", "y"), "    0.000000 s  frame y\n");
  EXPECT_EQ(formatTraceTime(3'723 * kSecond + 1'999), "3723.000001 s") << "inside a line's content, unpadded";
}

using TraceWriterTest = TraceFixture;

TEST_F(TraceWriterTest, PinLinesShowInputsAndOutputsOnlyWhenTheirLevelChanges) {
  at(0);
  trace.wireChanged(Wire::BP1, true, 0);  // the level at the start of the run
  at(kMillisecond);
  trace.wireChanged(Wire::LED2, true, kMillisecond);
  trace.wireChanged(Wire::UartTx, false, kMillisecond + 10);  // a waveform edge, not a pin
  trace.wireChanged(Wire::I2cSda, false, kMillisecond + 20);
  trace.wireChanged(Wire::LED2, true, kMillisecond);  // no change
  at(2 * kMillisecond);
  trace.wireChanged(Wire::BP1, false, 2 * kMillisecond);
  trace.wireChanged(Wire::CommandeDeclenchement, true, 2 * kMillisecond);
  trace.finish(kSecond);
  EXPECT_EQ(out.str(),
            "    0.000000 s  pin   BP1 1\n"
            "    0.001000 s  pin   LED2 1\n"
            "    0.002000 s  pin   BP1 0\n"
            "    0.002000 s  pin   CommandeDeclenchement 1\n");
}

I2cStep step(I2cStep::Kind kind, std::uint8_t value = 0, bool acknowledged = true) {
  return I2cStep{kind, value, acknowledged};
}

TEST_F(TraceWriterTest, EachI2cTransferIsOneLineFromStartToStop) {
  using K = I2cStep::Kind;
  struct Case {
    const char* what;
    std::vector<I2cStep> steps;
    std::vector<std::string> contents;
  };
  const std::vector<Case> cases = {
      {"command write", {step(K::Start, 0x90), step(K::Write, 0xEE), step(K::Stop)}, {"S 90 A W:EE A P"}},
      {"register read with a repeated start",
       {step(K::Start, 0x90), step(K::Write, 0xAA), step(K::Restart, 0x91), step(K::Read, 0x19),
        step(K::Read, 0x80, false), step(K::Stop)},
       {"S 90 A W:AA A Sr 91 A R:19 A R:80 N P"}},
      {"absent slave", {step(K::Start, 0x90, false), step(K::Stop)}, {"S 90 N P"}},
      {"byte refused", {step(K::Start, 0x90), step(K::Write, 0x22, false), step(K::Stop)}, {"S 90 A W:22 N P"}},
      {"timeout ends the transfer", {step(K::Start, 0x90), step(K::Timeout), step(K::Stop)}, {"S 90 A timeout", "P"}},
      {"start with a transfer open",
       {step(K::Start, 0x90), step(K::Start, 0x91), step(K::Stop)},
       {"S 90 A", "S 91 A P"}},
      {"left open at the end", {step(K::Start, 0x90), step(K::Write, 0x01)}, {"S 90 A W:01 A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scheduler caseScheduler;
    std::ostringstream caseOut;
    TraceWriter caseTrace(caseOut, caseScheduler, [] { return LcdScreen{}; });
    std::vector<std::string> expected;
    Nanoseconds when = kMillisecond;
    bool lineStarts = true;
    for (const auto& s : c.steps) {
      caseScheduler.advanceTo(when);
      caseTrace.i2cStep(s, when);
      // Every transfer line is stamped with its first step.
      if (lineStarts || s.kind == K::Start) {
        expected.push_back(traceLine(when, "i2c", c.contents[expected.size()]));
      }
      lineStarts = s.kind == K::Stop || s.kind == K::Timeout;
      when += 100 * kMicrosecond;
    }
    caseTrace.finish(kSecond);
    EXPECT_THAT(traceLinesOf(caseOut.str(), "i2c"), ElementsAreArray(expected));
  }
}

TEST_F(TraceWriterTest, NotesAreLinesOfTheirOwn) {
  at(3 * kMillisecond);
  trace.note("ds1621 absent", 3 * kMillisecond);
  trace.finish(kSecond);
  EXPECT_EQ(out.str(), "    0.003000 s  note  ds1621 absent\n");
}

TEST_F(TraceWriterTest, LinesKnownAfterTheFactStillComeOutInTimeOrder) {
  // A screen changes, a serial line starts, a pin changes, an I2C transfer runs across them:
  // each is printed later than the time it carries.
  at(500 * kMicrosecond);
  screen = LcdScreen{true, {"Hello", ""}};
  trace.lcdChanged(500 * kMicrosecond);
  at(kMillisecond);
  trace.uartSent('O', kMillisecond);
  trace.i2cStep(step(I2cStep::Kind::Start, 0x90), kMillisecond + 1);
  at(1'200 * kMicrosecond);
  trace.wireChanged(Wire::LED3, true, 1'200 * kMicrosecond);
  trace.note("lcd stuck-busy on", 1'200 * kMicrosecond);
  at(1'520 * kMicrosecond);
  trace.uartSent('K', 1'520 * kMicrosecond);
  at(2'000 * kMicrosecond);
  trace.i2cStep(step(I2cStep::Kind::Stop), 2'000 * kMicrosecond);
  at(10 * kMillisecond);
  EXPECT_EQ(out.str(),
            "    0.000500 s  lcd   |Hello||\n"
            "    0.001000 s  tx    \"OK\"\n"
            "    0.001000 s  i2c   S 90 A P\n"
            "    0.001200 s  pin   LED3 1\n"
            "    0.001200 s  note  lcd stuck-busy on\n")
      << "every line is out once its gathering ended, before finish";
}

}  // namespace
}  // namespace tarvik::board
