// The board's one-bit lines that a waveform viewer shows: serial and I2C lines, inputs, outputs.
// The table below is the one place that says what each line is called, what it is for and where
// it rests; the pins, the recorders and the scenario language all read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// What a line is to whoever drives it. Bus lines belong to their peripheral's model; the others
// are the pins: push-buttons and the sensor select are driven from outside, outputs by the
// firmware.
enum class WireRole : std::uint8_t { BusLine, PushButton, Input, Output };

struct WireFacts {
  Wire wire;
  std::string_view name;
  WireRole role;
  // The level at reset: idle serial and I2C lines high, push-buttons released (they read 1 at
  // rest), the analog sensor selected, outputs low.
  bool restLevel;
};

inline constexpr std::array<WireFacts, kWireCount> kWires = {{
    {Wire::UartTx, "uart_tx", WireRole::BusLine, true},
    {Wire::UartRx, "uart_rx", WireRole::BusLine, true},
    {Wire::I2cScl, "i2c_scl", WireRole::BusLine, true},
    {Wire::I2cSda, "i2c_sda", WireRole::BusLine, true},
    {Wire::SW1, "SW1", WireRole::PushButton, true},
    {Wire::Pin_7, "Pin_7", WireRole::Input, false},
    {Wire::BP1, "BP1", WireRole::PushButton, true},
    {Wire::BP2, "BP2", WireRole::PushButton, true},
    {Wire::alim, "alim", WireRole::Output, false},
    {Wire::CommandeDeclenchement, "CommandeDeclenchement", WireRole::Output, false},
    {Wire::LED2, "LED2", WireRole::Output, false},
    {Wire::LED3, "LED3", WireRole::Output, false},
}};

// The table is indexed by the enumeration: a line added or moved in one must move in the other.
constexpr bool wiresInEnumerationOrder() {
  for (std::size_t i = 0; i < kWireCount; ++i) {
    if (static_cast<std::size_t>(kWires[i].wire) != i) {
      return false;
    }
  }
  return true;
}
static_assert(wiresInEnumerationOrder());

constexpr const WireFacts& factsOf(Wire wire) { return kWires[static_cast<std::size_t>(wire)]; }
constexpr std::string_view wireName(Wire wire) { return factsOf(wire).name; }
constexpr WireRole roleOf(Wire wire) { return factsOf(wire).role; }
// Pins are the lines the firmware reads or drives through its pin components.
constexpr bool isPin(Wire wire) { return roleOf(wire) != WireRole::BusLine; }

}  // namespace tarvik::board
