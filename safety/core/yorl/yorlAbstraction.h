// The abstraction manager of the timed recovery planner: a predicate
// abstraction of an expression machine into a finite BDD machine that lives
// in an environment of its own (the abstract environment).
//
// The manager is given the variables to keep (the mirrors: finite variables
// of the model and boolean variables that stand for predicates over its
// infinite-precision variables, each tied to its predicate by an invariant
// of the machine). The abstract machine is the projection of the concrete
// one onto the mirrors: its initial states, invariant and transition
// relation are what remains of the concrete ones once every other variable
// is existentially quantified, computed by enumerating the models of the
// concrete formula with an SMT solver (all-SMT) and collecting their values
// on the mirrors. The abstract environment declares the mirrors with their
// types and holds the resulting BDD machine under "+7_bdd_fsm".
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class OptsHandler;
struct Node;

struct AbstractionOptions {
  std::string engine;
  std::string qe_engine;
};

// The concrete machine: its constraints in the concrete environment.
struct AbstractionSexpFsm {
  Node* init = nullptr;
  Node* invar = nullptr;
  Node* trans = nullptr;
  Node* input = nullptr;
};

struct AbstractionMgr {
  PellumEnv* env = nullptr;  // the concrete environment
  int engine = 0;
  int outputs = 0;
  PellumEnv* abstract_env = nullptr;  // none until an abstraction was computed
  std::vector<Node*> mirrors;         // in the order they were added
  std::set<Node*> mirrored;
  AbstractionSexpFsm fsm;  // the machine abstracted last
  std::unordered_map<Node*, Node*> memo;  // concrete expression -> abstract one
};

// The manager of the environment (key "abstraction_mgr"), created on first use.
AbstractionMgr* AbstractionMgr_of_env(PellumEnv* env);
// Destroys the abstract environment and forgets mirrors and memo.
void AbstractionMgr_reset(AbstractionMgr* self);
void AbstractionMgr_destroy(AbstractionMgr* self);

void AbstractionMgr_set_engine(AbstractionMgr* self, int engine);
void AbstractionMgr_set_outputs(AbstractionMgr* self, int flags);
PellumEnv* AbstractionMgr_get_abstract_env(AbstractionMgr* self);
bool AbstractionMgr_is_mirrored(AbstractionMgr* self, Node* var);
void AbstractionMgr_add_mirror(AbstractionMgr* self, Node* var);

AbstractionOptions Abstraction_get_opts_from_env(OptsHandler* opts);

// Builds the abstract machine of fsm over the mirrors. With output flag 1
// the abstract environment then holds it as "+7_bdd_fsm". False after a
// message on the error stream when it cannot be built.
bool AbstractionMgr_make_from_fsm(AbstractionMgr* self, const AbstractionOptions& opts,
                                  const AbstractionSexpFsm& fsm, void* unused);

// The abstraction of a state expression of the concrete environment: the
// projection of (expr AND the machine's invariant) onto the state mirrors,
// as an expression of the abstract environment (memoised).
Node* AbstractionMgr_abstract_expr(AbstractionMgr* self, const AbstractionOptions& opts, Node* expr);

// A copy of expr (built in from) in the environment to.
Node* e2e_port_expr(PellumEnv* from, PellumEnv* to, Node* expr);
