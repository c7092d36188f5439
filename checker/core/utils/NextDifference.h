// The first place where two arrays differ, for the readers that follow an
// array from one state to the next (a trace's values from one step or one
// trace to the next) and act on the few places that changed: the arrays are
// told apart a block of bytes at a time rather than with a test per place.
//
//     for (std::size_t i = next_difference(now, was, 0, n); i < n; i = next_difference(now, was, i + 1, n))
//       ... place i changed ...
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

// The first place at or after `from` and below `count` where a and b hold
// different elements; count when there is none.
template <class T>
std::size_t next_difference(const T* a, const T* b, std::size_t from, std::size_t count) {
  std::size_t i = from;
  if constexpr (std::has_unique_object_representations_v<T>) {
    // Equal elements are equal bytes. A difference is looked for in short
    // blocks near the start (changes often come close together), then in
    // long ones, whose comparison the C library makes wide, and in short
    // ones again inside the long block that differs.
    constexpr std::size_t kShort = 32 / sizeof(T) > 0 ? 32 / sizeof(T) : 1;
    constexpr std::size_t kLong = 8 * kShort;
    auto differ = [&](std::size_t at, std::size_t n) { return std::memcmp(a + at, b + at, n * sizeof(T)) != 0; };
    bool near = false;
    for (int k = 0; k < 2 && i + kShort <= count && !near; ++k) {
      near = differ(i, kShort);
      if (!near) i += kShort;
    }
    if (!near) {
      while (i + kLong <= count && !differ(i, kLong)) i += kLong;
      while (i + kShort <= count && !differ(i, kShort)) i += kShort;
    }
  } else {
    for (; i + 4 <= count; i += 4) {
      const bool differ = (a[i] != b[i]) | (a[i + 1] != b[i + 1]) | (a[i + 2] != b[i + 2]) | (a[i + 3] != b[i + 3]);
      if (differ) break;
    }
  }
  while (i < count && a[i] == b[i]) ++i;
  return i;
}
