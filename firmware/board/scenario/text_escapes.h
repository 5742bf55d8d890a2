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

// How many bytes of what someone wrote a message repeats before cutting it short.
inline constexpr std::size_t kShownLength = 200;

// What someone wrote (a scenario's words, a file name, an option's value), made safe for a
// terminal: printable text stays as it is, and control bytes, terminal and text-direction
// controls and malformed UTF-8 take the escapes of scenario texts (\x1B), so that a message can
// neither drive the terminal nor hide what was there.
std::string printableText(std::string_view written);
// The same, cut after kShownLength bytes with a note of the whole length, for a piece of a
// message that a hostile file could make as long as it likes.
std::string showWritten(std::string_view written);

// Shows bytes in double quotes with the same escapes, so that a message can be pasted back.
std::string quoteBytes(std::string_view bytes);
// Shows LCD character codes in double quotes, with 0xDF as "°".
std::string quoteLcdCodes(std::span<const std::uint8_t> codes);

}  // namespace tarvik::runner
