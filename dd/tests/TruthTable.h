// Test helpers: functions over at most six variables as 64-bit truth
// tables (bit m holds the value under the assignment whose variable i is
// bit i of m), BDDs built from such tables, and the truth table of a BDD
// read back by walking its graph.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "dd/dd.h"

namespace ddtest {

constexpr int kVars = 6;
constexpr uint64_t kAll = ~uint64_t(0);

// The table of variable i.
inline uint64_t var_table(int i) {
  uint64_t t = 0;
  for (unsigned m = 0; m < 64; ++m)
    if (m >> i & 1u) t |= uint64_t(1) << m;
  return t;
}

// Value of a BDD under an assignment of variable indices (bit i of a).
inline bool eval(dd::Ref f, uint64_t a) {
  bool parity = dd::is_complement(f);
  dd::Node* n = dd::regular(f);
  while (n->index != dd::kLeafIndex) {
    dd::Ref c = (a >> n->index & 1u) ? n->then_ : n->else_;
    parity ^= dd::is_complement(c);
    n = dd::regular(c);
  }
  return !parity;
}

// Leaf value of an ADD under an assignment.
inline dd::Value eval_add(dd::Ref f, uint64_t a) {
  dd::Node* n = dd::regular(f);
  while (n->index != dd::kLeafIndex) n = dd::regular((a >> n->index & 1u) ? n->then_ : n->else_);
  return n->value;
}

inline uint64_t table(dd::Ref f) {
  uint64_t t = 0;
  for (unsigned m = 0; m < 64; ++m)
    if (eval(f, m)) t |= uint64_t(1) << m;
  return t;
}

// Shannon expansion over variables 0..5; the result is referenced.
inline dd::Ref build(dd::Manager& m, uint64_t t, int var = kVars - 1, uint64_t fixed = 0) {
  if (var < 0) {
    dd::Ref r = (t >> fixed & 1u) ? m.one() : m.logic_zero();
    m.ref(r);
    return r;
  }
  dd::Ref hi = build(m, t, var - 1, fixed | (uint64_t(1) << var));
  dd::Ref lo = build(m, t, var - 1, fixed);
  dd::Ref x = m.ithvar(var);
  dd::Ref r = m.bdd_ite(x, hi, lo);
  for (dd::Ref d : {hi, lo, x}) m.deref(d);
  return r;
}

// Cofactor tables with respect to variable i.
inline uint64_t cof(uint64_t t, int i, bool value) {
  uint64_t r = 0;
  for (unsigned m = 0; m < 64; ++m) {
    unsigned src = value ? (m | 1u << i) : (m & ~(1u << i));
    if (t >> src & 1u) r |= uint64_t(1) << m;
  }
  return r;
}

inline uint64_t exists(uint64_t t, unsigned vars_mask) {
  for (int i = 0; i < kVars; ++i)
    if (vars_mask >> i & 1u) t = cof(t, i, false) | cof(t, i, true);
  return t;
}

// A fixed mix of interesting tables: constants, literals, and random ones.
inline std::vector<uint64_t> sample_tables(unsigned count, unsigned seed) {
  std::vector<uint64_t> v = {0, kAll, var_table(0), ~var_table(3), var_table(5),
                             var_table(1) & var_table(4), var_table(2) ^ var_table(5)};
  std::mt19937_64 rng(seed);
  while (v.size() < count) {
    uint64_t a = rng(), b = rng();
    v.push_back(v.size() % 3 == 0 ? (a & b) : a);  // some sparser ones
  }
  return v;
}

}  // namespace ddtest
