// What the random-script generators of the drivers share: a seeded source
// of numbers below a bound, of chances in percent and of picks from a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

struct Rng {
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  int below(int n) { return static_cast<int>(g() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
  }
};
