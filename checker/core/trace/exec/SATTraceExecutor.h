// The SAT trace executors: they replay traces on the BE FSM with an
// incremental SAT solver (the one the option sat_solver names). The complete
// executor checks a fully assigned trace transition by transition; the
// partial one searches for an execution compatible with a partial trace,
// and with `restart` starts a fresh segment at every step whose state is
// fully assigned.
#pragma once

#include "checker/core/be/be.h"
#include "checker/core/trace/exec/TraceExecutor.h"

class BeFsm;
class BeEnc;
class BddEnc;

class SATCompleteTraceExecutor : public CompleteTraceExecutor {
 public:
  SATCompleteTraceExecutor(PellumEnv* env, BeFsm* fsm, BeEnc* be_enc, BddEnc* bdd_enc)
      : CompleteTraceExecutor(env), fsm_(fsm), be_enc_(be_enc), bdd_enc_(bdd_enc) {}
  bool execute(const Trace* trace, int* n_steps) override;

 protected:
  ~SATCompleteTraceExecutor() override = default;

 private:
  BeFsm* fsm_;      // not owned
  BeEnc* be_enc_;   // not owned
  BddEnc* bdd_enc_; // not owned
};

class SATPartialTraceExecutor : public PartialTraceExecutor {
 public:
  SATPartialTraceExecutor(PellumEnv* env, BeFsm* fsm, BeEnc* be_enc, BddEnc* bdd_enc, bool restart)
      : PartialTraceExecutor(env), fsm_(fsm), be_enc_(be_enc), bdd_enc_(bdd_enc), restart_(restart) {}
  Trace* execute(const Trace* trace, NodeSeq* language, int* n_steps) override;

 protected:
  ~SATPartialTraceExecutor() override = default;

 private:
  BeFsm* fsm_;
  BeEnc* be_enc_;
  BddEnc* bdd_enc_;
  bool restart_;
};

SATCompleteTraceExecutor* SATCompleteTraceExecutor_create(BeFsm* fsm, BeEnc* be_enc, BddEnc* bdd_enc);
SATPartialTraceExecutor* SATPartialTraceExecutor_create(BeFsm* fsm, BeEnc* be_enc, BddEnc* bdd_enc, bool restart);

// The untimed BE of the values a trace step assigns in the sections of the
// mask (TRUE when it assigns none).
be_ptr Trace_step_to_be(const Trace* trace, TraceStep step, unsigned mask, BeEnc* be_enc, BddEnc* bdd_enc);
