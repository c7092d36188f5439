// The BDD encoder: every boolean variable of the committed layers (a
// boolean model variable or a bit of an encoded scalar or word variable)
// gets DD variables of the DD manager: one for an input or frozen bit, two
// on adjacent levels (current above next) for a state bit. Layers are
// committed and removed one at a time; freed DD indices are kept in a gap
// list and reused by later commits. The order of new variables follows the
// encoder's ordering groups and the option vars_order_type; related bits
// are kept together under dynamic reordering by DD variable groups of the
// variables handler.
//
// On top of the variables the encoder evaluates model expressions into ADDs
// and BDDs (memoised in its BddEncCache), keeps the cubes and masks of the
// variable kinds, permutes between current and next variables, counts,
// picks and prints states and inputs, and converts diagrams back into
// expressions. The operations are split by concern over the files of this
// folder: BddEnc.cpp (data, layers, order), BddEncEval.cpp (evaluation),
// BddEncCubes.cpp (cubes, masks, permutations), BddEncPrint.cpp (counting,
// picking, printing, order output, dumps), BddEncToExpr.cpp (diagrams back
// to expressions).
//
// Conventions: every BDD/ADD returned is a new reference that the caller
// releases; arguments are borrowed. Lists of symbols are NodeSeq sequences
// unless stated otherwise.
#pragma once

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/utils/AddArray.h"
#include "checker/core/utils/NodeAddressTable.h"

class SymbTable;
class SymbLayer;
class TypeChecker;
class BoolEnc;
class VarsHandler;
class OrdGroups;
class BddEncCache;
class NodeSeq;
class OStream;
struct GroupInfo;
struct Node;
struct Set;

// Kinds of variables selected by BddEnc_get_vars_cube: the combinable bits
// VFT_CURRENT, VFT_NEXT, VFT_INPUT, VFT_FROZEN (and VFT_CNIF) of the
// dependency filters.

// What BddEnc_get_var_ordering / BddEnc_write_var_ordering list.
enum VarOrderingType : int {
  DUMP_DEFAULT = 0,  // scalar variables, each once at the place of its first bit
  DUMP_BITS = 1,     // every bit (and boolean variable) in level order
};

// Formats of BddEnc_dump_expr.
enum BddEncDumpFormat : int { BDD_ENC_DUMP_DOT = 1, BDD_ENC_DUMP_DAVINCI = 2 };

class BddEnc;
// Prints one assignment (symbol = value) in the callback's own format.
using BddEncPrintFn = void (*)(BddEnc* enc, OStream* out, Node* symbol, Node* value, void* arg);

// One print context of BddEnc_print_bdd_begin/end.
struct BddEncPrintContext {
  std::unordered_map<Node*, Node*> last_values;  // symbol -> value last printed
  NodeSeq* symbols = nullptr;                    // not owned
  bool changes_only = false;
};

// A run of freed consecutive DD indices.
struct BddEncGap {
  int first;
  int size;
};

class BddEnc : public BoolEncClient {
 public:
  BddEnc(SymbTable* symb_table, BoolEnc* bool_enc, VarsHandler* vars_handler,
         OrdGroups* ord_groups);
  void finalize(void* arg) override;
  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  TypeChecker* type_checker = nullptr;  // not owned
  VarsHandler* dd_vars_hndr = nullptr;  // not owned
  DDMgr* dd = nullptr;                  // not owned
  BddEncCache* cache = nullptr;         // owned
  OrdGroups* ord_groups = nullptr;      // owned
  std::unordered_map<SymbLayer*, std::vector<GroupInfo*>> layer2groups;
  std::vector<int> level2index;  // order buffer of BddEnc_force_order

  // dynamic reordering switched off by nested sections
  int saved_reorder_method = 0;
  bool saved_reorder_enabled = false;
  int reordering_off_depth = 0;
  int reord_count_snapshot = 0;

  int input_vars_num = 0;
  int state_vars_num = 0;  // twice the number of state bits
  int frozen_vars_num = 0;

  std::vector<Node*> index2name;  // DD index -> bit (or NEXT of a state bit)
  NodeAddressTable<int> name2index;  // 0: none (DD index 0 is never a bit's)
  std::vector<int> current2next;
  std::vector<int> next2current;
  // The two tables as permutations of every variable of the manager, made
  // when first asked for after a table or the manager's size changed (a
  // renaming per next-state expression made them anew each time).
  std::vector<int> current2next_perm;
  std::vector<int> next2current_perm;
  bool perms_stale = true;

  // single-variable BDDs in creation order (null slots only transiently)
  std::vector<BddHandle> input_vars;
  std::vector<BddHandle> state_vars;
  std::vector<BddHandle> next_state_vars;
  std::vector<BddHandle> frozen_vars;
  std::vector<BddHandle> state_frozen_vars;
  std::vector<BddHandle> all_vars;

  std::vector<BddEncGap> gaps;  // sorted by first index
  int max_used_level = 0;

  AddHandle input_vars_add;
  BddHandle input_vars_bdd;
  AddHandle state_vars_add;
  BddHandle state_vars_bdd;
  AddHandle next_state_vars_add;
  BddHandle next_state_vars_bdd;
  AddHandle frozen_vars_add;
  BddHandle frozen_vars_bdd;
  // Indices of bits created since their kind's ADD cube above was last
  // read: conjoined in one pass at the cube's next use. Conjoining each new
  // bit at once made a fresh copy of the cube per bit, and the cube's
  // nodes on the new bits, which a commit creates at the bottom and then
  // moves up, made every level swap of that move a real one.
  std::vector<int> pending_input_bits;
  std::vector<int> pending_state_bits;
  std::vector<int> pending_next_bits;
  std::vector<int> pending_frozen_bits;
  BddHandle state_frozen_vars_bdd;

  std::vector<std::unique_ptr<BddEncPrintContext>> print_stack;
  bool constant_required = false;

  AddHandle input_vars_mask_add;
  AddHandle state_frozen_vars_mask_add;
  AddHandle all_vars_mask_add;
  BddHandle input_vars_mask_bdd;
  BddHandle state_frozen_vars_mask_bdd;
  BddHandle all_vars_mask_bdd;

  std::unordered_map<add_ptr, AddHandle> scanned_adds;  // each key held by its value
  // Memo keys whose stored array holds one BDD (with complement edges) in
  // place of a 0-1 ADD: the evaluation of a boolean subexpression.
  std::unordered_set<Node*> bdd_evaluations;
  // The evaluation in progress: its nesting depth, the uses its memo keys
  // still expect, and the keys it stored.
  int eval_depth = 0;
  std::unordered_map<Node*, int> pending_uses;
  std::unordered_set<Node*> eval_stored;

 protected:
  ~BddEnc() override;
};

// ---- creation, layers and order ----
BddEnc* BddEnc_create(SymbTable* symb_table, BoolEnc* bool_enc, VarsHandler* dd_vars_hndr,
                      OrdGroups* ord_groups);
void BddEnc_destroy(BddEnc* self);
void bdd_enc_commit_layer(BddEnc* self, const char* layer_name);
void bdd_enc_remove_layer(BddEnc* self, const char* layer_name);
// The bits of the layers (a sequence of SymbLayer*) in the order kind of
// the option vars_order_type; *interleaved tells whether the kind is an
// interleaved one and at least two layers were given. New sequence.
NodeSeq* bdd_enc_append_bool_vars_from_layers(BddEnc* self, NodeSeq* layers, bool* interleaved);
// Imposes the order of the bits (and NEXT forms) of the list; the rest
// keeps its relative order below them.
void BddEnc_force_order(BddEnc* self, NodeSeq* order);
void BddEnc_force_order_from_groups(BddEnc* self, OrdGroups* groups);
void BddEnc_force_order_from_file(BddEnc* self, FILE* orderfile);
void BddEnc_reset_reordering_count(BddEnc* self);
int BddEnc_get_reordering_count(const BddEnc* self);
DDMgr* BddEnc_get_dd_manager(const BddEnc* self);
VarsHandler* BddEnc_get_dd_vars_handler(const BddEnc* self);
OrdGroups* BddEnc_get_ordering_groups(const BddEnc* self);
Node* BddEnc_get_var_name_from_dd_index(const BddEnc* self, int index);
bool BddEnc_has_var_at_index(const BddEnc* self, int index);
int BddEnc_get_var_index(BddEnc* self, Node* var);

// ---- evaluation of expressions ----
add_ptr BddEnc_expr_to_add(BddEnc* self, Node* expr, Node* context);
bdd_ptr BddEnc_expr_to_bdd(BddEnc* self, Node* expr, Node* context);
AddArray* BddEnc_expr_to_add_array(BddEnc* self, Node* expr, Node* context);
inline AddArray* BddEnc_expr_to_addarray(BddEnc* self, Node* expr, Node* context) {
  return BddEnc_expr_to_add_array(self, expr, context);
}
add_ptr BddEnc_eval_constant(BddEnc* self, Node* expr, Node* context);
int BddEnc_eval_num(BddEnc* self, Node* expr, Node* context);
AddArray* BddEnc_eval_symbol(BddEnc* self, Node* symbol);
add_ptr BddEnc_constant_to_add(BddEnc* self, Node* constant);
AddArray* bdd_enc_eval(BddEnc* self, Node* expr, Node* context);
AddArray* bdd_enc_eval_recur(BddEnc* self, Node* expr, Node* context);
bool bdd_enc_is_bit_vector(BddEnc* self, Node* expr, Node* context, bool* is_signed);
// Kinds of bdd_enc_get_symbol_add.
enum BddEncSymbolKind : int { BDD_ENC_CONSTANT = 0, BDD_ENC_VARIABLE = 1 };
// The cached ADD of a constant or of a bit (or NEXT of a state bit), null
// when none; commits the symbol's layer first when it is not committed.
add_ptr bdd_enc_get_symbol_add(BddEnc* self, Node* symbol, int kind);
// Empties the memo of expression evaluations.
void BddEnc_clean_evaluation_cache(BddEnc* self);

// ---- counting, picking, printing ----
double BddEnc_count_states_of_bdd(const BddEnc* self, bdd_ptr states);
double BddEnc_count_inputs_of_bdd(const BddEnc* self, bdd_ptr inputs);
double BddEnc_count_states_inputs_of_bdd(const BddEnc* self, bdd_ptr states_inputs);
double BddEnc_get_minterms_of_bdd(const BddEnc* self, bdd_ptr f);
double BddEnc_get_minterms_of_add(const BddEnc* self, add_ptr f);
double BddEnc_count_states_of_add(const BddEnc* self, add_ptr f);
bdd_ptr BddEnc_pick_one_state(const BddEnc* self, bdd_ptr states);
bdd_ptr BddEnc_pick_one_input(const BddEnc* self, bdd_ptr inputs);
bdd_ptr BddEnc_pick_one_state_input(const BddEnc* self, bdd_ptr states_inputs);
bdd_ptr BddEnc_pick_one_state_rand(const BddEnc* self, bdd_ptr states);
bdd_ptr BddEnc_pick_one_input_rand(const BddEnc* self, bdd_ptr inputs);
bdd_ptr BddEnc_pick_one_state_input_rand(const BddEnc* self, bdd_ptr states_inputs);
// Fill result[0..n-1]; true (1) on failure.
int BddEnc_pick_all_terms_states(const BddEnc* self, bdd_ptr states, bdd_ptr* result, int n);
int BddEnc_pick_all_terms_inputs(const BddEnc* self, bdd_ptr inputs, bdd_ptr* result, int n);
int BddEnc_pick_all_terms_states_inputs(const BddEnc* self, bdd_ptr states_inputs,
                                        bdd_ptr* result, int n);
void BddEnc_print_bdd_begin(BddEnc* self, NodeSeq* symbols, bool changes_only);
void BddEnc_print_bdd_end(BddEnc* self);
// Prints the assignments of one path of the BDD to the symbols of the top
// print context; returns the number printed.
int BddEnc_print_bdd(BddEnc* self, bdd_ptr bdd, BddEncPrintFn p_fun, OStream* file, void* arg);
void BddEnc_print_set_of_states(BddEnc* self, bdd_ptr states, bool changes_only,
                                bool show_defines, BddEncPrintFn p_fun, OStream* file, void* arg);
void BddEnc_print_set_of_inputs(BddEnc* self, bdd_ptr inputs, bool changes_only,
                                BddEncPrintFn p_fun, OStream* file, void* arg);
void BddEnc_print_set_of_state_input_pairs(BddEnc* self, bdd_ptr state_input_pairs,
                                           bool changes_only, BddEncPrintFn p_fun,
                                           OStream* file, void* arg);
void BddEnc_print_bdd_assignments(BddEnc* self, bdd_ptr bdd, OStream* out);
// The command core of print_formula (encoder of the environment).
void BddEnc_print_formula(PellumEnv* env, Node* parsed_formula, bool print_models,
                          bool print_formula);
void BddEnc_print_formula_info(BddEnc* self, Node* formula, bool print_models,
                               bool print_formula, OStream* out);
void BddEnc_print_bdd_wff(BddEnc* self, bdd_ptr bdd, NodeSeq* vars, bool do_sharing,
                          bool do_indent, int start_at_column, OStream* out);
// New sequence of the variables (or bits) in level order.
NodeSeq* BddEnc_get_var_ordering(BddEnc* self, int ord_type);
int BddEnc_write_var_ordering(BddEnc* self, const char* output_order_file_name, int dump_type);
// 0 on success, 1 on failure.
int BddEnc_dump_expr(BddEnc* self, Node* parsed_expr, const char* label, int format, FILE* out);
int BddEnc_dump_add_array_dot(BddEnc* self, AddArray* addarray, const char** labels, FILE* out);
int BddEnc_dump_add_array_davinci(BddEnc* self, AddArray* addarray, const char** labels,
                                  FILE* out);

// ---- cubes, masks and permutations ----
bdd_ptr BddEnc_get_input_vars_cube(BddEnc* self);
bdd_ptr BddEnc_get_state_vars_cube(BddEnc* self);
bdd_ptr BddEnc_get_next_state_vars_cube(BddEnc* self);
bdd_ptr BddEnc_get_frozen_vars_cube(BddEnc* self);
bdd_ptr BddEnc_get_state_frozen_vars_cube(BddEnc* self);
bdd_ptr BddEnc_get_state_next_frozen_vars_cube(BddEnc* self);
inline bdd_ptr BddEnc_get_state_frozen_next_vars_cube(BddEnc* self) {
  return BddEnc_get_state_next_frozen_vars_cube(self);
}
bdd_ptr BddEnc_state_var_to_next_state_var(BddEnc* self, bdd_ptr bdd);
bdd_ptr BddEnc_next_state_var_to_state_var(BddEnc* self, bdd_ptr bdd);
add_ptr BddEnc_state_var_to_next_state_var_add(BddEnc* self, add_ptr add);
add_ptr BddEnc_next_state_var_to_state_var_add(BddEnc* self, add_ptr add);
inline add_ptr BddEnc_add_state_var_to_next_state_var(BddEnc* self, add_ptr add) {
  return BddEnc_state_var_to_next_state_var_add(self, add);
}
bdd_ptr BddEnc_bdd_with_polarity(BddEnc* self, bdd_ptr bdd, int polarity);
add_ptr BddEnc_add_with_polarity(BddEnc* self, add_ptr add, int polarity);
add_ptr BddEnc_get_var_mask(BddEnc* self, Node* var);
add_ptr BddEnc_get_input_vars_mask_add(BddEnc* self);
add_ptr BddEnc_get_state_frozen_vars_mask_add(BddEnc* self);
add_ptr BddEnc_get_state_frozen_input_vars_mask_add(BddEnc* self);
bdd_ptr BddEnc_get_input_vars_mask(BddEnc* self);
bdd_ptr BddEnc_get_state_frozen_vars_mask(BddEnc* self);
bdd_ptr BddEnc_get_state_frozen_input_vars_mask(BddEnc* self);
add_ptr BddEnc_apply_input_vars_mask_add(BddEnc* self, add_ptr states);
add_ptr BddEnc_apply_state_frozen_vars_mask_add(BddEnc* self, add_ptr states);
add_ptr BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc* self, add_ptr states_inputs);
bdd_ptr BddEnc_apply_input_vars_mask(BddEnc* self, bdd_ptr inputs);
bdd_ptr BddEnc_apply_state_frozen_vars_mask(BddEnc* self, bdd_ptr states);
bdd_ptr BddEnc_apply_state_frozen_input_vars_mask(BddEnc* self, bdd_ptr states_inputs);
// filters: a combination of VFT_CURRENT, VFT_NEXT, VFT_INPUT, VFT_FROZEN.
bdd_ptr BddEnc_get_vars_cube(BddEnc* self, Set* vars, int filters);
bdd_ptr BddEnc_get_vars_cube_with_next(BddEnc* self, Set* vars);
bdd_ptr BddEnc_get_layer_vars_cube(BddEnc* self, SymbLayer* layer, int filters);
bool BddEnc_is_var_in_cube(BddEnc* self, Node* expr, add_ptr cube);
// New sequence of the variables of vars found in the cube (each followed by
// its NEXT form when that is in the cube and with_next is set).
NodeSeq* BddEnc_get_vars_in_cube(BddEnc* self, bdd_ptr cube, NodeSeq* vars, bool with_next);
void BddEnc_print_vars_in_cube(BddEnc* self, bdd_ptr cube, NodeSeq* vars, OStream* out);

// ---- from decision diagrams back to expressions ----
// AND(s1 = v1, AND(s2 = v2, ...)) of unshared cells (free with
// NodeMgr_free_list); *out_cube (when given) gets the conjunction.
Node* BddEnc_assign_symbols(BddEnc* self, bdd_ptr bdd, NodeSeq* symbols, bool only_in_support,
                            bdd_ptr* out_cube);
// Layer may be null; null result on failure.
Node* BddEnc_add_to_expr(BddEnc* self, add_ptr add, SymbLayer* det_layer);
Node* BddEnc_add_to_expr_unsimplified(BddEnc* self, add_ptr add, SymbLayer* det_layer);
Node* BddEnc_bdd_to_expr(BddEnc* self, bdd_ptr bdd);
// vars: scalar variables (no NEXT forms, no bits).
Node* BddEnc_bdd_to_wff(BddEnc* self, bdd_ptr bdd, NodeSeq* vars);
inline Node* BddEnc_bdd_to_var_expr(BddEnc* self, bdd_ptr bdd, NodeSeq* vars) {
  return BddEnc_bdd_to_wff(self, bdd, vars);
}
inline Node* BddEnc_bdd_to_expr_over(BddEnc* self, bdd_ptr bdd, NodeSeq* vars) {
  return BddEnc_bdd_to_wff(self, bdd, vars);
}
// One CONS list of COLON(symbol, value) pairs per prime implicant (array
// of Node*), the caller frees the array.
array_t* BddEnc_ComputePrimeImplicants(BddEnc* self, const char* layer_class, bdd_ptr formula);
