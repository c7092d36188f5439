// Quantitative COMPUTE formulae: MIN [a, b], the length of a shortest path
// from an a-state to a b-state (forward breadth-first search), and
// MAX [a, b], the length of a longest path from an a-state that avoids b
// (backward search over the states outside b, layer by layer). Both work on
// the reachable fair states that satisfy the state constraints; infinity
// and undefined are the two special results.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

void log_start(BddFsm* fsm, const char* fmt) {
  PellumEnv* env = mc_env(fsm);
  if (mc_verbose_above(env, 1)) mc_log_context(env, fmt);
}

// The numbering starts at 1, so Rp1 is the set for length 0. The verbosity test comes first to
// spare the counting of states and nodes when nothing is logged.
void log_size(BddFsm* fsm, int iteration, bdd_ptr r) {
  PellumEnv* env = mc_env(fsm);
  if (!mc_verbose_above(env, 1)) return;
  Logger_log(mc_logger(env), "size of Rp%d = %g states, %d BDD nodes\n", iteration,
             BddEnc_count_states_of_bdd(mc_enc(fsm), r), bdd_size(mc_dd(fsm), r));
}

// The intermediate BDD is released with its handle; the result is a new reference for the caller
// to release.
bdd_ptr and3(DDMgr* dd, bdd_ptr a, bdd_ptr b, bdd_ptr c) {
  BddHandle ab(dd, bdd_and(dd, a, b));
  return bdd_and(dd, ab.get(), c);
}

}  // namespace

int eval_compute(BddFsm* fsm, BddEnc* enc, Node* n, Node* context) {
  PellumEnv* env = mc_env_of_enc(enc);
  ErrorMgr* errmgr = mc_errmgr(env);
  if (n == nullptr) ErrorMgr_internal_error(errmgr, "eval_compute: n = NIL\n");
  McLineScope line(node_get_lineno(n));
  // Nested contexts are peeled from the outside in, so the innermost one applies to both operands.
  while (node_get_type(n) == CONTEXT) {
    context = car(n);
    n = cdr(n);
    if (n == nullptr) ErrorMgr_internal_error(errmgr, "eval_compute_recur: n = NIL\n");
  }
  const int type = node_get_type(n);
  // This test must come before the choice below, which would send any type other than MINU to
  // maxu.
  if (type != MINU && type != MAXU) {
    ErrorMgr_internal_error(errmgr, "eval_compute: type = %d\n", type);
  }
  DDMgr* dd = mc_dd(fsm);
  BddHandle a(dd, eval_ctl_spec(fsm, enc, car(n), context));
  BddHandle b(dd, eval_ctl_spec(fsm, enc, cdr(n), context));
  ErrorMgr_set_context_expr(errmgr, n);
  return type == MINU ? minu(fsm, a.get(), b.get()) : maxu(fsm, a.get(), b.get());
}

// Grows r from the a-states by adding fair successors, so after k rounds it holds what is
// reachable within k steps, and the first k at which r meets b is the result. With transitions s0
// to s1 to s2, a = {s0} and b = {s2}, r is {s0}, {s0, s1}, then {s0, s1, s2}, which gives 2. A
// start state already in b gives 0.
int minu(BddFsm* fsm, bdd_ptr a, bdd_ptr b) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
  BddHandle fair(dd, BddFsm_get_fair_states(fsm));
  BddHandle reach(dd, BddFsm_get_reachable_states(fsm));
  BddHandle a1(dd, and3(dd, a, fair.get(), reach.get()));
  BddHandle b1(dd, and3(dd, b, fair.get(), reach.get()));
  log_start(fsm, "minu: computing fixed point approximations for %N ...\n");
  BddHandle r(dd, bdd_and(dd, a1.get(), invar.get()));
  for (int k = 0, i = 1;; ++k, ++i) {
    mc_check_interrupt(mc_env(fsm));
    log_size(fsm, i, r.get());
    if (bdd_intersected(dd, r.get(), b1.get())) return k;
    BddHandle image(dd, BddFsm_get_forward_image(fsm, r.get()));
    BddHandle fair_image(dd, bdd_and(dd, image.get(), fair.get()));
    BddHandle next(dd, bdd_or(dd, r.get(), fair_image.get()));
    // BDDs are canonical within a manager, so equal pointers mean equal sets: nothing new was
    // reached and b cannot be met later. An empty start set also ends here, as infinity.
    if (next.get() == r.get()) return MC_COMPUTE_INFINITY;
    r.reset(next.release());
  }
}

// After k rounds r holds the states that begin a path of k transitions staying outside b; the
// first k at which no a-state is left is the result. With transitions s0 to s1 to s2, a = {s0} and
// b = {s2}, r is {s0, s1}, {s0}, then empty, which gives 2.
int maxu(BddFsm* fsm, bdd_ptr a, bdd_ptr b) {
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  StreamMgr* streams = mc_streams(env);
  BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
  BddHandle fair(dd, BddFsm_get_fair_states(fsm));
  BddHandle reach(dd, BddFsm_get_reachable_states(fsm));
  const bool no_fair_states = fair.is_false();

  BddHandle start(dd, and3(dd, a, invar.get(), reach.get()));
  if (no_fair_states) {
    StreamMgr_print_error(streams,
                          "Warning: fair states are empty. Check FSM totality with check_fsm.\n");
  } else {
    start.reset(bdd_and(dd, start.get(), fair.get()));
  }
  if (start.is_false()) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE initial state is empty\n");
    return MC_COMPUTE_UNDEFINED;
  }
  BddHandle final_states(dd, and3(dd, b, invar.get(), reach.get()));
  if (!no_fair_states) final_states.reset(bdd_and(dd, final_states.get(), fair.get()));
  if (final_states.is_false()) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE final state is empty\n");
    return MC_COMPUTE_UNDEFINED;
  }

  log_start(fsm, "maxu: computing fixed point approximations for %N ...\n");
  BddHandle not_b(dd, bdd_not(dd, b));
  BddHandle outside(dd, and3(dd, not_b.get(), invar.get(), fair.get()));
  BddHandle r(dd, and3(dd, outside.get(), reach.get(), fair.get()));
  for (int k = 0, i = 1;; ++k, ++i) {
    mc_check_interrupt(mc_env(fsm));
    log_size(fsm, i, r.get());
    // r already lies within the constraints, the reachable and the fair states, so a needs no
    // restriction here.
    if (!bdd_intersected(dd, r.get(), a)) return k;
    BddHandle pre(dd, BddFsm_get_backward_image(fsm, r.get()));
    BddHandle pre_rf(dd, and3(dd, pre.get(), reach.get(), fair.get()));
    BddHandle next(dd, bdd_and(dd, pre_rf.get(), outside.get()));
    // An unchanged r still meets a, so some a-state has an endless path outside b.
    if (next.get() == r.get()) return MC_COMPUTE_INFINITY;
    r.reset(next.release());
  }
}
