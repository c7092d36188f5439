// Construction of the simplified model from a learned simplifier: a new
// symbol table with one layer "model" (removed variables declared as
// DEFINEs of their learned values) and a new flat hierarchy whose
// assignments, constraints, fairness lists and specifications are rewritten
// through the three inliners. Assignments of removed variables become
// constraints on the values that replace them; the learned initial and
// transition equivalences are conjoined back, so the new model has the
// behaviours of the old one.
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/sexp/SexpInliner.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/w2w/w2w.h"
#include "engines/core/simp/ModelSimplifierExpr.h"

namespace {

// Bundle passed by reference through the helpers below, so each can reach the simplifier, the
// managers and both languages. The src table answers what a symbol was and types the old
// expressions; the new table is reached through self->new_symb_table. The layer field starts null
// and is set by model_simplifier_build_new_language before the first declaration.
struct Ctx {
  ModelSimplifierExpr* self;
  PellumEnv* env;
  ExprMgr* em;
  NodeMgr* nodes;
  ErrorMgr* errors;
  StreamMgr* streams;
  SymbTable* src;
  SymbLayer* layer;  // the new "model" layer
};

// Printable form of a node for messages. The text is copied into the returned string before s
// releases the printer's buffer, and a null result becomes an empty string.
std::string text_of(PellumEnv* env, Node* n) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return s != nullptr ? s.get() : "";
}

// Null stands for an absent section or conjunct, so it is passed on rather than handed to the
// simplifier.
Node* simplify(Ctx& c, SymbTable* st, Node* e) { return e == nullptr ? nullptr : Expr_simplify(c.em, st, e); }

// Normalises before inlining, so that the inliner sees expressions in the form
// model_simplifier_normalise gives them. Callers that don't need to know whether something was
// replaced pass null for changed.
Node* through(Ctx& c, SexpInliner* inliner, Node* e, bool* changed) {
  return model_simplifier_through(inliner, model_simplifier_normalise(c.self, e), changed);
}

// Declares a symbolic constant once. Numbers, booleans and words are literals and need no
// declaration. The lookup in the new table matters because several enumerations can share a value:
// for two variables of type {a, b, 3}, the first declares a and b, the second finds both already
// there, and 3 is skipped each time.
void declare_constant(Ctx& c, Node* value) {
  if (value == nullptr || SymbTable_is_symbol_declared(c.self->new_symb_table.get(), value)) return;
  const int t = node_get_type(value);
  if (t == NUMBER || t == TRUEEXP || t == FALSEEXP || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD) return;
  SymbLayer_declare_constant(c.layer, value);
}

// Copies one symbol of the source layer into the new layer, testing its kind case by case. Removed
// variables are left undeclared here, which keeps their names free for the DEFINEs added later by
// model_simplifier_build_new_language. A symbol of an unexpected kind ends in an internal error
// rather than being dropped silently.
void declare_symbol(Ctx& c, Node* sym, bool* changed_any) {
  ModelSimplifierExpr* self = c.self;
  SymbTable* src = c.src;
  if (SymbTable_is_symbol_var(src, sym)) {
    SymbType* type = SymbTable_get_var_type(src, sym);
    // Done before the test for removal: the values of a removed enumerated variable can still
    // occur in the expressions that remain, so their constants have to exist in the new table.
    if (SymbType_is_enum(type)) {
      for (Node* l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) declare_constant(c, car(l));
    }
    if (self->removed_vars.count(sym) != 0) {
      model_simplifier_log(self, 3, "Removed variable \"%s\"", text_of(c.env, sym).c_str());
      return;
    }
    if (SymbTable_is_symbol_state_var(src, sym)) SymbLayer_declare_state_var(c.layer, sym, SymbType_copy(type));
    else if (SymbTable_is_symbol_frozen_var(src, sym)) SymbLayer_declare_frozen_var(c.layer, sym, SymbType_copy(type));
    else if (SymbTable_is_symbol_input_var(src, sym)) SymbLayer_declare_input_var(c.layer, sym, SymbType_copy(type));
    else if (SymbTable_is_symbol_state_frozen_var(src, sym)) {
      StreamMgr_print_error(c.streams, "Unhandled state frozen variable");
      ErrorMgr_internal_error(c.errors, "Unhandled state frozen variable");
    } else {
      StreamMgr_print_error(c.streams, "Unhandled variable type");
      ErrorMgr_internal_error(c.errors, "Unhandled variable type");
    }
    return;
  }
  if (SymbTable_is_symbol_constant(src, sym)) {
    declare_constant(c, sym);
    return;
  }
  if (SymbTable_is_symbol_variable_array(src, sym)) {
    SymbType* type = SymbTable_get_variable_array_type(src, sym);
    // An array whose type is itself an array is not declared.
    if (!SymbType_is_array(type)) SymbLayer_declare_variable_array(c.layer, sym, SymbType_copy(type));
    return;
  }
  if (SymbTable_is_symbol_array_define(src, sym)) {
    if (self->defines_enabled) {
      Node* body = SymbTable_get_array_define_body(src, sym);
      Node* ctx = SymbTable_get_array_define_context(src, sym);
      // Inlining needs a flat body, so the context is resolved here and then cleared; keeping it
      // would resolve the names a second time. Without inlining, the original body and its context
      // are declared as they stand.
      if (self->define_inlining) {
        bool changed = false;
        body = through(c, self->cur_inliner, Compile_flatten_expr(src, body, ctx), &changed);
        ctx = nullptr;
        if (changed) model_simplifier_log(self, 3, "Warning: an ARRAY DEFINE has been altered by the model simplifier");
        *changed_any = *changed_any || changed;
      }
      SymbLayer_declare_array_define(c.layer, sym, ctx, body);
    }
    Compile_forget_symbol(c.env, sym);
    return;
  }
  if (SymbTable_is_symbol_define(src, sym)) {
    if (self->defines_enabled) {
      // Unlike an array DEFINE, the body is flattened even when inlining is off, which is why the
      // declaration below passes a null context.
      Node* body = Compile_flatten_expr(src, SymbTable_get_define_body(src, sym), SymbTable_get_define_context(src, sym));
      if (self->define_inlining) {
        bool changed = false;
        body = through(c, self->cur_inliner, body, &changed);
        if (changed) model_simplifier_log(self, 3, "Warning: a DEFINE has been altered by the model simplifier");
      }
      SymbLayer_declare_define(c.layer, sym, nullptr, body);
    }
    Compile_forget_symbol(c.env, sym);
    self->declared_defines.push_back(sym);
    return;
  }
  if (SymbTable_is_symbol_parameter(src, sym)) {
    SymbLayer_declare_parameter(c.layer, sym, SymbTable_get_actual_parameter_context(src, sym),
                                SymbTable_get_actual_parameter(src, sym));
    return;
  }
  StreamMgr_print_output(c.streams, "Symbol %s not handled\n", text_of(c.env, sym).c_str());
  ErrorMgr_internal_error(c.errors, "Symbol %s not handled", text_of(c.env, sym).c_str());
}

// Conjunction with every assignment conjunct replaced by TRUE.
Node* drop_assigns(Ctx& c, Node* e) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  if (t == EQDEF) return ExprMgr_true(c.em);
  if (t == AND) return ExprMgr_and(c.em, drop_assigns(c, node_get_left(e)), drop_assigns(c, node_get_right(e)));
  return e;
}

// A constant, atom, identifier, number, word or a case whose values all are.
bool is_single_value(Node* e) {
  if (e == nullptr) return true;
  switch (node_get_type(e)) {
    case ATOM: case DOT: case BIT: case NUMBER: case TRUEEXP: case FALSEEXP: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case ARRAY:
      return true;
    case CASE: case IFTHENELSE:
      // A case node holds condition and value on its left and the remaining branches on its right.
      // For "c : 1; TRUE : {1, 2}" the value 1 passes, the recursion reaches the set {1, 2}, and
      // the whole case is reported as not single.
      return is_single_value(node_get_right(node_get_left(e))) && is_single_value(node_get_right(e));
    case FAILURE:
      return true;
    default:
      return false;
  }
}

// Restates an assignment as a constraint that allows the same values. With x of an integer type, x
// := 3 gives x = 3, while x := {1, 2} gives x in {1, 2}, since an equality would lose the choice.
// Word-typed left sides use equality whatever the right side is. The left side may be any
// expression, such as next(y + 1) for a removed variable, and is typed in the source table.
Node* assign_constraint(Ctx& c, Node* lhs, Node* rhs) {
  SymbTable* st = c.src;
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), lhs, nullptr);
  const bool word = type != nullptr && SymbType_is_word(type);
  Node* r = (word || is_single_value(rhs)) ? ExprMgr_equal(c.em, lhs, rhs, st) : ExprMgr_setin(c.em, lhs, rhs, st);
  return simplify(c, st, r);
}

// Rewrites the right sides of a conjunction of assignments and keeps the left sides, so
// add_assigns_recur can still recognise which variable is assigned. Results are memoised per node
// in the simplifier, so a shared subtree is rewritten once.
Node* simplify_assigns(Ctx& c, Node* e) {
  if (e == nullptr) return nullptr;
  auto hit = c.self->assign_memo.find(e);
  if (hit != c.self->assign_memo.end()) return hit->second;
  Node* r = e;
  const int t = node_get_type(e);
  if (t == AND) {
    r = ExprMgr_and(c.em, simplify_assigns(c, node_get_left(e)), simplify_assigns(c, node_get_right(e)));
  } else if (t == EQDEF) {
    Node* lhs = node_get_left(e);
    const int lt = node_get_type(lhs);
    // The inliner must match the moment at which the right side is evaluated: facts about
    // transitions may be used under next(x) := and initial facts under init(x) :=, but a plain x
    // := has to hold in each state and may use just the current-state facts.
    SexpInliner* inl = lt == NEXT ? c.self->next_inliner : lt == SMALLINIT ? c.self->init_inliner : c.self->cur_inliner;
    Node* rhs = simplify(c, c.src, through(c, inl, node_get_right(e), nullptr));
    r = NodeMgr_find_node(c.nodes, EQDEF, lhs, rhs);
  }
  c.self->assign_memo[e] = r;
  return r;
}

// What add_assigns_recur gathers while walking the assignments. The constraint vectors are
// conjoined to INIT, TRANS and INVAR by simplify_fsm once the walk is over.
struct AssignState {
  bool has_processes = false;
  std::vector<Node*> init_constraints;
  std::vector<Node*> trans_constraints;
  std::vector<Node*> invar_constraints;
  std::vector<Node*> case_vars;                  // variables with a process case, in order
  std::unordered_map<Node*, Node*> next_cases;   // variable -> case
};

// Sorts already simplified assignments into the new hierarchy. An assignment of a kept variable is
// inserted in the assignment table and returned as it is. One that can't stay an assignment is
// recorded as a constraint in s, and TRUE is returned in its place so that it vanishes from the
// conjunction. Conjuncts that are not assignments are returned untouched.
Node* add_assigns_recur(Ctx& c, AssignState& s, Node* process, Node* e) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  if (t == AND) {
    Node* l = add_assigns_recur(c, s, process, node_get_left(e));
    Node* r = add_assigns_recur(c, s, process, node_get_right(e));
    return simplify(c, c.self->new_symb_table.get(), ExprMgr_and_nil(c.em, l, r));
  }
  if (t != EQDEF) return e;
  ModelSimplifierExpr* self = c.self;
  Node* lhs = node_get_left(e);
  Node* rhs = node_get_right(e);
  const int lt = node_get_type(lhs);
  // The variable below next(x) or init(x); removed_vars is keyed by the variable itself, whereas
  // forced_lhs is keyed by the complete left side.
  Node* x = lt == NEXT || lt == SMALLINIT ? node_get_left(lhs) : lhs;
  if (s.has_processes && lt == NEXT) {
    auto found = s.next_cases.find(x);
    Node* previous = nullptr;
    if (found == s.next_cases.end()) {
      auto removed = self->removed_vars.find(x);
      previous = removed != self->removed_vars.end() ? node_get_right(removed->second) : x;
      s.case_vars.push_back(x);
    } else {
      previous = found->second;
    }
    Node* selector = ExprMgr_equal(c.em, Compile_make_atom(c.env, "_process_selector_"),
                                   process != nullptr ? process : Compile_make_atom(c.env, "main"), c.src);
    s.next_cases[x] = NodeMgr_new_node(c.nodes, CASE, NodeMgr_new_node(c.nodes, COLON, selector, rhs), previous);
    return e;
  }
  auto removed = self->removed_vars.find(x);
  if (removed != self->removed_vars.end()) {
    // The fact has the variable on its left and the replacing value on its right. If x was
    // replaced by y, then next(x) := z turns into next(y) = z, init(x) := 0 into y = 0, and x := z
    // into the invariant y = z. Dropping the assignment without this would free y from
    // restrictions it had through x.
    Node* fact = removed->second;
    Node* value = node_get_right(fact);
    if (lt == NEXT) {
      s.trans_constraints.push_back(assign_constraint(c, ExprMgr_next(c.em, value, c.src), rhs));
    } else if (lt == SMALLINIT) {
      s.init_constraints.push_back(assign_constraint(c, value, rhs));
    } else if (!(node_get_type(fact) == EQDEF && node_get_left(fact) == x)) {
      // The variable was removed by another fact: its assignment still
      // constrains the value that replaces it.
      s.invar_constraints.push_back(assign_constraint(c, value, rhs));
    }
    return ExprMgr_true(c.em);
  }
  // Left sides in forced_lhs belong to kept variables, but their assignments must be written as
  // constraints all the same.
  if (self->forced_lhs.count(lhs) == 0) {
    FlatHierarchy_insert_assign(self->new_hierarchy, lhs, rhs);
    return e;
  }
  if (lt == NEXT) {
    // These left sides may themselves be rewritten, so the entire constraint goes through the
    // inliner and not just its right side, which simplify_assigns has already treated.
    s.trans_constraints.push_back(through(c, self->next_inliner, assign_constraint(c, lhs, rhs), nullptr));
  } else if (lt == SMALLINIT) {
    // Uses x and not init(x): an INIT constraint speaks about the initial state directly, so the
    // operator is dropped.
    s.init_constraints.push_back(through(c, self->init_inliner, assign_constraint(c, x, rhs), nullptr));
  } else {
    ErrorMgr_internal_error(c.errors, "model_simplifier_add_assigns_recur: unexpected assignment form");
  }
  return ExprMgr_true(c.em);
}

// Starts from e, which may be null for an absent section; with an empty list e is returned
// unchanged.
Node* conjoin(Ctx& c, Node* e, const std::vector<Node*>& list) {
  for (Node* x : list) e = ExprMgr_and_nil(c.em, e, x);
  return e;
}

// Each element of a fairness list through the inliner (a compassion pair
// side by side).
Node* map_list(Ctx& c, Node* list, SexpInliner* inliner) {
  Node* out = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* e = car(l);
    Node* r = nullptr;
    if (e != nullptr && node_get_type(e) == CONS) {
      r = NodeMgr_cons(c.nodes, through(c, inliner, car(e), nullptr), through(c, inliner, cdr(e), nullptr));
    } else {
      r = through(c, inliner, e, nullptr);
    }
    out = NodeMgr_cons(c.nodes, r, out);
  }
  // Prepending reversed the list, so it is turned round to keep the fairness conditions in source
  // order.
  return node_list_reverse(out);
}

}  // namespace

// The hierarchy's assignments as a list of (process name, conjunction of
// flat assignments): one entry for the main process, read from the
// assignment table (process selections are already cases there).
Node* model_simplifier_assign_list(PellumEnv* env, FlatHierarchy* fh, SexpFsm* fsm) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* body = nullptr;
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = static_cast<Node*>(Set_get_member(vars, it));
    // NodeMgr_find_node returns the one shared node for a given shape, which lets a left side
    // built here match the key under which the assignment was stored.
    for (Node* lhs : {NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), v, NodeMgr_find_node(nodes, NEXT, v, nullptr)}) {
      Node* rhs = FlatHierarchy_lookup_assign(fh, lhs);
      if (rhs != nullptr) body = ExprMgr_and_nil(em, body, NodeMgr_find_node(nodes, EQDEF, lhs, rhs));
    }
  }
  if (body == nullptr) return nullptr;
  return NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, body), nullptr);
}

namespace {

// Fills the sections of the new hierarchy from the source ones. ASSIGN has to come first, because
// walking it produces the constraints that are then added to INIT, TRANS and INVAR. Each section
// is set outright, so anything placed in dst earlier would be lost. The result tells whether INIT,
// TRANS, INPUT or INVAR was altered; changes to assignments and fairness lists are not counted.
bool simplify_fsm(Ctx& c) {
  ModelSimplifierExpr* self = c.self;
  FlatHierarchy* src = self->source_hierarchy;
  FlatHierarchy* dst = self->new_hierarchy;
  model_simplifier_log(self, 1, "Simplifying the FSM");
  bool changed = false;
  AssignState s;
  model_simplifier_log(self, 2, "Simplifying ASSIGN");
  Node* assign = model_simplifier_assign_list(c.env, src, self->source_fsm);
  Node* new_assign = nullptr;
  if (assign != nullptr && cdr(car(assign)) != nullptr) {
    for (Node* l = assign; l != nullptr; l = cdr(l))
      if (car(car(l)) != nullptr) s.has_processes = true;
    for (Node* l = assign; l != nullptr; l = cdr(l)) {
      Node* body = simplify_assigns(c, cdr(car(l)));
      Node* result = add_assigns_recur(c, s, car(car(l)), body);
      new_assign = NodeMgr_cons(c.nodes, NodeMgr_cons(c.nodes, car(car(l)), result), new_assign);
    }
    for (Node* x : s.case_vars) {
      Node* cs = s.next_cases[x];
      auto removed = self->removed_vars.find(x);
      if (removed != self->removed_vars.end()) {
        s.trans_constraints.push_back(
            assign_constraint(c, ExprMgr_next(c.em, node_get_right(removed->second), c.src), cs));
      } else {
        FlatHierarchy_insert_assign(dst, NodeMgr_find_node(c.nodes, NEXT, x, nullptr), cs);
      }
    }
  }
  FlatHierarchy_set_assign(dst, new_assign);
  model_simplifier_log(self, 2, "Simplifying INIT");
  // The collected constraints are joined before inlining, so they are rewritten together with the
  // section. This matters for those of removed variables, which add_assigns_recur leaves without a
  // pass through an inliner.
  Node* init = conjoin(c, drop_assigns(c, FlatHierarchy_get_init(src)), s.init_constraints);
  FlatHierarchy_set_init(dst, simplify(c, c.src, through(c, self->init_inliner, init, &changed)));
  model_simplifier_log(self, 2, "Simplifying TRANS");
  Node* trans = conjoin(c, drop_assigns(c, FlatHierarchy_get_trans(src)), s.trans_constraints);
  // The next-state inliner is used here, since a transition constraint can be simplified with
  // facts that relate both states.
  FlatHierarchy_set_trans(dst, simplify(c, c.src, through(c, self->next_inliner, trans, &changed)));
  model_simplifier_log(self, 2, "Simplifying INPUT");
  FlatHierarchy_set_input(dst, through(c, self->cur_inliner, FlatHierarchy_get_input(src), &changed));
  model_simplifier_log(self, 2, "Simplifying INVAR");
  Node* invar = conjoin(c, drop_assigns(c, FlatHierarchy_get_invar(src)), s.invar_constraints);
  FlatHierarchy_set_invar(dst, simplify(c, c.src, through(c, self->cur_inliner, invar, &changed)));
  model_simplifier_log(self, 2, "Simplifying COMPASSION");
  FlatHierarchy_set_compassion(dst, map_list(c, FlatHierarchy_get_compassion(src), self->cur_inliner));
  model_simplifier_log(self, 2, "Simplifying JUSTICE");
  FlatHierarchy_set_justice(dst, map_list(c, FlatHierarchy_get_justice(src), self->cur_inliner));
  return changed;
}

// A specification node holds its expression on the left and its name on the right. The expression
// may be wrapped in a CONTEXT node, which is taken apart here; without one the context is null and
// the whole expression is the body.
void split_spec(Node* spec, Node** context, Node** body) {
  Node* e = node_get_left(spec);
  if (e != nullptr && node_get_type(e) == CONTEXT) {
    *context = node_get_left(e);
    *body = node_get_right(e);
  } else {
    *context = nullptr;
    *body = e;
  }
}

// Because entries go to the front, lists built this way come out in reverse source order.
// own_specification depends on that.
Node* prepend_spec(Ctx& c, int kind, Node* expr, Node* name, Node* list) {
  return NodeMgr_cons(c.nodes, NodeMgr_find_node(c.nodes, kind, expr, name), list);
}

// The source hierarchy's list of the specifications of a property's kind
// (none for a kind the hierarchy does not list).
Node* source_specs_of_kind(FlatHierarchy* src, PropType type) {
  switch (type) {
    case Prop_Ctl: return FlatHierarchy_get_ctlspec(src);
    case Prop_Ltl: return FlatHierarchy_get_ltlspec(src);
    case Prop_Psl: return FlatHierarchy_get_pslspec(src);
    case Prop_Invar: return FlatHierarchy_get_invarspec(src);
    case Prop_Compute: return FlatHierarchy_get_compute(src);
    default: return nullptr;
  }
}

// When a carried property is one of the model's own specifications (one of
// its kind under the same name in the source hierarchy, or the same formula
// when unnamed), the
// specification written for it in the new hierarchy; else null. PSL
// specifications are not carried from the source, so a PSL property always
// gets its own.
Node* own_specification(Ctx& c, Prop* p) {
  if (Prop_get_type(p) == Prop_Psl) return nullptr;
  FlatHierarchy* src = c.self->source_hierarchy;
  int position = 0;
  bool found = false;
  for (Node* l = source_specs_of_kind(src, Prop_get_type(p)); l != nullptr && !found; l = cdr(l), ++position)
    found = node_get_right(car(l)) == Prop_get_name(p) &&
            (Prop_get_name(p) != nullptr || node_get_left(car(l)) == Prop_get_expr(p));
  if (!found) return nullptr;
  // The new lists hold the source's specifications in reverse order.
  --position;
  FlatHierarchy* dst = c.self->new_hierarchy;
  Node* list = source_specs_of_kind(dst, Prop_get_type(p));
  const int length = node_list_length(list);
  Node* l = list;
  // Counts from the tail, so entries prepended later don't disturb the result. With source A, B, C
  // and new list C', B', A', B has position 1 and k = 3 - 1 - 1 = 1, which gives B'. After D is
  // prepended the length is 4, k is 2, and the walk still ends at B'.
  for (int k = length - 1 - position; k > 0 && l != nullptr; --k) l = cdr(l);
  return l != nullptr ? car(l) : nullptr;
}

// Writes the specifications, and may add monitor variables and constraints to INIT, TRANS and
// INVAR of the new hierarchy. It therefore has to run after simplify_fsm, which overwrites those
// sections. LTL and invariant specifications are flattened and inlined here, CTL and COMPUTE ones
// go through ModelSimplifierExpr_simplify_expr, and the carried properties come last because they
// are matched against the finished lists.
void simplify_specs(Ctx& c) {
  ModelSimplifierExpr* self = c.self;
  FlatHierarchy* src = self->source_hierarchy;
  FlatHierarchy* dst = self->new_hierarchy;
  // Variables created by the rewriting are first declared in the source table, since the formulas
  // are still typed and flattened there. The layer is temporary: its variables are copied to the
  // new layer below before it is removed.
  SymbLayer* tmp = SymbTable_create_layer(c.src, "simp_tmp_layer", SYMB_LAYER_POS_DEFAULT);
  Node* ltl = nullptr;
  for (Node* l = FlatHierarchy_get_ltlspec(src); l != nullptr; l = cdr(l)) {
    Node *ctx, *body;
    split_spec(car(l), &ctx, &body);
    // DEFINEs are expanded so that variables hidden behind them become visible to the inliner.
    Node* f = Compile_flatten_expr_expanding_defines(c.src, body, ctx);
    if (self->property_rewriting) {
      // The scratch hierarchy catches the INIT, TRANS and INVAR parts that the rewriting adds for
      // this formula. They are inlined and conjoined to the new model, as the rewritten formula
      // has its meaning only together with them.
      FlatHierarchy* scratch = FlatHierarchy_create(c.src);
      Pair* p = Wff_Rewrite_rewrite_formula(c.env, 1, 0, tmp, scratch, f, LTLSPEC);
      if (p != nullptr) {
        f = static_cast<Node*>(Pair_get_first(p));
        Pair_destroy(p);
      }
      FlatHierarchy_set_init(dst, ExprMgr_and_nil(c.em, FlatHierarchy_get_init(dst),
                                                  through(c, self->cur_inliner, FlatHierarchy_get_init(scratch), nullptr)));
      FlatHierarchy_set_trans(dst, ExprMgr_and_nil(c.em, FlatHierarchy_get_trans(dst),
                                                   through(c, self->cur_inliner, FlatHierarchy_get_trans(scratch), nullptr)));
      FlatHierarchy_set_invar(dst, ExprMgr_and_nil(c.em, FlatHierarchy_get_invar(dst),
                                                   through(c, self->cur_inliner, FlatHierarchy_get_invar(scratch), nullptr)));
      FlatHierarchy_destroy(scratch);
    }
    ltl = prepend_spec(c, LTLSPEC, through(c, self->cur_inliner, f, nullptr), node_get_right(car(l)), ltl);
  }
  FlatHierarchy_set_ltlspec(dst, ltl);
  Node* invars = nullptr;
  for (Node* l = FlatHierarchy_get_invarspec(src); l != nullptr; l = cdr(l)) {
    Node *ctx, *body;
    split_spec(car(l), &ctx, &body);
    Node* f = Compile_flatten_expr_expanding_defines(c.src, body, ctx);
    if (self->property_rewriting) {
      Set_t deps = Compile_get_expr_dependencies(c.src, f, nullptr, 6, true);
      // The dependency filter decides whether the formula can remain a plain invariant; an empty
      // set leaves it as it is.
      const bool needs = !Set_is_empty(deps);
      Set_release(deps);
      if (needs) {
        // The formula moves into a transition: the monitor starts true and next(monitor) = f, and
        // the invariant becomes the monitor itself. If f is false on the step from state 0 to
        // state 1, the monitor is false in state 1 and the invariant fails there, one state later
        // than the step that broke it.
        Node* monitor = SymbTable_get_fresh_symbol(c.src, "invar_monitor_var");
        SymbLayer_declare_state_var(tmp, monitor, SymbType_create(c.env, SYMB_TYPE_BOOLEAN, nullptr));
        FlatHierarchy_set_init(dst, ExprMgr_and_nil(c.em, FlatHierarchy_get_init(dst), monitor));
        Node* step = ExprMgr_equal(c.em, ExprMgr_next(c.em, monitor, c.src), f, c.src);
        FlatHierarchy_set_trans(dst, ExprMgr_and_nil(c.em, FlatHierarchy_get_trans(dst),
                                                     through(c, self->cur_inliner, step, nullptr)));
        f = monitor;
      }
    }
    invars = prepend_spec(c, INVARSPEC, through(c, self->cur_inliner, f, nullptr), node_get_right(car(l)), invars);
  }
  FlatHierarchy_set_invarspec(dst, invars);
  SymbLayerIter it;
  // Must run before tmp is removed, while the types can still be read from the source table. Each
  // variable is added to the hierarchy by hand, because its variable list was filled before these
  // existed.
  for (SymbLayer_gen_iter(tmp, &it, STT_ALL); !SymbLayer_iter_is_end(tmp, &it); SymbLayer_iter_next(tmp, &it)) {
    Node* v = SymbLayer_iter_get_symbol(tmp, &it);
    SymbLayer_declare_state_var(c.layer, v, SymbType_copy(SymbTable_get_var_type(c.src, v)));
    FlatHierarchy_add_var(dst, v);
  }
  // Carries a list whose expressions are simplified by the simplifier's own entry point. It
  // receives the context along with the body, and the result is wrapped in a null context. As
  // above, the output is in reverse order.
  auto carry = [&](Node* list, int kind) {
    Node* out = nullptr;
    for (Node* l = list; l != nullptr; l = cdr(l)) {
      Node *ctx, *body;
      split_spec(car(l), &ctx, &body);
      Node* simplified = ModelSimplifierExpr_simplify_expr(self, NodeMgr_find_node(c.nodes, CONTEXT, ctx, body), nullptr);
      out = prepend_spec(c, kind, NodeMgr_find_node(c.nodes, CONTEXT, nullptr, simplified), node_get_right(car(l)), out);
    }
    return out;
  };
  FlatHierarchy_set_ctlspec(dst, carry(FlatHierarchy_get_ctlspec(src), SPEC));
  FlatHierarchy_set_compute(dst, carry(FlatHierarchy_get_compute(src), COMPUTE));
  if (FlatHierarchy_get_pslspec(src) != nullptr) {
    StreamMgr_print_error(c.streams, "WARNING: PSLSPECs are not supported by the ModelSimplifier\n");
    StreamMgr_print_error(c.streams, "WARNING: PSLSPECs will not be available in the simplified model\n");
  }
  SymbTable_remove_layer(c.src, tmp);
  // Links every carried property to its specification in the new hierarchy through spec_map,
  // adding a specification when the model has none for it.
  for (Prop* p : self->properties) {
    // A property of the model itself is already among the specifications
    // carried above: a second copy would declare its name twice.
    if (Node* own = own_specification(c, p); own != nullptr) {
      self->spec_map[p] = own;
      continue;
    }
    Node* e = ModelSimplifierExpr_simplify_expr(self, Prop_get_expr_core(p), nullptr);
    Node* ctx = nullptr;
    Node* core = Prop_get_expr_core(p);
    if (core != nullptr && node_get_type(core) == CONTEXT) ctx = node_get_left(core);
    Node* spec_expr = NodeMgr_find_node(c.nodes, CONTEXT, ctx, e);
    int kind = 0;
    switch (Prop_get_type(p)) {
      case Prop_Ctl: kind = SPEC; break;
      case Prop_Ltl: kind = LTLSPEC; break;
      case Prop_Psl: kind = PSLSPEC; break;
      case Prop_Invar: kind = INVARSPEC; break;
      case Prop_Compute: kind = COMPUTE; break;
      default:
        StreamMgr_print_error(c.streams, "Invalid property type");
        ErrorMgr_internal_error(c.errors, "Invalid property type");
    }
    Node* spec = NodeMgr_find_node(c.nodes, kind, spec_expr, Prop_get_name(p));
    // The new entry goes to the front of its list, which keeps the distances from the tail that
    // own_specification relies on for the properties still to come.
    switch (kind) {
      case SPEC: FlatHierarchy_set_ctlspec(dst, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_ctlspec(dst))); break;
      case LTLSPEC: FlatHierarchy_set_ltlspec(dst, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_ltlspec(dst))); break;
      case PSLSPEC: FlatHierarchy_set_pslspec(dst, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_pslspec(dst))); break;
      case INVARSPEC:
        FlatHierarchy_set_invarspec(dst, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_invarspec(dst)));
        break;
      default: FlatHierarchy_set_compute(dst, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_compute(dst))); break;
    }
    self->spec_map[p] = spec;
  }
}

// Lets a fresh inliner over the new table simplify the finished INIT or TRANS once more, then
// rebuilds the section from the facts it extracted, the equalities the simplifier learned earlier,
// and the inlined remainder. The facts must be put back: if x = 3 & y > x is reduced to y > 3 with
// x = 3 learned, keeping just the remainder would leave x free.
void add_learned_equalities(Ctx& c, bool init) {
  ModelSimplifierExpr* self = c.self;
  FlatHierarchy* dst = self->new_hierarchy;
  Node* e = init ? FlatHierarchy_get_init(dst) : FlatHierarchy_get_trans(dst);
  // An absent section counts as TRUE, so learned equalities are added even when the model had no
  // such section.
  if (e == nullptr) e = ExprMgr_true(c.em);
  SexpInliner* inliner = SexpInliner_create(self->new_symb_table.get(), 0);
  bool changed = false;
  SexpInlinerResult* res = SexpInliner_inline(inliner, e, &changed);
  Node* result = ExprMgr_true(c.em);
  for (Set_t set : {SexpInlinerResult_get_invariants(res), SexpInlinerResult_get_equivalences(res)}) {
    for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* q = static_cast<Node*>(Set_get_member(set, it));
      // Learned facts are equalities; an assignment form is restated as one.
      if (node_get_type(q) == EQDEF)
        q = ExprMgr_equal(c.em, node_get_left(q), node_get_right(q), self->new_symb_table.get());
      result = ExprMgr_and(c.em, result, q);
    }
  }
  // These equalities were learned over the source language, so they are restated and simplified
  // with the source table, unlike the ones extracted just above.
  for (Node* q : init ? self->init_equalities : self->trans_equalities) {
    if (node_get_type(q) == EQDEF) q = ExprMgr_equal(c.em, node_get_left(q), node_get_right(q), c.src);
    result = ExprMgr_and(c.em, result, simplify(c, c.src, q));
  }
  result = ExprMgr_and(c.em, result, SexpInlinerResult_get_inlined_expr(res));
  if (init) FlatHierarchy_set_init(dst, result);
  else FlatHierarchy_set_trans(dst, result);
  // The result is released after its sets and its inlined expression have been read.
  SexpInlinerResult_destroy(res);
  SexpInliner_destroy(inliner);
}

}  // namespace

// Builds the new symbol table and hierarchy in an order that matters: symbols first, then DEFINEs
// for the removed variables, the variable list, the FSM sections, the specifications, and finally
// the learned equalities. Both products are stored in the simplifier, replacing its new_symb_table
// and new_hierarchy.
void model_simplifier_build_new_language(ModelSimplifierExpr* self) {
  PellumEnv* env = self->env;
  Ctx c{self,
        env,
        PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
        PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
        PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
        PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
        self->source_symb_table,
        nullptr};
  model_simplifier_log(self, 1, "Building new language");
  self->new_symb_table.reset(SymbTable_create(env));
  SymbTable* st = self->new_symb_table.get();
  c.layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbLayer* src_layer = SymbTable_get_layer(self->source_symb_table, "model");
  bool changed_any = false;
  // A source table without a "model" layer contributes no symbols, and the build continues.
  if (src_layer != nullptr) {
    SymbLayerIter it;
    for (SymbLayer_gen_iter(src_layer, &it, STT_ALL); !SymbLayer_iter_is_end(src_layer, &it);
         SymbLayer_iter_next(src_layer, &it))
      declare_symbol(c, SymbLayer_iter_get_symbol(src_layer, &it), &changed_any);
  }
  // Runs after the source symbols are declared, so a name clash is caught by the check below. That
  // check is made even when DEFINEs are disabled, in which case the removed variable has no
  // declaration in the new model. Going through removed_order keeps the declaration order fixed.
  for (Node* var : self->removed_order) {
    Node* fact = self->removed_vars[var];
    if (!SymbLayer_can_declare_define(c.layer, var)) {
      StreamMgr_print_output(c.streams, "Cannot define \"%s := %s\n", text_of(env, var).c_str(),
                             text_of(env, node_get_right(fact)).c_str());
      ErrorMgr_internal_error(c.errors, "Cannot define %s", text_of(env, var).c_str());
    }
    if (!self->defines_enabled) continue;
    // The learned value may mention other removed variables; inlining replaces those it has facts
    // for, so the DEFINE doesn't lean on a chain of further DEFINEs for them.
    Node* value = through(c, self->cur_inliner, node_get_right(fact), nullptr);
    SymbLayer_declare_define(c.layer, var, nullptr, value);
    self->declared_defines.push_back(var);
    model_simplifier_log(self, 3, "Adding DEFINE \"%s\" := \"%s\", based on previously removed variable",
                         text_of(env, var).c_str(), text_of(env, value).c_str());
  }
  self->new_hierarchy = FlatHierarchy_create(st);
  SymbLayerIter it;
  // Takes the variables from the new layer, so removed ones, now DEFINEs or absent, stay out of
  // the hierarchy.
  for (SymbLayer_gen_iter(c.layer, &it, STT_VAR); !SymbLayer_iter_is_end(c.layer, &it); SymbLayer_iter_next(c.layer, &it))
    FlatHierarchy_add_var(self->new_hierarchy, SymbLayer_iter_get_symbol(c.layer, &it));
  simplify_fsm(c);
  simplify_specs(c);
  model_simplifier_log(self, 1, "Simplifying frozen variables");
  // TRANS was rewritten with the next-state inliner and may since have gained parts from the
  // specifications. This pass applies the current-state facts to the whole of it.
  FlatHierarchy_set_trans(self->new_hierarchy,
                          simplify(c, c.src, through(c, self->cur_inliner, FlatHierarchy_get_trans(self->new_hierarchy), nullptr)));
  // Comes last because each call reads a complete section and replaces it; constraints conjoined
  // afterwards would miss this simplification.
  add_learned_equalities(c, true);
  add_learned_equalities(c, false);
  // Sections that became TRUE are left out.
  FlatHierarchy* nh = self->new_hierarchy;
  if (ExprMgr_is_true(c.em, FlatHierarchy_get_init(nh))) FlatHierarchy_set_init(nh, nullptr);
  if (ExprMgr_is_true(c.em, FlatHierarchy_get_invar(nh))) FlatHierarchy_set_invar(nh, nullptr);
  if (ExprMgr_is_true(c.em, FlatHierarchy_get_trans(nh))) FlatHierarchy_set_trans(nh, nullptr);
}
