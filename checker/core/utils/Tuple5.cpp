// Tuple5 records and their key functions for association tables.
#include "checker/core/utils/Tuple5.h"

#include <cassert>
#include <cstdint>

#include "checker/core/utils/Pair.h"

// Builds, fills, compares and hashes records of five opaque pointers. The members are compared and
// hashed by address, never followed, and destroying a record leaves what they point to alone.
// Since both key functions read the members, a record used as a table key must keep them unchanged
// while it is stored.
Tuple5 *Tuple5_create(void *first, void *second, void *third, void *fourth, void *fifth) {
  Tuple5 *self = new Tuple5;
  Tuple5_init(self, first, second, third, fourth, fifth);
  return self;
}

void Tuple5_init(Tuple5 *self, void *first, void *second, void *third, void *fourth, void *fifth) {
  assert(self != nullptr && "Tuple5_init: null tuple");
  *self = Tuple5{};
  // Only the members are set here; the frozen mark was cleared by the reset above, which
  // Tuple5_set_values alone does not do.
  Tuple5_set_values(self, first, second, third, fourth, fifth);
}

void Tuple5_set_values(Tuple5 *self, void *first, void *second, void *third, void *fourth,
                       void *fifth) {
  self->first = first;
  self->second = second;
  self->third = third;
  self->fourth = fourth;
  self->fifth = fifth;
}

void Tuple5_destroy(Tuple5 *self) { delete self; }
void *Tuple5_get_first(const Tuple5 *self) { return self->first; }
void *Tuple5_get_fifth(const Tuple5 *self) { return self->fifth; }
void Tuple5_set_first(Tuple5 *self, void *value) { self->first = value; }
void Tuple5_set_fourth(Tuple5 *self, void *value) { self->fourth = value; }
void Tuple5_set_fifth(Tuple5 *self, void *value) { self->fifth = value; }
void Tuple5_freeze(Tuple5 *self) { self->frozen = true; }
bool Tuple5_is_frozen(const Tuple5 *self) { return self->frozen; }

int Tuple5_compare(const void *a, const void *b) {
  const auto *p = static_cast<const Tuple5 *>(a);
  const auto *q = static_cast<const Tuple5 *>(b);
  if (p == q)
    return 0;
  void *const left[] = {p->first, p->second, p->third, p->fourth, p->fifth};
  void *const right[] = {q->first, q->second, q->third, q->fourth, q->fifth};
  // The first unequal pair decides, so earlier members outweigh later ones.
  for (int i = 0; i < 5; ++i) {
    if (left[i] != right[i])
      return Utils_member_difference(left[i], right[i]);
  }
  return 0;
}

int Tuple5_hash(const void *key, int bins) {
  const auto *t = static_cast<const Tuple5 *>(key);
  assert(bins > 0 && "Tuple5_hash: no bins");
  // Keeps the low 32 bits of an address. Members differing only above them hash alike, and
  // Tuple5_compare tells them apart.
  auto bits = [](const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
  const uint32_t h = bits(t->first) + 2u * bits(t->second) + 4u * bits(t->third) +
                     8u * bits(t->fourth) + 16u * bits(t->fifth) + 31u;
  // Unsigned sums wrap harmlessly and keep the result in 0 to bins - 1. Members 1, 2, 3, 4, 5 give
  // 1 + 4 + 12 + 32 + 80 + 31 = 160, so bin 6 of 11.
  return static_cast<int>(h % static_cast<uint32_t>(bins));
}
