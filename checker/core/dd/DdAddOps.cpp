// ADD operations of the DD manager: leaves, apply with a leaf operator and
// the abstraction with one, if-then-else and if-then, the boolean
// operations on 0-1 ADDs (which let FAILURE leaves through), conversions
// between BDDs and ADDs, and the leaf walks.
//
// The package memoises an apply under the address of its leaf operator, so
// every leaf operator of the checker must reach the package as a function
// of its own. Leaf operators take (node, node, environment); the package's
// take (value, value, data). Each checker operator is therefore bound on
// first use to one slot of a fixed table of adapter functions, one distinct
// function per slot, whose address becomes the operator's cache tag.
#include <array>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/DdInt.h"
#include "checker/core/utils/ErrorMgr.h"

using namespace ddint;

namespace {

constexpr size_t kAdapterSlots = 128;

// The checker operator bound to each slot (slots are taken in order and
// never given back: the operators are functions of the program).
std::array<AddLeafOp, kAdapterSlots> g_bound_ops{};
size_t g_bound_count = 0;

template <size_t Slot>
dd::Value adapter(dd::Value a, dd::Value b, void* env) {
  return g_bound_ops[Slot](static_cast<Node*>(a), static_cast<Node*>(b),
                           static_cast<PellumEnv*>(env));
}

template <size_t... Slots>
constexpr std::array<dd::LeafOp, sizeof...(Slots)> make_adapters(std::index_sequence<Slots...>) {
  return {&adapter<Slots>...};
}

const std::array<dd::LeafOp, kAdapterSlots> kAdapters =
    make_adapters(std::make_index_sequence<kAdapterSlots>{});

// The package operator that runs op.
dd::LeafOp package_op(DDMgr* dd, AddLeafOp op) {
  for (size_t i = 0; i < g_bound_count; ++i)
    if (g_bound_ops[i] == op) return kAdapters[i];
  if (g_bound_count == kAdapterSlots) {
    ErrorMgr_internal_error(errmgr(dd), "add_apply: too many distinct leaf operators (%zu)",
                            kAdapterSlots);
  }
  g_bound_ops[g_bound_count] = op;
  return kAdapters[g_bound_count++];
}

}  // namespace

// ---------------------------------------------------------------------------
// Leaves, apply, abstraction

add_ptr add_leaf(DDMgr* dd, Node* node) {
  return check(dd, pkg(dd).leaf(node), "add_leaf: result = NULL");
}

add_ptr add_apply(DDMgr* dd, AddLeafOp op, add_ptr f, add_ptr g) {
  assert(op != nullptr && "add_apply: op is null");
  dd::LeafOp pop = package_op(dd, op);
  return check(dd, pkg(dd).add_apply(pop, f, g, env_of(dd)), "add_apply: result = NULL");
}

add_ptr add_monadic_apply(DDMgr* dd, AddLeafOp op, add_ptr f) {
  assert(op != nullptr && "add_monadic_apply: op is null");
  dd::LeafOp pop = package_op(dd, op);
  dd::Manager& m = pkg(dd);
  dd::Ref t = add_true(dd);
  dd::Ref r = m.add_apply(pop, f, t, env_of(dd));
  m.deref(t);
  return check(dd, r, "add_monadic_apply: result = NULL");
}

add_ptr add_abstract_with(DDMgr* dd, AddLeafOp op, add_ptr f, add_ptr cube) {
  assert(op != nullptr && "add_abstract_with: op is null");
  dd::LeafOp pop = package_op(dd, op);
  return pkg(dd).add_abstract(pop, f, cube, env_of(dd));
}

add_ptr add_ifthenelse(DDMgr* dd, add_ptr f, add_ptr g, add_ptr h) {
  return check(dd, pkg(dd).add_ite(f, g, h), "add_ifthenelse: result = NULL");
}

add_ptr add_if_then(DDMgr* dd, add_ptr f, add_ptr g) {
  return check(dd, pkg(dd).add_if_then(f, g), "add_if_then: result = NULL");
}

Node* add_first_defined_leaf(DDMgr* dd, add_ptr f) {
  return static_cast<Node*>(pkg(dd).add_first_defined_leaf(f));
}

namespace {
struct WalkData {
  DDMgr* dd;
  void (*fn)(DDMgr*, Node*);
};
void walk_visit(void* data, dd::Value v) {
  auto* w = static_cast<WalkData*>(data);
  w->fn(w->dd, static_cast<Node*>(v));
}
}  // namespace

void add_walk_leaves(DDMgr* dd, void (*fn)(DDMgr*, Node*), add_ptr f) {
  assert(fn != nullptr && "add_walk_leaves: fn is null");
  WalkData data{dd, fn};
  pkg(dd).add_walk_leaves(f, walk_visit, &data);
}

// ---------------------------------------------------------------------------
// Boolean operations on 0-1 ADDs

add_ptr add_and(DDMgr* dd, add_ptr f, add_ptr g) {
  return check(dd, pkg(dd).add_and(f, g), "add_and: result = NULL");
}
add_ptr add_or(DDMgr* dd, add_ptr f, add_ptr g) {
  return check(dd, pkg(dd).add_or(f, g), "add_or: result = NULL");
}
add_ptr add_xor(DDMgr* dd, add_ptr f, add_ptr g) {
  return check(dd, pkg(dd).add_xor(f, g), "add_xor: result = NULL");
}
add_ptr add_not(DDMgr* dd, add_ptr f) {
  return check(dd, pkg(dd).add_not(f), "add_not: result = NULL");
}

add_ptr add_and_accumulate(DDMgr* dd, add_ptr* a, add_ptr b) {
  assert(a != nullptr && "add_and_accumulate: a is null");
  dd::Ref r = check(dd, pkg(dd).add_and(*a, b), "add_and_accumulate: result = NULL");
  pkg(dd).deref(*a);
  *a = r;
  return r;
}

add_ptr add_or_accumulate(DDMgr* dd, add_ptr* a, add_ptr b) {
  assert(a != nullptr && "add_or_accumulate: a is null");
  dd::Ref r = check(dd, pkg(dd).add_or(*a, b), "add_or_accumulate: result = NULL");
  pkg(dd).deref(*a);
  *a = r;
  return r;
}

add_ptr add_iff(DDMgr* dd, add_ptr f, add_ptr g) {
  dd::Manager& m = pkg(dd);
  dd::Ref x = check(dd, m.add_xor(f, g), "add_iff: xor(a,b) = NULL");
  dd::Ref r = m.add_not(x);
  m.deref(x);
  return check(dd, r, "add_iff: result = NULL");
}

add_ptr add_implies(DDMgr* dd, add_ptr f, add_ptr g) {
  dd::Manager& m = pkg(dd);
  dd::Ref n = check(dd, m.add_not(f), "add_implies: not(a) = NULL");
  dd::Ref r = m.add_or(n, g);
  m.deref(n);
  return check(dd, r, "add_implies: result = NULL");
}

add_ptr add_xnor(DDMgr* dd, add_ptr f, add_ptr g) {
  dd::Manager& m = pkg(dd);
  dd::Ref n = check(dd, m.add_not(g), "add_xnor: not(b) = NULL");
  dd::Ref r = m.add_xor(f, n);
  m.deref(n);
  return check(dd, r, "add_xor: result = NULL");
}

// ---------------------------------------------------------------------------
// Support, cubes, renaming, simplification, conversions

add_ptr add_support(DDMgr* dd, add_ptr f) {
  dd::Manager& m = pkg(dd);
  dd::Ref s = check(dd, m.support(f), "add_support: tmp_1 = NULL");
  dd::Ref r = m.bdd_to_add(s);
  m.deref(s);
  return check(dd, r, "add_support: result = NULL");
}

add_ptr add_cube_diff(DDMgr* dd, add_ptr a, add_ptr b) {
  return check(dd, pkg(dd).add_cube_diff(a, b), "add_cube_diff: result = NULL");
}

add_ptr add_permute(DDMgr* dd, add_ptr f, int* permutation) {
  dd::Manager& m = pkg(dd);
  dd::Ref r = permutation != nullptr
                  ? m.add_permute(f, std::span<const int>(permutation, m.size()))
                  : nullptr;
  return check(dd, r, "add_permute: result = NULL");
}

add_ptr add_simplify_assuming(DDMgr* dd, add_ptr f, add_ptr c) {
  return check(dd, pkg(dd).add_restrict(f, c), "add_simplify_assuming: result = NULL");
}

add_ptr bdd_to_add(DDMgr* dd, bdd_ptr f) {
  return check(dd, pkg(dd).bdd_to_add(f), "bdd_to_add: result = NULL");
}
add_ptr bdd_to_01_add(DDMgr* dd, bdd_ptr f) {
  return check(dd, pkg(dd).bdd_to_01_add(f), "bdd_to_01_add: result = NULL");
}
bdd_ptr add_to_bdd(DDMgr* dd, add_ptr f) {
  return check(dd, pkg(dd).add_to_bdd(f), "add_to_bdd: result = NULL");
}
