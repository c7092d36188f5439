// SAT-based simulation on the BE FSM: picking a starting state, extending
// the current simulation trace in one problem or step by step, and the
// feasibility of constraints from the current state. The current
// simulation trace (a trace of the trace manager) lives in the environment.
#pragma once

#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"

class BeFsm;
class BddEnc;
class Trace;
class TraceMgr;
struct Node;

// Simulation modes.
enum { BMC_SIM_DETERMINISTIC = 0, BMC_SIM_RANDOM = 1, BMC_SIM_INTERACTIVE = 2 };

void BmcSim_set_current_trace(PellumEnv* env, Trace* trace, int index);
Trace* BmcSim_get_current_trace(PellumEnv* env);
int BmcSim_get_current_trace_index(PellumEnv* env);
// Forgets the current simulation trace.
void Bmc_Simulate_reset(PellumEnv* env);

// The index of a new registered trace with one initial state satisfying the
// constraint, -1 when there is none.
int Bmc_pick_state_from_constr(PellumEnv* env, BeFsm* fsm, BddEnc* bdd_enc, be_ptr constraint, int mode,
                               bool display_all);
// With a label, the trace up to the labelled state; else a state of
// Bmc_pick_state_from_constr (constraint null: none). 0, or 1 after a message.
int BmcSim_pick_state(PellumEnv* env, Node* label, be_ptr constraint, int mode, bool display_all, bool verbose);
// Extends the current simulation trace by a path of `length` steps. 0, or
// 1 without a solver.
int Bmc_Simulate(PellumEnv* env, BeFsm* fsm, BddEnc* bdd_enc, be_ptr constraint, bool simple, int length,
                 bool print, bool changes_only, int mode);
// Extends it step by step; the last step performed, -1 when none was asked
// for or there is no solver.
int Bmc_StepWiseSimulation(PellumEnv* env, BeFsm* fsm, BddEnc* bdd_enc, TraceMgr* mgr, int steps,
                           be_ptr constraint, bool simple, bool print, bool changes_only, int mode,
                           bool display_all);
// For each constraint, whether a transition from the state (the initial
// states when null) satisfies it.
std::vector<bool> Bmc_simulate_check_feasible_constraints(PellumEnv* env, BeFsm* fsm, BddEnc* bdd_enc,
                                                          const std::vector<be_ptr>& constraints, be_ptr from);
// The feasibility table of constraint texts from the current state. 0, or 1
// on a parse error.
int BmcSim_check_feasible_constraints_from_texts(PellumEnv* env, const std::vector<std::string>& texts,
                                                 bool verbose);
