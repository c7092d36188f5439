// The DD manager: the checker's one door to the decision-diagram package.
//
// A DDMgr owns one dd::Manager built in the adapted form the checker needs:
// ADD leaves hold expression nodes (TRUE is the package's one and the BDD
// terminal, FALSE its zero and background, plus the NUMBER 0 and NUMBER 1
// leaves), and the leaf callbacks print through the wff printer and report
// through the error manager. The flat bdd_/add_/dd_ operations below wrap
// the package with the checker's two disciplines:
//  * references: every diagram returned is referenced once and belongs to
//    the caller (bdd_free/add_free give it back); arguments are borrowed,
//    except the in-out argument of the *_accumulate operations, whose old
//    value is released; bdd_then/bdd_else/add_then/add_else/add_get_leaf
//    reference nothing;
//  * failures: a package call that yields nothing is reported through the
//    error manager with the operation's text and unwinds to the innermost
//    catch point; no caller ever sees a null diagram.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/object.h"
#include "dd/dd.h"

class DDMgr;
struct Node;
struct array_t;

using DdManager = dd::Manager;
using DdNode = dd::Node;
using bdd_ptr = dd::Node*;
using add_ptr = dd::Node*;
using dd_ptr = dd::Node*;
using dd_block = dd::VarGroup;

// A leaf operator: two leaf expressions and the environment to the leaf of
// the result, or null for a failure.
using AddLeafOp = Node* (*)(Node* a, Node* b, PellumEnv* env);

// The manager record.
class DDMgr : public EnvObject {
 public:
  explicit DDMgr(PellumEnv* env);
  void finalize(void* arg) override;

  dd::Manager* package() const { return pkg_; }
  void set_package(dd::Manager* m) { pkg_ = m; }

 protected:
  ~DDMgr() override;

 private:
  dd::Manager* pkg_ = nullptr;  // owned
};

// ---- manager and package lifecycle ----
DDMgr* DDMgr_create(PellumEnv* env);
void DDMgr_init(DDMgr* self, PellumEnv* env);
void DDMgr_deinit(DDMgr* self);
void DDMgr_destroy(DDMgr* self);
DdManager* DDMgr_get_dd_manager(const DDMgr* self);
PellumEnv* DDMgr_get_environment(const DDMgr* self);

// ---- leaf callbacks (the package calls them; the environment is user data)
void dd_print_leaf(DdManager* m, FILE* out, Node* leaf);
char* dd_sprint_leaf(DdManager* m, Node* leaf);  // fresh string (free)
[[noreturn]] void dd_leaf_type_error(DdManager* m, FILE* err, Node* leaf);
[[noreturn]] void dd_fatal_error(DdManager* m, FILE* err, const char* message);

// ---- constants and tests ----
bdd_ptr bdd_true(DDMgr* dd);
bdd_ptr bdd_false(DDMgr* dd);
int bdd_is_true(DDMgr* dd, bdd_ptr f);
int bdd_isnot_true(DDMgr* dd, bdd_ptr f);
int bdd_is_false(DDMgr* dd, bdd_ptr f);
int bdd_isnot_false(DDMgr* dd, bdd_ptr f);
add_ptr add_true(DDMgr* dd);
int add_is_true(DDMgr* dd, add_ptr f);
add_ptr add_false(DDMgr* dd);
int add_is_false(DDMgr* dd, add_ptr f);
add_ptr add_one(DDMgr* dd);
int add_is_one(DDMgr* dd, add_ptr f);
add_ptr add_zero(DDMgr* dd);
int add_is_zero(DDMgr* dd, add_ptr f);
int dd_is_constant(DDMgr* dd, dd_ptr f);
int add_is_leaf(DDMgr* dd, add_ptr f);
int bdd_is_complement(DDMgr* dd, bdd_ptr f);

// ---- nodes, variables and order ----
bdd_ptr bdd_then(DDMgr* dd, bdd_ptr f);
bdd_ptr bdd_else(DDMgr* dd, bdd_ptr f);
add_ptr add_then(DDMgr* dd, add_ptr f);
add_ptr add_else(DDMgr* dd, add_ptr f);
Node* add_get_leaf(DDMgr* dd, add_ptr f);
int bdd_get_index(DDMgr* dd, bdd_ptr f);
int add_get_index(DDMgr* dd, add_ptr f);
int bdd_get_top_level(DDMgr* dd, bdd_ptr f);
int dd_get_level_at_index(DDMgr* dd, int index);
int dd_get_index_at_level(DDMgr* dd, int level);
int dd_get_size(DDMgr* dd);
int dd_get_node_count(DDMgr* dd);
int dd_get_reorderings(DDMgr* dd);
bdd_ptr bdd_new_var_with_index(DDMgr* dd, int index);
add_ptr add_new_var_with_index(DDMgr* dd, int index);
add_ptr add_new_var_at_level(DDMgr* dd, int level);
// permutation[level] = index, one entry per variable.
int dd_set_order(DDMgr* dd, int* permutation);
int bdd_get_lowest_index(DDMgr* dd, bdd_ptr f);

// ---- reference counting and lists of diagrams ----
// The one-argument forms take a handle that is alive (referenced by its
// holder or by a live parent); the manager forms also revive a dead node.
void bdd_ref(bdd_ptr f);
void add_ref(add_ptr f);
void bdd_ref(DDMgr* dd, bdd_ptr f);
void add_ref(DDMgr* dd, add_ptr f);
bdd_ptr bdd_dup(bdd_ptr f);
add_ptr add_dup(add_ptr f);
bdd_ptr bdd_dup(DDMgr* dd, bdd_ptr f);
add_ptr add_dup(DDMgr* dd, add_ptr f);
// One reference less; a node that loses its last reference releases its
// children (the package has no separate non-recursive release).
void bdd_deref(DDMgr* dd, bdd_ptr f);
void add_deref(DDMgr* dd, add_ptr f);
void bdd_free(DDMgr* dd, bdd_ptr f);
void add_free(DDMgr* dd, add_ptr f);
int dd_get_ref_count(DDMgr* dd, dd_ptr f);
int dd_check_zero_ref(DDMgr* dd);
// The list is a cons list of diagrams stored in the cells' left children.
void dd_walk_list(DDMgr* dd, void (*fn)(DDMgr*, dd_ptr), Node* list);
Node* dd_map_list(DDMgr* dd, dd_ptr (*fn)(DDMgr*, dd_ptr), Node* list);

// ---- BDD operations ----
bdd_ptr bdd_not(DDMgr* dd, bdd_ptr f);
bdd_ptr bdd_and(DDMgr* dd, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_or(DDMgr* dd, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_xor(DDMgr* dd, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_iff(DDMgr* dd, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_imply(DDMgr* dd, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_ite(DDMgr* dd, bdd_ptr f, bdd_ptr g, bdd_ptr h);
bdd_ptr bdd_and_accumulate(DDMgr* dd, bdd_ptr* a, bdd_ptr b);
bdd_ptr bdd_or_accumulate(DDMgr* dd, bdd_ptr* a, bdd_ptr b);
bdd_ptr bdd_forsome(DDMgr* dd, bdd_ptr f, bdd_ptr cube);
bdd_ptr bdd_forall(DDMgr* dd, bdd_ptr f, bdd_ptr cube);
bdd_ptr bdd_and_abstract(DDMgr* dd, bdd_ptr f, bdd_ptr g, bdd_ptr cube);
// permutation[i] is the new index of variable i, one entry per variable.
bdd_ptr bdd_permute(DDMgr* dd, bdd_ptr f, int* permutation);
// bdd_permute where every entry is the index of a variable of the manager
// (the caller's guarantee): only the entries of f's variables are read.
bdd_ptr bdd_rename_within(DDMgr* dd, bdd_ptr f, const int* permutation);
bdd_ptr bdd_swap_variables(DDMgr* dd, bdd_ptr f, bdd_ptr* x, bdd_ptr* y, int n);
bdd_ptr bdd_compose(DDMgr* dd, bdd_ptr f, bdd_ptr g, int index);
// f with each of the n listed variables read negated, in one pass.
bdd_ptr bdd_negate_variables(DDMgr* dd, bdd_ptr f, const unsigned* indices, size_t n);
bdd_ptr bdd_cofactor(DDMgr* dd, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_minimize(DDMgr* dd, bdd_ptr f, bdd_ptr c);
bdd_ptr bdd_simplify_assuming(DDMgr* dd, bdd_ptr f, bdd_ptr c);
bdd_ptr bdd_support(DDMgr* dd, bdd_ptr f);
bdd_ptr bdd_compute_essentials(DDMgr* dd, bdd_ptr f);
bdd_ptr bdd_largest_cube(DDMgr* dd, bdd_ptr f, int* length);
bdd_ptr bdd_make_prime(DDMgr* dd, bdd_ptr cube, bdd_ptr f);
int bdd_entailed(DDMgr* dd, bdd_ptr f, bdd_ptr g);
int bdd_intersected(DDMgr* dd, bdd_ptr f, bdd_ptr g);
int bdd_evaluate(bdd_ptr f, const int* values);

// ---- cubes, minterms and prime implicants ----
bdd_ptr bdd_cube_diff(DDMgr* dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_cube_union(DDMgr* dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_cube_intersection(DDMgr* dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_pick_one_minterm(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n);
bdd_ptr bdd_pick_one_minterm_rand(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n);
int bdd_pick_all_terms(DDMgr* dd, bdd_ptr f, bdd_ptr* vars, int n, bdd_ptr* result, int size);
bdd_ptr bdd_get_path_cube(DDMgr* dd, bdd_ptr f);
bdd_ptr bdd_prime_of_largest_cube(DDMgr* dd, bdd_ptr f, bdd_ptr g);
array_t* bdd_compute_primes_covering(DDMgr* dd, bdd_ptr f, bdd_ptr g);
array_t* bdd_compute_primes(DDMgr* dd, bdd_ptr f);

// ---- counting ----
double bdd_count_minterm(DDMgr* dd, bdd_ptr f, int n);
double add_count_minterm(DDMgr* dd, add_ptr f, int n);
int bdd_size(DDMgr* dd, bdd_ptr f);
int add_size(DDMgr* dd, add_ptr f);

// ---- ADD operations ----
add_ptr add_leaf(DDMgr* dd, Node* node);
add_ptr add_apply(DDMgr* dd, AddLeafOp op, add_ptr f, add_ptr g);
add_ptr add_monadic_apply(DDMgr* dd, AddLeafOp op, add_ptr f);
add_ptr add_ifthenelse(DDMgr* dd, add_ptr f, add_ptr g, add_ptr h);
add_ptr add_if_then(DDMgr* dd, add_ptr f, add_ptr g);
// The first leaf that is not the undefined one (else branches first); the
// undefined value (the integer -100) when there is none.
Node* add_first_defined_leaf(DDMgr* dd, add_ptr f);
void add_walk_leaves(DDMgr* dd, void (*fn)(DDMgr*, Node*), add_ptr f);
add_ptr add_and(DDMgr* dd, add_ptr f, add_ptr g);
add_ptr add_or(DDMgr* dd, add_ptr f, add_ptr g);
add_ptr add_xor(DDMgr* dd, add_ptr f, add_ptr g);
add_ptr add_not(DDMgr* dd, add_ptr f);
add_ptr add_and_accumulate(DDMgr* dd, add_ptr* a, add_ptr b);
add_ptr add_or_accumulate(DDMgr* dd, add_ptr* a, add_ptr b);
add_ptr add_iff(DDMgr* dd, add_ptr f, add_ptr g);
add_ptr add_implies(DDMgr* dd, add_ptr f, add_ptr g);
add_ptr add_xnor(DDMgr* dd, add_ptr f, add_ptr g);
// The abstraction with a leaf operator (null on failure, not reported): op
// combines the two cofactors of every cube variable (a function independent
// of it with itself).
add_ptr add_abstract_with(DDMgr* dd, AddLeafOp op, add_ptr f, add_ptr cube);
add_ptr add_exist_abstract(DDMgr* dd, add_ptr f, bdd_ptr cube);
add_ptr add_support(DDMgr* dd, add_ptr f);
add_ptr add_cube_diff(DDMgr* dd, add_ptr a, add_ptr b);
add_ptr add_permute(DDMgr* dd, add_ptr f, int* permutation);
add_ptr add_simplify_assuming(DDMgr* dd, add_ptr f, add_ptr c);
add_ptr bdd_to_add(DDMgr* dd, bdd_ptr f);
add_ptr bdd_to_01_add(DDMgr* dd, bdd_ptr f);
bdd_ptr add_to_bdd(DDMgr* dd, add_ptr f);
bdd_ptr add_to_bdd_strict_threshold(DDMgr* dd, add_ptr f, int n);

// The undefined leaf's value, as add_first_defined_leaf returns it.
inline Node* add_undefined_value() { return static_cast<Node*>(dd::undefined_value()); }

// ---- dumps and printing ----
// Names may be null (the package's defaults are used).
int dd_dump_dot(DDMgr* dd, int n, dd_ptr* roots, const char** inames, const char** onames,
                FILE* fp);
int dd_dump_davinci(DDMgr* dd, int n, dd_ptr* roots, const char** inames, const char** onames,
                    FILE* fp);
int dd_dump_blif(DDMgr* dd, int n, dd_ptr* roots, const char** inames, const char** onames,
                 const char* model, FILE* fp);
int dd_dump_blif_body(DDMgr* dd, int n, dd_ptr* roots, const char** inames,
                      const char** onames, FILE* fp);
int dd_print_minterms(DDMgr* dd, dd_ptr f);

// ---- variable blocks ----
dd_block* dd_new_var_block(DDMgr* dd, int index, int size);
int dd_free_var_block(DDMgr* dd, dd_block* group);
// While one lives, the blocks dd_free_var_block frees leave the package's
// group tree together when it ends, in one pass instead of one per block
// (an encoder frees thousands). Nothing else reads or changes the blocks
// meanwhile.
class DdBlocksFreedTogether {
 public:
  explicit DdBlocksFreedTogether(DDMgr* dd);
  ~DdBlocksFreedTogether();
  DdBlocksFreedTogether(const DdBlocksFreedTogether&) = delete;
  DdBlocksFreedTogether& operator=(const DdBlocksFreedTogether&) = delete;

 private:
  DDMgr* dd_;
};

// ---- dynamic reordering, parameters and statistics ----
// Reordering method codes (those of dd::ReorderMethod).
enum { REORDER_SAME = 0, REORDER_NONE = 1, REORDER_SIFT = 4, REORDER_EXACT = 21 };
// Actions of Dd_dynamic_var_ordering.
enum { DD_DYN_VAR_ORDER_DISABLE = 1, DD_DYN_VAR_ORDER_ENABLE = 2, DD_DYN_VAR_ORDER_FORCE = 3 };

void dd_autodyn_enable(DDMgr* dd, int method);
void dd_autodyn_disable(DDMgr* dd);
int dd_reordering_status(DDMgr* dd, int* method);
int dd_get_reorder_method(DDMgr* dd);
int dd_reorder(DDMgr* dd, int method, int min_size);
const char* Dd_reorder_method_to_string(int method);
int Dd_string_to_reorder_method(const char* text);
inline int Dd_reorder_method_from_string(const char* text) {
  return Dd_string_to_reorder_method(text);
}
const char* dyn_var_order_action_to_string(int action);
int string_to_dyn_var_order_action(const char* text);
int Dd_dynamic_var_ordering(PellumEnv* env, DDMgr* dd, int method, int action);
int Dd_set_bdd_parameters(PellumEnv* env, DDMgr* dd, bool show);
int dd_print_stats(PellumEnv* env, DDMgr* dd, FILE* stream);
inline int Dd_print_bdd_stats(PellumEnv* env, DDMgr* dd, FILE* stream) {
  return dd_print_stats(env, dd, stream);
}
