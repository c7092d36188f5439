// Equality and set membership of two ADDs whose leaves are integers, by
// their binary digits. The plain leaf-by-leaf apply visits every pair of
// sub-diagrams of its operands: for `next(c) = c` over a range of n values,
// whose two sides depend on interleaved bits, that is n * n pairs, although
// the answer is linear. Two integers in [lo, hi] are equal exactly when
// every binary digit of their distance to lo is, so the answer is the
// conjunction over those digits of the equivalence of two boolean diagrams,
// each one walk of its operand; with the usual binary encoding of a range
// each digit is a single variable.
#include "checker/core/enc/utils/AddMembership.h"

#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/operators.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"

namespace {

// The smallest and largest integer leaves of f; false when a leaf is
// anything but an integer.
bool integer_bounds(DDMgr* dd, add_ptr f, std::unordered_map<add_ptr, bool>* seen, int64_t* lo, int64_t* hi) {
  if (auto found = seen->find(f); found != seen->end()) return found->second;
  bool ok = true;
  if (add_is_leaf(dd, f)) {
    Node* leaf = add_get_leaf(dd, f);
    ok = leaf != nullptr && node_get_type(leaf) == NUMBER;
    if (ok) {
      const int64_t v = node_get_int(leaf);
      if (v < *lo) *lo = v;
      if (v > *hi) *hi = v;
    }
  } else {
    ok = integer_bounds(dd, add_then(dd, f), seen, lo, hi) && integer_bounds(dd, add_else(dd, f), seen, lo, hi);
  }
  seen->emplace(f, ok);
  return ok;
}

// The boolean diagram of "digit `bit` of (value of f) - lo is one".
class DigitWalk {
 public:
  DigitWalk(DDMgr* dd, int64_t lo, int bit) : dd_(dd), lo_(lo), bit_(bit) {}

  bdd_ptr run(add_ptr f) {
    if (auto found = memo_.find(f); found != memo_.end()) return bdd_dup(found->second.get());
    BddHandle r;
    if (add_is_leaf(dd_, f)) {
      const auto distance = static_cast<uint64_t>(node_get_int(add_get_leaf(dd_, f)) - lo_);
      r = BddHandle(dd_, ((distance >> bit_) & 1U) != 0 ? bdd_true(dd_) : bdd_false(dd_));
    } else {
      const BddHandle high(dd_, run(add_then(dd_, f)));
      const BddHandle low(dd_, run(add_else(dd_, f)));
      const BddHandle var(dd_, bdd_new_var_with_index(dd_, add_get_index(dd_, f)));
      r = BddHandle(dd_, bdd_ite(dd_, var.get(), high.get(), low.get()));
    }
    bdd_ptr answer = bdd_dup(r.get());
    memo_.emplace(f, std::move(r));
    return answer;
  }

 private:
  DDMgr* dd_;
  int64_t lo_;
  int bit_;
  std::unordered_map<add_ptr, BddHandle> memo_;
};

}  // namespace

bool AddMembership_applies_to(AddLeafOp op) { return op == node_setin || op == node_equal; }

add_ptr AddMembership_apply(DDMgr* dd, AddLeafOp op, add_ptr f, add_ptr g) {
  assert(AddMembership_applies_to(op) && "AddMembership_apply: not an equality or membership");
  int64_t lo = INT64_MAX;
  int64_t hi = INT64_MIN;
  std::unordered_map<add_ptr, bool> seen;
  // Other leaves (booleans, words, symbols, sets, failures) keep the plain
  // apply; so do two constants, which it answers at once.
  if ((add_is_leaf(dd, f) && add_is_leaf(dd, g)) || !integer_bounds(dd, f, &seen, &lo, &hi) ||
      !integer_bounds(dd, g, &seen, &lo, &hi)) {
    return add_apply(dd, op, f, g);
  }
  const auto span = static_cast<uint64_t>(hi - lo);
  int digits = 0;
  while (digits < 64 && (span >> digits) != 0) ++digits;
  BddHandle equal(dd, bdd_true(dd));
  for (int bit = 0; bit < digits; ++bit) {
    const BddHandle df(dd, DigitWalk(dd, lo, bit).run(f));
    const BddHandle dg(dd, DigitWalk(dd, lo, bit).run(g));
    const BddHandle same(dd, bdd_iff(dd, df.get(), dg.get()));
    bdd_ptr acc = equal.release();
    bdd_and_accumulate(dd, &acc, same.get());
    equal.reset(acc);
  }
  return bdd_to_add(dd, equal.get());
}
