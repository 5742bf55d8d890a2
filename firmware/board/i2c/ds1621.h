// The DS1621 digital thermometer and thermostat on the I2C bus, from its datasheet.
//
// Commands: 0xEE start convert, 0x22 stop convert, 0xAA read temperature (two bytes), 0xAC
// access config (one byte), 0xA1 / 0xA2 access TH / TL (two bytes), 0xA8 read counter,
// 0xA9 read slope (one byte each). A conversion takes 750 ms (the datasheet's maximum); the
// temperature sampled at its end goes into the register in half degrees, rounded toward minus
// infinity and clamped to the part's -55 to +125 °C. One-shot mode converts once per 0xEE;
// continuous mode converts back to back from 0xEE until 0x22 (the running conversion ends
// first), so DONE reads 0 while it runs.
//
// Power-up: configuration DONE=1, THF=TLF=NVB=0, bits 3 and 2 (undefined in the datasheet)
// read 0, POL and 1SHOT as last written; the temperature register holds -60 °C (0xC400), the
// power-up value of the part's pin-compatible successor, as the DS1621's own sheet gives none;
// no conversion runs. Nonvolatile factory settings: 1SHOT=0 (continuous), POL=0, TH=+15 °C,
// TL=+10 °C. Count per degree (slope) is fixed at 16.
//
// Bytes past a register's length read 0xFF (no one drives SDA). Unknown command bytes are
// acknowledged and ignored. Faults are test injections and survive powerOn().
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "i2c_slave.h"

namespace tarvik::board {

class Ds1621 final : public I2cSlave {
 public:
  static constexpr std::uint8_t kDefaultAddress = 0x48;
  static constexpr Nanoseconds kConversionTime = 750 * kMillisecond;
  static constexpr Nanoseconds kEepromWriteTime = 10 * kMillisecond;

  static constexpr std::uint8_t kStartConvert = 0xEE;
  static constexpr std::uint8_t kStopConvert = 0x22;
  static constexpr std::uint8_t kReadTemperature = 0xAA;
  static constexpr std::uint8_t kAccessConfig = 0xAC;
  static constexpr std::uint8_t kAccessTh = 0xA1;
  static constexpr std::uint8_t kAccessTl = 0xA2;
  static constexpr std::uint8_t kReadCounter = 0xA8;
  static constexpr std::uint8_t kReadSlope = 0xA9;

  static constexpr std::uint8_t kDone = 0x80;
  static constexpr std::uint8_t kThf = 0x40;
  static constexpr std::uint8_t kTlf = 0x20;
  static constexpr std::uint8_t kNvb = 0x10;
  static constexpr std::uint8_t kPol = 0x02;
  static constexpr std::uint8_t kOneShot = 0x01;

  static constexpr std::uint16_t kPowerUpTemperature = 0xC400;  // -60 °C
  static constexpr std::uint8_t kCountPerDegree = 16;

  Ds1621(Scheduler& scheduler, BoardObserver& observer, std::uint8_t address = kDefaultAddress);
  Ds1621(const Ds1621&) = delete;
  Ds1621& operator=(const Ds1621&) = delete;

  // Volatile state back to its power-up contents; nonvolatile settings are kept.
  void powerOn();

  // The die temperature the next conversion samples. Beyond the part's -55 to +125 °C, however
  // far, a conversion gives the nearest limit. NaN and infinities are no temperature: they are
  // refused with std::invalid_argument and the previous value stays.
  void setCelsius(double celsius);
  [[nodiscard]] double celsius() const { return celsius_; }

  // Faults, each reported with an observer note when it changes.
  void setAbsent(bool absent);
  // Byte n of every transfer the part receives is not acknowledged (and not taken): 0 is the
  // address byte, 1 the first byte after it; a repeated start's address counts on.
  void setNackAtByte(std::optional<int> byte);
  // A conversion never completes: DONE stays 0 and the register keeps its value.
  void setConversionStuck(bool stuck);
  void clearFaults();
  [[nodiscard]] bool absent() const { return absent_; }
  [[nodiscard]] std::optional<int> nackAtByte() const { return nackAtByte_; }
  [[nodiscard]] bool conversionStuck() const { return stuck_; }

  [[nodiscard]] std::uint8_t configuration() const { return config_; }
  [[nodiscard]] std::uint16_t temperatureRegister() const { return temperature_; }
  [[nodiscard]] std::uint16_t highThreshold() const { return th_; }
  [[nodiscard]] std::uint16_t lowThreshold() const { return tl_; }
  [[nodiscard]] bool converting() const { return converting_; }

  // Bus side.
  [[nodiscard]] std::uint8_t address() const override { return address_; }
  bool addressed(bool read) override;
  bool written(std::uint8_t byte) override;
  std::uint8_t read() override;
  void stopped() override;

 private:
  void startConversion();
  void finishConversion();
  void takeData(std::uint8_t byte);
  void writeEeprom();
  [[nodiscard]] bool nackThisByte();
  void note(std::string_view what);

  Scheduler& scheduler_;
  BoardObserver& observer_;
  Scheduler::Slot conversionEvent_;
  Scheduler::Slot eepromEvent_;
  std::uint8_t address_;

  // Nonvolatile.
  std::uint8_t nonvolatileConfig_ = 0;  // POL and 1SHOT
  std::uint16_t th_ = 0x0F00;
  std::uint16_t tl_ = 0x0A00;

  // Volatile.
  std::uint8_t config_ = 0;
  std::uint16_t temperature_ = kPowerUpTemperature;
  std::uint8_t countRemain_ = 0;
  bool converting_ = false;
  bool stopAfterConversion_ = false;

  // Protocol state of the transfer under way.
  int byteInTransfer_ = 0;
  std::optional<std::uint8_t> command_;
  int dataIndex_ = 0;

  double celsius_ = 25.0;
  bool absent_ = false;
  std::optional<int> nackAtByte_;
  bool stuck_ = false;
};

}  // namespace tarvik::board
