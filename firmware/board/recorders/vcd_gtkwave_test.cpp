// End to end: GTKWave reads the whole VCD of a busy board, not just its header. Its converters
// turn the dump into GTKWave's own format (vcd2fst) and back (fst2vcd); every signal must come
// back with every change. GTKWave is part of the test tools (scripts/install-deps installs it), so
// its absence fails the test.
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ADC_SAR_1.h"
#include "CyLib.h"
#include "I2C_1.h"
#include "LCD_Char_1.h"
#include "LED2.h"
#include "PGA_1.h"
#include "UART_1.h"
#include "file_text.h"
#include "scratch_directory.h"
#include "vcd_readback.h"
#include "vcd_writer.h"
#include "virtual_board/virtual_board.h"

// The image's end-of-conversion handler, so that handler runs show in the dump.
void ADC_SAR_1_ISR(void) { static_cast<void>(ADC_SAR_1_GetResult16()); }

namespace tarvik::board {
namespace {

using ::testing::ElementsAreArray;
using ::testing::Ge;
using ::testing::SizeIs;

// Where two histories of a signal part, or nothing when they are the same.
std::string firstDifference(const std::vector<VcdLevel>& read, const std::vector<VcdLevel>& written) {
  const auto [r, w] = std::mismatch(read.begin(), read.end(), written.begin(), written.end());
  if (r == read.end() && w == written.end()) {
    return "";
  }
  const auto describe = [](const auto& at, const auto& end) {
    return at == end ? std::string("nothing") : fmt::format("{} at #{}", at->level, at->at);
  };
  return fmt::format("change {} of {} written: {}, read back: {}", w - written.begin(), written.size(),
                     describe(w, written.end()), describe(r, read.end()));
}

// Every kind of signal the dump holds moves: serial lines both ways, the I2C bus, an output,
// conversions with their requests and handler, and the LCD's bus.
void recordBusyBoard(const std::filesystem::path& path) {
  ScopedBoard board;
  VcdWriter vcd(path);
  board->observers.attach(&vcd);
  board->i2c.ds1621.setCelsius(23.5);

  PGA_1_Start();
  ADC_SAR_1_Start();
  ADC_SAR_1_IRQ_Enable();
  CyGlobalIntEnable();
  UART_1_Start();
  const std::uint8_t request[] = {'0', '0', '1', '2', '\r'};
  board->uart.model.receive(request);
  LCD_Char_1_Start();
  board->analog.lm335.setCelsius(0.0);
  LED2_Write(1);
  UART_1_PutString("Temp 23.5\r\n");
  LCD_Char_1_PrintString("Temp 23.5");
  I2C_1_Start();
  ASSERT_EQ(I2C_1_MasterSendStart(0x48, 1), I2C_1_STATUS_DONE);
  static_cast<void>(I2C_1_MasterReadByte(1));
  static_cast<void>(I2C_1_MasterReadByte(0));
  ASSERT_EQ(I2C_1_MasterSendStop(), I2C_1_STATUS_DONE);
  board->context().waitUntil(board->now() + 10 * kMillisecond);
  vcd.finish(board->now());
  board->observers.detach(&vcd);
}

class VcdGtkwave : public ::testing::Test {
 protected:
  // Runs `command` with its output in a file; its exit status, 127 when the shell did not find
  // the program.
  int run(const std::string& command) {
    const int raw = std::system(fmt::format("{} >'{}' 2>&1", command, (dir_ / "output.txt").string()).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  [[nodiscard]] std::string output() const { return test_support::fileText(dir_ / "output.txt"); }

  void SetUp() override {
    for (const char* tool : {"vcd2fst", "fst2vcd"}) {
      if (run(fmt::format("command -v {}", tool)) != 0) {
        FAIL() << tool << " is not installed or not on PATH (scripts/install-deps installs gtkwave)";
      }
    }
  }

  test_support::ScratchDirectory dir_;
};

TEST_F(VcdGtkwave, ADumpTakenToFstAndBackKeepsEverySignalAndEveryChange) {
  const auto original = dir_ / "board.vcd";
  const auto fst = dir_ / "board.fst";
  const auto back = dir_ / "back.vcd";
  recordBusyBoard(original);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(run(fmt::format("vcd2fst '{}' '{}'", original.string(), fst.string())), 0) << output();
  ASSERT_EQ(run(fmt::format("fst2vcd -o '{}' '{}'", back.string(), fst.string())), 0) << output();

  const VcdContents written = readVcd(test_support::fileText(original));
  const VcdContents read = readVcd(test_support::fileText(back));
  // fst2vcd names the signals with identifiers of its own, dates its header and lists
  // $dumpvars in another order; what a viewer shows must be the same.
  EXPECT_EQ(read.timescale, written.timescale);
  EXPECT_THAT(read.names, ElementsAreArray(written.names));
  for (const std::string& name : written.names) {
    EXPECT_EQ(firstDifference(read.of(name), written.of(name)), "") << name;
  }
  EXPECT_EQ(read.lastTimestamp, written.lastTimestamp);

  // The comparison covers real traffic: each of these has its level at time 0 and changes.
  for (const char* name : {"uart_tx", "uart_rx", "i2c_scl", "i2c_sda", "LED2", "ADC_SAR_1_ISR", "ADC_SAR_1_result[0]",
                           "lcd_rs", "lcd_rw", "lcd_e", "lcd_d4", "lcd_d7"}) {
    EXPECT_THAT(written.of(name), SizeIs(Ge(2u))) << name;
  }
}

}  // namespace
}  // namespace tarvik::board
