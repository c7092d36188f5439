// The package layer of the SMT encoding and the cores of its shell commands:
// it brings the package up and down, builds the global SMT encoder
// ("+<_qsol_enc") and runs go_qsol, qsol_encode_variables,
// _write_quorin_model, _normalize_expr, qsol_pick_state, qsol_simulate and
// qsol_simulate_check_feasible_constraints. Each core returns 0 on success
// and 1 after printing why it failed.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

struct Node;
class BoolEncClient;
class FlatHierarchy;
class SymbTable;
class TraceMgr;
class StreamMgr;

void Qsol_init(PellumEnv* env);
void Qsol_quit(PellumEnv* env);

// Creates the global encoder over the BDD encoder and marks the model built.
int Qsol_build_model(PellumEnv* env);
// Reads, flattens and encodes the model as far as not yet done, builds the
// SMT encoding, registers the SMT evaluator and (unless the cone of
// influence delays them and force is off) the trace executors smt and smt_r.
int Qsol_go(PellumEnv* env, bool force);
int Qsol_write_model(PellumEnv* env, FlatHierarchy* hierarchy, const char* file_name);
int Qsol_normalize_expr(PellumEnv* env, SymbTable* st, const char* text);
int Qsol_print_feasible_constraints(PellumEnv* env, const std::vector<Node*>& constraints, StreamMgr* streams,
                                    bool verbose);
int Qsol_simulate(PellumEnv* env, TraceMgr* traces, const char* formula, const char* constraint, int mode, int steps,
                  bool extend, bool lookahead, bool simple_constraint, bool all_vars, bool verbose);
int Qsol_pick_state(PellumEnv* env, TraceMgr* traces, const char* label, const char* constraint, int mode,
                    bool all_vars, bool verbose);
Node* Qsol_eval_expr_with_default_enc(BoolEncClient* base_enc, Node* expr);

// Parses a simple (next false) or next expression over the symbol table and
// flattens it; null after printing the parser's or type checker's message.
Node* Qsol_parse_expr(PellumEnv* env, SymbTable* st, const char* text, bool next);
