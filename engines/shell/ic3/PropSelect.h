// Helpers shared by the IC3, AIGER and interpolation command handlers: the
// property options (-n index, -p formula, -P name), the readiness checks of
// the boolean model, and the properties of the database by type.
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/prop/Prop.h"

struct PropSelection {
  const char* index = nullptr;
  const char* formula = nullptr;
  const char* name = nullptr;
  // Records one of -n/-p/-P; false when a second one is given.
  bool take(int letter, const char* arg);
  bool any() const { return index != nullptr || formula != nullptr || name != nullptr; }
};

// The selected property, type-checked against `type` (any invariant or LTL
// property when type is Prop_NoType); a formula is parsed as `formula_type`
// and added to the database. Null after a message.
Prop* PropSelect_resolve(PellumEnv* env, const PropSelection& sel, PropType type, PropType formula_type);
// The properties of the database with one of the types, in database order.
std::vector<Prop*> PropSelect_all_of_types(PellumEnv* env, std::initializer_list<PropType> types);
// 0 when the model is flattened, encoded and its boolean model is built (or
// delayed by the cone of influence unless `forced`); else 1 after the reason.
int PropSelect_check_bool_model(PellumEnv* env, bool forced);
// Whether a variable of the model has an infinite domain (the SMT road).
bool PropSelect_model_is_infinite(PellumEnv* env);
// 0 when the SMT encoding of the model is built (building it when missing,
// as go_qsol would); else 1 after the reason.
int PropSelect_ensure_smt_model(PellumEnv* env);
// The usage lines of -n, -p and -P.
void PropSelect_print_usage_lines(PellumEnv* env, const char* kind);
