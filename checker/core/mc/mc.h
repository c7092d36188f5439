// BDD model checking of CTL, COMPUTE and invariant properties.
//
// The package holds:
//  * CTL evaluation: a formula becomes the BDD of the states of a BddFsm that
//    satisfy it under the machine's fairness (fixpoints over backward
//    images; the universal operators through negation), and the AG-only
//    search with its shortest counterexamples over reachable layers;
//  * witnesses and counterexamples: a path of BDDs extended by walking the
//    formula (`explain`);
//  * the quantitative MIN/MAX formulae of COMPUTE;
//  * invariant checking by forward, backward and forward-backward search;
//  * the drivers the property `verify` operation and the commands call.
//
// Conventions: every BDD returned is a new reference the caller releases
// with bdd_free; BDD arguments are borrowed. Paths are lists of unshared
// node cells (NodeMgr_cons) holding BDDs owned by the list; while being
// built they are newest first (the head is the last state reached, then the
// input that led to it, and so on).
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddEnc;
class BddFsm;
class DDMgr;
class NodeSeq;
class OStream;
class Prop;
class Trace;
struct Node;

// ---------------------------------------------------------------------------
// CTL evaluation

// The states satisfying the formula in the context (a NULL formula is true).
bdd_ptr eval_ctl_spec(BddFsm* fsm, BddEnc* enc, Node* formula, Node* context);
// Each non-list element of the list becomes a shared BDD node (type BDD)
// holding its evaluation; list cells are rebuilt as shared CONS cells.
Node* eval_formula_list(BddFsm* fsm, BddEnc* enc, Node* list, Node* context);
// Releases the BDDs held by a list made by eval_formula_list.
void free_formula_list(DDMgr* dd, Node* list);

// Fixpoint operations on a machine (fair semantics).
bdd_ptr ex(BddFsm* fsm, bdd_ptr g);
bdd_ptr eu(BddFsm* fsm, bdd_ptr f, bdd_ptr g);
bdd_ptr ef(BddFsm* fsm, bdd_ptr g);
bdd_ptr eg(BddFsm* fsm, bdd_ptr g);
bdd_ptr au(BddFsm* fsm, bdd_ptr f, bdd_ptr g);
bdd_ptr ebu(BddFsm* fsm, bdd_ptr f, bdd_ptr g, int inf, int sup);
bdd_ptr ebf(BddFsm* fsm, bdd_ptr g, int inf, int sup);
bdd_ptr abu(BddFsm* fsm, bdd_ptr f, bdd_ptr g, int inf, int sup);
bdd_ptr ebg(BddFsm* fsm, bdd_ptr g, int inf, int sup);
// The same on state-input pairs.
bdd_ptr ex_si(BddFsm* fsm, bdd_ptr z);
bdd_ptr eu_si(BddFsm* fsm, bdd_ptr f, bdd_ptr g);
bdd_ptr eg_si(BddFsm* fsm, bdd_ptr q0);

// AG-only search. The counter counts the AG operators met (the caller
// starts it at 0).
bool mc_is_ag_only_formula(Node* formula, int* counter);
// True when the formula holds; false otherwise, with the counterexample (when
// counter_examples is set) stored in *trace (trace may be NULL).
bool mc_check_ag_only(BddFsm* fsm, BddEnc* enc, Prop* prop, Node* formula, Node* context,
                      NodeSeq* symbols, Trace** trace);
// A shortest path (forward order: state, input, state, ...) from an initial
// state to a state of `bad`; NULL when no state of `bad` is reachable.
Node* Mc_shortest_path_to_states(BddFsm* fsm, bdd_ptr bad);

// ---------------------------------------------------------------------------
// Witnesses and counterexamples (paths newest first; NULL = no extension)

Node* explain(BddFsm* fsm, BddEnc* enc, Node* path, Node* formula, Node* context);
Node* ex_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr g);
Node* eu_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr f, bdd_ptr g);
Node* ebu_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr f, bdd_ptr g, int inf, int sup);
Node* ebg_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr g, int inf, int sup);
Node* eg_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr g);
Node* eg_explain_reach_fairness(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr f, bdd_ptr target,
                                bdd_ptr constraint);
Node* explain_and(BddFsm* fsm, BddEnc* enc, Node* path, Node* formula, Node* context);
Node* path_restrict_head(BddFsm* fsm, BddEnc* enc, Node* path, Node* formula, Node* context);
Node* path_extend(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr from, bdd_ptr to);
void explain_check_state_reachable(BddFsm* fsm, BddEnc* enc, bdd_ptr state, const char* caller);
// Releases every BDD of a path, then its cells.
void Mc_free_bdd_path(DDMgr* dd, Node* path);

// ---------------------------------------------------------------------------
// Quantitative COMPUTE formulae: a number of transitions, or one of:
inline constexpr int MC_COMPUTE_INFINITY = -1;
inline constexpr int MC_COMPUTE_UNDEFINED = -2;

int eval_compute(BddFsm* fsm, BddEnc* enc, Node* formula, Node* context);
int minu(BddFsm* fsm, bdd_ptr a, bdd_ptr b);
int maxu(BddFsm* fsm, bdd_ptr a, bdd_ptr b);

// ---------------------------------------------------------------------------
// Invariant checking

// Strategy and heuristic codes (those of the check_invar_* options).
inline constexpr int MC_INVAR_FORWARD = 0;
inline constexpr int MC_INVAR_BACKWARD = 1;
inline constexpr int MC_INVAR_FORWARD_BACKWARD = 2;
inline constexpr int MC_INVAR_BDD_BMC = 3;
inline constexpr int MC_INVAR_FB_ZIGZAG = 0;
inline constexpr int MC_INVAR_FB_SMALLEST = 1;
inline constexpr int MC_INVAR_BDDBMC_STEPS = 0;
inline constexpr int MC_INVAR_BDDBMC_SIZE = 1;

// The settings of one check_invar run; -1 means "not set".
struct McCheckInvarOpts {
  int strategy = -1;
  int fb_heuristic = -1;
  int bddbmc_heuristic = -1;
  int threshold = -1;
  int bmc_length = -1;
};

void McCheckInvarOpts_init(McCheckInvarOpts* opts);
bool McCheckInvarOpts_is_initialized(const McCheckInvarOpts* opts);
void McCheckInvarOpts_init_from_options(McCheckInvarOpts* opts, PellumEnv* env);

// A search heuristic: (DD manager, backward frontier, forward frontier,
// reachable states, bad states, turn) -> decision.
using McInvarHeuristic = bool (*)(DDMgr* dd, bdd_ptr back_frontier, bdd_ptr fwd_frontier,
                                  bdd_ptr reachable, bdd_ptr bad, int turn);
bool forward_backward_heuristic(DDMgr* dd, bdd_ptr back_frontier, bdd_ptr fwd_frontier,
                                bdd_ptr reachable, bdd_ptr bad, int turn);
bool stopping_heuristic(DDMgr* dd, bdd_ptr back_frontier, bdd_ptr fwd_frontier,
                        bdd_ptr reachable, bdd_ptr bad, int turn);

void Mc_CheckInvar(PellumEnv* env, Prop* prop);
void Mc_CheckInvar_With_Strategy(PellumEnv* env, Prop* prop, int strategy, Trace** trace,
                                 bool silent);
void Mc_CheckInvarSilently(PellumEnv* env, Prop* prop, Trace** trace);
void check_invariant(PellumEnv* env, Prop* prop, int strategy, Trace** trace, bool silent,
                     NodeSeq* symbols);
// 0 the invariant is false, 1 true, 2 undecided.
int check_invariant_forward_backward(PellumEnv* env, BddFsm* fsm, Prop* prop,
                                     McInvarHeuristic direction, McInvarHeuristic stop,
                                     NodeSeq* symbols, Trace** trace);
Trace* build_counterexample(BddFsm* fsm, bdd_ptr first, bdd_ptr last, Node* fwd_list,
                            Node* bad_list, NodeSeq* symbols, Trace** middle);
Trace* build_counterexample_from_set(BddFsm* fsm, bdd_ptr set, Node* fwd_list, Node* bad_list,
                                     NodeSeq* symbols);
void print_invariant_result(PellumEnv* env, Prop* prop);

// ---------------------------------------------------------------------------
// Drivers

// "specification " + the property + " " on the stream.
void Mc_print_specification_header(OStream* stream, Prop* prop, int print_method);

void Mc_CheckCTLSpec(PellumEnv* env, Prop* prop);
void Mc_CheckAGOnlySpec(PellumEnv* env, Prop* prop);
void Mc_CheckCompute(PellumEnv* env, Prop* prop);
// 0 on success, 1 when an error was caught.
int Mc_CheckInvarWithOptions(PellumEnv* env, Prop* prop, const McCheckInvarOpts* opts);
inline int Mc_check_invar_with_opts(PellumEnv* env, Prop* prop, const McCheckInvarOpts* opts) {
  return Mc_CheckInvarWithOptions(env, prop, opts);
}
// index -1: every LTL-convertible PSL property. 0 on success.
int Mc_CheckPslSpec(PellumEnv* env, int index);
inline int Mc_check_psl_spec(PellumEnv* env, int index) { return Mc_CheckPslSpec(env, index); }
int mc_check_psl_property(PellumEnv* env, Prop* prop);
void Mc_CheckLanguageEmptiness(PellumEnv* env, BddFsm* fsm, bool all_initial, bool verbose);
