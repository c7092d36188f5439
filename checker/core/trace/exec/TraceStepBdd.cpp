// A trace step as a BDD: the conjunction of symbol = value over the step's
// assignments in the sections of a mask (see TraceStepBdd.h).
#include "checker/core/trace/exec/TraceStepBdd.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/wff/ExprMgr.h"

bdd_ptr Trace_step_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(Trace_get_environment(trace), ENV_EXPR_MANAGER);
  bdd_ptr result = bdd_true(dd);
  TraceStepIter it = Trace_step_iter(trace, step, mask);
  for (Node *symbol = nullptr, *value = nullptr; TraceStepIter_next(&it, &symbol, &value);) {
    bdd_ptr eq = BddEnc_expr_to_bdd(enc, ExprMgr_equal(exprs, symbol, value, st), nullptr);
    bdd_and_accumulate(dd, &result, eq);
    bdd_free(dd, eq);
  }
  return result;
}
