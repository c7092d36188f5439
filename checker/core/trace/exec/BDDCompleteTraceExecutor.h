// The BDD complete trace executor ("bdd"): replays a fully assigned trace on
// a BDD FSM, checking that its first state is initial, that every state is
// in the constrained forward image of the previous one, and the loopbacks.
#pragma once

#include "checker/core/trace/exec/TraceExecutor.h"

class BddFsm;
class BddEnc;

class BDDCompleteTraceExecutor : public CompleteTraceExecutor {
 public:
  BDDCompleteTraceExecutor(PellumEnv* env, BddFsm* fsm, BddEnc* enc)
      : CompleteTraceExecutor(env), fsm_(fsm), enc_(enc) {}
  bool execute(const Trace* trace, int* n_steps) override;

 protected:
  ~BDDCompleteTraceExecutor() override = default;

 private:
  BddFsm* fsm_;  // not owned
  BddEnc* enc_;  // not owned
};

// Neither the FSM nor the encoding is owned; destroyed with Object_destroy.
BDDCompleteTraceExecutor* BDDCompleteTraceExecutor_create(BddFsm* fsm, BddEnc* enc);
