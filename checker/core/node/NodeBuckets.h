// The node table's bucket counts and the reduction of a node's hash to its
// bucket (package-private).
//
// The table grows along a fixed list of primes. Reducing a hash modulo the
// current prime is a division in every look-up, on the way to the bucket's
// load; the reduction here gives the same remainder with two
// multiplications by a reciprocal fixed when the count is set: for a 32-bit
// divisor d and m = floor((2^64 - 1) / d) + 1, the remainder of any 32-bit h
// is the high 64 bits of (m * h mod 2^64) * d.
#pragma once

#include <cassert>
#include <cstdint>

inline constexpr unsigned kNodeBucketCounts[] = {
    49157U,    98317U,    196613U,    393241U,    786433U,    1572869U,   3145739U,    6291469U,   12582917U,
    25165843U, 50331653U, 100663319U, 201326611U, 402653189U, 805306457U, 1610612741U, 3221225081U};
inline constexpr unsigned kNodeBucketCountSteps = sizeof(kNodeBucketCounts) / sizeof(kNodeBucketCounts[0]);

class BucketIndex {
 public:
  explicit BucketIndex(std::uint32_t count) : count_(count), reciprocal_(~std::uint64_t{0} / count + 1) {
    assert(count > 1 && "BucketIndex: at least two buckets");
  }

  std::uint32_t count() const { return count_; }

  // hash % count.
  std::uint32_t of(std::uint32_t hash) const {
    const std::uint64_t fraction = reciprocal_ * hash;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(fraction) * count_) >> 64);
  }

 private:
  std::uint32_t count_;
  std::uint64_t reciprocal_;
};
