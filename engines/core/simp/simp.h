// The cores of the simplification commands: the simplification driver
// (model simplification and range reduction steps on the model's scalar
// FSM, then LTL checking on the result), property simplification, the
// relational simplified-model writer's simplifier, the range invariants and
// the predicate normaliser's printer.
#pragma once

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class Prop;
class PropDb;
class SexpFsm;
class VarDomain;
struct ModelSimplifierExpr;

// Step codes of the driver.
inline constexpr int SIMP_STEP_RANGE_REDUCTION = 0;
inline constexpr int SIMP_STEP_MODEL_SIMPLIFICATION = 1;

// Applies the steps to the environment's scalar FSM, builds the encodings
// and the BDD FSM of the result and checks the property (or every unchecked
// LTL property) on it. 0.
int simp_fsm_do_simplifications(PellumEnv* env, Prop* prop, const std::vector<int>& steps);

// Simplifies the properties against the model simplified under the
// assumptions and adds the results to the database. 0.
int simp_build_simplified_property(PellumEnv* env, PropDb* db, const std::vector<Node*>& assumptions,
                                   const std::vector<Prop*>& props);

// A learned simplifier with its new language built.
ModelSimplifierExpr* simp_build_model_simplifier(PellumEnv* env, const std::vector<Node*>& assumptions,
                                                 const std::vector<Prop*>& props, bool no_define_inlining,
                                                 bool no_defines, bool no_rewriting);

// Variable -> domain, in insertion order (keys are never next(x) forms here).
struct SimpDomainMap {
  std::vector<Node*> order;
  std::unordered_map<Node*, VarDomain*> domains;
  VarDomain* find(Node* var) const {
    auto it = domains.find(var);
    return it == domains.end() ? nullptr : it->second;
  }
  void put(Node* var, VarDomain* d) {
    if (domains.emplace(var, d).second) order.push_back(var);
    else domains[var] = d;
  }
};

// Adds one INVARSPEC "re<k>" per domain; with verify, checks them. The
// result of PropDb_fill.
int simp_range_add_invariants(PellumEnv* env, SexpFsm* fsm, const SimpDomainMap& domains, bool verify);

void simp_normalize_predicate(PellumEnv* env, SexpFsm* fsm, std::FILE* out, bool standalone, bool dag, Node* expr);
