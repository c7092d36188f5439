// Simulation cores (see simulate.h): constraints typed by the user, the
// choice of initial and next states by mode, the current state and the
// Simulation traces it belongs to.
#include "checker/core/simulate/simulate.h"

#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/set/set.h"
#include "checker/core/simulate/SimulateState.h"
#include "checker/core/simulate/simulateInt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceLabel.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/exec/TraceStepBdd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Walks a simulation through the states of the BDD machine and keeps two things in step: the state
// record in the environment and the current trace in the trace manager. Simulate_pick_state, or
// copy_trace_to_label when asked, starts a trace and sets the record. Simulate_simulate_command
// then has Simulate_multiple_steps build a path of BDDs from the recorded state, appends it to the
// current trace and moves the record to the last state. It raises an error without a record, so a
// state must be picked first. Labels count from 0, while messages print both numbers plus one.
constexpr const char* kSource = "core/simulate/simulate";

// Null until a state has been stored; the record stays owned by the environment.
SimulateState* current_state_record(PellumEnv* env) {
  return static_cast<SimulateState*>(PellumEnv_get_value(env, SIMULATE_STATE_KEY));
}

// Restores the option input_file when it goes out of scope.
class InputFileScope {
 public:
  explicit InputFileScope(PellumEnv* env) : env_(env) {
    const char* current = get_input_file(env);
    had_value_ = current != nullptr;
    // Copied into a string before the option changes, so restoring it does not depend on the old
    // pointer staying valid.
    if (had_value_) saved_ = current;
    set_input_file(env, "<command-line>");
  }
  ~InputFileScope() {
    // An option that had no value is reset, not set to an empty string, so that "unset" survives
    // the scope.
    if (had_value_)
      set_input_file(env_, saved_.c_str());
    else
      reset_input_file(env_);
  }
  // A copy would restore the option a second time, at the end of its own lifetime.
  InputFileScope(const InputFileScope&) = delete;
  InputFileScope& operator=(const InputFileScope&) = delete;

 private:
  PellumEnv* env_;
  std::string saved_;
  bool had_value_ = false;
};

// Tests only the top node of each dependency; operators nested deeper are not visited.
bool has_next_dependency(Set_t deps) {
  for (Set_Iterator_t it = Set_first_iter(deps); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* dep = Set_get_member(deps, it);
    if (dep != nullptr && node_get_type(dep) == NEXT) return true;
  }
  return false;
}

// Copies the labelled trace up to the labelled state into a new registered
// current trace; sets the current state when asked. Returns the label of
// the state in the new trace.
Node* copy_trace_to_label(PellumEnv* env, Node* label, bool set_state) {
  TraceMgr* mgr = traces_of(env);
  const Trace* source = TraceMgr_get_trace_at_index(mgr, TraceLabel_get_trace(label));
  TraceStep step = TraceMgr_get_iterator_from_label(mgr, label);
  Trace* copy = Trace_copy(source, step, false);
  Trace_set_desc(copy, "Simulation Trace");
  Trace_set_type(copy, TRACE_TYPE_SIMULATION);
  const int index = TraceMgr_register_trace(mgr, copy);
  TraceMgr_set_current_trace(mgr, index);
  // The state number carries over because the copy starts where the source does; only the trace
  // number changes. State 4 of trace 0, copied to index 2, becomes state 4 of trace 2, printed as
  // 3.5.
  Node* new_label =
      TraceLabel_create(nodes_of(env), index, TraceMgr_get_abs_index_from_label(mgr, label));
  if (set_state) {
    BddEnc* enc = bdd_enc_of(env);
    // Read from the source and not from the copy, because step is a position in the source trace.
    BddHandle state(BddEnc_get_dd_manager(enc), Trace_step_to_bdd(source, step, TRACE_MASK_STATE_FROZEN_VARS, enc));
    SimulateState_set_in_env(env, state.get(), new_label);
  }
  return new_label;
}

// Prints the values of the state and frozen variables of the scalar FSM
// (its inputs have no value in a state).
void print_state_values(PellumEnv* env, bdd_ptr state, bool changes_only) {
  BddEnc* enc = bdd_enc_of(env);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  OwnedNodeSeq owned_vars(NodeSeq_create());
  NodeSeq* vars = owned_vars.get();
  NodeSeq* all = SexpFsm_get_vars_list(sexp_fsm_of(env));
  for (NodeSeqIter it = NodeSeq_get_first_iter(all); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* var = NodeSeq_get_elem_at(all, it);
    if (SymbTable_is_symbol_state_frozen_var(st, var)) NodeSeq_append(vars, var);
  }
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  BddEnc_print_bdd_begin(enc, vars, changes_only);
  BddEnc_print_bdd(enc, state, nullptr, out, nullptr);
  BddEnc_print_bdd_end(enc);
}

}  // namespace

// Parses, type checks, tests the variables used and only then builds the BDD. Rejected text gives
// null; on success the caller gets the BDD. An error raised inside the guarded block does not end
// in a plain null: it is reported and passed on as a type system violation.
bdd_ptr Simulate_get_constraints_from_string(PellumEnv* env, const char* text, BddEnc* enc,
                                             bool next_allowed, bool inputs_allowed) {
  StreamMgr* streams = streams_of(env);
  const char* simple_msg = "Parsing error: constraints must be \"simple expressions\".\n";
  InputFileScope input_file(env);

  Node* parsed = nullptr;
  // The expression is expected under a NEXTWFF node; any other root is refused, and car below
  // takes the wrapper off.
  if (Parser_read_next_expr_from_string(env, text, &parsed) != 0 || parsed == nullptr ||
      node_get_type(parsed) != NEXTWFF) {
    StreamMgr_print_error(streams, "%s", simple_msg);
    return nullptr;
  }
  Node* expr = car(parsed);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr))
    return nullptr;

  Set_t deps = Compile_get_expr_dependencies(st, expr, nullptr, VFT_CNIF, true);
  bdd_ptr result = nullptr;
  // Catching here lets deps be released below before the error is passed on. The returns inside
  // leave only the lambda, with result still null, so a refused constraint reaches the caller as
  // null.
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    if (!inputs_allowed && SymbTable_list_contains_input_var(st, Set_to_list(deps))) {
      StreamMgr_print_error(streams, "Parsing error: constraints cannot contain input variables.\n");
      return;
    }
    if (!next_allowed && has_next_dependency(deps)) {
      StreamMgr_print_error(streams, "%s", simple_msg);
      return;
    }
    result = BddEnc_expr_to_bdd(enc, expr, nullptr);
  });
  Set_release(deps);
  if (!ok) {
    StreamMgr_print_error(streams, "%s", simple_msg);
    ErrorMgr_error_type_system_violation(errors_of(env));
  }
  return result;
}

// Both outputs are cleared first, so callers can test them for null after any return. The two
// automatic modes pick the state first and the input second.
void Simulate_choose_next(PellumEnv* env, BddFsm* fsm, bdd_ptr from_state, bdd_ptr next_states,
                          int mode, bool display_all, bdd_ptr* input, bdd_ptr* state) {
  *input = nullptr;
  *state = nullptr;
  if (mode == Interactive) {
    simulate_choose_interactively(env, fsm, from_state, next_states, display_all, input, state);
    return;
  }
  if (mode != Deterministic && mode != Random) PELLUM_INVALID_CODE(kSource);
  const bool random = mode == Random;
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  *state = random ? BddEnc_pick_one_state_rand(enc, next_states)
                  : BddEnc_pick_one_state(enc, next_states);
  // Without a start state there is no transition and so no input to pick;
  // Simulate_choose_one_state relies on this for initial states.
  if (from_state == nullptr || *state == nullptr) return;
  // Only inputs that lead from from_state to the state just picked are considered. Picking the two
  // independently could pair an input with a state it does not lead to.
  BddHandle leading(dd, BddFsm_states_to_states_get_inputs(fsm, from_state, *state));
  BddHandle masked(dd, BddEnc_apply_input_vars_mask(enc, leading.get()));
  *input = random ? BddEnc_pick_one_input_rand(enc, masked.get()) : BddEnc_pick_one_input(enc, masked.get());
}

bdd_ptr Simulate_choose_one_state(PellumEnv* env, BddFsm* fsm, bdd_ptr states, int mode,
                                  bool display_all) {
  bdd_ptr input = nullptr;
  bdd_ptr state = nullptr;
  Simulate_choose_next(env, fsm, nullptr, states, mode, display_all, &input, &state);
  // Takes over an input the choice may have produced and releases it on return, since only the
  // state is wanted.
  BddHandle unwanted_input(BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm)), input);
  return state;
}

// Returns the index of the new trace, or -1 when no state could be chosen. On failure neither the
// state record nor the trace manager has been changed, because both are updated only after the
// last check.
int Simulate_pick_state(PellumEnv* env, BddFsm* fsm, int mode, bool display_all,
                        bdd_ptr constraint) {
  StreamMgr* streams = streams_of(env);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);

  BddHandle initial;
  {
    // A start state must satisfy the state constraints as well as the initial condition. The mask
    // is applied before the states are counted and picked below.
    BddHandle both = BddHandle(dd, BddFsm_get_init(fsm)) & BddHandle(dd, BddFsm_get_state_constraints(fsm));
    initial = BddHandle(dd, BddEnc_apply_state_frozen_vars_mask(enc, both.get()));
  }
  // The conjunction is computed while the handle still holds its old BDD; reset then swaps the
  // result in.
  if (constraint != nullptr) initial.reset(bdd_and(dd, initial.get(), constraint));

  if (BddEnc_count_states_of_bdd(enc, initial.get()) == 0) {
    StreamMgr_print_error(streams, "The set of initial states is EMPTY. No state can be chosen.\n");
    return -1;
  }
  BddHandle state(dd, Simulate_choose_one_state(env, fsm, initial.get(), mode, display_all));
  initial.reset(nullptr);
  if (state.null() || state.is_false()) {
    StreamMgr_print_error(streams, "Chosen state is the EMPTY set. No state has been chosen.\n");
    return -1;
  }

  TraceMgr* mgr = traces_of(env);
  // The label is made before its trace exists: the current size is taken as the index that
  // registration below will assign. No other trace may be registered in between. With two traces
  // present the label is trace 2, state 0, printed as 3.1.
  SimulateState_set_in_env(env, state.get(), TraceLabel_create(nodes_of(env), TraceMgr_get_size(mgr), 0));
  SexpFsm* sexp = sexp_fsm_of(env);
  Trace* trace = Trace_create(SexpFsm_get_symb_table(sexp), "Simulation Trace",
                              TRACE_TYPE_SIMULATION, SexpFsm_get_symbols_list(sexp), false);
  Mc_trace_step_put_state_values(trace, Trace_first_step(trace), enc, state.get());
  state.reset(nullptr);
  const int index = TraceMgr_register_trace(mgr, trace);
  TraceMgr_set_current_trace(mgr, index);
  return index;
}

int Simulate_pick_state_command(PellumEnv* env, Node* label, int mode, bool display_all,
                                bool verbose, bdd_ptr constraint) {
  int index = -1;
  // A given label decides the state alone; mode, display_all and constraint are not used then.
  if (label != nullptr) {
    copy_trace_to_label(env, label, true);
    index = TraceMgr_get_current_trace(traces_of(env));
  } else {
    index = Simulate_pick_state(env, bdd_fsm_of(env), mode, display_all, constraint);
  }
  if (index == -1) {
    StreamMgr_print_error(streams_of(env),
                          constraint != nullptr
                              ? "No trace: constraint and initial state are inconsistent\n"
                              : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (verbose) TraceMgr_execute_plugin(traces_of(env), nullptr, -1, -1);
  return 0;
}

int Simulate_print_current_state(PellumEnv* env, bool label_only) {
  SimulateState* record = current_state_record(env);
  if (record == nullptr) PELLUM_INVALID_CODE(kSource);
  Node* label = SimulateState_get_trace_label(record);
  StreamMgr_print_output(streams_of(env), "Current state is %d.%d\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);
  if (label_only) return 0;
  BddHandle state(BddEnc_get_dd_manager(bdd_enc_of(env)), SimulateState_get_bdd(record));
  // A record that yields no BDD is no failure here: the label has been printed and the command
  // still returns 0.
  if (state.null()) return 0;
  print_state_values(env, state.get(), false);
  return 0;
}

// Does not rewind the labelled trace. The copy up to the label becomes the current trace, so later
// steps extend the copy and the original keeps its remaining states.
int Simulate_goto_state(PellumEnv* env, Node* label) {
  Node* new_label = copy_trace_to_label(env, label, true);
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_output(streams, "The current state for new trace is:\n");
  StreamMgr_print_output(streams, "-> State %d.%d <-\n", TraceLabel_get_trace(new_label) + 1,
                         TraceLabel_get_state(new_label) + 1);
  BddHandle state(BddEnc_get_dd_manager(bdd_enc_of(env)), SimulateState_get_bdd(current_state_record(env)));
  if (state.null()) return 0;
  OStream* out = StreamMgr_get_output_ostream(streams);
  OStream_inc_indent_size(out);
  print_state_values(env, state.get(), true);
  OStream_dec_indent_size(out);
  return 0;
}

// The returned label still names the source trace, while out_index receives the index of the copy.
// The current state record is left as it was. An invalid label gives null and -1.
Node* Simulate_new_trace_from_label(PellumEnv* env, TraceMgr* mgr, const char* label_text,
                                    int* out_index) {
  Node* label = TraceLabel_create_from_string(nodes_of(env), label_text);
  if (label == nullptr || !TraceMgr_is_label_valid(mgr, label)) {
    StreamMgr_print_error(streams_of(env), "Label \"%s\" is invalid\n", label_text);
    *out_index = -1;
    return nullptr;
  }
  copy_trace_to_label(env, label, false);
  *out_index = TraceMgr_get_current_trace(mgr);
  return label;
}

// Returns a list that alternates states and inputs, beginning with the current state: m completed
// steps give 2m + 1 entries. If the third of three steps finds no successor, the list holds five:
// the start state, then two pairs of input and state. The caller frees it with Mc_free_bdd_path.
Node* Simulate_multiple_steps(PellumEnv* env, BddFsm* fsm, bdd_ptr constraint,
                              bool is_next_constraint, int mode, int steps, bool display_all) {
  StreamMgr* streams = streams_of(env);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  NodeMgr* nodes = nodes_of(env);

  SimulateState* record = current_state_record(env);
  if (record == nullptr) PELLUM_INVALID_CODE(kSource);
  // Forward order: the current state, then each input and the state it leads to.
  std::vector<BddHandle> path;
  path.emplace_back(dd, SimulateState_get_bdd(record));
  if (path.back().null()) PELLUM_INVALID_CODE(kSource);
  // A borrowed pointer: the handle in path keeps the BDD referenced, also when the vector grows
  // and moves its handles.
  bdd_ptr current = path.back().get();
  BddHandle mask(dd, BddEnc_get_state_frozen_vars_mask(enc));

  for (int i = 1; i <= steps; ++i) {
    if (opt_verbose_level_above(env, 1)) {
      Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
      switch (mode) {
        case Random:
          Logger_log(logger, "**********  Random mode Simulation step %d  **********\n", i);
          break;
        case Deterministic:
          Logger_log(logger, "*******  Deterministic mode Simulation step %d  *******\n", i);
          break;
        case Interactive:
          Logger_log(logger, "********  Interactive mode Simulation step %d  *********\n", i);
          break;
        default:
          PELLUM_INVALID_CODE(kSource);
      }
    }
    // With is_next_constraint the constraint is written over current variables but meant for the
    // state the step reaches, so it is shifted to the next-state variables. Otherwise it is used
    // as given. Either way the handle owns a reference and drops it each round.
    BddHandle step_constraint(
        dd, is_next_constraint ? BddEnc_state_var_to_next_state_var(enc, constraint) : bdd_dup(dd, constraint));
    BddHandle candidates =
        BddHandle(dd, BddFsm_get_constrained_forward_image(fsm, current, step_constraint.get())) & mask;
    if (candidates.is_false()) {
      StreamMgr_print_error(streams, "No future state exists");
      StreamMgr_print_error(streams, i == 1 ? ": trace not built.\n" : ".");
      StreamMgr_print_error(streams, "Simulation stopped at step %d.\n", i);
      // Leaves only the loop, so the steps already made are still returned; at step 1 that is the
      // start state alone.
      break;
    }
    bdd_ptr input_ptr = nullptr;
    bdd_ptr state_ptr = nullptr;
    Simulate_choose_next(env, fsm, current, candidates.get(), mode, display_all, &input_ptr, &state_ptr);
    BddHandle input(dd, input_ptr), state(dd, state_ptr);
    candidates.reset(nullptr);
    if (state.null() || state.is_false()) {
      StreamMgr_print_error(streams, "\nCan't find a future state. Simulation stopped at step %d.\n", i);
      break;
    }
    // A step without an input gets the constant true, which restricts nothing. Leaving the entry
    // out would break the alternation of states and inputs in the list.
    if (input.null()) input = BddHandle::one(dd);
    path.push_back(std::move(input));
    // Must be read before the move on the next line, which hands the BDD over to path.
    current = state.get();
    path.push_back(std::move(state));
  }
  return Mc_bdd_list_of_handles(nodes, path);
}

// Extends the current trace by up to the given number of steps. The result is 0 also when the walk
// stops early; the messages printed by Simulate_multiple_steps tell the user about that.
int Simulate_simulate_command(PellumEnv* env, bool is_next_constraint, int mode, int steps,
                              bool display_all, bool print_trace, bool changes_only,
                              bdd_ptr constraint) {
  StreamMgr* streams = streams_of(env);
  TraceMgr* mgr = traces_of(env);
  BddEnc* enc = bdd_enc_of(env);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SimulateState* record = current_state_record(env);
  if (record == nullptr) PELLUM_INVALID_CODE(kSource);

  Node* label = SimulateState_get_trace_label(record);
  StreamMgr_print_output(streams, "********  Simulation Starting From State %d.%d   ********\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);

  Node* path = Simulate_multiple_steps(env, bdd_fsm_of(env), constraint, is_next_constraint, mode,
                                       steps, display_all);
  // Registered before the trace is built, so the path is freed on each way out of the function, an
  // exception included.
  ScopeExit free_path([&] { Mc_free_bdd_path(dd, path); });
  // The path opens with the recorded state, so the extension repeats the state the simulation
  // starts from.
  Trace* extension = Mc_create_trace_from_bdd_list(
      enc, SexpFsm_get_symbols_list(sexp_fsm_of(env)), nullptr, TRACE_TYPE_UNSPECIFIED, path);
  const int index = TraceMgr_get_current_trace(mgr);
  Trace* current = TraceMgr_get_trace_at_index(mgr, index);
  // Must be read before Trace_concat lengthens the trace; it tells the printing below where the
  // new part begins.
  const int old_length = Trace_get_length(current);
  Trace_concat(current, &extension);

  if (print_trace) {
    if (opt_verbose_level_above(env, 1))
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER),
                 "#####################################################\n"
                 "######         Print Of Current Trace         #######\n"
                 "#####################################################\n");
    TraceOpt* opts = TraceOpt_create_from_env(env);
    TraceOpt_set_from_here(opts, old_length);
    TraceMgr_execute_plugin(mgr, opts, changes_only ? 0 : 1, index);
    TraceOpt_destroy(opts);
  }

  // Read back from the extended trace and not from the requested step count, so record and trace
  // agree when fewer steps were made.
  BddHandle last(dd, Trace_step_to_bdd(current, Trace_last_step(current), TRACE_MASK_STATE_FROZEN_VARS, enc));
  // The trace length is taken as the number of the last state, so it stands for steps and not
  // states: three steps after a fresh pick give state 3, printed as 4.
  SimulateState_set_in_env(env, last.get(), TraceLabel_create(nodes_of(env), index, Trace_get_length(current)));

  return 0;
}
