// Quoted texts of the scenario language: the escapes \r \n \t \\ \" \xHH, the degree sign of
// LCD texts, and the reverse, so that messages show bytes the way a scenario would write them.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik::runner {

// Which bytes a text stands for: the bytes written, or the LCD's character codes, where a
// literal "°" is the controller's degree sign 0xDF and other non-ASCII characters are refused.
enum class TextUse : std::uint8_t { Bytes, LcdCodes };

struct TextError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decodes the characters between the quotes. Throws TextError naming the faulty escape.
std::string decodeText(std::string_view raw, TextUse use);

// Shows bytes in double quotes with the same escapes, so that a message can be pasted back.
std::string quoteBytes(std::string_view bytes);
// Shows LCD character codes in double quotes, with 0xDF as "°".
std::string quoteLcdCodes(std::span<const std::uint8_t> codes);

}  // namespace tarvik::runner
