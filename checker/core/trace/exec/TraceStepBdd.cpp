// A trace step as a BDD: the conjunction of symbol = value over the step's
// assignments in the sections of a mask (see TraceStepBdd.h).
#include "checker/core/trace/exec/TraceStepBdd.h"

#include <algorithm>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/wff/ExprMgr.h"

// Splits symbol = value pairs by section into variable equalities and the rest, encodes each one,
// and conjoins them into a single BDD. The variable diagrams go in first, sorted by top level, and
// the others follow in their given order; a false equality or a false intermediate result ends the
// work early. Trace_step_to_bdd gathers the pairs of one step under a mask and passes them on
// here.
bdd_ptr Trace_assignments_to_bdd(const Trace* trace,
                                 const std::vector<std::pair<Node*, Node*>>& assignments,
                                 BddEnc* enc) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(Trace_get_environment(trace), ENV_EXPR_MANAGER);
  std::vector<BddHandle> cubes;    // variables
  std::vector<BddHandle> defines;  // everything else, in order
  bool empty = false;
  for (const auto& [symbol, value] : assignments) {
    BddHandle eq(dd, BddEnc_expr_to_bdd(enc, ExprMgr_equal(exprs, symbol, value, st), nullptr));
    // One false equality makes the whole conjunction false, so the loop stops there and no
    // conjunction is built.
    if (eq.is_false()) empty = true;
    const int section = trace_symbol_get_section(trace, symbol);
    const bool is_var = section >= TRACE_SECTION_FROZEN_VAR && section <= TRACE_SECTION_INPUT_VAR;
    (is_var ? cubes : defines).push_back(std::move(eq));
    if (empty) break;
  }
  if (empty) return bdd_false(dd);
  BddHandle result = BddHandle::one(dd);
  // Deepest first: each conjunct then lies above the result built so far.
  std::vector<std::pair<int, bdd_ptr>> leveled;
  leveled.reserve(cubes.size());
  // A constant true has no top variable, so it gets level -1 and sorts last: levels 4, -1, 9 are
  // taken as 9, 4, -1. The pointers are borrowed from cubes, which must keep its handles until the
  // conjunction is done.
  for (const BddHandle& c : cubes) leveled.emplace_back(c.is_true() ? -1 : bdd_get_top_level(dd, c.get()), c.get());
  std::stable_sort(leveled.begin(), leveled.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& entry : leveled) result.reset(bdd_and(dd, result.get(), entry.second));
  for (const BddHandle& d : defines) {
    if (result.is_false()) break;
    result = result & d;
  }
  // The reference leaves the handle here, so its destructor does not free what the caller now
  // owns.
  return result.release();
}

bdd_ptr Trace_step_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc) {
  std::vector<std::pair<Node*, Node*>> assignments;
  TraceStepIter it = Trace_step_iter(trace, step, mask);
  for (Node *symbol = nullptr, *value = nullptr; TraceStepIter_next(&it, &symbol, &value);)
    assignments.emplace_back(symbol, value);
  return Trace_assignments_to_bdd(trace, assignments, enc);
}
