// next_difference against a scan place by place: arrays of pointers, bytes
// and a type compared by value rather than by bytes, of lengths around the
// block sizes, with differences drawn sparse and dense (alone, in runs,
// at either end), walked from every start the readers use.
#include "checker/core/utils/NextDifference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Equal by value although their bytes may differ (-0.0 and 0.0).
struct ByValue {
  double x;
  bool operator==(const ByValue& o) const { return x == o.x; }
};

template <class T>
std::vector<std::size_t> scanned(const std::vector<T>& a, const std::vector<T>& b, std::size_t from) {
  std::vector<std::size_t> places;
  for (std::size_t i = from; i < a.size(); ++i)
    if (!(a[i] == b[i])) places.push_back(i);
  return places;
}

template <class T>
std::vector<std::size_t> walked(const std::vector<T>& a, const std::vector<T>& b, std::size_t from) {
  std::vector<std::size_t> places;
  const std::size_t n = a.size();
  for (std::size_t i = next_difference(a.data(), b.data(), from, n); i < n;
       i = next_difference(a.data(), b.data(), i + 1, n))
    places.push_back(i);
  return places;
}

// Draws pairs of arrays of type T made from two values, `same` and
// `other`, and checks every walk against the scan.
template <class T>
void check_drawn(T same, T other, unsigned seed) {
  std::mt19937 rng(seed);
  const std::size_t lengths[] = {0, 1, 3, 4, 5, 31, 32, 33, 63, 64, 65, 255, 256, 257, 1000, 2500};
  for (const std::size_t n : lengths) {
    for (int draw = 0; draw < 12; ++draw) {
      std::vector<T> a(n, same);
      std::vector<T> b(n, same);
      if (n > 0) {
        switch (draw % 4) {
          case 0: break;  // no difference
          case 1:         // a few alone
            for (int d = 0; d < 3; ++d) b[rng() % n] = other;
            break;
          case 2: {  // a run
            const std::size_t at = rng() % n;
            for (std::size_t i = at; i < n && i < at + 1 + rng() % 40; ++i) a[i] = other;
            break;
          }
          default:  // dense, and both ends
            for (std::size_t i = 0; i < n; ++i)
              if (rng() % 5 == 0) b[i] = other;
            a.front() = other;
            b.back() = other;
            if (n == 1) b.back() = same;
            break;
        }
      }
      for (const std::size_t from : {std::size_t{0}, std::size_t{1}, n / 2, n > 0 ? n - 1 : 0, n}) {
        if (from > n) continue;
        ASSERT_EQ(walked(a, b, from), scanned(a, b, from)) << "length " << n << " draw " << draw << " from " << from;
      }
    }
  }
}

TEST(NextDifference, WalksFindEveryPlaceThatDiffersAndNoOther) {
  int x = 0, y = 0;
  check_drawn<const int*>(&x, &y, 1);
  check_drawn<signed char>(0, 1, 2);
  check_drawn<std::uint16_t>(7, 9, 3);
  // Compared by value: bytes that differ on equal values are no difference.
  check_drawn<ByValue>(ByValue{0.0}, ByValue{1.0}, 4);
  std::vector<ByValue> a(100, ByValue{0.0});
  std::vector<ByValue> b(100, ByValue{-0.0});
  b[70] = ByValue{2.0};
  EXPECT_EQ(walked(a, b, 0), std::vector<std::size_t>{70});
}

}  // namespace
