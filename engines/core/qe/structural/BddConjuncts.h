// A boolean formula as a list of BDD conjuncts, searched variable by
// variable in the order of the BDD variables: the topmost variable of the
// whole list, whether some conjunct forces it, conflicts at the top, and
// the list's cofactors. A stack of such lists serves one search level each.
//
// The list owns one reference on every BDD it holds (its handles). Slots
// beyond the count may hold stale BDDs left by a shrink; they are released
// when overwritten, cleared or destroyed. top_level and min_index are the
// smallest level and index of the top variables of the conjuncts added
// since the last clear (those of the constants for an empty list), so
// every conjunct that depends on the variable at top_level has it as its
// own top variable. The empty list stands for TRUE.
#pragma once

#include <cstdio>
#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"

class BddEnc;
struct Node;

struct BddConjuncts {
  DDMgr* dd;
  std::vector<BddHandle> items;  // the first count are the conjuncts
  int top_level;
  int min_index;
  unsigned count;
};

BddConjuncts* BddConjuncts_create(DDMgr* dd, unsigned capacity);
void BddConjuncts_destroy(BddConjuncts* list);
void BddConjuncts_clear(BddConjuncts* list);
// Adds a new reference to the BDD as the last conjunct.
void BddConjuncts_add(BddConjuncts* list, bdd_ptr bdd);
// The conjuncts of an expression split along its nested ANDs (TRUE parts
// left out; the single conjunct TRUE when nothing is left).
BddConjuncts* BddConjuncts_from_expr(BddEnc* enc, Node* expr);

DDMgr* BddConjuncts_get_dd(const BddConjuncts* list);
unsigned BddConjuncts_get_count(const BddConjuncts* list);
int BddConjuncts_get_top_level(const BddConjuncts* list);
int BddConjuncts_get_min_index(const BddConjuncts* list);
// The conjunct at a position (borrowed); a position outside the list ends
// the run as a misuse.
bdd_ptr BddConjuncts_get_at(const BddConjuncts* list, unsigned index);

// Iteration: for (unsigned i = BddConjuncts_iter_first(l); !BddConjuncts_iter_is_end(l, i); i = ...next(i)).
inline unsigned BddConjuncts_iter_first(const BddConjuncts*) { return 0; }
inline bool BddConjuncts_iter_is_end(const BddConjuncts* l, unsigned i) { return i >= l->count; }
inline unsigned BddConjuncts_iter_next(unsigned i) { return i + 1; }
inline bool BddConjuncts_iter_is_last(const BddConjuncts* l, unsigned i) { return l->count == i + 1; }
inline bool BddConjuncts_iter_is_first(const BddConjuncts* l, unsigned i) { return l->count != 0 && i == 0; }

// Referenced results: the conjunction of the supports (FALSE when a
// conjunct is FALSE), and the conjunction of the conjuncts.
bdd_ptr BddConjuncts_support(const BddConjuncts* list);
bdd_ptr BddConjuncts_conjunction(const BddConjuncts* list);
bool BddConjuncts_all_true(const BddConjuncts* list);
// How the conjuncts topped by the variable force it: 3 not at all, 2 to
// 0 only, 1 to 1 only, 0 both ways.
int BddConjuncts_var_polarity(const BddConjuncts* list, bdd_ptr var);
// A FALSE conjunct, or the variable at top_level forced both ways.
bool BddConjuncts_top_conflict(const BddConjuncts* list);

// Fills the (empty) out list with the cofactor of the list for the
// variable at the level set to 1, respectively 0.
void BddConjuncts_cofactor_then(const BddConjuncts* list, BddConjuncts* out, int level);
void BddConjuncts_cofactor_else(const BddConjuncts* list, BddConjuncts* out, int level);
// A new list whose conjuncts group the list's into pieces of about at most
// threshold BDD nodes (a larger conjunct stays alone).
BddConjuncts* BddConjuncts_cluster(const BddConjuncts* list, int threshold);
// Deeper top variables first.
void BddConjuncts_sort_by_level(BddConjuncts* list);

void BddConjuncts_print_expr_at(const BddConjuncts* list, BddEnc* enc, unsigned index, std::FILE* file);
void BddConjuncts_print_exprs(const BddConjuncts* list, BddEnc* enc, std::FILE* file);
void BddConjuncts_print_minterms_at(const BddConjuncts* list, unsigned index, std::FILE* file);
void BddConjuncts_print_minterms(const BddConjuncts* list, std::FILE* file);
void BddConjuncts_print_sizes(const BddConjuncts* list, std::FILE* file);

// One list per search level; push goes one level deeper, pop returns the
// current level's list and goes one up. Lists keep their conjuncts when
// the search goes back up: their user clears them before reuse.
struct BddConjunctsStack {
  std::vector<BddConjuncts*> levels;
  int index;
};

BddConjunctsStack* BddConjunctsStack_create(DDMgr* dd, int levels, unsigned capacity);
void BddConjunctsStack_destroy(BddConjunctsStack* stack);
BddConjunctsStack* BddConjunctsStack_push(BddConjunctsStack* stack);
BddConjuncts* BddConjunctsStack_top(BddConjunctsStack* stack);
BddConjuncts* BddConjunctsStack_pop(BddConjunctsStack* stack);
