// Fuzz target of what reset takes from an image: a small valid image (valid_with_symbols.elf of
// the loader's corpus: a vector table of 24 words, a reset handler that stores into the gate) is
// changed as the input says, loaded, made into a core, reset and run for a few thousand cycles.
//
// The input is a list of changes, five bytes each: a selector, then a 32-bit value (big-endian).
// The selector, modulo the number of choices, picks
//   0-23   vector table word N (0 the initial stack pointer, 1 the reset vector, 16 up interrupts)
//   24-28  the ELF header's entry, program header offset and count, section header offset and count
//   29-40  the type, offset, virtual and physical address, file and memory size of segment 0, then 1
//   41     request exception (value % 64) before the run (numbers below 2 are left out)
//   42     PRIMASK clear at reset (value odd)
//   43     no gate: its first store faults (value odd)
//
// Promises: the image is refused with one line that starts with the file's name, by the loader
// or by the core for the board's stack symbols, never by the core for a vector table the loader
// accepted; else the run ends at its cycle budget or with a fault of the image, never with an
// exception of the host; a fault's report is one line, its registers four, the pc among them the
// fault's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulated_cortex_m3.h"
#include "fault_report.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "memory_map.h"

namespace {

using namespace tarvik::board::isa;

constexpr const char* kName = "fuzz.elf";
constexpr std::uint64_t kCycleBudget = 4000;
constexpr std::size_t kLongestMessage = 512;
constexpr std::size_t kMostChanges = 64;

constexpr unsigned kVectorWords = 24;
constexpr unsigned kHeaderFields = 5;
constexpr unsigned kSegmentFields = 6;
constexpr unsigned kSegments = 2;
constexpr unsigned kRequestException = kVectorWords + kHeaderFields + kSegments * kSegmentFields;
constexpr unsigned kPrimaskClear = kRequestException + 1;
constexpr unsigned kNoGate = kPrimaskClear + 1;
constexpr unsigned kChoices = kNoGate + 1;

// The ELF32 header's fields the input may change: offset and width.
struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kHeader[kHeaderFields] = {{24, 4}, {28, 4}, {44, 2}, {32, 4}, {48, 2}};
constexpr std::size_t kSegmentFieldOffsets[kSegmentFields] = {0, 4, 8, 12, 16, 20};
constexpr std::size_t kProgramHeaderSize = 32;

std::uint32_t readLittle(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= std::uint32_t{bytes.at(at + i)} << (8 * i);
  }
  return value;
}

void writeLittle(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size, std::uint32_t value) {
  for (std::size_t i = 0; i < size && at + i < bytes.size(); ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

struct Base {
  std::vector<std::uint8_t> bytes;
  std::size_t vectorTable = 0;     // file offset of the words reset reads
  std::size_t programHeaders = 0;  // file offset of the program header table
};

// The base image, and where its vector table and program headers lie in the file.
const Base& base() {
  static const Base loaded = [] {
    Base b;
    std::ifstream in(TARVIK_FUZZ_BASE_IMAGE, std::ios::binary);
    b.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (b.bytes.size() < 52) {
      throw std::runtime_error("cannot read the base image " TARVIK_FUZZ_BASE_IMAGE);
    }
    b.programHeaders = readLittle(b.bytes, 28, 4);
    for (std::uint32_t i = 0; i < readLittle(b.bytes, 44, 2); ++i) {
      const std::size_t header = b.programHeaders + i * kProgramHeaderSize;
      if (readLittle(b.bytes, header + 12, 4) == kFlash.base &&
          readLittle(b.bytes, header + 16, 4) >= 4 * kVectorWords) {
        b.vectorTable = readLittle(b.bytes, header + 4, 4);
      }
    }
    if (b.vectorTable == 0) {
      throw std::runtime_error("the base image loads no vector table at address 0");
    }
    return b;
  }();
  return loaded;
}

struct Plan {
  std::vector<std::uint8_t> elf;
  std::vector<unsigned> exceptions;
  CoreOptions options;
  bool gate = true;
};

Plan plan(const std::uint8_t* data, std::size_t size) {
  const Base& b = base();
  Plan p{b.bytes, {}, {}, true};
  tarvik::fuzzing::FuzzInput input(data, size);
  for (std::size_t change = 0; change < kMostChanges && input.remaining() >= 5; ++change) {
    const unsigned choice = input.byte() % kChoices;
    const std::uint32_t value = input.integer<std::uint32_t>(0, 0xFFFFFFFF);
    if (choice < kVectorWords) {
      writeLittle(p.elf, b.vectorTable + 4 * choice, 4, value);
    } else if (choice < kVectorWords + kHeaderFields) {
      const Field& field = kHeader[choice - kVectorWords];
      writeLittle(p.elf, field.offset, field.size, value);
    } else if (choice < kRequestException) {
      const unsigned index = choice - kVectorWords - kHeaderFields;
      writeLittle(p.elf,
                  b.programHeaders + (index / kSegmentFields) * kProgramHeaderSize +
                      kSegmentFieldOffsets[index % kSegmentFields],
                  4, value);
    } else if (choice == kRequestException) {
      if (value % 64 >= 2) {
        p.exceptions.push_back(value % 64);
      }
    } else if (choice == kPrimaskClear) {
      p.options.primaskAtReset = (value & 1) == 0;
    } else {
      p.gate = (value & 1) == 0;
    }
  }
  return p;
}

void requireOneLineNamingTheFile(const std::string& message, const char* who) {
  TARVIK_FUZZ_REQUIRE(message.rfind(std::string(kName) + ": ", 0) == 0, "{} refused without the file: {}", who,
                      message);
  TARVIK_FUZZ_REQUIRE(message.size() <= kLongestMessage && message.find('\n') == std::string::npos,
                      "{} refused in more than one short line: {}", who, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Plan p = plan(data, size);
  std::optional<ElfImage> image;
  try {
    image = ElfImage::fromBytes(p.elf, kName);
  } catch (const ElfError& refused) {
    requireOneLineNamingTheFile(refused.what(), "the loader");
    return 0;
  }
  std::optional<EmulatedCortexM3> core;
  try {
    core.emplace(*image, p.options);
  } catch (const ElfError& refused) {
    const std::string message = refused.what();
    requireOneLineNamingTheFile(message, "the core");
    TARVIK_FUZZ_REQUIRE(message.find("vector") == std::string::npos,
                        "the core refused a vector table the loader accepted: {}", message);
    return 0;
  }

  std::uint64_t spent = 0;
  core->onCycles([&](std::uint64_t cycles) {
    spent += cycles;
    if (spent >= kCycleBudget) {
      core->stop();
    }
  });
  if (p.gate) {
    core->onGateWrite([](std::uint32_t, std::uint32_t, unsigned) {});
  }
  for (const unsigned number : p.exceptions) {
    core->requestException(number);
  }
  RunResult result;
  try {
    result = core->run();
  } catch (const std::exception& error) {
    TARVIK_FUZZ_REQUIRE(false, "the run ended with an exception of the host: {}", error.what());
  }
  if (!result.fault) {
    TARVIK_FUZZ_REQUIRE(spent >= kCycleBudget, "the run stopped after {} cycles with no fault", spent);
    return 0;
  }
  const Fault& fault = *result.fault;
  const ReadWord read = [&](std::uint32_t address) -> std::optional<std::uint32_t> {
    return inFlashOrRam(address, 4) ? std::optional(core->readWord(address)) : std::nullopt;
  };
  const FaultReport report = reportFault(fault, p.elf, *image, read, "");
  TARVIK_FUZZ_REQUIRE(report.summary.rfind(fault.kind, 0) == 0 && report.summary.find('\n') == std::string::npos,
                      "the report is not one line starting with the fault: {}", report.summary);
  const auto lines = std::count(report.registers.begin(), report.registers.end(), '\n');
  TARVIK_FUZZ_REQUIRE(lines == 4 && report.registers.back() == '\n', "registers in {} lines: {}", lines,
                      report.registers);
  TARVIK_FUZZ_REQUIRE(fault.registers[static_cast<std::size_t>(CoreRegister::Pc)] == fault.pc,
                      "the registers' pc {:#x} is not the fault's {:#x}", fault.registers[15], fault.pc);
  return 0;
}
