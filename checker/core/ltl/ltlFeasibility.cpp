// Fair states of the LTL tableau product under justice and compassion
// constraints: the feasibility fixpoint.
//
// Starting from the reachable states Z, each pass restricts Z, for each
// justice constraint J, to the states reachable from J-states of Z; for
// each compassion pair (p, q), to the non-p states of Z and the states
// reachable from q-states of Z; the transition relation is narrowed to
// transitions into Z after each constraint; and finally Z loses the states
// not entered from Z. Passes repeat until Z is stable. What remains are the
// states lying on (or reached from) fair cycles of the product.
//
// Images work on a relation over current-state, frozen, input and
// next-state variables: frozen variables have a single copy shared by both
// ends of a transition, so they are never quantified.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/ltl/ltlInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

namespace {

void log_line(PellumEnv* env, const char* text) {
  if (!opt_verbose_level_above(env, 0)) return;
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  Logger_log(logger, "%s", text);
  Logger_log(logger, "\n");
}

// trans := trans AND next(z).
void restrict_trans_to(BddEnc* enc, DDMgr* dd, bdd_ptr* trans, bdd_ptr z) {
  bdd_ptr next_z = BddEnc_state_var_to_next_state_var(enc, z);
  bdd_and_accumulate(dd, trans, next_z);
  bdd_free(dd, next_z);
}

// The cube of the given variables and of the inputs.
bdd_ptr with_inputs(BddEnc* enc, DDMgr* dd, bdd_ptr cube) {
  bdd_ptr inputs = BddEnc_get_input_vars_cube(enc);
  bdd_ptr all = bdd_and(dd, cube, inputs);
  bdd_free(dd, inputs);
  bdd_free(dd, cube);
  return all;
}

template <class Step>
bdd_ptr closure(BddEnc* enc, bdd_ptr from, bdd_ptr trans, Step step) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  bdd_ptr reached = bdd_dup(dd, from);
  for (;;) {
    bdd_ptr image = step(enc, reached, trans);
    bdd_ptr next = bdd_or(dd, reached, image);
    bdd_free(dd, image);
    const bool stable = next == reached;
    bdd_free(dd, reached);
    reached = next;
    if (stable) return reached;
  }
}

}  // namespace

bdd_ptr ltl_image(BddEnc* enc, bdd_ptr states, bdd_ptr trans) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  bdd_ptr cube = with_inputs(enc, dd, BddEnc_get_state_vars_cube(enc));
  bdd_ptr next_image = bdd_and_abstract(dd, trans, states, cube);
  bdd_ptr image = BddEnc_next_state_var_to_state_var(enc, next_image);
  bdd_free(dd, next_image);
  bdd_free(dd, cube);
  return image;
}

bdd_ptr ltl_preimage(BddEnc* enc, bdd_ptr states, bdd_ptr trans) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  bdd_ptr next_states = BddEnc_state_var_to_next_state_var(enc, states);
  bdd_ptr cube = with_inputs(enc, dd, BddEnc_get_next_state_vars_cube(enc));
  bdd_ptr pre = bdd_and_abstract(dd, trans, next_states, cube);
  bdd_free(dd, cube);
  bdd_free(dd, next_states);
  return pre;
}

bdd_ptr ltl_forward_closure(BddEnc* enc, bdd_ptr from, bdd_ptr trans) {
  return closure(enc, from, trans, ltl_image);
}

bdd_ptr ltl_backward_closure(BddEnc* enc, bdd_ptr from, bdd_ptr trans) {
  return closure(enc, from, trans, ltl_preimage);
}

bdd_ptr ltl_check_feasibility(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  BddFsm* fsm = self->fsm;
  BddEnc* enc = self->bdd_enc;
  DDMgr* dd = self->dd;
  log_line(env, "checking feasability...");

  bdd_ptr invar = BddFsm_get_state_constraints(fsm);
  bdd_ptr init = BddFsm_get_init(fsm);
  bdd_ptr initial = bdd_and(dd, init, invar);
  bdd_free(dd, init);
  bdd_ptr trans = BddFsm_get_monolithic_trans(fsm);
  bdd_and_accumulate(dd, &trans, invar);
  restrict_trans_to(enc, dd, &trans, invar);
  bdd_free(dd, invar);

  bdd_ptr z = ltl_forward_closure(enc, initial, trans);
  bdd_free(dd, initial);

  while (bdd_isnot_false(dd, z)) {
    bdd_ptr old_z = bdd_dup(dd, z);
    JusticeList* justice = BddFsm_get_justice(fsm);
    for (FairnessListIterator it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      log_line(env, "evaluating justice constraint");
      bdd_ptr j = JusticeList_get_p(justice, it);
      bdd_ptr start = bdd_and(dd, j, z);
      bdd_free(dd, j);
      bdd_free(dd, z);
      z = ltl_forward_closure(enc, start, trans);
      bdd_free(dd, start);
      restrict_trans_to(enc, dd, &trans, z);
    }
    CompassionList* compassion = BddFsm_get_compassion(fsm);
    for (FairnessListIterator it = FairnessList_begin(compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      log_line(env, "evaluating compassion constraint");
      bdd_ptr p = CompassionList_get_p(compassion, it);
      bdd_ptr q = CompassionList_get_q(compassion, it);
      bdd_ptr not_p = bdd_not(dd, p);
      bdd_ptr keep = bdd_and(dd, z, not_p);
      bdd_ptr start = bdd_and(dd, q, z);
      bdd_ptr from_q = ltl_forward_closure(enc, start, trans);
      bdd_free(dd, z);
      z = bdd_or(dd, keep, from_q);
      bdd_free(dd, from_q);
      bdd_free(dd, start);
      bdd_free(dd, keep);
      bdd_free(dd, not_p);
      bdd_free(dd, q);
      bdd_free(dd, p);
      restrict_trans_to(enc, dd, &trans, z);
    }
    for (;;) {
      bdd_ptr entered = ltl_image(enc, z, trans);
      bdd_ptr next_z = bdd_and(dd, z, entered);
      bdd_free(dd, entered);
      const bool stable = next_z == z;
      bdd_free(dd, z);
      z = next_z;
      if (stable) break;
    }
    const bool stable = z == old_z;
    bdd_free(dd, old_z);
    if (stable) break;
  }
  bdd_free(dd, trans);
  return z;
}

