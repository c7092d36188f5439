// Invariant generation: numeric abstraction of the model and the fixpoint
// structure of the analysis.
#include "engines/core/invgen/Invgen.h"

#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/HybridAutomaton.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"
#include "engines/core/invgen/InvgenApron.h"

namespace {

SymbType* type_of(PellumEnv* env, Node* e) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(symbols_of(env)), e, nullptr);
}

// A null type counts as not numeric, so callers can pass on the result of type_of or a symbol
// lookup unchecked. An enumeration qualifies only when all its values are integers.
bool is_numeric_type(const SymbType* t) {
  return t != nullptr && (SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_pure_int_enum(t));
}

// Tests positions in the node type numbering: a type inserted between IMPLIES and AND, or between
// EQUAL and GE, becomes a relation here too.
bool is_relation(int t) {
  return (t >= IMPLIES && t <= AND) || (t >= EQUAL && t <= GE) || t == SETIN;
}

}  // namespace

// Kind 0 is the only one that answers 0. Outside 0 to 5 the call ends in an internal error, so no
// value comes back.
int invgen_apron_manager_is_relational(PellumEnv* env, int kind) {
  if (kind == 0) return 0;
  if (kind >= 1 && kind <= 5) return 1;
  ErrorMgr_internal_error(errors_of(env), "APRON manager not supported: %d\n", kind);
}

// With the counter at 3 the symbol's name starts from "NWvar_3_", and the counter moves to 4. The
// integer type is memoized at once so that later type queries on expressions holding the new
// symbol find it.
Node* invgen_new_fresh_var(PellumEnv* env, int* counter) {
  const std::string prefix = "NWvar_" + std::to_string(*counter) + "_";
  Node* v = SymbTable_get_fresh_symbol(symbols_of(env), prefix.c_str());
  TypeChecker_memoize_type(SymbTable_get_type_checker(symbols_of(env)), v, SymbTable_get_integer_type(env));
  ++*counter;
  return v;
}

// Keeps the EQDEF conjuncts of an AND tree and drops the rest, which can only weaken the relation.
// For AND(AND(x := 1, p), q) the left side is an AND and q is not kept, so the recursion returns x
// := 1 alone. Null means that nothing was kept. Only the top call accepts null or a lone EQDEF;
// nested calls must be given an AND.
Node* invgen_trim_TRANS(PellumEnv* env, Node* e, bool top) {
  if (top) {
    if (e == nullptr) return nullptr;
    if (node_get_type(e) == EQDEF) return e;
    if (node_get_type(e) != AND) return nullptr;
  }
  if (node_get_type(e) != AND) {
    ErrorMgr_internal_error(errors_of(env), "invgen_trim_TRANS: expected an AND, found a %d\n", node_get_type(e));
  }
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* l = car(e);
  Node* r = cdr(e);
  const bool la = l != nullptr && node_get_type(l) == EQDEF, ra = r != nullptr && node_get_type(r) == EQDEF;
  const bool lc = l != nullptr && node_get_type(l) == AND, rc = r != nullptr && node_get_type(r) == AND;
  // When both sides are assignments the node itself is returned, so an unchanged subtree is not
  // rebuilt.
  if (la && ra) return e;
  if (la && rc) return ExprMgr_and(exprs, l, invgen_trim_TRANS(env, r, false));
  if (lc && ra) return ExprMgr_and(exprs, invgen_trim_TRANS(env, l, false), r);
  if (la) return l;
  if (ra) return r;
  if (lc && rc) return ExprMgr_and(exprs, invgen_trim_TRANS(env, l, false), invgen_trim_TRANS(env, r, false));
  if (lc) return invgen_trim_TRANS(env, l, false);
  if (rc) return invgen_trim_TRANS(env, r, false);
  return nullptr;
}

// Rewrites the expression behind ep into one over numeric variables. Existing nodes are not
// modified: a changed expression is a new node stored in *ep, and callers detect a change by
// comparing pointers. Null is left as it is.
void invgen_filter_expr_aux(PellumEnv* env, Node** ep, int* counter, std::vector<InvgenExtraVar>* extra) {
  Node* e = *ep;
  if (e == nullptr) return;
  SymbTable* st = symbols_of(env);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  const int t = node_get_type(e);
  auto filter_children = [&](bool left, bool right) {
    Node* l = car(e);
    Node* r = cdr(e);
    if (left) invgen_filter_expr_aux(env, &l, counter, extra);
    if (right) invgen_filter_expr_aux(env, &r, counter, extra);
    if (l != car(e) || r != cdr(e)) *ep = ExprMgr_apply_op(exprs, st, t, l, r);
  };
  // The replacement is filtered as well, so a set or range inside it gets its own fresh variable.
  // Its form must not lead back to this lambda, or the recursion would not end.
  auto replace_by_nondet = [&]() {
    *ep = invgen_nondet_bool(env);
    invgen_filter_expr_aux(env, ep, counter, extra);
  };
  // Variables of other types pass through unchanged, even non-numeric ones; the relation around
  // them decides whether they survive.
  if ((t == DOT || t == ARRAY) && SymbTable_is_symbol_var(st, e)) {
    SymbType* vt = SymbTable_get_var_type(st, e);
    if (SymbType_is_boolean(vt) || SymbType_is_unsigned_word_1(vt)) replace_by_nondet();
    return;
  }
  // A define is replaced by its filtered body, so its name does not remain in the result.
  if ((t == DOT || t == ARRAY) && SymbTable_is_symbol_define(st, e)) {
    *ep = SymbTable_get_define_expanded_body(st, e);
    invgen_filter_expr_aux(env, ep, counter, extra);
    return;
  }
  switch (t) {
    case FAILURE: case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return;
    case EQDEF: {
      // An assignment to a non-numeric target becomes null as a whole. For a numeric one only the
      // right side is filtered and the target stays as written.
      if (!is_numeric_type(type_of(env, car(e)))) {
        *ep = nullptr;
        return;
      }
      filter_children(false, true);
      return;
    }
    case TWODOTS:
    case UNION: {
      // A nondeterministic choice becomes a fresh variable whose domain is recorded in extra: x :=
      // {1, 2} turns into x := v, with {1, 2} kept as the domain of v. Each occurrence visited
      // gets its own variable, even when two sets are equal.
      Node* v = invgen_new_fresh_var(env, counter);
      extra->push_back({invgen_var_name(env, v), e});
      *ep = v;
      return;
    }
    case CASE:
    case IFTHENELSE: {
      // The first child pairs the condition with its value and the second holds the remaining
      // branches, so filtering the latter walks the rest of the chain.
      Node* c = car(car(e));
      Node* v = cdr(car(e));
      Node* r = cdr(e);
      invgen_filter_expr_aux(env, &c, counter, extra);
      invgen_filter_expr_aux(env, &v, counter, extra);
      invgen_filter_expr_aux(env, &r, counter, extra);
      if (c != car(car(e)) || v != cdr(car(e)) || r != cdr(e)) *ep = ExprMgr_ite(exprs, c, v, r, st);
      return;
    }
    // A bare name is put in the DOT form that the variable and define tests above expect, then
    // filtered again.
    case ATOM:
      *ep = MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER),
                                            NodeMgr_find_node(nodes, DOT, nullptr, e));
      invgen_filter_expr_aux(env, ep, counter, extra);
      return;
    case NOT: case UMINUS: case SMALLINIT: filter_children(true, false); return;
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: filter_children(true, true); return;
    case NEXT: {
      Node* v = car(e);
      if (v == nullptr || !SymbTable_is_symbol_var(st, v)) {
        StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s\n",
                              "Only single variable next expressions allowed for the time being");
        ErrorMgr_exit(errors_of(env), 1);
      }
      invgen_filter_expr_aux(env, &v, counter, extra);
      // If the variable was replaced, as a boolean one is, the replacement stands without the
      // NEXT. For a numeric variable the pointer is unchanged and the NEXT node stays.
      if (v != car(e)) *ep = v;
      return;
    }
    default: break;
  }
  if (!is_relation(t)) {
    ErrorMgr_internal_error(errors_of(env), "invgen_filter_expr_aux: unexpected TOKEN %d\n", t);
  }
  SymbType* lt = type_of(env, car(e));
  SymbType* rt = type_of(env, cdr(e));
  SymbType* common = (lt != nullptr && rt != nullptr) ? SymbType_get_greater(lt, rt) : nullptr;
  // Membership is judged by its left operand, and so is an equality whose sides have no common
  // type. Other relations need a common type; without one they become a nondeterministic boolean.
  SymbType* used = t == SETIN || (t == EQUAL && common == nullptr) ? lt : common;
  if (used == nullptr) {
    replace_by_nondet();
    return;
  }
  const int tag = SymbType_get_tag(used);
  if (tag == SYMB_TYPE_INTEGER || tag == SYMB_TYPE_REAL || tag == SYMB_TYPE_SET_INT || SymbType_is_pure_int_enum(used)) {
    filter_children(true, true);
  } else if (tag == SYMB_TYPE_BOOLEAN || tag == SYMB_TYPE_SET_BOOL) {
    // With b boolean and x an integer, (x > 0) & b keeps its numeric half and only b turns
    // nondeterministic, while a membership test on b is replaced whole.
    if (t == SETIN) {
      replace_by_nondet();
    } else {
      filter_children(true, true);
    }
  } else {
    // Comparisons over remaining types, such as symbolic enumerations, say nothing numeric and may
    // come out either way.
    replace_by_nondet();
  }
}

// Trimming comes first so that dropped conjuncts create no fresh variables. It can leave null,
// which the filter accepts.
void invgen_filter_expr(PellumEnv* env, Node** expr, int* counter, bool trim, std::vector<InvgenExtraVar>* extra) {
  if (trim) *expr = invgen_trim_TRANS(env, *expr, true);
  invgen_filter_expr_aux(env, expr, counter, extra);
}

std::vector<Node*> invgen_numeric_vars(PellumEnv* env) {
  std::vector<Node*> vars;
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  SymbTable* st = symbols_of(env);
  NodeSeq* all = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(all); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(all, it);
    if (is_numeric_type(SymbTable_get_var_type(st, v))) vars.push_back(v);
  }
  return vars;
}

// Models the whole transition relation as a single location with one self-loop, then fills the
// structure from the filtered labels and the model's variables. The caller receives the structure;
// the automaton lives only during this call.
InvgenFPStruct* invgen_create_fp_struct(PellumEnv* env, const char* file_name, const InvgenSetup& setup) {
  InvgenFPStruct* s = InvgenFPStruct_create(setup.domain_kind, file_name);
  s->analysis_kind = setup.analysis_kind;
  s->bdd_kind = setup.bdd_kind;
  s->widening_start = setup.widening_start;
  s->widening_descend = setup.widening_descend;
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* errmgr = errors_of(env);

  HybridAutomaton* h = HybridAutomaton_create(env);
  AutomataHybridLocEx* loc = AutomataHybridLocEx_create(AUTOMATA_LABEL_HYBRID);
  h->add_location(loc);
  HybridAutomaton_add_initial_location(h, loc);
  AutomataHybridLabel* label = AutomataHybridLabel_create(nodes);
  AutomataHybridLabel_set_base_expr(label, SexpFsm_get_trans(fsm));
  AutomataLoc_add_transition(loc, loc, label, errmgr);

  s->location_count = h->num_locations;
  InvgenFPStruct_set_location_exprs(s, env, std::vector<Node*>(s->location_count, ExprMgr_true(exprs)));

  // The counter and the list run through the transition, init and invar steps, so the numbering of
  // fresh variables continues from one to the next.
  int counter = 0;
  std::vector<InvgenExtraVar> extra;
  // The transition labels, filtered in place.
  AutomataLoc_for_each_in(h->locations, [&](AutomataLoc* l) {
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      auto* hl = static_cast<AutomataHybridLabel*>(t->label);
      Node* e = AutomataHybridLabel_get_conjunction(hl);
      invgen_filter_expr(env, &e, &counter, true, &extra);
      AutomataHybridLabel_set_base_expr(hl, e);
    });
  });
  const std::vector<Node*> vars = invgen_numeric_vars(env);
  InvgenFPStruct_add_init_assignments(s, env, vars, &counter, &extra);
  InvgenFPStruct_add_invar_assignments(s, env, vars, &counter, &extra);
  // Copied only after the init and invar steps, which can still add entries.
  s->extra_vars = extra;
  InvgenFPStruct_add_var_types(s, env, vars);
  InvgenFPStruct_add_var_domains(s, env, vars);
  // Needs the labels already filtered and the automaton still alive, hence its place between the
  // filtering and the destruction.
  InvgenFPStruct_add_hyperedges(s, env, h);
  HybridAutomaton_destroy(h);
  return s;
}

InvgenFPStruct* invgen_setup_analysis(PellumEnv* env, const char* append_file_name, std::FILE* append,
                                      const InvgenSetup& setup) {
  InvgenFPStruct* s = invgen_create_fp_struct(env, invgen_intern(env, append_file_name), setup);
  // Declarations are written only for domain kind 0. A null stream skips the kind check too.
  if (append != nullptr && invgen_apron_manager_is_relational(env, setup.domain_kind) == 0) {
    invgen_append_var_declarations(env, s, append);
  }
  return s;
}

namespace {
// Flattens nested unions from left to right: UNION(UNION(1, 2), 3) gives "1, 2, 3". The separator
// depends on out being non-empty, so the first call must start with an empty string.
void print_union_elements(PellumEnv* env, Node* u, std::string& out) {
  if (u != nullptr && node_get_type(u) == UNION) {
    print_union_elements(env, car(u), out);
    print_union_elements(env, cdr(u), out);
    return;
  }
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), u));
  if (!out.empty()) out += ", ";
  out += text.get();
}
}  // namespace

// Without extra variables nothing is written, not even the VAR heading.
void invgen_append_var_declarations(PellumEnv* env, const InvgenFPStruct* s, std::FILE* stream) {
  if (s->extra_vars.empty()) return;
  std::fprintf(stream, "\nVAR\n");
  for (const InvgenExtraVar& v : s->extra_vars) {
    std::string type;
    if (node_get_type(v.domain) == UNION) {
      print_union_elements(env, v.domain, type);
      type = "{" + type + "}";
    } else {
      const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), v.domain));
      type = text.get();
    }
    // The first character of the name is skipped, so a name must hold at least one.
    std::fprintf(stream, "\t%s : %s;\n", v.name + 1, type.c_str());
  }
}
