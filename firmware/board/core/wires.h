// The board's one-bit lines that a waveform viewer shows: serial and I2C lines, inputs, outputs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik::board {

enum class Wire : std::uint8_t {
  UartTx,
  UartRx,
  I2cScl,
  I2cSda,
  SW1,
  Pin_7,
  BP1,
  BP2,
  alim,
  CommandeDeclenchement,
  LED2,
  LED3,
};
inline constexpr std::size_t kWireCount = 12;

inline constexpr std::array<std::string_view, kWireCount> kWireNames = {
    "uart_tx", "uart_rx", "i2c_scl", "i2c_sda", "SW1", "Pin_7",
    "BP1", "BP2", "alim", "CommandeDeclenchement", "LED2", "LED3"};

constexpr std::string_view wireName(Wire wire) { return kWireNames[static_cast<std::size_t>(wire)]; }

std::optional<Wire> wireByName(std::string_view name);

}  // namespace tarvik::board
