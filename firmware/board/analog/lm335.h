// The LM335 analog temperature sensor: a zener whose breakdown voltage is 10 mV per kelvin.
#pragma once

namespace tarvik::board {

class Lm335 {
 public:
  static constexpr double kVoltsPerKelvin = 0.01;
  static constexpr double kZeroCelsiusInKelvin = 273.15;
  static constexpr double kDefaultCelsius = 25.0;

  // Any finite temperature is taken, even beyond the part's rated range, so that the converter's
  // clamping can be exercised; a value that is not a number is refused.
  void setCelsius(double celsius);
  [[nodiscard]] double celsius() const { return celsius_; }
  [[nodiscard]] double volts() const { return (celsius_ + kZeroCelsiusInKelvin) * kVoltsPerKelvin; }

 private:
  double celsius_ = kDefaultCelsius;
};

}  // namespace tarvik::board
