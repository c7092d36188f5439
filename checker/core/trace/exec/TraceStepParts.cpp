// The parts of a trace step for the executors (see TraceStepParts.h).
#include "checker/core/trace/exec/TraceStepParts.h"

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/exec/TraceStepBdd.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Reduces a trace step to the equalities that still need encoding, then renders them as a BDD, a
// BE or a formula. TraceStepPart_of does the reduction, and the three converters call it first.
// They must test the contradictory flag before reading the list, because a contradictory part has
// an empty list and would otherwise read as true.
ExprMgr* exprs_of(const Trace* trace) {
  return PellumEnv_get<ExprMgr>(Trace_get_environment(trace), ENV_EXPR_MANAGER);
}

}  // namespace

TraceStepPart TraceStepPart_of(const Trace* trace, TraceStep step, unsigned mask) {
  TraceStepPart part;
  // Only variables are taken here; undecided defines are appended by the callback below, so they
  // follow the variables in the list.
  TraceStepIter it = Trace_step_iter(trace, step, mask & TRACE_MASK_ALL_VARS);
  for (Node *symbol = nullptr, *value = nullptr; TraceStepIter_next(&it, &symbol, &value);)
    part.assignments.emplace_back(symbol, value);
  ExprMgr* exprs = exprs_of(trace);
  SymbTable* st = Trace_get_symb_table(trace);
  Trace_step_compute_stored_defines(trace, step, mask, [&](Node* define, Node* stored, Node* computed) {
    // After a contradiction the remaining callbacks have nothing to add. A computed value that is
    // the same node as the stored one confirms the define, which is then dropped.
    if (part.contradictory || computed == stored) return;
    if (computed != nullptr) {
      // Two constants: their equality folds to TRUE or FALSE unless they are
      // written differently in a way the folding does not settle.
      Node* same = ExprMgr_equal(exprs, computed, stored, st);
      if (ExprMgr_is_true(exprs, same)) return;
      // A stored 3 against a computed 5 folds to FALSE and makes the step impossible. A null
      // computed value skips this test, and the define stays as an equality.
      if (ExprMgr_is_false(exprs, same)) {
        part.contradictory = true;
        return;
      }
    }
    part.assignments.emplace_back(define, stored);
  });
  if (part.contradictory) part.assignments.clear();
  return part;
}

bdd_ptr TraceStepPart_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc) {
  const TraceStepPart part = TraceStepPart_of(trace, step, mask);
  if (part.contradictory) return bdd_false(BddEnc_get_dd_manager(enc));
  return Trace_assignments_to_bdd(trace, part.assignments, enc);
}

be_ptr TraceStepPart_to_be(const Trace* trace, TraceStep step, unsigned mask, BeEnc* be_enc,
                           BddEnc* bdd_enc) {
  BeMgr* mgr = BeEnc_get_be_manager(be_enc);
  const TraceStepPart part = TraceStepPart_of(trace, step, mask);
  if (part.contradictory) return Be_false(mgr);
  // With no pairs the loop below would leave equalities null, and there would be no expression to
  // compile.
  if (part.assignments.empty()) return Be_true(mgr);
  // The same plain conjunction of equalities as Trace_step_to_equalities.
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(Trace_get_environment(trace), ENV_NODE_MGR);
  Node* equalities = nullptr;
  for (const auto& [symbol, value] : part.assignments) {
    Node* eq = NodeMgr_find_node(nodes, EQUAL, symbol, value);
    // Each new equality goes on the left, so e1, e2, e3 become AND(e3, AND(e2, e1)).
    equalities = equalities == nullptr ? eq : NodeMgr_find_node(nodes, AND, eq, equalities);
  }
  return Bmc_Conv_BexprToBe(be_enc, Compile_expr_to_bexpr(bdd_enc, equalities));
}

Node* TraceStepPart_to_formula(const Trace* trace, TraceStep step, unsigned mask) {
  ExprMgr* exprs = exprs_of(trace);
  const TraceStepPart part = TraceStepPart_of(trace, step, mask);
  if (part.contradictory) return ExprMgr_false(exprs);
  SymbTable* st = Trace_get_symb_table(trace);
  Node* result = ExprMgr_true(exprs);
  // Starting from TRUE means an empty part needs no case of its own.
  for (const auto& [symbol, value] : part.assignments)
    result = ExprMgr_and(exprs, ExprMgr_equal(exprs, symbol, value, st), result);
  return result;
}
