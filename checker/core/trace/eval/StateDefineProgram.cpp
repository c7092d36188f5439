// The compiled state defines (see StateDefineProgram.h). Compiling mirrors
// the define evaluator node by node: a symbol with a place among the frozen
// or state variables reads its value, any other symbol is a plain define
// compiled from its body (memoised, as the evaluator memoises it per step)
// or has no value; a failure leaf has none. An operator whose operand has
// no value has none either (the evaluator stops at a failed operand), and a
// case takes the value of the branch its condition chooses. Defines are
// compiled on demand, each after what it reads, so the program stays a
// straight line: every slot reads only slots before it.
#include "checker/core/trace/eval/StateDefineProgram.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/utils/NextDifference.h"
#include "checker/core/wff/ExprMgr.h"

StateDefineProgram::StateDefineProgram(const Trace* trace)
    : language_(trace->lang), st_(trace->lang->st), usable_(true), lang_(trace->lang.get()) {
  const int n = lang_->section_count[TRACE_SECTION_STATE_DEFINE];
  outputs_.assign(static_cast<std::size_t>(n), kNotCompiled);
  defines_.assign(lang_->section_symbols[TRACE_SECTION_STATE_DEFINE].get(),
                  lang_->section_symbols[TRACE_SECTION_STATE_DEFINE].get() + n);
}

bool StateDefineProgram::compile_define(std::size_t d) {
  Node* define = defines_[d];
  Node* body = SymbTable_is_define_plain(st_, define) ? SymbTable_get_define_body(st_, define)
                                                      : SymbTable_get_define_expanded_body(st_, define);
  const int slot = compile(body);
  if (slot < 0 || (types_[static_cast<std::size_t>(slot)] & kBool) == 0) return false;
  outputs_[d] = slot;
  ++compiled_;
  return true;
}

int StateDefineProgram::add(Instr instr, int type) {
  code_.push_back(instr);
  types_.push_back(type);
  return static_cast<int>(code_.size()) - 1;
}

int StateDefineProgram::compile_symbol(Node* e) {
  if (SymbTable_is_symbol_constant(st_, e)) return -1;
  const auto place = lang_->places.find(e);
  if (place != lang_->places.end() && place->second.section < TRACE_SECTION_STATE_DEFINE) {
    if (!place->second.boolean_var) return -1;
    if (place->second.section == TRACE_SECTION_FROZEN_VAR) return add({Op::kFrozen, place->second.index}, kBool);
    if (place->second.section == TRACE_SECTION_STATE_VAR) return add({Op::kState, place->second.index}, kBool);
    return -1;
  }
  if (!SymbTable_is_define_plain(st_, e)) return add({Op::kUnknown}, kAny);
  return compile(SymbTable_get_define_body(st_, e));
}

int StateDefineProgram::compile(Node* e) {
  if (e == nullptr) return -1;
  if (const auto found = memo_.find(e); found != memo_.end()) return found->second;
  auto type = [this](int slot) { return types_[static_cast<std::size_t>(slot)]; };
  auto both = [&](int a, int b, int t) { return a >= 0 && b >= 0 && (type(a) & t) != 0 && (type(b) & t) != 0; };
  int slot = -1;
  const int kind = node_get_type(e);
  switch (kind) {
    case FAILURE: slot = add({Op::kUnknown}, kAny); break;
    case TRUEEXP: slot = add({Op::kConst, 0, 0, 0, 1}, kBool); break;
    case FALSEEXP: slot = add({Op::kConst, 0, 0, 0, 0}, kBool); break;
    case NUMBER: slot = add({Op::kConst, 0, 0, 0, node_get_int(e)}, kInt); break;
    case ATOM:
    case DOT:
    case ARRAY: slot = compile_symbol(e); break;
    case NOT: {
      const int a = compile(car(e));
      if (a >= 0 && (type(a) & kBool) != 0) slot = add({Op::kNot, a}, kBool);
      break;
    }
    case AND:
    case OR:
    case IFF:
    case XNOR:
    case XOR:
    case IMPLIES: {
      const int a = compile(car(e));
      const int b = compile(cdr(e));
      if (!both(a, b, kBool)) break;
      const Op op = kind == AND       ? Op::kAnd
                    : kind == OR      ? Op::kOr
                    : kind == XOR     ? Op::kXor
                    : kind == IMPLIES ? Op::kImplies
                                      : Op::kIff;
      slot = add({op, a, b}, kBool);
      break;
    }
    case EQUAL:
    case NOTEQUAL: {
      const int a = compile(car(e));
      const int b = compile(cdr(e));
      // Both truth values or both integers (with an operand of no value,
      // either way).
      if (!both(a, b, kBool) && !both(a, b, kInt)) break;
      slot = add({kind == EQUAL ? Op::kEqual : Op::kNotEqual, a, b}, kBool);
      break;
    }
    case LT:
    case LE:
    case GT:
    case GE: {
      const int a = compile(car(e));
      const int b = compile(cdr(e));
      if (!both(a, b, kInt)) break;
      const Op op = kind == LT ? Op::kLt : kind == LE ? Op::kLe : kind == GT ? Op::kGt : Op::kGe;
      slot = add({op, a, b}, kBool);
      break;
    }
    case PLUS:
    case MINUS: {
      if (cdr(e) == nullptr) break;  // a unary minus
      const int a = compile(car(e));
      const int b = compile(cdr(e));
      if (!both(a, b, kInt)) break;
      slot = add({kind == PLUS ? Op::kPlus : Op::kMinus, a, b}, kInt);
      break;
    }
    case CASE:
    case IFTHENELSE: {
      Node* item = car(e);
      if (item == nullptr || node_get_type(item) != COLON) break;
      const int c = compile(car(item));
      const int a = compile(cdr(item));
      const int b = compile(cdr(e));
      if (c < 0 || a < 0 || b < 0 || (type(c) & kBool) == 0) break;
      const int t = type(a) & type(b);
      if (t == 0) break;                    // a truth value on one side, an integer on the other
      slot = add({Op::kCase, c, a, b}, t);  // condition, then, else
      break;
    }
    default: break;
  }
  memo_[e] = slot;
  return slot;
}

bool StateDefineProgram::compute(std::size_t i, Trace* trace, TraceStep step) {
  long long* v = values_.data();
  char* k = known_.data();
  const Instr& x = code_[i];
  ++computed_;
  const auto a = static_cast<std::size_t>(x.a), b = static_cast<std::size_t>(x.b), c = static_cast<std::size_t>(x.c);
  switch (x.op) {
    case Op::kUnknown: k[i] = 0; return true;
    case Op::kConst:
      v[i] = x.constant;
      k[i] = 1;
      return true;
    case Op::kFrozen:
    case Op::kState: {
      Node* value = x.op == Op::kFrozen ? trace->frozen_values[x.a] : step->state_values[x.a];
      loaded_[i] = value;
      k[i] = value != nullptr ? 1 : 0;
      if (value == nullptr) return true;
      const int t = node_get_type(value);
      if (t != TRUEEXP && t != FALSEEXP) return false;
      v[i] = t == TRUEEXP ? 1 : 0;
      return true;
    }
    case Op::kNot:
      k[i] = k[a];
      v[i] = v[a] == 0 ? 1 : 0;
      return true;
    case Op::kCase: {  // a: the condition, b and c: the branches
      k[i] = k[a];
      if (k[a] == 0) return true;
      const std::size_t from = v[a] != 0 ? b : c;
      k[i] = k[from];
      v[i] = v[from];
      return true;
    }
    default: break;
  }
  k[i] = static_cast<char>(k[a] & k[b]);
  const long long p = v[a], q = v[b];
  long long r = 0;
  switch (x.op) {
    case Op::kAnd: r = p != 0 && q != 0; break;
    case Op::kOr: r = p != 0 || q != 0; break;
    case Op::kIff: r = (p != 0) == (q != 0); break;
    case Op::kXor: r = (p != 0) != (q != 0); break;
    case Op::kImplies: r = p == 0 || q != 0; break;
    case Op::kPlus: r = p + q; break;
    case Op::kMinus: r = p - q; break;
    case Op::kEqual: r = p == q; break;
    case Op::kNotEqual: r = p != q; break;
    case Op::kLt: r = p < q; break;
    case Op::kLe: r = p <= q; break;
    case Op::kGt: r = p > q; break;
    case Op::kGe: r = p >= q; break;
    default: break;
  }
  v[i] = r;
  return true;
}

void StateDefineProgram::index_users() {
  const std::size_t n = code_.size();
  std::vector<int> count(n + 1, 0);
  auto operands = [this](std::size_t i, auto&& each) {
    const Instr& x = code_[i];
    switch (x.op) {
      case Op::kUnknown:
      case Op::kConst:
      case Op::kFrozen:
      case Op::kState: return;
      case Op::kNot: each(x.a); return;
      case Op::kCase:
        each(x.a);
        each(x.b);
        each(x.c);
        return;
      default:
        each(x.a);
        each(x.b);
        return;
    }
  };
  // The loads of each variable of a section, by its index there.
  auto index_loads = [&](Op op, int section, std::vector<int>* start, std::vector<std::size_t>* loads) {
    const auto vars = static_cast<std::size_t>(lang_->section_count[section]);
    start->assign(vars + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (code_[i].op == op) ++(*start)[static_cast<std::size_t>(code_[i].a) + 1];
    }
    for (std::size_t j = 0; j < vars; ++j) (*start)[j + 1] += (*start)[j];
    loads->assign(static_cast<std::size_t>((*start)[vars]), 0);
    std::vector<int> next(start->begin(), start->end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (code_[i].op == op) (*loads)[static_cast<std::size_t>(next[static_cast<std::size_t>(code_[i].a)]++)] = i;
    }
  };
  index_loads(Op::kFrozen, TRACE_SECTION_FROZEN_VAR, &frozen_load_start_, &frozen_loads_);
  index_loads(Op::kState, TRACE_SECTION_STATE_VAR, &state_load_start_, &state_loads_);
  for (std::size_t i = 0; i < n; ++i) operands(i, [&](int o) { ++count[static_cast<std::size_t>(o) + 1]; });
  user_start_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) user_start_[i + 1] = user_start_[i] + count[i + 1];
  users_.assign(static_cast<std::size_t>(user_start_[n]), 0);
  std::vector<int> at(user_start_.begin(), user_start_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    operands(i,
             [&](int o) { users_[static_cast<std::size_t>(at[static_cast<std::size_t>(o)]++)] = static_cast<int>(i); });
  }
}

void StateDefineProgram::switch_to(int c) {
  if (c == current_) return;
  current_ = c;
  Results& p = parked_;
  values_.swap(p.values);
  known_.swap(p.known);
  std::swap(held_, p.held);
  loaded_.swap(p.loaded);
  last_frozen_.swap(p.last_frozen);
  last_state_.swap(p.last_state);
  stored_.swap(p.stored);
  std::swap(stored_count_, p.stored_count);
  std::swap(stored_for_, p.stored_for);
  std::swap(stored_truth_[0], p.stored_truth[0]);
  std::swap(stored_truth_[1], p.stored_truth[1]);
}

bool StateDefineProgram::run(Trace* trace, TraceStep step, const std::function<bool(Node*)>& wanted) {
  if (!usable_) return false;
  switch_to(step->prev == nullptr ? 0 : 1);
  Node** slots = trace_step_section_values(trace, step, TRACE_SECTION_STATE_DEFINE, false);
  // Once every define is compiled there is nothing to compile.
  for (std::size_t d = 0; static_cast<std::size_t>(compiled_) < outputs_.size() && d < outputs_.size(); ++d) {
    if (outputs_[d] != kNotCompiled || (slots != nullptr && slots[d] != nullptr)) continue;
    if (wanted != nullptr && !wanted(defines_[d])) continue;
    if (!compile_define(d)) {
      usable_ = false;
      return false;
    }
  }
  // The results of the run before (on a first step, or on a later one) are
  // kept where the values read are what they were then: a step that
  // differs from that one in a few variables (the first step of the next
  // trace, the next step of a trace) recomputes only what reads the
  // changed ones, in the program's order
  // (an instruction comes after its operands). A run after the program
  // grew, or after one that did not end well, computes everything.
  const std::size_t n = code_.size();
  values_.resize(n);
  known_.resize(n);
  loaded_.resize(n, nullptr);
  const auto states = static_cast<std::size_t>(lang_->section_count[TRACE_SECTION_STATE_VAR]);
  const auto frozen = static_cast<std::size_t>(lang_->section_count[TRACE_SECTION_FROZEN_VAR]);
  const bool kept = held_ == n && last_state_.size() == states && last_frozen_.size() == frozen;
  // A trace without frozen values has none read.
  const std::vector<Node*> no_frozen(trace->frozen_values == nullptr ? frozen : 0, nullptr);
  Node* const* frozen_now = trace->frozen_values != nullptr ? trace->frozen_values : no_frozen.data();
  held_ = 0;  // until the run ends well
  changed_.clear();
  if (!kept) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!compute(i, trace, step)) return false;
    }
    index_users();
    // A step without state values has no state variable read.
    if (step->state_values != nullptr)
      last_state_.assign(step->state_values, step->state_values + states);
    else
      last_state_.assign(states, nullptr);
    last_frozen_.assign(frozen_now, frozen_now + frozen);
  } else {
    queued_.resize((n + 63) / 64, 0);
    std::size_t lowest = n;  // no bit of queued_ lies below it
    // The instruction's result is computed again; its users are queued
    // when it changed (turned known or unknown, or changed while known).
    auto redo = [&](std::size_t i) {
      const char was_known = known_[i];
      const long long was = values_[i];
      if (!compute(i, trace, step)) return false;
      if (known_[i] == was_known && (known_[i] == 0 || values_[i] == was)) return true;
      changed_.push_back(i);
      for (int u = user_start_[i]; u < user_start_[i + 1]; ++u) {
        const auto user = static_cast<std::size_t>(users_[static_cast<std::size_t>(u)]);
        queued_[user / 64] |= std::uint64_t{1} << (user % 64);
        lowest = std::min(lowest, user);
      }
      return true;
    };
    auto give_up = [&] {
      std::fill(queued_.begin(), queued_.end(), std::uint64_t{0});
      return false;
    };
    auto reload = [&](Node* const* now, std::vector<Node*>* last, std::size_t count, const std::vector<int>& start,
                      const std::vector<std::size_t>& loads) {
      Node** was = last->data();
      for (std::size_t j = next_difference(now, was, 0, count); j < count;
           j = next_difference(now, was, j + 1, count)) {
        was[j] = now[j];
        for (int l = start[j]; l < start[j + 1]; ++l) {
          if (!redo(loads[static_cast<std::size_t>(l)])) return false;
        }
      }
      return true;
    };
    if (!reload(frozen_now, &last_frozen_, frozen, frozen_load_start_, frozen_loads_)) return give_up();
    const std::vector<Node*> none(step->state_values == nullptr ? states : 0, nullptr);
    Node* const* now = step->state_values != nullptr ? step->state_values : none.data();
    if (!reload(now, &last_state_, states, state_load_start_, state_loads_)) return give_up();
    // In the program's order: a user comes after what it reads, so the
    // bits set while a word is walked lie ahead.
    for (std::size_t w = lowest / 64; w < queued_.size(); ++w) {
      while (queued_[w] != 0) {
        const auto bit = static_cast<std::size_t>(std::countr_zero(queued_[w]));
        queued_[w] &= queued_[w] - 1;
        redo(64 * w + bit);  // no load: it always ends well
      }
    }
  }
  held_ = n;
  ExprMgr* exprs = exprs_of(Trace_get_environment(trace));
  Node* const truth[2] = {ExprMgr_false(exprs), ExprMgr_true(exprs)};
  store_results(!kept, truth);
  // Every define wanted on a step without define values: the results in
  // one copy (an array made only for some value, as below).
  if (wanted == nullptr && slots == nullptr) {
    if (stored_count_ == 0) return true;
    slots = trace_step_section_values(trace, step, TRACE_SECTION_STATE_DEFINE, true);
    if (slots != nullptr) std::copy(stored_.begin(), stored_.end(), slots);
    return true;
  }
  const long long* v = values_.data();
  const char* k = known_.data();
  for (std::size_t d = 0; d < outputs_.size(); ++d) {
    if (outputs_[d] == kNotCompiled) continue;
    const auto slot = static_cast<std::size_t>(outputs_[d]);
    if (k[slot] == 0 || (slots != nullptr && slots[d] != nullptr)) continue;
    if (wanted != nullptr && !wanted(defines_[d])) continue;
    if (slots == nullptr) slots = trace_step_section_values(trace, step, TRACE_SECTION_STATE_DEFINE, true);
    if (slots == nullptr) return true;
    slots[d] = truth[v[slot] != 0 ? 1 : 0];
  }
  return true;
}

void StateDefineProgram::store_results(bool fresh, Node* const truth[2]) {
  const std::size_t places = outputs_.size();
  auto value_at = [&](std::size_t d) -> Node* {
    if (outputs_[d] == kNotCompiled) return nullptr;
    const auto slot = static_cast<std::size_t>(outputs_[d]);
    return known_[slot] == 0 ? nullptr : truth[values_[slot] != 0 ? 1 : 0];
  };
  // The index of the places is shared by both sets of results: made again
  // by whichever set comes first after the program grew.
  if (fresh || stored_for_ != compiled_ || truth[0] != stored_truth_[0] || truth[1] != stored_truth_[1] ||
      define_start_.size() != code_.size() + 1) {
    stored_for_ = compiled_;
    stored_truth_[0] = truth[0];
    stored_truth_[1] = truth[1];
    const std::size_t n = code_.size();
    define_start_.assign(n + 1, 0);
    for (std::size_t d = 0; d < places; ++d)
      if (outputs_[d] != kNotCompiled) ++define_start_[static_cast<std::size_t>(outputs_[d]) + 1];
    for (std::size_t i = 0; i < n; ++i) define_start_[i + 1] += define_start_[i];
    define_at_.assign(static_cast<std::size_t>(define_start_[n]), 0);
    std::vector<int> at(define_start_.begin(), define_start_.end() - 1);
    stored_.assign(places, nullptr);
    stored_count_ = 0;
    for (std::size_t d = 0; d < places; ++d) {
      if (outputs_[d] == kNotCompiled) continue;
      define_at_[static_cast<std::size_t>(at[static_cast<std::size_t>(outputs_[d])]++)] = static_cast<int>(d);
      stored_[d] = value_at(d);
      if (stored_[d] != nullptr) ++stored_count_;
    }
    return;
  }
  for (const std::size_t i : changed_) {
    for (int j = define_start_[i]; j < define_start_[i + 1]; ++j) {
      const auto d = static_cast<std::size_t>(define_at_[static_cast<std::size_t>(j)]);
      Node* now = value_at(d);
      if ((stored_[d] == nullptr) != (now == nullptr)) {
        if (now == nullptr) {
          --stored_count_;
        } else {
          ++stored_count_;
        }
      }
      stored_[d] = now;
    }
  }
}
