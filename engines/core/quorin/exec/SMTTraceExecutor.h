// The SMT trace executors and the SMT evaluator of defines.
//
// The complete executor checks a fully assigned trace against the model one
// transition at a time: the first state against the initial condition, then
// each step alone against the transition frame (invar & trans & next(invar)).
// The partial executor unrolls the model along a partially assigned trace
// and completes it from the solver's model; with restart it cuts the
// unrolling at every step that assigns the whole state.
//
// Both work on the environment's expression FSM ("+5_sexp_fsm") and the
// global SMT encoder, looked up at each execution (a reset replaces them),
// and reset the encoder before they start.
#pragma once

#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/exec/TraceExecutor.h"

class QsolEnc;
class SexpFsm;

class SMTEvaluator : public BaseEvaluator {
 public:
  explicit SMTEvaluator(PellumEnv* env) : env_(env) {}
  Node* resolve(Node* node) override;

 protected:
  ~SMTEvaluator() override = default;

 private:
  PellumEnv* env_;
};

class SMTCompleteTraceExecutor : public CompleteTraceExecutor {
 public:
  explicit SMTCompleteTraceExecutor(PellumEnv* env) : CompleteTraceExecutor(env) {}
  bool execute(const Trace* trace, int* n_steps) override;

 protected:
  ~SMTCompleteTraceExecutor() override = default;
};

class SMTPartialTraceExecutor : public PartialTraceExecutor {
 public:
  SMTPartialTraceExecutor(PellumEnv* env, bool restart) : PartialTraceExecutor(env), restart_(restart) {}
  Trace* execute(const Trace* trace, NodeSeq* language, int* n_steps) override;

 protected:
  ~SMTPartialTraceExecutor() override = default;

 private:
  bool restart_;
};

SMTEvaluator* SMTEvaluator_create(QsolEnc* enc);
SMTCompleteTraceExecutor* SMTCompleteTraceExecutor_create(SexpFsm* fsm, QsolEnc* enc);
SMTPartialTraceExecutor* SMTPartialTraceExecutor_create(SexpFsm* fsm, QsolEnc* enc, bool restart);

// The transition frame (invar & trans) & next(invar) of an FSM.
Node* Qsol_fsm_transition_frame(PellumEnv* env, SexpFsm* fsm);
