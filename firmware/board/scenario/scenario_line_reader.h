// Reads the words and texts of one scenario line, left to right, as the grammar asks for them:
// pins, levels, durations, numbers, texts. Every complaint names the line's origin and what was
// expected there.
#pragma once

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/wires.h"
#include "duration.h"
#include "lcd/hd44780.h"
#include "scenario_parser.h"
#include "scenario_steps.h"
#include "scenario_tokens.h"
#include "text_escapes.h"

namespace tarvik::runner {

// Which pins a step may name: `press` and `release` the push-buttons, `set` every input, the
// checks and waits any pin.
enum class PinsAllowed : std::uint8_t { PushButtons, Inputs, AnyPin };

constexpr bool allows(PinsAllowed allowed, board::WireRole role) {
  switch (allowed) {
    case PinsAllowed::PushButtons: return role == board::WireRole::PushButton;
    case PinsAllowed::Inputs: return role == board::WireRole::PushButton || role == board::WireRole::Input;
    case PinsAllowed::AnyPin: return role != board::WireRole::BusLine;
  }
  return false;
}

// The pin a scenario names, by the board's name for it; serial and I2C lines are no pins.
inline std::optional<Wire> pinNamed(std::string_view name) {
  for (const board::WireFacts& line : board::kWires) {
    if (line.name == name && board::isPin(line.wire)) {
      return line.wire;
    }
  }
  return std::nullopt;
}

// The names a step accepts, push-buttons first, then the other inputs, then the outputs.
inline std::string pinChoices(PinsAllowed allowed) {
  std::string names;
  for (const board::WireRole role : {board::WireRole::PushButton, board::WireRole::Input, board::WireRole::Output}) {
    for (const board::WireFacts& line : board::kWires) {
      if (line.role == role && allows(allowed, role)) {
        names += names.empty() ? "" : ", ";
        names += line.name;
      }
    }
  }
  return names;
}

// One line's tokens, consumed in order; the step's origin goes into every error.
class LineReader {
 public:
  LineReader(std::vector<Token> tokens, StepOrigin origin) : tokens_(std::move(tokens)), origin_(std::move(origin)) {}

  [[noreturn]] void fail(std::string_view message) const {
    throw ScenarioError(fmt::format("{}: {}", origin_.where, message));
  }

  bool atEnd() const { return next_ >= tokens_.size(); }
  bool nextIsText() const { return !atEnd() && tokens_[next_].quoted; }

  // A bare word; `what` names it in the message when it is missing.
  std::string word(std::string_view what) {
    if (atEnd()) {
      fail(fmt::format("'{}' is missing {}", showWritten(written()), what));
    }
    const Token& token = tokens_[next_];
    if (token.quoted) {
      fail(fmt::format("expected {} after '{}', found the text \"{}\"", what, showWritten(written()),
                       showWritten(token.text)));
    }
    ++next_;
    return token.text;
  }

  std::string text(TextUse use, std::string_view what) {
    if (atEnd()) {
      fail(fmt::format("'{}' is missing {} in double quotes", showWritten(written()), what));
    }
    const Token& token = tokens_[next_];
    if (!token.quoted) {
      fail(fmt::format("expected {} in double quotes after '{}', found '{}'", what, showWritten(written()),
                       showWritten(token.text)));
    }
    ++next_;
    try {
      return decodeText(token.text, use);
    } catch (const TextError& error) {
      fail(error.what());
    }
  }

  // A file name, quoted or not.
  std::string path(std::string_view what) {
    if (nextIsText()) {
      return text(TextUse::Bytes, what);
    }
    return word(what);
  }

  Wire pin(PinsAllowed allowed) {
    const std::string name = word("a pin name");
    const std::optional<Wire> pin = pinNamed(name);
    if (!pin) {
      fail(fmt::format("unknown pin '{}': use {}", showWritten(name), pinChoices(allowed)));
    }
    if (!allows(allowed, board::roleOf(*pin))) {
      fail(fmt::format("pin '{}' cannot be used here: use {}", showWritten(name), pinChoices(allowed)));
    }
    return *pin;
  }

  bool level() {
    const std::string text = word("a level (0 or 1)");
    if (text != "0" && text != "1") {
      fail(fmt::format("bad level '{}': use 0 or 1", showWritten(text)));
    }
    return text == "1";
  }

  bool onOff() {
    const std::string text = word("on or off");
    if (text != "on" && text != "off") {
      fail(fmt::format("bad value '{}': use on or off", showWritten(text)));
    }
    return text == "on";
  }

  Nanoseconds duration() {
    const std::string text = word("a duration");
    auto parsed = parseDuration(text);
    if (auto* message = std::get_if<std::string>(&parsed)) {
      fail(*message);
    }
    return std::get<Nanoseconds>(parsed);
  }

  // `timeout D` at the end of a waiting step, if written.
  std::optional<Nanoseconds> timeoutIfGiven() {
    if (atEnd()) {
      return std::nullopt;
    }
    const std::string keyword = word("'timeout'");
    if (keyword != "timeout") {
      fail(fmt::format("unexpected '{}' after the step: only 'timeout DURATION' may follow", showWritten(keyword)));
    }
    return duration();
  }

  // The same, the default timeout when none is written.
  Nanoseconds optionalTimeout() { return timeoutIfGiven().value_or(kDefaultTimeout); }

  double real(std::string_view what) {
    const std::string text = word(what);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
      fail(fmt::format("bad {} '{}': write a decimal number such as 21.5", what, showWritten(text)));
    }
    return value;
  }

  int integer(std::string_view what, int low, int high) {
    const std::string text = word(what);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
      fail(fmt::format("bad {} '{}': write a whole number from {} to {}", what, showWritten(text), low, high));
    }
    return value;
  }

  int lcdRow() { return integer("LCD row", 0, 1); }

  std::string lcdText() {
    std::string codes = text(TextUse::LcdCodes, "the LCD text");
    constexpr int kLcdColumns = board::Hd44780::kVisibleColumns;
    if (codes.size() > kLcdColumns) {
      fail(fmt::format("LCD text {} is {} characters long; a row shows {}",
                       quoteLcdCodes({reinterpret_cast<const std::uint8_t*>(codes.data()), codes.size()}), codes.size(),
                       kLcdColumns));
    }
    return codes;
  }

  void done() const {
    if (!atEnd()) {
      const Token& token = tokens_[next_];
      const std::string shown = showWritten(token.text);
      fail(fmt::format("unexpected {} after the step",
                       token.quoted ? fmt::format("text \"{}\"", shown) : fmt::format("'{}'", shown)));
    }
  }

  const StepOrigin& origin() const { return origin_; }

  // The tokens read so far, as the user wrote them.
  std::string written() const {
    std::string out;
    for (std::size_t i = 0; i < next_; ++i) {
      out += i == 0 ? "" : " ";
      out += tokens_[i].quoted ? fmt::format("\"{}\"", tokens_[i].text) : tokens_[i].text;
    }
    return out;
  }

 private:
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  StepOrigin origin_;
};

}  // namespace tarvik::runner
