// PGA_1: the programmable-gain amplifier between the sensor divider and ADC_SAR_1. Its gain is
// 1 once started; powered down, its output sits at ground.
#pragma once

namespace tarvik::board {

class Amplifier {
 public:
  static constexpr double kGain = 1.0;

  void start() { powered_ = true; }
  void stop() { powered_ = false; }
  [[nodiscard]] bool isPowered() const { return powered_; }
  [[nodiscard]] double output(double inputVolts) const { return powered_ ? kGain * inputVolts : 0.0; }

 private:
  bool powered_ = false;
};

}  // namespace tarvik::board
