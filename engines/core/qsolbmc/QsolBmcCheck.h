// SMT-based bounded checks of one property on the property's scalar FSM (or
// the environment's when the property has none), over the model's SMT
// encoding:
// - invariants by bounded search for a violation together with induction
//   over simple paths (pairwise distinct states), which proves the invariant
//   on finite models once the bound reaches the longest simple path;
// - LTL properties by bounded search for a lasso-shaped counterexample: for
//   each bound k and loop start l the negated formula is unrolled over the
//   states 0..k whose successor of k is l, the fairness constraints of the
//   FSM must be met inside the loop. The search refutes properties; it does
//   not prove them (the status stays unchecked when no lasso exists up to
//   the bound). Past-time operators are not unrolled: such properties stay
//   unchecked with a message.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <memory>
#include <vector>

class Prop;
class BddEnc;
class QsolEnc;
class SexpFsm;
class Trace;
class NodeMgr;
struct Node;

// Checks the invariant with a private encoding over the BDD encoding and
// sets the property's status (2 true, 3 false, else unchanged). A violation
// gives a new unregistered trace in *trace (when asked). Returns the status.
int Qsol_Bmc_solve_invar(PellumEnv* env, Prop* prop, BddEnc* bdd_enc, int bound, Trace** trace);

// The same over the given encoding; prints the verdict, and for a violation
// registers and prints the counterexample (its id becomes the property's
// trace). 0, or 1 when the property is not an invariant.
int Qsol_Bmc_check_invar(PellumEnv* env, Prop* prop, QsolEnc* enc, int bound);

// Lasso search for the LTL property up to the bound over the encoding. A
// counterexample is registered and becomes the property's trace (status 3);
// otherwise the status is left unchecked. The two flags are accepted for the
// callers' sake (virtual unrolling and completeness of the SAT engine have
// no counterpart here). 0, or 1 when the property is not LTL.
int Qsol_Sbmc_zigzag_incr(PellumEnv* env, QsolEnc* enc, Prop* prop, int bound, bool virtual_unrolling,
                          bool completeness);

// Bounded search for counterexamples of one LTL formula over an encoding:
// lassos of states 0..k whose successor of k is the loop start l (any l),
// meeting the fairness constraints inside the loop, and, when the machine
// has no fairness constraints and `finite_paths` is set, finite paths 0..k.
// A finite path proves a violation only on machines where every state has a
// successor: on a machine with deadlocks it may have no infinite extension,
// so searches that must answer for every machine leave them out. The unrolling is kept
// between calls, so bounds are searched in increasing order; everything a
// call asserts beyond the unrolling is undone when it returns.
class QsolLtlSearch {
 public:
  QsolLtlSearch(PellumEnv* env, QsolEnc* enc, SexpFsm* fsm, Node* formula, bool finite_paths = true);
  ~QsolLtlSearch();
  QsolLtlSearch(const QsolLtlSearch&) = delete;
  QsolLtlSearch& operator=(const QsolLtlSearch&) = delete;

  // False (after a message on the error stream) when the formula has
  // past-time operators, which are not unrolled.
  bool usable() const;
  // A counterexample of bound k on whose last state (k, or k + 1 for a
  // lasso: the copy of its loop start) none of the `blocked` state
  // conditions holds: a new trace with the given description, registered
  // (or, without `register_trace`, owned by the caller), or null when there
  // is none.
  // `loopback` restricts the shapes: kAnyShape (every loop start and, where
  // they refute, finite paths), kFinitePath (finite paths only, none where
  // they do not refute) or one loop start 0..k.
  static constexpr int kAnyShape = -2, kFinitePath = -1;
  Trace* find(int k, const std::vector<Node*>& blocked, const char* description, bool register_trace = true,
              int loopback = kAnyShape);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A violation of the LTL property on a finite path (no loop) of at most
// `bound` steps, searched only on machines where such a path stands for a
// counterexample (no fairness, every state with a successor: an unbounded
// number or a real written with assignments only); formulas with past-time
// operators are left alone. A new unregistered trace with the description,
// or null. It serves the engines that refute only with lassos, which never
// close on a counter that grows for ever.
Trace* QsolBmc_finite_path_violation(PellumEnv* env, QsolEnc* enc, Prop* prop, int bound, const char* description);

// The expression with assignments of sets of values ("x = {a, b}",
// through cases) turned into disjunctions of equalities the SMT encoding
// takes. Only boolean connectives and cases are descended.
Node* QsolBmc_without_set_values(NodeMgr* nm, Node* expr);
