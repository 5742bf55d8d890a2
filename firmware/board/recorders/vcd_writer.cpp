// Value change dump of the board's lines.
#include "vcd_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace tarvik::board {
namespace {

// One printable identifier per signal, in the header's order. IEEE 1364 allows any printable
// character but the space (33 to 126) and longer codes; letters keep every VCD reader happy, and
// there are 52 of them.
char identifier(std::size_t signal) { return static_cast<char>(signal < 26 ? 'A' + signal : 'a' + (signal - 26)); }

constexpr std::size_t kFirstConverter = kWireCount + 2 * kIrqLineCount;
// The converters, by the line their end of conversion requests.
constexpr std::array kConverterLines{IrqLine::AdcSar1, IrqLine::AdcSarBat};
static_assert(kConverterLines.size() == VcdWriter::kConverterCount);
constexpr std::size_t kConverterBits = VcdWriter::kConverterBits;

// The LCD's bus after the converters, named as the module's pins are, lower case as the other
// bus lines: the control lines, then the data lines from DB4.
constexpr std::size_t kFirstLcdLine = kFirstConverter + VcdWriter::kConverterCount * kConverterBits;
constexpr std::array<std::string_view, VcdWriter::kLcdLineCount> kLcdLineNames{"lcd_rs", "lcd_rw", "lcd_e", "lcd_d4",
                                                                               "lcd_d5", "lcd_d6", "lcd_d7"};
constexpr std::size_t kLcdRs = kFirstLcdLine;
constexpr std::size_t kLcdRw = kFirstLcdLine + 1;
constexpr std::size_t kLcdE = kFirstLcdLine + 2;
constexpr std::size_t kLcdD4 = kFirstLcdLine + 3;
constexpr std::size_t kLcdDataLines = 4;

std::size_t pendingSignal(IrqLine line) { return kWireCount + 2 * static_cast<std::size_t>(line); }
std::size_t handlerSignal(IrqLine line) { return pendingSignal(line) + 1; }
// The converter's bit `bit` (0 the least significant), its bits declared from the most
// significant down.
std::optional<std::size_t> resultBitSignal(IrqLine line, std::size_t bit) {
  for (std::size_t i = 0; i < kConverterLines.size(); ++i) {
    if (kConverterLines[i] == line) {
      return kFirstConverter + i * kConverterBits + (kConverterBits - 1 - bit);
    }
  }
  return std::nullopt;
}

std::string signalName(std::size_t signal) {
  if (signal < kWireCount) {
    return std::string(kWires[signal].name);
  }
  if (signal >= kFirstLcdLine) {
    return std::string(kLcdLineNames[signal - kFirstLcdLine]);
  }
  if (signal >= kFirstConverter) {
    const std::size_t converter = (signal - kFirstConverter) / kConverterBits;
    const std::size_t bit = kConverterBits - 1 - (signal - kFirstConverter) % kConverterBits;
    return fmt::format("{}_result[{}]", factsOf(kConverterLines[converter]).name, bit);
  }
  const IrqLineFacts& line = kIrqLines[(signal - kWireCount) / 2];
  return (signal - kWireCount) % 2 == 0 ? fmt::format("{}_pending", line.name) : std::string(line.handler);
}

std::unique_ptr<std::ofstream> openForWriting(const std::filesystem::path& path) {
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*file) {
    throw std::runtime_error(fmt::format("cannot create VCD file '{}': {}", path.string(), std::strerror(errno)));
  }
  return file;
}

}  // namespace

// The wires' levels given, every other signal low: nothing pending, no handler running, no count
// yet, and the LCD's bus idle with E low.
VcdWriter::SignalLevels VcdWriter::startingLevels(const Levels& wires) {
  SignalLevels levels{};
  std::copy(wires.begin(), wires.end(), levels.begin());
  return levels;
}

VcdWriter::Levels VcdWriter::restLevels() {
  Levels levels{};
  for (std::size_t i = 0; i < kWireCount; ++i) {
    levels[i] = kWires[i].restLevel;
  }
  return levels;
}

VcdWriter::VcdWriter(std::ostream& out, const Levels& initial)
    : out_(out), outputName_("the VCD output"), written_(startingLevels(initial)) {
  writeHeader();
}

VcdWriter::VcdWriter(const std::filesystem::path& path, const Levels& initial)
    : file_(openForWriting(path)),
      out_(*file_),
      outputName_(fmt::format("VCD file '{}'", path.string())),
      written_(startingLevels(initial)) {
  writeHeader();
}

VcdWriter::~VcdWriter() {
  if (finished_) {
    return;
  }
  try {
    flushUpTo(kNever);
    out_.flush();
  } catch (...) {
    // A destructor must not throw; finish() is where write errors are reported.
  }
}

void VcdWriter::writeHeader() {
  out_ << "$version tarvik virtual board $end\n"
       << "$timescale 1 ns $end\n"
       << "$scope module board $end\n";
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    fmt::print(out_, "$var wire 1 {} {} $end\n", identifier(i), signalName(i));
  }
  out_ << "$upscope $end\n"
       << "$enddefinitions $end\n";
}

void VcdWriter::writeInitialDump() {
  out_ << "#0\n$dumpvars\n";
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    writeLevel(i, written_[i]);
  }
  out_ << "$end\n";
  initialDumpWritten_ = true;
  lastTimestamp_ = 0;
}

void VcdWriter::wireChanged(Wire wire, bool level, Nanoseconds at) { hold(static_cast<std::size_t>(wire), level, at); }

void VcdWriter::interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> /*running*/, Nanoseconds at) {
  hold(pendingSignal(line), what == IrqRequest::Raised, at);
}

void VcdWriter::interruptHandler(IrqLine line, bool running, Nanoseconds at) { hold(handlerSignal(line), running, at); }

void VcdWriter::conversionDone(IrqLine line, int count, Nanoseconds at) {
  for (std::size_t bit = 0; bit < kConverterBits; ++bit) {
    if (const auto signal = resultBitSignal(line, bit)) {
      hold(*signal, ((static_cast<unsigned>(count) >> bit) & 1u) != 0, at);
    }
  }
}

void VcdWriter::lcdBus(const LcdStrobe& strobe) {
  const auto holdNibble = [&](Nanoseconds at) {
    for (std::size_t bit = 0; bit < kLcdDataLines; ++bit) {
      hold(kLcdD4 + bit, ((strobe.nibble >> bit) & 1u) != 0, at);
    }
  };
  hold(kLcdRs, strobe.rs, strobe.busSet);
  hold(kLcdRw, strobe.read, strobe.busSet);
  if (!strobe.read) {
    holdNibble(strobe.busSet);
  }
  hold(kLcdE, true, strobe.eRose);
  // The controller drives the data lines while E is high.
  if (strobe.read) {
    holdNibble(strobe.eRose);
  }
  hold(kLcdE, false, strobe.eFell);
}

void VcdWriter::writeLevel(std::size_t signal, bool level) {
  fmt::print(out_, "{}{}\n", level ? '1' : '0', identifier(signal));
}

void VcdWriter::hold(std::size_t signal, bool level, Nanoseconds at) {
  if (at < 0 || at <= lastTimestamp_) {
    throw std::logic_error(fmt::format("{} changed at {} ns, after the VCD was written up to {} ns", signalName(signal),
                                       at, lastTimestamp_));
  }
  held_.push(Change{at, nextOrder_++, signal, level});
  latestAnnounced_ = std::max(latestAnnounced_, at);
  // Anything strictly before this is final: the current time is at least latestAnnounced_ -
  // kAnnounceAhead, and later reports lie at most LcdStrobe::kLongest before it.
  flushUpTo(latestAnnounced_ - kHeldBack - 1);
}

void VcdWriter::flushUpTo(Nanoseconds horizon) {
  while (!held_.empty() && held_.top().at <= horizon) {
    const Nanoseconds at = held_.top().at;
    // Within one instant only the last level of each line counts; a line that ends where it
    // was is not a change.
    SignalLevels levels = written_;
    while (!held_.empty() && held_.top().at == at) {
      levels[held_.top().signal] = held_.top().level;
      held_.pop();
    }
    if (at == 0 && !initialDumpWritten_) {
      // Levels announced as the run starts are where the lines begin, not changes.
      written_ = levels;
      continue;
    }
    bool stamped = false;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      if (levels[i] == written_[i]) {
        continue;
      }
      if (!stamped) {
        writeTimestamp(at);
        stamped = true;
      }
      writeLevel(i, levels[i]);
      written_[i] = levels[i];
    }
  }
}

void VcdWriter::writeTimestamp(Nanoseconds at) {
  if (!initialDumpWritten_) {
    writeInitialDump();
  }
  if (at > lastTimestamp_) {
    fmt::print(out_, "#{}\n", at);
    lastTimestamp_ = at;
  }
}

void VcdWriter::finish(Nanoseconds end) {
  flushUpTo(kNever);
  if (!initialDumpWritten_) {
    writeInitialDump();
  }
  writeTimestamp(end);
  out_.flush();
  finished_ = true;
  if (!out_) {
    throw std::runtime_error(fmt::format("writing {} failed", outputName_));
  }
}

}  // namespace tarvik::board
