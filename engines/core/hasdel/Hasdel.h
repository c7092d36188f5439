// Checks of timed models: models in which a real-valued state variable (the
// time) grows along the transitions. The LTL check here is restricted to
// time-divergent runs: a run whose time converges (a Zeno run) cannot refute
// the property. It stands on K-liveness of the SMT IC3 module, which counts
// only violations separated by more than a time bound (the greatest numeric
// constant of the model and the property, at least 1).
#pragma once

class Node;
class PellumEnv;
class Prop;
class SymbTable;

struct HasdelOptions {
  bool build_cex = false;
  int verbosity = 0;
  int bound_k = -1;  // frame bound of the invariant checks (negative: none)
  Node* time_var = nullptr;
  bool klive_bmc = false;  // refute by a lasso search besides K-liveness
  int bound_l = -1;        // bound of K (negative: none)
};

void HasdelOptions_init(HasdelOptions* opts);

// 1 when the variable is a declared state variable; otherwise 0 after
// "Error: time variable ... is not declared." or "... is not a state variable."
int Hasdel_check_time_var(PellumEnv* env, SymbTable* st, Node* var);

// The LTL property on the time-divergent runs of its model: sets its status
// (and trace with build_cex). The time bound used goes to *factor when
// given. 0 on success, 1 when the model is refused or the engine fails.
int Hasdel_check_ltlspec_kzeno(PellumEnv* env, Prop* prop, int* factor, const HasdelOptions* opts);
