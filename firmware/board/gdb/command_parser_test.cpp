// Payloads as gdb sends them, read into commands; and malformed ones, refused with a message
// that names the packet and the field at fault.
#include "command_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::board::gdb {
namespace {

using namespace command;

// Every payload must parse to a Command equal to the expected one. Register numbers are hex, so
// "p16" is register 22. Register values are read byte by byte in little-endian order, so
// "Pd=f0ff0020" gives 0x2000fff0. The signal of C, S, Csig and Ssig is dropped. Packets that are
// not implemented still parse: they become Unsupported, named by the packet's leading name ("Z5",
// "qXfer", "") and not refused.
TEST(CommandParser, ReadsEveryCommandWeAnswer) {
  struct Case {
    std::string payload;
    Command command;
  };
  // Edge cases here include the largest 32-bit address and length (mffffffff,ffffffff),
  // zero-length writes for both M and X, and X data. In X data, '}' escapes the next byte (that
  // byte XOR 0x20), while a raw 0x03 stays data instead of being read as an interrupt. In vCont,
  // "-1" becomes kAllThreads; in H, "0" becomes kAnyThread.
  const std::vector<Case> cases = {
      {"?", QueryHaltReason{}},
      {"g", ReadRegisters{}},
      {"G0000000001000000ffffffff", WriteRegisters{{0, 1, 0xffffffff}}},
      {"pf", ReadRegister{15}},
      {"p16", ReadRegister{22}},
      {"Pd=f0ff0020", WriteRegister{13, 0x2000fff0}},
      {"m20000000,40", ReadMemory{0x20000000, 0x40}},
      {"mffffffff,ffffffff", ReadMemory{0xffffffff, 0xffffffff}},
      {"M20000010,3:0a0B0c", WriteMemory{0x20000010, {0x0a, 0x0b, 0x0c}}},
      {"M20000010,0:", WriteMemory{0x20000010, {}}},
      {"X20000000,0:", WriteMemory{0x20000000, {}}},
      // '}' 0x04 is '$', '}' 0x5d is '}'; the raw 0x03 is data.
      {"X20000000,4:a}\x04}]\x03", WriteMemory{0x20000000, {'a', '$', '}', 0x03}}},
      {"Z0,134,2", InsertBreakpoint{BreakKind::Software, 0x134, 2}},
      {"Z1,8000134,3", InsertBreakpoint{BreakKind::Hardware, 0x8000134, 3}},
      {"Z2,20000010,4", InsertBreakpoint{BreakKind::WriteWatch, 0x20000010, 4}},
      {"Z3,20000010,1", InsertBreakpoint{BreakKind::ReadWatch, 0x20000010, 1}},
      {"Z4,20000010,2", InsertBreakpoint{BreakKind::AccessWatch, 0x20000010, 2}},
      {"z0,134,2", RemoveBreakpoint{BreakKind::Software, 0x134, 2}},
      {"z4,20000010,2", RemoveBreakpoint{BreakKind::AccessWatch, 0x20000010, 2}},
      {"Z5,0,0", Unsupported{"Z5"}},
      {"c", Resume{ResumeMode::Continue, std::nullopt}},
      {"c134", Resume{ResumeMode::Continue, 0x134}},
      {"s", Resume{ResumeMode::Step, std::nullopt}},
      {"s200", Resume{ResumeMode::Step, 0x200}},
      {"C05", Resume{ResumeMode::Continue, std::nullopt}},
      {"S0b;200", Resume{ResumeMode::Step, 0x200}},
      {"vCont?", QueryResumeActions{}},
      {"vCont;c", ResumeThreads{{{ResumeMode::Continue, std::nullopt}}}},
      {"vCont;s:1", ResumeThreads{{{ResumeMode::Step, 1}}}},
      {"vCont;s:1;c", ResumeThreads{{{ResumeMode::Step, 1}, {ResumeMode::Continue, std::nullopt}}}},
      {"vCont;c:-1", ResumeThreads{{{ResumeMode::Continue, kAllThreads}}}},
      {"vCont;C05:1;S02", ResumeThreads{{{ResumeMode::Continue, 1}, {ResumeMode::Step, std::nullopt}}}},
      {"bc", ReverseResume{ResumeMode::Continue}},
      {"bs", ReverseResume{ResumeMode::Step}},
      {"k", Kill{}},
      {"D", Detach{}},
      {"D;1", Detach{}},
      {"qSupported", QuerySupported{}},
      {"qSupported:multiprocess+;swbreak+;xmlRegisters=i386",
       QuerySupported{{"multiprocess+", "swbreak+", "xmlRegisters=i386"}}},
      {"qXfer:features:read:target.xml:0,ffb", ReadFeatures{"target.xml", 0, 0xffb}},
      {"qXfer:features:read:arm-m.xml:7fb,7fb", ReadFeatures{"arm-m.xml", 0x7fb, 0x7fb}},
      {"qXfer:memory-map:read::0,fff", Unsupported{"qXfer"}},
      {"qRcmd,74696d65", Monitor{"time"}},
      {"qRcmd,", Monitor{""}},
      {"qAttached", QueryAttached{}},
      {"qAttached:1", QueryAttached{}},
      {"qC", QueryCurrentThread{}},
      {"qfThreadInfo", QueryThreadList{true}},
      {"qsThreadInfo", QueryThreadList{false}},
      {"QStartNoAckMode", StartNoAckMode{}},
      {"Hg0", SelectThread{'g', kAnyThread}},
      {"Hc-1", SelectThread{'c', kAllThreads}},
      {"Hg1", SelectThread{'g', 1}},
      {"T1", IsThreadAlive{1}},
      // What we leave to gdb's defaults: the empty reply.
      {"vMustReplyEmpty", Unsupported{"vMustReplyEmpty"}},
      {"qTStatus", Unsupported{"qTStatus"}},
      {"qSymbol::", Unsupported{"qSymbol"}},
      {"QNonStop:0", Unsupported{"QNonStop"}},
      {"vKill;1", Unsupported{"vKill"}},
      {"!", Unsupported{"!"}},
      {"", Unsupported{""}},
  };
  for (const Case& c : cases) {
    const auto parsed = parseCommand(c.payload);
    // The streamed message is built only when the assertion fails, so std::get<ParseError> runs
    // only when the parse did return a ParseError. ASSERT (not EXPECT) stops the test there,
    // before std::get<Command> on the next line could throw.
    ASSERT_TRUE(std::holds_alternative<Command>(parsed))
        << "'" << c.payload << "': " << std::get<ParseError>(parsed).message;
    // This compares the variant's alternative as well as its fields, so a payload that parses to
    // the wrong command type fails even if the fields match.
    EXPECT_EQ(std::get<Command>(parsed), c.command) << "'" << c.payload << "'";
  }
}

// Each message starts with the packet's name, then names the field and quotes it as found. Numbers
// wider than 32 bits are refused, not truncated: "p100000000" has nine hex digits. So are lengths
// that disagree with the data, as in "M0,ffffffff:00", which declares 4294967295 bytes but carries
// 1.
TEST(CommandParser, RefusesMalformedPacketsNamingWhatIsWrong) {
  struct Case {
    std::string payload;
    std::string message;
  };
  // The last two cases cover how a quoted field is shown. A control byte such as ESC is printed as
  // "\x1b", so the message cannot drive a terminal. A 40-byte field is cut short and ends in
  // "...".
  const std::vector<Case> cases = {
      {"?x", "?: unexpected 'x' after the packet's letter"},
      {"gg", "g: unexpected 'g' after the packet's letter"},
      {"G0102", "G: 4 hex digits are not a whole number of 32-bit registers"},
      {"G", "G: 0 hex digits are not a whole number of 32-bit registers"},
      {"G0000000z", "G: register 0's value '0000000z' is not hex"},
      {"p", "p: the register number '' is not a 32-bit hex number"},
      {"p100000000", "p: the register number '100000000' is not a 32-bit hex number"},
      {"Pf", "P: expected NUMBER=VALUE"},
      {"Pf=1234", "P: the value '1234' is not 8 hex digits"},
      {"m20000000", "m: expected ADDRESS,LENGTH but found '20000000'"},
      {"mzz,4", "m: the address 'zz' is not a 32-bit hex number"},
      {"m0,zz", "m: the length 'zz' is not a 32-bit hex number"},
      {"m0,1ffffffff", "m: the length '1ffffffff' is not a 32-bit hex number"},
      {"M0,2", "M: expected ADDRESS,LENGTH:DATA but found no ':'"},
      {"M0,2:0a0", "M: the data is not pairs of hex digits"},
      {"M0,ffffffff:00", "M: the length says 4294967295 bytes but the data holds 1"},
      {"X0,3:ab", "X: the length says 3 bytes but the data holds 2"},
      {"X0,1:}", "X: the data ends inside an escape"},
      {"Z0,134", "Z: expected ADDRESS,KIND but found '134'"},
      {"Z0", "Z: expected TYPE,ADDRESS,KIND but found '0'"},
      {"zq,0,2", "z: the type 'q' is not a 32-bit hex number"},
      {"cxyz", "c: the address 'xyz' is not a 32-bit hex number"},
      {"C5", "C: the signal '5' is not two hex digits"},
      {"S05;", "S: the address '' is not a 32-bit hex number"},
      {"vCont", "vCont: no action"},
      {"vCont;", "vCont: the action '' is not c, s, Csig or Ssig"},
      {"vCont;t", "vCont: the action 't' is not c, s, Csig or Ssig"},
      {"vCont;r100,200", "vCont: the action 'r100,200' is not c, s, Csig or Ssig"},
      {"vCont;s:p1.1", "vCont: the thread 'p1.1' names a process, and this target has none"},
      {"vCont;c:x", "vCont: the thread 'x' is neither -1 nor a hex number"},
      {"kk", "k: unexpected 'k' after the packet's letter"},
      {"Dx", "D: unexpected 'x' after the packet's letter"},
      {"qRcmd", "qRcmd: expected ',' and the command in hex"},
      {"qRcmd,7", "qRcmd: the command is not pairs of hex digits"},
      {"qXfer:features:read:target.xml", "qXfer: expected ANNEX:OFFSET,LENGTH after features:read:"},
      {"qXfer:features:read:target.xml:0", "qXfer: expected OFFSET,LENGTH but found '0'"},
      {"Hx0", "H: the operation 'x' is neither g nor c"},
      {"Hg-2", "H: the thread '-2' is neither -1 nor a hex number"},
      {"T", "T: the thread '' is neither -1 nor a hex number"},
      // A field with bytes a terminal would act on is shown escaped, and a long one cut short.
      {"m\x1b[2J,4", "m: the address '\\x1b[2J' is not a 32-bit hex number"},
      {"m" + std::string(40, 'z') + ",4", "m: the address 'zzzzzzzzzzzzzzzzzzzzzzzz...' is not a 32-bit hex number"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseCommand(c.payload);
    // Here the payload must be refused. The message is compared exactly, so any change to a
    // message's wording has to be made in this table too.
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << "'" << c.payload << "' was accepted";
    EXPECT_EQ(std::get<ParseError>(parsed).message, c.message) << "'" << c.payload << "'";
  }
}

// modeFor returns the mode of the leftmost action that applies to the given thread. An action
// applies if it names that thread, names -1 or 0, or names no thread at all. If no action applies,
// modeFor returns nullopt. In "vCont;c:2;s", c:2 is skipped and s applies: Step. "vCont;s:2" gives
// nullopt.
TEST(CommandParser, ResumeThreadsAppliesTheLeftmostActionThatNamesOurThread) {
  struct Case {
    std::string payload;
    std::optional<ResumeMode> mode;
  };
  const Case cases[] = {
      {"vCont;s:1;c", ResumeMode::Step},
      {"vCont;c:2;s", ResumeMode::Step},  // thread 2 is not ours: the default applies
      {"vCont;s:-1", ResumeMode::Step},
      {"vCont;c:0", ResumeMode::Continue},
      {"vCont;s:2", std::nullopt},  // nothing for thread 1: it stays stopped
  };
  for (const Case& c : cases) {
    const auto parsed = parseCommand(c.payload);
    ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << c.payload;
    // get_if yields nullptr if the payload parsed to some other command; the ASSERT_NE stops the
    // test before threads is dereferenced.
    const auto* threads = std::get_if<ResumeThreads>(&std::get<Command>(parsed));
    ASSERT_NE(threads, nullptr) << c.payload;
    // Every case asks about thread 1.
    EXPECT_EQ(threads->modeFor(1), c.mode) << c.payload;
  }
}

}  // namespace
}  // namespace tarvik::board::gdb
