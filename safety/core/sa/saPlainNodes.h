// The plain diagram nodes that the cut-set computations build outside the
// decision-diagram manager (a level and two children by number), and the
// hash of their tables.
#pragma once

#include <cstdint>

namespace sa_plain {

struct DNode {
  int level;
  std::uint32_t hi, lo;
};

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ b * 0xC2B2AE3D27D4EB4FULL ^ c * 0x165667B19E3779F9ULL;
  return h ^ (h >> 31);
}

}  // namespace sa_plain
