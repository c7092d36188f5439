// Failure variables: the model variables whose names mark a fault mode, with
// the BDD cubes the engines quantify over, and the name filters handed to
// the engines.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddEnc;
class NodeSeq;
struct Node;

using SaNameFilter = bool (*)(PellumEnv* env, const char* name);

// Name filters.
bool is_failure_var(PellumEnv* env, const char* name);
bool is_future_define(PellumEnv* env, const char* name);
bool is_failure_define(PellumEnv* env, const char* name);
bool is_order_var(PellumEnv* env, const char* name);
bool is_comparison_var(PellumEnv* env, const char* name);
bool is_order_or_comparison_var(PellumEnv* env, const char* name);
bool is_ordering_aux_var(PellumEnv* env, const char* name);
bool is_failure_or_order_var(PellumEnv* env, const char* name);

// Collects the symbols of the default layer class whose printed names pass
// the filter: *list (new, owned by the caller), the failure cube and the
// non-failure cube (both referenced, the caller frees them; either out
// pointer may be null). Answers the number of symbols found.
int get_failure_variables(BddEnc* enc, SaNameFilter filter, NodeSeq** list, bdd_ptr* failure_cube,
                          bdd_ptr* non_failure_cube);

// Prints the number of fault modes of the loaded task and, verbosely, their
// names.
int Sa_show_fault_variables(PellumEnv* env, bool verbose, std::FILE* out);

// The fault configuration with every equality v = x rewritten to the task's
// fault mode and history value.
Node* fault_config_map_history(PellumEnv* env, Node* config);

// Conjunction over the variables of the cube of v = FALSE.
bdd_ptr failure_cube_to_all_false(BddEnc* enc, bdd_ptr cube);

// "(%s) & NR_FAILURES <= %d", or a copy when the bound is not positive.
std::string add_nr_failures_bound(const char* expr, int bound);
