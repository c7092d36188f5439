// Bounded checking of LTL (and of PSL in its LTL fragment): for growing
// bounds, is there an initial path that satisfies the negated property?
#include <cstring>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

using namespace bmc_int;

namespace {

// " and no loop", " and loop at NN" (at most 15 characters), or nothing.
std::string bound_suffix(int l, const char* loop_text) {
  // The tests run on the requested loop l, not on the absolute one of a bound, so one suffix
  // serves the whole run.
  if (Bmc_Utils_IsAllLoopbacks(l)) return "";
  if (Bmc_Utils_IsNoLoopback(l)) return " and no loop";
  std::string suffix = std::string(" and loop at ") + loop_text;
  // The fixed text takes 13 of the 15 characters, which leaves two for the loop.
  if (suffix.size() > 15) suffix.resize(15);
  return suffix;
}

// The generating line and the validity of the loop at bound i; false
// (after the warning) when the bound must be skipped.
bool announce_bound(PellumEnv* env, int i, int l, int h, const char* loop_text) {
  // A single loopback must lead back to a time before the bound: h = 3 is refused at bounds 0 to 3
  // and accepted from 4 on. At bound 0 no single loopback is valid. The other two kinds pass at
  // every bound.
  const bool valid = !Bmc_Utils_IsSingleLoopback(h) || (h >= 0 && h < i);
  if (verbose_above(env, 0)) {
    if (Bmc_Utils_IsNoLoopback(h)) {
      log(env, "\nGenerating problem with bound %d, no loopback...\n", i);
    } else if (Bmc_Utils_IsAllLoopbacks(h)) {
      log(env, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
    } else if (valid) {
      log(env, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text);
    }
  }
  (void)l;
  // The warning does not depend on the verbosity, unlike the generating lines above.
  if (!valid) {
    StreamMgr_print_error(streams(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                          i, loop_text);
  }
  return valid;
}

void no_counterexample(const PropCheck& c, int i, const std::string& suffix) {
  c.print_bound_line("-- no counterexample found with bound " + std::to_string(i) + suffix, false);
}

}  // namespace

// A model of this conjunction is an initial path of length k that satisfies `formula` with loop l.
// The formula is taken as given, so a caller looking for a counterexample must pass the negated
// property.
be_ptr Bmc_Gen_LtlBoundedProblem(const BeFsm* fsm, Node* formula, int k, int l) {
  BeMgr* mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  return Be_and(mgr, Bmc_Tableau_GetLtl(fsm, formula, k, l), Bmc_Model_GetInitialPath(fsm, k));
}

// Builds and solves each bound from scratch, with a new solver every time. Returns 1 only when no
// solver can be created; 0 covers a counterexample, an exhausted range and a property already
// decided.
int Bmc_GenSolveLtl(PellumEnv* env, Prop* prop, int k, int l, bool from_zero, bool must_solve, int dump_type,
                    const char* dump_fname) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  PropCheck c(env, prop, true);
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof(loop_text));
  const std::string suffix = bound_suffix(l, loop_text);
  // With k = 3 this tries bounds 0, 1, 2, 3 when from_zero is set, and bound 3 alone otherwise.
  for (int i = from_zero ? 0 : k; i <= k; ++i) {
    Cmd_check_interrupt(env);  // a check point at every bound
    // A relative loop denotes a different time at each bound, so it is resolved again in every
    // round.
    const int h = Bmc_Utils_RelLoopToAbsLoop(l, i);
    if (!announce_bound(env, i, l, h, loop_text)) continue;
    be_ptr problem = Bmc_Utils_apply_inlining_for_solving(c.mgr, Bmc_Gen_LtlBoundedProblem(c.fsm, c.formula, i, h));
    BeCnf* cnf = nullptr;
    if (dump_type != BMC_DUMP_NONE) {
      // The CNF made for the dump is kept and reused by the solver below.
      cnf = Be_convert_to_cnf(c.mgr, problem, 1);
      Bmc_DumpProblem(c.enc, cnf, prop, i, h, dump_type, dump_fname);
    }
    // Without solving, the round ends here: no verdict is printed, and the CNF must be released
    // before moving on.
    if (!must_solve) {
      if (cnf != nullptr) BeCnf_destroy(cnf);
      continue;
    }
    SatSolver* solver = create_solver(env);
    if (solver == nullptr) {
      if (cnf != nullptr) BeCnf_destroy(cnf);
      return 1;
    }
    SolverGuard guard{solver};
    if (cnf == nullptr) cnf = Be_convert_to_cnf(c.mgr, problem, 1);
    SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
    // Adding the clauses only ties the problem to its literal; polarity 1 then demands that it be
    // true.
    SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
    BeCnf_destroy(cnf);
    if (solve(env, solver, "Bmc_GenSolveLtl")) {
      c.print_verdict(false, false);
      c.counterexample(solver, problem, i, true);
      return 0;
    }
    // An unsatisfiable bound says nothing about longer paths, so the property is not reported as
    // true.
    no_counterexample(c, i, suffix);
  }
  return 0;
}

// Keeps one solver for all bounds: the initial states and transitions stay in the permanent group,
// while each tableau lives in a group of its own.
int Bmc_GenSolveLtlInc(PellumEnv* env, Prop* prop, int k, int l, bool from_zero) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  SatIncSolver* solver = create_inc_solver(env);
  if (solver == nullptr) return 1;
  SolverGuard guard{solver};
  PropCheck c(env, prop, true);
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof(loop_text));
  const std::string suffix = bound_suffix(l, loop_text);
  be_ptr init = Bmc_Model_GetInitAtTime0(c.fsm);
  Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver), init, c.enc);
  // Transitions up to this time are already in the permanent group.
  int unrolled = 0;
  for (int i = from_zero ? 0 : k; i <= k; ++i) {
    Cmd_check_interrupt(env);  // a check point at every bound
    const int h = Bmc_Utils_RelLoopToAbsLoop(l, i);
    if (!announce_bound(env, i, l, h, loop_text)) continue;
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    // Adds just the missing transitions: from 0 to 3 at once if the run starts at bound 3, or one
    // more per bound when counting up from 0. A skipped bound leaves `unrolled` behind, and the
    // next valid one fills the gap.
    if (unrolled < i) {
      Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver),
                                Bmc_Model_GetUnrolling(c.fsm, unrolled, i), c.enc);
      unrolled = i;
    }
    // The tableau depends on both the bound and the loop, so it must not outlive this round.
    be_ptr tableau = Bmc_Tableau_GetLtl(c.fsm, c.formula, i, h);
    Bmc_Utils_assert_in_group(solver, group, tableau, c.enc);
    const bool sat = solve(env, solver, "Bmc_GenSolveLtlInc");
    if (sat) {
      c.print_verdict(false, false);
      c.counterexample(solver, Be_and(c.mgr, init, tableau), i, true);
    } else {
      no_counterexample(c, i, suffix);
    }
    // Comes after the counterexample, which reads the model from the solver while the group still
    // exists.
    SatIncSolver_destroy_group(solver, group);
    if (sat) break;
  }
  return 0;
}

// Note the inversion: single_problem becomes from_zero = false. The dump request has no effect on
// the incremental road; on the other one the problem is dumped and solved as well.
int Bmc_check_psl_property(PellumEnv* env, Prop* prop, bool dump, bool incremental, bool single_problem, int k,
                           int l) {
  if (Prop_get_type(prop) == Prop_Psl && Prop_is_psl_ltl(prop)) {
    if (incremental) return Bmc_GenSolveLtlInc(env, prop, k, l, !single_problem);
    return Bmc_GenSolveLtl(env, prop, k, l, !single_problem, true, dump ? BMC_DUMP_DIMACS : BMC_DUMP_NONE,
                           Bmc_opt_get_dimacs_filename(opt_handler(env)));
  }
  StreamMgr_print_error(streams(env), "BMC can be used only with Psl/ltl properties.\n");
  return 1;
}
