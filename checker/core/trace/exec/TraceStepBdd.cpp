// A trace step as a BDD: the conjunction of symbol = value over the step's
// assignments in the sections of a mask (see TraceStepBdd.h).
#include "checker/core/trace/exec/TraceStepBdd.h"

#include <algorithm>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/wff/ExprMgr.h"

bdd_ptr Trace_assignments_to_bdd(const Trace* trace,
                                 const std::vector<std::pair<Node*, Node*>>& assignments,
                                 BddEnc* enc) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(Trace_get_environment(trace), ENV_EXPR_MANAGER);
  std::vector<bdd_ptr> cubes;    // variables
  std::vector<bdd_ptr> defines;  // everything else, in order
  bool empty = false;
  for (const auto& [symbol, value] : assignments) {
    bdd_ptr eq = BddEnc_expr_to_bdd(enc, ExprMgr_equal(exprs, symbol, value, st), nullptr);
    if (bdd_is_false(dd, eq)) empty = true;
    const int section = trace_symbol_get_section(trace, symbol);
    const bool is_var = section >= TRACE_SECTION_FROZEN_VAR && section <= TRACE_SECTION_INPUT_VAR;
    (is_var ? cubes : defines).push_back(eq);
    if (empty) break;
  }
  bdd_ptr result = empty ? bdd_false(dd) : bdd_true(dd);
  if (!empty) {
    // Deepest first: each conjunct then lies above the result built so far.
    std::vector<std::pair<int, bdd_ptr>> leveled;
    leveled.reserve(cubes.size());
    for (bdd_ptr c : cubes) leveled.emplace_back(bdd_is_true(dd, c) ? -1 : bdd_get_top_level(dd, c), c);
    std::stable_sort(leveled.begin(), leveled.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : leveled) bdd_and_accumulate(dd, &result, entry.second);
    for (bdd_ptr d : defines) {
      if (bdd_is_false(dd, result)) break;
      bdd_and_accumulate(dd, &result, d);
    }
  }
  for (bdd_ptr c : cubes) bdd_free(dd, c);
  for (bdd_ptr d : defines) bdd_free(dd, d);
  return result;
}

bdd_ptr Trace_step_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc) {
  std::vector<std::pair<Node*, Node*>> assignments;
  TraceStepIter it = Trace_step_iter(trace, step, mask);
  for (Node *symbol = nullptr, *value = nullptr; TraceStepIter_next(&it, &symbol, &value);)
    assignments.emplace_back(symbol, value);
  return Trace_assignments_to_bdd(trace, assignments, enc);
}
