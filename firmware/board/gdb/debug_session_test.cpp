// The session as gdb sees it, over a small fake target: acknowledgements both ways, every
// command's reply and effect on the target, resuming and the stop replies, interrupts, and
// packets that arrive while the target runs.
#include "debug_session.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "error_replies.h"
#include "fake_debug_target.h"
#include "hex_digits.h"
#include "packet_frame.h"
#include "packet_reader.h"
#include "protocol_limits.h"
#include "target_description.h"

namespace tarvik::board::gdb {
namespace {

// The stop replies carry these as little-endian hex, so 0x2000fff0 appears as f0ff0020 under
// register 0d and 0x00000134 as 34010000 under 0f.
constexpr std::uint32_t kSp = 0x2000fff0;
constexpr std::uint32_t kPc = 0x00000134;
// How the fixture's target expedites sp and pc in its stop replies.
const std::string kThreadAndRegisters = "thread:1;0d:f0ff0020;0f:34010000;";

// The fixture links a fake target to a session whose output bytes pile up in `wire`. Those bytes
// are then parsed back into packets by `fromSession`, playing gdb's part of the conversation.
class DebugSessionTest : public ::testing::Test {
 protected:
  // Sets sp and pc to the values that kThreadAndRegisters spells out, so every stop reply in these
  // tests can be compared against that one string.
  DebugSessionTest() {
    target.registers[kSpRegister] = kSp;
    target.registers[kPcRegister] = kPc;
  }

  // The bytes the session sent since the last look.
  std::string sent() {
    // Swapping leaves `wire` empty, so the next call returns only what the session sent after this
    // one.
    std::string bytes;
    bytes.swap(wire);
    return bytes;
  }

  // Sends a packet as gdb does and returns the packets the session sends back, acknowledging
  // each while acknowledgements are on, as gdb does. The action, if any, is kept in `action`.
  std::vector<std::string> ask(std::string_view payload) {
    // framePacket wraps the payload as $payload#checksum, the way gdb sends it. Tests that need
    // raw or corrupt bytes call session.receive directly instead.
    action = session.receive(framePacket(payload));
    return collectPackets();
  }

  // The one packet that answers `payload`.
  std::string reply(std::string_view payload) {
    const std::vector<std::string> packets = ask(payload);
    EXPECT_EQ(packets.size(), 1u) << "answering '" << payload << "'";
    return packets.empty() ? std::string("(none)") : packets.front();
  }

  // Acknowledging one packet can release the next one the session was holding, which lands in
  // `wire` during the loop. The outer while repeats until a pass leaves nothing new. Any action an
  // acknowledgement yields replaces `action`; otherwise the earlier one stays.
  std::vector<std::string> collectPackets() {
    std::vector<std::string> packets;
    while (!wire.empty()) {
      for (const char byte : sent()) {
        // The reader is fed one byte at a time. A byte yields an event only once it completes a
        // packet or is a lone acknowledgement.
        std::optional<ReaderEvent> event = fromSession.push(static_cast<std::uint8_t>(byte));
        if (!event) continue;
        if (auto* packet = std::get_if<PacketReceived>(&*event)) {
          packets.push_back(packet->payload);
          // After QStartNoAckMode the session no longer waits for '+', so none is sent back.
          if (session.acknowledging()) {
            if (std::optional<Action> next = session.receive("+")) action = next;
          }
        } else if (!std::holds_alternative<AckReceived>(*event)) {
          ADD_FAILURE() << "the session sent something other than packets and '+'";
        }
      }
    }
    return packets;
  }

  // reportStop is only valid while the target runs; called while halted, it throws (see
  // ReportStopWhileHaltedIsACallersMistake).
  std::vector<std::string> stop(const StopReason& reason) {
    action = session.reportStop(reason);
    return collectPackets();
  }

  FakeDebugTarget target;
  std::string wire;
  // Members are initialised in declaration order, so `target` and `wire` already exist when the
  // session is built with a reference to one and a lambda writing to the other.
  DebugSession session{target, [this](std::string_view bytes) { wire += bytes; }};
  PacketReader fromSession{1 << 20};
  // Holds the last action the session returned; it stays nullopt while no call has produced one.
  std::optional<Action> action;
};

// Acknowledgements

TEST_F(DebugSessionTest, AcknowledgesAPacketBeforeAnsweringIt) {
  // The leading '+' has no packet to acknowledge. The '?' is acknowledged and answered with a stop
  // reply, signal 05, even though nothing has run yet. Its checksum 3f is simply the code of '?',
  // since the payload is one character.
  EXPECT_EQ(session.receive("+$?#3f"), std::nullopt);
  EXPECT_EQ(sent(), "+" + framePacket("T05" + kThreadAndRegisters));
}

TEST_F(DebugSessionTest, AsksAgainForACorruptPacketAndActsOnlyOnTheGoodCopy) {
  // Checksum 00 does not match the payload, so the session answers '-' and leaves sp alone. Only
  // the correctly framed copy writes it. OK's checksum is 0x4f + 0x4b = 0x9a.
  EXPECT_EQ(session.receive("$Pd=00000000#00"), std::nullopt);
  EXPECT_EQ(sent(), "-");
  EXPECT_EQ(target.registers[kSpRegister], kSp);
  EXPECT_EQ(session.receive(framePacket("Pd=00000000")), std::nullopt);
  EXPECT_EQ(sent(), "+$OK#9a");
  EXPECT_EQ(target.registers[kSpRegister], 0u);
}

// 0x70 ('p') + 0x66 ('f') = 0xd6. Register 0xf reads back as the pc, 34010000. Each '-' makes the
// session resend the packet it still holds. In "+-", the '+' settles that packet, so the trailing
// '-' has nothing left to resend.
TEST_F(DebugSessionTest, SendsItsPacketAgainUntilGdbHasIt) {
  ASSERT_EQ(session.receive("$pf#d6"), std::nullopt);
  const std::string answer = framePacket("34010000");
  EXPECT_EQ(sent(), "+" + answer);
  ASSERT_EQ(session.receive("-"), std::nullopt);
  EXPECT_EQ(sent(), answer);
  ASSERT_EQ(session.receive("+-"), std::nullopt);
  EXPECT_EQ(sent(), "");  // acknowledged: nothing left to send again
}

// A resume gets only '+' and no reply. A fault first sends its text as an O console packet. The T
// packet is held until gdb acknowledges that O packet. 0b is 11, the signal number gdb uses for a
// segmentation fault.
TEST_F(DebugSessionTest, HoldsEachPacketUntilThePreviousIsAcknowledged) {
  ASSERT_EQ(session.receive("$c#63"), Action{Resume{ResumeMode::Continue}});
  EXPECT_EQ(sent(), "+");
  ASSERT_EQ(session.reportStop(stop::Faulted{stop::FaultSignal::Segmentation, "write to flash"}), std::nullopt);
  EXPECT_EQ(sent(), framePacket("O" + toHex("write to flash\n")));
  ASSERT_EQ(session.receive("+"), std::nullopt);
  EXPECT_EQ(sent(), framePacket("T0b" + kThreadAndRegisters));
}

// The OK to QStartNoAckMode is still preceded by '+', because the mode changes only after it.
// Later replies come bare, and the O and T packets go out together.
TEST_F(DebugSessionTest, StopsAcknowledgingAfterQStartNoAckMode) {
  ASSERT_EQ(session.receive("$QStartNoAckMode#b0"), std::nullopt);
  EXPECT_EQ(sent(), "+$OK#9a");
  EXPECT_FALSE(session.acknowledging());
  // gdb's '+' for that OK is the last it sends.
  ASSERT_EQ(session.receive("+$pf#d6"), std::nullopt);
  EXPECT_EQ(sent(), framePacket("34010000"));
  // A corrupt packet cannot be asked for again: it is dropped, not acted on.
  ASSERT_EQ(session.receive("$Pd=00000000#00"), std::nullopt);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(target.registers[kSpRegister], kSp);
  // Packets go one after the other without waiting.
  ASSERT_EQ(session.receive("$c#63"), Action{Resume{ResumeMode::Continue}});
  ASSERT_EQ(session.reportStop(stop::Faulted{stop::FaultSignal::IllegalInstruction, "undefined"}), std::nullopt);
  EXPECT_EQ(sent(), framePacket("O" + toHex("undefined\n")) + framePacket("T04" + kThreadAndRegisters));
}

// Length 0x2001 is 8193 bytes, or 16386 hex digits. With the 15-character header that makes 16401
// bytes, over the 16384 (0x4000) limit. The refusal leaves the session able to answer the next
// packet.
TEST_F(DebugSessionTest, RefusesAnOversizedPacketAndCarriesOn) {
  const std::string huge = "M20000000,2001:" + std::string(2 * 0x2001, '0');
  ASSERT_GT(huge.size(), kPacketSize);
  EXPECT_EQ(ask(huge), std::vector<std::string>{errorReply(ErrorReply::TooLong)});
  EXPECT_EQ(session.lastRefusal(),
            fmt::format("a packet of {} bytes, longer than the 16384 this server accepts", huge.size()));
  EXPECT_EQ(reply("pd"), "f0ff0020");
}

// In the X write, "}\x04" unescapes to 0x04^0x20 = 0x24 and "}]" to 0x5d^0x20 = 0x7d, followed by
// a raw 0x03. Reading back therefore gives 247d03. The 0x03 sits inside a packet, so it is data,
// not a Ctrl-C. "$g#00" is corrupt and draws a '-'.
TEST_F(DebugSessionTest, AnswersTheSameHoweverTheBytesAreSplit) {
  // A conversation with acknowledgements, a binary write with escapes and a corrupt packet.
  const std::string conversation = "+" + framePacket("qSupported:swbreak+") + "+" +
                                   framePacket("X20000000,3:}\x04}]\x03") + "+" + framePacket("m20000000,3") +
                                   "+$g#00" + framePacket("Z0,134,2") + "+";
  // Each run builds a fresh fake and session, so no split inherits state from an earlier one.
  const auto answer = [&](const std::vector<std::string_view>& pieces) {
    FakeDebugTarget fake;
    std::string out;
    DebugSession split(fake, [&](std::string_view bytes) { out += bytes; });
    for (const std::string_view piece : pieces) {
      EXPECT_EQ(split.receive(piece), std::nullopt);
    }
    return out;
  };
  const std::string whole = answer({conversation});
  EXPECT_NE(whole.find(framePacket("247d03")), std::string::npos) << whole;
  // `at` runs up to the full size, so the empty first and last pieces are covered too.
  for (std::size_t at = 0; at <= conversation.size(); ++at) {
    const std::string_view all(conversation);
    EXPECT_EQ(answer({all.substr(0, at), all.substr(at)}), whole) << "split at " << at;
  }
  // The harshest split: one receive call per byte.
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < conversation.size(); ++i) {
    bytes.push_back(std::string_view(conversation).substr(i, 1));
  }
  EXPECT_EQ(answer(bytes), whole);
}

// Registers

TEST_F(DebugSessionTest, ReadsEveryRegisterInOrderWithTheUnavailableOnesMarked) {
  // Each register takes 8 hex digits in a `g` reply, so the pc sits at 8 * kPcRegister. An
  // unreadable register shows as eight x's, keeping every later register in its place.
  target.registers[kXpsrRegister] = std::nullopt;
  std::string expected;
  for (unsigned number = 0; number < kRegisterCount; ++number) {
    expected += number == kXpsrRegister ? "xxxxxxxx" : registerHex(*target.registers[number]);
  }
  const std::string values = reply("g");
  EXPECT_EQ(values, expected);
  EXPECT_EQ(values.substr(8 * kPcRegister, 8), "34010000");
}

// Register numbers in p and P are hex. p10 is register 16, p17 is 23, and P16 writes register 22,
// which the last check shows is control. Writing an unavailable register is refused just as
// reading it is.
TEST_F(DebugSessionTest, ReadsAndWritesSingleRegistersAndRefusesTheOnesItLacks) {
  target.registers[kXpsrRegister] = std::nullopt;
  struct Case {
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"pd", "f0ff0020"},
      {"p10", errorReply(ErrorReply::NoSuchRegister)},  // xpsr, unavailable here
      {"p17", errorReply(ErrorReply::NoSuchRegister)},  // 23: past control
      {"P0=efbeadde", "OK"},
      {"p0", "efbeadde"},
      {"P16=01000000", "OK"},
      {"p16", "01000000"},
      {"P17=00000000", errorReply(ErrorReply::NoSuchRegister)},
      {"P10=00000001", errorReply(ErrorReply::NoSuchRegister)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reply(c.request), c.reply) << c.request;
  }
  EXPECT_EQ(target.registers[0], 0xdeadbeefu);
  EXPECT_EQ(target.registers[kControlRegister], 1u);
}

// G fills registers from 0 upward, and only as many as are given. Register 3 keeps the fake's own
// 0x33333333. kRegisterCount + 1 values are refused as a whole: register 0 still holds 7, so
// nothing was written.
TEST_F(DebugSessionTest, WritesRegistersFromTheFirstOnWithG) {
  EXPECT_EQ(reply("G" + registerHex(7) + registerHex(8) + registerHex(9)), "OK");
  EXPECT_EQ(target.registers[0], 7u);
  EXPECT_EQ(target.registers[2], 9u);
  EXPECT_EQ(target.registers[3], 0x33333333u);
  std::string tooMany;
  for (unsigned number = 0; number <= kRegisterCount; ++number) {
    tooMany += registerHex(0);
  }
  EXPECT_EQ(reply("G" + tooMany), errorReply(ErrorReply::NoSuchRegister));
  EXPECT_EQ(target.registers[0], 7u);
}

// Memory

TEST_F(DebugSessionTest, ReadsMemoryAsFarAsItIsMapped) {
  // In the fake, bytes 0x10..0x13 hold their own addresses. A read that starts inside RAM and
  // crosses its end returns only the bytes before the gap. A read that starts past the end, or one
  // whose range would wrap past 0xffffffff, is refused. A zero-length read returns an empty reply.
  const auto ramEnd = FakeDebugTarget::kRamBase + FakeDebugTarget::kMemorySize;
  target.ram[FakeDebugTarget::kMemorySize - 2] = 0xab;
  target.ram[FakeDebugTarget::kMemorySize - 1] = 0xcd;
  struct Case {
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"m10,4", "10111213"},
      {fmt::format("m{:x},2", ramEnd - 2), "abcd"},
      // Past the end of RAM: what comes before the gap, as the protocol allows.
      {fmt::format("m{:x},8", ramEnd - 2), "abcd"},
      {fmt::format("m{:x},4", ramEnd), errorReply(ErrorReply::MemoryInaccessible)},
      {"m10000000,4", errorReply(ErrorReply::MemoryInaccessible)},
      {"mfffffffe,4", errorReply(ErrorReply::MemoryInaccessible)},  // would wrap to 0
      {"m0,0", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reply(c.request), c.reply) << c.request;
  }
}

// memoryReads counts calls into the target. It stays 0, which shows that both over-long lengths,
// including ffffffff, are refused before the target is touched. The largest allowed length still
// gets a full reply.
TEST_F(DebugSessionTest, RefusesAReadLongerThanItAllowsWithoutTouchingTheTarget) {
  target.memoryReads = 0;
  EXPECT_EQ(reply(fmt::format("m0,{:x}", kLongestMemoryRead + 1)), errorReply(ErrorReply::TooLong));
  EXPECT_EQ(reply("m20000000,ffffffff"), errorReply(ErrorReply::TooLong));
  EXPECT_EQ(target.memoryReads, 0u);
  EXPECT_EQ(reply(fmt::format("m20000000,{:x}", kLongestMemoryRead)).size(), 2 * FakeDebugTarget::kMemorySize);
}

// In the X data, "}\x04", "}]" and "}\x03" unescape to '$', '}' and '#'; the '*' passes through
// unchanged. "M200003ff,2" would run one byte past RAM and is refused whole: ram[0x3ff] stays 0.
// "M20000000,2:01" gives one byte for a length of two, so it is malformed.
TEST_F(DebugSessionTest, WritesRamAndRefusesFlashAndTheUnmapped) {
  const std::vector<std::uint8_t> flashBefore = target.flash;
  struct Case {
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"M20000010,3:0a0b0c", "OK"},
      {"X20000020,4:}\x04}]}\x03*", "OK"},
      {"X20000000,0:", "OK"},  // gdb's probe for X
      {"M0,2:ffff", errorReply(ErrorReply::MemoryInaccessible)},
      {"X10,1:a", errorReply(ErrorReply::MemoryInaccessible)},
      {"M200003ff,2:0102", errorReply(ErrorReply::MemoryInaccessible)},  // runs past the end of RAM
      {"Mffffffff,2:0102", errorReply(ErrorReply::MemoryInaccessible)},
      {"M20000000,2:01", errorReply(ErrorReply::Malformed)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reply(c.request), c.reply) << c.request;
  }
  EXPECT_EQ(std::vector<std::uint8_t>(target.ram.begin() + 0x10, target.ram.begin() + 0x13),
            (std::vector<std::uint8_t>{0x0a, 0x0b, 0x0c}));
  EXPECT_EQ(std::vector<std::uint8_t>(target.ram.begin() + 0x20, target.ram.begin() + 0x24),
            (std::vector<std::uint8_t>{'$', '}', '#', '*'}));
  EXPECT_EQ(target.ram[0x3ff], 0);
  EXPECT_EQ(target.flash, flashBefore);
}

// Breakpoints and watchpoints

TEST_F(DebugSessionTest, InsertsAndRemovesEachKindThroughTheTarget) {
  using Breakpoint = FakeDebugTarget::Breakpoint;
  EXPECT_EQ(reply("Z0,134,2"), "OK");
  EXPECT_EQ(reply("Z1,200,3"), "OK");
  EXPECT_EQ(reply("Z2,20000010,4"), "OK");
  EXPECT_EQ(reply("Z3,20000020,1"), "OK");
  EXPECT_EQ(reply("Z4,20000030,2"), errorReply(ErrorReply::BreakpointRefused));  // the third watchpoint
  EXPECT_EQ(reply("Z0,300,5"), errorReply(ErrorReply::BreakpointRefused));
  EXPECT_EQ(target.breakpoints, (std::vector<Breakpoint>{{BreakKind::Software, 0x134, 2},
                                                         {BreakKind::Hardware, 0x200, 3},
                                                         {BreakKind::WriteWatch, 0x20000010, 4},
                                                         {BreakKind::ReadWatch, 0x20000020, 1}}));
  EXPECT_EQ(reply("z2,20000010,4"), "OK");
  EXPECT_EQ(reply("Z4,20000030,2"), "OK");
  EXPECT_EQ(reply("z0,134,2"), "OK");
  EXPECT_EQ(reply("z0,134,2"), errorReply(ErrorReply::BreakpointRefused));
  EXPECT_EQ(target.breakpoints, (std::vector<Breakpoint>{{BreakKind::Hardware, 0x200, 3},
                                                         {BreakKind::ReadWatch, 0x20000020, 1},
                                                         {BreakKind::AccessWatch, 0x20000030, 2}}));
  EXPECT_EQ(reply("Z5,134,2"), "");  // not a kind we know: the empty reply
}

// Resuming and stopping

TEST_F(DebugSessionTest, HandsEveryResumeBackAsAnActionAndAnswersOnlyWithTheStop) {
  struct Case {
    std::string request;
    ResumeMode mode;
  };
  const Case cases[] = {
      {"c", ResumeMode::Continue},      {"s", ResumeMode::Step},           {"C05", ResumeMode::Continue},
      {"S02", ResumeMode::Step},        {"vCont;c", ResumeMode::Continue}, {"vCont;s:1;c", ResumeMode::Step},
      {"vCont;s:-1", ResumeMode::Step}, {"vCont;c:2;s", ResumeMode::Step}, {"vCont;C05:1", ResumeMode::Continue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.request), std::vector<std::string>{}) << c.request;
    EXPECT_EQ(action, Action{Resume{c.mode}}) << c.request;
    EXPECT_TRUE(session.running()) << c.request;
    EXPECT_EQ(stop(stop::Trapped{}), std::vector<std::string>{"T05" + kThreadAndRegisters}) << c.request;
    EXPECT_FALSE(session.running());
  }
}

// An address after s sets the pc before resuming, so the stop reply shows 0f:00020000, which is
// 0x200 in little-endian.
TEST_F(DebugSessionTest, ResumesAtTheAddressGiven) {
  EXPECT_EQ(ask("s200"), std::vector<std::string>{});
  EXPECT_EQ(action, Action{Resume{ResumeMode::Step}});
  EXPECT_EQ(target.registers[kPcRegister], 0x200u);
  EXPECT_EQ(stop(stop::Trapped{}), std::vector<std::string>{"T05thread:1;0d:f0ff0020;0f:00020000;"});
}

// Only thread 1 exists, so vCont;s:2 resumes nothing. It is refused, and no action is produced.
TEST_F(DebugSessionTest, LeavesTheTargetHaltedWhenVContResumesNoneOfItsThreads) {
  EXPECT_EQ(reply("vCont;s:2"), errorReply(ErrorReply::NoSuchThread));
  EXPECT_EQ(action, std::nullopt);
  EXPECT_FALSE(session.running());
}

// A stop that carries text first sends it, newline added, as an O packet of hex. '?' repeats only
// the last packet. Signals: 05 trap, 02 interrupt, 0b segmentation fault, 04 illegal instruction,
// 06 abort. W01 is exit code 1. Once the run has exited, a further c gets E08.
TEST_F(DebugSessionTest, TellsWhyTheTargetStopped) {
  struct Case {
    StopReason reason;
    std::vector<std::string> packets;
  };
  const std::string fault = "write to flash at 0x00000400, pc 0x00000134 in ecrire";
  const std::vector<Case> cases = {
      {stop::Trapped{}, {"T05" + kThreadAndRegisters}},
      {stop::BreakpointHit{BreakKind::Software}, {"T05swbreak:;" + kThreadAndRegisters}},
      {stop::BreakpointHit{BreakKind::Hardware}, {"T05hwbreak:;" + kThreadAndRegisters}},
      {stop::WatchpointHit{BreakKind::WriteWatch, 0x20000010}, {"T05watch:20000010;" + kThreadAndRegisters}},
      {stop::WatchpointHit{BreakKind::ReadWatch, 0x20000011}, {"T05rwatch:20000011;" + kThreadAndRegisters}},
      {stop::WatchpointHit{BreakKind::AccessWatch, 0x2000fffc}, {"T05awatch:2000fffc;" + kThreadAndRegisters}},
      {stop::Interrupted{}, {"T02" + kThreadAndRegisters}},
      {stop::Faulted{stop::FaultSignal::Segmentation, fault}, {"O" + toHex(fault + "\n"), "T0b" + kThreadAndRegisters}},
      {stop::Faulted{stop::FaultSignal::IllegalInstruction, "undefined instruction"},
       {"O" + toHex(std::string_view("undefined instruction\n")), "T04" + kThreadAndRegisters}},
      {stop::Aborted{"etat_test.scn:9: expect var commande 3: it is 2"},
       {"O" + toHex(std::string_view("etat_test.scn:9: expect var commande 3: it is 2\n")),
        "T06" + kThreadAndRegisters}},
      {stop::Arrived{"at icount 1234: 0.000051417 s, pc 0x00000134 in main()"},
       {"O" + toHex(std::string_view("at icount 1234: 0.000051417 s, pc 0x00000134 in main()\n")),
        "T05" + kThreadAndRegisters}},
      {stop::Exited{1, ""}, {"W01"}},
  };
  for (const Case& c : cases) {
    ask("c");
    ASSERT_EQ(action, Action{Resume{ResumeMode::Continue}});
    EXPECT_EQ(stop(c.reason), c.packets);
    // `?` tells the same stop again, without the console output.
    EXPECT_EQ(reply("?"), c.packets.back());
    if (std::holds_alternative<stop::Exited>(c.reason)) {
      EXPECT_EQ(reply("c"), errorReply(ErrorReply::RunIsOver));
    }
  }
}

// The exit's text still goes out as console output before W01, but '?' afterwards repeats only
// W01.
TEST_F(DebugSessionTest, SaysWhatTheRunLeftUndoneBeforeItsEnd) {
  ask("c");
  EXPECT_EQ(
      stop(stop::Exited{1, "goto icount 99999: the run ended before it"}),
      (std::vector<std::string>{"O" + toHex(std::string_view("goto icount 99999: the run ended before it\n")), "W01"}));
  EXPECT_EQ(reply("?"), "W01");
}

// A register the target cannot read is left out of the stop reply, not marked.
TEST_F(DebugSessionTest, LeavesOutRegistersTheTargetCannotRead) {
  target.registers[kSpRegister] = std::nullopt;
  EXPECT_EQ(reply("?"), "T05thread:1;0f:34010000;");
}

TEST_F(DebugSessionTest, ReportStopWhileHaltedIsACallersMistake) {
  EXPECT_THROW((void)session.reportStop(stop::Trapped{}), std::logic_error);
}

// Interrupts

TEST_F(DebugSessionTest, PassesOnCtrlCOncePerRun) {
  ask("c");
  EXPECT_EQ(session.receive("\x03"), Action{Interrupt{}});
  EXPECT_EQ(session.receive("\x03"), std::nullopt);
  EXPECT_EQ(stop(stop::Interrupted{}), std::vector<std::string>{"T02" + kThreadAndRegisters});
  // Halted, a Ctrl-C has nothing to stop.
  EXPECT_EQ(session.receive("\x03"), std::nullopt);
  EXPECT_EQ(sent(), "");
  ask("c");
  EXPECT_EQ(session.receive("\x03"), Action{Interrupt{}});
}

// receive returns at most one action per call. The Ctrl-C that followed the resume is kept and
// returned by the next call, even one with no input. After that it is gone.
TEST_F(DebugSessionTest, KeepsACtrlCThatCameWithTheResumeForTheNextCall) {
  EXPECT_EQ(session.receive("$c#63\x03"), Action{Resume{ResumeMode::Continue}});
  EXPECT_EQ(session.receive(""), Action{Interrupt{}});
  EXPECT_EQ(session.receive(""), std::nullopt);
}

// The stop discards the pending Ctrl-C, so resuming again does not interrupt straight away.
TEST_F(DebugSessionTest, ForgetsACtrlCWhenTheTargetStopsFirst) {
  EXPECT_EQ(session.receive("$c#63\x03"), Action{Resume{ResumeMode::Continue}});
  stop(stop::BreakpointHit{});
  ask("c");
  EXPECT_EQ(session.receive(""), std::nullopt);
}

// Packets while the target runs

TEST_F(DebugSessionTest, AnswersWhatArrivedWhileRunningOnceTheTargetStops) {
  ask("c");
  EXPECT_EQ(session.receive(framePacket("pf") + framePacket("P0=01000000")), std::nullopt);
  EXPECT_EQ(sent(), "++");  // received, not yet answered
  EXPECT_EQ(target.registers[0], 0u);
  EXPECT_EQ(stop(stop::Trapped{}), (std::vector<std::string>{"T05" + kThreadAndRegisters, "34010000", "OK"}));
  EXPECT_EQ(target.registers[0], 1u);
}

// A resume that waited makes reportStop return that resume as the next action, so the session is
// running again. The p0 behind it waits for the following stop and reads 0.
TEST_F(DebugSessionTest, ResumesAgainForAResumeThatWaitedAndKeepsTheRestForTheStopAfter) {
  ask("c");
  EXPECT_EQ(session.receive(framePacket("s") + framePacket("p0")), std::nullopt);
  EXPECT_EQ(session.reportStop(stop::Trapped{}), Action{Resume{ResumeMode::Step}});
  EXPECT_TRUE(session.running());
  collectPackets();
  EXPECT_EQ(stop(stop::Trapped{}), (std::vector<std::string>{"T05" + kThreadAndRegisters, "00000000"}));
}

// Queries

TEST_F(DebugSessionTest, AnswersTheQueriesOfAConnectingGdb) {
  struct Case {
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"qSupported:multiprocess+;swbreak+;hwbreak+;qRelocInsn+;fork-events+;vContSupported+",
       "PacketSize=4000;qXfer:features:read+;QStartNoAckMode+;vContSupported+;swbreak+;hwbreak+;"
       "ReverseContinue-;ReverseStep-"},
      {"vMustReplyEmpty", ""},
      {"Hg0", "OK"},
      {"Hc-1", "OK"},
      {"Hg2", errorReply(ErrorReply::NoSuchThread)},
      {"qTStatus", ""},
      {"qfThreadInfo", "m1"},
      {"qsThreadInfo", "l"},
      {"qAttached", "1"},
      {"qC", "QC1"},
      {"T1", "OK"},
      {"T2", errorReply(ErrorReply::NoSuchThread)},
      {"vCont?", "vCont;c;C;s;S"},
      {"qOffsets", ""},
      {"qSymbol::", ""},
      {"bc", ""},  // reverse execution: not yet
      {"bs", ""},
      {"qXfer:memory-map:read::0,fff", ""},
      {"m0,zz", errorReply(ErrorReply::Malformed)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reply(c.request), c.reply) << c.request;
  }
  EXPECT_EQ(action, std::nullopt);
  EXPECT_EQ(session.lastRefusal(), "m: the length 'zz' is not a 32-bit hex number");
}

// Each piece is asked for 0x64 (100) bytes. The reply starts with 'm' while more follows and 'l'
// for the last piece, so a full middle piece is 101 characters long. An offset at or past the end
// gets a bare 'l'. A length covering the whole document returns it in one 'l' reply.
TEST_F(DebugSessionTest, ServesTheTargetDescriptionInPieces) {
  const std::string& xml = targetDescriptionXml();
  std::string document;
  for (std::size_t offset = 0;;) {
    const std::string piece = reply(fmt::format("qXfer:features:read:target.xml:{:x},{:x}", offset, 100));
    ASSERT_FALSE(piece.empty());
    document += piece.substr(1);
    offset += piece.size() - 1;
    if (piece.front() == 'l') break;
    ASSERT_EQ(piece.front(), 'm');
    ASSERT_EQ(piece.size(), 101u);
  }
  EXPECT_EQ(document, xml);
  EXPECT_EQ(reply(fmt::format("qXfer:features:read:target.xml:{:x},ffb", xml.size())), "l");
  EXPECT_EQ(reply("qXfer:features:read:target.xml:ffffffff,ffffffff"), "l");
  EXPECT_EQ(reply("qXfer:features:read:target.xml:0,ffff"), "l" + xml);
  EXPECT_EQ(reply("qXfer:features:read:arm-m-profile.xml:0,ffb"), errorReply(ErrorReply::NoSuchDocument));
}

// The command arrives hex-encoded, reaches the target as text, and its output goes back as hex.
// Empty output is answered with OK. "qRcmd,7" has an odd number of hex digits, so it is malformed
// and never reaches the target.
TEST_F(DebugSessionTest, PassesMonitorCommandsOnAndSendsTheirOutputInHex) {
  target.monitorOutput = "virtual time 1.250 s\n";
  EXPECT_EQ(reply("qRcmd," + toHex(std::string_view("time"))), toHex(std::string_view("virtual time 1.250 s\n")));
  target.monitorOutput = "";
  EXPECT_EQ(reply("qRcmd," + toHex(std::string_view("press SW1"))), "OK");
  EXPECT_EQ(reply("qRcmd,7"), errorReply(ErrorReply::Malformed));
  EXPECT_EQ(target.monitorCommands, (std::vector<std::string>{"time", "press SW1"}));
}

// The end of a conversation

TEST_F(DebugSessionTest, KillEndsTheConversationWithoutAReply) {
  EXPECT_EQ(session.receive("$k#6b"), Action{Kill{}});
  EXPECT_EQ(sent(), "+");
  EXPECT_EQ(session.receive(framePacket("P0=01000000")), std::nullopt);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(target.registers[0], 0u);
}

// After the detach, the '?' draws no '+' and no reply.
TEST_F(DebugSessionTest, DetachSaysOkEvenBeforeTheLastPacketWasAcknowledged) {
  ASSERT_EQ(session.receive(framePacket("g")), std::nullopt);
  sent();
  // No '+' for the registers: the OK goes anyway, as the connection is about to close.
  EXPECT_EQ(session.receive("$D#44"), Action{Detach{}});
  EXPECT_EQ(sent(), "+$OK#9a");
  EXPECT_EQ(session.receive(framePacket("?")), std::nullopt);
  EXPECT_EQ(sent(), "");
}

}  // namespace
}  // namespace tarvik::board::gdb
