// SMT simulation (see qsolSimulate.h).
#include "engines/core/quorin/simulate/qsolSimulate.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "engines/core/quorin/models/models.h"

using namespace qsol_enc;

namespace {

// Extends one simulation path by asking the solver for models and turning them into trace steps. A
// run begins with Qsol_simulate_pick_state, which sets the current trace; the stepwise and
// look-ahead runs continue from that trace's last step, so a trace must be set before either is
// called. Stepwise solves one transition at a time and swaps the start state on the solver's
// stack, while look-ahead keeps adding frames to one problem. An optional LTL formula becomes a
// tableau whose FSM and symbol layer stay in file-level state until the next formula or package
// quit.
constexpr char kSourceSim[] = "core/quorin/simulate/qsolSimulate";
// Package init and quit only clear this pointer; neither destroys the trace.
Trace* current_trace = nullptr;
SexpFsm* constraint_fsm = nullptr;  // the tableau of the last formula
SymbLayer* sim_layer = nullptr;     // its variables
// Each kind of run numbers its own layers, so both can produce QsolSimLayer_1. The names do not
// clash because prepare_formula removes the previous layer before it creates the next.
int step_counter = 0;
int lookahead_counter = 0;

// The layer leaves the encodings in the reverse of the order prepare_formula commits it, and the
// symbol table last, so no encoding still refers to symbols that are gone. Without an encoder only
// the pointer is dropped.
void remove_layer(QsolEnc* enc) {
  if (sim_layer == nullptr) return;
  const char* name = SymbLayer_get_name(sim_layer);
  if (enc != nullptr) {
    for (BaseEnc* e : {static_cast<BaseEnc*>(enc), static_cast<BaseEnc*>(QsolEnc_get_base_enc(enc)),
                       static_cast<BaseEnc*>(enc->bool_enc())}) {
      // An encoding may not hold the layer, for instance when preparation stopped before the
      // commits, so each one is asked first.
      if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
    }
    SymbTable_remove_layer(enc->symb_table(), sim_layer);
  }
  sim_layer = nullptr;
}

// Builds the tableau of X formula (the formula itself when TRUE) into a
// fresh simulation layer committed to the encodings; the start formula of
// the run is its initial condition.
void prepare_formula(QsolEnc* enc, Prop* prop, int* counter) {
  PellumEnv* env = penv(enc);
  SymbTable* st = enc->symb_table();
  remove_layer(enc);
  if (constraint_fsm != nullptr) SexpFsm_destroy(constraint_fsm);
  constraint_fsm = nullptr;
  ++*counter;
  const std::string name = "QsolSimLayer_" + std::to_string(*counter);
  sim_layer = SymbTable_create_layer(st, name.c_str(), 3);
  // The formula as properties are checked: bounded operators expanded into
  // steps, which the tableau translation has no rule for.
  Node* formula = Prop_get_expr_core(prop);
  Node* context = nullptr;
  // A property may carry its module context at the root; the context goes to the translation
  // separately so that the operator added below wraps the bare formula.
  if (node_get_type(formula) == CONTEXT) {
    context = node_get_left(formula);
    formula = node_get_right(formula);
  }
  // The run starts in a state already on the path, so X makes the formula speak about the first
  // new state onwards. For F p the tableau is built from X F p.
  if (!ExprMgr_is_true(exprs(env), formula)) formula = NodeMgr_find_node(nodes(env), OP_NEXT, formula, nullptr);
  FlatHierarchy* hierarchy = FlatHierarchy_create(st);
  Ltl_spec_to_hierarchy(env, formula, context, Ltl2smv_translate, sim_layer, hierarchy);
  // The translation of an LTL formula must yield only FSM parts; a CTL specification in the result
  // means the translator's output cannot be used.
  if (FlatHierarchy_get_ctlspec(hierarchy) != nullptr) {
    FlatHierarchy_destroy(hierarchy);
    ErrorMgr_internal_error(errors(env), "Error: CTL specification in tableau construction (check version of ltl2smv)\n");
  }
  constraint_fsm = SexpFsm_create(hierarchy, FlatHierarchy_get_vars(hierarchy));
  FlatHierarchy_destroy(hierarchy);
  // The boolean encoding comes first and the SMT encoding last; remove_layer undoes this in the
  // opposite order.
  BaseEnc_commit_layer(enc->bool_enc(), name.c_str());
  BaseEnc_commit_layer(QsolEnc_get_base_enc(enc), name.c_str());
  BaseEnc_commit_layer(enc, name.c_str());
}

// An absent FSM section or constraint counts as TRUE, the neutral element of the conjunctions
// built here.
Node* or_true(ExprMgr* em, Node* e) { return e == nullptr ? ExprMgr_true(em) : e; }

// Inputs are left out: they belong to the transition, and fixing them would tie the next step to
// the inputs of the last one.
Node* state_formula(const Trace* trace, TraceStep step) {
  return Trace_step_to_formula(trace, step, TRACE_MASK_STATE_FROZEN_VARS);
}

// The constraint Q of a run: flattened, and over the next state when simple.
Node* run_constraint(QsolEnc* enc, Node* constraint, bool simple) {
  // Defines are expanded before the shift. A define is not itself a state variable, so a define
  // name left in place would keep the variables behind it in the current state.
  Node* c = Compile_flatten_expr_expanding_defines(enc->symb_table(), constraint, nullptr);
  return simple ? qsol_simulate_shift_state_to_next(enc, c) : c;
}

// Prints symbols whose value differs from the one last printed for them. The caller passes the
// same map for all candidates, so if candidate 0 shows x = 1 and y = 2 and candidate 1 has x = 1
// and y = 3, only y is printed for the second. Values are compared as node pointers. With all set,
// the map is neither read nor updated.
void print_state_lines(PellumEnv* env, const Trace* trace, TraceStep step, unsigned mask, bool all,
                       std::unordered_map<Node*, Node*>& shown) {
  TraceStepIter it = Trace_step_iter(trace, step, mask);
  Node* symbol = nullptr;
  Node* value = nullptr;
  while (TraceStepIter_next(&it, &symbol, &value)) {
    if (!all) {
      auto found = shown.find(symbol);
      if (found != shown.end() && found->second == value) continue;
      shown[symbol] = value;
    }
    StreamMgr_nprint_output(streams(env), printer(env), "   %N = %N\n", symbol, value);
  }
}

}  // namespace

void Qsol_simulate_pkg_init() {
  current_trace = nullptr;
  constraint_fsm = nullptr;
  sim_layer = nullptr;
}

// The FSM and the layer are released through the global encoder, so this has to run while that
// encoder and the symbol table still exist.
void Qsol_simulate_pkg_quit(PellumEnv* env) {
  current_trace = nullptr;
  if (constraint_fsm != nullptr) SexpFsm_destroy(constraint_fsm);
  constraint_fsm = nullptr;
  remove_layer(QsolEnc_get_global(env));
  sim_layer = nullptr;
}

void Qsol_simulate_set_current_trace(Trace* trace) { current_trace = trace; }
Trace* Qsol_simulate_get_current_trace() { return current_trace; }

// Walks the expression bottom up and wraps state variables in next, leaving inputs and constants
// alone: with state x and input i, x = i + 1 becomes next(x) = i + 1. The expression must not
// already contain next or timed operators, since a second shift has no meaning here.
Node* qsol_simulate_shift_state_to_next(QsolEnc* enc, Node* e) {
  // Unary operators have no right child, so the recursion reaches null in ordinary use.
  if (e == nullptr) return nullptr;
  PellumEnv* env = penv(enc);
  SymbTable* st = enc->symb_table();
  switch (node_get_type(e)) {
    case ATTIME:
      ErrorMgr_internal_error(errors(env), "%s:%d:%s: invalid ATTIME node", kSourceSim, __LINE__,
                              "qsol_simulate_shift_state_to_next");
    case NEXT:
      ErrorMgr_internal_error(errors(env), "%s:%d:%s: invalid NEXT node", kSourceSim, __LINE__,
                              "qsol_simulate_shift_state_to_next");
    case FAILURE: case ARRAY: case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case WORDARRAY: case UWCONST:
    case SWCONST:
      return e;
    case ATOM: case DOT: case BIT:
      return SymbTable_is_symbol_state_var(st, e) ? ExprMgr_next(exprs(env), e, st) : e;
    default:
      return ExprMgr_apply_op(exprs(env), st, node_get_type(e), qsol_simulate_shift_state_to_next(enc, node_get_left(e)),
                              qsol_simulate_shift_state_to_next(enc, node_get_right(e)));
  }
}

// The caller must have just solved the encoder with a satisfiable result, because the first
// candidate is read from that model before anything else is asserted. The other candidates come
// from blocking the states already found. The solver stack is left as it was on entry, and the
// returned trace passes to the caller.
Trace* qsol_simulate_interactive_step(SexpFsm* fsm, QsolEnc* enc, bool from_state, bool all_values) {
  PellumEnv* env = penv(enc);
  ExprMgr* em = exprs(env);
  const int wanted = get_shown_states(env);
  // An initial pick looks at frame 0 alone; a transition needs frames 0 and 1, and its candidate
  // state is the last of the two.
  const int k = from_state ? 1 : 0;
  std::vector<Trace*> candidates;
  auto candidate = [&]() {
    return qsol_model_to_trace(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_SIMULATION, "QSOL Simulation", k);
  };
  auto chosen_step = [&](Trace* t) { return from_state ? Trace_last_step(t) : Trace_first_step(t); };
  candidates.push_back(candidate());
  // The blocking assertions live above this point and are popped at the end, so they do not forbid
  // these states in later steps.
  QsolEnc_push_backtrack_point(enc);
  // With wanted at 3 and just two distinct states, the third solve is unsatisfiable and the list
  // ends at two. With wanted at 1 or less, the model already found is the sole candidate.
  while (static_cast<int>(candidates.size()) < wanted) {
    // Negations accumulate, so a new candidate differs from all earlier ones in some state or
    // frozen variable. Inputs are not blocked: two transitions that reach the same state through
    // different inputs are offered once.
    Node* state = state_formula(candidates.back(), chosen_step(candidates.back()));
    QsolEnc_assert_expr(enc, QsolEnc_make_timed_node(enc, ExprMgr_not(em, state), from_state ? 1 : 0));
    const qsol_result r = qsol_solve(enc->env);
    if (r == QSOL_UNSAT) break;
    if (r != QSOL_SAT) {
      StreamMgr_print_output(streams(env), "Invalid QSOL result");
      PELLUM_INVALID_CODE(kSourceSim);
    }
    candidates.push_back(candidate());
  }
  StreamMgr_print_output(streams(env), "\n***************  AVAILABLE STATES  *************\n");
  std::unordered_map<Node*, Node*> shown;
  for (size_t i = 0; i < candidates.size(); ++i) {
    Trace* t = candidates[i];
    StreamMgr_print_output(streams(env), "\n================= State =================\n");
    StreamMgr_print_output(streams(env), "%d) -------------------------\n", static_cast<int>(i));
    print_state_lines(env, t, chosen_step(t), TRACE_MASK_STATE_FROZEN_VARS, all_values, shown);
    if (from_state && !NodeSeq_is_empty(Trace_get_input_vars(t))) {
      StreamMgr_print_output(streams(env), "\nThis state is reachable through:\n");
      print_state_lines(env, t, chosen_step(t), TRACE_MASK_INPUT_VARS, all_values, shown);
    }
    StreamMgr_print_output(streams(env), "\n");
  }
  int choice = 0;
  std::FILE* in = StreamMgr_get_input_stream(streams(env));
  std::FILE* out = StreamMgr_get_output_stream(streams(env));
  const int highest = static_cast<int>(candidates.size()) - 1;
  if (highest > 0) {
    std::fprintf(out, "\nChoose a state from the above (0-%d): ", highest);
    std::fflush(out);
    char line[8];
    for (;;) {
      if (std::fgets(line, sizeof(line), in) == nullptr) {
        choice = 0;  // end of input: the first candidate
        break;
      }
      int v = -1;
      if (std::sscanf(line, "%d", &v) == 1 && v >= 0 && v <= highest) {
        choice = v;
        break;
      }
      std::fprintf(out, "Choose a state from the above (0-%d): ", highest);
      std::fflush(out);
    }
  } else {
    // With a single candidate there is nothing to read but the rest of the line; end of input also
    // ends the wait, and the choice stays 0.
    std::fprintf(out, "\nThere's only one available state. Press Return to Proceed.");
    std::fflush(out);
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    }
  }
  std::fprintf(out, "\nChosen state is: %d\n", choice);
  // The rejected traces are destroyed here; the chosen one survives for the caller to register or
  // append.
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (static_cast<int>(i) != choice) Trace_destroy(candidates[i]);
  }
  QsolEnc_pop_backtrack_point(enc);
  return candidates[static_cast<size_t>(choice)];
}

int Qsol_simulate_pick_state(SexpFsm* fsm, QsolEnc* enc, Node* constraint, int mode, bool all_values) {
  PellumEnv* env = penv(enc);
  ExprMgr* em = exprs(env);
  Node* f = ExprMgr_and(em, or_true(em, SexpFsm_get_init(fsm)),
                        ExprMgr_and(em, or_true(em, SexpFsm_get_invar(fsm)), or_true(em, constraint)));
  // Cleared before solving, so a failed pick leaves no current trace behind rather than the
  // previous one.
  current_trace = nullptr;
  QsolEnc_reset(enc);
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, f, 0, enc->symb_table()));
  // An unknown answer is treated like an unsatisfiable one: no trace is registered.
  if (QsolEnc_solve(enc) != QSOL_SAT) return -1;
  TraceMgr* traces = traces_of(env);
  int index = -1;
  if (mode == QSOL_SIM_INTERACTIVE) {
    index = TraceMgr_register_trace(traces, qsol_simulate_interactive_step(fsm, enc, false, all_values));
  } else {
    index = QsolBmc_register_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QSOL Simulation", 0);
  }
  TraceMgr_set_current_trace(traces, index);
  current_trace = TraceMgr_get_trace_at_index(traces, index);
  return index;
}

void Qsol_simulate_stepwise(SexpFsm* fsm, QsolEnc* enc, Node* constraint, bool simple, Prop* formula, int steps,
                            int mode, bool all_values) {
  PellumEnv* env = penv(enc);
  ExprMgr* em = exprs(env);
  if (formula != nullptr) prepare_formula(enc, formula, &step_counter);
  Node* q = run_constraint(enc, or_true(em, constraint), simple);
  Node* start = state_formula(current_trace, Trace_last_step(current_trace));
  if (formula != nullptr) start = ExprMgr_and(em, or_true(em, SexpFsm_get_init(constraint_fsm)), start);
  QsolEnc_reset(enc);
  // The constraint and the transition frame sit below the backtrack point, so they outlive every
  // pop; just the start state above it is replaced between steps.
  QsolEnc_assert_expr(enc, ExprMgr_and(em, q, Qsol_fsm_transition_frame(env, fsm)));
  QsolEnc_push_backtrack_point(enc);
  QsolEnc_assert_expr(enc, start);
  for (int s = 1; s <= steps; ++s) {
    if (QsolEnc_solve(enc) != QSOL_SAT) {
      // Steps appended in earlier rounds stay in the current trace; a deadlock at step 3 keeps the
      // first two.
      StreamMgr_print_error(streams(env), "Simulation is UNSAT (deadlock found at step %d)\n", s);
      return;
    }
    Trace* step = nullptr;
    if (mode == QSOL_SIM_INTERACTIVE) {
      step = qsol_simulate_interactive_step(fsm, enc, true, all_values);
    } else {
      if (opt_verbose_level_above(env, 0)) Logger_log(logger(env), "-- Simulated step %d of %d\n", s, steps);
      step = qsol_model_to_trace(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_UNSPECIFIED, nullptr, 1);
    }
    current_trace = Trace_concat(current_trace, &step);
    // Drops the old start state and asserts the state just reached, so the next round solves a
    // single transition again. The tableau's initial condition goes with it and constrains the
    // first step alone.
    QsolEnc_pop_backtrack_point(enc);
    QsolEnc_push_backtrack_point(enc);
    QsolEnc_assert_expr(enc, state_formula(current_trace, Trace_last_step(current_trace)));
  }
  StreamMgr_print_error(streams(env), "Simulation is SAT (can be extended)\n");
}

void Qsol_simulate_lookahead(SexpFsm* fsm, QsolEnc* enc, Node* constraint, bool simple, Prop* formula, int steps) {
  PellumEnv* env = penv(enc);
  ExprMgr* em = exprs(env);
  SymbTable* st = enc->symb_table();
  if (formula != nullptr) prepare_formula(enc, formula, &lookahead_counter);
  Node* q = run_constraint(enc, or_true(em, constraint), simple);
  // May come from an earlier run when no formula is given; its invariant and transitions then
  // still apply, but its initial condition does not.
  SexpFsm* tableau = constraint_fsm;
  Node* v = or_true(em, SexpFsm_get_invar(fsm));
  Node* trans = or_true(em, SexpFsm_get_trans(fsm));
  if (tableau != nullptr) {
    v = ExprMgr_and(em, v, or_true(em, SexpFsm_get_invar(tableau)));
    trans = ExprMgr_and(em, trans, or_true(em, SexpFsm_get_trans(tableau)));
  }
  // The invariant is asserted for frame 0 with the start state and for each later frame through
  // next, so every frame of the unrolling is covered.
  Node* d = ExprMgr_and(em, trans, ExprMgr_next(em, v, st));
  Node* e = ExprMgr_and(em, q, d);
  Node* start = state_formula(current_trace, Trace_last_step(current_trace));
  if (formula != nullptr) start = ExprMgr_and(em, or_true(em, SexpFsm_get_init(tableau)), start);
  QsolEnc_reset(enc);
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_and(em, start, v), 0, st));
  if (steps <= 0) {
    StreamMgr_print_error(streams(env), "Simulation is SAT (can be extended)\n");
    return;
  }
  int done = 0;
  for (int s = 1; s <= steps; ++s) {
    // Step s links frames s - 1 and s. Three steps assert the transition at 0, 1 and 2 and reach
    // frame 3; earlier frames stay asserted, so the whole prefix may change its values to make
    // room for the next step.
    QsolEnc_assert_expr(enc, QsolEnc_make_timed_node(enc, e, s - 1));
    if (qsol_solve(enc->env) != QSOL_SAT) {
      StreamMgr_print_error(streams(env), "Simulation is UNSAT (deadlock found at step %d)\n", s);
      break;
    }
    if (opt_verbose_level_above(env, 0)) StreamMgr_print_output(streams(env), "-- Simulated step %d of %d\n", s, steps);
    done = s;
  }
  if (done < steps) {
    // The satisfiable prefix is kept: solve it again for its model.
    if (done == 0) return;
    // The frame that made the problem unsatisfiable is still asserted, so the problem is rebuilt
    // without it. If step 4 of 5 fails, done is 3 and the transition is asserted at 0, 1 and 2.
    QsolEnc_reset(enc);
    QsolEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_and(em, start, v), 0, st));
    for (int s = 1; s <= done; ++s) QsolEnc_assert_expr(enc, QsolEnc_make_timed_node(enc, e, s - 1));
    if (QsolEnc_solve(enc) != QSOL_SAT) return;
  }
  Trace* tail = qsol_model_to_trace(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_UNSPECIFIED, nullptr, done);
  current_trace = Trace_concat(current_trace, &tail);
  if (done == steps) StreamMgr_print_error(streams(env), "Simulation is SAT (can be extended)\n");
}

std::vector<int> qsol_simulate_check_feasible_constraints(SexpFsm* fsm, QsolEnc* enc,
                                                          const std::vector<Node*>& constraints, Node* start) {
  PellumEnv* env = penv(enc);
  ExprMgr* em = exprs(env);
  SymbTable* st = enc->symb_table();
  Node* s = start != nullptr ? start : or_true(em, SexpFsm_get_init(fsm));
  QsolEnc_reset(enc);
  QsolEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_and(em, s, Qsol_fsm_transition_frame(env, fsm)), 0, st));
  std::vector<int> verdicts;
  for (Node* c : constraints) {
    // Each constraint gets its own level, so verdicts are independent of one another and follow
    // the order of the input vector.
    QsolEnc_push_backtrack_point(enc);
    QsolEnc_assert_expr(enc, ExprMgr_attime(em, c, 0, st));
    const qsol_result r = qsol_solve(enc->env);
    if (r != QSOL_SAT && r != QSOL_UNSAT) PELLUM_INVALID_CODE(kSourceSim);
    verdicts.push_back(r == QSOL_SAT ? 1 : 0);
    QsolEnc_pop_backtrack_point(enc);
  }
  return verdicts;
}
