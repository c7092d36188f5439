// SatLumisat: the SatIncSolver over the system's own CDCL solver, reached
// through its flat interface (satsolver/Cdcl.h). CNF variables map to solver
// variables on first use; groups and interpolation groups are activation
// variables whose positive literal is appended to every clause they tag (a
// group's clauses are active while its variable is false). Interpolants are
// McMillan interpolants computed from the resolution proof of a solver made
// with the proof flag.
#pragma once

#include <vector>

#include "checker/core/sat/SatIncSolver.h"
#include "satsolver/Cdcl.h"

class SatLumisat : public SatIncSolver {
 public:
  SatLumisat(PellumEnv* env, const char* name, bool withProof);

  void finalize(void* arg) override;

  void add(BeCnf* cnf, SatSolverGroup group) override;
  void add_clauses(const int* lits, size_t count, SatSolverGroup group) override;
  void stop_preprocessing() override { Cdcl_stop_preprocessing(core_); }
  void save_phases() override { Cdcl_set_phase_saving(core_, 2); }
  void set_variable_decay(double decay) override { Cdcl_set_variable_decay(core_, decay); }
  void set_learnt_literal_factor(double factor) override { Cdcl_set_learnt_literal_factor(core_, factor); }
  void set_chronological_backtracking(int levels) override { Cdcl_set_chronological_above(core_, levels); }
  void reserve(int vars, long long literals) override { Cdcl_reserve(core_, Cdcl_num_vars(core_) + vars, literals); }
  void set_polarity(BeCnf* cnf, int polarity, SatSolverGroup group) override;
  void set_preferred_variables(LinkedStack* vars) override;
  void clear_preferred_variables() override;
  void set_preferred_off_by_activity(bool on) override;
  void defer_preferred_variables(const int* cnf_vars, size_t count) override;
  SatSolverResult solve_all_groups() override;
  SatSolverResult solve_all_groups_assume(LinkedStack* assumptions) override;
  SatSolverResult solve_all_groups_under(const std::vector<int>& cnf_literals) override;
  void pause_after_conflicts(long long conflicts) override { pauseAfter_ = conflicts; }
  SatSolverResult resume_paused() override;
  void keep_trail(bool on) override;
  LinkedStack* make_model() override;
  void make_model_literals(std::vector<int>* literals) override;
  void model_values_of(const std::vector<int>& cnf_vars, std::vector<signed char>* values) override;
  int get_cnf_var(int var) override;
  LinkedStack* get_conflicts() override;
  void set_random_mode(double seed) override;
  void set_polarity_mode(int mode) override;
  int get_polarity_mode() override;
  SatSolverGroup curr_itp_group() override;
  SatSolverGroup new_itp_group() override;
  void* extract_interpolant(int count, SatSolverGroup* groups, SatItpCallbacks* callbacks, void* user) override;
  SatSolverGroup create_group() override;
  void destroy_group(SatSolverGroup group) override;
  void move_to_permanent_and_destroy_group(SatSolverGroup group) override;
  SatSolverResult solve_groups(const Olist* groups) override;
  SatSolverResult solve_without_groups(const Olist* groups) override;

  // The solver literal of a CNF literal, creating the solver variable on first use.
  int cnfLiteralToInternal(int cnfLit);
  // The CNF literal of a solver literal, 0 when its variable has no CNF counterpart.
  int cnfVarOf(int solverLit) const;

  CdclHandle core() const { return core_; }
  unsigned clauseBufferCapacity() const { return static_cast<unsigned>(clauseBuffer_.size()); }

 protected:
  ~SatLumisat() override;

 private:
  void appendGroupLiterals(SatSolverGroup group);
  void addClause(const int* lits, int n, SatSolverGroup group);
  void addBuffer(int count);

  CdclHandle core_;
  // CNF variable -> solver variable and back, 0 where there is none (both
  // numberings are dense, so arrays beat hash maps on the per-literal path).
  std::vector<int> cnfToSolver_;
  std::vector<int> solverToCnf_;
  std::vector<int> modelValues_;  // scratch of make_model_literals
  std::vector<int> deferScratch_;  // solver variables of defer_preferred_variables
  std::vector<int> clauseBuffer_;
  int bufferUsed_ = 0;
  std::vector<int> itpGroups_;  // creation order; the last is current
  long long pauseAfter_ = -1;   // the pause asked for the next solve
  // The groups' assumptions of a solve of the groups listed, false when one
  // of them is known unsatisfiable.
  bool groupAssumptions(const Olist* groups, std::vector<int>* assumptions) const;
  // Solves under the assumptions, pausing past `pause` conflicts (-1: never).
  SatSolverResult solveAssuming(const std::vector<int>& assumptions, long long pause);
};

SatLumisat* SatLumisat_create(PellumEnv* env, const char* name, bool withProof);
void SatLumisat_destroy(SatLumisat* self);
