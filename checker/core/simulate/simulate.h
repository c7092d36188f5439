// BDD-based simulation: picking an initial state (or a state of a stored
// trace) as the current state, and extending the current Simulation trace
// step by step, each next state chosen deterministically, at random, or
// interactively from a numbered menu. The current state and its trace label
// live in the environment under SIMULATE_STATE_KEY (SimulateState.h).
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddFsm;
class BddEnc;
class TraceMgr;
struct Node;

// Simulation modes.
enum Simulation_Mode : int {
  Deterministic = 0,
  Random = 1,
  Interactive = 2,
};

// The BDD of a constraint typed by the user: a simple expression, or a next
// expression when next_allowed; input variables only when inputs_allowed.
// Null (after a message on the error stream) when it is not acceptable.
bdd_ptr Simulate_get_constraints_from_string(PellumEnv* env, const char* text, BddEnc* enc,
                                             bool next_allowed, bool inputs_allowed);

// Chooses a state of next_states (and, from a start state, an input leading
// to it) by mode; *state and *input receive new BDDs or null.
void Simulate_choose_next(PellumEnv* env, BddFsm* fsm, bdd_ptr from_state, bdd_ptr next_states,
                          int mode, bool display_all, bdd_ptr* input, bdd_ptr* state);
// A state of the set (no start state), or null.
bdd_ptr Simulate_choose_one_state(PellumEnv* env, BddFsm* fsm, bdd_ptr states, int mode,
                                  bool display_all);

// Picks an initial state (restricted by the constraint when given) as the
// current state of a new Simulation trace; its index, or -1.
int Simulate_pick_state(PellumEnv* env, BddFsm* fsm, int mode, bool display_all,
                        bdd_ptr constraint);
// The core of pick_state: from a trace label, or an initial state.
int Simulate_pick_state_command(PellumEnv* env, Node* label, int mode, bool display_all,
                                bool verbose, bdd_ptr constraint);
// The core of print_current_state.
int Simulate_print_current_state(PellumEnv* env, bool label_only);
// The core of goto_state (the label is valid).
int Simulate_goto_state(PellumEnv* env, Node* label);
// Copies the labelled trace up to the labelled state into a new current
// trace; *out_index receives its index (-1 and null result when the label
// is invalid).
Node* Simulate_new_trace_from_label(PellumEnv* env, TraceMgr* mgr, const char* label_text,
                                    int* out_index);

// The path (a cons list of BDDs: state, input, state, ...) of up to steps
// simulation steps from the current state.
Node* Simulate_multiple_steps(PellumEnv* env, BddFsm* fsm, bdd_ptr constraint,
                              bool is_next_constraint, int mode, int steps, bool display_all);
// The core of simulate: extends the current trace.
int Simulate_simulate_command(PellumEnv* env, bool is_next_constraint, int mode, int steps,
                              bool display_all, bool print_trace, bool changes_only,
                              bdd_ptr constraint);
