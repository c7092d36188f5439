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
#include "checker/core/dd/BddHandle.h"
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
void restrict_trans_to(BddEnc* enc, BddHandle& trans, bdd_ptr z) {
  BddHandle next_z(trans.dd(), BddEnc_state_var_to_next_state_var(enc, z));
  trans.reset(bdd_and(trans.dd(), trans.get(), next_z.get()));
}

// The cube of the given variables (adopted) and of the inputs.
BddHandle with_inputs(BddEnc* enc, DDMgr* dd, bdd_ptr cube) {
  BddHandle vars(dd, cube);
  return vars & BddHandle(dd, BddEnc_get_input_vars_cube(enc));
}

template <class Step>
bdd_ptr closure(BddEnc* enc, bdd_ptr from, bdd_ptr trans, Step step) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  BddHandle reached = BddHandle::share(dd, from);
  for (;;) {
    BddHandle next(dd, bdd_or(dd, reached.get(), BddHandle(dd, step(enc, reached.get(), trans)).get()));
    const bool stable = next == reached;
    reached = std::move(next);
    if (stable) return reached.release();
  }
}

}  // namespace

bdd_ptr ltl_image(BddEnc* enc, bdd_ptr states, bdd_ptr trans) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  BddHandle cube = with_inputs(enc, dd, BddEnc_get_state_vars_cube(enc));
  BddHandle next_image(dd, bdd_and_abstract(dd, trans, states, cube.get()));
  return BddEnc_next_state_var_to_state_var(enc, next_image.get());
}

bdd_ptr ltl_forward_closure(BddEnc* enc, bdd_ptr from, bdd_ptr trans) {
  return closure(enc, from, trans, ltl_image);
}

bdd_ptr ltl_check_feasibility(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  BddFsm* fsm = self->fsm;
  BddEnc* enc = self->bdd_enc;
  DDMgr* dd = self->dd;
  auto own = [dd](bdd_ptr b) { return BddHandle(dd, b); };
  log_line(env, "checking feasability...");

  BddHandle invar = own(BddFsm_get_state_constraints(fsm));
  BddHandle initial = own(BddFsm_get_init(fsm)) & invar;
  BddHandle trans = own(BddFsm_get_monolithic_trans(fsm));
  trans.reset(bdd_and(dd, trans.get(), invar.get()));
  restrict_trans_to(enc, trans, invar.get());
  invar.reset(nullptr);

  BddHandle z = own(ltl_forward_closure(enc, initial.get(), trans.get()));
  initial.reset(nullptr);

  while (!z.is_false()) {
    BddHandle old_z = z;
    JusticeList* justice = BddFsm_get_justice(fsm);
    for (FairnessListIterator it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      log_line(env, "evaluating justice constraint");
      BddHandle start = own(JusticeList_get_p(justice, it)) & z;
      z.reset(nullptr);
      z = own(ltl_forward_closure(enc, start.get(), trans.get()));
      start.reset(nullptr);
      restrict_trans_to(enc, trans, z.get());
    }
    CompassionList* compassion = BddFsm_get_compassion(fsm);
    for (FairnessListIterator it = FairnessList_begin(compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      log_line(env, "evaluating compassion constraint");
      BddHandle p = own(CompassionList_get_p(compassion, it));
      BddHandle q = own(CompassionList_get_q(compassion, it));
      BddHandle not_p = !p;
      BddHandle keep = z & not_p;
      BddHandle start = q & z;
      BddHandle from_q = own(ltl_forward_closure(enc, start.get(), trans.get()));
      z.reset(nullptr);
      z = keep | from_q;
      restrict_trans_to(enc, trans, z.get());
    }
    for (;;) {
      BddHandle next_z = z & own(ltl_image(enc, z.get(), trans.get()));
      const bool stable = next_z == z;
      z = std::move(next_z);
      if (stable) break;
    }
    if (z == old_z) break;
  }
  return z.release();
}
