// The view's key table.
#include "view_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

namespace tarvik::board::live {
namespace {

// The DS1621 faults go off together ("ds1621 present"): taking one off puts the others back.
enum class Ds1621Fault { Absent, Nack, Stuck };

std::vector<std::string> ds1621FaultsBut(const BoardFacts& facts, Ds1621Fault without) {
  std::vector<std::string> lines{"ds1621 present"};
  if (facts.faults.ds1621Absent && without != Ds1621Fault::Absent) {
    lines.emplace_back("ds1621 absent");
  }
  if (facts.faults.ds1621NackAtByte && without != Ds1621Fault::Nack) {
    lines.push_back(fmt::format("ds1621 nack {}", *facts.faults.ds1621NackAtByte));
  }
  if (facts.faults.ds1621Stuck && without != Ds1621Fault::Stuck) {
    lines.emplace_back("ds1621 stuck");
  }
  return lines;
}

KeyEffect lines(std::vector<std::string> lines) { return KeyEffect{std::move(lines), false, {}}; }

KeyEffect togglePin(Wire pin, const BoardFacts& facts) {
  const WireFacts& wire = factsOf(pin);
  const bool level = facts.level(pin);
  if (wire.role == WireRole::PushButton) {
    return lines({fmt::format("{} {}", level == wire.restLevel ? "press" : "release", wire.name)});
  }
  return lines({fmt::format("set {} {}", wire.name, level ? 0 : 1)});
}

KeyEffect stepValue(char key, std::string_view input, double current, double step, double lowest = -INFINITY) {
  const bool up = std::isupper(static_cast<unsigned char>(key)) != 0;
  const double value = std::max(lowest, current + (up ? step : -step));
  return lines({fmt::format("set {} {}", input, scenarioNumber(value))});
}

// Byte 0 is the address; 1 and 2 the command and data bytes; 3 a repeated start's address.
constexpr int kLastNackedByte = 3;

KeyEffect cycleNack(const BoardFacts& facts) {
  const std::optional<int> now = facts.faults.ds1621NackAtByte;
  if (!now) {
    return lines({"ds1621 nack 0"});
  }
  if (*now < kLastNackedByte) {
    return lines({fmt::format("ds1621 nack {}", *now + 1)});
  }
  return lines(ds1621FaultsBut(facts, Ds1621Fault::Nack));
}

KeyEffect clearFaults(const BoardFacts& facts) {
  const FaultsInForce& f = facts.faults;
  KeyEffect effect;
  if (f.ds1621Absent || f.ds1621NackAtByte || f.ds1621Stuck) {
    effect.lines.emplace_back("ds1621 present");
  }
  if (f.lcdStuckBusy) {
    effect.lines.emplace_back("lcd stuck-busy off");
  }
  if (f.i2cHeldLow) {
    effect.lines.emplace_back("i2c held-low off");
  }
  if (f.adcSar1Count) {
    effect.lines.emplace_back("set adc ADC_SAR_1 auto");
  }
  if (f.adcSarBatCount) {
    effect.lines.emplace_back("set adc ADC_SAR_BAT auto");
  }
  if (effect.lines.empty()) {
    effect.nothingToDo = "no fault in force";
  }
  return effect;
}

constexpr std::array kBindings{
    KeyBinding{.keys = "1", .pin = Wire::SW1},
    KeyBinding{.keys = "2", .pin = Wire::BP1},
    KeyBinding{.keys = "3", .pin = Wire::BP2},
    KeyBinding{.keys = "7", .pin = Wire::Pin_7},
    KeyBinding{"tT", std::nullopt, "LM335 -/+1 \u00B0C",
               [](char k, const BoardFacts& f) { return stepValue(k, "lm335", f.lm335Celsius, 1.0); }},
    // The scenario language refuses a negative battery voltage.
    KeyBinding{"bB", std::nullopt, "battery -/+0.1 V",
               [](char k, const BoardFacts& f) { return stepValue(k, "battery", f.batteryVolts, 0.1, 0.0); }},
    KeyBinding{"dD", std::nullopt, "DS1621 -/+0.5 \u00B0C",
               [](char k, const BoardFacts& f) { return stepValue(k, "ds1621", f.ds1621Celsius, 0.5); }},
    KeyBinding{"a", std::nullopt, "DS1621 absent",
               [](char, const BoardFacts& f) {
                 return f.faults.ds1621Absent ? lines(ds1621FaultsBut(f, Ds1621Fault::Absent))
                                              : lines({"ds1621 absent"});
               }},
    KeyBinding{"n", std::nullopt, "DS1621 NACK byte 0-3/off", [](char, const BoardFacts& f) { return cycleNack(f); }},
    KeyBinding{"s", std::nullopt, "DS1621 stuck",
               [](char, const BoardFacts& f) {
                 return f.faults.ds1621Stuck ? lines(ds1621FaultsBut(f, Ds1621Fault::Stuck)) : lines({"ds1621 stuck"});
               }},
    KeyBinding{"l", std::nullopt, "LCD stuck busy",
               [](char, const BoardFacts& f) {
                 return lines({fmt::format("lcd stuck-busy {}", f.faults.lcdStuckBusy ? "off" : "on")});
               }},
    KeyBinding{"i", std::nullopt, "I2C held low",
               [](char, const BoardFacts& f) {
                 return lines({fmt::format("i2c held-low {}", f.faults.i2cHeldLow ? "off" : "on")});
               }},
    KeyBinding{"e", std::nullopt, "framing error in", [](char, const BoardFacts&) { return lines({"send-error"}); }},
    KeyBinding{"c", std::nullopt, "clear faults", [](char, const BoardFacts& f) { return clearFaults(f); }},
    KeyBinding{"q", std::nullopt, "quit",
               [](char, const BoardFacts&) {
                 return KeyEffect{{}, true, {}};
               }},
};

}  // namespace

std::span<const KeyBinding> keyBindings() { return kBindings; }

std::string legendWords(const KeyBinding& binding) {
  if (!binding.pin) {
    return std::string(binding.does);
  }
  const WireFacts& wire = factsOf(*binding.pin);
  return wire.role == WireRole::PushButton ? std::string(wire.name) : fmt::format("{} 0/1", wire.name);
}

std::optional<KeyEffect> keyEffect(int key, const BoardFacts& facts) {
  if (key <= 0 || key > 0x7F) {
    return std::nullopt;
  }
  const char c = static_cast<char>(key);
  for (const KeyBinding& binding : kBindings) {
    if (binding.keys.find(c) != std::string_view::npos) {
      return binding.pin ? togglePin(*binding.pin, facts) : binding.effect(c, facts);
    }
  }
  return std::nullopt;
}

std::string scenarioNumber(double value) {
  std::string text = fmt::format("{:.6f}", value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

}  // namespace tarvik::board::live
