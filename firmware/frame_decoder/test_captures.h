// Captures for the decoder's tests, built with the firmware's own frame builder so that the
// tests follow the format the device really sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::frames::testing {

using Bytes = std::vector<std::uint8_t>;

// The 48 bytes the device sends for these values.
Bytes deviceFrame(unsigned batteryTenths, unsigned temperature, const std::string& identifier = "001234");

Bytes bytesOf(const std::string& text);
Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace tarvik::frames::testing
