// Pair and Triple records with the comparison and hash functions that make
// them composite keys of association tables.
#include "checker/core/utils/Pair.h"

#include <cassert>
#include <climits>
#include <cstdint>

// The subtraction is done in 128 bits because the difference of two 64-bit values may not fit in
// 64. For a = 3 and b = 10 the result is 7, a positive value, so larger members sort first.
int Utils_member_difference(const void *a, const void *b) {
  const __int128 diff = static_cast<__int128>(reinterpret_cast<intptr_t>(b)) -
                        static_cast<__int128>(reinterpret_cast<intptr_t>(a));
  if (diff >= INT_MIN && diff <= INT_MAX)
    return static_cast<int>(diff);
  // The callers here pass members that differ, and a zero difference has already returned above,
  // so the sign is never lost.
  return diff > 0 ? 1 : -1;
}

namespace {
// Keeps the low 32 bits of the member, so values that differ only above them add the same amount
// to a hash.
uint32_t member_bits(const void *p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
} // namespace

Pair *Pair_create(void *first, void *second) {
  Pair *self = new Pair;
  Pair_init(self, first, second);
  return self;
}

// Overwrites the whole record without reading it, so the memory may be uninitialised. A reused
// pair loses its frozen mark.
void Pair_init(Pair *self, void *first, void *second) {
  assert(self != nullptr && "Pair_init: null pair");
  self->first = first;
  self->second = second;
  self->frozen = false;
}

void Pair_destroy(Pair *self) { delete self; }
void *Pair_get_first(const Pair *self) { return self->first; }
void *Pair_get_second(const Pair *self) { return self->second; }
void Pair_set_first(Pair *self, void *first) { self->first = first; }
void Pair_set_second(Pair *self, void *second) { self->second = second; }

// Unlike Pair_init, leaves the frozen mark as it is.
void Pair_set_values(Pair *self, void *first, void *second) {
  self->first = first;
  self->second = second;
}

void Pair_freeze(Pair *self) { self->frozen = true; }
bool Pair_is_frozen(const Pair *self) { return self->frozen; }

// The second members count only when the first ones are equal: (1, 5) against (1, 9) gives 9 - 5 =
// 4. The frozen mark takes no part here or in Pair_hash, so freezing a pair does not change it as
// a key.
int Pair_compare(const void *a, const void *b) {
  const auto *p = static_cast<const Pair *>(a);
  const auto *q = static_cast<const Pair *>(b);
  if (p == q)
    return 0;
  if (p->first != q->first)
    return Utils_member_difference(p->first, q->first);
  if (p->second != q->second)
    return Utils_member_difference(p->second, q->second);
  return 0;
}

int Pair_hash(const void *key, int bins) {
  const auto *p = static_cast<const Pair *>(key);
  assert(bins > 0 && "Pair_hash: no bins");
  // The factor 2 makes the order of the members matter: with 10 bins, (3, 5) gives 3 + 10 + 31 =
  // 44 and bin 4, while (5, 3) gives 42 and bin 2. Unsigned arithmetic wraps on overflow and keeps
  // the remainder from 0 to bins - 1.
  const uint32_t h = member_bits(p->first) + 2u * member_bits(p->second) + 31u;
  return static_cast<int>(h % static_cast<uint32_t>(bins));
}

// The caller owns the record and releases it with Triple_destroy, which leaves the three members
// alone.
Triple *Triple_create(void *first, void *second, void *third) {
  Triple *self = new Triple;
  Triple_init(self, first, second, third);
  return self;
}

void Triple_init(Triple *self, void *first, void *second, void *third) {
  assert(self != nullptr && "Triple_init: null triple");
  self->first = first;
  self->second = second;
  self->third = third;
  self->frozen = false;
}

void Triple_destroy(Triple *self) { delete self; }
void *Triple_get_first(const Triple *self) { return self->first; }
void *Triple_get_second(const Triple *self) { return self->second; }
void *Triple_get_third(const Triple *self) { return self->third; }
void Triple_set_first(Triple *self, void *first) { self->first = first; }
void Triple_set_second(Triple *self, void *second) { self->second = second; }
void Triple_set_third(Triple *self, void *third) { self->third = third; }

void Triple_set_values(Triple *self, void *first, void *second, void *third) {
  self->first = first;
  self->second = second;
  self->third = third;
}

void Triple_freeze(Triple *self) { self->frozen = true; }
bool Triple_is_frozen(const Triple *self) { return self->frozen; }

// Goes on to the next member only while the earlier ones are equal, so the first difference
// decides: (1, 2, 3) against (1, 4, 0) gives 4 - 2 = 2, and the third members are not looked at.
int Triple_compare(const void *a, const void *b) {
  const auto *p = static_cast<const Triple *>(a);
  const auto *q = static_cast<const Triple *>(b);
  if (p == q)
    return 0;
  if (p->first != q->first)
    return Utils_member_difference(p->first, q->first);
  if (p->second != q->second)
    return Utils_member_difference(p->second, q->second);
  if (p->third != q->third)
    return Utils_member_difference(p->third, q->third);
  return 0;
}

int Triple_hash(const void *key, int bins) {
  const auto *p = static_cast<const Triple *>(key);
  assert(bins > 0 && "Triple_hash: no bins");
  // Equal triples get the same bin, as the sum reads just the members Triple_compare looks at. For
  // (1, 2, 3) it is 1 + 4 + 12 + 31 = 48, which is bin 8 of 10.
  const uint32_t h =
      member_bits(p->first) + 2u * member_bits(p->second) + 4u * member_bits(p->third) + 31u;
  return static_cast<int>(h % static_cast<uint32_t>(bins));
}
