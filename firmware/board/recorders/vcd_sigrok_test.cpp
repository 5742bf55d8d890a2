// End to end: the VCD of the real UART and I2C models, read back by sigrok's protocol decoders,
// must carry exactly the bytes the board put on its lines, among the LCD's bus strobes written
// meanwhile. sigrok-cli and its decoders are part of the test tools (scripts/install-deps installs
// them), so their absence fails the test.
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "I2C_1.h"
#include "LCD_Char_1.h"
#include "UART_1.h"
#include "scratch_directory.h"
#include "vcd_writer.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAreArray;

const std::string kSigrok = "sigrok-cli";

struct CommandOutput {
  int status = -1;
  std::vector<std::string> lines;
};

// Runs `command` through the shell; its standard output, one entry per line, and its status.
CommandOutput runCommand(const std::string& command) {
  CommandOutput output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  std::string line;
  for (int c = std::fgetc(pipe.get()); c != EOF; c = std::fgetc(pipe.get())) {
    if (c == '\n') {
      output.lines.push_back(std::exchange(line, {}));
    } else {
      line += static_cast<char>(c);
    }
  }
  const int raw = pclose(pipe.release());
  output.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// What of sigrok this test needs and is missing, said so that whoever reads the failure can install it.
std::optional<std::string> missingSigrokPiece() {
  const auto exitStatus = [](const std::string& arguments) {
    return runCommand(fmt::format("{} {} >/dev/null 2>&1", kSigrok, arguments)).status;
  };
  if (const int status = exitStatus("--version"); status == 127) {
    return fmt::format("{} is not installed or not on PATH (scripts/install-deps installs it)", kSigrok);
  } else if (status != 0) {
    return fmt::format("'{} --version' failed with exit status {}", kSigrok, status);
  }
  if (exitStatus("-I vcd --show") != 0) {
    return fmt::format("{} cannot read VCD files: it has no 'vcd' input format", kSigrok);
  }
  for (const char* decoder : {"uart", "i2c"}) {
    if (exitStatus(fmt::format("-P {} --show", decoder)) != 0) {
      return fmt::format("{} has no '{}' protocol decoder (Debian installs them with libsigrokdecode)", kSigrok,
                         decoder);
    }
  }
  return std::nullopt;
}

// Runs `command`; returns its standard output, one entry per line, after checking it succeeded.
std::vector<std::string> runLines(const std::string& command) {
  CommandOutput output = runCommand(command);
  EXPECT_EQ(output.status, 0) << command;
  return std::move(output.lines);
}

// What one sigrok decoder says about the capture, prefix "uart-1: " and the like removed.
std::vector<std::string> decode(const std::filesystem::path& vcd, const std::string& decoder,
                                const std::string& annotations) {
  // 100 ns samples: fine enough for 10 us I2C bits and 52 us serial bits, and quick to decode.
  const std::string command =
      fmt::format("{} -I vcd:downsample=100 -i '{}' -P {} -A {} 2>&1", kSigrok, vcd.string(), decoder, annotations);
  std::vector<std::string> lines = runLines(command);
  for (auto& line : lines) {
    const auto colon = line.find(": ");
    if (colon != std::string::npos) {
      line.erase(0, colon + 2);
    }
  }
  return lines;
}

class VcdSigrok : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = missingSigrokPiece()) {
      FAIL() << *missing;
    }
  }

  test_support::ScratchDirectory dir_;
};

TEST_F(VcdSigrok, DecodersReadTheSerialTextAndTheThermometerTransfer) {
  const std::string text = "Temp 23.5\r\n";
  const std::filesystem::path vcdPath = dir_ / "board.vcd";
  std::uint8_t msb = 0;
  std::uint8_t lsb = 0;
  {
    ScopedBoard board;
    VcdWriter vcd(vcdPath);
    board->observers.attach(&vcd);
    board->i2c.ds1621.setCelsius(23.5);

    LCD_Char_1_Start();
    UART_1_Start();
    UART_1_PutString(text.c_str());
    // While the last bytes are still shifting out, whose edges are announced ahead.
    LCD_Char_1_PrintString("Temp 23.5");
    I2C_1_Start();
    ASSERT_EQ(I2C_1_MasterSendStart(0x48, 0), I2C_1_STATUS_DONE);
    ASSERT_EQ(I2C_1_MasterWriteByte(0xAA), I2C_1_STATUS_DONE);
    ASSERT_EQ(I2C_1_MasterSendRestart(0x48, 1), I2C_1_STATUS_DONE);
    msb = I2C_1_MasterReadByte(1);
    lsb = I2C_1_MasterReadByte(0);
    ASSERT_EQ(I2C_1_MasterSendStop(), I2C_1_STATUS_DONE);
    // The string is only queued; let its last bytes leave and the line idle for a while.
    board->scheduler.advanceTo(board->now() + 10 * kMillisecond);
    vcd.finish(board->now());
    board->observers.detach(&vcd);
  }

  std::vector<std::string> sentBytes;
  for (const char c : text) {
    sentBytes.push_back(fmt::format("{:02X}", static_cast<std::uint8_t>(c)));
  }
  EXPECT_THAT(decode(vcdPath, "uart:rx=uart_tx:baudrate=19200", "uart=rx-data"), ElementsAreArray(sentBytes));

  const std::vector<std::string> transfer = {
      // "Write" and "Read" are the decoder's reading of the address byte's R/W bit.
      "Start",
      "Write",
      "Address write: 48",
      "ACK",
      "Data write: AA",
      "ACK",
      "Start repeat",
      "Read",
      "Address read: 48",
      "ACK",
      fmt::format("Data read: {:02X}", msb),
      "ACK",
      fmt::format("Data read: {:02X}", lsb),
      "NACK",
      "Stop"};
  EXPECT_THAT(decode(vcdPath, "i2c:scl=i2c_scl:sda=i2c_sda",
                     "i2c=start:repeat-start:address-read:address-write:data-read:data-write:ack:nack:stop"),
              ElementsAreArray(transfer));
}

}  // namespace
}  // namespace tarvik::board
