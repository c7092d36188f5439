// Unrolling the BE FSM over time.
#include "checker/core/bmc/bmcModel.h"

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/Node.h"

namespace {

// Builds formulas for bounded problems by taking the untimed init, invar and trans of a machine
// and shifting them to numbered times. The functions for a single time rest on small helpers that
// fetch the encoder and manager; paths repeat one untimed step over an interval, and the induction
// formulas reuse the path of length 1. Nothing is solved here: the results go back to the caller
// as BEs.
BeEnc* enc_of(const BeFsm* fsm) { return BeFsm_get_be_encoding(fsm); }
BeMgr* mgr_of(const BeFsm* fsm) { return BeEnc_get_be_manager(enc_of(fsm)); }

be_ptr timed(const BeFsm* fsm, be_ptr untimed, int t) {
  return BeEnc_untimed_expr_to_timed(enc_of(fsm), untimed, t);
}

}  // namespace

be_ptr Bmc_Model_GetInitAtTime0(const BeFsm* fsm) { return Bmc_Model_GetInitAtTime(fsm, 0); }

be_ptr Bmc_Model_GetInitAtTime(const BeFsm* fsm, int t) {
  // Init is joined with the invariants before the shift, so callers get both at time t.
  return timed(fsm, Be_and(mgr_of(fsm), BeFsm_get_init(fsm), BeFsm_get_invar(fsm)), t);
}

be_ptr Bmc_Model_GetInvarAtTime(const BeFsm* fsm, int t) { return timed(fsm, BeFsm_get_invar(fsm), t); }

be_ptr Bmc_Model_GetTransAtTime(const BeFsm* fsm, int t) { return timed(fsm, BeFsm_get_trans(fsm), t); }

be_ptr Bmc_Model_GetUntimedStep(const BeFsm* fsm) {
  BeMgr* mgr = mgr_of(fsm);
  be_ptr invar = BeFsm_get_invar(fsm);
  return Be_and(mgr, Be_and(mgr, BeFsm_get_trans(fsm), invar), BeEnc_shift_curr_to_next(enc_of(fsm), invar));
}

be_ptr Bmc_Model_GetUnrolling(const BeFsm* fsm, int j, int k) {
  // The interval is inclusive, hence k - 1: j = 0 and k = 3 give steps 0, 1 and 2, which link
  // states 0 to 3.
  return BeEnc_untimed_to_timed_and_interval(enc_of(fsm), Bmc_Model_GetUntimedStep(fsm), j, k - 1);
}

be_ptr Bmc_Model_GetPath(const BeFsm* fsm, int k) { return Bmc_Model_GetUnrolling(fsm, 0, k); }

be_ptr Bmc_Model_GetInitialPath(const BeFsm* fsm, int k) {
  return Be_and(mgr_of(fsm), Bmc_Model_GetPath(fsm, k), Bmc_Model_GetInitAtTime0(fsm));
}

be_ptr Bmc_Model_GetTransitionStep(const BeFsm* fsm, int t) {
  // Time 0 has no incoming transition, so it yields the initial states; t = 3 yields invar[2],
  // trans[2] and invar[3].
  if (t == 0) return Bmc_Model_GetInitAtTime0(fsm);
  BeMgr* mgr = mgr_of(fsm);
  return Be_and(mgr, Bmc_Model_GetInvarAtTime(fsm, t - 1),
                Be_and(mgr, Bmc_Model_GetTransAtTime(fsm, t - 1), Bmc_Model_GetInvarAtTime(fsm, t)));
}

be_ptr Bmc_Model_GetStepUnderProp(const BeFsm* fsm, be_ptr prop, int t) {
  if (t == 0) return Bmc_Model_GetInvarAtTime(fsm, 0);
  BeMgr* mgr = mgr_of(fsm);
  return Be_and(mgr, Be_and(mgr, Bmc_Model_GetTransAtTime(fsm, t - 1), Bmc_Model_GetInvarAtTime(fsm, t)),
                timed(fsm, prop, t - 1));
}

be_ptr Bmc_Model_GetFairness(const BeFsm* fsm, int k, int l) {
  BeMgr* mgr = mgr_of(fsm);
  Node* list = BeFsm_get_fairness_list(fsm);
  // Tested before the loop, so a machine without fairness accepts paths with no loop too.
  if (list == nullptr) return Be_true(mgr);
  if (Bmc_Utils_IsNoLoopback(l)) return Be_false(mgr);
  be_ptr result = Be_true(mgr);
  for (Node* c = list; c != nullptr; c = cdr(c)) {
    be_ptr f = static_cast<be_ptr>(static_cast<void*>(car(c)));
    // State k repeats state l, so the distinct times of the loop end at k - 1: k = 5 and l = 2
    // give f[2] or f[3] or f[4].
    result = Be_and(mgr, result, BeEnc_untimed_to_timed_or_interval(enc_of(fsm), f, l, k - 1));
  }
  return result;
}

be_ptr Bmc_Gen_InvarBase(const BeFsm* fsm, Node* prop) {
  BeMgr* mgr = mgr_of(fsm);
  be_ptr p0 = timed(fsm, Bmc_Conv_BexprToBe(enc_of(fsm), prop), 0);
  return Be_implies(mgr, Be_and(mgr, Bmc_Model_GetInitAtTime0(fsm), Bmc_Model_GetInvarAtTime(fsm, 0)), p0);
}

be_ptr Bmc_Gen_InvarStep(const BeFsm* fsm, Node* prop) {
  BeMgr* mgr = mgr_of(fsm);
  be_ptr p = Bmc_Conv_BexprToBe(enc_of(fsm), prop);
  return Be_implies(mgr, Be_and(mgr, Bmc_Model_GetPath(fsm, 1), timed(fsm, p, 0)), timed(fsm, p, 1));
}

be_ptr Bmc_Gen_InvarInductionProblem(const BeFsm* fsm, Node* prop) {
  BeMgr* mgr = mgr_of(fsm);
  // Satisfiable when the base or the step fails, so an unsatisfiable answer proves the invariant;
  // a failing step alone does not refute it.
  return Be_not(mgr, Be_and(mgr, Bmc_Gen_InvarBase(fsm, prop), Bmc_Gen_InvarStep(fsm, prop)));
}

be_ptr Bmc_Model_states_differ_at(BeEnc* enc, const std::vector<be_ptr>& vars, int i, int j) {
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr result = Be_false(mgr);
  for (be_ptr v : vars) {
    // One differing variable is enough; with an empty list the result stays FALSE.
    result = Be_or(mgr, result, Be_xor(mgr, BeEnc_untimed_expr_to_timed(enc, v, i), BeEnc_untimed_expr_to_timed(enc, v, j)));
  }
  return result;
}

be_ptr Bmc_Model_states_differ(BeEnc* enc, const std::vector<be_ptr>& vars, int from, int to) {
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr result = Be_true(mgr);
  // Compares state `to` with the earlier ones, not those with each other: from = 0 and to = 3 give
  // the pairs (0,3), (1,3) and (2,3). An empty range gives TRUE.
  for (int i = from; i < to; ++i) result = Be_and(mgr, result, Bmc_Model_states_differ_at(enc, vars, i, to));
  return result;
}
