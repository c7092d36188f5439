// The model-checking diagnosability checks: the LTL check with BDDs and
// the bounded searches with a SAT solver.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/diag/diagInt.h"

void Diag_LtlBdd(PellumEnv* env, Prop* prop) {
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  char* saved = nullptr;
  const bool set_options =
      FlatHierarchy_get_compassion(fh) == nullptr && get_oreg_justice_emptiness_bdd_algorithm(env) == 1;
  if (set_options) saved = BddFsm_EL_fwd_set_options(env, 15);
  if (Prop_get_bdd_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  Ltl_StructCheckLtlSpec* check = Ltl_StructCheckLtlSpec_create(env, prop);
  struct Cleanup {
    PellumEnv* env;
    Ltl_StructCheckLtlSpec* check;
    bool restore;
    char* saved;
    ~Cleanup() {
      Ltl_StructCheckLtlSpec_destroy(check);
      if (restore) BddFsm_EL_fwd_restore_options(env, 15, saved);
    }
  } cleanup{env, check, set_options, saved};
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  bdd_ptr s0 = Ltl_StructCheckLtlSpec_get_s0(check);
  DDMgr* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
  if (s0 != nullptr && !bdd_is_false(dd, s0) && get_counter_examples(env)) {
    SexpFsm* sexp = Prop_get_scalar_sexp_fsm(prop);
    if (sexp == nullptr) sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    Trace* trace = Ltl_StructCheckLtlSpec_explain(check, SexpFsm_get_symbols_list(sexp));
    if (trace != nullptr) {
      const int index = TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
      Prop_set_trace(prop, index + 1);
    }
  }
}

#ifndef DIAG_HAVE_BMC

bool Diag_sat_engine_available() { return false; }

int Diag_LtlBmc(PellumEnv* /*env*/, Prop* /*prop*/, int /*bound*/, int /*polarity_mode*/, bool /*preferred*/) {
  return 1;
}

int Diag_InvarBmc_EenSorensson(PellumEnv* /*env*/, Prop* /*prop*/, int /*bound*/, int /*extra_step*/,
                               int /*polarity_mode*/, bool /*preferred*/) {
  return 0;
}

#endif
