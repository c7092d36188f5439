// Language emptiness of a BDD FSM: is there a fair run from an initial
// state (or, with the all-initial flag, from every initial state)? The
// backward Emerson-Lei algorithm compares the initial states with the fair
// states (and counts the fair initial states); the forward one computes the
// states reachable on fair cycles with the forward fixpoint.
#include <cmath>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

void Mc_CheckLanguageEmptiness(PellumEnv* env, BddFsm* fsm, bool all_initial, bool verbose) {
  DDMgr* dd = mc_dd(fsm);
  BddEnc* enc = mc_enc(fsm);
  StreamMgr* streams = mc_streams(env);
  auto report = [&](bool empty) {
    StreamMgr_print_output(streams, empty ? "The language is empty\n"
                                          : "The language is not empty\n");
    if (!empty && verbose) {
      Logger_log(mc_logger(env), "Mc_CheckLanguageEmptiness: verbose not yet implemented\n");
    }
  };
  switch (get_oreg_justice_emptiness_bdd_algorithm(env)) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD: {
      BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
      BddHandle fair(dd, BddFsm_get_fair_states(fsm));
      fair.reset(bdd_and(dd, fair.get(), invar.get()));
      BddHandle init(dd, BddFsm_get_init(fsm));
      init.reset(bdd_and(dd, init.get(), invar.get()));
      if (all_initial) {
        report(!bdd_entailed(dd, init.get(), fair.get()));
        return;
      }
      BddHandle fair_init(dd, bdd_and(dd, init.get(), fair.get()));
      report(fair_init.is_false());
      BddHandle mask(dd, BddEnc_get_state_frozen_vars_mask(enc));
      BddHandle masked(dd, bdd_and(dd, fair_init.get(), mask.get()));
      const double x = BddEnc_count_states_of_bdd(enc, masked.get());
      const double t = BddEnc_count_states_of_bdd(enc, mask.get());
      StreamMgr_print_output(streams, "fair states: %g (2^%g) out of %g (2^%g)\n", x,
                             std::log(x) / std::log(2.0), t, std::log(t) / std::log(2.0));
      return;
    }
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD: {
      const unsigned flags = BDD_EL_FWD_OPT_FORWARD_SEARCH | BDD_EL_FWD_OPT_USE_REACHABLE_STATES;
      char* saved = BddFsm_EL_fwd_set_options(env, flags);
      bool empty = false;
      const bool completed = ErrorMgr_catch(mc_errmgr(env), [&] {
        BddHandle fair(dd, BddFsm_get_revfair_states(fsm));
        empty = fair.is_false();
      });
      BddFsm_EL_fwd_restore_options(env, flags, saved);
      if (!completed) ErrorMgr_exit(mc_errmgr(env), 1);
      report(empty);
      return;
    }
    default: PELLUM_INVALID_CODE("core/mc/mcLanguageEmptiness");
  }
}
