// Simulation with the SMT solver: pick an initial state (constrained or
// chosen interactively), extend the current path step by step or with a
// look-ahead over several steps under a transition constraint, and ask
// which transition constraints are feasible from the current state.
//
// One simulation state per process: the current trace (registered in the
// trace manager), the tableau FSM of the last formula and its layer. Every
// operation resets the encoder it is given.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

struct Node;
class QsolEnc;
class SexpFsm;
class Trace;
class Prop;

inline constexpr int QSOL_SIM_INTERACTIVE = 2;

void Qsol_simulate_pkg_init();
void Qsol_simulate_pkg_quit(PellumEnv* env);
void Qsol_simulate_set_current_trace(Trace* trace);
Trace* Qsol_simulate_get_current_trace();

// Index of the registered one-state trace of the picked state, or -1.
int Qsol_simulate_pick_state(SexpFsm* fsm, QsolEnc* enc, Node* constraint, int mode, bool all_values);
// Extends the current trace by up to `steps` steps (each solved alone).
// With an LTL property the run starts in a state of the tableau of X
// formula (declared in a simulation layer of its own); a null property
// keeps the previous run's tableau.
void Qsol_simulate_stepwise(SexpFsm* fsm, QsolEnc* enc, Node* constraint, bool simple, Prop* formula, int steps,
                            int mode, bool all_values);
// Extends the current trace by `steps` steps solved as one unrolling, the
// tableau's invariant and transitions included.
void Qsol_simulate_lookahead(SexpFsm* fsm, QsolEnc* enc, Node* constraint, bool simple, Prop* formula, int steps);
// The trace of the state chosen among the candidates (from_state: a
// transition from the current model's state at step 0).
Trace* qsol_simulate_interactive_step(SexpFsm* fsm, QsolEnc* enc, bool from_state, bool all_values);
// One verdict (1 feasible, 0 not) per next-expression constraint.
std::vector<int> qsol_simulate_check_feasible_constraints(SexpFsm* fsm, QsolEnc* enc,
                                                          const std::vector<Node*>& constraints, Node* start);
// The expression with every state variable replaced by its next.
Node* qsol_simulate_shift_state_to_next(QsolEnc* enc, Node* expr);
