// Invariants by two-step induction and by induction with path constraints.
#include <string>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

using namespace bmc_int;

namespace {

enum PathOutcome { kProved = 0, kFalsified = 1, kUndecided = 2, kNoSolver = 3 };

// Solves one problem on a fresh solver: 1 satisfiable, 0 unsatisfiable,
// -1 no solver. With a trace destination and a satisfiable problem,
// *trace receives the trace of bound k.
int solve_fresh(PellumEnv* env, BeEnc* enc, be_ptr problem, int k, const char* desc, NodeSeq* symbols,
                Trace** trace) {
  SatSolver* solver = create_solver(env);
  if (solver == nullptr) return -1;
  SolverGuard guard{solver};
  BeCnf* cnf = Be_convert_to_cnf(BeEnc_get_be_manager(enc), problem, 1);
  SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
  SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
  BeCnf_destroy(cnf);
  if (!solve(env, solver, "Bmc_GenSolveLtl")) return 0;
  if (trace != nullptr && get_counter_examples(env)) {
    *trace = Bmc_create_trace_from_cnf_model(enc, solver, problem, k, desc, symbols);
  }
  return 1;
}

void dump_with_suffix(BeEnc* enc, be_ptr problem, Prop* prop, int dump_type, const char* templ,
                      const char* suffix) {
  if (dump_type == BMC_DUMP_NONE) return;
  std::string name(templ != nullptr ? templ : "");
  if (name.size() > 4094) name.resize(4094);
  name += suffix;
  BeCnf* cnf = Be_convert_to_cnf(BeEnc_get_be_manager(enc), problem, 1);
  Bmc_DumpProblem(enc, cnf, prop, 1, BMC_NO_LOOPBACK, dump_type, name.c_str());
  BeCnf_destroy(cnf);
}

int path_induction(PellumEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, Node* prop_expr, int max_k, int dump_type,
                   const char* templ, Prop* prop, const PropCheck* check, bool extra_step, Trace** trace) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr P = Bmc_Conv_BexprToBe(enc, prop_expr);
  const std::vector<be_ptr> vars = Bmc_Utils_get_state_be_vars(enc, bool_fsm);
  NodeSeq* symbols = Bmc_Utils_trace_symbols(env, prop);
  if (verbose_above(env, 0)) log(env, "\nGenerating invariant problem (Een/Sorensson)\n");
  be_ptr prefix = Be_true(mgr);     // P[0] & ... & P[k-1]
  be_ptr distinct = Be_true(mgr);   // diff(i, j) for 0 <= i < j <= k-1
  be_ptr not_init = Be_true(mgr);   // !I[1] & ... & !I[k]
  for (int k = 0; k <= max_k; ++k) {
    Cmd_check_interrupt(env);  // a check point at every bound
    if (k > 0) {
      prefix = Be_and(mgr, prefix, BeEnc_untimed_expr_to_timed(enc, P, k - 1));
      if (k > 1) distinct = Be_and(mgr, distinct, Bmc_Model_states_differ(enc, vars, 0, k - 1));
      not_init = Be_and(mgr, not_init, Be_not(mgr, Bmc_Model_GetInitAtTime(fsm, k)));
    }
    be_ptr path = Bmc_Model_GetUnrolling(fsm, 0, k);
    be_ptr bad = Be_not(mgr, BeEnc_untimed_expr_to_timed(enc, P, k));
    if (verbose_above(env, 1)) log(env, "\nBuilding the base for k=%d\n", k);
    be_ptr base = Bmc_Utils_apply_inlining_for_solving(
        mgr, Be_and(mgr, Be_and(mgr, path, Bmc_Model_GetInitAtTime0(fsm)), Be_and(mgr, prefix, bad)));
    dump_with_suffix(enc, base, prop, dump_type, templ, "_base");
    const int base_result = solve_fresh(env, enc, base, k, "BMC Counterexample", symbols, trace);
    if (base_result < 0) return kNoSolver;
    if (base_result == 1) return kFalsified;

    if (verbose_above(env, 0)) log(env, "\nBuilding the step for k=%d\n", k);
    be_ptr step = Bmc_Utils_apply_inlining_for_solving(mgr, Be_and(mgr, Be_and(mgr, path, prefix), Be_and(mgr, bad, distinct)));
    dump_with_suffix(enc, step, prop, dump_type, templ, "_step");
    const int step_result = solve_fresh(env, enc, step, k, "", symbols, nullptr);
    if (step_result < 0) return kNoSolver;
    if (step_result == 0) return kProved;
    if (check != nullptr) check->print_no_proof(k);
    if (extra_step) {
      be_ptr extra = Bmc_Utils_apply_inlining_for_solving(
          mgr, Be_and(mgr, Be_and(mgr, path, Bmc_Model_GetInitAtTime0(fsm)), Be_and(mgr, not_init, distinct)));
      dump_with_suffix(enc, extra, prop, dump_type, templ, "_step");
      const int extra_result = solve_fresh(env, enc, extra, k, "", symbols, nullptr);
      if (extra_result < 0) return kNoSolver;
      if (extra_result == 0) return kProved;
      if (check != nullptr) check->print_no_proof(k);
    }
  }
  return kUndecided;
}

void register_and_print(PellumEnv* env, Prop* prop, Trace* trace) {
  auto* mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  OStream_printf(out(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), -1);
  Prop_set_trace(prop, Trace_get_id(trace));
}

}  // namespace

int Bmc_classic_check_invar(PellumEnv* env, BeFsm* fsm, Node* prop, Trace** trace, NodeSeq* symbols) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  be_ptr problem = Bmc_Utils_apply_inlining_for_solving(BeEnc_get_be_manager(enc), Bmc_Gen_InvarInductionProblem(fsm, prop));
  const int result = solve_fresh(env, enc, problem, 1, "BMC Failed Induction", symbols, trace);
  if (result < 0) return 1;
  return result == 0 ? 0 : 2;
}

int Bmc_check_invar_induction(PellumEnv* env, BeFsm* fsm, Node* prop, Trace** trace, NodeSeq* symbols) {
  const int result = Bmc_classic_check_invar(env, fsm, prop, trace, symbols);
  return result == 1 ? 3 : result;
}

int Bmc_path_induction_check_invar(PellumEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, Node* prop, int max_k,
                                   bool extra_step, Trace** trace) {
  return path_induction(env, fsm, bool_fsm, prop, max_k, BMC_DUMP_NONE, nullptr, nullptr, nullptr, extra_step, trace);
}

int Bmc_check_invar_een_sorensson(PellumEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, Node* prop, int max_k,
                                  bool extra_step, Trace** trace) {
  return Bmc_path_induction_check_invar(env, fsm, bool_fsm, prop, max_k, extra_step, trace);
}

int Bmc_GenSolveInvar(PellumEnv* env, Prop* prop, bool must_solve, int dump_type, const char* dump_fname) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  PropCheck c(env, prop, false);
  if (verbose_above(env, 0)) log(env, "\nGenerating invariant problem\n");
  if (dump_type != BMC_DUMP_NONE) {
    be_ptr problem = Bmc_Utils_apply_inlining_for_solving(c.mgr, Bmc_Gen_InvarInductionProblem(c.fsm, c.formula));
    BeCnf* cnf = Be_convert_to_cnf(c.mgr, problem, 0);
    Bmc_DumpProblem(c.enc, cnf, prop, 1, BMC_NO_LOOPBACK, dump_type, dump_fname);
    BeCnf_destroy(cnf);
  }
  if (!must_solve) return 0;
  Trace* trace = nullptr;
  const int result = Bmc_classic_check_invar(env, c.fsm, c.formula, &trace, c.symbols());
  if (result == 0) {
    c.print_verdict(true, true);
    Prop_set_status(c.prop, Prop_True);
  } else if (result == 2) {
    OStream_printf(out(env), "-- cannot prove the ");
    c.print_header(out(env), true);
    OStream_printf(out(env), " is true or false : the induction fails\n");
    if (trace != nullptr) register_and_print(env, c.prop, trace);
  }
  return 0;
}

int Bmc_GenSolveInvar_EenSorensson(PellumEnv* env, Prop* prop, int max_k, int dump_type, const char* dump_fname,
                                   bool extra_step) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  PropCheck c(env, prop, false);
  Trace* trace = nullptr;
  const int result = path_induction(env, c.fsm, c.bool_fsm, c.formula, max_k, dump_type, dump_fname, prop, &c,
                                    extra_step, &trace);
  switch (result) {
    case kFalsified:
      c.print_verdict(false, true);
      Prop_set_status(c.prop, Prop_False);
      if (trace != nullptr) register_and_print(env, c.prop, trace);
      break;
    case kProved:
      c.print_verdict(true, true);
      Prop_set_status(c.prop, Prop_True);
      break;
    case kUndecided:
      OStream_printf(out(env), "-- cannot prove the ");
      c.print_header(out(env), true);
      OStream_printf(out(env), " is true or false.\n");
      break;
    default:
      break;
  }
  return 0;
}
