// The DS1621's registers, its conversions on the board clock and its side of the bus protocol.
#include "ds1621.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace tarvik::board {

namespace {

constexpr int kLowestHalfDegrees = -110;   // -55 °C
constexpr int kHighestHalfDegrees = 250;   // +125 °C
constexpr std::uint8_t kUnsetBits = 0xFF;  // SDA left to its pull-up

std::uint8_t highByte(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t lowByte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFFu); }

// Registers hold two's complement degrees in the high byte and the half degree in bit 7 of
// the low byte; as a signed 16-bit number they compare like temperatures.
std::int16_t asSigned(std::uint16_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

Ds1621::Ds1621(Scheduler& scheduler, BoardObserver& observer, std::uint8_t address)
    : scheduler_(scheduler),
      observer_(observer),
      conversionEvent_(scheduler.addEvent("ds1621 conversion", [this] { finishConversion(); })),
      eepromEvent_(scheduler.addEvent("ds1621 eeprom write", [this] { config_ &= static_cast<std::uint8_t>(~kNvb); })),
      address_(address) {
  powerOn();
}

void Ds1621::powerOn() {
  scheduler_.cancel(conversionEvent_);
  scheduler_.cancel(eepromEvent_);
  config_ = static_cast<std::uint8_t>(kDone | nonvolatileConfig_);
  temperature_ = kPowerUpTemperature;
  countRemain_ = 0;
  converting_ = false;
  stopAfterConversion_ = false;
  stopped();
}

void Ds1621::setCelsius(double celsius) {
  if (!std::isfinite(celsius)) {
    throw std::invalid_argument(
        fmt::format("ds1621: the temperature must be a finite number of degrees Celsius, not {}", celsius));
  }
  celsius_ = celsius;
}

void Ds1621::setAbsent(bool absent) {
  if (absent == absent_) {
    return;
  }
  absent_ = absent;
  note(absent ? "ds1621 absent: its address is not acknowledged" : "ds1621 present");
}

void Ds1621::setNackAtByte(std::optional<int> byte) {
  if (byte && *byte < 0) {
    throw std::invalid_argument(
        fmt::format("ds1621: the byte to leave unacknowledged must be 0 or more, not {}", *byte));
  }
  if (byte == nackAtByte_) {
    return;
  }
  nackAtByte_ = byte;
  note(byte ? fmt::format("ds1621 does not acknowledge byte {} of a transfer", *byte)
            : std::string("ds1621 acknowledges every byte"));
}

void Ds1621::setConversionStuck(bool stuck) {
  if (stuck == stuck_) {
    return;
  }
  stuck_ = stuck;
  if (stuck) {
    scheduler_.cancel(conversionEvent_);
  } else if (converting_) {
    // The stuck conversion is abandoned and a fresh one runs its full time.
    scheduler_.schedule(conversionEvent_, scheduler_.now() + kConversionTime);
  }
  note(stuck ? "ds1621 conversion stuck: DONE never sets" : "ds1621 conversions complete again");
}

void Ds1621::clearFaults() {
  setAbsent(false);
  setNackAtByte(std::nullopt);
  setConversionStuck(false);
}

bool Ds1621::nackThisByte() {
  const int index = byteInTransfer_++;
  return nackAtByte_ && *nackAtByte_ == index;
}

bool Ds1621::addressed(bool read) {
  const bool refused = nackThisByte();
  if (absent_ || refused) {
    return false;
  }
  dataIndex_ = 0;
  if (!read) {
    // Written bytes after a (repeated) start begin with a command.
    command_.reset();
  }
  return true;
}

bool Ds1621::written(std::uint8_t byte) {
  const bool refused = nackThisByte();
  if (absent_ || refused) {
    return false;
  }
  if (!command_) {
    command_ = byte;
    dataIndex_ = 0;
    if (byte == kStartConvert) {
      startConversion();
    } else if (byte == kStopConvert && converting_) {
      stopAfterConversion_ = true;
    }
    return true;
  }
  takeData(byte);
  ++dataIndex_;
  return true;
}

void Ds1621::takeData(std::uint8_t byte) {
  switch (*command_) {
    case kAccessConfig:
      if (dataIndex_ == 0) {
        // DONE and NVB are read-only; THF and TLF can only be cleared; POL and 1SHOT are kept
        // in EEPROM.
        const auto kept = static_cast<std::uint8_t>(config_ & (kDone | kNvb));
        const auto flags = static_cast<std::uint8_t>(config_ & byte & (kThf | kTlf));
        nonvolatileConfig_ = static_cast<std::uint8_t>(byte & (kPol | kOneShot));
        config_ = static_cast<std::uint8_t>(kept | flags | nonvolatileConfig_);
        writeEeprom();
      }
      break;
    case kAccessTh:
    case kAccessTl: {
      std::uint16_t& limit = *command_ == kAccessTh ? th_ : tl_;
      if (dataIndex_ == 0) {
        limit = static_cast<std::uint16_t>(byte << 8 | (limit & 0x80u));
        writeEeprom();
      } else if (dataIndex_ == 1) {
        limit = static_cast<std::uint16_t>((limit & 0xFF00u) | (byte & 0x80u));
        writeEeprom();
      }
      break;
    }
    default: break;
  }
}

void Ds1621::writeEeprom() {
  config_ |= kNvb;
  scheduler_.schedule(eepromEvent_, scheduler_.now() + kEepromWriteTime);
}

std::uint8_t Ds1621::read() {
  ++byteInTransfer_;
  if (absent_ || !command_) {
    return kUnsetBits;
  }
  const int index = dataIndex_++;
  switch (*command_) {
    case kReadTemperature: return index == 0 ? highByte(temperature_) : index == 1 ? lowByte(temperature_) : kUnsetBits;
    case kAccessTh: return index == 0 ? highByte(th_) : index == 1 ? lowByte(th_) : kUnsetBits;
    case kAccessTl: return index == 0 ? highByte(tl_) : index == 1 ? lowByte(tl_) : kUnsetBits;
    case kAccessConfig: return index == 0 ? config_ : kUnsetBits;
    case kReadCounter: return index == 0 ? countRemain_ : kUnsetBits;
    case kReadSlope: return index == 0 ? kCountPerDegree : kUnsetBits;
    default: return kUnsetBits;
  }
}

void Ds1621::stopped() {
  byteInTransfer_ = 0;
  command_.reset();
  dataIndex_ = 0;
}

void Ds1621::startConversion() {
  stopAfterConversion_ = false;
  if (converting_) {
    return;
  }
  converting_ = true;
  config_ &= static_cast<std::uint8_t>(~kDone);
  if (!stuck_) {
    scheduler_.schedule(conversionEvent_, scheduler_.now() + kConversionTime);
  }
}

void Ds1621::finishConversion() {
  // Clamped before any conversion to an integer: beyond the part's range the sample saturates,
  // and a double far out of range has no int value at all. setCelsius lets no NaN in.
  const double sampled = std::clamp(celsius_, kLowestHalfDegrees / 2.0, kHighestHalfDegrees / 2.0);
  const int halfDegrees = static_cast<int>(std::floor(sampled * 2.0));
  temperature_ = static_cast<std::uint16_t>(halfDegrees * 128);

  // Count_Remain such that TEMP_READ - 0.25 + (slope - remain) / slope gives the sample back.
  const double wholeDegrees = std::floor(halfDegrees / 2.0);
  const long counted = std::lround((sampled - wholeDegrees + 0.25) * kCountPerDegree);
  countRemain_ =
      static_cast<std::uint8_t>(std::clamp(kCountPerDegree - counted, 0L, static_cast<long>(kCountPerDegree)));

  if (asSigned(temperature_) >= asSigned(th_)) {
    config_ |= kThf;
  }
  if (asSigned(temperature_) <= asSigned(tl_)) {
    config_ |= kTlf;
  }
  const bool continuous = (config_ & kOneShot) == 0;
  if (continuous && !stopAfterConversion_) {
    scheduler_.schedule(conversionEvent_, scheduler_.now() + kConversionTime);
    return;
  }
  converting_ = false;
  stopAfterConversion_ = false;
  config_ |= kDone;
}

void Ds1621::note(std::string_view what) { observer_.note(what, scheduler_.now()); }

}  // namespace tarvik::board
