// Numbers as the driver reads and writes them. Read: decimal or exponent notation with an optional
// sign, and the words nan, inf, +inf and -inf in any case. Written: the shortest text that reads
// back as the same double, as fmt's "{}" writes it ("nan", "inf", "-inf", "-0", "1e+16").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::sim {

std::optional<double> parseNumber(std::string_view text);

void appendNumber(std::string& out, double value);
void appendWholeNumber(std::string& out, std::int64_t value);

}  // namespace tarvik::sim
