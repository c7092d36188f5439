// The expression daggifier of the model writers: a counting pass records,
// for every compound subexpression, how often it occurs, how deep it is and
// whether it is free of temporal operators; the rewriting pass replaces the
// subexpressions that reach the thresholds (options
// daggifier_counter_threshold and daggifier_depth_threshold) by fresh
// "__expr" names, remembering the definitions, which are written after the
// model as DEFINE lines.
//
// Calling order for a writer: create both tables (new_assoc); call
// Compile_dag_collect_info on every expression to be written; call
// Compile_dag_daggify_expr on each expression when it is written; then
// Compile_dag_write_introduced_defines, the statistics when asked,
// Compile_dag_release_records, and free the tables.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/assoc.h"

class SymbTable;

void Compile_dag_collect_info(PellumEnv *env, Node *expr, hash_ptr dag_info);
// The normalised expression with the qualifying subexpressions replaced by
// introduced names; either table may be null (then nothing is introduced).
Node *Compile_dag_daggify_expr(PellumEnv *env, SymbTable *st, Node *expr, hash_ptr dag_info,
                               hash_ptr defines);
void Compile_dag_write_introduced_defines(PellumEnv *env, std::FILE *out, hash_ptr defines);
// The same with every definition mapped through the anonymizer (may be null).
class NodeAnonymizerBase;
void compile_dag_write_introduced_defines_mapped(PellumEnv *env, std::FILE *out, hash_ptr defines,
                                                 NodeAnonymizerBase *anonymizer);
void Compile_dag_release_records(PellumEnv *env, hash_ptr dag_info, hash_ptr defines);

// The process-wide hit counter (reuses of introduced names).
int Compile_dag_get_hits();
void Compile_dag_reset_hits();
// The statistics banner on the error stream (option daggifier_statistics).
void Compile_dag_print_statistics(PellumEnv *env, hash_ptr defines);

// The graph writer's variant of the rewriting step: it does not count its
// reuses in the hit counter. Same tables and thresholds.
Node *compile_dag_daggify_expr_quiet(PellumEnv *env, SymbTable *st, Node *expr, hash_ptr dag_info,
                                     hash_ptr defines);
// The records COLON(EQDEF(name, body), uses) of the introduced definitions
// still in use, in the order of their introduction.
#include <vector>
std::vector<Node *> compile_dag_used_definitions(hash_ptr defines);
// The three fields of a counting record of the info table.
void compile_dag_info_fields(Node *info, unsigned *count, unsigned *depth, bool *temporal_free);
