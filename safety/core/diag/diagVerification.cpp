// The model-checking diagnosability checks: the LTL check with BDDs and
// the bounded searches with a SAT solver.
#include <cstdio>

#include "checker/core/be/be.h"
#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/Wff.h"
#include "safety/core/diag/diagInt.h"

// The property gets a trace only when the check leaves a non-empty set of start states s0. An
// empty or null s0 ends the function with nothing recorded, and no status is set in this body
// either way.
void Diag_LtlBdd(PellumEnv* env, Prop* prop) {
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  char* saved = nullptr;
  // The forward options are changed only for a model without compassion constraints and with
  // algorithm 1 selected. The answer is kept in a flag because the cleanup must restore exactly
  // when something was saved.
  const bool set_options =
      FlatHierarchy_get_compassion(fh) == nullptr && get_oreg_justice_emptiness_bdd_algorithm(env) == 1;
  if (set_options) saved = BddFsm_EL_fwd_set_options(env, 15);
  if (Prop_get_bdd_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  Ltl_StructCheckLtlSpec* check = Ltl_StructCheckLtlSpec_create(env, prop);
  // Created after the check, so it runs on every way out of the function. The check is destroyed
  // first, while the options it ran under are still in force, and only then are the old ones
  // restored.
  const ScopeExit cleanup([&] {
    Ltl_StructCheckLtlSpec_destroy(check);
    if (set_options) BddFsm_EL_fwd_restore_options(env, 15, saved);
  });
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  bdd_ptr s0 = Ltl_StructCheckLtlSpec_get_s0(check);
  DDMgr* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
  // A false BDD is the empty set, meaning there is no start state to explain. Building the trace
  // is extra work after the verdict, so it also depends on the counter_examples option.
  if (s0 != nullptr && !bdd_is_false(dd, s0) && get_counter_examples(env)) {
    SexpFsm* sexp = Prop_get_scalar_sexp_fsm(prop);
    if (sexp == nullptr) sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    Trace* trace = Ltl_StructCheckLtlSpec_explain(check, SexpFsm_get_symbols_list(sexp));
    if (trace != nullptr) {
      const int index = TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
      // The property stores one more than the index from the trace manager, so index 0 is stored
      // as 1. record_counterexample uses the same offset and the two must agree.
      Prop_set_trace(prop, index + 1);
    }
  }
}

// A constant answer that looks at no configured solver name. Whether the chosen solver can be
// created shows up only in sat_step, as kNoSolver.
bool Diag_sat_engine_available() { return true; }

namespace {

constexpr const char* kSource = "core/diag/diagVerification";

// kNoSolver is kept apart from kUnsat so that a solver that could not be created is not taken for
// a bound without a counterexample. Resource and internal failures have no value here, because
// sat_step hands them to the error manager.
enum class SatOutcome { kUnsat, kSat, kNoSolver };

// The property's BE machine, from its cone when cone_of_influence is set.
BeFsm* property_be_fsm(PellumEnv* env, Prop* prop) {
  // The cone comes before the null test, so the environment's machines are fetched only if the
  // property still has no BE machine afterwards.
  if (get_cone_of_influence(env)) Prop_apply_coi_for_bmc(env, prop);
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  return Prop_get_be_fsm(prop);
}

// Supplies the symbols that a counterexample trace will list. The property's own boolean machine
// takes precedence over the one in the environment, and callers here do not destroy the list.
NodeSeq* property_symbols(PellumEnv* env, Prop* prop) {
  SexpFsm* fsm = Prop_get_bool_sexp_fsm(prop);
  if (fsm == nullptr) fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  return SexpFsm_get_symbols_list(fsm);
}

// The booleanised core expression of the property in negation normal form,
// negated on request.
Node* property_formula(PellumEnv* env, Prop* prop, bool negate) {
  auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* b = Compile_expr_to_bexpr(enc, Prop_get_expr_core(prop));
  // Negation has to come before the normal form, which then pushes it down to the atoms: for p & q
  // the result is !p | !q. The LTL search asks for the negated form, while the invariant search
  // takes the plain one and negates it at a single time step.
  if (negate) b = NodeMgr_find_node(nodes, NOT, b, nullptr);
  return Wff_to_nnf(env, b);
}

// Collects the CNF variables that stand for the observables' activation variables at time k. The
// caller owns the returned list, which is empty when no variable could be mapped. Skipped
// variables are reported only at verbosity 4 and above.
LinkedStack* diag_preferred(PellumEnv* env, BeEnc* be_enc, BeMgr* be_mgr, int k) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  LinkedStack* result = LinkedStack_create();
  if (opt_verbose_level_at_least(env, 3)) StreamMgr_print_error(s, "\nCollecting preferred variables with k=%d ...\n", k);
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  for (LinkedStackIter it = LinkedStack_first(params->observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    Node* avar = static_cast<Diag_Observable*>(LinkedStackIter_element(it))->activation_var;
    int literal = 0;
    // A negative index means the encoder does not know the name, so asking for its timed version
    // is avoided. The literal then stays 0 and the variable is skipped, just as when the CNF
    // lookup itself gives no positive number.
    if (BeEnc_name_to_index(be_enc, avar) >= 0) {
      be_ptr var = BeEnc_name_to_timed(be_enc, avar, k);
      literal = Be_index_to_cnf_var(be_mgr, BeEnc_var_to_index(be_enc, var));
    }
    if (literal > 0) {
      // The list elements are plain integers packed into node pointers. They must be read back as
      // numbers and never followed as nodes.
      LinkedStack_push(result, node_from_int(literal));
      if (opt_verbose_level_at_least(env, 4)) {
        StreamMgr_nprint_error(s, printer, "  variable %N: ok (CNFlit=%d)\n", avar, literal);
      }
    } else if (opt_verbose_level_at_least(env, 4)) {
      StreamMgr_nprint_error(s, printer, "  variable %N: CNF var not found (skipped)\n", avar);
    }
  }
  if (opt_verbose_level_at_least(env, 3)) StreamMgr_print_error(s, "Setting preferred variables with k=%d ... done\n\n", k);
  return result;
}

// One bound of a bounded search on a fresh solver; with a satisfiable
// problem and counter_examples set, *trace receives the trace of bound k.
SatOutcome sat_step(PellumEnv* env, BeEnc* be_enc, be_ptr problem, int k, int polarity_mode, bool preferred,
                    NodeSeq* symbols, Trace** trace) {
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const char* name = get_sat_solver(env);
  SatSolver* solver = Sat_create_solver(env, name);
  if (solver == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "Non-incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
    return SatOutcome::kNoSolver;
  }
  // Each bound has its own solver, destroyed on return. The trace is read from the solver's model,
  // so it has to be built before this function is left.
  const ScopeExit destroy_solver([&] { SatSolver_destroy(solver); });
  BeMgr* mgr = BeEnc_get_be_manager(be_enc);
  SatSolver_set_polarity_mode(solver, polarity_mode);
  // The polarity 1 given to the conversion is repeated in the call that sets the polarity in the
  // solver, and both calls use the permanent group. The CNF is needed until that second call, so
  // it is destroyed only afterwards.
  BeCnf* cnf = Be_convert_to_cnf(mgr, problem, 1);
  SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
  SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
  BeCnf_destroy(cnf);
  int result = 0;
  // Preferred variables are collected after the conversion to CNF, since they are looked up as CNF
  // variables. They are set just before the solve and cleared straight after it.
  if (preferred) {
    LinkedStack* vars = diag_preferred(env, be_enc, mgr, k);
    SatSolver_set_preferred_variables(solver, vars);
    LinkedStack_destroy(vars);
    result = SatSolver_solve_all_groups(solver);
    SatSolver_clear_preferred_variables(solver);
  } else {
    result = SatSolver_solve_all_groups(solver);
  }
  switch (result) {
    case SAT_RESULT_UNSATISFIABLE: return SatOutcome::kUnsat;
    case SAT_RESULT_SATISFIABLE:
      // With counter_examples off, *trace keeps the null the caller put there, and the outcome is
      // still kSat.
      if (trace != nullptr && get_counter_examples(env)) {
        *trace = Bmc_create_trace_from_cnf_model(be_enc, solver, problem, k, "BMC Counterexample", symbols);
      }
      return SatOutcome::kSat;
    case SAT_RESULT_OUT_OF_TIME:
    case SAT_RESULT_OUT_OF_MEMORY:
      // These failure cases have neither break nor return, so they rely on the error manager's
      // call not coming back.
      ErrorMgr_internal_error(errmgr, "Sorry, solver ran out of resources and aborted the execution.\n");
    case SAT_RESULT_INTERNAL_ERROR:
      ErrorMgr_internal_error(errmgr, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    default: ErrorMgr_internal_error(errmgr, "Bmc_GenSolveLtl: Unexpected value in sat result");
  }
}

// The property becomes false even without a trace, because the satisfiable bound alone settles it.
// A null trace leaves the property's trace number untouched.
void record_counterexample(PellumEnv* env, Prop* prop, Trace* trace) {
  Prop_set_status(prop, Prop_False);
  if (trace != nullptr) {
    const int index = TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
    Prop_set_trace(prop, index + 1);
  }
}

}  // namespace

// Searches for a path that satisfies the negated property, and does nothing if the property
// already has a verdict. The result 1 means only that no solver could be created; a counterexample
// also returns 0 and is seen in the property's status. If no bound is satisfiable the status stays
// unchecked, since longer paths were not examined.
int Diag_LtlBmc(PellumEnv* env, Prop* prop, int bound, int polarity_mode, bool preferred) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Node* phi = property_formula(env, prop, true);
  BeFsm* fsm = property_be_fsm(env, prop);
  if (bound < 0) return 0;
  BeEnc* be_enc = BeFsm_get_be_encoding(fsm);
  NodeSeq* symbols = property_symbols(env, prop);
  // Bounds rise from 0 and include the last one, so bound 2 tries k = 0, 1 and 2. Stopping at the
  // first satisfiable k gives a counterexample of the smallest length.
  for (int k = 0; k <= bound; ++k) {
    // The loopback is given in relative form and has to be converted again for each k.
    const int loop = Bmc_Utils_RelLoopToAbsLoop(Bmc_Utils_GetAllLoopbacks(), k);
    be_ptr problem = Bmc_Utils_apply_inlining_for_solving(BeEnc_get_be_manager(be_enc),
                                                          Bmc_Gen_LtlBoundedProblem(fsm, phi, k, loop));
    Trace* trace = nullptr;
    const SatOutcome outcome = sat_step(env, be_enc, problem, k, polarity_mode, preferred, symbols, &trace);
    if (outcome == SatOutcome::kNoSolver) return 1;
    if (outcome == SatOutcome::kSat) {
      record_counterexample(env, prop, trace);
      break;
    }
  }
  return 0;
}

int Diag_InvarBmc_EenSorensson(PellumEnv* env, Prop* prop, int bound, int /*extra_step*/, int polarity_mode,
                               bool preferred) {
  BeFsm* fsm = property_be_fsm(env, prop);
  BeEnc* be_enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(be_enc);
  // This expression carries no time. It is shifted to a concrete step each time it is used below,
  // so one conversion serves every bound.
  be_ptr p = Bmc_Conv_BexprToBe(be_enc, property_formula(env, prop, false));
  if (opt_verbose_level_at_least(env, 3)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nGenerating invariant problem (Een/Sorensson)\n");
  }
  if (bound < 0) return 0;
  NodeSeq* symbols = property_symbols(env, prop);
  for (int k = 0; k <= bound; ++k) {
    if (opt_verbose_level_at_least(env, 4)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nBuilding the base for k=%d\n", k);
    }
    be_ptr problem = Be_and(mgr, Bmc_Model_GetUnrolling(fsm, 0, k), Bmc_Model_GetInitAtTime0(fsm));
    // For k = 2 the problem is the initial states, the unrolling from 0 to 2, p at 0 and 1, and
    // not p at 2. Assuming p at earlier steps loses nothing, because smaller bounds were already
    // found unsatisfiable. For k = 0 the loop adds nothing and only the initial states are tested.
    for (int t = 0; t < k; ++t) problem = Be_and(mgr, problem, BeEnc_untimed_expr_to_timed(be_enc, p, t));
    problem = Be_and(mgr, problem, Be_not(mgr, BeEnc_untimed_expr_to_timed(be_enc, p, k)));
    problem = Bmc_Utils_apply_inlining_for_solving(mgr, problem);
    Trace* trace = nullptr;
    const SatOutcome outcome = sat_step(env, be_enc, problem, k, polarity_mode, preferred, symbols, &trace);
    // A missing solver ends the process here with code 4, whereas Diag_LtlBmc reports it through
    // its return value.
    if (outcome == SatOutcome::kNoSolver) {
      std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", kSource, __LINE__, "Diag_InvarBmc_EenSorensson");
      Utils_stop_process(4);
    }
    if (outcome == SatOutcome::kSat) {
      record_counterexample(env, prop, trace);
      break;
    }
  }
  return 0;
}
