// Mutations that find the faults of text and binary parsers: bit and byte changes, the bytes and
// tokens that sit on boundaries (quotes, separators, signs, numbers at and past the integer limits),
// insertions, deletions, repeats and splices between corpus entries.
#include "case_generator.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvik::fuzzing {

__extension__ typedef unsigned __int128 Product;

std::uint64_t SplitMix64::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t SplitMix64::below(std::uint64_t bound) {
  Product product = static_cast<Product>(next()) * bound;
  auto low = static_cast<std::uint64_t>(product);
  if (low < bound) {
    const std::uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      product = static_cast<Product>(next()) * bound;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

namespace {

constexpr std::array<std::uint8_t, 16> kBoundaryBytes{0x00, 0xFF, 0x7F, 0x80, '\n', '\r', '\t', '"',
                                                      '\\', ' ',  ',',  '0',  '9',  '-',  '.',  0x1B};

constexpr std::array<std::string_view, 24> kBoundaryTokens{"-1",
                                                           "0",
                                                           "1",
                                                           "-0",
                                                           "2.5",
                                                           "1e30",
                                                           "1e400",
                                                           "-1e400",
                                                           "nan",
                                                           "inf",
                                                           "-inf",
                                                           "0x10",
                                                           "255",
                                                           "256",
                                                           "65535",
                                                           "65536",
                                                           "2147483648",
                                                           "4294967296",
                                                           "9223372036854775807",
                                                           "9223372036854775808",
                                                           "18446744073709551615",
                                                           "18446744073709551616",
                                                           "99999999999999999999",
                                                           "\"\""};

std::size_t position(SplitMix64& random, std::size_t size) { return static_cast<std::size_t>(random.below(size + 1)); }

}  // namespace

CaseGenerator::CaseGenerator(std::vector<Bytes> corpus, std::size_t maxLength)
    : corpus_(std::move(corpus)), maxLength_(maxLength) {
  for (const Bytes& entry : corpus_) maxLength_ = std::max(maxLength_, entry.size());
}

Bytes CaseGenerator::generate(std::uint64_t seed, std::uint64_t caseNumber) const {
  SplitMix64 random(seed * 0xD1B54A32D192ED03ULL ^ caseNumber);
  random.next();
  Bytes bytes = corpus_.empty() ? Bytes{} : corpus_[random.below(corpus_.size())];
  const std::uint64_t mutations = 1 + random.below(8);
  for (std::uint64_t i = 0; i < mutations; ++i) mutateOnce(bytes, random);
  if (bytes.size() > maxLength_) bytes.resize(maxLength_);
  return bytes;
}

void CaseGenerator::mutateOnce(Bytes& bytes, SplitMix64& random) const {
  const auto insertAt = [&](std::size_t at, const auto& first, const auto& last) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), first, last);
  };
  switch (random.below(9)) {
    case 0:  // flip one bit
      if (!bytes.empty()) bytes[random.below(bytes.size())] ^= static_cast<std::uint8_t>(1U << random.below(8));
      break;
    case 1:  // one byte anywhere
      if (!bytes.empty()) bytes[random.below(bytes.size())] = static_cast<std::uint8_t>(random.next());
      break;
    case 2:  // one boundary byte, replacing or inserted
      if (!bytes.empty() && random.below(2) == 0) {
        bytes[random.below(bytes.size())] = kBoundaryBytes[random.below(kBoundaryBytes.size())];
      } else {
        const std::uint8_t b = kBoundaryBytes[random.below(kBoundaryBytes.size())];
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(position(random, bytes.size())), b);
      }
      break;
    case 3: {  // a few random bytes inserted
      Bytes fresh(1 + random.below(8));
      for (auto& b : fresh) b = static_cast<std::uint8_t>(random.next());
      insertAt(position(random, bytes.size()), fresh.begin(), fresh.end());
      break;
    }
    case 4:  // a run erased
      if (!bytes.empty()) {
        const std::size_t from = random.below(bytes.size());
        const std::size_t count = std::min<std::size_t>(bytes.size() - from, 1 + random.below(16));
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
      }
      break;
    case 5:  // a run repeated elsewhere
      if (!bytes.empty()) {
        const std::size_t from = random.below(bytes.size());
        const std::size_t count = std::min<std::size_t>(bytes.size() - from, 1 + random.below(64));
        const Bytes run(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                        bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
        insertAt(position(random, bytes.size()), run.begin(), run.end());
      }
      break;
    case 6:  // a run of another corpus entry spliced in
      if (!corpus_.empty()) {
        const Bytes& other = corpus_[random.below(corpus_.size())];
        if (!other.empty()) {
          const std::size_t from = random.below(other.size());
          const std::size_t count = std::min<std::size_t>(other.size() - from, 1 + random.below(64));
          insertAt(position(random, bytes.size()), other.begin() + static_cast<std::ptrdiff_t>(from),
                   other.begin() + static_cast<std::ptrdiff_t>(from + count));
        }
      }
      break;
    case 7: {  // a boundary token, over a run of digits when there is one
      const std::string_view token = kBoundaryTokens[random.below(kBoundaryTokens.size())];
      std::size_t at = position(random, bytes.size());
      std::size_t end = at;
      while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
      insertAt(at, token.begin(), token.end());
      break;
    }
    default:  // cut short
      bytes.resize(position(random, bytes.size()));
      break;
  }
  if (bytes.size() > maxLength_) bytes.resize(maxLength_);
}

}  // namespace tarvik::fuzzing
