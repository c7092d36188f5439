#pragma once
// Pair and Triple: records of two and three pointer-sized members. They carry
// several values through one pointer and serve as composite keys of
// association tables: give Pair_compare / Pair_hash (or the Triple ones) to
// new_assoc_with_params, and pairs with equal members are the same key.
// The frozen flag is a mark for the owner; the setters do not consult it.

struct Pair {
  void *first;
  void *second;
  bool frozen;
};
typedef Pair *Pair_ptr;

Pair *Pair_create(void *first, void *second);
// Initialises a pair in caller-provided memory.
void Pair_init(Pair *self, void *first, void *second);
void Pair_destroy(Pair *self); // null is ignored; members untouched
void *Pair_get_first(const Pair *self);
void *Pair_get_second(const Pair *self);
void Pair_set_first(Pair *self, void *first);
void Pair_set_second(Pair *self, void *second);
void Pair_set_values(Pair *self, void *first, void *second);
void Pair_freeze(Pair *self);
bool Pair_is_frozen(const Pair *self);
// 0 when both are the same record or all members are equal; otherwise, at the
// first member that differs, the second pair's member minus the first's (as
// signed integers; the sign alone when the difference does not fit an int).
int Pair_compare(const void *a, const void *b);
// (first + 2 x second + 31) modulo bins, in unsigned 32-bit arithmetic.
int Pair_hash(const void *key, int bins);

struct Triple {
  void *first;
  void *second;
  void *third;
  bool frozen;
};
typedef Triple *Triple_ptr;

Triple *Triple_create(void *first, void *second, void *third);
void Triple_init(Triple *self, void *first, void *second, void *third);
void Triple_destroy(Triple *self);
void *Triple_get_first(const Triple *self);
void *Triple_get_second(const Triple *self);
void *Triple_get_third(const Triple *self);
void Triple_set_first(Triple *self, void *first);
void Triple_set_second(Triple *self, void *second);
void Triple_set_third(Triple *self, void *third);
void Triple_set_values(Triple *self, void *first, void *second, void *third);
void Triple_freeze(Triple *self);
bool Triple_is_frozen(const Triple *self);
int Triple_compare(const void *a, const void *b);
// (first + 2 x second + 4 x third + 31) modulo bins, unsigned.
int Triple_hash(const void *key, int bins);

// Shared by the tuple comparisons: b - a of two members as signed integers,
// clamped to its sign when it does not fit an int.
int Utils_member_difference(const void *a, const void *b);
