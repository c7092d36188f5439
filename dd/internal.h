// Private helpers shared by the operation files of the package: the
// computed-table tags of the built-in operations and the cofactor helpers.
#pragma once

#include <span>
#include <vector>

#include "dd/dd.h"

namespace dd::detail {

// Tags of the built-in operations in the computed table.  They are small
// integers, so they never collide with the address of a leaf operator.
enum Tag : uintptr_t {
  kAnd = 2, kXor, kIte, kExist, kAndAbs, kCompose, kConstrain, kRestrict,
  kEssentials, kLeq, kAddIte, kBddToAdd, kBddTo01, kAddToBdd, kAddIfThen,
  kAddAnd, kAddOr, kAddXor, kAddRestrict, kMakePrime, kSwapVars,
};

inline uint64_t mix(uint64_t x) {
  x ^= x >> 31;
  x *= 0x7fb5d329728ea185ull;
  x ^= x >> 27;
  return x;
}

}  // namespace dd::detail

namespace dd {
// The bucket of a node with these children (here, so that the swaps of a
// reordering, which look up two nodes per node they move, inline it).
inline size_t Manager::bucket_of(const SubTable& t, Ref tt, Ref e) const {
  uint64_t x = reinterpret_cast<uintptr_t>(tt) * 0x9E3779B97F4A7C15ull +
               reinterpret_cast<uintptr_t>(e) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(detail::mix(x) >> t.shift);
}
}  // namespace dd

namespace dd::detail {

// A reordering that leaves more than this share of the live nodes gained
// little: the next one waits longer, and an operation stopped to reorder
// is allowed more before it is stopped again.
inline constexpr double kLittleGain = 0.9;
// Fewest live nodes per variable before an automatic reordering: sifting
// moves every variable through every level, so on a small store over a
// hundred variables or more a reordering costs far more than the nodes it
// can save.
inline constexpr size_t kReorderMinNodesPerVar = 40;

// The two cofactors of f with respect to the variable at level top: the
// children (complemented when f is) when f's top variable sits there, f
// itself otherwise.
inline void cofactors(const Manager& m, Ref f, int top, Ref& t, Ref& e) {
  Node* n = regular(f);
  if (m.level(f) != top) {
    t = e = f;
    return;
  }
  bool c = is_complement(f);
  t = complement_if(n->then_, c);
  e = complement_if(n->else_, c);
}

inline int min3(int a, int b, int c) {
  int m = a < b ? a : b;
  return m < c ? m : c;
}

// Visits every node below the roots once (regular nodes, leaves included),
// marking them through the low bit of their chain pointer, then clears the
// marks.  The visitor must not create or free nodes.
template <class Fn>
void visit_nodes(std::span<const Ref> roots, Fn fn) {
  auto marked = [](Node* n) { return (reinterpret_cast<uintptr_t>(n->next) & 1u) != 0; };
  auto flip = [](Node* n) { n->next = reinterpret_cast<Node*>(reinterpret_cast<uintptr_t>(n->next) ^ 1u); };
  std::vector<Node*> stack, seen;
  for (Ref r : roots)
    if (r) stack.push_back(regular(r));
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (marked(n)) continue;
    flip(n);
    seen.push_back(n);
    fn(n);
    if (n->index == kLeafIndex) continue;
    stack.push_back(regular(n->then_));
    stack.push_back(regular(n->else_));
  }
  for (Node* n : seen) flip(n);
}

// For tests: the adjacent swaps of a reordering at the given upper levels,
// in order, from a collected store but without the collection that ends a
// reordering, so that the store is seen as the later swaps of a reordering
// see it.  False (and nothing done) when a level has no level below it.
bool swap_levels_uncollected(Manager& m, std::span<const int> uppers);

}  // namespace dd::detail
