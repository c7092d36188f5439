// Internals shared by the bounded checks: the checked property's rewritten
// copy with its models, and the output helpers.
#pragma once

#include <vector>

#include <string>

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/sat/SatSolver.h"

class Prop;
class Prop_Rewriter;
class BeFsm;
class BeEnc;
class BoolSexpFsm;
class NodeSeq;
class StreamMgr;
class OStream;
class SatIncSolver;
struct Node;

namespace bmc_int {

StreamMgr* streams(PellumEnv* env);
OStream* out(PellumEnv* env);
bool verbose_above(PellumEnv* env, int level);
void log(PellumEnv* env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The property under check through the rewriter (method 1, BE FSM only):
// the rewritten copy, its BE FSM and encoding, its boolean FSM and its
// formula as a booleanized expression in negation normal form (negated
// for LTL). The status and trace go back to the property on every exit.
class PropCheck {
 public:
  PropCheck(PellumEnv* env, Prop* prop, bool negate);
  ~PropCheck();
  PropCheck(const PropCheck&) = delete;
  PropCheck& operator=(const PropCheck&) = delete;

  PellumEnv* env;
  Prop* original;
  Prop* prop = nullptr;  // the rewritten copy
  BeFsm* fsm = nullptr;
  BeEnc* enc = nullptr;
  BeMgr* mgr = nullptr;
  BoolSexpFsm* bool_fsm = nullptr;
  Node* formula = nullptr;

  NodeSeq* symbols() const;
  // "-- " header "  is true\n" / "  is false\n" (specification or invariant).
  void print_verdict(bool holds, bool invariant) const;
  // The header of the original property (specification or invariant).
  void print_header(OStream* stream, bool invariant) const;
  // A line about a bound ("-- no counterexample found with bound 3"): the
  // text, at verbose level above 2 " for " and the header on the logger,
  // then a newline.
  void print_bound_line(const std::string& text, bool invariant) const;
  // "-- no proof or counterexample found with bound k" as a bound line.
  void print_no_proof(int k) const;
  // Records a counterexample of bound k read off the solver: status False,
  // and with counter_examples the trace printed and recorded. For an LTL
  // property a path ending in a deadlock state is said so.
  void counterexample(SatSolver* solver, be_ptr problem, int k, bool ltl = false) const;
  // The same for an invariant's counterexample given as the CNF literals
  // of the trace's bits.
  void counterexample(const std::vector<int>& literals, int k) const;

 private:
  Prop_Rewriter* rewriter_ = nullptr;
};

// The non-incremental / incremental solver named by the option sat_solver,
// null after the message when it is not available.
SatSolver* create_solver(PellumEnv* env);
SatIncSolver* create_inc_solver(PellumEnv* env);
// Solves; only satisfiable and unsatisfiable come back (other answers are
// raised as errors).
bool solve(PellumEnv* env, SatSolver* solver, const char* where);
bool solve_without(PellumEnv* env, SatIncSolver* solver, SatSolverGroup group, const char* where);

// Whether the state at real time `time` of a satisfying assignment (the
// solver's model literals) has no successor in the FSM: a counterexample
// ending there is a finite path that extends to no infinite one. Unassigned
// bits are left free.
bool ends_in_deadlock(PellumEnv* env, BeFsm* fsm, const std::vector<int>& model, int time);
// Prints the note on a counterexample that ends in a deadlock state.
void print_deadlock_note(PellumEnv* env);

// Destroys a solver on scope exit.
struct SolverGuard {
  SatSolver* solver;
  ~SolverGuard();
};

}  // namespace bmc_int
