// The shell commands of the BDD FSM (check_fsm, print_reachable_states,
// compute_reachable, print_fair_states, print_fair_transitions, dump_fsm),
// its statistics (print_fsm_stats, print_clusterinfo, print_iwls95options)
// and the BDD expression commands (clean_sexp2bdd_cache, print_formula,
// dump_expr).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers all twelve commands.
void Fsm_init_cmd(PellumEnv* env);
// Removes the six FSM commands, stopping at the first one not found.
void Fsm_quit_cmd(PellumEnv* env);

int CommandCheckFsm(PellumEnv* env, int argc, const char** argv);
int CommandPrintReachableStates(PellumEnv* env, int argc, const char** argv);
int CommandComputeReachable(PellumEnv* env, int argc, const char** argv);
int CommandPrintFairStates(PellumEnv* env, int argc, const char** argv);
int CommandPrintFairTransitions(PellumEnv* env, int argc, const char** argv);
int CommandDumpFsm(PellumEnv* env, int argc, const char** argv);
int CommandPrintFsmStats(PellumEnv* env, int argc, const char** argv);
int CommandPrintClusterInfo(PellumEnv* env, int argc, const char** argv);
int CommandPrintIwls95Options(PellumEnv* env, int argc, const char** argv);
int CommandCleanSexp2BddCache(PellumEnv* env, int argc, const char** argv);
int CommandPrintFormula(PellumEnv* env, int argc, const char** argv);
int CommandDumpExpr(PellumEnv* env, int argc, const char** argv);
