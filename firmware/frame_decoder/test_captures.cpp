// Captures for the decoder's tests, built with the firmware's own frame builder.
#include "test_captures.h"

#include <array>
#include <cstring>

#include "HexToASCII.h"
#include "trame.h"

namespace tarvik::frames::testing {

Bytes deviceFrame(unsigned batteryTenths, unsigned temperature, const std::string& identifier) {
  std::array<uint8, 50> trame{};
  uint8 identifiant[6];
  std::memcpy(identifiant, identifier.data(), sizeof identifiant);
  uint8 tensionBatt[2];
  uint8 temperatureDigits[2];
  HexToASCII(static_cast<uint16>(batteryTenths), tensionBatt);
  HexToASCII(static_cast<uint16>(temperature), temperatureDigits);
  genererTrameDeDonnees(trame.data(), identifiant, tensionBatt, temperatureDigits);
  // What the UART sends: the string up to its NUL.
  return Bytes(trame.begin(),
               trame.begin() + static_cast<std::ptrdiff_t>(std::strlen(reinterpret_cast<const char*>(trame.data()))));
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

}  // namespace tarvik::frames::testing
