// The drivers through which the trace manager runs an executor on one
// registered trace: completeness check and log line, the run, and (for a
// partial execution) the registration of the completed trace.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

void log_length(PellumEnv* env, const Trace* trace) {
  if (opt_verbose_level_above(env, 0))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Executing trace of length %d\n",
               Trace_get_length(trace));
}

// Whether the trace assigns every variable of the scalar FSM (the trace's
// own variables when there is no scalar FSM); reports what is missing.
// A trace over another model's symbols (a simplified copy's, say) cannot
// be run on this one: the first symbol the model does not declare is named.
bool declares_trace_symbols(PellumEnv* env, const Trace* trace) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  NodeSeq* symbols = Trace_get_symbols(trace);
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(symbols, it);
    if (!SymbTable_is_symbol_declared(st, symbol)) {
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                             "Symbol does not belong to the model : %N\n", symbol);
      return false;
    }
  }
  return true;
}

bool covers_model_vars(PellumEnv* env, const Trace* trace) {
  if (!declares_trace_symbols(env, trace)) return false;
  auto* sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  if (sexp != nullptr) return Trace_is_complete(trace, SexpFsm_get_vars_list(sexp), true);
  return Trace_is_complete(trace, Trace_get_state_frozen_vars(trace), true) &&
         Trace_is_complete(trace, Trace_get_input_vars(trace), true);
}

}  // namespace

int Trace_execute_complete_trace(PellumEnv* env, const Trace* trace,
                                 CompleteTraceExecutor* executor) {
  if (!covers_model_vars(env, trace)) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "Error: cannot execute incomplete trace.\n");
    return 1;
  }
  log_length(env, trace);
  return CompleteTraceExecutor_execute(executor, trace, nullptr) ? 0 : 1;
}

int Trace_execute_partial_trace(PellumEnv* env, const Trace* trace,
                                PartialTraceExecutor* executor, NodeSeq* language) {
  if (!declares_trace_symbols(env, trace)) return 1;
  log_length(env, trace);
  Trace* result = PartialTraceExecutor_execute(executor, trace, language, nullptr);
  if (result == nullptr) return 1;
  const int index = TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), result);
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                         "-- New complete trace is stored at %d index.\n", index + 1);
  return 0;
}
