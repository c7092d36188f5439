// The finite-state machine of the model in BDD form: initial states, state
// and input constraints, the clustered transition relation and the fairness
// lists over the variables of one BDD encoding. On top of them: the images
// every BDD check uses, the reachable states (frontier iteration, stored as
// cumulative distance layers), fair states (Emerson-Lei fixpoint backward or
// forward), deadlock and totality checks, statistics and DOT dumps. Every
// derived set is cached; copies share the cache.
//
// Every BDD returned is a new reference the caller releases; arguments are
// borrowed. The model's FSM lives in the environment under ENV_BDD_FSM.
#pragma once

#include <cstdio>
#include <memory>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/fsm/bdd/FairnessList.h"

class BddEnc;
class BddTrans;
class BddFsmCache;
class OStream;
class SymbTable;
struct Node;

// Fair-state algorithms (option oreg_justice_emptiness_bdd_algorithm).
enum BddOregJusticeEmptinessBddAlgorithmType {
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_INVALID = -1,
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD = 0,
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD = 1,
};

// Options forward Emerson-Lei needs (flags of BddFsm_EL_fwd_*).
enum {
  BDD_EL_FWD_OPT_FORWARD_SEARCH = 1,
  BDD_EL_FWD_OPT_LTL_TABLEAU_FORWARD_SEARCH = 2,
  BDD_EL_FWD_OPT_USE_REACHABLE_STATES = 4,
  BDD_EL_FWD_OPT_COUNTER_EXAMPLES = 8,
  BDD_EL_FWD_OPT_ALL = 15,
};

// A transition relation made on first use: make runs once for an FSM and
// all its copies, which then take copies of what it made. A builder derives
// its recipe from this (holding what the relation is made from).
class BddFsmTransRecipe {
 public:
  BddFsmTransRecipe() = default;
  BddFsmTransRecipe(const BddFsmTransRecipe&) = delete;
  BddFsmTransRecipe& operator=(const BddFsmTransRecipe&) = delete;
  virtual ~BddFsmTransRecipe();
  // A new relation, owned by the caller.
  virtual BddTrans* make() const = 0;
  BddTrans* made = nullptr;  // the first make's, for the FSM and its copies
};

class BddFsm {
 public:
  DDMgr* dd = nullptr;
  SymbTable* symb_table = nullptr;
  BddEnc* enc = nullptr;  // not owned
  BddHandle init;
  BddHandle invar;
  BddHandle input_constr;
  // Null until first use when the FSM was made with a recipe; read it
  // through BddFsm_get_trans.
  mutable BddTrans* trans = nullptr;
  std::shared_ptr<BddFsmTransRecipe> trans_recipe;
  JusticeList* justice = nullptr;
  CompassionList* compassion = nullptr;
  BddFsmCache* cache = nullptr;
};

// ---- life cycle and accessors ----
// Keeps referenced copies of the BDDs; takes the transition relation and
// the two lists.
BddFsm* BddFsm_create(BddEnc* encoding, bdd_ptr init, bdd_ptr invar, bdd_ptr trans_constr,
                      BddTrans* trans, JusticeList* justice, CompassionList* compassion);
// The same with the transition relation made by the recipe when an image
// (or anything else that reads it) first needs it.
BddFsm* BddFsm_create_with_trans_recipe(BddEnc* encoding, bdd_ptr init, bdd_ptr invar, bdd_ptr trans_constr,
                                        std::shared_ptr<BddFsmTransRecipe> recipe, JusticeList* justice,
                                        CompassionList* compassion);
BddFsm* BddFsm_copy(const BddFsm* self);
void BddFsm_destroy(BddFsm* self);
void BddFsm_apply_synchronous_product(BddFsm* self, const BddFsm* other);

BddEnc* BddFsm_get_bdd_encoding(const BddFsm* self);
// Makes the transition relation first when it was left to a recipe.
BddTrans* BddFsm_get_trans(const BddFsm* self);
JusticeList* BddFsm_get_justice(const BddFsm* self);
CompassionList* BddFsm_get_compassion(const BddFsm* self);
bdd_ptr BddFsm_get_init(const BddFsm* self);
bdd_ptr BddFsm_get_state_constraints(const BddFsm* self);
bdd_ptr BddFsm_get_input_constraints(const BddFsm* self);
bdd_ptr BddFsm_get_monolithic_trans(BddFsm* self);

// ---- images ----
bdd_ptr BddFsm_get_forward_image(const BddFsm* self, bdd_ptr states);
bdd_ptr BddFsm_get_constrained_forward_image(const BddFsm* self, bdd_ptr states, bdd_ptr constraints);
bdd_ptr BddFsm_get_state_input_constrained_forward_image(const BddFsm* self, bdd_ptr states,
                                                         bdd_ptr si_constraints);
bdd_ptr BddFsm_get_forward_image_states_inputs(const BddFsm* self, bdd_ptr si);
bdd_ptr BddFsm_get_constrained_forward_image_states_inputs(const BddFsm* self, bdd_ptr si,
                                                           bdd_ptr constraints);
bdd_ptr BddFsm_get_backward_image(const BddFsm* self, bdd_ptr states);
bdd_ptr BddFsm_get_constrained_backward_image(const BddFsm* self, bdd_ptr states,
                                              bdd_ptr constraints);
bdd_ptr BddFsm_get_weak_backward_image(const BddFsm* self, bdd_ptr states);
bdd_ptr BddFsm_get_strong_backward_image(BddFsm* self, bdd_ptr states);
bdd_ptr BddFsm_get_k_backward_image(const BddFsm* self, bdd_ptr states, int k);
bdd_ptr BddFsm_states_to_states_get_inputs(const BddFsm* self, bdd_ptr cur_states,
                                           bdd_ptr next_states);
bdd_ptr BddFsm_states_inputs_to_inputs(const BddFsm* self, bdd_ptr si);
bdd_ptr BddFsm_states_inputs_to_states(const BddFsm* self, bdd_ptr si);

// ---- reachability ----
// Limits: -1 = none. Returns whether the fixpoint is reached; *diameter gets
// the layer count.
bool BddFsm_compute_reachable(BddFsm* self, int k, int max_seconds, int* diameter);
bool BddFsm_expand_cached_reachable_states(BddFsm* self, int k, int max_seconds);
bdd_ptr BddFsm_get_reachable_states(BddFsm* self);
bool BddFsm_reachable_states_computed(const BddFsm* self);
bool BddFsm_has_reachable_states_set(const BddFsm* self);
// The cached layers (borrowed, oldest first) and their count, no computing.
bool BddFsm_get_cached_reachable_states(const BddFsm* self, bdd_ptr** layers, int* size);
void BddFsm_set_reachable_states(BddFsm* self, bdd_ptr reachable);
// layers: a CONS list of BDD handles, newest first; the cache takes the
// BDDs and the cells are freed.
void BddFsm_update_cached_reachable_states(BddFsm* self, Node* layers, int size, bool completed);
int BddFsm_get_diameter(BddFsm* self);
bdd_ptr BddFsm_get_reachable_states_at_distance(BddFsm* self, int distance);
int BddFsm_get_distance_of_states(BddFsm* self, bdd_ptr states);
int BddFsm_get_distance_of_all_states(BddFsm* self, bdd_ptr states);
void BddFsm_copy_cache(BddFsm* self, const BddFsm* other, bool keep_family, bool compute);
void BddFsm_set_cache_from(BddFsm* self, const BddFsm* other, bool share);

// ---- fairness, deadlock and checks ----
bdd_ptr BddFsm_get_fair_states_inputs(BddFsm* self);
bdd_ptr BddFsm_get_revfair_states_inputs(BddFsm* self);
bdd_ptr BddFsm_get_fair_states(BddFsm* self);
bdd_ptr BddFsm_get_revfair_states(BddFsm* self);
bool BddFsm_is_fair_states(BddFsm* self, bdd_ptr states);
bdd_ptr BddFsm_get_not_successor_states(BddFsm* self);
bool BddFsm_is_total(BddFsm* self);
bdd_ptr BddFsm_get_deadlock_states(BddFsm* self);
bool BddFsm_is_deadlock_free(BddFsm* self);

// Totality and deadlock check (check_fsm): findings on the output stream.
void BddFsm_check_machine(BddFsm* fsm);

// ---- printing and dumps ----
void BddFsm_print_info(const BddFsm* self, OStream* out);
// The diameter and reachable-state count lines (and the states or formula
// when asked) without the frame.
void BddFsm_print_reachable_states_info(BddFsm* fsm, bool print_states, bool print_defines,
                                        bool print_formula, OStream* out);
int BddFsm_print_reachable_states(BddFsm* self, PellumEnv* env, OStream* stream, bool verbose,
                                  bool print_defines, bool formula);
// Both return 0.
int BddFsm_print_fair_states(BddFsm* self, PellumEnv* env, bool verbose);
int BddFsm_print_fair_transitions(BddFsm* self, PellumEnv* env, bool verbose);
// Dumps the selected parts of the FSM under ENV_BDD_FSM (and the expression
// when given) as one DOT graph; 0 on success.
int BddFsm_dump_fsm(PellumEnv* env, Node* node_expr, const char* str_constr, bool init,
                    bool invar, bool trans, bool fair, bool reachable, std::FILE* outfile);

// ---- fair-state algorithms and forward Emerson-Lei options ----
const char* BddFsm_EL_algorithm_to_string(int algorithm);
int BddFsm_EL_algorithm_from_string(const char* name);
void BddFsm_print_EL_algorithms(std::FILE* file);
bool BddFsm_EL_fwd_check_options(PellumEnv* env, unsigned int flags, bool print);
// Returns the saved values (to pass to BddFsm_EL_fwd_restore_options).
char* BddFsm_EL_fwd_set_options(PellumEnv* env, unsigned int flags);
void BddFsm_EL_fwd_restore_options(PellumEnv* env, unsigned int flags, char* saved);
