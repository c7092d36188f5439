// The incremental solver over Lumisat: push groups are activation variables
// (a clause added inside a group carries the negated activation literal, and
// popping adds its negation as a unit), solving assumes the open groups.
#include "ic3lib/SatSolver.h"

#include <cassert>
#include <stdexcept>

#include "ic3lib/Prover.h"
#include "ic3lib/WorkClock.h"
#include "satsolver/Solver.h"

namespace zorlic3 {

using Lumisat::makeLit;

namespace {
Lumisat::SatLit to_lit(int l) { return makeLit((l > 0 ? l : -l) - 1, l < 0); }
int from_lit(Lumisat::SatLit l) { return Lumisat::litSign(l) ? -(Lumisat::litVar(l) + 1) : Lumisat::litVar(l) + 1; }
}  // namespace

namespace {
// The fewest learnt clauses a search keeps before it halves them. The
// core's limit is a third of the problem clauses, which on a small cone (a
// frame solver of a few hundred variables) is a few hundred: a hard
// consecution query there kept deleting what it had just learnt (6s421rb050:
// one query of 438 variables took 81k conflicts, the whole proof 416k; with
// this floor the proof takes 70k).
constexpr int kMinLearnts = 1000;
}  // namespace

SatSolver::SatSolver(bool proof_logging) : proof_(proof_logging), s_(std::make_unique<Lumisat::Solver>(proof_logging)) {
  s_->minLearntLimit = kMinLearnts;
}
SatSolver::~SatSolver() = default;

int SatSolver::new_var() {
  // (while clauses wait, the variable waits in its place among them: a
  // frame's activation variable made in a solver that is never asked again
  // leaves its waiting clauses untaken)
  if (waiting_clauses_ != 0 && s_->freeVariables.size() == 0) {
    waiting_.push_back(kWaitingVariable);
    waiting_vars_++;
    return s_->numVars() + waiting_vars_;
  }
  settle();
  return s_->newVariable(Lumisat::kUndef, true) + 1;
}
// Once every variable it reads has a value, its definition's clauses give it
// one: a model still values every variable.
void SatSolver::set_defined(int var) {
  settle();
  s_->markDecisionVariable(var - 1, false);
}
int SatSolver::num_vars() const {
  settle();
  return s_->numVars();
}

void SatSolver::add_clause_at_next_use(const std::vector<int>& clause) {
  const size_t first = waiting_.size();
  waiting_.insert(waiting_.end(), clause.begin(), clause.end());
  if (!groups_.empty()) waiting_.push_back(-groups_.back());
  zorlic3_work.literals += static_cast<uint64_t>(waiting_.size() - first);
  waiting_.push_back(0);
  waiting_clauses_++;
}

void SatSolver::give_waiting() const {
  // (in their order, each as add_clause gives it, counted already)
  Lumisat::Vector<Lumisat::SatLit> lits;
  size_t i = 0;
  while (i < waiting_.size()) {
    if (waiting_[i] == kWaitingVariable) {
      assert(s_->freeVariables.size() == 0 && "a waiting variable takes the next number");
      s_->newVariable(Lumisat::kUndef, true);
      i++;
      continue;
    }
    lits.clear();
    for (; waiting_[i] != 0; i++) lits.push(to_lit(waiting_[i]));
    i++;
    s_->addProblemClause(lits);
  }
  waiting_.clear();
  waiting_clauses_ = 0;
  waiting_vars_ = 0;
}

void SatSolver::add_clause(const std::vector<int>& clause) {
  settle();
  lits_.clear();
  for (int l : clause) lits_.push(to_lit(l));
  if (!groups_.empty()) lits_.push(to_lit(-groups_.back()));
  zorlic3_work.literals += static_cast<uint64_t>(lits_.size());
  s_->addProblemClause(lits_);
}

int SatSolver::run(const std::vector<int>& assumptions, int64_t decisions, int64_t conflicts) {
  settle();
  uint64_t c0 = s_->conflicts, d0 = s_->decisions, p0 = s_->propagations;
  int result;
  // (a kept trail is simplified at the root once the search gets there)
  if (!s_->ok || (s_->decisionLevel() == 0 && !s_->simplifyAtRoot())) {
    result = 1;
  } else {
    s_->assumptions.clear();
    for (int g : groups_) s_->assumptions.push(to_lit(g));
    for (int a : assumptions) s_->assumptions.push(to_lit(a));
    s_->conflictBudget = conflicts < 0 ? -1 : static_cast<int64_t>(s_->conflicts) + conflicts;
    s_->propagationBudget = -1;
    s_->decisionBudget = decisions < 0 ? -1 : static_cast<int64_t>(s_->decisions) + decisions;
    Lumisat::TruthValue r = s_->solveCore();
    // A search the process's stop test ended (an interrupt of the user)
    // answered nothing: the proof ends, the caller learns it from the error.
    if (Lumisat::isUndefined(r) && s_->stopSeen) {
      s_->decisionBudget = -1;
      s_->conflictBudget = -1;
      throw std::runtime_error("interrupted");
    }
    result = r == Lumisat::kTrue ? 0 : r == Lumisat::kFalse ? 1 : 2;
    s_->decisionBudget = -1;
    s_->conflictBudget = -1;
    // The next query starts from the root (or, kept, from the trail of the
    // model just found), and a model values every variable.
    assert((s_->decisionLevel() == 0 || (keep_trail_ && result == 0)) &&
           "SatSolver: the search left decisions on the trail");
    assert((result != 0 || s_->model.size() >= s_->numVars()) && "SatSolver: a model without every variable");
  }
  last_conflicts_ = s_->conflicts - c0;
  last_decisions_ = s_->decisions - d0;
  last_propagations_ = s_->propagations - p0;
  WorkCounts& w = zorlic3_work;
  w.queries++;
  w.conflicts += last_conflicts_;
  w.decisions += last_decisions_;
  w.propagations += last_propagations_;
  return result;
}

bool SatSolver::solve(const std::vector<int>& assumptions) { return run(assumptions, -1) == 0; }

int SatSolver::solve_limited(const std::vector<int>& assumptions, int64_t decisions, int64_t conflicts) {
  return run(assumptions, decisions, conflicts);
}

void SatSolver::decide_every_variable() {
  settle();
  for (int v = 0; v < s_->numVars(); v++) s_->markDecisionVariable(v, true);
}

int SatSolver::solve_sliced(const std::vector<int>& assumptions, int64_t slice, double pause_at) {
  while (true) {
    int r = run(assumptions, slice);
    if (r != 2 || zorlic3_work_clock() >= pause_at) return r;
  }
}

int SatSolver::model_value(int lit) const {
  settle();
  int v = (lit > 0 ? lit : -lit) - 1;
  if (v < 0 || v >= s_->model.size()) return 0;
  Lumisat::TruthValue t = s_->model[v];
  if (Lumisat::isUndefined(t)) return 0;
  bool val = (t == Lumisat::kTrue) != (lit < 0);
  return val ? 2 : 1;
}

void SatSolver::model_values(const std::vector<int>& lits, std::vector<int>& out) const {
  settle();
  out.resize(lits.size());
  for (size_t i = 0; i < lits.size(); i++) out[i] = model_value(lits[i]);
}

void SatSolver::get_conflict(std::unordered_set<int>& out) const {
  settle();
  for (int i = 0; i < s_->conflict.size(); i++) out.insert(from_lit(s_->conflict[i]));
}

void SatSolver::push() { groups_.push_back(new_var()); }  // (made in its place among waiting clauses)

void SatSolver::pop() {
  settle();
  if (groups_.empty()) return;
  int g = groups_.back();
  groups_.pop_back();
  Lumisat::Vector<Lumisat::SatLit> unit;
  unit.push(to_lit(-g));
  s_->addProblemClause(unit);
}

void SatSolver::set_seed(int seed) {
  settle();
  s_->randomSeed = seed > 0 ? seed : 91648253;
}
void SatSolver::set_random_polarity(bool on) {
  settle();
  s_->randomPolarity = on;
}
void SatSolver::set_phase_saving(int mode) {
  settle();
  s_->phaseSavingMode = mode;
}
void SatSolver::set_clause_minimisation(int mode) {
  settle();
  s_->minimizeMode = mode;
}
void SatSolver::reserve(int vars, long long literals) {
  settle();
  s_->reserveRoom(vars, literals);
}
uint64_t SatSolver::num_literals() const {
  settle();
  return s_->problemLiteralCount;
}

void SatSolver::set_preferred_var(int var, int value) {
  settle();
  // The core's user polarity names the sign of the first decision literal.
  s_->userPolarity[var - 1] = value == 2 ? Lumisat::kFalse : value == 1 ? Lumisat::kTrue : Lumisat::kUndef;
  s_->addPreferredVariable(var - 1);
}

void SatSolver::clear_preferred_vars() {
  settle();
  s_->clearPreferredVariables();
}
void SatSolver::set_preferred_by_activity(bool on) {
  settle();
  s_->setPreferredByActivity(on);
}
void SatSolver::defer_preferred_vars(const std::vector<int>& vars) {
  settle();
  deferred_.clear();
  for (int v : vars) deferred_.push_back(v - 1);
  s_->deferPreferredVariables(deferred_.data(), static_cast<int>(deferred_.size()));
}
void SatSolver::set_lazy_decision_heap(bool on) {
  settle();
  s_->settleDecisionHeap();
  s_->lazyDecisionHeap = on;
}

void SatSolver::set_chronological_backtracking(int levels) {
  settle();
  s_->setChronologicalAbove(proof_ ? -1 : levels);
}

void SatSolver::keep_trail(bool on) {
  settle();
  keep_trail_ = on && !proof_;
  s_->keepTrailAfterModels(keep_trail_);
}

SatSolverFactory* SatSolverFactory::by_name(const std::string& name) {
  static SatSolverFactory simp("lumisat"), core("lumisat-core");
  if (name == "lumisat") return &simp;
  if (name == "lumisat-core") return &core;
  return nullptr;
}

SatSolver* SatSolverFactory::new_solver(bool proof_logging) const { return new SatSolver(proof_logging); }

std::vector<std::string> zorlic3_solver_names() { return {"lumisat", "lumisat-core"}; }

SatSolverFactory* zorlic3_sat_solver_factory(const std::string& name) { return SatSolverFactory::by_name(name); }

}  // namespace zorlic3
