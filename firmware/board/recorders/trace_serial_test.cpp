// The trace's serial text lines: gathering, escaping, receive errors, and bytes that could have
// started a data frame but did not.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "trace_serial_fixture.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct LineCase {
  const char* what;
  Bytes bytes;
  std::vector<std::string> lines;
};

TEST_F(TraceSerial, SentBytesAreGatheredIntoEscapedLines) {
  const Nanoseconds t = kMillisecond;
  const Nanoseconds quiet = SerialLineGatherer::kQuietLimit;
  const std::vector<LineCase> cases = {
      {"a line feed ends a line",
       backToBack("hi\r\nok", t),
       {R"(    0.001000 s  tx    "hi\r\n")", R"(    0.003083 s  tx    "ok")"}},
      {"more than two idle byte times end a line",
       backToBack("ab", t) + backToBack("cd", t + kByteTime + quiet + 1),
       {R"(    0.001000 s  tx    "ab")", R"(    0.003083 s  tx    "cd")"}},
      {"two idle byte times do not",
       backToBack("ab", t) + backToBack("cd", t + kByteTime + quiet),
       {R"(    0.001000 s  tx    "abcd")"}},
      {"64 bytes end a line",
       backToBack(std::string(70, 'x'), t),
       {"    0.001000 s  tx    \"" + std::string(64, 'x') + "\"", "    0.034333 s  tx    \"xxxxxx\""}},
      {"scenario escapes",
       backToBack(std::string("\t\\\"\x00\x1b~\x7f\xff", 8), t),
       {R"(    0.001000 s  tx    "\t\\\"\x00\x1B~\x7F\xFF")"}},
      {"a header start that no header follows is text",
       backToBack("ok\x03\xFF\xFF\xFF\nok\n", t),
       {R"(    0.001000 s  tx    "ok\x03\xFF\xFF\xFF\n")", R"(    0.004645 s  tx    "ok\n")"}},
      {"so is one that silence cuts short",
       backToBack("ok\x03\xFF", t) + backToBack("\xFF\xFF\n\n", t + 4 * kByteTime + quiet),
       {R"(    0.001000 s  tx    "ok\x03\xFF")", R"(    0.004645 s  tx    "\xFF\xFF\n")",
        R"(    0.006208 s  tx    "\n")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scheduler caseScheduler;
    std::ostringstream caseOut;
    TraceWriter caseTrace(caseOut, caseScheduler, [] { return LcdScreen{}; });
    for (const auto& b : c.bytes) {
      caseScheduler.advanceTo(b.at);
      caseTrace.uartSent(b.value, b.at);
    }
    caseTrace.finish(kSecond);
    EXPECT_THAT(traceLinesOf(caseOut.str(), "tx"), ElementsAreArray(c.lines));
  }
}

TEST(TraceSerialSilence, SilenceAloneEndsALineEvenOneEndingLikeAHeaderStart) {
  const struct {
    std::string sent;
    const char* line;
  } cases[] = {
      {"AT", R"(    0.001000 s  tx    "AT")"},
      {"AT\x03", R"(    0.001000 s  tx    "AT\x03")"},
      {"AT\x03\xFF\xFF\xFF", R"(    0.001000 s  tx    "AT\x03\xFF\xFF\xFF")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Scheduler scheduler;
    std::ostringstream out;
    TraceWriter trace(out, scheduler, [] { return LcdScreen{}; });
    for (const auto& b : backToBack(c.sent, kMillisecond)) {
      scheduler.advanceTo(b.at);
      trace.uartSent(b.value, b.at);
    }
    const Nanoseconds last = kMillisecond + static_cast<Nanoseconds>(c.sent.size() - 1) * kByteTime;
    scheduler.advanceTo(last + SerialLineGatherer::kQuietLimit);
    EXPECT_THAT(traceLinesOf(out.str(), "tx"), IsEmpty());
    scheduler.advanceTo(last + SerialLineGatherer::kQuietLimit + 1);
    EXPECT_THAT(traceLinesOf(out.str(), "tx"), ElementsAre(c.line));
    EXPECT_THAT(traceLinesOf(out.str(), "frame"), IsEmpty());
  }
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

}  // namespace
}  // namespace tarvik::board
