// The SAT layer of the IC3 library: clause sinks, the abstract incremental
// solver the engines drive, and its factories ("lumisat" with SAT
// preprocessing, "lumisat-core" without), both backed by the system's own
// CDCL solver. Literals are signed integers, variables from 1.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "satsolver/Vector.h"

namespace Lumisat {
class Solver;
}

namespace zorlic3 {

class CnfSink {
 public:
  virtual ~CnfSink() = default;
  virtual int new_var() = 0;
  virtual void add_clause(const std::vector<int>& clause) = 0;
  virtual void set_frozen(int var, bool frozen) = 0;
  // The variable is a function of the variables its definition (the clauses
  // just added) reads: a solver may leave it to propagation, never deciding it.
  virtual void set_defined(int) {}
  std::vector<int> buf;  // scratch buffer clients may fill and hand to add_clause
};

class SatSolver : public CnfSink {
 public:
  explicit SatSolver(bool proof_logging = false);
  ~SatSolver() override;

  int new_var() override;
  void add_clause(const std::vector<int>& clause) override;
  // The clause joins the solver at its next use (any call below but the
  // last query's counts): the solver then stands as if it had been added
  // here, and one that is never used again never takes it. (The
  // parametric engine gives every region to frame solvers that on many
  // fault trees are never asked again: thousands of clauses.) Its
  // literals count as added now.
  void add_clause_at_next_use(const std::vector<int>& clause);
  // The literals of the clauses waiting for the next use.
  size_t num_waiting_literals() const {
    return waiting_.size() - waiting_clauses_ - static_cast<size_t>(waiting_vars_);
  }
  void set_frozen(int, bool) override {}
  void set_defined(int var) override;
  bool solve(const std::vector<int>& assumptions);
  // 0 satisfiable, 1 unsatisfiable, 2 budget of decisions (or, when not
  // negative, of conflicts) exhausted.
  int solve_limited(const std::vector<int>& assumptions, int64_t decisions, int64_t conflicts = -1);
  // The query in slices of `slice` decisions until it is answered, or until
  // the effort clock has passed `pause_at` at the end of a slice: 0
  // satisfiable, 1 unsatisfiable, 2 paused. What the solver learnt stays for
  // the next call. The statistics are the last slice's.
  int solve_sliced(const std::vector<int>& assumptions, int64_t slice, double pause_at);
  int model_value(int lit) const;  // 2 true, 1 false, 0 undefined
  // The model values of the literals, each as model_value gives it.
  void model_values(const std::vector<int>& lits, std::vector<int>& out) const;
  // Every variable is decided again, also those set_defined left to
  // propagation.
  void decide_every_variable();
  // The negations of the assumptions the last refutation used.
  void get_conflict(std::unordered_set<int>& out) const;
  void push();
  void pop();
  void preprocess() {}
  void set_seed(int seed);
  void set_random_polarity(bool on);
  // The core's phase saving: 0 none (the default), 1 limited, 2 full.
  void set_phase_saving(int mode);
  // How a learnt clause is shrunk: 0 not at all, 1 a literal goes when its
  // reason's other literals are all in the clause, 2 (the default) also when
  // they are implied by the clause's literals at any depth.
  void set_clause_minimisation(int mode);
  // Room for `vars` variables in all and about `literals` more clause
  // literals; the literals of the problem clauses added so far.
  void reserve(int vars, long long literals);
  uint64_t num_literals() const;
  // Decides `var` before the others, first with `value` (2 true, 1 false,
  // 0 the solver's own choice).
  void set_preferred_var(int var, int value);
  void clear_preferred_vars();
  // The preferred variables decided by activity among them, each with its
  // value first (false when none was given), instead of in their order: the
  // preferred variables at their second value in a model are then a
  // minimal such set, whatever the order (see Lumisat::Solver). Clears the
  // preferred variables.
  void set_preferred_by_activity(bool on);
  // By activity only: the listed preferred variables are decided after
  // every other preferred one, in the order of the list (see
  // Lumisat::Solver::deferPreferredVariables); the models stay minimal.
  void defer_preferred_vars(const std::vector<int>& vars);
  // Off by default; on (a solver without proof logging): a satisfiable
  // query leaves its trail, and the clauses added next and the next query
  // keep the decisions that query would take again (see
  // Lumisat::Solver::keepTrailAfterModels). Answers and models are those of
  // a search from the root in all but its course.
  void keep_trail(bool on);
  // Off by default; on: the variables a backtrack unassigns join the order
  // of the decisions by activity only once a decision reads it (see
  // Lumisat::Solver::lazyDecisionHeap). The same variables are ordered by
  // the same activities; among equal ones the order may differ.
  void set_lazy_decision_heap(bool on);
  // Off (-1) by default; a solver without proof logging only. Else a
  // backjump past more than `levels` levels keeps them and puts the
  // learnt literal at its own level (see
  // Lumisat::Solver::setChronologicalAbove): the same answers and
  // minimal models in another course.
  void set_chronological_backtracking(int levels);
  int default_reset_interval() const { return 1000; }
  uint64_t num_conflicts() const { return last_conflicts_; }
  uint64_t num_decisions() const { return last_decisions_; }
  uint64_t num_propagations() const { return last_propagations_; }
  int num_vars() const;
  bool proof_logging() const { return proof_; }
  // The solver itself (interpolation reads its resolution proof).
  Lumisat::Solver& core() {
    settle();
    return *s_;
  }

 private:
  int run(const std::vector<int>& assumptions, int64_t decisions, int64_t conflicts = -1);
  bool proof_;
  bool keep_trail_ = false;
  std::unique_ptr<Lumisat::Solver> s_;
  std::vector<int> groups_;  // activation variables of open push groups
  std::vector<int> scratch_;
  Lumisat::Vector<Lumisat::SatLit> lits_;  // the clause being added (kept: most clauses are short)
  std::vector<Lumisat::SatVar> deferred_;  // the variables being deferred
  // The clauses of add_clause_at_next_use (each ended by 0) and their
  // number; settle gives them to the core. A variable made while clauses
  // wait waits too, in its place among them (kWaitingVariable), so that the
  // core gets every clause and variable in the order asked.
  mutable std::vector<int> waiting_;
  mutable size_t waiting_clauses_ = 0;
  mutable int waiting_vars_ = 0;
  static constexpr int kWaitingVariable = std::numeric_limits<int>::min();
  void settle() const {
    if (waiting_clauses_ != 0) give_waiting();
  }
  void give_waiting() const;
  uint64_t last_conflicts_ = 0, last_decisions_ = 0, last_propagations_ = 0;
};

class SatSolverFactory {
 public:
  static SatSolverFactory* by_name(const std::string& name);
  SatSolver* new_solver(bool proof_logging = false) const;
  const std::string& name() const { return name_; }

 private:
  explicit SatSolverFactory(std::string n) : name_(std::move(n)) {}
  std::string name_;
};

std::vector<std::string> zorlic3_solver_names();
SatSolverFactory* zorlic3_sat_solver_factory(const std::string& name);

}  // namespace zorlic3
