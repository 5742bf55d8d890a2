// The seeded driver's source of cases: case K of seed S is a fixed mutation of the corpus, computed
// from (S, K) alone with a generator of our own, so that a case replays on any machine and library
// version, and any one case can be rebuilt without running the ones before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::fuzzing {

using Bytes = std::vector<std::uint8_t>;

// SplitMix64: tiny, fast, and its output is fixed by its definition, unlike the standard
// library's distributions.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Uniform in [0, bound), bound > 0, by Lemire's multiply-and-reject.
  std::uint64_t below(std::uint64_t bound);

 private:
  std::uint64_t state_;
};

class CaseGenerator {
 public:
  CaseGenerator(std::vector<Bytes> corpus, std::size_t maxLength);

  Bytes generate(std::uint64_t seed, std::uint64_t caseNumber) const;

 private:
  void mutateOnce(Bytes& bytes, SplitMix64& random) const;

  std::vector<Bytes> corpus_;
  std::size_t maxLength_;
};

}  // namespace tarvik::fuzzing
