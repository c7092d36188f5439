// Variable domains of range reduction: a sorted set of disjoint,
// non-adjacent intervals of integer or word constants (one kind and width
// per domain), a set of further constant values (symbolic constants, TRUE,
// FALSE) called literals, and an undefined mark that stands for every value
// of the variable's type. Intervals are kept merged, so the interval count is
// minimal; bounds are hash-consed constant nodes.
//
// Walk: for (const RRInterval& i : VarDomain_intervals(d)) ...; then the
// literals. A literal v counts as the interval [v, v].
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

struct RRInterval {
  Node* low;
  Node* high;
};

// The order of two bounds of one kind: unsigned order for unsigned words,
// signed for signed words, integer order for numbers.
int RRInterval_compare(Node* a, Node* b);
bool RRInterval_is_singleton(const RRInterval& i);
// Number of values as a constant node of the bounds' kind (words: one or two
// bits wider when needed).
Node* RRInterval_compute_width(PellumEnv* env, const RRInterval& i);
// Whether a constant node is a bound kind (number or word constant).
bool RRInterval_is_bound(Node* n);

class VarDomain {
 public:
  explicit VarDomain(PellumEnv* env) : env_(env) {}
  PellumEnv* env() const { return env_; }

  bool undef = false;
  // Lower-bound value key -> interval (keys of one kind per domain).
  std::map<__int128, RRInterval> intervals;
  std::vector<Node*> literals;

 private:
  PellumEnv* env_;
};

VarDomain* VarDomain_create(PellumEnv* env);
void VarDomain_destroy(VarDomain* self);
VarDomain* VarDomain_copy(const VarDomain* self);
bool VarDomain_is_undef(const VarDomain* self);
bool VarDomain_set_undef(VarDomain* self);
bool VarDomain_add_interval(VarDomain* self, Node* low, Node* high);
// A range node a..b adds [a, b]; any other constant v adds [v, v].
bool VarDomain_add_expr(VarDomain* self, Node* expr);
bool VarDomain_union(VarDomain* self, const VarDomain* other);
void VarDomain_intersection(VarDomain* self, const VarDomain* other);
bool VarDomain_contains(const VarDomain* self, const VarDomain* other);
bool VarDomain_is_empty(const VarDomain* self);
bool VarDomain_is_singleton(const VarDomain* self);
// Bits needed to number the values: -1 undefined, 0 empty, else at least 1.
int VarDomain_get_width(VarDomain* self);
// Number of values (intervals and literals); UINT64_MAX when too many.
uint64_t VarDomain_count(const VarDomain* self);
void VarDomain_print(VarDomain* self, std::FILE* out);
// The intervals in ascending order, then the literals as [v, v].
std::vector<RRInterval> VarDomain_elements(const VarDomain* self);
// Every value in ascending order (intervals first, then literals); the
// caller bounds the count first.
std::vector<Node*> VarDomain_values(const VarDomain* self);

// Helpers over bound constants.
bool rr_value_of(Node* n, __int128* v);  // false for a non-bound node
// The constant of the kind and width of `like` holding v (words: modulo
// 2^width, as the word's kind), or null when v does not fit a number.
Node* rr_make_like(PellumEnv* env, Node* like, __int128 v);
__int128 rr_count(const RRInterval& i);
