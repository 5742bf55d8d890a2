// The battery as ADC_SAR_BAT sees it: a voltage, wired straight to the converter's input.
#pragma once

namespace tarvik::board {

class Battery {
 public:
  static constexpr double kDefaultVolts = 3.7;

  // Any finite voltage is taken (negative ones included, which the converter reads as 0); a
  // value that is not a number is refused.
  void setVolts(double volts);
  [[nodiscard]] double volts() const { return volts_; }

 private:
  double volts_ = kDefaultVolts;
};

}  // namespace tarvik::board
