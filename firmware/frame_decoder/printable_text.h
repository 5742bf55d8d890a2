// Bytes from the serial link shown on one line of text for people.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::frames {

// Printable ASCII as it stands; every other byte, and the quote and backslash, as \xHH.
std::string printable(std::string_view bytes);

}  // namespace tarvik::frames
