// The gate's dispatcher on a fresh board with a fake target memory: calls reach the models with
// their arguments narrowed and their texts read from the image's memory, results come back as
// the block's word, LCD_Char_1 gets the image's glyphs, and the image's faults are refused with
// a message naming the operation and the address, before anything is performed.
#include "gate_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "I2C_1.h"
#include "board_map.h"
#include "uart/uart_test_recorder.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

// Flash and RAM of the board's map, zero-filled, with a few texts put in place by the tests.
class FakeTargetMemory final : public TargetMemory {
 public:
  FakeTargetMemory() : flash_(TARVIK_FLASH_SIZE), ram_(TARVIK_RAM_SIZE) {}

  bool read(std::uint32_t address, std::span<std::uint8_t> out) const override {
    const std::vector<std::uint8_t>* region = regionOf(address);
    if (region == nullptr) {
      return false;
    }
    const std::uint64_t offset = address - baseOf(*region);
    if (offset + out.size() > region->size()) {
      return false;
    }
    std::copy_n(region->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

  void put(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t>* region = const_cast<std::vector<std::uint8_t>*>(regionOf(address));
    ASSERT_NE(region, nullptr);
    const std::uint32_t offset = address - baseOf(*region);
    ASSERT_LE(offset + bytes.size(), region->size());
    std::copy(bytes.begin(), bytes.end(), region->begin() + offset);
  }
  // The text and its NUL.
  void putText(std::uint32_t address, std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    put(address, bytes);
  }

 private:
  const std::vector<std::uint8_t>* regionOf(std::uint32_t address) const {
    if (address - TARVIK_FLASH_BASE < TARVIK_FLASH_SIZE) return &flash_;
    if (address - TARVIK_RAM_BASE < TARVIK_RAM_SIZE) return &ram_;
    return nullptr;
  }
  std::uint32_t baseOf(const std::vector<std::uint8_t>& region) const {
    return &region == &flash_ ? TARVIK_FLASH_BASE : TARVIK_RAM_BASE;
  }

  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> ram_;
};

constexpr std::uint32_t kRamEnd = TARVIK_RAM_BASE + TARVIK_RAM_SIZE;
constexpr std::uint32_t kRamText = TARVIK_RAM_BASE + 0x100;
constexpr std::uint32_t kFlashText = TARVIK_FLASH_BASE + 0x200;
constexpr std::uint32_t kGlyphs = TARVIK_FLASH_BASE + 0x300;
// Ends with its NUL on the last byte of RAM, past a 64-byte boundary.
constexpr std::string_view kLastText = "the text that ends where RAM does, read to its last byte before the edge.";
constexpr std::uint32_t kLastTextAt = kRamEnd - static_cast<std::uint32_t>(kLastText.size()) - 1;
constexpr std::uint32_t kLongestText = TARVIK_RAM_BASE + 0x1000;  // 1023 bytes and the NUL
constexpr std::uint32_t kEndlessText = TARVIK_RAM_BASE + 0x2000;  // 1024 bytes, no NUL
constexpr std::uint8_t kThermometer = 0x48;
constexpr std::uint8_t kNobody = 0x50;

// Eight distinct glyphs, so that a glyph loaded in the wrong place shows.
std::array<std::uint8_t, LCD_Char_1_GLYPH_BYTES> imageGlyphs() {
  std::array<std::uint8_t, LCD_Char_1_GLYPH_BYTES> glyphs{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0x1F);
  }
  return glyphs;
}

// The operation's number, found by name so that the tests do not hold a copy of the table.
std::uint32_t numberOf(std::string_view name) {
  for (std::uint32_t number = 1; number < 1000; ++number) {
    if (gateOperationName(number) == name) return number;
  }
  ADD_FAILURE() << name << " is not in the table";
  return TARVIK_GATE_NO_OPERATION;
}

struct Call {
  std::string_view operation;
  std::uint32_t argument0 = 0;
  std::uint32_t argument1 = 0;
};

// A fresh board driven through a dispatcher, with the texts and glyphs above in memory.
class GateBench {
 public:
  GateBench() {
    memory.putText(kRamText, "Temp 21 C\r\n");
    memory.putText(kFlashText, "tarvik");
    memory.put(kGlyphs, imageGlyphs());
    memory.putText(kLastTextAt, kLastText);
    memory.putText(kLongestText, std::string(TARVIK_GATE_TEXT_BOUND - 1, 'x'));
    const std::string endless(TARVIK_GATE_TEXT_BOUND, 'y');
    memory.put(kEndlessText, std::span(reinterpret_cast<const std::uint8_t*>(endless.data()), endless.size()));
    board->observers.attach(&recorder);
  }
  ~GateBench() { board->observers.detach(&recorder); }
  GateBench(const GateBench&) = delete;
  GateBench& operator=(const GateBench&) = delete;

  std::uint32_t call(const Call& c) {
    return gate.dispatch(GateCall{numberOf(c.operation), {c.argument0, c.argument1, 0}, kCallBlock});
  }
  std::uint32_t run(std::span<const Call> calls) {
    std::uint32_t result = 0;
    for (const Call& c : calls) result = call(c);
    return result;
  }
  std::string sentText() const {
    std::string text;
    for (const auto& sent : recorder.sent) text.push_back(static_cast<char>(sent.byte));
    return text;
  }
  std::string lcdRow(std::uint8_t address, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(static_cast<char>(board->lcd.model.ddram(static_cast<std::uint8_t>(address + i))));
    }
    return text;
  }

  static constexpr std::uint32_t kCallBlock = kRamEnd - 0x40;
  ScopedBoard board;
  FakeTargetMemory memory;
  GateDispatcher gate{memory};
  uart_testing::UartRecorder recorder{board->scheduler, /*wantsEdges=*/false};
};

struct ReachCase {
  std::string_view what;
  std::vector<Call> calls;
  std::uint32_t result;  // of the last call
  std::function<std::string(GateBench&)> observe;
  std::string observed;
};

std::string pin(VirtualBoard& board, Wire wire) { return board.pins.level(wire) ? "1" : "0"; }

TEST(GateDispatch, OperationsReachTheModelsWithTheirArgumentsAndResults) {
  const auto nothing = [](GateBench&) { return std::string(); };
  const auto millisecondsGone = [](GateBench& t) { return std::to_string(t.board->now() / kMillisecond); };
  const std::vector<ReachCase> cases = {
      {"LED2_Write drives the pin",
       {{"LED2_Write", 1}},
       0,
       [](GateBench& t) { return pin(*t.board, Wire::LED2); },
       "1"},
      {"LED2_Read answers the level last driven", {{"LED2_Write", 1}, {"LED2_Read"}}, 1, nothing, ""},
      {"a byte argument is the word's low 8 bits, not whether the word is 0",
       {{"alim_Write", 1}, {"alim_Write", 0x0100}},
       0,
       [](GateBench& t) { return pin(*t.board, Wire::alim); },
       "0"},
      {"CyDelay takes a 32-bit count", {{"CyDelay", 70'000}}, 0, millisecondsGone, "70000"},
      {"CyDelayUs takes a 16-bit count", {{"CyDelayUs", 40'000}}, 0, millisecondsGone, "40"},
      {"I2C start to the thermometer is acknowledged",
       {{"I2C_1_Start"}, {"I2C_1_MasterSendStart", kThermometer, 0}},
       I2C_1_STATUS_DONE,
       nothing,
       ""},
      {"I2C start to an address no one answers",
       {{"I2C_1_Start"}, {"I2C_1_MasterSendStart", kNobody, 0}},
       I2C_1_STATUS_NACK,
       nothing,
       ""},
      {"I2C start before the block is started",
       {{"I2C_1_MasterSendStart", kThermometer, 0}},
       I2C_1_STATUS_NOT_READY,
       nothing,
       ""},
      {"the thermometer's first byte comes back (-60 degrees at power-up)",
       {{"I2C_1_Start"},
        {"I2C_1_MasterSendStart", kThermometer, 0},
        {"I2C_1_MasterWriteByte", 0xAA},
        {"I2C_1_MasterSendRestart", kThermometer, 1},
        {"I2C_1_MasterReadByte", 1}},
       0xC4,
       nothing,
       ""},
      {"ADC_SAR_1's count comes back (LM335 at 25 degrees)",
       {{"PGA_1_Start"}, {"ADC_SAR_1_Start"}, {"CyDelay", 2}, {"ADC_SAR_1_GetResult16"}},
       745,
       nothing,
       ""},
      {"UART_1_PutString sends the text read from RAM",
       {{"UART_1_Start"}, {"UART_1_PutString", kRamText}, {"CyDelay", 10}},
       0,
       [](GateBench& t) { return t.sentText(); },
       "Temp 21 C\r\n"},
      {"a text may end on the last byte of RAM",
       {{"UART_1_Start"}, {"UART_1_PutString", kLastTextAt}, {"CyDelay", 100}},
       0,
       [](GateBench& t) { return t.sentText(); },
       std::string(kLastText)},
      {"a text of 1023 bytes and its NUL is read whole",
       {{"LCD_1_Start"}, {"LCD_1_PrintString", kLongestText}},
       0,
       [](GateBench& t) { return t.lcdRow(0x00, 3) + t.lcdRow(0x40, 3); },
       "xxxxxx"},
      {"LCD_Char_1_PrintString shows a text from flash",
       {{"LCD_Char_1_Start", 0}, {"LCD_Char_1_PrintString", kFlashText}},
       0,
       [](GateBench& t) { return t.lcdRow(0x00, 6); },
       "tarvik"},
      {"Position's row and column, PutChar's byte",
       {{"LCD_Char_1_Start", 0}, {"LCD_Char_1_Position", 1, 3}, {"LCD_Char_1_PutChar", 0xDF}},
       0,
       [](GateBench& t) { return t.lcdRow(0x43, 1); },
       "\xDF"},
      {"PrintDecUint16 takes a 16-bit value",
       {{"LCD_1_Start"}, {"LCD_1_PrintDecUint16", 54'321}},
       0,
       [](GateBench& t) { return t.lcdRow(0x00, 5); },
       "54321"},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    GateBench bench;
    EXPECT_EQ(bench.run(c.calls), c.result);
    EXPECT_EQ(c.observe(bench), c.observed);
  }
}

struct FaultCase {
  std::string_view what;
  Call call;
  std::string message;
};

TEST(GateDispatch, TheImagesFaultsAreRefusedNamingTheOperationAndTheAddressAndNothingIsPerformed) {
  const std::vector<FaultCase> cases = {
      {"a text outside flash and RAM",
       {"UART_1_PutString", 0x30000000},
       "UART_1_PutString: text outside the target's memory at 0x30000000"},
      {"a text just below RAM",
       {"LCD_Char_1_PrintString", TARVIK_RAM_BASE - 1},
       "LCD_Char_1_PrintString: text outside the target's memory at 0x1FFFFFFF"},
      {"a text that runs off the end of RAM",
       {"UART_1_PutString", kRamEnd - 3},
       "UART_1_PutString: text at 0x2000FFFD runs out of the target's memory at 0x20010000"},
      {"a text at the top of the address space",
       {"LCD_1_PrintString", 0xFFFFFFFE},
       "LCD_1_PrintString: text outside the target's memory at 0xFFFFFFFE"},
      {"a text with no NUL within the bound",
       {"LCD_1_PrintString", kEndlessText},
       "LCD_1_PrintString: text with no NUL within 1024 bytes at 0x20002000"},
      {"a glyph table outside memory",
       {"LCD_Char_1_Start", 0x30000000},
       "LCD_Char_1_Start: glyph table of 64 bytes outside the target's memory at 0x30000000"},
      {"a glyph table that runs off the end of RAM",
       {"LCD_Char_1_Start", kRamEnd - 32},
       "LCD_Char_1_Start: glyph table of 64 bytes outside the target's memory at 0x2000FFE0"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    GateBench bench;
    bench.memory.put(kRamEnd - 3, std::array<std::uint8_t, 3>{'e', 'n', 'd'});
    try {
      bench.call(c.call);
      ADD_FAILURE() << "no fault";
    } catch (const ImageFault& fault) {
      EXPECT_EQ(fault.what(), c.message);
    }
    // Every component operation charges the processor: a clock still at 0 means none ran.
    EXPECT_EQ(bench.board->now(), 0);
  }
}

TEST(GateDispatch, AnUnknownOperationIsAFaultNamingTheNumberAndTheBlock) {
  struct Case {
    std::uint32_t operation;
    std::string message;
  };
  const Case cases[] = {
      {TARVIK_GATE_NO_OPERATION, "call block at 0x20001000: unknown operation 0"},
      {4000, "call block at 0x20001000: unknown operation 4000"},
      {0xFFFFFFFF, "call block at 0x20001000: unknown operation 4294967295"},
  };
  for (const Case& c : cases) {
    GateBench bench;
    EXPECT_TRUE(gateOperationName(c.operation).empty()) << c.operation;
    try {
      bench.gate.dispatch(GateCall{c.operation, {1, 2, 3}, TARVIK_RAM_BASE + 0x1000});
      ADD_FAILURE() << "no fault for operation " << c.operation;
    } catch (const ImageFault& fault) {
      EXPECT_EQ(fault.what(), c.message);
    }
    EXPECT_EQ(bench.board->now(), 0);
  }
}

TEST(GateDispatch, LcdChar1StartLoadsTheImagesGlyphsAndLeavesTheHostTableAlone) {
  std::array<std::uint8_t, LCD_Char_1_GLYPH_BYTES> none{};
  struct Case {
    std::uint32_t table;
    std::array<std::uint8_t, LCD_Char_1_GLYPH_BYTES> loaded;
  };
  const Case cases[] = {{kGlyphs, imageGlyphs()}, {0, none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    GateBench bench;
    bench.call({"LCD_Char_1_Start", c.table});
    EXPECT_EQ(bench.board->lcd.model.cgram(), c.loaded);
    EXPECT_EQ(LCD_Char_1_glyphTable, nullptr) << "the host component's own table is put back after the call";
  }
}

// The host component reads its table whenever it runs the initialisation, also when a later
// operation resumes one the controller did not take: the image's glyphs must still be there.
TEST(GateDispatch, AnInitialisationResumedByALaterCallStillLoadsTheImagesGlyphs) {
  GateBench bench;
  auto& lcd = bench.board->lcd.model;
  lcd.setStuckBusy(true);
  bench.call({"LCD_Char_1_Start", kGlyphs});
  ASSERT_EQ(lcd.cgram(), (std::array<std::uint8_t, LCD_Char_1_GLYPH_BYTES>{}));
  lcd.setStuckBusy(false);
  bench.call({"LCD_Char_1_PrintString", kFlashText});
  EXPECT_EQ(lcd.cgram(), imageGlyphs());
  EXPECT_EQ(bench.lcdRow(0x00, 6), "tarvik");
}

// What the stub narrows back: the converters' int16 goes sign-extended, bytes zero-extended.
TEST(GateResultWord, SignedResultsAreSignExtendedAndUnsignedOnesZeroExtended) {
  EXPECT_EQ(gateResultWord<int16>(-1), 0xFFFFFFFFu);
  EXPECT_EQ(gateResultWord<int16>(-32768), 0xFFFF8000u);
  EXPECT_EQ(gateResultWord<int16>(1023), 1023u);
  EXPECT_EQ(gateResultWord<uint8>(0xFF), 0xFFu);
  EXPECT_EQ(static_cast<int16>(gateResultWord<int16>(-300)), -300);
}

}  // namespace
}  // namespace tarvik::board
