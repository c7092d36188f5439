// Invariants by two-step induction and by induction with path constraints.
#include <string>
#include <vector>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUnroll.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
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

// The formulas of bound k, built only when they are dumped: the base
// I[0] & path & P[0..k-1] & !P[k], the step path & P[0..k-1] & !P[k] &
// distinct and the extra step I[0] & path & !I[1..k] & distinct, where
// distinct says the states 0..k-1 differ pairwise.
class PathDumps {
 public:
  PathDumps(BeFsm* fsm, be_ptr P, Prop* prop, int dump_type, const char* templ)
      : fsm_(fsm),
        enc_(BeFsm_get_be_encoding(fsm)),
        mgr_(BeEnc_get_be_manager(enc_)),
        P_(P),
        prop_(prop),
        dump_type_(dump_type),
        templ_(templ),
        prefix_(Be_true(mgr_)),
        distinct_(Be_true(mgr_)),
        not_init_(Be_true(mgr_)) {}
  bool active() const { return dump_type_ != BMC_DUMP_NONE; }
  void extend(const std::vector<be_ptr>& vars, int k) {
    if (!active() || k == 0) return;
    prefix_ = Be_and(mgr_, prefix_, BeEnc_untimed_expr_to_timed(enc_, P_, k - 1));
    if (k > 1) distinct_ = Be_and(mgr_, distinct_, Bmc_Model_states_differ(enc_, vars, 0, k - 1));
    not_init_ = Be_and(mgr_, not_init_, Be_not(mgr_, Bmc_Model_GetInitAtTime(fsm_, k)));
  }
  void base(int k) const {
    if (!active()) return;
    dump(Be_and(mgr_, Be_and(mgr_, path(k), Bmc_Model_GetInitAtTime0(fsm_)), Be_and(mgr_, prefix_, bad(k))), "_base");
  }
  void step(int k) const {
    if (!active()) return;
    dump(Be_and(mgr_, Be_and(mgr_, path(k), prefix_), Be_and(mgr_, bad(k), distinct_)), "_step");
  }
  void extra_step(int k) const {
    if (!active()) return;
    dump(Be_and(mgr_, Be_and(mgr_, path(k), Bmc_Model_GetInitAtTime0(fsm_)), Be_and(mgr_, not_init_, distinct_)),
         "_step");
  }

 private:
  be_ptr path(int k) const { return Bmc_Model_GetUnrolling(fsm_, 0, k); }
  be_ptr bad(int k) const { return Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P_, k)); }
  void dump(be_ptr problem, const char* suffix) const {
    dump_with_suffix(enc_, Bmc_Utils_apply_inlining_for_solving(mgr_, problem), prop_, dump_type_, templ_, suffix);
  }

  BeFsm* fsm_;
  BeEnc* enc_;
  BeMgr* mgr_;
  be_ptr P_;
  Prop* prop_;
  int dump_type_;
  const char* templ_;
  be_ptr prefix_;
  be_ptr distinct_;
  be_ptr not_init_;
};

// The pairwise difference of the states 0..k-1, added to a solver lazily:
// after a satisfiable solve, each pair of states that the model does not
// tell apart (no state bit with a value at both times that differs) gets
// its difference constraint, and the solve is repeated. A model that tells
// every pair apart satisfies the whole constraint, and the constraints
// added are part of it, so the answer is that of the eager encoding
// without its k * k / 2 copies of every state bit up front.
class LazyDistinct {
 public:
  LazyDistinct(BeEnc* enc, const std::vector<be_ptr>& vars) : enc_(enc), mgr_(BeEnc_get_be_manager(enc)), vars_(vars) {}

  // Solves until unsatisfiable or a model whose states 0..k-1 differ
  // pairwise; true when satisfiable.
  bool solve_distinct(PellumEnv* env, SatSolver* solver, int k) {
    for (;;) {
      if (!solve(env, solver, "Bmc_GenSolveLtl")) return false;
      if (!refine(solver, k)) return true;
    }
  }

 private:
  // Adds the difference of every pair among 0..k-1 that the model of the
  // solver does not tell apart; false when there is none.
  bool refine(SatSolver* solver, int k) {
    if (k < 2) return false;
    const std::vector<int>& model = SatSolver_get_model_literals(solver);
    value_.clear();
    for (int lit : model) {
      const int v = lit > 0 ? lit : -lit;
      if (static_cast<int>(value_.size()) <= v) value_.resize(v + 1, 0);
      value_[v] = lit > 0 ? 1 : -1;
    }
    // states[t][i]: the value of state bit i at time t (0 when unknown).
    const size_t n = vars_.size();
    states_.assign(static_cast<size_t>(k) * n, 0);
    for (int t = 0; t < k; ++t) {
      for (size_t i = 0; i < n; ++i) {
        be_ptr timed = BeEnc_untimed_expr_to_timed(enc_, vars_[i], t);
        const int var = Be_index_to_cnf_var(mgr_, Be_get_var_index(mgr_, timed));
        if (var > 0 && var < static_cast<int>(value_.size())) states_[t * n + i] = value_[var];
      }
    }
    bool added = false;
    for (int j = 1; j < k; ++j) {
      for (int i = 0; i < j; ++i) {
        if (told_apart(i, j)) continue;
        Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver),
                                  Bmc_Model_states_differ_at(enc_, vars_, i, j), enc_);
        added = true;
      }
    }
    return added;
  }

  bool told_apart(int i, int j) const {
    const size_t n = vars_.size();
    const signed char* a = &states_[i * n];
    const signed char* b = &states_[j * n];
    for (size_t x = 0; x < n; ++x) {
      if (a[x] != 0 && b[x] != 0 && a[x] != b[x]) return true;
    }
    return false;
  }

  BeEnc* enc_;
  BeMgr* mgr_;
  const std::vector<be_ptr>& vars_;
  std::vector<signed char> value_;   // [CNF variable] 1 true, -1 false, 0 unassigned
  std::vector<signed char> states_;  // [t * bits + i]
};

// Path induction on incremental solvers, each grown by one frame a bound
// (the clauses of a frame are copied from one conversion of the step, so
// that no bound rebuilds or reconverts the frames before it): the base
// solver holds I[0], the path and P[0..k-1]; the step solver the path,
// P[0..k-1] and the pairwise difference of the states 0..k-1 (added as
// models need it); the extra step solver I[0], the path, !I[1..k] and that
// difference. !P[k] is asserted in a group dropped after the solve.
int path_induction(PellumEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, Node* prop_expr, int max_k, int dump_type,
                   const char* templ, Prop* prop, const PropCheck* check, bool extra_step, Trace** trace) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  be_ptr P = Bmc_Conv_BexprToBe(enc, prop_expr);
  const std::vector<be_ptr> vars = Bmc_Utils_get_state_be_vars(enc, bool_fsm);
  NodeSeq* symbols = Bmc_Utils_trace_symbols(env, prop);
  if (verbose_above(env, 0)) log(env, "\nGenerating invariant problem (Een/Sorensson)\n");
  SatIncSolver* base = create_inc_solver(env);
  if (base == nullptr) return kNoSolver;
  SolverGuard base_guard{base};
  SatIncSolver* step = create_inc_solver(env);
  if (step == nullptr) return kNoSolver;
  SolverGuard step_guard{step};
  SatIncSolver* extra = nullptr;
  if (extra_step) {
    extra = create_inc_solver(env);
    if (extra == nullptr) return kNoSolver;
  }
  SolverGuard extra_guard{extra};
  const auto permanent = [](SatSolver* s) { return SatSolver_get_permanent_group(s); };
  // A solve a bound on a few more frames: preprocessing the whole clause
  // set before each one costs more than it saves.
  for (SatSolver* s : {static_cast<SatSolver*>(base), static_cast<SatSolver*>(step), static_cast<SatSolver*>(extra)}) {
    if (s != nullptr) {
      SatSolver_stop_preprocessing(s);
      SatSolver_save_phases(s);
    }
  }
  Bmc_Utils_assert_in_group(base, permanent(base), Bmc_Model_GetInitAtTime0(fsm), enc);
  if (extra != nullptr) Bmc_Utils_assert_in_group(extra, permanent(extra), Bmc_Model_GetInitAtTime0(fsm), enc);
  BmcFrameCnf trans(enc, Bmc_Model_GetUntimedStep(fsm), 1);
  BmcFrameCnf good(enc, P, 0);
  PathDumps dumps(fsm, P, prop, dump_type, templ);
  LazyDistinct step_distinct(enc, vars);
  LazyDistinct extra_distinct(enc, vars);
  // Solves with !P[k] asserted for this solve only (the states pairwise
  // different in the step); true when satisfiable. *p receives the literal
  // of P[k], asserted at the next bound.
  const auto solve_bad = [&](SatIncSolver* solver, int k, int* p) {
    *p = good.add_at(solver, permanent(solver), k);
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    Bmc_add_cnf_clause(solver, group, {-*p});
    const bool sat =
        solver == base ? solve(env, solver, "Bmc_GenSolveLtl") : step_distinct.solve_distinct(env, solver, k);
    if (!sat || solver != base) SatIncSolver_destroy_group(solver, group);  // the base's model is read after
    return sat;
  };
  int base_good = 0;  // the literals of P[k-1] in the base and step solvers
  int step_good = 0;
  for (int k = 0; k <= max_k; ++k) {
    Cmd_check_interrupt(env);  // a check point at every bound
    if (k > 0) {
      // The frame into k, P[k-1] (in the base and the step) and !I[k]
      // (extra step).
      trans.assert_at(base, permanent(base), k - 1);
      Bmc_add_cnf_clause(base, permanent(base), {base_good});
      trans.assert_at(step, permanent(step), k - 1);
      Bmc_add_cnf_clause(step, permanent(step), {step_good});
      if (extra != nullptr) {
        trans.assert_at(extra, permanent(extra), k - 1);
        Bmc_Utils_assert_in_group(extra, permanent(extra),
                                  Be_not(BeEnc_get_be_manager(enc), Bmc_Model_GetInitAtTime(fsm, k)), enc);
      }
      dumps.extend(vars, k);
    }
    if (verbose_above(env, 1)) log(env, "\nBuilding the base for k=%d\n", k);
    dumps.base(k);
    if (solve_bad(base, k, &base_good)) {
      if (trace != nullptr && get_counter_examples(env)) {
        *trace = Bmc_create_trace_from_cnf_model(enc, base, be_ptr{}, k, "BMC Counterexample", symbols);
      }
      return kFalsified;
    }

    if (verbose_above(env, 0)) log(env, "\nBuilding the step for k=%d\n", k);
    dumps.step(k);
    if (!solve_bad(step, k, &step_good)) return kProved;
    if (check != nullptr) check->print_no_proof(k);
    if (extra != nullptr) {
      dumps.extra_step(k);
      if (!extra_distinct.solve_distinct(env, extra, k)) return kProved;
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
