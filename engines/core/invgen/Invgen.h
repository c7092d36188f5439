// Invariant generation: the model's numeric part is abstracted (booleans and
// non-numeric conditions become nondeterministic choices, sets and ranges
// fresh integer variables) through a one-location hybrid automaton, and
// everything the outside abstract-interpretation engine needs is collected
// in an InvgenFPStruct, from which the engine's program is written.
#pragma once

#include <cstdio>
#include <vector>

#include "engines/core/invgen/InvgenFPStruct.h"

class HybridAutomaton;

// The analysis setup: domain kind (0 box, 1 oct, 2 polka strict, 3 polka
// loose, 4 ppl strict, 5 ppl loose), analysis kind (0 std, 1 guided, 2 dyn),
// BDD kind (0 mtbdd, 1 bdd), widening start and descend.
struct InvgenSetup {
  int domain_kind;
  int analysis_kind;
  int bdd_kind;
  int widening_start;
  int widening_descend;
};

// 0 for the box domain, 1 for the relational ones; others an internal error.
int invgen_apron_manager_is_relational(PellumEnv* env, int domain_kind);
// The filled structure; for a non-relational domain the fresh variables'
// declarations are appended to the stream (when given).
InvgenFPStruct* invgen_setup_analysis(PellumEnv* env, const char* append_file_name, std::FILE* append,
                                      const InvgenSetup& setup);
InvgenFPStruct* invgen_create_fp_struct(PellumEnv* env, const char* file_name, const InvgenSetup& setup);
// Rewrites *expr over numeric variables, constants and fresh variables; the
// records of the fresh variables made are appended to extra.
void invgen_filter_expr(PellumEnv* env, Node** expr, int* counter, bool trim, std::vector<InvgenExtraVar>* extra);
void invgen_filter_expr_aux(PellumEnv* env, Node** expr, int* counter, std::vector<InvgenExtraVar>* extra);
// The conjunction of the assignment conjuncts of a transition expression.
Node* invgen_trim_TRANS(PellumEnv* env, Node* expr, bool top);
Node* invgen_new_fresh_var(PellumEnv* env, int* counter);
// The numeric variables of the expression FSM, in its order.
std::vector<Node*> invgen_numeric_vars(PellumEnv* env);
// "\nVAR\n" and one declaration per fresh variable.
void invgen_append_var_declarations(PellumEnv* env, const InvgenFPStruct* s, std::FILE* stream);
// The analysis program for the outside engine.
int invgen_print_analysis_program(PellumEnv* env, InvgenFPStruct* s, std::FILE* stream);
