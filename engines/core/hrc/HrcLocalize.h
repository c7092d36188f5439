// Hierarchical localisation: the hierarchical cone of influence of a set of
// names of the parsed model. Module instance by module instance, only the
// declarations, assignments, constraints, fairness conditions,
// specifications and parameters those names depend on are kept, each kept
// instance becoming a copy of its module under a fresh module name, so that
// the result is again a hierarchy that the SMV hierarchy dumper writes and
// the hierarchy flattener flattens. The given hierarchy is never changed.
//
//   Set_t names = Set_make_singleton(name_of_c1_v);
//   HrcNode* local = Hrc_localize_hierarchy(root, names, true);
//   ... dump or flatten local ...
//   HrcNode_destroy_recur(local);
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class HrcNode;
class Prop;
struct Set;

// The root of a new hierarchy (owned by the caller) holding what the names
// depend on. Names are fully qualified names of the model (an element of
// an array names the whole array; an instance path selects the whole
// instance and what lies below it). With `recursive`, the variables met as
// dependencies are explored too (their assignments and constraints kept);
// otherwise they are only declared. An unknown name ends the command
// through the error manager ("HrcLocalization: Undefined symbol").
HrcNode* Hrc_localize_hierarchy(HrcNode* root, Set* names, bool recursive);
// The same on the names of a variable-ordering file (read from `file`).
HrcNode* Hrc_localize_hierarchy_from_file(PellumEnv* env, HrcNode* root, std::FILE* file, bool recursive);

// check_invar_local: the invariant `text` (added to the database), or the
// property at `index`, or with neither every contextualised invariant, each
// checked on the localisation of its instance. 0, or 1 on a refusal.
int Hrc_check_invar_local(PellumEnv* env, const char* text, int index, bool recursive);
// Checks an invariant property on the localisation of the names (with an
// empty set, on the FSMs the property already has) and sets its status. In
// the non-recursive mode a counterexample is replayed on the whole model.
// `quiet` prints no verdict and builds no counterexample.
void Hrc_check_invar_in_localization(PellumEnv* env, Prop* prop, bool recursive, Set* names, bool quiet);
// The flattener self-test (on the error stream); with `powerset`, the
// localisation of every non-empty subset of the model's variables.
void Hrc_test_localization(PellumEnv* env, bool powerset, const char* file);
