// Dependency sets of expressions. The master hands each node to the first
// walker covering it (core SMV nodes, then PSL nodes); each walker recurses
// through DependencyBase_get_dependencies, which consults the per-symbol-table
// memo "fdh" keyed by (expression, context, filter, flag, time). A define is
// expanded once: its key holds an in-progress marker while its body is
// walked, so meeting it again means a circular definition.
#include "checker/core/compile/FormulaDependency.h"

#include <cassert>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr const char* MEMO_NAME = "fdh";
void* const MARK_EMPTY = reinterpret_cast<void*>(static_cast<intptr_t>(-11));
void* const MARK_IN_PROGRESS = reinterpret_cast<void*>(static_cast<intptr_t>(-10));

struct DepKey {
  Node* expr;
  Node* context;
  int filter;
  bool flag;
  int time;
};

uint32_t low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

int key_hash(const void* k, int bins) {
  const auto* key = static_cast<const DepKey*>(k);
  const uint32_t h = low32(key->expr) + 2u * low32(key->context) +
                     4u * static_cast<uint32_t>(key->filter) +
                     8u * static_cast<uint32_t>(key->flag) + 16u * static_cast<uint32_t>(key->time) +
                     31u;
  return static_cast<int>(h % static_cast<uint32_t>(bins));
}

int key_compare(const void* a, const void* b) {
  const auto* x = static_cast<const DepKey*>(a);
  const auto* y = static_cast<const DepKey*>(b);
  const bool same = x->expr == y->expr && x->context == y->context && x->filter == y->filter &&
                    x->flag == y->flag && x->time == y->time;
  return same ? 0 : 1;
}

// A memo entry: the table's key is the address of the entry's own key, and
// its value the entry (one record per memoised expression).
struct Slot {
  DepKey key;
  void* value;
};
void release_value(void* value);
assoc_retval free_entry(void* /*key*/, void* value, void*) {
  auto* slot = static_cast<Slot*>(value);
  if (slot != nullptr) release_value(slot->value);
  delete slot;
  return ASSOC_DELETE;
}

hash_ptr memo_of(SymbTable* st) {
  return SymbTable_get_handled_hash(st, MEMO_NAME, key_compare, key_hash, free_entry, nullptr,
                                    SymbTable_clear_handled_hash, nullptr);
}

// Each entry holds a slot, so a define's in-progress marker is replaced by
// its result without touching the stored key.
void release_value(void* value) {
  if (value != nullptr && value != MARK_EMPTY && value != MARK_IN_PROGRESS)
    Set_release(static_cast<Set_t>(value));
}

void* memo_find(hash_ptr memo, const DepKey& key) {
  auto* slot = static_cast<Slot*>(assoc_find(memo, &key));
  return slot == nullptr ? nullptr : slot->value;
}

void memo_store(hash_ptr memo, const DepKey& key, void* value) {
  auto* slot = static_cast<Slot*>(assoc_find(memo, &key));
  if (slot != nullptr) {
    release_value(slot->value);
    slot->value = value;
    return;
  }
  auto* stored = new Slot{key, value};
  assoc_insert(memo, &stored->key, stored);
}

// Drops the entry under key (used when a walk is abandoned by an error).
void memo_forget(hash_ptr memo, const DepKey& key) {
  auto* slot = static_cast<Slot*>(assoc_find(memo, &key));
  if (slot == nullptr) return;
  assoc_remove(memo, &key);
  release_value(slot->value);
  delete slot;
}

// The memo's value for a result: the result frozen and shared with the
// memo (a caller that changes it works on a private copy), instead of a
// copy of its own for every memoised node.
void* as_memo_value(Set_t& result) {
  if (Set_is_empty(result)) return MARK_EMPTY;
  result = Set_freeze(result);
  return static_cast<void*>(Set_copy(result));
}

[[noreturn]] void undefined_connective(PellumEnv* env, const char* who, int type) {
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "\n%s: Reached undefined connective (%d)\n", who, type);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

[[noreturn]] void recursively_defined(PellumEnv* env, Node* name) {
  ErrorMgr_error_recursively_defined(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), name);
}

Set_t walker_lookup_or_compute(DependencyBase* walker, SymbTable* st, Node* expr, Node* context,
                               int filter, bool flag, int time, hash_ptr memo) {
  const DepKey key{expr, context, filter, flag, time};
  void* hit = memo_find(memo, key);
  if (hit == MARK_IN_PROGRESS) recursively_defined(walker->environment(), expr);
  if (hit == MARK_EMPTY) return Set_make_empty();
  if (hit != nullptr) return Set_copy(static_cast<Set_t>(hit));
  return walker->get_dependencies(st, expr, context, filter, flag, time, memo);
}

Set_t master_dispatch(MasterNodeWalker* master, SymbTable* st, Node* expr, Node* context,
                      int filter, bool flag, int time, hash_ptr memo) {
  auto* walker = dynamic_cast<DependencyBase*>(master->find_walker_for(expr));
  if (walker == nullptr) return Set_make_empty();
  return walker_lookup_or_compute(walker, st, expr, context, filter, flag, time, memo);
}

// Shared state of one rule application.
struct Walk {
  DependencyBase* walker;
  SymbTable* st;
  int filter;
  bool flag;
  int time;
  hash_ptr memo;

  Set_t deps(Node* e, Node* ctx) const {
    return DependencyBase_get_dependencies(walker, st, e, ctx, filter, flag, time, memo);
  }
  Set_t deps_with(Node* e, Node* ctx, int f, int t) const {
    return DependencyBase_get_dependencies(walker, st, e, ctx, f, flag, t, memo);
  }
  Set_t dispatch(Node* e, Node* ctx) const {
    return master_dispatch(walker->master(), st, e, ctx, filter, flag, time, memo);
  }
};

Set_t unite(Set_t a, Set_t b) {
  Set_t r = Set_union(a, b);
  Set_release(b);
  return r;
}

bool is_empty_leaf(int t) {
  return t == FAILURE || t == TWODOTS || t == FALSEEXP || t == TRUEEXP || t == NUMBER ||
         (t >= 215 && t <= 219) || t == UWCONST || t == SWCONST;
}
bool is_left_right(int t) {
  return (t >= 132 && t <= 133) || (t >= 136 && t <= 137) || t == 144 || t == 147 || t == 153 ||
         (t >= 163 && t <= 168) || (t >= 176 && t <= 179) || (t >= 191 && t <= 203) ||
         (t >= 220 && t <= 223) || t == 225 || t == 230;
}
bool is_right_left(int t) { return t == 232 || t == 242 || t == 254; }
bool is_left_only(int t) {
  return t == 134 || t == 135 || (t >= 169 && t <= 175) || (t >= 180 && t <= 190) || t == 204 ||
         t == 206 || (t >= 226 && t <= 229) || t == 236 || t == 246 || t == 208 || t == 210 ||
         t == 211 || t == 237 || t == 238;
}

Set_t symbol_rule(const Walk& w, Node* name);

Set_t variable_rule(const Walk& w, Node* name) {
  SymbTable* st = w.st;
  const bool input = SymbTable_is_symbol_input_var(st, name);
  const bool param = SymbTable_is_symbol_parameter(st, name);
  const bool kept = (input && (w.filter & VFT_INPUT) != 0) ||
                    ((w.filter & VFT_CURRENT) != 0 && SymbTable_is_symbol_state_var(st, name)) ||
                    ((w.filter & VFT_FROZEN) != 0 && SymbTable_is_symbol_frozen_var(st, name)) ||
                    param;
  if (!kept) return Set_make_empty();
  Node* result = name;
  if (w.flag) {
    auto* em = PellumEnv_get<ExprMgr>(w.walker->environment(), ENV_EXPR_MANAGER);
    if (w.time == DEPENDENCY_NEXT_TIME && !input && !param) result = ExprMgr_next(em, name, st);
    else if (w.time >= 0) result = ExprMgr_attime(em, name, w.time, st);
  }
  return Set_make_singleton(result);
}

Set_t define_rule(const Walk& w, Node* name) {
  const DepKey key{name, nullptr, w.filter, w.flag, w.time};
  void* hit = memo_find(w.memo, key);
  if (hit == MARK_IN_PROGRESS) recursively_defined(w.walker->environment(), name);
  if (hit == MARK_EMPTY) return Set_make_empty();
  if (hit != nullptr) return Set_copy(static_cast<Set_t>(hit));
  memo_store(w.memo, key, MARK_IN_PROGRESS);
  auto* errmgr = PellumEnv_get<ErrorMgr>(w.walker->environment(), ENV_ERROR_MANAGER);
  ErrorMgr_io_atom_push(errmgr, name);
  // When an error unwinds: leave no in-progress marker behind, so that a
  // later query does not take this define for a circular one (an error
  // report has usually emptied the definition stack already).
  ScopeExit on_error([&] {
    if (!ErrorMgr_io_atom_is_empty(errmgr)) ErrorMgr_io_atom_pop(errmgr);
    memo_forget(w.memo, key);
  });
  Set_t result = w.dispatch(SymbTable_get_define_body(w.st, name), SymbTable_get_define_context(w.st, name));
  on_error.dismiss();
  ErrorMgr_io_atom_pop(errmgr);
  if ((w.filter & VFT_DEFINE) != 0) result = Set_add_member(result, name);
  memo_store(w.memo, key, as_memo_value(result));
  return result;
}

Set_t variable_array_rule(const Walk& w, Node* name) {
  SymbType* type = SymbTable_get_variable_array_type(w.st, name);
  auto* nm = PellumEnv_get<NodeMgr>(w.walker->environment(), ENV_NODE_MGR);
  Set_t result = Set_make_empty();
  const int lo = SymbType_get_array_lower_bound(type);
  const int hi = SymbType_get_array_upper_bound(type);
  for (int i = lo; i <= hi; ++i) {
    Node* index = NodeMgr_find_node(nm, NUMBER, node_from_int(i), nullptr);
    result = unite(result, symbol_rule(w, NodeMgr_find_node(nm, ARRAY, name, index)));
  }
  return result;
}

Set_t symbol_rule(const Walk& w, Node* name) {
  SymbTable* st = w.st;
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_parameter(st, name))
    return variable_rule(w, name);
  if (SymbTable_is_symbol_function(st, name))
    return (w.filter & VFT_FUNCTION) != 0 ? Set_make_singleton(name) : Set_make_empty();
  if (SymbTable_is_symbol_define(st, name)) return define_rule(w, name);
  if (SymbTable_is_symbol_array_define(st, name)) {
    Set_t r = w.dispatch(SymbTable_get_array_define_body(st, name),
                         SymbTable_get_array_define_context(st, name));
    if ((w.filter & VFT_DEFINE) != 0) r = Set_add_member(r, name);
    return r;
  }
  if (SymbTable_is_symbol_variable_array(st, name)) return variable_array_rule(w, name);
  const int t = node_get_type(name);
  if (SymbTable_is_symbol_constant(st, name) && (t == DOT || t == ATOM || t == CONTEXT))
    return (w.filter & VFT_CONSTANTS) != 0 ? Set_make_singleton(name) : Set_make_empty();
  PellumEnv* env = w.walker->environment();
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                         "Undefined symbol \"%N\"\n", name);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

// ATOM, DOT and ARRAY. Sets *recorded when the symbol rule already memoised.
Set_t identifier_rule(const Walk& w, Node* expr, Node* ctx, bool* skip_record) {
  SymbLookup* lookup = SymbTable_resolve_symbol(w.st, expr, ctx);
  Node* name = SymbLookup_get_resolved_name(lookup);
  const int t = node_get_type(expr);
  if (t == ATOM && SymbLookup_is_error(lookup))
    SymbLookup_throw_error(lookup, w.walker->environment());
  if (t == ARRAY && !SymbTable_is_symbol_declared(w.st, name)) {
    Set_t l = w.deps(node_get_left(expr), ctx);
    return unite(l, w.deps(node_get_right(expr), ctx));
  }
  // A formal parameter, also one named from outside its instance (u0.go),
  // depends on what its actual value reads, not on itself: a cone built
  // over the parameter's name alone missed the actual's variables.
  if ((t == ATOM || t == DOT) && SymbLookup_is_parameter(lookup)) {
    auto* nm = PellumEnv_get<NodeMgr>(w.walker->environment(), ENV_NODE_MGR);
    Node* actual = SymbTable_get_actual_parameter(w.st, name);
    Node* actual_ctx = SymbTable_get_actual_parameter_context(w.st, name);
    return w.deps(NodeMgr_find_node(nm, CONTEXT, actual_ctx, actual), ctx);
  }
  *skip_record = expr == name && SymbTable_is_symbol_define(w.st, name);
  return symbol_rule(w, name);
}

// A connective with both operands, and below it the nodes of the same
// connective that no walk has met yet (a conjunction of thousands of terms
// is such a chain): their operands, in their left-to-right order, each
// walked as the nested rule would and united into one set in that order,
// which is the set, and the order, the nested unions give. The inner nodes
// get no memo entry: each would be a copy of the set below it, which made
// a long chain's walk quadratic (and deep recursion).
Set_t chain_rule(const Walk& w, Node* e, Node* ctx) {
  const int t = node_get_type(e);
  Set_t result = Set_make_empty();
  std::vector<Node*> pending{node_get_right(e), node_get_left(e)};
  std::unordered_set<Node*> inner{e};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (n != nullptr && node_get_type(n) == t &&
        memo_find(w.memo, DepKey{n, ctx, w.filter, w.flag, w.time}) == nullptr) {
      // (an inner node met again in this chain adds nothing new)
      if (inner.insert(n).second) {
        pending.push_back(node_get_right(n));
        pending.push_back(node_get_left(n));
      }
      continue;
    }
    result = unite(result, w.deps(n, ctx));
  }
  return result;
}

class DependencyCore : public DependencyBase {
 public:
  explicit DependencyCore(PellumEnv* env) : DependencyBase(env, "Dependency core", 100, 156, true) {}

  Set_t get_dependencies(SymbTable* st, Node* expr, Node* ctx, int filter, bool flag, int time,
                         hash_ptr memo) override {
    if (filter == 0 || expr == nullptr) return Set_make_empty();
    // A constant depends on nothing: answered without a memo entry.
    if (is_empty_leaf(node_get_type(expr))) return Set_make_empty();
    const Walk w{this, st, filter, flag, time, memo};
    bool skip_record = false;
    Set_t result = rule(w, expr, ctx, &skip_record);
    if (!skip_record) memo_store(memo, DepKey{expr, ctx, filter, flag, time}, as_memo_value(result));
    return result;
  }

 private:
  Set_t rule(const Walk& w, Node* e, Node* ctx, bool* skip_record) {
    const int t = node_get_type(e);
    Node* l = node_get_left(e);
    Node* r = node_get_right(e);
    if (is_empty_leaf(t)) return Set_make_empty();
    if (t == ATTIME) {
      auto* em = PellumEnv_get<ExprMgr>(environment(), ENV_EXPR_MANAGER);
      return w.deps_with(l, ctx, w.filter, ExprMgr_attime_get_time(em, e));
    }
    if (t == CONTEXT) return w.deps(r, l);
    if (t == CONST_ARRAY) return w.deps(r, ctx);
    if (t == NEXT) {
      int f = w.filter;
      if ((f & VFT_NEXT) != 0) f = (f & ~(VFT_CURRENT | VFT_NEXT)) | VFT_CURRENT;
      else if ((f & VFT_CURRENT) != 0) f &= ~VFT_CURRENT;
      return w.deps_with(l, ctx, f, DEPENDENCY_NEXT_TIME);
    }
    if (is_left_right(t)) return chain_rule(w, e, ctx);
    if (is_right_left(t)) return unite(w.deps(r, ctx), w.deps(l, ctx));
    if (is_left_only(t)) return w.deps(l, ctx);
    if (t == BIT_SELECTION || t == WAWRITE) {
      Set_t s = w.deps(l, ctx);
      s = unite(s, w.deps(node_get_left(r), ctx));
      return unite(s, w.deps(node_get_right(r), ctx));
    }
    if (t == CASE || t == IFTHENELSE) {
      Set_t s = w.deps(node_get_left(l), ctx);
      s = unite(s, w.deps(node_get_right(l), ctx));
      return unite(s, w.deps(r, ctx));
    }
    if (t == ARRAY_DEF || t == COUNT) {
      Set_t s = Set_make_empty();
      for (Node* it = l; it != nullptr; it = node_get_right(it))
        s = unite(s, w.deps(node_get_left(it), ctx));
      return s;
    }
    if (t == ATOM || t == DOT || t == ARRAY) return identifier_rule(w, e, ctx, skip_record);
    undefined_connective(environment(), "dependency_core_get_dependencies", t);
  }
};

class DependencyPsl : public DependencyBase {
 public:
  explicit DependencyPsl(PellumEnv* env) : DependencyBase(env, "Dependency psl", 1000, 62, true) {}

  Set_t get_dependencies(SymbTable* st, Node* expr, Node* ctx, int filter, bool flag, int time,
                         hash_ptr memo) override {
    if (filter == 0 || expr == nullptr) return Set_make_empty();
    const Walk w{this, st, filter, flag, time, memo};
    Set_t result = rule(w, expr, ctx);
    memo_store(memo, DepKey{expr, ctx, filter, flag, time}, as_memo_value(result));
    return result;
  }

 private:
  Set_t rule(const Walk& w, Node* e, Node* ctx) {
    const int t = node_get_type(e);
    Node* l = node_get_left(e);
    Node* r = node_get_right(e);
    const bool invalid = t < 1001 || t > 1061 || t == 1009 || t == 1010 || (t >= 1053 && t <= 1056);
    if (invalid) undefined_connective(environment(), "dependency_psl_get_dependencies", t);
    if (t == 1008 || t == 1059) return Set_make_empty();
    if (t == 1001 || t == 1004 || (t >= 1014 && t <= 1016)) return w.deps(l, ctx);
    // A repeated SERE keeps its operand under the repetition-kind node; a
    // suffix implication keeps premise and consequence under a COLON.
    if (t == 1005) return w.deps(psl_node_sere_repeated_get_expr(e), ctx);
    if (t == 1011 || t == 1013) {
      return unite(w.deps(psl_node_get_suffix_implication_premise(e), ctx),
                   w.deps(psl_node_get_suffix_implication_consequence(e), ctx));
    }
    if (t == 1007) return w.deps(r, ctx);
    const bool left_then_right_parts = (t >= 1017 && t <= 1020);
    if (left_then_right_parts) {
      Set_t s = w.deps(node_get_left(l), ctx);
      s = unite(s, w.deps(node_get_right(l), ctx));
      return unite(s, w.deps(r, ctx));
    }
    const bool next_family = (t >= 1025 && t <= 1036) || t == 1046 || t == 1047 || t == 1061;
    if (next_family) {
      Set_t s = w.deps(l, ctx);
      if (r == nullptr) return s;
      s = unite(s, w.deps(node_get_left(r), ctx));
      return unite(s, w.deps(node_get_right(r), ctx));
    }
    if (t == 1060) {
      Set_t s = w.deps(node_get_left(l), ctx);
      s = unite(s, w.deps(node_get_right(l), ctx));
      return unite(s, w.deps(r, ctx));
    }
    return unite(w.deps(l, ctx), w.deps(r, ctx));
  }
};

FormulaDependency* env_master(SymbTable* st) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* master = PellumEnv_get<FormulaDependency>(env, ENV_DEPENDENCY);
  if (master == nullptr) {
    FormulaDependency_Pkg_init(env);
    master = PellumEnv_get<FormulaDependency>(env, ENV_DEPENDENCY);
  }
  return master;
}

}  // namespace

Set_t DependencyBase::get_dependencies(SymbTable*, Node*, Node*, int, bool, int, hash_ptr) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                          "DependencyBase: Pure virtual method get_dependencies not implemented\n");
}

Set_t DependencyBase_get_dependencies(DependencyBase* self, SymbTable* st, Node* expr,
                                      Node* context, int filter, bool preserve_time, int time,
                                      hash_ptr memo) {
  if (!self->can_handle(expr))
    return master_dispatch(self->master(), st, expr, context, filter, preserve_time, time, memo);
  return walker_lookup_or_compute(self, st, expr, context, filter, preserve_time, time, memo);
}

void FormulaDependency_Pkg_init(PellumEnv* env) {
  if (opt_verbose_level_above(env, 4))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER),
               "Instantiating the FormulaDependency instance within the given environment...\n");
  FormulaDependency* master = FormulaDependency_create(env);
  master->register_walker(new DependencyCore(env));
  master->register_walker(new DependencyPsl(env));
  PellumEnv_set_value(env, ENV_DEPENDENCY, master);
}

void FormulaDependency_Pkg_quit(PellumEnv* env) {
  auto* master = static_cast<FormulaDependency*>(PellumEnv_remove_value(env, ENV_DEPENDENCY));
  if (opt_verbose_level_above(env, 4))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER),
               "Clearing the formula dependency instance in the given environment...\n");
  FormulaDependency_destroy(master);
}

FormulaDependency* FormulaDependency_create(PellumEnv* env) { return new FormulaDependency(env); }

void FormulaDependency_destroy(FormulaDependency* self) {
  if (self != nullptr) MasterNodeWalker_destroy(self);
}

Set_t FormulaDependency_get_dependencies(FormulaDependency* self, SymbTable* st, Node* formula,
                                         Node* context, int filter, bool preserve_time) {
  if (formula == nullptr) return Set_make_empty();
  const int saved = pellum_yylineno;
  pellum_yylineno = node_get_lineno(formula);
  ScopeExit restore_line([saved] { pellum_yylineno = saved; });
  return master_dispatch(self, st, formula, context, filter, preserve_time, DEPENDENCY_NO_TIME, memo_of(st));
}

Set_t FormulaDependency_get_formulae_dependencies(FormulaDependency* self, SymbTable* st,
                                                  Node* first, Node* second, Node* third,
                                                  int filter, bool preserve_time) {
  Set_t r = FormulaDependency_get_dependencies(self, st, first, nullptr, filter, preserve_time);
  r = unite(r, FormulaDependency_get_dependencies(self, st, second, nullptr, filter, preserve_time));
  return unite(r, FormulaDependency_get_dependencies(self, st, third, nullptr, filter, preserve_time));
}

Set_t FormulaDependency_get_vars(FormulaDependency* self, SymbTable* st, Node* formula,
                                 Node* context) {
  return FormulaDependency_get_dependencies(self, st, formula, context, VFT_CNIF, false);
}

Set_t Compile_get_expr_dependencies(SymbTable* st, Node* expr, Node* context, int filter,
                                    bool preserve_time) {
  return FormulaDependency_get_dependencies(env_master(st), st, expr, context, filter,
                                            preserve_time);
}

Set_t Compile_get_expr_vars(SymbTable* st, Node* expr, Node* context) {
  return Compile_get_expr_dependencies(st, expr, context, VFT_CNIF, false);
}

Set_t Compile_get_formulae_dependencies(SymbTable* st, Node* first, Node* second, Node* third,
                                        int filter, bool preserve_time) {
  return FormulaDependency_get_formulae_dependencies(env_master(st), st, first, second, third,
                                                     filter, preserve_time);
}

namespace {

// What a flat identifier names, for the walks below: a variable (*target its
// name), a define declared without a context (*target its body), or
// anything else (*target left alone).
FlatIdentifierKind classify_flat_identifier(SymbTable* st, Node* e, Node** target) {
  // A declared flat name is its own resolution; either way the name's entry
  // is found once.
  Node* name = e;
  SymbTableEntry entry;
  if (node_get_type(e) == DOT && node_get_left(e) == nullptr) entry = SymbTable_get_entry(st, e);
  if (!entry.declared()) {
    SymbLookup* lookup = SymbTable_resolve_symbol(st, e, nullptr);
    name = SymbLookup_get_resolved_name(lookup);
    if (name == nullptr || SymbLookup_is_error(lookup) || SymbLookup_is_parameter(lookup))
      return FlatIdentifierKind::other;
    entry = SymbTable_get_entry(st, name);
  }
  if (entry.is_var()) {
    *target = name;
    return FlatIdentifierKind::variable;
  }
  if (entry.is_define() && entry.context == nullptr) {
    *target = entry.body;
    return FlatIdentifierKind::define;
  }
  return FlatIdentifierKind::other;
}

// The boolean connectives and assignments the flat cone walks read through:
// for a node of one of these types, pushes the end of its cone and then its
// operands (the left one on top) and answers true; otherwise pushes nothing
// and answers false.
bool push_connective_operands(std::vector<FlatWalkStep>& stack, Node* e, int type, bool in_next, unsigned slot = 0) {
  switch (type) {
    case NOT:
    case SMALLINIT:
      stack.push_back({e, false, true, slot});
      stack.push_back({node_get_left(e), in_next, false});
      return true;
    case AND:
    case OR:
    case IFF:
    case IMPLIES:
    case XOR:
    case XNOR:
    case EQDEF:
      stack.push_back({e, false, true, slot});
      stack.push_back({node_get_right(e), in_next, false});
      stack.push_back({node_get_left(e), in_next, false});
      return true;
    default: return false;
  }
}

}  // namespace

FlatVarsWalk::Mark& FlatVarsWalk::classified(Node* e) {
  Mark& mark = mark_of(e);
  if (mark.kind() != Kind::unknown) return mark;
  Node* target = nullptr;
  const Kind kind = classify_flat_identifier(st_, e, &target);
  mark.kind_bits = static_cast<unsigned>(kind) & 3u;
  if (kind != Kind::other) mark.target = target;
  return mark;
  return mark;
}

bool FlatVarsWalk::vars_of(Node* expr, std::vector<Node*>& vars) {
  vars.clear();
  stack_.clear();
  ++round_;  // the marks of earlier expressions do not count
  assert(round_ < (1u << kRoundBits) && "FlatVarsWalk: more expressions than a mark counts");
  refused_at_ = nullptr;
  if (read(expr, vars)) return true;
  // The node that refused and the nodes whose cones were being read when it
  // did refuse at once when a later expression meets them, instead of being
  // read down to the refusal again.
  if (refused_at_ != nullptr) mark_of(refused_at_).refused = true;
  for (const Step& step : stack_)
    if (step.leaving) mark_of(step.node).refused = true;
  return false;
}

bool FlatVarsWalk::read(Node* expr, std::vector<Node*>& vars) {
  stack_.push_back({expr, false, false});
  while (!stack_.empty()) {
    const Step step = stack_.back();
    stack_.pop_back();
    Node* e = step.node;
    if (e == nullptr) continue;
    const int t = node_get_type(e);
    const bool identifier = t == ATOM || t == DOT;
    Mark& mark = identifier ? classified(e) : mark_of(e);
    refused_at_ = e;
    if (mark.refused) return false;
    if (step.leaving) {
      mark.done = round_;
      continue;
    }
    if (mark.met == round_) {
      // Met again while its own cone is read: a circular define.
      if (mark.done != round_) return false;
      continue;
    }
    mark.met = round_;
    switch (t) {
      case TRUEEXP:
      case FALSEEXP:
      case NUMBER: mark.done = round_; break;
      case NEXT:
        if (step.in_next) return false;
        stack_.push_back({e, false, true});
        stack_.push_back({node_get_left(e), true, false});
        break;
      case ATOM:
      case DOT:
        if (mark.kind() == Kind::variable) {
          mark.done = round_;
          Node* name = mark.target;
          unsigned& listed = listed_[name];
          if (listed != round_) {
            listed = round_;
            vars.push_back(name);
          }
          break;
        }
        if (mark.kind() != Kind::define) return false;
        stack_.push_back({e, false, true});
        stack_.push_back({mark.target, step.in_next, false});
        break;
      default:
        if (!push_connective_operands(stack_, e, t, step.in_next)) return false;
    }
  }
  return true;
}

void FlatFirstVarWalk::rank(Node* var, unsigned rank) {
  if (ranked_.size() <= rank) ranked_.resize(rank + 1);
  assert((ranked_[rank] == nullptr || ranked_[rank] == var) && "FlatFirstVarWalk: a rank names one variable");
  ranked_[rank] = var;
  summaries_[var].rank = rank;
}

void FlatFirstVarWalk::combine(Node* e, std::size_t slot) {
  const int t = node_get_type(e);
  const std::size_t operands = (t == ATOM || t == DOT || t == NEXT) ? 1 : 2;
  assert(answers_.size() >= operands && "FlatFirstVarWalk: an operand left unread");
  Summary answer;
  answer.has_next = t == NEXT;
  for (std::size_t i = answers_.size() - operands; i < answers_.size(); ++i) {
    const Summary& o = answers_[i];
    answer.any = answer.any || o.any;
    answer.has_next = answer.has_next || o.has_next;
    if (o.rank != 0 && (answer.rank == 0 || o.rank < answer.rank)) answer.rank = o.rank;
  }
  answers_.resize(answers_.size() - operands);
  answer.state = State::done;
  Summary* s = summaries_.find_at(slot, e);
  assert(s != nullptr && s->state == State::open);
  *s = answer;
  answers_.push_back(answer);
}

// The nodes still open are those whose leaving step is still on the stack.
bool FlatFirstVarWalk::refuse() {
  for (const Step& step : stack_) {
    if (!step.leaving) continue;
    Summary* s = summaries_.find(step.node);
    if (s != nullptr && s->state == State::open) s->state = State::unknown;
  }
  return false;
}

bool FlatFirstVarWalk::first_var(Node* expr, bool* any, Node** first) {
  stack_.clear();
  answers_.clear();
  stack_.push_back({expr, false, false});
  while (!stack_.empty()) {
    const Step step = stack_.back();
    stack_.pop_back();
    Node* e = step.node;
    if (e == nullptr) {
      answers_.push_back(Summary{});
      continue;
    }
    if (step.leaving) {
      combine(e, step.slot);
      continue;
    }
    const int t = node_get_type(e);
    if (t == NOT || t == SMALLINIT) {
      // It answers as its operand: it keeps no summary of its own.
      stack_.push_back({node_get_left(e), step.in_next, false});
      continue;
    }
    const std::size_t slot = summaries_.slot(e);
    const auto leaving_slot = static_cast<unsigned>(slot);  // (checked against the key when read)
    Summary& s = summaries_.at_slot(slot);
    if (s.state == State::done) {
      if (step.in_next && s.has_next) return refuse();
      answers_.push_back(s);
      continue;
    }
    if (s.state != State::unknown) return refuse();  // refused, or a circular define
    switch (t) {
      case TRUEEXP:
      case FALSEEXP:
      case NUMBER:
      case FAILURE:
        s.state = State::done;
        answers_.push_back(s);
        break;
      case CASE:
      case IFTHENELSE:
      case COLON:
      case UNION:
        // A choice depends on its conditions and values, a set on its
        // members: the union of the operands' cones, as the dependency
        // walk has it (the order of the union does not matter here).
        s.state = State::open;
        stack_.push_back({e, false, true, leaving_slot});
        stack_.push_back({node_get_right(e), step.in_next, false});
        stack_.push_back({node_get_left(e), step.in_next, false});
        break;
      case NEXT:
        if (step.in_next) return refuse();
        s.state = State::open;
        stack_.push_back({e, false, true, leaving_slot});
        stack_.push_back({node_get_left(e), true, false});
        break;
      case ATOM:
      case DOT: {
        Node* target = nullptr;
        const FlatIdentifierKind kind = classify_flat_identifier(st_, e, &target);  // reads no summary
        if (kind == FlatIdentifierKind::variable) {
          // A name other than the variable's own takes the variable's rank.
          const unsigned rank = target == e ? s.rank : summaries_[target].rank;
          Summary& mine = target == e ? s : summaries_[e];  // the table may have grown
          mine.rank = rank;
          mine.any = true;
          mine.state = State::done;
          answers_.push_back(mine);
          break;
        }
        if (kind != FlatIdentifierKind::define) {
          s.state = State::refused;
          return refuse();
        }
        s.state = State::open;
        stack_.push_back({e, false, true, leaving_slot});
        stack_.push_back({target, step.in_next, false});
        break;
      }
      default:
        if (!push_connective_operands(stack_, e, t, step.in_next, leaving_slot)) {
          s.state = State::refused;
          return refuse();
        }
        s.state = State::open;
    }
  }
  assert(answers_.size() == 1 && "FlatFirstVarWalk: one answer for the expression");
  const Summary& s = answers_.back();
  *any = s.any;
  *first = s.rank != 0 ? ranked_[s.rank] : nullptr;
  return true;
}
