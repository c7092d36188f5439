// One step of the 64-bit split-mix generator the random test campaigns and
// benchmark drivers draw from: the state advances by a fixed odd constant
// and the result is that state mixed by two multiply-xorshift rounds, so
// that a fixed seed gives the same draws on every machine.
#pragma once

#include <cstdint>

namespace test_support {

inline std::uint64_t splitmix_next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace test_support
