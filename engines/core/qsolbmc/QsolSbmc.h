// Incremental simple bounded model checking of LTL over the SMT encoding:
// one solver keeps every bound-independent constraint of the loop-variable
// encoding; a bound adds the states, transitions, loop constraints and the
// formula's unrolling of its own step for good, and only the constraints
// that close the path at k (the last state, the loop found so far) are
// asserted by the caller between a push and a pop.
//
// Times: 0 is the loop state L (the state the path goes on to after its
// last state), 1 the end state E (a copy of the last state), real step t
// is time t + 2. The loop variable l_j says that state j - 1 equals the
// last state and the path goes on at j; LoopExists that some l_j holds;
// LastState_j that j is the last step. Only future operators are unrolled
// (X, G, F, U, R over non-temporal leaves); the machine's justice and
// compassion constraints are conjoined to the negated formula as
// eventualities inside the loop.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class QsolEnc;
class SexpFsm;
class SymbLayer;
struct Node;

class QsolSbmcIncr {
 public:
  static constexpr char kLayer[] = "LTL translation vars";
  static constexpr int kL = 0;
  static constexpr int kE = 1;
  static int time_of(int t) { return t + 2; }

  // Over the encoder and the machine; `property` is the LTL formula that is
  // to hold (its negation, with the fairness constraints, is encoded).
  QsolSbmcIncr(PellumEnv* env, QsolEnc* enc, SexpFsm* fsm, Node* property);
  QsolSbmcIncr(const QsolSbmcIncr&) = delete;
  QsolSbmcIncr& operator=(const QsolSbmcIncr&) = delete;

  // False when the formula has past-time operators (not unrolled).
  bool usable() const { return usable_; }
  // The negated formula, its subformulas and translation variables.
  void print(std::FILE* out) const;
  // Declares the loop variables and the formula's translation variables in
  // the layer "LTL translation vars" (added to "Artifacts Class" and
  // committed to the boolean encoder and the encoder); the variables are
  // also kept in the program-wide table that QsolSbmc_free_var_table frees.
  void declare_layer();
  // The initial condition at step 0 and the time-independent constraints
  // of the formula at L and E, asserted for good.
  void assert_base();
  // The k-independent part of bound k, asserted for good (bounds are added
  // in increasing order from 0): states up to k + 1, transitions up to k,
  // the loop constraints of step k, the formula's unrolling at step k, and
  // at bound 0 the negated formula forced true at step 0.
  void assert_bound(int k);
  // The simple-path constraints of step k, asserted for good.
  void assert_simple_path(int k);
  // The constraints that close the path at k (for the caller's push/pop).
  void assert_k_dependent(int k);
  // The expression at real step t, with the range masks.
  Node* at(Node* expr, int t) const;
  void assert_expr(Node* timed);
  const std::vector<Node*>& state_vars() const { return system_vars_; }

 private:
  struct Info {
    Node* var = nullptr;    // translation variable ([[f]]), null: none
    Node* aux_f = nullptr;  // <<F f>>
    Node* aux_g = nullptr;  // <<G f>>
    bool leaf = false;
    bool reads_input = false;
  };
  Node* nnf(Node* f, bool neg);
  void allocate(Node* f);
  Node* fresh(const std::string& name);
  Node* var_at(Node* v, int time) const;
  Node* l(int t) const { return var_at(loop_var_, time_of(t)); }
  Node* last_state(int t) const { return var_at(last_state_var_, time_of(t)); }
  Node* val(Node* f, int time) const;
  Node* expr_val(Node* f, int time) const;
  Node* equal_states(int a, int b) const;
  Node* equal_names(const std::vector<Node*>& vars, int a, int b) const;
  Node* inloop(int i);
  // Asserted; with a label, logged (label and expression) at verbosity 6.
  void add(Node* timed, const std::string& label = std::string());
  void unroll_invariant_f(int i);

  PellumEnv* env_;
  QsolEnc* enc_;
  SexpFsm* fsm_;
  bool usable_ = true;
  Node* formula_ = nullptr;  // the negated property in negation normal form
  Node* frame_ = nullptr;
  SymbLayer* layer_ = nullptr;
  unsigned counter_ = 0;
  std::vector<Node*> declared_;
  Node* loop_var_ = nullptr;
  Node* loop_exists_var_ = nullptr;
  Node* ass_simple_path_var_ = nullptr;
  Node* last_state_var_ = nullptr;
  std::unordered_map<Node*, Info> info_;
  std::vector<Node*> order_;  // operands before their parents
  std::vector<Node*> trans_vars_, aux_vars_;
  std::vector<Node*> system_vars_;
  std::vector<Node*> inloop_;
  int frames_ = 0;
};

// Frees the program-wide table of the translation variables of the last
// incremental run (nothing when none is held).
void QsolSbmc_free_var_table();
