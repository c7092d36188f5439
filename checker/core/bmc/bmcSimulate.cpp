// SAT-based simulation on the BE FSM.
#include "checker/core/bmc/bmcSimulate.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceLabel.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/exec/SATTraceExecutor.h"
#include "checker/core/utils/EnvTimers.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

using bmc_int::log;
using bmc_int::streams;
using bmc_int::verbose_above;

namespace {

// Simulates the machine by asking a SAT solver for states and appending what it finds to one
// current trace. The pick functions create that trace, from a labelled copy or from a model of the
// initial states; Bmc_Simulate then extends it by a whole path in one problem,
// Bmc_StepWiseSimulation by one transition per solve. Both extensions, and the feasibility check
// from texts, start at the last state of the trace, so a pick must come first. The current trace
// and its index are kept in the environment, where the BmcSim accessors read and write them.
constexpr char kHasTrace[] = "ebmcht";
constexpr char kTrace[] = "ebmcsimtr";
constexpr char kTraceIndex[] = "ebmcsimtridx";
constexpr char kDesc[] = "BMC Simulation";

NodeSeq* bool_symbols(PellumEnv* env) { return SexpFsm_get_symbols_list(PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM)); }

void random_seed(SatSolver* solver) {
  // The seed comes from the clock, so two runs started within the same second begin alike. srand
  // also resets the generator for the rest of the process.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  SatSolver_set_random_mode(solver, static_cast<double>(std::rand()));
}

[[noreturn]] void bad_answer(PellumEnv* env, int result) {
  // ErrorMgr_internal_error does not return, which is why these tests need no else and the
  // function can be noreturn.
  if (result == SAT_RESULT_OUT_OF_TIME || result == SAT_RESULT_OUT_OF_MEMORY) {
    ErrorMgr_internal_error(errors_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
  }
  if (result == SAT_RESULT_INTERNAL_ERROR) {
    ErrorMgr_internal_error(errors_of(env),
                            "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
  }
  ErrorMgr_internal_error(errors_of(env), " Bmc_Simulate: Unexpected value in sat result");
}

// The state (and frozen) part of a step at time t.
be_ptr state_at(PellumEnv* env, const Trace* trace, TraceStep step, BeEnc* enc, int t) {
  // Inputs are left out: the result pins or excludes a state, whatever inputs led to it.
  be_ptr s = Trace_step_to_be(trace, step, TRACE_MASK_STATE_FROZEN_VARS, enc, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  return BeEnc_untimed_expr_to_timed(enc, s, t);
}

void print_trace(PellumEnv* env, bool changes_only) {
  TraceMgr_execute_plugin(traces_of(env), nullptr, changes_only ? 0 : 1, BmcSim_get_current_trace_index(env));
}

// The user's choice among the states a satisfiable solver admits (at most
// shown_states candidates; with `next` the successor at time 1).
Trace* choose_state(PellumEnv* env, SatIncSolver* solver, BeEnc* enc, NodeSeq* symbols, bool next, bool display_all) {
  // The solver must already hold a model, because the first candidate is read before anything is
  // solved here. One candidate therefore exists even when the limit is 0 or 1.
  const int max = get_shown_states(env);
  std::vector<Trace*> candidates;
  std::vector<SatSolverGroup> groups;
  auto add_candidate = [&] {
    Trace* t = Trace_create(BaseEnc_get_symb_table(enc), kDesc, TRACE_TYPE_SIMULATION, symbols, true);
    candidates.push_back(Bmc_fill_trace_from_cnf_model(enc, SatSolver_get_model(solver), next ? 1 : 0, t));
  };
  add_candidate();
  // Each round bars the state of the newest candidate and solves again. Earlier exclusions remain
  // asserted, so no two candidates share a state, and models that differ just in their inputs
  // count as one.
  while (static_cast<int>(candidates.size()) < max) {
    Trace* last = candidates.back();
    be_ptr exclude = Be_not(BeEnc_get_be_manager(enc),
                            state_at(env, last, next ? Trace_last_step(last) : Trace_first_step(last), enc, next ? 1 : 0));
    if (next) {
      // A stepwise solver goes on to later steps, so these exclusions go into groups that can be
      // taken back. For an initial state the caller needs no more solving after the choice, and
      // they can be permanent.
      groups.push_back(SatIncSolver_create_group(solver));
      Bmc_Utils_assert_in_group(solver, groups.back(), exclude, enc);
    } else {
      Bmc_Utils_assert_permanent(solver, exclude, enc);
    }
    const int result = SatSolver_solve_all_groups(solver);
    // The admitted states are exhausted, so the menu is shorter than the limit.
    if (result == SAT_RESULT_UNSATISFIABLE) break;
    if (result != SAT_RESULT_SATISFIABLE) bad_answer(env, result);
    add_candidate();
  }
  StreamMgr* s = streams(env);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  // Last value printed for a symbol, carried over from one candidate to the next. With display_all
  // off, x = 1, y = 0 followed by x = 1, y = 1 prints just y for the second.
  std::unordered_map<Node*, Node*> shown;
  StreamMgr_print_output(s, "\n***************  AVAILABLE STATES  *************\n");
  for (size_t i = 0; i < candidates.size(); ++i) {
    Trace* t = candidates[i];
    TraceStep step = next ? Trace_last_step(t) : Trace_first_step(t);
    StreamMgr_print_output(s, "\n================= State =================\n");
    StreamMgr_print_output(s, "%d) -------------------------\n", static_cast<int>(i));
    auto print_section = [&](unsigned mask) {
      TraceStepIter it = Trace_step_iter(t, step, mask);
      for (Node *symbol = nullptr, *value = nullptr; TraceStepIter_next(&it, &symbol, &value);) {
        if (!display_all) {
          auto found = shown.find(symbol);
          // Values are compared as node pointers, not by content.
          if (found != shown.end() && found->second == value) continue;
          shown[symbol] = value;
        }
        StreamMgr_nprint_output(s, printer, "   %N = %N\n", symbol, value);
      }
    };
    print_section(TRACE_MASK_STATE_FROZEN_VARS);
    if (next && !NodeSeq_is_empty(Trace_get_input_vars(t))) {
      StreamMgr_print_output(s, "\nThis state is reachable through:\n");
      print_section(TRACE_MASK_INPUT_VARS);
    }
    StreamMgr_print_output(s, "\n");
  }
  std::FILE* in = StreamMgr_get_input_stream(s);
  const int highest = static_cast<int>(candidates.size()) - 1;
  int choice = 0;
  // With a single candidate the input is a mere pause, which end of input finishes just as Return
  // does.
  if (highest == 0) {
    StreamMgr_print_output(s, "\nThere's only one available state. Press Return to Proceed.");
    std::fflush(StreamMgr_get_output_stream(s));
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    }
  } else {
    StreamMgr_print_output(s, "\nChoose a state from the above (0-%d): ", highest);
    for (;;) {
      std::fflush(StreamMgr_get_output_stream(s));
      char line[8];
      if (std::fgets(line, sizeof(line), in) == nullptr) break;  // end of input: the first state
      char* end = nullptr;
      const long v = std::strtol(line, &end, 10);
      // The text must be a number in range: an empty line leaves end == line, and 2x stops before
      // the x, so both ask again.
      if (end != line && (*end == '\n' || *end == '\0') && v >= 0 && v <= highest) {
        choice = static_cast<int>(v);
        break;
      }
      StreamMgr_print_output(s, "Choose a state from the above (0-%d): ", highest);
    }
  }
  StreamMgr_print_output(s, "\nChosen state is: %d\n", choice);
  // The traces not chosen are destroyed here; the chosen one passes to the caller.
  for (int i = 0; i <= highest; ++i) {
    if (i != choice) Trace_destroy(candidates[i]);
  }
  // Without this the next step would still be barred from the states listed here. The newest group
  // goes first.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) SatIncSolver_destroy_group(solver, *it);
  return candidates[choice];
}

// Registers a new simulation trace and makes it current.
int register_current(PellumEnv* env, Trace* trace) {
  // The trace manager and the environment both record the current trace, so they are set together
  // with the same index.
  const int index = TraceMgr_register_trace(traces_of(env), trace);
  TraceMgr_set_current_trace(traces_of(env), index);
  BmcSim_set_current_trace(env, trace, index);
  return index;
}

}  // namespace

void BmcSim_set_current_trace(PellumEnv* env, Trace* trace, int index) {
  // The getter consults this flag before the stored pointer, so a null trace reads as no
  // simulation.
  PellumEnv_set_flag(env, kHasTrace, trace != nullptr);
  PellumEnv_set_value(env, kTrace, trace);
  // The index is stored as a pointer value shifted by 2: -1 becomes 1 and 0 becomes 2, so neither
  // is stored as a null pointer.
  PellumEnv_set_value(env, kTraceIndex, reinterpret_cast<void*>(static_cast<intptr_t>(index + 2)));
}

Trace* BmcSim_get_current_trace(PellumEnv* env) {
  if (!PellumEnv_get_flag(env, kHasTrace)) return nullptr;
  return static_cast<Trace*>(PellumEnv_get_value(env, kTrace));
}

int BmcSim_get_current_trace_index(PellumEnv* env) {
  // An environment without a simulation so far gives -1, the same answer as one that was reset.
  if (!PellumEnv_has_value(env, kTraceIndex)) return -1;
  return static_cast<int>(reinterpret_cast<intptr_t>(PellumEnv_get_value(env, kTraceIndex))) - 2;
}

// Drops the reference; the trace itself is not destroyed here.
void Bmc_Simulate_reset(PellumEnv* env) { BmcSim_set_current_trace(env, nullptr, -1); }

int Bmc_pick_state_from_constr(PellumEnv* env, BeFsm* fsm, BddEnc* /*bdd_enc*/, be_ptr constraint, int mode,
                               bool display_all) {
  SatIncSolver* solver = Sat_create_inc_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    ErrorMgr_internal_error(errors_of(env), "Non-incremental sat solver '%s' is not available.", get_sat_solver(env));
  }
  bmc_int::SolverGuard guard{solver};
  if (mode == BMC_SIM_RANDOM) random_seed(solver);
  if (mode < 0 || mode > 2)
    ErrorMgr_internal_error(errors_of(env), "%s: Invalid mode given", "Bmc_pick_state_from_constr");
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr problem = Be_and(mgr, Be_and(mgr, BeFsm_get_init(fsm), Be_and(mgr, BeFsm_get_invar(fsm), constraint)), constraint);
  // The problem concerns a single state, so it is placed at time 0 and no transition takes part.
  Bmc_Utils_assert_permanent(solver, BeEnc_untimed_expr_to_timed(enc, problem, 0), enc);
  const int result = SatSolver_solve_all_groups(solver);
  if (result == SAT_RESULT_UNSATISFIABLE) {
    // A failed pick also drops the previous simulation trace, so later calls do not go on from it.
    BmcSim_set_current_trace(env, nullptr, -1);
    return -1;
  }
  if (result != SAT_RESULT_SATISFIABLE) {
    ErrorMgr_internal_error(errors_of(env), "%s: Unexpected value in sat result", "Bmc_pick_state_from_constr");
  }
  // Deterministic and random modes both take the first model; the seed set above is the difference
  // between them.
  Trace* trace = mode == BMC_SIM_INTERACTIVE
                     ? choose_state(env, solver, enc, bool_symbols(env), false, display_all)
                     : Bmc_Utils_trace_from_model(enc, bool_symbols(env), kDesc, TRACE_TYPE_SIMULATION,
                                                  SatSolver_get_model(solver), 0);
  return register_current(env, trace);
}

int BmcSim_pick_state(PellumEnv* env, Node* label, be_ptr constraint, int mode, bool display_all, bool verbose) {
  auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  int index = -1;
  if (label != nullptr) {
    TraceMgr* mgr = traces_of(env);
    Trace* source = TraceMgr_get_trace_at_index(mgr, TraceLabel_get_trace(label));
    // The label wins over constraint and mode. A copy is used because the simulation will extend
    // it, while the source trace must keep its own steps.
    Trace* copy = Trace_copy(source, TraceMgr_get_iterator_from_label(mgr, label), false);
    Trace_set_desc(copy, kDesc);
    Trace_set_type(copy, TRACE_TYPE_SIMULATION);
    index = register_current(env, copy);
  } else {
    be_ptr c = constraint != nullptr ? constraint : Be_true(BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm)));
    index = Bmc_pick_state_from_constr(env, fsm, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), c, mode, display_all);
  }
  if (index == -1) {
    // The message looks at the caller's constraint, not at c, which is TRUE when none was given.
    StreamMgr_print_error(streams(env), constraint != nullptr ? "No trace: constraint and initial state are inconsistent\n"
                                                              : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (verbose) TraceMgr_execute_plugin(traces_of(env), nullptr, -1, -1);
  return 0;
}

int Bmc_Simulate(PellumEnv* env, BeFsm* fsm, BddEnc* /*bdd_enc*/, be_ptr constraint, bool simple, int length, bool print,
                 bool changes_only, int mode) {
  Trace* current = BmcSim_get_current_trace(env);
  if (verbose_above(env, 0)) log(env, "Simulation of length %d (no loopback)\n", length);
  SatSolver* solver = bmc_int::create_solver(env);
  if (solver == nullptr) return 1;
  bmc_int::SolverGuard guard{solver};
  if (mode == BMC_SIM_RANDOM) {
    random_seed(solver);
  } else if (mode == BMC_SIM_INTERACTIVE) {
    ErrorMgr_internal_error(errors_of(env), "%s: Interactive mode not supported yet", "Bmc_Simulate");
  } else if (mode != BMC_SIM_DETERMINISTIC) {
    ErrorMgr_internal_error(errors_of(env), "%s: Invalid mode given", "Bmc_Simulate");
  }
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  // Pinning the last state at time 0 makes the new path continue the trace: length = 3 asks for
  // three more states, at times 1 to 3.
  be_ptr problem = Be_and(mgr, Bmc_Model_GetPath(fsm, length), state_at(env, current, Trace_last_step(current), enc, 0));
  if (!Be_is_true(mgr, constraint) && length >= 0) {
    // A simple constraint is written over current variables, and the shift makes it speak of the
    // state a step reaches. Otherwise it is used as it stands and may mention both ends of a step.
    be_ptr c = simple ? BeEnc_shift_curr_to_next(enc, constraint) : constraint;
    for (int i = 0; i <= length; ++i) problem = Be_and(mgr, problem, BeEnc_untimed_expr_to_timed(enc, c, i));
  }
  BeCnf* cnf = Be_convert_to_cnf(mgr, Bmc_Utils_apply_inlining_for_solving(mgr, problem), 1);
  // Adding the CNF gives the solver its clauses; set_polarity then asserts the formula itself as
  // true. Both read cnf, so it is destroyed after them.
  SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
  SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
  BeCnf_destroy(cnf);
  const int result = SatSolver_solve_all_groups(solver);
  if (result == SAT_RESULT_SATISFIABLE) {
    Trace* extension = Bmc_Utils_trace_from_model(enc, bool_symbols(env), "", TRACE_TYPE_SIMULATION,
                                                  SatSolver_get_model(solver), length);
    Trace_concat(current, &extension);
    if (print) print_trace(env, changes_only);
  } else if (result == SAT_RESULT_UNSATISFIABLE) {
    // A deadlock leaves the trace as it was and still returns 0.
    StreamMgr_print_output(streams(env), "The model deadlocks before requested length %d!\n", length);
  } else {
    bad_answer(env, result);
  }
  return 0;
}

int Bmc_StepWiseSimulation(PellumEnv* env, BeFsm* fsm, BddEnc* /*bdd_enc*/, TraceMgr* /*mgr*/, int steps,
                           be_ptr constraint, bool simple, bool print, bool changes_only, int mode, bool display_all) {
  Trace* current = BmcSim_get_current_trace(env);
  long start = EnvTimers_cpu_time_ms();
  // Nothing has been created yet, so asking for no steps costs no solver and leaves the trace
  // alone.
  if (steps <= 0) return -1;
  SatIncSolver* solver = bmc_int::create_inc_solver(env);
  if (solver == nullptr) return -1;
  bmc_int::SolverGuard guard{solver};
  if (mode == BMC_SIM_RANDOM) random_seed(solver);
  if (mode < 0 || mode > 2) ErrorMgr_internal_error(errors_of(env), "%s: Invalid mode given", "Bmc_StepWiseSimulation");
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr c = simple ? BeEnc_shift_curr_to_next(enc, constraint) : constraint;
  // One step from time 0 to time 1, asserted once for the whole run. An iteration adds its own
  // source state to it, so the problem does not get longer as the trace does.
  be_ptr step_problem = Be_and(mgr, Be_and(mgr, invar, BeEnc_shift_curr_to_next(enc, invar)), Be_and(mgr, BeFsm_get_trans(fsm), c));
  Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver), BeEnc_untimed_expr_to_timed(enc, step_problem, 0), enc);
  int step = 1;
  bool ok = true;
  for (;; ++step) {
    if (verbose_above(env, 1)) log(env, "Performing simulation step %d ...", step);
    // The source state sits in a group of its own because it changes from step to step. Left in
    // place, it would contradict the next, different state at time 0.
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    Bmc_Utils_assert_in_group(solver, group, state_at(env, current, Trace_last_step(current), enc, 0), enc);
    const int result = SatSolver_solve_all_groups(solver);
    if (result == SAT_RESULT_SATISFIABLE) {
      if (mode == BMC_SIM_INTERACTIVE) {
        // choose_state removes its own exclusion groups before it returns, so this step's group is
        // again the newest when it is destroyed below.
        Trace* chosen = choose_state(env, solver, enc, Trace_get_symbols(current), true, display_all);
        Trace_concat(current, &chosen);
      } else {
        // Reads the model straight into the current trace, whereas the interactive branch gets a
        // separate trace and has to join it.
        Bmc_Utils_fill_step_from_model(current, enc, SatSolver_get_model(solver));
      }
    } else if (result == SAT_RESULT_UNSATISFIABLE) {
      // step - 1 counts the completed steps: a deadlock met in step 3 reports iteration 2, and
      // those two steps stay in the trace.
      StreamMgr_print_output(streams(env), "The model reached a deadlock state: iteration %d.\n", step - 1);
      if (!Be_is_true(mgr, constraint)) {
        StreamMgr_print_output(streams(env), "This might be due to the constraints that are too strong.\n");
      }
      ok = false;
    } else {
      StreamMgr_print_output(streams(env), "At iteration %d, the solver returned an unexpected value: %d\n", step - 1, result);
      ok = false;
    }
    SatIncSolver_destroy_group(solver, group);
    if (verbose_above(env, 1)) log(env, "... done\n");
    if (verbose_above(env, 0)) {
      const long now = EnvTimers_cpu_time_ms();
      log(env, " -- simulation of step %d has finished in %2.1f seconds\n", step - 1, (now - start) / 1000.0);
      start = now;
    }
    // Leaves before ++step, so the returned number is that of the last iteration tried: 5 when
    // five steps succeed, 3 when the third deadlocks.
    if (!ok || step >= steps) break;
  }
  if (ok && print) print_trace(env, changes_only);
  return step;
}

std::vector<bool> Bmc_simulate_check_feasible_constraints(PellumEnv* env, BeFsm* fsm, BddEnc* /*bdd_enc*/,
                                                          const std::vector<be_ptr>& constraints, be_ptr from) {
  SatIncSolver* solver = Sat_create_inc_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    ErrorMgr_internal_error(errors_of(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
  }
  bmc_int::SolverGuard guard{solver};
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr start = from != nullptr ? from : BeFsm_get_init(fsm);
  // One transition out of the start states with the invariants at both ends, shared by the checks
  // below.
  be_ptr problem = Be_and(mgr, Be_and(mgr, start, invar), Be_and(mgr, BeFsm_get_trans(fsm), BeEnc_shift_curr_to_next(enc, invar)));
  Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver), BeEnc_untimed_expr_to_timed(enc, problem, 0), enc);
  std::vector<bool> result;
  for (be_ptr c : constraints) {
    // A group per constraint keeps the answers independent: x' and !x' can both be feasible
    // although no transition satisfies both.
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    Bmc_Utils_assert_in_group(solver, group, BeEnc_untimed_expr_to_timed(enc, c, 0), enc);
    const int answer = SatSolver_solve_all_groups(solver);
    if (answer != SAT_RESULT_SATISFIABLE && answer != SAT_RESULT_UNSATISFIABLE) {
      Utils_stop_invalid_code("core/bmc/bmcSimulate", __LINE__, __func__);
    }
    result.push_back(answer == SAT_RESULT_SATISFIABLE);
    SatIncSolver_destroy_group(solver, group);
  }
  return result;
}

int BmcSim_check_feasible_constraints_from_texts(PellumEnv* env, const std::vector<std::string>& texts, bool verbose) {
  auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  std::vector<be_ptr> constraints;
  std::vector<Node*> exprs;
  for (const std::string& text : texts) {
    Node* expr = nullptr;
    be_ptr be = nullptr;
    // A parse failure surfaces as false from the catch, and the first one ends the call before
    // anything is solved.
    const bool ok = ErrorMgr_catch(errors_of(env),
                                   [&] { be = Bmc_Utils_next_expr_string_to_be(enc, bdd_enc, text.c_str(), &expr); });
    if (!ok) {
      StreamMgr_print_error(streams(env), "In constraint: %s\n", text.c_str());
      StreamMgr_print_error(streams(env), "Parsing error: expected a next expression.\n");
      return 1;
    }
    constraints.push_back(be);
    // Kept in step with constraints, so that index i means the same text in both.
    exprs.push_back(expr);
  }
  Trace* current = BmcSim_get_current_trace(env);
  // The inputs of the last step are dropped, since the transition being tested chooses its own.
  be_ptr from = Trace_step_to_be(current, Trace_last_step(current), TRACE_MASK_STATE_FROZEN_VARS, enc, bdd_enc);
  const std::vector<bool> feasible = Bmc_simulate_check_feasible_constraints(env, fsm, bdd_enc, constraints, from);
  StreamMgr* s = streams(env);
  if (verbose) StreamMgr_print_output(s, "#num\ttruth\tconstraint\n");
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  for (size_t i = 0; i < feasible.size(); ++i) {
    if (verbose) {
      StreamMgr_print_output(s, "%d\t%d\t", static_cast<int>(i), feasible[i] ? 1 : 0);
      StreamMgr_nprint_output(s, printer, "%N", exprs[i]);
      StreamMgr_print_output(s, "\n");
    } else {
      // Without the table the answers run together on one line: three constraints can print 101.
      StreamMgr_print_output(s, "%d", feasible[i] ? 1 : 0);
    }
  }
  StreamMgr_print_output(s, "\n");
  return 0;
}
