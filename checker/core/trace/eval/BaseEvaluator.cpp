// The define evaluator (see BaseEvaluator.h). Identifiers are looked up in
// the step environment (NEXT(x) for next-state values); operators are
// rebuilt over evaluated children and folded by the expression manager;
// case branches are chosen on the evaluated condition. Each subexpression is
// evaluated once per context.
#include "checker/core/trace/eval/BaseEvaluator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/trace/eval/StateDefineProgram.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

PellumEnv* env_of(BaseEvaluator* self) { return SymbTable_get_environment(self->st); }

std::string printed(PellumEnv* env, Node* node) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), node));
  return text != nullptr ? text.get() : "";
}

Node* failure(PellumEnv* env, const char* fmt, const std::string& a, const std::string& b = "") {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, fmt, a.c_str(), b.c_str());
  return ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), buffer, 3, -1);
}

bool is_failure(Node* n) { return n != nullptr && node_get_type(n) == FAILURE; }

void collect_set(Node* n, std::set<Node*>& out) {
  if (n != nullptr && node_get_type(n) == UNION) {
    collect_set(node_get_left(n), out);
    collect_set(node_get_right(n), out);
  } else {
    out.insert(n);
  }
}

Node* eval_recur(BaseEvaluator* self, Node* e, bool in_next);

// A propositional connective over truth values, folded at once (as the
// expression manager folds it); null for anything else.
Node* fold_truth_values(ExprMgr* exprs, int op, Node* left, Node* right) {
  auto truth = [](Node* v, bool* out) {
    if (v == nullptr) return false;
    const int t = node_get_type(v);
    *out = t == TRUEEXP;
    return t == TRUEEXP || t == FALSEEXP;
  };
  bool a = false;
  bool b = false;
  if (!truth(left, &a)) return nullptr;
  if (op == NOT) return right == nullptr ? (a ? ExprMgr_false(exprs) : ExprMgr_true(exprs)) : nullptr;
  if (!truth(right, &b)) return nullptr;
  bool r = false;
  switch (op) {
    case AND: r = a && b; break;
    case OR: r = a || b; break;
    case IFF:
    case XNOR: r = a == b; break;
    case XOR: r = a != b; break;
    case IMPLIES: r = !a || b; break;
    default: return nullptr;
  }
  return r ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
}

// Rebuilds an operator over its evaluated children and folds it.
Node* eval_operator(BaseEvaluator* self, Node* e, bool in_next) {
  PellumEnv* env = env_of(self);
  Node* left = nullptr;
  Node* right = nullptr;
  if (node_get_left(e) != nullptr) {
    left = eval_recur(self, node_get_left(e), in_next);
    if (is_failure(left)) return left;
  }
  if (node_get_right(e) != nullptr) {
    right = eval_recur(self, node_get_right(e), in_next);
    if (is_failure(right)) return right;
  }
  if (Node* folded = fold_truth_values(exprs_of(env), node_get_type(e), left, right)) return folded;
  Node* rebuilt = NodeMgr_find_node(nodes_of(env), node_get_type(e), left, right);
  if (Node* cached = self->cache.find(rebuilt)) return cached;
  if (node_get_type(e) == SETIN) {
    std::set<Node*> lhs;
    std::set<Node*> rhs;
    collect_set(left, lhs);
    collect_set(right, rhs);
    for (Node* x : lhs)
      if (rhs.count(x) == 0) return ExprMgr_false(exprs_of(env));
    return ExprMgr_true(exprs_of(env));
  }
  return self->resolve(rebuilt);
}

Node* eval_case(BaseEvaluator* self, Node* e, bool in_next) {
  Node* item = node_get_left(e);
  Node* condition = eval_recur(self, node_get_left(item), in_next);
  if (is_failure(condition)) return condition;
  if (ExprMgr_is_true(exprs_of(env_of(self)), condition))
    return eval_recur(self, node_get_right(item), in_next);
  return eval_recur(self, node_get_right(e), in_next);
}

// A read of a word array: the value of the innermost write to the same
// index, else the element of the constant array underneath.
Node* eval_array_read(BaseEvaluator* self, Node* e, bool in_next) {
  PellumEnv* env = env_of(self);
  ExprMgr* exprs = exprs_of(env);
  Node* index = eval_recur(self, node_get_right(e), in_next);
  if (is_failure(index)) return index;
  Node* array = eval_recur(self, node_get_left(e), in_next);
  if (is_failure(array)) return array;
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->st), array,
                                                   nullptr);
  if (type != nullptr && SymbType_is_wordarray(type) && node_get_type(index) != NUMBER) {
    WordNumberMgr* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    Node* max = NodeMgr_find_node(
        nodes_of(env), NUMBER_UNSIGNED_WORD,
        node_from_ptr(WordNumberMgr_unsigned_max_value(words, SymbType_get_wordarray_awidth(type))),
        nullptr);
    if (ExprMgr_is_true(exprs, ExprMgr_gt(exprs, index, max)))
      return failure(env, "Out of bound read for a word array: (size, index) = '(%s, %s)'\n",
                     printed(env, max), printed(env, index));
  }
  for (Node* a = array; a != nullptr;) {
    if (node_get_type(a) == WAWRITE) {
      Node* pair = node_get_right(a);  // (index, value)
      if (ExprMgr_is_true(exprs, ExprMgr_equal(exprs, node_get_left(pair), index, self->st)))
        return node_get_right(pair);
      a = node_get_left(a);
    } else if (node_get_type(a) == CONST_ARRAY) {
      return node_get_right(a);
    } else {
      break;
    }
  }
  return failure(env, "Uknown expression: '%s'", printed(env, array));
}

Node* eval_recur(BaseEvaluator* self, Node* e, bool in_next) {
  if (e == nullptr) return nullptr;
  if (is_failure(e)) return e;
  if (node_is_constant(e) || SymbTable_is_symbol_constant(self->st, e)) return e;
  PellumEnv* env = env_of(self);
  Node* key = in_next ? NodeMgr_find_node(nodes_of(env), NEXT, e, nullptr) : e;
  if (Node* cached = self->cache.find(key)) return cached;
  Node* result = nullptr;
  switch (node_get_type(e)) {
    case ARRAY: case ATOM: case DOT: case 231: case 251:
      result = self->lookup != nullptr ? self->lookup(self->lookup_arg, e, in_next)
                                       : static_cast<Node*>(assoc_find(self->env, key));
      if (result == nullptr) result = failure(env, "Uknown symbol: '%s'", printed(env, key));
      break;
    case NEXT:
      result = eval_recur(self, node_get_left(e), true);
      break;
    case CASE: case IFTHENELSE:
      result = eval_case(self, e, in_next);
      break;
    case CONS: case EQDEF: case TWODOTS: case COLON: case IMPLIES: case IFF: case OR: case XOR:
    case XNOR: case AND: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
    case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
    case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION: case EXTEND:
    case NOT: case UMINUS: case FLOOR: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED:
    case CAST_UNSIGNED: case BIT_SELECTION: case WRESIZE: case 254: case WAWRITE:
      result = eval_operator(self, e, in_next);
      break;
    case WAREAD:
      result = eval_array_read(self, e, in_next);
      break;
    case CONST_ARRAY: {
      Node* value = eval_recur(self, node_get_right(e), in_next);
      if (is_failure(value)) return value;
      result = NodeMgr_find_node(nodes_of(env), CONST_ARRAY, node_get_left(e), value);
      break;
    }
    case NFUNCTION: {
      Node* args = nullptr;
      for (Node* a = node_get_right(e); a != nullptr; a = node_get_right(a)) {
        Node* v = eval_recur(self, node_get_left(a), in_next);
        if (is_failure(v)) return v;
        args = NodeMgr_find_node(nodes_of(env), CONS, v, args);
      }
      result = NodeMgr_find_node(nodes_of(env), NFUNCTION, node_get_left(e), args);
      break;
    }
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "%s:%d:%s Unsupported node type (%d)", "core/trace/eval/BaseEvaluator",
                              __LINE__, "base_evaluator_eval_recur", node_get_type(e));
  }
  self->cache.insert(key, result);
  return result;
}

// The values of a step, read in place from the trace: a symbol's value at
// the step (an input's at the successor), NEXT(symbol)'s at the successor (a
// frozen variable's at the step). Installed as the evaluator's context for
// its lifetime.
class StepContext {
 public:
  StepContext(BaseEvaluator* eval, const Trace* trace, TraceStep step)
      : eval_(eval), trace_(trace), step_(step), next_(Trace_step_next(trace, step)) {
    BaseEvaluator_set_context(eval_, Trace_get_symb_table(trace_), nullptr);
    eval_->lookup = [](const void* self, Node* symbol, bool in_next) {
      return static_cast<const StepContext*>(self)->value(symbol, in_next);
    };
    eval_->lookup_arg = this;
  }
  ~StepContext() {
    eval_->lookup = nullptr;
    eval_->lookup_arg = nullptr;
    BaseEvaluator_set_context(eval_, Trace_get_symb_table(trace_), nullptr);
  }
  StepContext(const StepContext&) = delete;
  StepContext& operator=(const StepContext&) = delete;

 private:
  Node* value(Node* symbol, bool in_next) const {
    const auto& places = trace_->lang->places;
    const auto place = places.find(symbol);
    if (place == places.end() || place->second.section >= TRACE_SECTION_STATE_DEFINE) {
      // A plain define is its body's value (the evaluator keeps it).
      SymbTable* st = Trace_get_symb_table(trace_);
      if (!SymbTable_is_define_plain(st, symbol)) return nullptr;
      return eval_recur(eval_, SymbTable_get_define_body(st, symbol), in_next);
    }
    switch (place->second.section) {
      case TRACE_SECTION_FROZEN_VAR: return trace_->frozen_values[place->second.index];
      case TRACE_SECTION_STATE_VAR: {
        const TraceStep at = in_next ? next_ : step_;
        return at != nullptr ? at->state_values[place->second.index] : nullptr;
      }
      case TRACE_SECTION_INPUT_VAR:
        return !in_next && next_ != nullptr ? next_->input_values[place->second.index] : nullptr;
      default: return nullptr;
    }
  }

  BaseEvaluator* eval_;
  const Trace* trace_;
  TraceStep step_;
  TraceStep next_;
};

BaseEvaluator* evaluator_of(Trace* trace) {
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(Trace_get_environment(trace), ENV_TRACE_MGR);
  return mgr != nullptr ? TraceMgr_get_evaluator(mgr) : nullptr;
}

// Runs fn(symbol, target step) over the defines of the two passes.
template <class F> void for_each_define(Trace* trace, TraceStep step, F&& fn) {
  Node* sym = nullptr;
  TraceSectionIter it = Trace_section_iter(trace, TRACE_MASK_STATE_DEFINES);
  while (TraceSectionIter_next(&it, &sym)) fn(sym, step);
  TraceStep next = Trace_step_next(trace, step);
  if (next == nullptr) return;
  it = Trace_section_iter(trace, TRACE_MASK_TRANSITION_DEFINES);
  while (TraceSectionIter_next(&it, &sym)) fn(sym, next);
}

// A plain define is evaluated from its own body, the defines it names in
// turn (each once per step), without expanding it.
Node* evaluate_define(BaseEvaluator* eval, SymbTable* st, Node* define) {
  if (SymbTable_is_define_plain(st, define) && eval->lookup != nullptr)
    return BaseEvaluator_evaluate(eval, SymbTable_get_define_body(st, define));
  return BaseEvaluator_evaluate(eval, SymbTable_get_define_expanded_body(st, define));
}

// Whether eval_recur handles every node of the expression (so evaluating it
// never stops on an unsupported operator). Memoised over the shared nodes.
bool is_evaluable(Node* e, std::unordered_map<Node*, bool>& seen) {
  if (e == nullptr || node_is_constant(e)) return true;
  auto found = seen.find(e);
  if (found != seen.end()) return found->second;
  bool ok = true;
  switch (node_get_type(e)) {
    case FAILURE: case ARRAY: case ATOM: case DOT: case 231: case 251:
      break;
    case NFUNCTION:
      for (Node* a = node_get_right(e); ok && a != nullptr; a = node_get_right(a))
        ok = is_evaluable(node_get_left(a), seen);
      break;
    case CONST_ARRAY:
      ok = is_evaluable(node_get_right(e), seen);
      break;
    case NEXT: case CASE: case IFTHENELSE: case CONS: case EQDEF: case TWODOTS: case COLON:
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case EQUAL: case NOTEQUAL:
    case LT: case GT: case LE: case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS:
    case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE:
    case CONCATENATION: case EXTEND: case NOT: case UMINUS: case FLOOR: case CAST_BOOL:
    case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case BIT_SELECTION: case WRESIZE:
    case 254: case WAWRITE: case WAREAD:
      ok = is_evaluable(node_get_left(e), seen) && is_evaluable(node_get_right(e), seen);
      break;
    default:
      ok = false;
  }
  seen.emplace(e, ok);
  return ok;
}

}  // namespace

// The define values computed at the steps evaluated last, for one language
// shared by non-volatile traces, the least recently used step replaced.
struct StepDefineMemo {
  struct Entry {
    std::vector<Node*> key;  // the values the defines read
    std::uint64_t hash = 0;
    std::uint64_t used = 0;
    // By the order of the defines in the evaluation: whether the value was
    // computed, and the value (null when it could not be).
    std::vector<char> known;
    std::vector<Node*> values;
    void keep(std::size_t i, Node* value) {
      if (i >= known.size()) {
        known.resize(i + 1, 0);
        values.resize(i + 1, nullptr);
      }
      known[i] = 1;
      values[i] = value;
    }
  };
  static constexpr std::size_t kSteps = 8;

  // The entry of the step's values, made empty when there is none; null
  // for a trace whose language is not shared.
  Entry* entry_for(const Trace* trace, TraceStep step) {
    const std::shared_ptr<const TraceLanguage>& lang = trace->lang;
    if (lang == nullptr || lang->is_volatile) return nullptr;
    if (language.lock() != lang) {
      language = lang;
      entries.clear();
    }
    fill_key(trace, step);
    std::uint64_t hash = 0;
    for (Node* v : key) hash = (hash ^ reinterpret_cast<std::uintptr_t>(v)) * 0x100000001B3ULL;
    ++clock;
    for (Entry& e : entries) {
      if (e.hash == hash && e.key == key) {
        e.used = clock;
        return &e;
      }
    }
    Entry* slot = nullptr;
    if (entries.size() < kSteps) {
      slot = &entries.emplace_back();
    } else {
      slot = &*std::min_element(entries.begin(), entries.end(),
                                [](const Entry& a, const Entry& b) { return a.used < b.used; });
    }
    slot->key = key;
    slot->hash = hash;
    slot->used = clock;
    slot->known.clear();
    slot->values.clear();
    return slot;
  }

 private:
  // The frozen values and the step's state values; when the language has
  // defines of transitions, then the successor's state and input values (a
  // null mark alone without a successor).
  void fill_key(const Trace* trace, TraceStep step) {
    const TraceLanguage& lang = *trace->lang;
    auto append = [&](Node* const* values, int section) {
      key.insert(key.end(), values, values + lang.section_count[section]);
    };
    key.clear();
    append(trace->frozen_values, TRACE_SECTION_FROZEN_VAR);
    append(step->state_values, TRACE_SECTION_STATE_VAR);
    bool transitions = false;
    for (int s = TRACE_SECTION_INPUT_DEFINE; s < TRACE_SECTION_END; ++s)
      if (((TRACE_MASK_TRANSITION_DEFINES >> s) & 1U) != 0 && lang.section_count[s] > 0) transitions = true;
    if (!transitions) return;
    TraceStep next = step->next;
    key.push_back(next != nullptr ? lang.eos : nullptr);
    if (next == nullptr) return;
    append(next->state_values, TRACE_SECTION_STATE_VAR);
    append(next->input_values, TRACE_SECTION_INPUT_VAR);
  }

  std::weak_ptr<const TraceLanguage> language;
  std::vector<Entry> entries;
  std::vector<Node*> key;
  std::uint64_t clock = 0;
};

namespace {

// Stores a define's value computed from its own body. A truth value is
// well typed for the define that yields it: it is written without the type
// check of Trace_step_put_value.
void store_define_value(Trace* trace, TraceStep target, Node* define, Node* value) {
  const int kind = node_get_type(value);
  if (kind != TRUEEXP && kind != FALSEEXP) {
    Trace_step_put_value(trace, target, define, value);
    return;
  }
  const auto& places = trace->lang->places;
  const auto place = places.find(define);
  if (place == places.end()) return;
  Node** values = trace_step_section_values(trace, target, place->second.section, true);
  if (values != nullptr) values[place->second.index] = value;
}

}  // namespace

void BaseEvaluator::finalize(void*) { delete this; }

BaseEvaluator::BaseEvaluator() = default;
BaseEvaluator::~BaseEvaluator() = default;

std::size_t EvalCache::slot_of(Node* key) const {
  // Multiplicative hashing of the pointer: its high bits index the table.
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(bits >> 32) & (slots_.size() - 1);
}

Node* EvalCache::find(Node* key) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot_of(key); slots_[i].generation == generation_; i = (i + 1) & mask)
    if (slots_[i].key == key) return slots_[i].value;
  return nullptr;
}

void EvalCache::insert(Node* key, Node* value) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot_of(key);
  for (; slots_[i].generation == generation_; i = (i + 1) & mask) {
    if (slots_[i].key == key) {
      slots_[i].value = value;
      return;
    }
  }
  slots_[i] = Slot{key, value, generation_};
  ++used_;
}

void EvalCache::clear() {
  used_ = 0;
  if (++generation_ != 0) return;
  // The generations wrapped around: no slot may look current.
  for (Slot& slot : slots_) slot.generation = 0;
  generation_ = 1;
}

void EvalCache::grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
  old.swap(slots_);
  const unsigned live = generation_;
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.generation != live) continue;
    std::size_t i = slot_of(slot.key);
    while (slots_[i].generation == live) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

Node* BaseEvaluator::resolve(Node* node) {
  PellumEnv* env = SymbTable_get_environment(st);
  return ExprMgr_apply_op(exprs_of(env), st, node_get_type(node), node_get_left(node),
                          node_get_right(node));
}

BaseEvaluator* BaseEvaluator_create() { return new BaseEvaluator(); }

void BaseEvaluator_destroy(BaseEvaluator* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

void BaseEvaluator_set_context(BaseEvaluator* self, SymbTable* st, hash_ptr env) {
  self->cache.clear();
  self->st = st;
  self->env = env;
}

Node* BaseEvaluator_evaluate(BaseEvaluator* self, Node* expr) {
  return eval_recur(self, expr, false);
}

void Trace_step_evaluate_defines(Trace* trace, TraceStep step) { Trace_step_evaluate_defines_if(trace, step, nullptr); }

namespace {

// The state defines of a shared language by its compiled program, where
// the evaluator is the plain one (a derived one may fold operators its own
// way): true when nothing is left for the evaluator (no transition
// defines).
bool evaluate_state_defines_compiled(BaseEvaluator* eval, Trace* trace, TraceStep step,
                                     const std::function<bool(Node*)>& wanted) {
  const std::shared_ptr<const TraceLanguage>& lang = trace->lang;
  if (lang == nullptr || lang->is_volatile || typeid(*eval) != typeid(BaseEvaluator)) return false;
  if (lang->section_count[TRACE_SECTION_STATE_DEFINE] == 0) return false;
  if (eval->state_program == nullptr || !eval->state_program->compiled_for(lang))
    eval->state_program = std::make_unique<StateDefineProgram>(trace);
  if (!eval->state_program->usable() || !eval->state_program->run(trace, step, wanted)) return false;
  for (int s = TRACE_SECTION_INPUT_DEFINE; s < TRACE_SECTION_END; ++s)
    if (((TRACE_MASK_TRANSITION_DEFINES >> s) & 1U) != 0 && lang->section_count[s] > 0) return false;
  return true;
}

}  // namespace

void Trace_step_evaluate_defines_if(Trace* trace, TraceStep step, const std::function<bool(Node*)>& wanted) {
  BaseEvaluator* eval = evaluator_of(trace);
  if (eval == nullptr) return;
  if (evaluate_state_defines_compiled(eval, trace, step, wanted)) return;
  SymbTable* st = Trace_get_symb_table(trace);
  if (eval->step_memo == nullptr) eval->step_memo = std::make_unique<StepDefineMemo>();
  StepDefineMemo::Entry* kept = eval->step_memo->entry_for(trace, step);
  std::optional<StepContext> context;  // made at the first evaluation
  std::size_t n = 0;
  for_each_define(trace, step, [&](Node* define, TraceStep target) {
    const std::size_t i = n++;
    if (wanted != nullptr && !wanted(define)) return;
    if (Trace_step_get_value(trace, target, define) != nullptr) return;
    if (kept != nullptr && i < kept->known.size() && kept->known[i]) {
      if (kept->values[i] != nullptr) store_define_value(trace, target, define, kept->values[i]);
      return;
    }
    if (!context.has_value()) context.emplace(eval, trace, step);
    Node* value = evaluate_define(eval, st, define);
    if (value != nullptr && is_failure(value)) value = nullptr;
    if (kept != nullptr) kept->keep(i, value);
    if (value != nullptr) store_define_value(trace, target, define, value);
  });
}

Node* Trace_step_evaluate(Trace* trace, TraceStep step, Node* expr) {
  BaseEvaluator* eval = evaluator_of(trace);
  if (eval == nullptr || step == nullptr) return nullptr;
  std::unordered_map<Node*, bool> evaluable;
  if (!is_evaluable(expr, evaluable)) return nullptr;
  const StepContext context(eval, trace, step);
  Node* value = BaseEvaluator_evaluate(eval, expr);
  return is_failure(value) ? nullptr : value;
}

void Trace_evaluate_defines(Trace* trace) {
  for (TraceStep s = Trace_first_step(trace); s != nullptr; s = Trace_step_next(trace, s))
    Trace_step_evaluate_defines(trace, s);
}

bool Trace_step_check_defines(Trace* trace, TraceStep step, NodeSeq* failures) {
  BaseEvaluator* eval = evaluator_of(trace);
  if (eval == nullptr) return true;
  PellumEnv* penv = Trace_get_environment(trace);
  SymbTable* st = Trace_get_symb_table(trace);
  const StepContext context(eval, trace, step);
  bool ok = true;
  for_each_define(trace, step, [&](Node* define, TraceStep target) {
    Node* stored = Trace_step_get_value(trace, target, define);
    if (stored == nullptr) return;
    Node* computed = evaluate_define(eval, st, define);
    if (computed == nullptr || is_failure(computed) || computed == stored) return;
    const char* category = trace_symb_category_to_string(trace_symbol_get_category(trace, define));
    const std::string msg = "Value mismatch for symbol " + printed(penv, define) + " (" + category +
                            ") calculated: " + printed(penv, computed) +
                            ", expected: " + printed(penv, stored);
    NodeSeq_append(failures, ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(penv, ENV_ERROR_MANAGER),
                                                   msg.c_str(), 3, -1));
    ok = false;
  });
  return ok;
}

void Trace_step_compute_stored_defines(const Trace* trace, TraceStep step, unsigned mask,
                                       const std::function<void(Node*, Node*, Node*)>& fn) {
  mask &= TRACE_MASK_STATE_DEFINES | TRACE_MASK_TRANSITION_DEFINES;
  if (mask == 0) return;
  BaseEvaluator* eval = evaluator_of(const_cast<Trace*>(trace));
  SymbTable* st = Trace_get_symb_table(trace);
  std::unordered_map<Node*, bool> evaluable;
  // One pass per context: the step's own values for state defines, the
  // transition into the step for the others.
  auto pass = [&](unsigned part, TraceStep context) {
    if ((mask & part) == 0) return;
    std::optional<StepContext> values;
    if (eval != nullptr && context != nullptr) values.emplace(eval, trace, context);
    TraceStepIter it = Trace_step_iter(trace, step, mask & part);
    for (Node *define = nullptr, *stored = nullptr; TraceStepIter_next(&it, &define, &stored);) {
      Node* computed = nullptr;
      if (values.has_value()) {
        Node* body = SymbTable_get_define_expanded_body(st, define);
        if (is_evaluable(body, evaluable)) computed = BaseEvaluator_evaluate(eval, body);
        if (is_failure(computed)) computed = nullptr;
      }
      fn(define, stored, computed);
    }
  };
  pass(TRACE_MASK_STATE_DEFINES, step);
  pass(TRACE_MASK_TRANSITION_DEFINES, Trace_step_prev(trace, step));
}
