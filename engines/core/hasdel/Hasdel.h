// Checks of timed models: models in which a real-valued state variable (the
// time) grows along the transitions. The LTL check here is restricted to
// time-divergent runs: a run whose time converges (a Zeno run) cannot refute
// the property. It stands on K-liveness of the SMT IC3 module, which counts
// only violations separated by more than a time bound (the greatest numeric
// constant of the model and the property, at least 1).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct Node;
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
// (and trace with build_cex). The time bound used (a number) goes to
// *factor when given. 0 on success, 1 when the model is refused or the
// engine fails.
int Hasdel_check_ltlspec_kzeno(PellumEnv* env, Prop* prop, Node** factor, const HasdelOptions* opts);

// Whether a state is reachable, and then whether only in Zeno runs.
struct HasdelZenoResult {
  enum Kind { Unreachable = 1, Zeno = 2, NonZeno = 3, Incomplete = 4, IncompleteUpToTime = 5 };
  int kind = Incomplete;
  Node* time_bound = nullptr;  // kind 5: bound_l times the factor (runs checked this long)
  int trace = -1;       // the trace number of a reaching run (kinds 1 to 3), else -1
};

// The state (a flattened expression) tested on the model, with the time
// variable, bound_k (frames of the reachability check) and bound_l (bound
// of K) of opts. False when the state or time variable is refused or an
// engine fails (a message says why).
bool Hasdel_is_state_zeno(PellumEnv* env, Node* state, const HasdelOptions* opts, HasdelZenoResult* result);

// Bounded-time patterns, on the time-divergent runs: a fresh clock c (a
// real state variable of a layer that lives for one check) may follow the
// time from a point where it is 0, and the pattern is an LTL property over
// it; bound is the time bound B (a flattened expression). The property is
// checked with traces; status is its status afterwards (Prop_True,
// Prop_False or Prop_Unchecked), trace the number of a violating run, else
// -1. False when the check cannot run (a message says why).
struct HasdelPatternResult {
  int status = 0;
  int trace = -1;
};

// p holds in the first B time units.
bool Hasdel_check_pattern_universality(PellumEnv* env, Node* p, Node* bound, const HasdelOptions* opts,
                                       HasdelPatternResult* result);
// p does not hold in the first B time units.
bool Hasdel_check_pattern_absence(PellumEnv* env, Node* p, Node* bound, const HasdelOptions* opts,
                                  HasdelPatternResult* result);
// p holds before B time units have passed.
bool Hasdel_check_pattern_existence(PellumEnv* env, Node* p, Node* bound, const HasdelOptions* opts,
                                    HasdelPatternResult* result);
// Every p is followed by q within B time units.
bool Hasdel_check_pattern_response(PellumEnv* env, Node* p, Node* q, Node* bound, const HasdelOptions* opts,
                                   HasdelPatternResult* result);
// Every p is preceded by q within B time units.
bool Hasdel_check_pattern_precedence(PellumEnv* env, Node* p, Node* q, Node* bound, const HasdelOptions* opts,
                                     HasdelPatternResult* result);

struct HasdelDivergenceResult {
  bool complete = false;
  bool bounded = false;
  int trace = -1;  // a run passing the bound (complete and not bounded)
};

// Whether the clock stays at or below the bound on every reachable state
// (flattened expressions); bound_k bounds the frames. False when the check
// cannot run (synthesis is asked, or an engine fails).
bool Hasdel_check_clock_divergence(PellumEnv* env, Node* clock, Node* bound, bool synthesis, int bound_k,
                                   int verbosity, HasdelDivergenceResult* result);
