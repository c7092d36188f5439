// The BDD partial trace executor ("bdd"): completes a trace that assigns
// only some variables into an execution of the BDD FSM by a forward pass of
// constrained images and a backward pass picking one state and input per
// step. The result is a new trace of type Execution, "BDD Execution".
#pragma once

#include "checker/core/trace/exec/TraceExecutor.h"

class BddFsm;
class BddEnc;

class BDDPartialTraceExecutor : public PartialTraceExecutor {
 public:
  BDDPartialTraceExecutor(PellumEnv* env, BddFsm* fsm, BddEnc* enc)
      : PartialTraceExecutor(env), fsm_(fsm), enc_(enc) {}
  Trace* execute(const Trace* trace, NodeSeq* language, int* n_steps) override;

 protected:
  ~BDDPartialTraceExecutor() override = default;

 private:
  BddFsm* fsm_;  // not owned
  BddEnc* enc_;  // not owned
};

// Neither the FSM nor the encoding is owned; destroyed with Object_destroy.
BDDPartialTraceExecutor* BDDPartialTraceExecutor_create(BddFsm* fsm, BddEnc* enc);
