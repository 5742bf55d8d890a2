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
// The same, with a comma read as the decimal point, as spreadsheets write decimals where the comma
// is the decimal mark ("598,8"); a point is read too, but not both in one number, since one of
// them would then be a thousands separator, which is not read.
std::optional<double> parseDecimalCommaNumber(std::string_view text);

void appendNumber(std::string& out, double value);
void appendWholeNumber(std::string& out, std::int64_t value);

}  // namespace tarvik::sim
