// Invariant checking: does a property hold in every reachable state?
//
// Forward reachability from the initial states and backward reachability
// from the bad states (those violating the property) are combined turn by
// turn; a direction heuristic chooses the step of each turn (forward only,
// backward only, zigzag, or the smaller of the two sets). Both searches
// keep exact breadth-first layers, so a state where they meet lies exactly
// at the depth of both frontiers and a shortest counterexample is read off
// the layers by walking them down (prefix) and up (suffix). Properties that
// mention inputs or next() are checked through the property rewriter's
// monitor copy. The forward layers go to the FSM's reachable-states cache,
// so later checks start from where this one stopped; with a cache, the
// first layer meeting the bad states is found by binary search.
//
// The "bdd-bmc" strategy hands the rest of a search over to SAT-based
// bounded model checking: from the forward frontier, a bounded path that
// reaches the backward frontier (avoiding the layers already explored) is a
// counterexample, and an induction proof on that restricted machine proves
// the invariant.
#include <string>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/exec/TraceStepBdd.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"

namespace {

constexpr char kSource[] = "core/mc/mcInvar";

bool always_true(DDMgr*, bdd_ptr, bdd_ptr, bdd_ptr, bdd_ptr, int) { return true; }
bool always_false(DDMgr*, bdd_ptr, bdd_ptr, bdd_ptr, bdd_ptr, int) { return false; }

void log_above(PellumEnv* env, int level, const char* fmt, int value = 0) {
  if (mc_verbose_above(env, level)) Logger_log(mc_logger(env), fmt, value);
}

Node* cons(PellumEnv* env, bdd_ptr b, Node* tail) { return mc_path_cons(mc_nodemgr(env), b, tail); }

// The element of a layer list at position i (0 = the head), null past the end.
Node* nth_cell(Node* list, int i) {
  while (list != nullptr && i-- > 0) list = cdr(list);
  return list;
}

// One search of check_invariant_forward_backward: its working sets and
// layer lists, all released at the end.
struct InvarSearch {
  PellumEnv* env;
  BddFsm* fsm;  // the (rewritten) property's machine
  BddEnc* enc;
  DDMgr* dd;
  BddHandle invar;
  BddHandle init;
  BddHandle reach;     // R
  BddHandle fwd;       // F
  BddHandle bad;       // B
  BddHandle back;      // G
  BddHandle junction;  // J
  Node* fwd_list = nullptr;
  Node* bad_list = nullptr;
  int diameter = 0;      // j
  int bug_diameter = 0;  // k
  int cached = 0;        // layers the search started from
  bool cache_complete = false;

  InvarSearch(PellumEnv* e, BddFsm* m)
      : env(e),
        fsm(m),
        enc(BddFsm_get_bdd_encoding(m)),
        dd(BddEnc_get_dd_manager(enc)),
        invar(dd, BddFsm_get_state_constraints(m)),
        init(dd, BddFsm_get_init(m)),
        reach(dd, nullptr),
        fwd(dd, nullptr),
        bad(dd, nullptr),
        back(dd, nullptr),
        junction(dd, nullptr) {}
  ~InvarSearch() {
    NodeMgr* mgr = mc_nodemgr(env);
    mc_path_free_until(dd, mgr, fwd_list, nullptr);
    mc_path_free_until(dd, mgr, bad_list, nullptr);
  }
  InvarSearch(const InvarSearch&) = delete;
  InvarSearch& operator=(const InvarSearch&) = delete;

  // Hands the forward list over to the FSM's cache.
  void cache_forward_list(int layers, bool complete) {
    BddFsm_update_cached_reachable_states(fsm, fwd_list, layers, complete);
    fwd_list = nullptr;
  }
};

void start_forward(InvarSearch* s) {
  bdd_ptr* layers = nullptr;
  int n = 0;
  s->cache_complete = BddFsm_get_cached_reachable_states(s->fsm, &layers, &n);
  if (n < 1) {
    s->cached = 0;
    s->reach.reset(bdd_and(s->dd, s->init.get(), s->invar.get()));
    s->fwd.reset(s->reach.dup());
    s->fwd_list = cons(s->env, s->reach.dup(), nullptr);
    s->diameter = 0;
    log_above(s->env, 1, "No cached information found.\n");
    log_above(s->env, 1, "Size of initial forward frontier states: %d bdd nodes\n",
              bdd_size(s->dd, s->fwd.get()));
    return;
  }
  s->cached = n;
  for (int i = 0; i < n; ++i) s->fwd_list = cons(s->env, bdd_dup(layers[i]), s->fwd_list);
  s->reach.reset(bdd_dup(layers[n - 1]));
  if (n == 1) {
    s->fwd.reset(bdd_dup(layers[0]));
  } else {
    BddHandle older(s->dd, bdd_not(s->dd, layers[n - 2]));
    s->fwd.reset(bdd_and(s->dd, layers[n - 1], older.get()));
  }
  s->diameter = n - 1;
  log_above(s->env, 1, "Cached information found\n");
  log_above(s->env, 1, "Size of current forward frontier states: %d bdd nodes\n",
            bdd_size(s->dd, s->fwd.get()));
  log_above(s->env, 1, "Cached diameter: %d\n", n);
}

void start_backward(InvarSearch* s, Node* property_expr) {
  BddHandle p(s->dd, BddEnc_expr_to_bdd(s->enc, property_expr, nullptr));
  BddHandle not_p(s->dd, bdd_not(s->dd, p.get()));
  s->bad.reset(bdd_and(s->dd, not_p.get(), s->invar.get()));
  s->bad_list = cons(s->env, s->bad.dup(), nullptr);
  s->back.reset(s->bad.dup());
  s->junction.reset(bdd_and(s->dd, s->bad.get(), s->reach.get()));
  log_above(s->env, 1, "Size of bad states: %d bdd nodes\n", bdd_size(s->dd, s->bad.get()));
  s->bug_diameter = 0;
}

// The first cached layer that meets the bad states (the layers grow, layer
// 0 does not meet them, the last one does).
int first_buggy_layer(InvarSearch* s, bdd_ptr* layers, int n) {
  int low = 0;
  int high = n - 1;
  int mid = high;
  for (;;) {
    if (high - low > 1) mid = (low + high) / 2;
    const bool buggy = bdd_intersected(s->dd, layers[mid], s->bad.get());
    const bool before = mid > 0 && bdd_intersected(s->dd, layers[mid - 1], s->bad.get());
    if (!buggy) {
      low = mid;
      mid = high;
    } else if (before) {
      high = mid;
    } else {
      if (mc_verbose_above(s->env, 1)) {
        Logger_log(mc_logger(s->env), "Found that state %d is safe and state %d is buggy.\n",
                   mid - 1, mid);
      }
      return mid;
    }
  }
}

// A bug among the initial or cached states: result 0, the status False.
int bug_in_known_states(InvarSearch* s, Prop* rp, NodeSeq* symbols, Trace** trace) {
  log_above(s->env, 1, "Bug found in initial state or in cached states\n");
  const bool counterexamples = get_counter_examples(s->env);
  BddHandle i0(s->dd, bdd_and(s->dd, s->init.get(), s->invar.get()));
  BddHandle x(s->dd, bdd_and(s->dd, i0.get(), s->bad.get()));
  if (!x.is_false()) {
    log_above(s->env, 1, "Bug found in initial state, terminating analysis.\n");
    Node* list = cons(s->env, i0.dup(), nullptr);
    if (counterexamples) *trace = build_counterexample_from_set(s->fsm, x.get(), list, nullptr, symbols);
    Prop_set_status(rp, Prop_False);
    if (s->cached == 0) {
      BddFsm_update_cached_reachable_states(s->fsm, list, 1, false);
    } else {
      mc_path_free_until(s->dd, mc_nodemgr(s->env), list, nullptr);
    }
    return 0;
  }
  log_above(s->env, 1, "The bug is not in the initial state.\n");
  if (counterexamples) {
    log_above(s->env, 1, "Starting the binary search to fin the shortest counterexample.\n");
    bdd_ptr* layers = nullptr;
    int n = 0;
    BddFsm_get_cached_reachable_states(s->fsm, &layers, &n);
    const int h = first_buggy_layer(s, layers, n);
    // Drop the layers above h from the forward list (newest first).
    Node* from_h = nth_cell(s->fwd_list, n - 1 - h);
    mc_path_free_until(s->dd, mc_nodemgr(s->env), s->fwd_list, from_h);
    s->fwd_list = from_h;
    BddHandle buggy(s->dd, bdd_and(s->dd, layers[h], s->bad.get()));
    *trace = build_counterexample_from_set(s->fsm, buggy.get(), s->fwd_list, nullptr, symbols);
  }
  Prop_set_status(rp, Prop_False);
  return 0;
}

void backward_step(InvarSearch* s) {
  BddHandle pre(s->dd, BddFsm_get_backward_image(s->fsm, s->back.get()));
  BddHandle next(s->dd, bdd_or(s->dd, s->bad.get(), pre.get()));
  BddHandle not_bad(s->dd, bdd_not(s->dd, s->bad.get()));
  s->back.reset(bdd_and(s->dd, next.get(), not_bad.get()));
  s->bad.reset(next.release());
  s->bad_list = cons(s->env, s->bad.dup(), s->bad_list);
  s->junction.reset(bdd_and(s->dd, s->bad.get(), s->reach.get()));
  ++s->bug_diameter;
  log_above(s->env, 1, "Performed backward step.\n");
  log_above(s->env, 1, "New bug diameter: %d.\n", s->bug_diameter);
  log_above(s->env, 1, "New bug frontier size: %d.\n", bdd_size(s->dd, s->back.get()));
}

void forward_step(InvarSearch* s) {
  BddHandle image(s->dd, BddFsm_get_forward_image(s->fsm, s->fwd.get()));
  BddHandle next(s->dd, bdd_or(s->dd, s->reach.get(), image.get()));
  BddHandle not_reach(s->dd, bdd_not(s->dd, s->reach.get()));
  s->fwd.reset(bdd_and(s->dd, next.get(), not_reach.get()));
  s->reach.reset(next.release());
  s->fwd_list = cons(s->env, s->reach.dup(), s->fwd_list);
  s->junction.reset(bdd_and(s->dd, s->bad.get(), s->fwd.get()));
  ++s->diameter;
  log_above(s->env, 1, "Performed forward step.\n");
  log_above(s->env, 1, "New diameter: %d.\n", s->diameter);
  log_above(s->env, 1, "New frontier size: %d.\n", bdd_size(s->dd, s->fwd.get()));
}

// The BE of a set of states (booleanized first).
be_ptr states_to_be(InvarSearch* s, BeEnc* be_enc, bdd_ptr states) {
  Node* expr = BddEnc_bdd_to_expr(s->enc, states);
  return Bmc_Conv_BexprToBe(be_enc, Compile_expr_to_bexpr(s->enc, expr));
}

// The second layer of a layer list (the states one layer before its head),
// FALSE when the list has at most `depth` <= 1 layers.
be_ptr previous_layer(InvarSearch* s, BeEnc* be_enc, Node* layers, int depth) {
  Node* second = depth > 1 ? nth_cell(layers, 1) : nullptr;
  if (second == nullptr) return Be_false(BeEnc_get_be_manager(be_enc));
  return states_to_be(s, be_enc, mc_path_bdd(second));
}

// The hand-over of the "bdd-bmc" strategy: the rest of the search is a
// bounded check on a machine that starts in the forward frontier and avoids
// the layers already explored; the property excludes the backward frontier.
// Answers like check_invariant_forward_backward.
int hand_over_to_bmc(InvarSearch* s, Prop* rp, NodeSeq* symbols, Trace** trace) {
  PellumEnv* env = s->env;
  BeFsm* be_fsm = Prop_get_be_fsm(rp);
  if (be_fsm == nullptr) be_fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  if (be_fsm == nullptr) ErrorMgr_report_error(mc_errmgr(env), "Error in BMC check!");
  BeEnc* be_enc = BeFsm_get_be_encoding(be_fsm);
  BeMgr* mgr = BeEnc_get_be_manager(be_enc);
  be_ptr reach_before = previous_layer(s, be_enc, s->fwd_list, s->diameter);
  be_ptr bad_before = previous_layer(s, be_enc, s->bad_list, s->bug_diameter);
  be_ptr invar = Be_and(mgr, Be_and(mgr, Be_not(mgr, reach_before), Be_not(mgr, bad_before)),
                        BeFsm_get_invar(be_fsm));
  be_ptr init = Be_and(mgr, invar, states_to_be(s, be_enc, s->fwd.get()));
  BeFsm* restricted = BeFsm_create(be_enc, init, invar, BeFsm_get_trans(be_fsm), BeFsm_get_fairness_list(be_fsm));
  ScopeExit destroy_restricted([&] { BeFsm_destroy(restricted); });
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* not_bad = Wff_to_nnf(env, Compile_expr_to_bexpr(s->enc, ExprMgr_not(exprs, BddEnc_bdd_to_expr(s->enc, s->back.get()))));

  const std::string alg = Bmc_opt_get_invar_alg(opt_handler(env));
  Trace* bmc_trace = nullptr;
  int answer = 3;
  if (alg == "classic") {
    answer = Bmc_check_invar_induction(env, restricted, not_bad, &bmc_trace, symbols);
  } else if (alg == "een-sorensson") {
    answer = Bmc_check_invar_een_sorensson(env, restricted, Prop_get_bool_sexp_fsm(rp), not_bad,
                                           Bmc_opt_get_length(opt_handler(env)), false, &bmc_trace);
  } else {
    StreamMgr_print_error(mc_streams(env), "'%s' is an invalid algorithm for BDD-BMC approach.\n", alg.c_str());
    StreamMgr_print_error(mc_streams(env), "Valid names are '%s' and '%s'.\n", "classic", "een-sorensson");
  }
  // The layers go to the cache once the counterexample has been read off them.
  const ScopeExit cache_update([s] {
    if (s->diameter > s->cached) s->cache_forward_list(s->diameter + 1, false);
  });
  switch (answer) {
    case 0:
      if (bmc_trace != nullptr) Trace_destroy(bmc_trace);
      Prop_set_status(rp, Prop_True);
      return 1;
    case 1:
      if (get_counter_examples(env) && bmc_trace != nullptr) {
        BddHandle first(
            s->dd, Trace_step_to_bdd(bmc_trace, Trace_first_step(bmc_trace), TRACE_MASK_STATE_FROZEN_VARS, s->enc));
        BddHandle last(s->dd,
                       Trace_step_to_bdd(bmc_trace, Trace_last_step(bmc_trace), TRACE_MASK_STATE_FROZEN_VARS, s->enc));
        *trace = build_counterexample(s->fsm, first.get(), last.get(), s->fwd_list, s->bad_list, symbols, &bmc_trace);
      }
      if (bmc_trace != nullptr) Trace_destroy(bmc_trace);
      Prop_set_status(rp, Prop_False);
      return 0;
    case 2:
      if (get_counter_examples(env) && bmc_trace != nullptr) {
        Prop_set_trace(rp, TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), bmc_trace) + 1);
      } else if (bmc_trace != nullptr) {
        Trace_destroy(bmc_trace);
      }
      Prop_set_status(rp, Prop_Unchecked);
      return 2;
    case 3:
      ErrorMgr_report_error(mc_errmgr(env), "Error in BMC check!");
    default:
      ErrorMgr_report_error(mc_errmgr(env), "Unexpected result in BMC check!");
  }
}

// The BDDs of the path from `from` through the layers of the list after
// its head, each step an image (forward) or preimage (backward) of the
// current state intersected with the layer. Appends (forward: state after
// input) or prepends (backward: input, state) to *path.
void walk_layers(BddFsm* fsm, bdd_ptr from, Node* layers, bool forward, Node** path,
                 const char* nil_error) {
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  BddEnc* enc = mc_enc(fsm);
  NodeMgr* mgr = mc_nodemgr(env);
  BddHandle cur(dd, bdd_dup(from));
  for (Node* cell = layers != nullptr ? cdr(layers) : nullptr; cell != nullptr; cell = cdr(cell)) {
    if (mc_path_bdd(cell) == nullptr) ErrorMgr_internal_error(mc_errmgr(env), "%s", nil_error);
    // Backwards, the layer (a set of current states) is conjoined to the
    // source of the preimage: the same meet, with products kept within it.
    BddHandle meet(dd, nullptr);
    if (forward) {
      BddHandle image(dd, BddFsm_get_forward_image(fsm, cur.get()));
      meet.reset(bdd_and(dd, image.get(), mc_path_bdd(cell)));
    } else {
      meet.reset(BddFsm_get_constrained_backward_image(fsm, cur.get(), mc_path_bdd(cell)));
    }
    if (meet.is_false()) ErrorMgr_internal_error(mc_errmgr(env), "Intersection == emptyset");
    BddHandle next(dd, BddEnc_pick_one_state(enc, meet.get()));
    BddHandle inputs(dd, forward ? BddFsm_states_to_states_get_inputs(fsm, cur.get(), next.get())
                                 : BddFsm_states_to_states_get_inputs(fsm, next.get(), cur.get()));
    bdd_ptr input = BddEnc_pick_one_input(enc, inputs.get());
    // Forward walks build newest first (the caller reverses); backward
    // walks prepend, which is forward order already.
    *path = mc_path_cons(mgr, input, *path);
    *path = mc_path_cons(mgr, next.dup(), *path);
    cur.reset(next.release());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void McCheckInvarOpts_init(McCheckInvarOpts* opts) { *opts = McCheckInvarOpts{}; }

bool McCheckInvarOpts_is_initialized(const McCheckInvarOpts* o) {
  return o->strategy != -1 && o->fb_heuristic != -1 && o->bddbmc_heuristic != -1 &&
         o->threshold != -1 && o->bmc_length != -1;
}

void McCheckInvarOpts_init_from_options(McCheckInvarOpts* o, PellumEnv* env) {
  o->strategy = get_check_invar_strategy(env);
  o->fb_heuristic = get_check_invar_forward_backward_heuristic(env);
  o->bddbmc_heuristic = get_check_invar_bddbmc_heuristic(env);
  o->threshold = get_check_invar_bddbmc_threshold(env);
  OptsHandler* opts = opt_handler(env);
  o->bmc_length = OptsHandler_is_option_registered(opts, "bmc_length")
                      ? OptsHandler_get_int_option_value(opts, "bmc_length")
                      : -1;
}

// ---------------------------------------------------------------------------
// Heuristics

bool forward_backward_heuristic(DDMgr* dd, bdd_ptr, bdd_ptr, bdd_ptr reachable, bdd_ptr bad,
                                int turn) {
  PellumEnv* env = DDMgr_get_environment(dd);
  switch (get_check_invar_forward_backward_heuristic(env)) {
    case MC_INVAR_FB_ZIGZAG: return turn % 2 == 1;
    case MC_INVAR_FB_SMALLEST: return bdd_size(dd, reachable) <= bdd_size(dd, bad);
    default: Utils_stop_invalid_code(kSource, __LINE__, "forward_backward_heuristic");
  }
}

bool stopping_heuristic(DDMgr* dd, bdd_ptr, bdd_ptr, bdd_ptr reachable, bdd_ptr bad, int turn) {
  PellumEnv* env = DDMgr_get_environment(dd);
  const int threshold = get_check_invar_bddbmc_threshold(env);
  switch (get_check_invar_bddbmc_heuristic(env)) {
    case MC_INVAR_BDDBMC_STEPS: return turn < threshold;
    case MC_INVAR_BDDBMC_SIZE: return bdd_size(dd, reachable) + bdd_size(dd, bad) < threshold;
    default: Utils_stop_invalid_code(kSource, __LINE__, "stopping_heuristic");
  }
}

// ---------------------------------------------------------------------------
// Entry points

void Mc_CheckInvar(PellumEnv* env, Prop* prop) {
  Mc_CheckInvar_With_Strategy(env, prop, get_check_invar_strategy(env), nullptr, false);
}

void Mc_CheckInvar_With_Strategy(PellumEnv* env, Prop* prop, int strategy, Trace** trace,
                                 bool silent) {
  if (get_cone_of_influence(env)) Prop_compute_bdd_fsm(env, prop);
  SexpFsm* scalar = Prop_get_scalar_sexp_fsm(prop);
  if (scalar == nullptr && !get_cone_of_influence(env)) {
    scalar = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  }
  NodeSeq* symbols = scalar != nullptr ? SexpFsm_get_symbols_list(scalar) : nullptr;
  check_invariant(env, prop, strategy, trace, silent, symbols);
}

void Mc_CheckInvarSilently(PellumEnv* env, Prop* prop, Trace** trace) {
  if (trace != nullptr) {
    Mc_CheckInvar_With_Strategy(env, prop, get_check_invar_strategy(env), trace, true);
    return;
  }
  // counter_examples is off for the check and set again afterwards (also
  // when an error unwinds through the check).
  const bool was_set = get_counter_examples(env);
  ScopeExit restore([&] {
    if (was_set) set_counter_examples(env);
  });
  unset_counter_examples(env);
  Mc_CheckInvar_With_Strategy(env, prop, get_check_invar_strategy(env), nullptr, true);
}

void check_invariant(PellumEnv* env, Prop* prop, int strategy, Trace** trace, bool silent,
                     NodeSeq* symbols) {
  if (mc_verbose_above(env, 0)) {
    Logger* logger = mc_logger(env);
    Logger_log(logger, "evaluating ");
    Mc_print_invariant_header(Logger_get_ostream(logger), prop, get_prop_print_method(env));
    Logger_log(logger, "\n");
  }
  BddFsm* fsm = Prop_compute_bdd_fsm(env, prop);
  const bool complete = BddFsm_get_cached_reachable_states(fsm, nullptr, nullptr);
  if (BddFsm_has_reachable_states_set(fsm) && !complete) {
    BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
    DDMgr* dd = BddEnc_get_dd_manager(enc);
    BddHandle reach(dd, BddFsm_get_reachable_states(fsm));
    BddHandle p(dd, BddEnc_expr_to_bdd(enc, Prop_get_expr_core(prop), nullptr));
    bool holds = false;
    if (Prop_needs_rewriting(BaseEnc_get_symb_table(enc), prop)) {
      BddHandle not_p(dd, bdd_not(dd, p.get()));
      BddHandle pre(dd, BddTrans_get_backward_state_image(BddFsm_get_trans(fsm), not_p.get()));
      holds = !bdd_intersected(dd, reach.get(), pre.get());
    } else {
      holds = bdd_entailed(dd, reach.get(), p.get()) != 0;
    }
    Prop_set_status(prop, holds ? Prop_True : Prop_False);
  } else {
    McInvarHeuristic direction = nullptr;
    McInvarHeuristic stop = always_true;
    switch (strategy) {
      case MC_INVAR_FORWARD: direction = always_false; break;
      case MC_INVAR_BACKWARD: direction = always_true; break;
      case MC_INVAR_FORWARD_BACKWARD: direction = forward_backward_heuristic; break;
      case MC_INVAR_BDD_BMC:
        direction = forward_backward_heuristic;
        stop = stopping_heuristic;
        break;
      default: Utils_stop_invalid_code(kSource, __LINE__, "check_invariant");
    }
    Trace* result = nullptr;
    check_invariant_forward_backward(env, fsm, prop, direction, stop, symbols, &result);
    if (get_counter_examples(env) && result != nullptr) {
      if (trace != nullptr) {
        *trace = result;
      } else {
        TraceMgr* mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
        Prop_set_trace(prop, TraceMgr_register_trace(mgr, result) + 1);
      }
    } else if (result != nullptr) {
      Trace_destroy(result);
    }
  }
  if (!silent) print_invariant_result(env, prop);
}

int check_invariant_forward_backward(PellumEnv* env, BddFsm* fsm, Prop* prop,
                                     McInvarHeuristic direction, McInvarHeuristic stop,
                                     NodeSeq* symbols, Trace** trace) {
  const bool bdd_bmc = stop == stopping_heuristic;
  if (bdd_bmc) Prop_compute_be_fsm(env, prop);
  Prop_Rewriter* rewriter = Prop_Rewriter_create(env, prop, 1, 0, bdd_bmc ? FSM_TYPE_BDD | FSM_TYPE_BE : FSM_TYPE_BDD,
                                                 BddFsm_get_bdd_encoding(fsm));
  // The rewriter goes on every exit, also when the search unwinds (e.g. the
  // BDD-BMC hand-over error).
  ScopeExit release_rewriter([&] {
    Prop_Rewriter_update_original_property(rewriter);
    Prop_Rewriter_destroy(rewriter);
  });
  Prop* rp = Prop_Rewriter_rewrite(rewriter);
  BddFsm* rfsm = Prop_get_bdd_fsm(rp) != nullptr ? Prop_get_bdd_fsm(rp) : fsm;
  int result = 1;
  {
    InvarSearch s(env, rfsm);
    start_forward(&s);
    start_backward(&s, Prop_get_expr_core(rp));
    if (bdd_intersected(s.dd, s.reach.get(), s.bad.get())) {
      result = bug_in_known_states(&s, rp, symbols, trace);
    } else if (s.cache_complete) {
      log_above(env, 1,
                "Cached analysis is complete, and there is no intersection with buggy states.\n");
      Prop_set_status(rp, Prop_True);
    } else {
      log_above(env, 1, "Starting forward-backward reachability analysis.\n");
      for (int turn = 0; !s.back.is_false() && !s.fwd.is_false() && s.junction.is_false();
           ++turn) {
        mc_check_interrupt(env);
        log_above(env, 1, "Begin of turn %d.\n", turn);
        if (!stop(s.dd, s.back.get(), s.fwd.get(), s.reach.get(), s.bad.get(), turn)) {
          return hand_over_to_bmc(&s, rp, symbols, trace);
        }
        if (direction(s.dd, s.back.get(), s.fwd.get(), s.reach.get(), s.bad.get(), turn)) {
          backward_step(&s);
        } else {
          forward_step(&s);
        }
      }
      if (!s.junction.is_false()) {
        Prop_set_status(rp, Prop_False);
        if (get_counter_examples(env)) {
          *trace = build_counterexample_from_set(rfsm, s.junction.get(), s.fwd_list, s.bad_list,
                                                 symbols);
        }
        result = 0;
      } else {
        Prop_set_status(rp, Prop_True);
      }
      if (s.diameter > s.cached) s.cache_forward_list(s.diameter + 1, s.fwd.is_false());
    }
  }
  return result;
}

Trace* build_counterexample(BddFsm* fsm, bdd_ptr first, bdd_ptr last, Node* fwd_list,
                            Node* bad_list, NodeSeq* symbols, Trace** middle) {
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  BddEnc* enc = mc_enc(fsm);
  NodeMgr* mgr = mc_nodemgr(env);

  // Suffix: from `last` down the bad layers (built newest first, then
  // reversed into forward order).
  Node* suffix = nullptr;
  if (bad_list != nullptr) {
    suffix = mc_path_cons(mgr, bdd_dup(last), nullptr);
    walk_layers(fsm, last, bad_list, true, &suffix, "b_list == Nil");
    suffix = node_list_reverse(suffix);
  }
  // Prefix: from `first` down the forward layers, prepending (so it comes
  // out in forward order).
  Node* prefix = mc_path_cons(mgr, bdd_dup(first), nullptr);
  walk_layers(fsm, first, fwd_list, false, &prefix, "f_list == Nil");

  const char* desc = "AG alpha Counterexample";
  Trace* head = Mc_create_trace_from_bdd_list(enc, symbols, desc, TRACE_TYPE_CNTEXAMPLE, prefix);
  Trace* tail = Mc_create_trace_from_bdd_list(enc, symbols, desc, TRACE_TYPE_CNTEXAMPLE, suffix);
  Mc_free_bdd_path(dd, prefix);
  Mc_free_bdd_path(dd, suffix);

  Trace* mid = middle != nullptr ? *middle : nullptr;
  if (middle != nullptr) *middle = nullptr;
  Trace* result = head;
  if (result == nullptr) {
    result = mid;
  } else if (mid != nullptr) {
    result = Trace_concat(result, &mid);
  }
  if (result == nullptr) return tail;
  if (tail != nullptr) result = Trace_concat(result, &tail);
  return result;
}

Trace* build_counterexample_from_set(BddFsm* fsm, bdd_ptr set, Node* fwd_list, Node* bad_list,
                                     NodeSeq* symbols) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle state(dd, BddEnc_pick_one_state(mc_enc(fsm), set));
  return build_counterexample(fsm, state.get(), state.get(), fwd_list, bad_list, symbols, nullptr);
}

void print_invariant_result(PellumEnv* env, Prop* prop) {
  OStream* out = StreamMgr_get_output_ostream(mc_streams(env));
  const int method = get_prop_print_method(env);
  const bool counterexamples = get_counter_examples(env);
  auto print_trace = [&] {
    OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), nullptr, -1,
                            Prop_get_trace(prop) - 1);
  };
  const PropStatus status = Prop_get_status(prop);
  if (status == Prop_False) {
    OStream_printf(out, "-- ");
    Mc_print_invariant_header(out, prop, method);
    OStream_printf(out, " is false\n");
    if (!counterexamples) return;
    if (Prop_get_trace(prop) == 0) {
      OStream_printf(out,
                     "-- Cannot build counter-example. Layers informations are not available\n");
      return;
    }
    print_trace();
    return;
  }
  if (status == Prop_True) {
    OStream_printf(out, "-- ");
    Mc_print_invariant_header(out, prop, method);
    OStream_printf(out, " is true\n");
    return;
  }
  if (status == Prop_Unchecked && Prop_get_trace(prop) != 0) {
    OStream_printf(out, "-- cannot prove the ");
    Mc_print_invariant_header(out, prop, method);
    OStream_printf(out, " is true or false : the induction fails\n");
    if (counterexamples) print_trace();
    return;
  }
  OStream_printf(out, "-- ");
  Mc_print_invariant_header(out, prop, method);
  ErrorMgr_report_error(mc_errmgr(env), "Unknown property state!");
}
