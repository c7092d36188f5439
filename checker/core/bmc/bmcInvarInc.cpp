// Invariants on incremental solvers: ZigZag (base and step extended in
// turn), Falsification (windows of bounds, never a proof) and Dual (one
// solver for the base, one for the step, with forward or backward closure).
#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcCircuit.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUnroll.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

using namespace bmc_int;

namespace {

void proved(const PropCheck& c) {
  c.print_verdict(true, true);
  Prop_set_status(c.prop, Prop_True);
}

void falsified(const PropCheck& c, SatSolver* solver, be_ptr problem, int k) {
  c.print_verdict(false, true);
  c.counterexample(solver, problem, k);
}

be_ptr P_at(const PropCheck& c, be_ptr P, int t) { return BeEnc_untimed_expr_to_timed(c.enc, P, t); }

SatSolverGroup permanent(SatSolver* s) { return SatSolver_get_permanent_group(s); }

// Adds P[t] to the permanent group (polarity 0) and forces it false in
// `group`; the CNF is returned so that it can later be forced true.
BeCnf* add_bad(const PropCheck& c, SatSolver* solver, be_ptr P, int t, SatSolverGroup group) {
  BeCnf* cnf = Bmc_Utils_add_be_to_group(solver, permanent(solver), P_at(c, P, t), 0, c.enc);
  Bmc_Utils_force_cnf(solver, cnf, -1, group);
  return cnf;
}

// The log line of a window of bounds [k, end).
void print_window(PellumEnv* env, int k, int end, int step) {
  if (!verbose_above(env, 0)) return;
  if (step == 1) {
    log(env, "\nExtending the base to k=%d\n", k);
  } else {
    log(env, "\nExtending the base to k in [%d:%d]\n", k, end);
  }
}

// The lines of a window without a counterexample.
void print_no_window(PellumEnv* env, const PropCheck& c, int k, int end, int step) {
  if (verbose_above(env, 0)) {
    if (step == 1) {
      log(env, "No counter-example path of length %d found\n", k);
    } else {
      log(env, "No counter-example path of length between %d and %d found\n", k, end - 1);
    }
  }
  if (step == 1) {
    c.print_no_proof(k);
  } else {
    c.print_bound_line("-- no proof or counterexample found with bound between " + std::to_string(k) + " and " +
                           std::to_string(end - 1),
                       true);
  }
}

}  // namespace

int Bmc_GenSolveInvarZigzag(PellumEnv* env, Prop* prop, int max_k) {
  if (verbose_above(env, 2)) log(env, "The invariant solving algorithm is ZigZag\n");
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  PropCheck c(env, prop, false);
  if (verbose_above(env, 0)) log(env, "\nSolving invariant problem (ZigZag)\n");
  SatIncSolver* solver = create_inc_solver(env);
  if (solver == nullptr) return 1;
  SolverGuard guard{solver};
  be_ptr P = Bmc_Conv_BexprToBe(c.enc, c.formula);
  const std::vector<be_ptr> vars = Bmc_Utils_get_state_be_vars(c.enc, c.bool_fsm);
  const SatSolverGroup init_group = SatIncSolver_create_group(solver);
  Bmc_Utils_assert_in_group(solver, init_group, Bmc_Model_GetInitAtTime0(c.fsm), c.enc);
  BmcFrameCnf trans(c.enc, Bmc_Model_GetUntimedStep(c.fsm), 1);
  for (int k = 0; k <= max_k; ++k) {
    Cmd_check_interrupt(env);  // a check point at every bound
    if (verbose_above(env, 0)) log(env, "\nExtending the step to k=%d\n", k);
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    BeCnf* bad = add_bad(c, solver, P, k, group);
    if (!solve_without(env, solver, init_group, "Bmc_GenSolveInvarZigzag")) {
      BeCnf_destroy(bad);
      proved(c);
      return 0;
    }
    if (verbose_above(env, 0)) log(env, "\nExtending the base to k=%d\n", k);
    if (solve(env, solver, "Bmc_GenSolveInvarZigzag")) {
      BeCnf_destroy(bad);
      falsified(c, solver, P_at(c, P, k), k);
      return 0;
    }
    if (verbose_above(env, 0)) log(env, "No counter-example path of length %d found\n", k);
    SatIncSolver_destroy_group(solver, group);
    Bmc_Utils_force_cnf(solver, bad, 1, permanent(solver));
    BeCnf_destroy(bad);
    trans.assert_at(solver, permanent(solver), k);
    for (int i = 0; i < k; ++i) {
      Bmc_Utils_assert_in_group(solver, permanent(solver), Bmc_Model_states_differ_at(c.enc, vars, i, k), c.enc);
    }
    c.print_no_proof(k);
  }
  return 0;
}

namespace {

// Falsification over the simplified circuit unrolled frame by frame (see
// bmcCircuit.h): the same windows, bounds and lines as over copied frames.
void falsify_on_circuit(PellumEnv* env, const PropCheck& c, SatIncSolver* solver, BmcCircuitUnroller& circuit,
                        int max_k, int step) {
  circuit.assert_init(solver, permanent(solver));
  const int repeats_from = circuit.repeats_from();
  for (int k = 0; k <= max_k; k += step) {
    Cmd_check_interrupt(env);  // a check point at every bound
    const int end = std::min(k + step, max_k + 1);
    print_window(env, k, end, step);
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    std::vector<int> bad;
    for (int j = k; j < end; ++j) bad.push_back(-circuit.property_at(solver, j));
    for (int t = k; t + 1 < end; ++t) circuit.assert_step(solver, permanent(solver), t);
    Bmc_add_cnf_clause(solver, group, bad);
    if (solve(env, solver, "Bmc_GenSolveInvarFalsification")) {
      c.print_verdict(false, true);
      c.counterexample(circuit.model_literals(SatSolver_get_model_literals(solver), end - 1), end - 1);
      return;
    }
    print_no_window(env, c, k, end, step);
    if (repeats_from >= 0 && k >= repeats_from) {
      // Each window asks this refuted question again, over fresh inputs.
      for (k += step; k <= max_k; k += step) {
        Cmd_check_interrupt(env);
        print_window(env, k, std::min(k + step, max_k + 1), step);
        print_no_window(env, c, k, std::min(k + step, max_k + 1), step);
      }
      return;
    }
    SatIncSolver_destroy_group(solver, group);
    for (int lit : bad) Bmc_add_cnf_clause(solver, permanent(solver), {-lit});
    circuit.assert_step(solver, permanent(solver), end - 1);
  }
}

}  // namespace

int Bmc_GenSolveInvarFalsification(PellumEnv* env, Prop* prop, int max_k, int step) {
  if (verbose_above(env, 2)) log(env, "The invariant solving algorithm is Falsification\n");
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (step < 1) step = 1;
  PropCheck c(env, prop, false);
  if (verbose_above(env, 0)) log(env, "\nSolving invariant problem (Falsification)\n");
  SatIncSolver* solver = create_inc_solver(env);
  if (solver == nullptr) return 1;
  SolverGuard guard{solver};
  be_ptr P = Bmc_Conv_BexprToBe(c.enc, c.formula);
  // Hundreds of small solves, each on a few more frames: preprocessing the
  // whole clause set before each one costs more than it saves.
  SatSolver_stop_preprocessing(solver);
  // Each bound's query is the last one a frame deeper: the saved values of
  // the last search lead back to it.
  SatSolver_save_phases(solver);
  // Activities that follow the latest conflicts closely: each bound's
  // conflicts lie in its newest frames (on competition circuits this takes
  // a third of the time off the whole road, up to half of one search).
  SatSolver_set_variable_decay(solver, 0.8);
  // The learnt clauses of deep frames are long: bounded by their number
  // alone they filled gigabytes on competition circuits; twice the problem
  // clauses' literals keeps the search as fast.
  SatSolver_set_learnt_literal_factor(solver, 2.0);
  BmcCircuitUnroller circuit(c.enc, c.fsm, P);
  if (circuit.usable()) {
    falsify_on_circuit(env, c, solver, circuit, max_k, step);
    return 0;
  }
  Bmc_Utils_assert_in_group(solver, permanent(solver), Bmc_Model_GetInitAtTime0(c.fsm), c.enc);
  BmcFrameCnf trans(c.enc, Bmc_Model_GetUntimedStep(c.fsm), 1);
  BmcFrameCnf good(c.enc, P, 0);
  Bmc_reserve_frames(solver, max_k + 1, {&trans, &good});
  for (int k = 0; k <= max_k; k += step) {
    Cmd_check_interrupt(env);  // a check point at every bound
    const int end = std::min(k + step, max_k + 1);
    print_window(env, k, end, step);
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    // P[j] both ways in the permanent group; N = !P[k] | ... | !P[end-1] in G.
    std::vector<int> bad;
    for (int j = k; j < end; ++j) bad.push_back(-good.add_at(solver, permanent(solver), j));
    // The transitions inside the window (the one into the window's first
    // time was asserted after the previous window).
    for (int t = k; t + 1 < end; ++t) trans.assert_at(solver, permanent(solver), t);
    Bmc_add_cnf_clause(solver, group, bad);
    if (solve(env, solver, "Bmc_GenSolveInvarFalsification")) {
      be_ptr N = Be_false(c.mgr);
      for (int j = k; j < end; ++j) N = Be_or(c.mgr, N, Be_not(c.mgr, P_at(c, P, j)));
      falsified(c, solver, N, end - 1);
      return 0;
    }
    print_no_window(env, c, k, end, step);
    SatIncSolver_destroy_group(solver, group);
    for (int lit : bad) Bmc_add_cnf_clause(solver, permanent(solver), {-lit});
    trans.assert_at(solver, permanent(solver), end - 1);
  }
  return 0;
}

int Bmc_GenSolveInvarDual(PellumEnv* env, Prop* prop, int max_k, int strategy) {
  const bool forward = strategy == 1;
  if (verbose_above(env, 2)) {
    log(env, "The invariant solving algorithm is Dual\n");
    log(env, forward ? "using forward closure strategy\n" : "using backward closure strategy\n");
  }
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  PropCheck c(env, prop, false);
  if (!forward && BeEnc_get_input_vars_num(c.enc) > 0) {
    StreamMgr_print_error(streams(env),
                          "Dual algorithm with backward closure strategy\ncan not be used when the model being "
                          "checked\ncontains input variables. Use forward strategy\ninstead.\n");
    return 1;
  }
  if (verbose_above(env, 0)) log(env, "\nSolving invariant problem (Dual)\n");
  SatIncSolver* base = create_inc_solver(env);
  if (base == nullptr) return 1;
  SolverGuard base_guard{base};
  SatIncSolver* step = create_inc_solver(env);
  if (step == nullptr) return 1;
  SolverGuard step_guard{step};
  be_ptr P = Bmc_Conv_BexprToBe(c.enc, c.formula);
  const std::vector<be_ptr> vars = Bmc_Utils_get_state_be_vars(c.enc, c.bool_fsm);
  Bmc_Utils_assert_in_group(base, permanent(base), Bmc_Model_GetInitAtTime0(c.fsm), c.enc);
  BmcFrameCnf trans(c.enc, Bmc_Model_GetUntimedStep(c.fsm), 1);
  if (!forward) {
    BeCnf* bad0 = Bmc_Utils_add_be_to_group(step, permanent(step), P_at(c, P, 0), 0, c.enc);
    Bmc_Utils_force_cnf(step, bad0, -1, permanent(step));
    BeCnf_destroy(bad0);
  }
  for (int k = 0; k <= max_k; ++k) {
    Cmd_check_interrupt(env);  // a check point at every bound
    if (verbose_above(env, 0)) log(env, "\nExtending the base to k=%d\n", k);
    const SatSolverGroup group = SatIncSolver_create_group(base);
    BeCnf* bad = add_bad(c, base, P, k, group);
    if (solve(env, base, "Bmc_GenSolveInvarDual")) {
      BeCnf_destroy(bad);
      falsified(c, base, P_at(c, P, k), k);
      return 0;
    }
    if (verbose_above(env, 0)) log(env, "No counter-example path of length %d found\n", k);
    SatIncSolver_destroy_group(base, group);
    Bmc_Utils_force_cnf(base, bad, 1, permanent(base));
    BeCnf_destroy(bad);
    trans.assert_at(base, permanent(base), k);
    if (verbose_above(env, 0)) log(env, "\nExtending the step to k=%d\n", k);
    if (forward) {
      Bmc_Utils_assert_in_group(step, permanent(step), Bmc_Model_GetStepUnderProp(c.fsm, P, k), c.enc);
      if (k > 0) {
        Bmc_Utils_assert_in_group(step, permanent(step), Bmc_Model_states_differ(c.enc, vars, 0, k), c.enc);
      }
      const SatSolverGroup g = SatIncSolver_create_group(step);
      BeCnf* cnf = Bmc_Utils_add_be_to_group(step, g, P_at(c, P, k), 0, c.enc);
      Bmc_Utils_force_cnf(step, cnf, -1, g);
      BeCnf_destroy(cnf);
      if (!solve(env, step, "Bmc_GenSolveInvarDual")) {
        proved(c);
        return 0;
      }
      SatIncSolver_destroy_group(step, g);
    } else {
      if (!solve(env, step, "Bmc_GenSolveInvarDual")) {
        proved(c);
        return 0;
      }
      // The states before the bad one, growing backwards in time.
      be_ptr back = BeEnc_untimed_expr_to_times(c.enc, BeFsm_get_trans(c.fsm), k + 1, k + 1, k + 1, k);
      back = Be_and(c.mgr, back, Be_and(c.mgr, Bmc_Model_GetInvarAtTime(c.fsm, k), Bmc_Model_GetInvarAtTime(c.fsm, k + 1)));
      Bmc_Utils_assert_in_group(step, permanent(step), back, c.enc);
      Bmc_Utils_assert_in_group(step, permanent(step), P_at(c, P, k + 1), c.enc);
      if (k > 1) {
        Bmc_Utils_assert_in_group(step, permanent(step), Bmc_Model_states_differ(c.enc, vars, 1, k + 1), c.enc);
      }
    }
    c.print_no_proof(k);
  }
  return 0;
}
