// The first place where two arrays differ, for the readers that follow an
// array from one state to the next (a trace's values from one step or one
// trace to the next) and act on the few places that changed: the arrays are
// told apart four places at a time rather than with a test per place.
//
//     for (std::size_t i = next_difference(now, was, 0, n); i < n; i = next_difference(now, was, i + 1, n))
//       ... place i changed ...
#pragma once

#include <cstddef>

// The first place at or after `from` and below `count` where a and b hold
// different elements; count when there is none.
template <class T>
std::size_t next_difference(const T* a, const T* b, std::size_t from, std::size_t count) {
  std::size_t i = from;
  for (; i + 4 <= count; i += 4) {
    const bool differ = (a[i] != b[i]) | (a[i + 1] != b[i + 1]) | (a[i + 2] != b[i + 2]) | (a[i + 3] != b[i + 3]);
    if (differ) break;
  }
  while (i < count && a[i] == b[i]) ++i;
  return i;
}
