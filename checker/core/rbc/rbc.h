// Reduced boolean circuits: the hash-consed representation of boolean
// expressions that the SAT-based engines build before CNF conversion.
//
// A circuit is a DAG of shared vertices (constant TRUE, variables,
// conjunctions, equivalences, if-then-else) with negation carried on the
// edges: an `Rbc*` handle is a vertex address whose low bit is the complement
// flag, so negation is free and equal handles are equal formulas. Every
// vertex belongs to its manager and lives until the manager is destroyed.
//
// The constructors simplify on the fly (constants, equal and complementary
// operands, two-level rules for conjunctions) and order the operands of
// conjunctions and equivalences by vertex age, so make_and(a, b) and
// make_and(b, a) are the same handle.
//
//   RbcManager* m = RbcManager_create(env, 10);
//   Rbc* a = RbcManager_get_var(m, 1);
//   Rbc* f = RbcManager_make_and(m, a, RbcManager_make_not(m, RbcManager_get_var(m, 2)), 0);
//   RbcManager_output_sexpr(m, f, stdout);   // (AND X1 (NOT X2))
//   RbcManager_destroy(m);
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <vector>

class LinkedStack;
class RbcManager;
class InlineResult;
class ConjSet;

// A signed circuit handle (never dereferenced by callers).
struct Rbc;

// Callbacks of the depth-first visit. Each receives the uncomplemented vertex,
// the user data and the complement bit (0 or 1) of the edge that reached it.
// `set` answers -1 (visit even if already visited), 0 (visit once per visit),
// or 1 (skip).
struct RbcDfsFunctions {
  int (*set)(Rbc* vertex, void* data, int sign);
  void (*first)(Rbc* vertex, void* data, int sign);
  void (*back)(Rbc* vertex, void* data, int sign);
  void (*last)(Rbc* vertex, void* data, int sign);
};

// ---------------------------------------------------------------------------
// Manager and vertices
RbcManager* RbcManager_create(PellumEnv* env, int varTableSize);
void RbcManager_destroy(RbcManager* self);
void RbcManager_reserve(RbcManager* self, int size);
PellumEnv* RbcManager_get_env(const RbcManager* self);
int RbcManager_get_var_table_size(const RbcManager* self);
Rbc* RbcManager_get_true(const RbcManager* self);
Rbc* RbcManager_get_false(const RbcManager* self);
bool RbcManager_is_constant(const RbcManager* self, Rbc* f);
// The variable vertex of index i (>= 0), created on demand; grows the table.
Rbc* RbcManager_get_var(RbcManager* self, int index);
// The substitution that maps every variable of the table to itself (each
// variable made as RbcManager_get_var makes it), kept and grown with the
// table: valid until the next variable is made.
const std::vector<Rbc*>& RbcManager_identity_subst(RbcManager* self);
// The number of variable vertices made so far.
int RbcManager_get_var_count(const RbcManager* self);

Rbc* RbcManager_make_not(RbcManager* self, Rbc* f);
Rbc* RbcManager_make_and(RbcManager* self, Rbc* a, Rbc* b, int sign);
Rbc* RbcManager_make_or(RbcManager* self, Rbc* a, Rbc* b, int sign);
Rbc* RbcManager_make_iff(RbcManager* self, Rbc* a, Rbc* b, int sign);
Rbc* RbcManager_make_xor(RbcManager* self, Rbc* a, Rbc* b, int sign);
Rbc* RbcManager_make_ite(RbcManager* self, Rbc* i, Rbc* t, Rbc* e, int sign);

int Rbc_get_var_index(Rbc* f);
bool Rbc_is_top(Rbc* f);
bool Rbc_is_var(Rbc* f);
bool Rbc_is_and(Rbc* f);
bool Rbc_is_iff(Rbc* f);
bool Rbc_is_ite(Rbc* f);
// True when the handle carries the complement bit.
bool Rbc_is_complemented(Rbc* f);
// Operands of a conjunction or equivalence (signed); of an if-then-else the
// condition, then and else operands; null for leaves.
Rbc* Rbc_get_left(Rbc* f);
Rbc* Rbc_get_right(Rbc* f);
Rbc* Rbc_get_ite_cond(Rbc* f);
Rbc* Rbc_get_ite_then(Rbc* f);
Rbc* Rbc_get_ite_else(Rbc* f);

// ---------------------------------------------------------------------------
// Visits
void RbcManager_dfs(Rbc* root, RbcDfsFunctions* fns, void* data, RbcManager* self);
void RbcManager_dfs_clean(Rbc* root, RbcManager* self);
void RbcManager_dfs_post_order(Rbc* root, RbcDfsFunctions* fns, void* data, RbcManager* self);
// A new stack of the variable vertices under f (post-order, each pushed on top).
LinkedStack* RbcManager_get_vars(RbcManager* self, Rbc* f, bool clean);

void Rbc_package_init();
void Rbc_package_quit();

// ---------------------------------------------------------------------------
// CNF conversion. Clauses are malloc'ed 0-terminated int arrays pushed on the
// clause list (free them with std::free); CNF variables are pushed on the
// variable list as pointer-sized integers.
typedef int RbcCnfAlgorithm;
enum { RBC_CNF_INVALID = 0, RBC_CNF_TSEITIN = 1, RBC_CNF_SHERIDAN = 2 };

int Rbc_Convert2Cnf(RbcManager* self, Rbc* f, int polarity, LinkedStack* clauses, LinkedStack* vars,
                    int* literal);
int RbcManager_get_cnf_var(RbcManager* self, Rbc* vertex, int* counter);
int RbcManager_var_index_to_cnf_var(RbcManager* self, int index);
// The CNF variable of the variable of an index, numbering it on first use.
int RbcManager_number_var_for_cnf(RbcManager* self, int index);
// Hands out `count` consecutive CNF variables that stand for no vertex; returns the first.
int RbcManager_new_cnf_vars(RbcManager* self, int count);
int RbcManager_cnf_var_to_var_index(RbcManager* self, int cnfVar);
void RbcManager_clear_cnf_cache(RbcManager* self);
// The highest CNF variable handed out so far.
int RbcManager_get_max_cnf_var(const RbcManager* self);
// How many variables have been given a CNF number so far: while it stays,
// a variable without one has none still.
unsigned long long RbcManager_numbered_var_count(const RbcManager* self);

const char* RbcCnfAlgorithm_to_string(RbcCnfAlgorithm code);
const char* RbcCnfAlgorithm_get_allowed_values();
RbcCnfAlgorithm RbcCnfAlgorithm_from_string(const char* name);

// ---------------------------------------------------------------------------
// Printers (the file stays open)
void RbcManager_output_davinci(RbcManager* self, Rbc* f, std::FILE* out);
void RbcManager_output_gdl(RbcManager* self, Rbc* f, std::FILE* out);
void RbcManager_output_sexpr(RbcManager* self, Rbc* f, std::FILE* out);
void RbcManager_output_infix(RbcManager* self, Rbc* f, std::FILE* out);

// ---------------------------------------------------------------------------
// Substitution and shifting. In the integer substitutions INT_MAX marks an
// index that must not be substituted.
Rbc* RbcManager_subst(RbcManager* self, Rbc* f, const int* subst);
Rbc* RbcManager_logical_subst(RbcManager* self, Rbc* f, const int* subst, const int* log2phy,
                              const int* phy2log);
Rbc* RbcManager_shift(RbcManager* self, Rbc* f, int shift);
Rbc* RbcManager_logical_shift(RbcManager* self, Rbc* f, int shift, const int* log2phy,
                              const int* phy2log);
Rbc* RbcManager_subst_rbc(RbcManager* self, Rbc* f, Rbc** subst);
Rbc* RbcManager_logical_subst_rbc(RbcManager* self, Rbc* f, Rbc** subst, const int* phy2log);

// ---------------------------------------------------------------------------
// Inlining and conjunction sets
InlineResult* RbcManager_inline(RbcManager* self, Rbc* f);
Rbc* InlineResult_get_input(InlineResult* self);
Rbc* InlineResult_get_inlined(InlineResult* self);
Rbc* InlineResult_get_constraints(InlineResult* self);
Rbc* InlineResult_get_inlined_and_constraints(InlineResult* self);
ConjSet* InlineResult_get_conj_set(InlineResult* self);
InlineResult* InlineResult_copy(const InlineResult* self);
void InlineResult_destroy(InlineResult* self);

InlineResult* RbcManager_inline_cache_lookup(RbcManager* self, Rbc* f);
void RbcManager_inline_cache_insert(RbcManager* self, Rbc* f, InlineResult* result);
void RbcManager_inline_cache_clear(RbcManager* self);
void RbcManager_inline_cache_create(RbcManager* self);

ConjSet* ConjSet_new(RbcManager* mgr);
ConjSet* ConjSet_clone(const ConjSet* self);
void ConjSet_free(ConjSet* self);
void ConjSet_add_assignment(ConjSet* self, Rbc* var, Rbc* expr);
void ConjSet_merge(ConjSet* self, const ConjSet* other);
void ConjSet_flatten(ConjSet* self);
Rbc* ConjSet_apply(ConjSet* self, Rbc* f);
Rbc* ConjSet_to_rbc(ConjSet* self, Rbc* start);
void ConjSet_dump(ConjSet* self, std::FILE* out);
// The number of assigned variables.
int ConjSet_get_size(const ConjSet* self);
