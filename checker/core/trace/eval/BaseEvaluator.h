// The define evaluator: computes the values of defines over the constant
// values of one step by a memoised bottom-up rewrite of each define's
// flattened body, folding every operator through the expression manager.
// Errors of an evaluation come back as FAILURE nodes, never stored in traces.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

class SymbTable;
class NodeSeq;
struct StepDefineMemo;
class StateDefineProgram;

// The values of expressions in one context: open addressing over the
// expression pointers, emptied in constant time by starting a new
// generation (a slot of an older generation counts as free).
class EvalCache {
 public:
  Node* find(Node* key) const;
  void insert(Node* key, Node* value);
  void clear();

 private:
  struct Slot {
    Node* key = nullptr;
    Node* value = nullptr;
    unsigned generation = 0;
  };
  std::size_t slot_of(Node* key) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  unsigned generation_ = 1;
};

class BaseEvaluator : public Object {
 public:
  BaseEvaluator();
  void finalize(void* arg) override;
  // Folds an operator node whose operands are already values.
  virtual Node* resolve(Node* node);

  SymbTable* st = nullptr;
  hash_ptr env = nullptr;    // symbol or NEXT(symbol) -> value; the caller's
  // When set, read in place of env: lookup(lookup_arg, symbol, next) is the
  // value of a symbol (of its next state when next is true), null when it
  // has none.
  Node* (*lookup)(const void* arg, Node* symbol, bool next) = nullptr;
  const void* lookup_arg = nullptr;
  EvalCache cache;  // emptied with each context
  // The define values of the steps evaluated last (see
  // Trace_step_evaluate_defines), made on first use.
  std::unique_ptr<StepDefineMemo> step_memo;
  // The state defines of the language evaluated last, compiled (see
  // StateDefineProgram.h), made on first use.
  std::unique_ptr<StateDefineProgram> state_program;

 protected:
  ~BaseEvaluator() override;
};

BaseEvaluator* BaseEvaluator_create();
void BaseEvaluator_destroy(BaseEvaluator* self);
void BaseEvaluator_set_context(BaseEvaluator* self, SymbTable* st, hash_ptr env);
Node* BaseEvaluator_evaluate(BaseEvaluator* self, Node* expr);

// Fills in the missing define values of a step (and the transition defines
// of its successor). The values computed are kept for a few steps of one
// shared language, by the values the defines read (frozen, state and next
// state, inputs into the successor): a step with the same values as one of
// them takes them without evaluating again.
void Trace_step_evaluate_defines(Trace* trace, TraceStep step);
// The same for the defines `wanted` accepts (null: every define); the others
// are left as they are. A define's value does not depend on which others
// were evaluated: each is computed from its own body.
void Trace_step_evaluate_defines_if(Trace* trace, TraceStep step, const std::function<bool(Node*)>& wanted);
void Trace_evaluate_defines(Trace* trace);
// The value of an expression over the trace's symbols at a step (its
// plain defines evaluated from their bodies, next states and inputs from
// the successor); null when it cannot be computed there (a variable without
// a value, a define that is not plain, an operator the evaluator does not
// handle, a failed evaluation, no evaluator).
Node* Trace_step_evaluate(Trace* trace, TraceStep step, Node* expr);
// Compares stored define values with computed ones; one FAILURE node per
// mismatch is appended to failures.
bool Trace_step_check_defines(Trace* trace, TraceStep step, NodeSeq* failures);

// The values of the defines of the mask's sections that have a stored value
// at the step, computed from the trace's variables: state defines from the
// step's own values, the other defines (whose values the step holds for the
// transition into it) from the previous step's values, the step's inputs
// and its values as next-state values. fn(define, stored, computed) runs for
// each, in the step iterator's order; computed is null when the value cannot
// be computed there (a variable without a value, an operator the evaluator
// does not handle, a failed evaluation, no evaluator).
void Trace_step_compute_stored_defines(const Trace* trace, TraceStep step, unsigned mask,
                                       const std::function<void(Node*, Node*, Node*)>& fn);
