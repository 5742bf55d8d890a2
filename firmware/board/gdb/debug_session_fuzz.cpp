// Fuzz target of the debugger session: any bytes as they might come from a debugger, over a
// fake target with a small RAM and a flash that only reads. A continue runs until gdb
// interrupts it or 32 more bytes have come, then stops for a reason that changes from run to
// run (breakpoints, watchpoints, faults, the end of the run); a step stops at once.
//
// Promises: no crash and no exception; everything the session sends is whole packets with the
// right checksum, or '+' and '-'; and the target changes only as a well-formed command asked, after
// it arrived: each register write, memory write, break- or watchpoint and monitor command the
// target sees was asked for by a packet that reads as that very command. Flash never changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "command_parser.h"
#include "debug_session.h"
#include "fake_debug_target.h"
#include "fuzz_check.h"
#include "packet_reader.h"
#include "target_description.h"

namespace {

using namespace tarvik::board::gdb;

struct RegisterWrite {
  unsigned number;
  std::uint32_t value;
  bool operator==(const RegisterWrite&) const = default;
};
struct MemoryWrite {
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
  bool operator==(const MemoryWrite&) const = default;
};
struct BreakpointChange {
  bool insert;
  BreakKind kind;
  std::uint32_t address;
  unsigned length;
  bool operator==(const BreakpointChange&) const = default;
};
struct MonitorCall {
  std::string command;
  bool operator==(const MonitorCall&) const = default;
};
using Change = std::variant<RegisterWrite, MemoryWrite, BreakpointChange, MonitorCall>;

// The fake target, which lets through only the changes that packets have asked for.
class CheckedTarget : public FakeDebugTarget {
 public:
  // What a well-formed command may change, once.
  void allow(const Command& command) {
    if (const auto* write = std::get_if<command::WriteRegister>(&command)) {
      allowed_.emplace_back(RegisterWrite{write->number, write->value});
    } else if (const auto* all = std::get_if<command::WriteRegisters>(&command)) {
      for (unsigned number = 0; number < all->values.size(); ++number) {
        allowed_.emplace_back(RegisterWrite{number, all->values[number]});
      }
    } else if (const auto* resume = std::get_if<command::Resume>(&command); resume && resume->address) {
      allowed_.emplace_back(RegisterWrite{kPcRegister, *resume->address});
    } else if (const auto* memory = std::get_if<command::WriteMemory>(&command)) {
      allowed_.emplace_back(MemoryWrite{memory->address, memory->bytes});
    } else if (const auto* insert = std::get_if<command::InsertBreakpoint>(&command)) {
      allowed_.emplace_back(BreakpointChange{true, insert->kind, insert->address, insert->length});
    } else if (const auto* remove = std::get_if<command::RemoveBreakpoint>(&command)) {
      allowed_.emplace_back(BreakpointChange{false, remove->kind, remove->address, remove->length});
    } else if (const auto* monitor = std::get_if<command::Monitor>(&command)) {
      allowed_.emplace_back(MonitorCall{monitor->command});
    }
  }

  bool writeRegister(unsigned number, std::uint32_t value) override {
    use(RegisterWrite{number, value});
    return FakeDebugTarget::writeRegister(number, value);
  }
  bool writeMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) override {
    use(MemoryWrite{address, {bytes.begin(), bytes.end()}});
    return FakeDebugTarget::writeMemory(address, bytes);
  }
  bool insertBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) override {
    use(BreakpointChange{true, kind, address, length});
    return FakeDebugTarget::insertBreakpoint(kind, address, length);
  }
  bool removeBreakpoint(BreakKind kind, std::uint32_t address, unsigned length) override {
    use(BreakpointChange{false, kind, address, length});
    return FakeDebugTarget::removeBreakpoint(kind, address, length);
  }
  std::string monitor(std::string_view command) override {
    use(MonitorCall{std::string(command)});
    return FakeDebugTarget::monitor(command);
  }

 private:
  void use(const Change& change) {
    const auto found = std::find(allowed_.begin(), allowed_.end(), change);
    TARVIK_FUZZ_REQUIRE(found != allowed_.end(), "the target was changed (kind {}) by no well-formed command",
                        change.index());
    allowed_.erase(found);
  }

  std::vector<Change> allowed_;
};

StopReason stopAfterContinue(unsigned run) {
  switch (run % 8) {
    case 0: return stop::BreakpointHit{BreakKind::Software};
    case 1: return stop::WatchpointHit{BreakKind::WriteWatch, FakeDebugTarget::kRamBase + 0x10};
    case 2: return stop::Faulted{stop::FaultSignal::Segmentation, "write to flash at 0x00000400"};
    case 3: return stop::BreakpointHit{BreakKind::Hardware};
    case 4: return stop::WatchpointHit{BreakKind::AccessWatch, FakeDebugTarget::kRamBase};
    case 5: return stop::Aborted{"scenario.scn:3: expect lcd 0 \"x\": it is \"y\""};
    case 6: return stop::Arrived{"at icount 12: 0.000000500 s, pc 0x00000134 in main()"};
    default: return stop::Exited{1, ""};
  }
}

// The session's bytes: packets with good checksums, and acknowledgements between them.
void checkSent(const std::string& sent) {
  PacketReader reader(sent.size() + 1);
  bool insidePacket = false;
  for (const char byte : sent) {
    if (!insidePacket) {
      TARVIK_FUZZ_REQUIRE(byte == '$' || byte == '+' || byte == '-', "the session sent {:#04x} between packets",
                          static_cast<unsigned char>(byte));
    }
    if (byte == '$') insidePacket = true;
    const std::optional<ReaderEvent> event = reader.push(static_cast<std::uint8_t>(byte));
    if (event) {
      TARVIK_FUZZ_REQUIRE(!std::holds_alternative<CorruptPacket>(*event), "the session sent a corrupt packet");
      if (std::holds_alternative<PacketReceived>(*event)) insidePacket = false;
    }
  }
  TARVIK_FUZZ_REQUIRE(!insidePacket, "the session's last packet is unfinished");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckedTarget target;
  const std::vector<std::uint8_t> flash = target.flash;
  std::string sent;
  DebugSession session(target, [&](std::string_view bytes) { sent += bytes; });
  // Reads the same bytes as the session, to know which commands they carry before it does.
  PacketReader mirror;

  bool running = false;
  bool ended = false;
  unsigned runs = 0;
  std::size_t bytesWhileRunning = 0;
  // Carries out what the session asks, until it waits for bytes or the run goes on.
  const auto follow = [&](std::optional<Action> action) {
    while (action && !ended) {
      if (std::holds_alternative<Kill>(*action) || std::holds_alternative<Detach>(*action)) {
        ended = true;
      } else if (std::holds_alternative<Interrupt>(*action)) {
        TARVIK_FUZZ_REQUIRE(running, "an interrupt handed back while halted");
        running = false;
        action = session.reportStop(stop::Interrupted{});
        continue;
      } else if (std::get<Resume>(*action).mode == ResumeMode::Step) {
        running = false;
        action = session.reportStop(stop::Trapped{});
        continue;
      } else {
        running = true;
        bytesWhileRunning = 0;
      }
      action.reset();
    }
  };

  for (std::size_t i = 0; i < size && !ended; ++i) {
    if (const std::optional<ReaderEvent> event = mirror.push(data[i])) {
      if (const auto* packet = std::get_if<PacketReceived>(&*event)) {
        const auto parsed = parseCommand(packet->payload);
        if (const auto* command = std::get_if<Command>(&parsed)) {
          target.allow(*command);
        }
      }
    }
    follow(session.receive(std::span(data + i, 1)));
    TARVIK_FUZZ_REQUIRE(session.running() == (running && !ended) || ended, "the session and its caller disagree");
    if (running && ++bytesWhileRunning == 32) {
      running = false;
      follow(session.reportStop(stopAfterContinue(runs++)));
    }
  }
  if (running && !ended) {
    running = false;
    follow(session.reportStop(stop::Exited{0, ""}));
  }
  checkSent(sent);
  TARVIK_FUZZ_REQUIRE(target.flash == flash, "flash changed");
  return 0;
}
