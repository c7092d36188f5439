// Counterexamples completed into runs of the whole model (see QsolBmc.h).
//
// Engines that work on a part of the model (a circuit of the property's
// cone, the variables an IC3 witness mentions) give traces that speak of
// some variables only, or leave values out at some steps. Such a trace is
// completed by bounded unrolling (so is a trace whose language holds
// symbols of an engine's own layers, a tableau's, which go with the check): the model's initial condition and k
// transition frames on a fresh SMT encoding, the trace's values asserted at
// their steps (state values at step i, the inputs of step i + 1 on the
// transition from i), and, for a lasso, the state at the end equal to the
// state at its loop start. The solver's model gives the values of every
// variable. A lasso whose loops cannot all be kept tries each loop alone;
// it never becomes a mere path (a loop that cannot be closed is the
// engine's error, and stays visible). A path's shown loops are equalities
// of the values it has, not claims, and are not kept. A trace that is no
// run at all stays as it was.
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/models/models.h"

namespace {

std::vector<Node*> fsm_vars(SexpFsm* fsm, SymbTable* st) {
  std::vector<Node*> vars;
  NodeSeq* list = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(list); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(list, it);
    if (SymbTable_is_symbol_var(st, v)) vars.push_back(v);
  }
  return vars;
}

// The trace language of a run of the model: its variables and the defines
// of the model's layers (those of the layers an engine adds for a while,
// a tableau's, say, are left out).
NodeSeq* model_language(SymbTable* st, const std::vector<Node*>& vars) {
  NodeSeq* language = NodeSeq_create();
  for (Node* v : vars) NodeSeq_append(language, v);
  SymbTableClassNames* names = SymbTable_get_class_layer_names(st, nullptr);
  if (names == nullptr) return language;
  for (const char* name : *names) {
    SymbLayer* layer = SymbTable_get_layer(st, name);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      NodeSeq_append(language, SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  return language;
}

// Whether the trace speaks of the model's language alone (no symbols of an
// engine's own layers, which go when the engine ends) and assigns every
// variable at every step (inputs from the second step on). A symbol is of
// the model's language (see model_language) when it is one of the
// variables or a define of a layer of the model's class: asked symbol by
// symbol, without listing the language (a circuit's is every gate).
bool assigns_everything(const Trace* trace, const std::vector<Node*>& vars, SymbTable* st) {
  const std::unordered_set<Node*> var_set(vars.begin(), vars.end());
  std::vector<SymbLayer*> model_layers;
  if (SymbTableClassNames* names = SymbTable_get_class_layer_names(st, nullptr); names != nullptr) {
    for (const char* name : *names)
      if (SymbLayer* layer = SymbTable_get_layer(st, name); layer != nullptr) model_layers.push_back(layer);
  }
  auto in_language = [&](Node* symbol) {
    if (var_set.count(symbol) != 0) return true;
    if (!SymbTable_is_symbol_define(st, symbol)) return false;
    for (SymbLayer* layer : model_layers)
      if (SymbLayer_is_symbol_in_layer(layer, symbol)) return true;
    return false;
  };
  NodeSeq* symbols = Trace_get_symbols(trace);
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    if (!in_language(NodeSeq_get_elem_at(symbols, it))) return false;
  }
  for (Node* v : vars) {
    if (!Trace_symbol_in_language(trace, v)) return false;
    const bool input = SymbTable_is_symbol_input_var(st, v);
    for (TraceStep s = Trace_first_step(trace); s != nullptr; s = Trace_step_next(trace, s)) {
      if (input && s == Trace_first_step(trace)) continue;
      if (!Trace_step_is_assigned(trace, s, v)) return false;
    }
  }
  return true;
}

// The completion of the trace, null when it is complete already, is no run
// of the model, or the model is not built.
Trace* completion_of(PellumEnv* env, const Trace* partial, bool lasso) {
  if (partial == nullptr || !PellumEnv_has_value(env, ENV_SEXP_FSM) || !PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    return nullptr;
  }
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  const std::vector<Node*> vars = fsm_vars(fsm, st);
  if (assigns_everything(partial, vars, st)) return nullptr;
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  const std::unordered_set<Node*> model_vars(vars.begin(), vars.end());
  const int k = Trace_get_length(partial);

  // The trace's values at their times, and its loop starts.
  Node* known = ExprMgr_true(em);
  std::vector<int> loops;
  int i = 0;
  for (TraceStep s = Trace_first_step(partial); s != nullptr; s = Trace_step_next(partial, s), ++i) {
    TraceStepIter iter = Trace_step_iter(partial, s, TRACE_MASK_STATE_FROZEN_VARS | TRACE_MASK_INPUT_VARS);
    Node* symbol = nullptr;
    Node* value = nullptr;
    while (TraceStepIter_next(&iter, &symbol, &value)) {
      if (model_vars.count(symbol) == 0 || value == nullptr) continue;
      const bool input = SymbTable_is_symbol_input_var(st, symbol);
      if (input && i == 0) continue;
      Node* eq = ExprMgr_equal(em, symbol, value, st);
      known = ExprMgr_and(em, known, QsolBmc_expr_at_time(em, eq, input ? i - 1 : i));
    }
    if (i < k && Trace_step_is_loopback(partial, s)) loops.push_back(i);
  }
  auto loop_at = [&](int l) {
    Node* same = ExprMgr_true(em);
    for (Node* v : vars) {
      if (!SymbTable_is_symbol_state_var(st, v)) continue;
      same = ExprMgr_and(em, same, ExprMgr_equal(em, QsolBmc_expr_at_time(em, v, l), QsolBmc_expr_at_time(em, v, k), st));
    }
    return same;
  };
  std::vector<std::vector<int>> attempts;
  if (lasso && !loops.empty()) {
    attempts.push_back(loops);
    if (loops.size() > 1) {
      for (int l : loops) attempts.push_back({l});
    }
  } else {
    attempts.push_back({});
  }

  Trace* complete = nullptr;
  std::vector<int> kept;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    QsolBmcUnrolling run(env, fsm);
    run.extend_to(k);
    QsolEnc_assert_expr(run.enc, known);
    for (const std::vector<int>& attempt : attempts) {
      QsolEnc_push_backtrack_point(run.enc);
      Node* loop = ExprMgr_true(em);
      for (int l : attempt) loop = ExprMgr_and(em, loop, loop_at(l));
      QsolEnc_assert_expr(run.enc, loop);
      const bool found = QsolEnc_solve(run.enc) == QSOL_SAT;
      if (found) {
        const OwnedNodeSeq owned_language(model_language(st, vars));
        NodeSeq* language = owned_language.get();
        complete = qsol_model_to_trace(run.enc, language, Trace_get_type(partial), Trace_get_desc(partial), k);
        kept = attempt;
      }
      QsolEnc_pop_backtrack_point(run.enc);
      if (found) return;
    }
  });
  if (complete != nullptr && Trace_is_frozen(partial)) {
    Trace_freeze(complete);
    for (int l : kept) Trace_step_force_loopback(complete, Trace_ith_step(complete, l + 1));
  }
  return complete;
}

}  // namespace

Trace* QsolBmc_complete_trace(PellumEnv* env, Trace* partial, bool lasso) {
  Trace* complete = completion_of(env, partial, lasso);
  if (complete == nullptr) return partial;
  Trace_destroy(partial);
  return complete;
}

Trace* QsolBmc_completed_copy(PellumEnv* env, const Trace* partial, bool lasso) {
  return completion_of(env, partial, lasso);
}

bool QsolBmc_trace_is_whole_run(PellumEnv* env, const Trace* trace) {
  if (trace == nullptr || !PellumEnv_has_value(env, ENV_SEXP_FSM)) return false;
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  const std::vector<Node*> vars = fsm_vars(fsm, st);
  return assigns_everything(trace, vars, st);
}
