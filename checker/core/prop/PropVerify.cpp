// Verification of one property: `verify` acts on an unchecked property and
// dispatches by kind to the CTL, AG-only, COMPUTE, LTL or invariant check,
// which sets the status (and the trace or the number) itself.
#include "checker/core/ltl/ltl.h"
#include "checker/core/mc/mc.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/propInt.h"

namespace {

constexpr const char* kSource = "core/prop/PropVerify";

// The CTL branch, shared by CTL properties and PSL properties of the OBE
// subset.
void verify_ctl(PellumEnv* env, Prop* prop) {
  if (prop_int::option(env, OPT_AG_ONLY_SEARCH)) {
    if (prop_int::option(env, OPT_FORWARD_SEARCH)) {
      Mc_CheckAGOnlySpec(env, prop);
      return;
    }
    ErrorMgr_warning_ag_only_without_reachables(prop_int::errmgr(env));
  }
  Mc_CheckCTLSpec(env, prop);
}

}  // namespace

void Prop::verify() {
  if (status != Prop_Unchecked) return;
  PellumEnv* env = environment();
  switch (type) {
    case Prop_Ctl:
      verify_ctl(env, this);
      return;
    case Prop_Ltl:
      Ltl_CheckLtlSpec(env, this);
      return;
    case Prop_Psl:
      if (Prop_is_psl_ltl(this)) {
        Ltl_CheckLtlSpec(env, this);
      } else if (Prop_is_psl_obe(this)) {
        verify_ctl(env, this);
      } else {
        ErrorMgr_error_psl_not_implemented(prop_int::errmgr(env));
      }
      return;
    case Prop_Invar:
      Mc_CheckInvar(env, this);
      return;
    case Prop_Compute:
      Mc_CheckCompute(env, this);
      return;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}
