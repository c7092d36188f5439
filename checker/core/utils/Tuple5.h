#pragma once
// Tuple5: a record of five pointer-sized members, the five-member sibling of
// Pair and Triple, used as a composite key of association tables (give
// Tuple5_compare and Tuple5_hash to new_assoc_with_params). The frozen flag
// is only a mark: the setters do not consult it.

struct Tuple5 {
  void *first;
  void *second;
  void *third;
  void *fourth;
  void *fifth;
  bool frozen;
};
typedef Tuple5 *Tuple5_ptr;

Tuple5 *Tuple5_create(void *first, void *second, void *third, void *fourth, void *fifth);
// Initialises caller-provided memory.
void Tuple5_init(Tuple5 *self, void *first, void *second, void *third, void *fourth, void *fifth);
void Tuple5_set_values(Tuple5 *self, void *first, void *second, void *third, void *fourth,
                       void *fifth);
void Tuple5_destroy(Tuple5 *self); // null is ignored
void *Tuple5_get_first(const Tuple5 *self);
void *Tuple5_get_fifth(const Tuple5 *self);
void Tuple5_set_first(Tuple5 *self, void *value);
void Tuple5_set_fourth(Tuple5 *self, void *value);
void Tuple5_set_fifth(Tuple5 *self, void *value);
void Tuple5_freeze(Tuple5 *self);
bool Tuple5_is_frozen(const Tuple5 *self);
// 0 for the same record or equal members; else, at the first member that
// differs, the second tuple's member minus the first's (signed; its sign
// alone when the difference does not fit an int).
int Tuple5_compare(const void *a, const void *b);
// (first + 2 second + 4 third + 8 fourth + 16 fifth + 31) modulo bins.
int Tuple5_hash(const void *key, int bins);
