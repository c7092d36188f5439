// The checked property's rewritten copy, solver creation and solving.
#include "checker/core/bmc/bmcInt.h"

#include <cstdarg>

#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"

namespace bmc_int {

// Prepares a property for a bounded check, runs SAT solvers and reports the outcome. A check
// builds a PropCheck, makes its problem from the formula and FSM found there, solves it through
// the helpers here, and then prints and records the result on the rewritten copy. Results reach
// the original property only when the PropCheck is destroyed, so they must be set on the copy
// before that. Solver answers other than satisfiable and unsatisfiable do not come back to
// callers.
StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
OStream* out(PellumEnv* env) { return StreamMgr_get_output_ostream(streams(env)); }
bool verbose_above(PellumEnv* env, int level) { return opt_verbose_level_above(env, level); }

void log(PellumEnv* env, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Logger_vlog(PellumEnv_get<Logger>(env, ENV_LOGGER), fmt, args);
  va_end(args);
}

// Sets the fields in order of dependence: the rewritten copy, its FSM, the encoder and manager of
// that FSM, and last the formula.
PropCheck::PropCheck(PellumEnv* e, Prop* p, bool negate) : env(e), original(p) {
  Prop_compute_be_fsm(env, original);
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  rewriter_ = Prop_Rewriter_create(env, original, 1, 0, FSM_TYPE_BE, bdd_enc);
  // The rewriter goes also when the rest of the set-up reports an error
  // (the destructor runs only for a finished object).
  ScopeExit drop_rewriter([this] {
    Prop_Rewriter_update_original_property(rewriter_);
    Prop_Rewriter_destroy(rewriter_);
    rewriter_ = nullptr;
  });
  prop = Prop_Rewriter_rewrite(rewriter_);
  // The FSM of the rewritten copy comes first, then the original's, then the environment's. The
  // encoder and manager below are taken from the chosen one, so that BEs built for this check
  // share one manager.
  fsm = Prop_get_be_fsm(prop) != nullptr ? Prop_get_be_fsm(prop) : Prop_get_be_fsm(original);
  if (fsm == nullptr) fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  enc = BeFsm_get_be_encoding(fsm);
  mgr = BeEnc_get_be_manager(enc);
  bool_fsm = Prop_get_bool_sexp_fsm(prop);
  Node* bexpr = Compile_expr_to_bexpr(bdd_enc, Prop_get_expr_core(prop));
  // Negation has to come before the normal form, which then pushes it down to the atoms: G p
  // becomes !(G p) and then F !p.
  if (negate) bexpr = ExprMgr_not(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), bexpr);
  formula = Wff_to_nnf(env, bexpr);
  // This stays the last step: from here the destructor releases the rewriter, while any earlier
  // error leaves that to the guard.
  drop_rewriter.dismiss();
}

PropCheck::~PropCheck() {
  // Status and trace are copied back before the rewriter that carries them is destroyed.
  Prop_Rewriter_update_original_property(rewriter_);
  Prop_Rewriter_destroy(rewriter_);
}

NodeSeq* PropCheck::symbols() const { return Bmc_Utils_trace_symbols(env, prop); }

// Prints the original property, so the user sees the formula as given and not its rewritten form.
void PropCheck::print_header(OStream* stream, bool invariant) const {
  if (invariant) {
    Mc_print_invariant_header(stream, original, get_prop_print_method(env));
  } else {
    Mc_print_specification_header(stream, original, get_prop_print_method(env));
  }
}

void PropCheck::print_verdict(bool holds, bool invariant) const {
  OStream_printf(out(env), "-- ");
  print_header(out(env), invariant);
  OStream_printf(out(env), holds ? "  is true\n" : "  is false\n");
}

void PropCheck::print_bound_line(const std::string& text, bool invariant) const {
  // The text is passed as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  OStream_printf(out(env), "%s", text.c_str());
  if (verbose_above(env, 2)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    Logger_log(logger, " for ");
    print_header(Logger_get_ostream(logger), invariant);
  }
  OStream_printf(out(env), "\n");
}

void PropCheck::print_no_proof(int k) const {
  print_bound_line("-- no proof or counterexample found with bound " + std::to_string(k), true);
}

// The status is set on the rewritten copy even when counterexamples are switched off. The deadlock
// question costs an extra solve, so it is asked for LTL only; its note follows the trace, and is
// printed also when no trace is.
void PropCheck::counterexample(SatSolver* solver, be_ptr problem, int k, bool ltl) const {
  Prop_set_status(prop, Prop_False);
  const bool deadlock = ltl && ends_in_deadlock(env, fsm, SatSolver_get_model_literals(solver), k);
  if (get_counter_examples(env)) {
    Trace* trace = Bmc_Utils_print_counterexample(enc, PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), solver, problem, k,
                                                  "BMC Counterexample", symbols());
    Prop_set_trace(prop, Trace_get_id(trace));
  }
  if (deadlock) print_deadlock_note(env);
}

void PropCheck::counterexample(const std::vector<int>& literals, int k) const {
  Prop_set_status(prop, Prop_False);
  if (!get_counter_examples(env)) return;
  Trace* trace = Bmc_Utils_print_counterexample_literals(enc, PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), literals, k,
                                                         "BMC Counterexample", symbols());
  Prop_set_trace(prop, Trace_get_id(trace));
}

SatSolver* create_solver(PellumEnv* env) {
  SatSolver* solver = Sat_create_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    StreamMgr_print_error(streams(env), "Non-incremental sat solver '%s' is not available.\n", get_sat_solver(env));
  }
  return solver;
}

SatIncSolver* create_inc_solver(PellumEnv* env) {
  SatIncSolver* solver = Sat_create_inc_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    StreamMgr_print_error(streams(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
  }
  return solver;
}

namespace {

// Maps a solver result to a bool. Anything but the two definite answers goes to the failure call,
// which does not return, so an undecided solve is never taken for an unsatisfiable one.
bool decide(PellumEnv* env, int result, const char* where) {
  if (result == SAT_RESULT_SATISFIABLE) return true;
  if (result == SAT_RESULT_UNSATISFIABLE) return false;
  Bmc_Utils_solver_failure(env, result, where);
}

}  // namespace

bool solve(PellumEnv* env, SatSolver* solver, const char* where) {
  return decide(env, SatSolver_solve_all_groups(solver), where);
}

bool solve_without(PellumEnv* env, SatIncSolver* solver, SatSolverGroup group, const char* where) {
  Olist* groups = Olist_create();
  Olist_append(groups, SatSolver_int_to_ptr(group));
  const int result = SatIncSolver_solve_without_groups(solver, groups);
  // The list is released before decide, which may leave through an error.
  Olist_destroy(groups);
  return decide(env, result, where);
}

// Copies the state at the given time to time 0 and asks for one transition from there to time 1;
// if that is unsatisfiable, the state has no successor. For a path of bound 3, a bit true at time
// 3 is required true at time 0.
bool ends_in_deadlock(PellumEnv* env, BeFsm* fsm, const std::vector<int>& model, int time) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  // The state's bits (and the frozen ones) at time 0 of a one-step path.
  be_ptr state = Be_true(mgr);
  for (const int cnf_lit : model) {
    const int be_lit = Be_cnf_literal_to_be_literal(mgr, cnf_lit);
    // A zero means that no BE variable stands behind this CNF variable.
    if (be_lit == 0) continue;
    const int index = (be_lit > 0 ? be_lit : -be_lit) - 1;
    const int untimed = BeEnc_index_to_untimed_index(enc, index);
    if (untimed < 0) continue;
    const bool frozen = BeEnc_is_index_untimed_frozen(enc, untimed);
    // Frozen bits belong to the state at every time, so they skip the time test; of the others,
    // only current-state bits at exactly this time are kept.
    if (!frozen && !(BeEnc_is_index_untimed_curr_state(enc, untimed) && BeEnc_index_to_time(enc, index) == time))
      continue;
    be_ptr bit = BeEnc_index_to_timed(enc, untimed, 0);
    state = Be_and(mgr, state, be_lit > 0 ? bit : Be_not(mgr, bit));
  }
  be_ptr step = Be_and(mgr, state, Bmc_Model_GetUnrolling(fsm, 0, 1));
  SatSolver* solver = create_solver(env);
  // Without a solver the question stays open and the answer is false, so no deadlock is reported.
  if (solver == nullptr) return false;
  const SolverGuard guard{solver};
  BeCnf* cnf = Be_convert_to_cnf(mgr, Bmc_Utils_apply_inlining_for_solving(mgr, step), 1);
  SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
  // Adding the CNF brings in its clauses; setting polarity 1 then asserts the formula itself as
  // true. Both read the CNF, so it is destroyed only afterwards.
  SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
  BeCnf_destroy(cnf);
  return !solve(env, solver, "ends_in_deadlock");
}

void print_deadlock_note(PellumEnv* env) {
  OStream_printf(out(env),
                 "-- the counterexample ends in a deadlock state (a state without successors): the model has "
                 "deadlock states (see check_fsm)\n"
                 "-- bounded checks take such finite paths as counterexamples; the BDD checks consider infinite "
                 "paths only\n");
}

// Null is allowed: path_induction guards its optional extra solver this way.
SolverGuard::~SolverGuard() {
  if (solver != nullptr) SatSolver_destroy(solver);
}

}  // namespace bmc_int
