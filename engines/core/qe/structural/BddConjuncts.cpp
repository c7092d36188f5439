// Lists of BDD conjuncts and their stack.
#include "engines/core/qe/structural/BddConjuncts.h"

#include <unistd.h>
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"

namespace {

// The level and index that the constants stand at.
int constant_level(DDMgr* dd) { return bdd_get_top_level(dd, BddHandle::one(dd).get()); }

int constant_index(DDMgr* dd) { return bdd_get_index(dd, BddHandle::one(dd).get()); }

// _exit ends the process without destructors or atexit handlers, so both streams are flushed by
// hand around the message. The casts to int let a position below zero show as such: a pop at level
// 0 passes -1 and prints index -1.
[[noreturn]] void bad_index(unsigned index, unsigned count) {
  std::fflush(stdout);
  std::fprintf(stderr, "array_t: fetch index %d not in [0,%d]\n", static_cast<int>(index), static_cast<int>(count) - 1);
  std::fflush(stderr);
  _exit(4);
}

bool is_constant(DDMgr* dd, bdd_ptr b) { return bdd_is_true(dd, b) || bdd_is_false(dd, b); }

// The cofactor of a conjunct for its top variable.
BddHandle cofactor(DDMgr* dd, bdd_ptr k, bool positive) {
  bdd_ptr child = positive ? bdd_then(dd, k) : bdd_else(dd, k);
  // The children are stored for the uncomplemented node, so a complemented edge needs its child
  // negated. Both branches yield a fresh reference, which the handle then owns.
  return BddHandle(dd, bdd_is_complement(dd, k) ? bdd_not(dd, child) : bdd_dup(dd, child));
}

// 0: forces its top variable to 0; 1: to 1; -1: neither.
int forced_value(DDMgr* dd, bdd_ptr k) {
  if (is_constant(dd, k)) return -1;
  // For x & y the else cofactor is FALSE and the then cofactor is y, so the result is 1; for !x it
  // is 0; for x | y neither cofactor is FALSE and the result is -1.
  const bool t_false = cofactor(dd, k, true).is_false();
  const bool e_false = cofactor(dd, k, false).is_false();
  if (t_false && !e_false) return 0;
  if (e_false && !t_false) return 1;
  return -1;
}

// The polarity rule over the conjuncts topped at the level.
int polarity_at(const BddConjuncts* l, int level) {
  // Starts at 3, moves to 2 or 1 with the first forcing conjunct and returns 0 as soon as another
  // forces the opposite value. Each conjunct is judged alone: x | y and x | !y together force x,
  // yet the answer stays 3.
  int result = 3;
  for (unsigned i = 0; i < l->count; ++i) {
    bdd_ptr k = l->items[i].get();
    if (is_constant(l->dd, k) || bdd_get_top_level(l->dd, k) != level) continue;
    const int forced = forced_value(l->dd, k);
    if (forced == 0) {
      if (result == 0 || result == 1) return 0;
      result = 2;
    } else if (forced == 1) {
      if (result == 0 || result == 2) return 0;
      result = 1;
    }
  }
  return result;
}

void make_single(BddConjuncts* out, bdd_ptr b) {
  out->count = 0;
  out->top_level = constant_level(out->dd);
  out->min_index = constant_index(out->dd);
  BddConjuncts_add(out, b);
}

void cofactor_list(const BddConjuncts* l, BddConjuncts* out, int level, bool positive) {
  // Conjuncts topped below the level are copied as they are: they must not
  // depend on its variable, which holds when no conjunct is topped above it.
  assert(level <= l->top_level && "BddConjuncts cofactor: by a variable at or above every conjunct's top");
  assert(out->count == 0 && "BddConjuncts cofactor: into an empty list");
  DDMgr* dd = l->dd;
  for (unsigned i = 0; i < l->count; ++i) {
    bdd_ptr k = l->items[i].get();
    if (!is_constant(dd, k) && bdd_get_top_level(dd, k) == level) {
      BddHandle c = cofactor(dd, k, positive);
      if (c.is_false()) {
        // One FALSE conjunct decides the whole list, so what was collected so far is dropped. For
        // {x & y, z}, setting x to 0 gives just {FALSE}, while setting it to 1 gives {y, z}.
        make_single(out, c.get());
        return;
      }
      if (!c.is_true()) BddConjuncts_add(out, c.get());
    } else if (!bdd_is_true(dd, k)) {
      BddConjuncts_add(out, k);
    }
  }
  // Conjuncts that are TRUE were skipped, so a fully satisfied list would end up empty here; it
  // gets one explicit TRUE instead, and out holds at least one conjunct on return.
  if (out->count == 0) make_single(out, BddHandle::one(dd).get());
}

bdd_ptr conjoin(const BddConjuncts* l, bool supports) {
  DDMgr* dd = l->dd;
  BddHandle result = BddHandle::one(dd);
  for (unsigned i = 0; i < l->count; ++i) {
    bdd_ptr k = l->items[i].get();
    if (bdd_is_true(dd, k)) continue;
    if (bdd_is_false(dd, k)) return bdd_false(dd);
    // A support is a cube of variables, so conjoining supports gives the union of the variables: x
    // | y and !y & z lead to x & y & z.
    result = result & (supports ? BddHandle(dd, bdd_support(dd, k)) : BddHandle::share(dd, k));
  }
  return result.release();
}

// Only AND nodes are opened; a negated OR, for instance, becomes one conjunct. FALSE parts are
// kept.
void split_and(BddEnc* enc, BddConjuncts* l, Node* e) {
  if (node_get_type(e) == AND) {
    split_and(enc, l, node_get_left(e));
    split_and(enc, l, node_get_right(e));
    return;
  }
  BddHandle b(l->dd, BddEnc_expr_to_bdd(enc, e, nullptr));
  if (!b.is_true()) BddConjuncts_add(l, b.get());
}

}  // namespace

BddConjuncts* BddConjuncts_create(DDMgr* dd, unsigned capacity) {
  auto* l = new BddConjuncts{dd, std::vector<BddHandle>(capacity), 0, 0, 0};
  l->top_level = constant_level(dd);
  l->min_index = constant_index(dd);
  return l;
}

void BddConjuncts_clear(BddConjuncts* l) {
  // Goes over the slots beyond the count too, so stale BDDs are released, and keeps the vector's
  // size so that later adds reuse the slots.
  for (BddHandle& slot : l->items) slot = BddHandle();
  l->count = 0;
  l->top_level = constant_level(l->dd);
  l->min_index = constant_index(l->dd);
}

void BddConjuncts_destroy(BddConjuncts* l) { delete l; }

void BddConjuncts_add(BddConjuncts* l, bdd_ptr b) {
  l->top_level = std::min(l->top_level, bdd_get_top_level(l->dd, b));
  l->min_index = std::min(l->min_index, bdd_get_index(l->dd, b));
  // A slot left by a shrink is reused first. The new reference is taken before the old handle in
  // the slot is overwritten, so b may be the very BDD held there.
  if (l->count < l->items.size()) {
    l->items[l->count] = BddHandle::share(l->dd, b);
  } else {
    l->items.push_back(BddHandle::share(l->dd, b));
  }
  ++l->count;
}

BddConjuncts* BddConjuncts_from_expr(BddEnc* enc, Node* expr) {
  BddConjuncts* l = BddConjuncts_create(BddEnc_get_dd_manager(enc), 1);
  split_and(enc, l, expr);
  if (l->count == 0) BddConjuncts_add(l, BddHandle::one(l->dd).get());
  return l;
}

DDMgr* BddConjuncts_get_dd(const BddConjuncts* l) { return l->dd; }
unsigned BddConjuncts_get_count(const BddConjuncts* l) { return l->count; }
int BddConjuncts_get_top_level(const BddConjuncts* l) { return l->top_level; }
int BddConjuncts_get_min_index(const BddConjuncts* l) { return l->min_index; }

bdd_ptr BddConjuncts_get_at(const BddConjuncts* l, unsigned index) {
  if (index >= l->count) bad_index(index, l->count);
  return l->items[index].get();
}

bdd_ptr BddConjuncts_support(const BddConjuncts* l) { return conjoin(l, true); }
bdd_ptr BddConjuncts_conjunction(const BddConjuncts* l) { return conjoin(l, false); }

bool BddConjuncts_all_true(const BddConjuncts* l) {
  for (unsigned i = 0; i < l->count; ++i) {
    if (!bdd_is_true(l->dd, l->items[i].get())) return false;
  }
  return true;
}

// Only conjuncts whose top variable is var are looked at; one that holds var deeper down does not
// count. With x above y, x & y says nothing about y.
int BddConjuncts_var_polarity(const BddConjuncts* l, bdd_ptr var) {
  return polarity_at(l, bdd_get_top_level(l->dd, var));
}

// A false result does not mean that the list is satisfiable: conflicts below the top level, or
// between conjuncts that do not force the variable on their own, go unnoticed.
bool BddConjuncts_top_conflict(const BddConjuncts* l) {
  for (unsigned i = 0; i < l->count; ++i) {
    if (bdd_is_false(l->dd, l->items[i].get())) return true;
  }
  return polarity_at(l, l->top_level) == 0;
}

void BddConjuncts_cofactor_then(const BddConjuncts* l, BddConjuncts* out, int level) {
  cofactor_list(l, out, level, true);
}

void BddConjuncts_cofactor_else(const BddConjuncts* l, BddConjuncts* out, int level) {
  cofactor_list(l, out, level, false);
}

BddConjuncts* BddConjuncts_cluster(const BddConjuncts* l, int threshold) {
  DDMgr* dd = l->dd;
  BddConjuncts* out = BddConjuncts_create(dd, 1);
  BddHandle acc = BddHandle::one(dd);
  for (unsigned i = 0; i < l->count; ++i) {
    bdd_ptr k = l->items[i].get();
    // With a threshold of 10 and conjuncts a, b, c of 4, 5 and 12 nodes, a and b gather in acc
    // (say 8 nodes), c is added alone, and acc follows as the last piece: {c, a & b}. The order
    // can thus change.
    if (bdd_size(dd, k) > threshold) {
      BddConjuncts_add(out, k);
    } else {
      acc.reset(bdd_and(dd, acc.get(), k));
    }
    if (i + 1 == l->count) {
      if (!acc.is_true()) BddConjuncts_add(out, acc.get());
    } else if (bdd_size(dd, acc.get()) > threshold) {
      // acc is closed only once it has passed the threshold, so a piece may exceed it.
      if (!acc.is_true()) BddConjuncts_add(out, acc.get());
      acc = BddHandle::one(dd);
    }
  }
  return out;
}

void BddConjuncts_sort_by_level(BddConjuncts* l) {
  DDMgr* dd = l->dd;
  std::stable_sort(l->items.begin(), l->items.begin() + l->count, [dd](const BddHandle& a, const BddHandle& b) {
    return bdd_get_top_level(dd, a.get()) > bdd_get_top_level(dd, b.get());
  });
}

void BddConjuncts_print_expr_at(const BddConjuncts* l, BddEnc* enc, unsigned index, std::FILE* file) {
  PellumEnv* env = EnvObject_get_environment(l->dd);
  std::fprintf(file, "BDD at index %d : ", static_cast<int>(index));
  MasterPrinter_node_to_file(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), file,
                             BddEnc_bdd_to_expr(enc, BddConjuncts_get_at(l, index)));
  std::fprintf(file, "\n");
}

void BddConjuncts_print_exprs(const BddConjuncts* l, BddEnc* enc, std::FILE* file) {
  PellumEnv* env = EnvObject_get_environment(l->dd);
  for (unsigned i = 0; i < l->count; ++i) {
    std::fprintf(file, "BDD at index %d : \n", static_cast<int>(i));
    MasterPrinter_node_to_file(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), file,
                               BddEnc_bdd_to_expr(enc, l->items[i].get()));
    std::fprintf(file, "\n");
  }
}

void BddConjuncts_print_minterms_at(const BddConjuncts* l, unsigned index, std::FILE* file) {
  std::fprintf(file, "BDD at index %d : ", static_cast<int>(index));
  std::fflush(file);
  dd_print_minterms(l->dd, BddConjuncts_get_at(l, index));
}

void BddConjuncts_print_minterms(const BddConjuncts* l, std::FILE* file) {
  for (unsigned i = 0; i < l->count; ++i) {
    std::fprintf(file, "BDD at index %d : \n", static_cast<int>(i));
    std::fflush(file);
    dd_print_minterms(l->dd, l->items[i].get());
  }
}

void BddConjuncts_print_sizes(const BddConjuncts* l, std::FILE* file) {
  std::fprintf(file, "[[ (%2d) : ", static_cast<int>(l->count));
  for (unsigned i = 0; i < l->count; ++i) std::fprintf(file, "%3d;", bdd_size(l->dd, l->items[i].get()));
  std::fprintf(file, "]]\n");
}

BddConjunctsStack* BddConjunctsStack_create(DDMgr* dd, int levels, unsigned capacity) {
  auto* s = new BddConjunctsStack{{}, 0};
  // All lists are made here; push and pop only move the index. Level 0 is current from the start,
  // so levels must be at least 1 before top is called.
  for (int i = 0; i < levels; ++i) s->levels.push_back(BddConjuncts_create(dd, capacity));
  return s;
}

void BddConjunctsStack_destroy(BddConjunctsStack* s) {
  for (BddConjuncts* l : s->levels) BddConjuncts_destroy(l);
  delete s;
}

BddConjunctsStack* BddConjunctsStack_push(BddConjunctsStack* s) {
  if (s->index + 1 >= static_cast<int>(s->levels.size())) bad_index(s->index + 1, s->levels.size());
  ++s->index;
  return s;
}

BddConjuncts* BddConjunctsStack_top(BddConjunctsStack* s) { return s->levels[s->index]; }

BddConjuncts* BddConjunctsStack_pop(BddConjunctsStack* s) {
  if (s->index < 1) bad_index(s->index - 1, s->levels.size());
  // Returns the level being left, still owned by the stack: the next push makes the same list
  // current again.
  return s->levels[s->index--];
}
