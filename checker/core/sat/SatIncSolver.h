// SatIncSolver: the incremental SatSolver. Groups can be created, destroyed
// (their clauses never constrain a solve again) or moved into the permanent
// group, and a solve can be restricted to some groups or exclude some.
#pragma once

#include "checker/core/sat/SatSolver.h"

class SatIncSolver : public SatSolver {
 public:
  SatIncSolver(PellumEnv* env, const char* name) : SatSolver(env, name) {}

  void finalize(void* arg) override;

  virtual SatSolverGroup create_group();
  virtual void destroy_group(SatSolverGroup group);
  virtual void move_to_permanent_and_destroy_group(SatSolverGroup group);
  virtual SatSolverResult solve_groups(const Olist* groups);
  virtual SatSolverResult solve_without_groups(const Olist* groups);

 protected:
  ~SatIncSolver() override = default;
};

void SatIncSolver_destroy(SatIncSolver* self);
SatSolverGroup SatIncSolver_create_group(SatIncSolver* self);
void SatIncSolver_destroy_group(SatIncSolver* self, SatSolverGroup group);
void SatIncSolver_move_to_permanent_and_destroy_group(SatIncSolver* self, SatSolverGroup group);
SatSolverResult SatIncSolver_solve_groups(SatIncSolver* self, const Olist* groups);
SatSolverResult SatIncSolver_solve_without_groups(SatIncSolver* self, const Olist* groups);
