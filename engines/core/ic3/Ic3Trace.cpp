// Circuit counterexamples of the IC3 engines as traces of the model: the
// literals of each witness step give the values of the model's variables
// (bits gathered into their scalar variables); state and frozen values go to
// the step itself, input values to the following step.
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/aig/Smv2Aig.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/models/models.h"

namespace {

// One entry of a step's value table: the bits of a scalar variable, or a value.
struct StepValue {
  Node* var = nullptr;
  BitValues* bits = nullptr;
  Node* value = nullptr;
};

class StepTable {
 public:
  StepTable(BoolEnc* enc, ExprMgr* exprs) : enc_(enc), exprs_(exprs) {}
  ~StepTable() { clear(); }

  void set(Node* var, bool positive) {
    if (BoolEnc_is_var_bit(var)) {
      Node* scalar = BoolEnc_get_scalar_var_from_bit(enc_, var);
      StepValue& e = entry(scalar);
      if (e.bits == nullptr) e.bits = BitValues_create(enc_, scalar);
      BitValues_set(e.bits, BoolEnc_get_index_from_bit(enc_, var), positive ? 1 : 0);
    } else {
      entry(var).value = positive ? ExprMgr_true(exprs_) : ExprMgr_false(exprs_);
    }
  }

  void put(Node* var, Node* value) { entry(var).value = value; }

  // Each entry's variable and value.
  std::vector<std::pair<Node*, Node*>> values() const {
    std::vector<std::pair<Node*, Node*>> out;
    for (const StepValue& e : entries_)
      out.emplace_back(e.var, e.bits != nullptr ? BoolEnc_get_value_from_var_bits(enc_, e.bits) : e.value);
    return out;
  }

  void clear() {
    for (StepValue& e : entries_)
      if (e.bits != nullptr) BitValues_destroy(e.bits);
    entries_.clear();
    index_.clear();
  }

 private:
  StepValue& entry(Node* var) {
    auto it = index_.find(var);
    if (it != index_.end()) return entries_[it->second];
    index_[var] = entries_.size();
    entries_.push_back(StepValue{var, nullptr, nullptr});
    return entries_.back();
  }

  BoolEnc* enc_;
  ExprMgr* exprs_;
  std::vector<StepValue> entries_;
  std::unordered_map<Node*, size_t> index_;
};

bool is_model_var(SymbTable* st, Node* v) {
  return SymbTable_is_symbol_state_var(st, v) || SymbTable_is_symbol_input_var(st, v) ||
         SymbTable_is_symbol_frozen_var(st, v);
}

// The steps of the witness (the loop-back word of a liveness run skipped).
std::vector<std::vector<unsigned>> witness_steps(const int* w, bool liveness) {
  std::vector<std::vector<unsigned>> steps;
  size_t i = liveness ? 1 : 0;
  if (w[i] == 0) return steps;
  steps.emplace_back();
  for (;; ++i) {
    if (w[i] != 0) {
      steps.back().push_back(static_cast<unsigned>(w[i]));
      continue;
    }
    if (w[i + 1] == 0) break;
    steps.emplace_back();
  }
  return steps;
}

// The collected variables and every define, as a new trace.
Trace* new_trace(SymbTable* st, const char* desc, const std::vector<Node*>& vars) {
  NodeSeq* symbols = NodeSeq_create();
  for (Node* v : vars) NodeSeq_append(symbols, v);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_DEFINE);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter))
    NodeSeq_append(symbols, SymbTable_iter_get_symbol(st, &iter));
  Trace* trace = Trace_create(st, desc, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeSeq_destroy(symbols);
  return trace;
}

// Moves a step's values into the trace: state and frozen values on the
// current step, input values on the following one (appended when first
// needed; dropped at the last step unless `keep_last_inputs`). Returns the
// step the next witness step fills.
TraceStep flush_step(Trace* trace, SymbTable* st, StepTable& table, TraceStep current, bool last,
                     bool keep_last_inputs) {
  TraceStep following = nullptr;
  for (const auto& [var, value] : table.values()) {
    if (SymbTable_is_symbol_input_var(st, var)) {
      if (last && !keep_last_inputs) continue;
      if (following == nullptr) following = Trace_append_step(trace);
      Trace_step_put_value(trace, following, var, value);
    } else {
      Trace_step_put_value(trace, current, var, value);
    }
  }
  table.clear();
  if (last) return nullptr;
  return following != nullptr ? following : Trace_append_step(trace);
}

}  // namespace

Trace* ic3_aiger_create_trace_no_bits(PellumEnv* env, const int* witness, const Ic3Options* opts, bool reencoded,
                                      BoolEnc* bool_enc, Smv2Aig* converter, BeFsm* /*be_fsm*/, ExprMgr* exprs) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  const std::vector<std::vector<unsigned>> steps = witness_steps(witness, opts->liveness);
  // The model variable of a literal, or null for constants, the converter's
  // own symbols and its control signals.
  auto model_var = [&](unsigned lit) -> Node* {
    if (lit < 2) return nullptr;
    Node* v = Smv2Aig_get_var_of_literal(converter, lit, reencoded);
    if (v == nullptr || Smv2Aig_is_own_symbol(converter, v)) return nullptr;
    return v;
  };
  std::vector<Node*> vars;
  std::unordered_set<Node*> collected;
  for (const auto& step : steps) {
    for (unsigned lit : step) {
      Node* v = model_var(lit);
      if (v == nullptr) continue;
      if (BoolEnc_is_var_bit(v)) v = BoolEnc_get_scalar_var_from_bit(bool_enc, v);
      if (is_model_var(st, v) && collected.insert(v).second) vars.push_back(v);
    }
  }
  Trace* trace = new_trace(st, "IC3 counterexample", vars);

  TraceStep current = Trace_first_step(trace);
  StepTable table(bool_enc, exprs);
  const size_t first = Smv2Aig_is_property_direct(converter) ? 0 : 1;
  for (size_t s = first; s < steps.size(); ++s) {
    for (unsigned lit : steps[s]) {
      Node* v = model_var(lit);
      if (v == nullptr) continue;
      Node* judged = BoolEnc_is_var_bit(v) ? BoolEnc_get_scalar_var_from_bit(bool_enc, v) : v;
      if (!is_model_var(st, judged)) continue;
      table.set(v, (lit & 1u) == 0);
    }
    // A lasso's last inputs close its loop (a fairness or justice signal
    // over inputs may hold on that step only): they are kept too.
    current = flush_step(trace, st, table, current, s + 1 == steps.size(),
                         opts->liveness || Smv2Aig_direct_reads_inputs(converter));
    if (current == nullptr) break;
  }
  return trace;
}

Trace* ic3_smt_create_trace(const qsol_term* witness, QsolEnc* enc, ExprMgr* exprs) {
  PellumEnv* env = QsolEnc_get_environment(enc);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  BoolEnc* bool_enc = enc->bool_enc();
  qsol_env qenv = QsolEnc_get_qsol_env(enc);
  // The model variable a term stands for (a bit or a whole variable), null
  // for anything else.
  auto var_of = [&](qsol_term t) -> Node* {
    Node* v = nullptr;
    int time = -1;
    QsolEnc_term_to_var_time(enc, t, &v, &time);
    if (v == nullptr) return nullptr;
    Node* judged = BoolEnc_is_var_bit(v) ? BoolEnc_get_scalar_var_from_bit(bool_enc, v) : v;
    return is_model_var(st, judged) ? v : nullptr;
  };
  auto scalar = [&](Node* v) { return BoolEnc_is_var_bit(v) ? BoolEnc_get_scalar_var_from_bit(bool_enc, v) : v; };
  // The variable of a literal and its value term (error term for a boolean literal).
  struct Literal {
    Node* var = nullptr;
    qsol_term value{nullptr};
    bool positive = true;
  };
  auto literal = [&](qsol_term t) {
    Literal l;
    if (qsol_term_is_equal(qenv, t) || qsol_term_is_iff(qenv, t)) {
      const qsol_term a = qsol_term_get_arg(t, 0), b = qsol_term_get_arg(t, 1);
      l.var = var_of(a);
      l.value = b;
      if (l.var == nullptr) {
        l.var = var_of(b);
        l.value = a;
      }
    } else if (qsol_term_is_not(qenv, t)) {
      l.var = var_of(qsol_term_get_arg(t, 0));
      l.positive = false;
    } else {
      l.var = var_of(t);
    }
    return l;
  };
  std::vector<std::vector<qsol_term>> steps;
  for (size_t i = 0; !QSOL_ERROR_TERM(witness[i]);) {
    steps.emplace_back();
    for (; !QSOL_ERROR_TERM(witness[i]); ++i) steps.back().push_back(witness[i]);
    ++i;  // the step's end; a null right after it ends the witness
  }
  std::vector<Node*> vars;
  std::unordered_set<Node*> collected;
  for (const auto& step : steps)
    for (qsol_term t : step) {
      const Literal l = literal(t);
      if (l.var != nullptr && collected.insert(scalar(l.var)).second) vars.push_back(scalar(l.var));
    }
  Trace* trace = new_trace(st, "IC3 smt counterexample", vars);
  TraceStep current = Trace_first_step(trace);
  StepTable table(bool_enc, exprs);
  for (size_t s = 0; s < steps.size(); ++s) {
    for (qsol_term t : steps[s]) {
      const Literal l = literal(t);
      if (l.var == nullptr) continue;
      if (!QSOL_ERROR_TERM(l.value) && !BoolEnc_is_var_bit(l.var)) {
        table.put(l.var, qsol_model_extract_var_assign(enc, l.var, l.value));
        continue;
      }
      bool positive = l.positive;
      if (!QSOL_ERROR_TERM(l.value)) positive = qsol_term_is_true(qenv, l.value) != 0;
      table.set(l.var, positive);
    }
    current = flush_step(trace, st, table, current, s + 1 == steps.size(), true);
  }
  return trace;
}
