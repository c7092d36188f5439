// The step after instantiation. Processes get an input selector over their
// names and a "running" define each; INIT, INVAR, TRANS and the fairness
// lists are flattened; the assignment bodies of every process are flattened
// and recorded per variable (a next value assigned in several processes
// becomes a case over their running conditions); then, unless syntactic
// checks are disabled, the next-usage checks, the type checker and the
// input-variable and assignment checks run on the result.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileInstantiateModule.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Key under which the selector node is kept in the environment. declare_processes sets it, and the
// presence of a value is what makes next assignments conditional on their process.
// compileInstantiate.cpp spells the same string in a constant of its own and removes the value on
// quit, so the two must stay identical.
constexpr const char* kProcSelector = "proc_selector_vname";

// The resolved name serves as a key in the per-variable table, so a variable reached through
// different contexts must come out as one and the same name.
Node* resolved(SymbTable* st, Node* name, Node* context) {
  return SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
}

// The process selector, its constants and the running defines.
void declare_processes(PellumEnv* env, SymbTable* st, SymbLayer* layer, FlatHierarchy* fh) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  ErrorMgr_warning_processes_deprecated(errmgr);

  // instantiate_scalar builds this same name and compares it by pointer, which is how it lets the
  // selector have dotted values. The two constructions have to match.
  Node* selector = NodeMgr_find_node(nodes, DOT, nullptr, Compile_make_atom(env, "_process_selector_"));
  // Stored before the assignments are flattened, because compileFlattenProcessRecur tests this
  // value to choose between chaining next assignments and refusing a second one.
  PellumEnv_set_value(env, kProcSelector, selector);

  Node* contexts = nullptr;
  bool main_named = false;
  // The top module has a null name in the assign list, so it is shown as the atom "main". With
  // processes p1 and p2 declared in that order the list reads top, p2, p1, and after the reversal
  // below contexts is main, p2, p1.
  for (Node* l = FlatHierarchy_get_assign(fh); l != nullptr; l = cdr(l)) {
    Node* p = car(car(l));
    if (p == nullptr && !main_named) {
      p = Compile_make_atom(env, "main");
      main_named = true;
    }
    contexts = NodeMgr_cons(nodes, p, contexts);
  }
  contexts = node_list_reverse(contexts);

  if (SymbTable_is_symbol_declared(st, selector)) ErrorMgr_error_redefine_operator(errmgr, selector);
  Compile_declare_constants(st, layer, contexts);
  // The selector's type owns the list of values.
  Node* values = nullptr;
  for (Node* l = contexts; l != nullptr; l = cdr(l)) {
    Node* v = car(l);
    // Process names such as p.q are dotted and go through name resolution, so that the values of
    // the type carry the same names as the declared constants; the plain atom "main" needs no
    // resolution.
    v = node_get_type(v) == DOT ? resolved(st, v, nullptr) : NodeMgr_share_node(nodes, v);
    values = NodeMgr_cons(nodes, v, values);
  }
  values = node_list_reverse(values);
  // As an input variable the selector is not part of the state, so the process that runs is chosen
  // afresh at a step.
  SymbLayer_declare_input_var(layer, selector, SymbType_create(env, SYMB_TYPE_ENUM, values));

  Node* running = Compile_make_atom(env, "running");
  for (Node* l = FlatHierarchy_get_assign(fh); l != nullptr; l = cdr(l)) {
    Node* p = car(car(l));
    // Resolving "running" inside p gives one define for each process: for main and p1 these are
    // running := (selector = main) and p1.running := (selector = p1). The define's context is null
    // because its body is already made of resolved names.
    Node* name = resolved(st, running, p);
    if (SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_redefine_operator(errmgr, name);
    Node* value = p == nullptr ? Compile_make_atom(env, "main") : resolved(st, p, nullptr);
    SymbLayer_declare_define(layer, name, nullptr, NodeMgr_find_node(nodes, EQUAL, selector, value));
  }
  NodeMgr_free_list(nodes, contexts);
}

// Flattens every element of an expression list in place of a fresh list.
Node* flatten_list(SymbTable* st, NodeMgr* nodes, Node* list, Node* context) {
  // Prepending reverses the elements and the final reversal restores the order of the input. The
  // input cells are left alone, so the caller still has to free them.
  Node* result = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    result = NodeMgr_cons(nodes, Compile_flatten_expr(st, car(l), context), result);
  }
  return node_list_reverse(result);
}

// Both halves of a fairness pair are flattened separately, since instantiate_section wrapped each
// in its own context. New pair cells are built here; the caller releases the old ones as well as
// the old list.
Node* flatten_pairs(SymbTable* st, NodeMgr* nodes, Node* list, Node* context) {
  Node* result = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* pair = NodeMgr_cons(nodes, Compile_flatten_expr(st, car(car(l)), context),
                              Compile_flatten_expr(st, cdr(car(l)), context));
    result = NodeMgr_cons(nodes, pair, result);
  }
  return node_list_reverse(result);
}

void flatten_assignments(PellumEnv* env, SymbTable* st, FlatHierarchy* fh) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* pairs = FlatHierarchy_get_assign(fh);
  if (pairs == nullptr) return;
  // The top module's pair first, then the other processes in the order in
  // which they were instantiated.
  Node* rest = NodeMgr_list_reverse_copy(nodes, cdr(pairs));
  Node* todo = NodeMgr_cons(nodes, car(pairs), rest);
  Node* running = Compile_make_atom(env, "running");
  Node* result = nullptr;
  for (Node* l = todo; l != nullptr; l = cdr(l)) {
    Node* p = car(car(l));
    // The body was wrapped in its instance contexts during instantiation, so a null outer context
    // is enough. The result has absolute names, which is why null is passed on to
    // compileFlattenProcessRecur too.
    Node* body = Compile_flatten_expr(st, cdr(car(l)), nullptr);
    // Resolved for single-process models as well, where no such define is declared;
    // compileFlattenProcessRecur then does not put it into a value.
    Node* running_name = resolved(st, running, p);
    result = NodeMgr_cons(nodes, NodeMgr_cons(nodes, p, body), result);
    compileFlattenProcessRecur(env, st, body, nullptr, running_name, fh);
  }
  NodeMgr_free_list(nodes, todo);
  FlatHierarchy_set_assign(fh, result);
}

// A spec node holds its formula on the left and its name on the right, so just the left side is
// checked. The formula still carries its own context, hence the null one here.
void check_spec_list(SymbTable* st, Node* list, bool next_allowed) {
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* spec = car(l);
    if (spec == nullptr) continue;
    Compile_check_next_usage(st, car(spec), nullptr, next_allowed);
  }
}

// The flag says whether next may occur. It is true for TRANS, invariant specs and LTL specs and
// false for the other sections and property lists.
void check_next_usage(SymbTable* st, FlatHierarchy* fh) {
  Compile_check_next_usage(st, FlatHierarchy_get_init(fh), nullptr, false);
  Compile_check_next_usage(st, FlatHierarchy_get_invar(fh), nullptr, false);
  Compile_check_next_usage(st, FlatHierarchy_get_trans(fh), nullptr, true);
  Compile_check_next_usage(st, FlatHierarchy_get_justice(fh), nullptr, false);
  Compile_check_next_usage(st, FlatHierarchy_get_compassion(fh), nullptr, false);
  check_spec_list(st, FlatHierarchy_get_compute(fh), false);
  check_spec_list(st, FlatHierarchy_get_ctlspec(fh), false);
  check_spec_list(st, FlatHierarchy_get_invarspec(fh), true);
  check_spec_list(st, FlatHierarchy_get_ltlspec(fh), true);
  check_spec_list(st, FlatHierarchy_get_pslspec(fh), false);

  // The walk covers the defines of the whole symbol table, not just those of the layer being
  // flattened. A define may contain next, because it can be used where next is allowed, but its
  // next must not be applied to inputs.
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_DEFINE | STT_ARRAY_DEFINE); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    Node* name = SymbTable_iter_get_symbol(st, &iter);
    Compile_check_next_usage(st, name, nullptr, true);
    Compile_check_no_next_inputs(st, name, nullptr);
  }
}

void type_check(PellumEnv* env, SymbTable* st, SymbLayer* layer, FlatHierarchy* fh) {
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  TypeChecker* checker = SymbTable_get_type_checker(st);
  // The declarations of the layer are checked before the constraints, which are built from the
  // symbols declared there.
  if (!TypeChecker_check_layer(checker, layer)) ErrorMgr_error_type_system_violation(errmgr);
  Node* bodies = nullptr;
  for (Node* l = FlatHierarchy_get_assign(fh); l != nullptr; l = cdr(l)) {
    // The checker gets the bare assignment bodies, so the process name on the left of each pair is
    // dropped. The list is temporary and the guard below frees it on an error exit too.
    bodies = NodeMgr_cons(nodes, cdr(car(l)), bodies);
  }
  ScopeExit free_bodies([&] { NodeMgr_free_list(nodes, bodies); });
  if (!TypeChecker_check_constrains(checker, FlatHierarchy_get_init(fh), FlatHierarchy_get_trans(fh),
                                    FlatHierarchy_get_invar(fh), bodies, FlatHierarchy_get_justice(fh),
                                    FlatHierarchy_get_compassion(fh))) {
    ErrorMgr_error_type_system_violation(errmgr);
  }
}

}  // namespace

void Compile_flatten_sections(PellumEnv* env, SymbTable* st, SymbLayer* layer, FlatHierarchy* fh, Node* context,
                              bool is_process, bool build_constraints) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);

  Node* pairs = FlatHierarchy_get_assign(fh);
  // One pair is just the top module; a second pair means that a process was instantiated. The
  // declarations come before the flattening below because the sections may mention "running",
  // which has to be a known symbol by then.
  if (is_process && pairs != nullptr && cdr(pairs) != nullptr) declare_processes(env, st, layer, fh);

  FlatHierarchy_set_init(fh, Compile_flatten_expr(st, FlatHierarchy_get_init(fh), context));
  FlatHierarchy_set_trans(fh, Compile_flatten_expr(st, FlatHierarchy_get_trans(fh), context));
  FlatHierarchy_set_invar(fh, Compile_flatten_expr(st, FlatHierarchy_get_invar(fh), context));

  // instantiate_section prepended the fairness conditions, so reversing restores the written
  // order. flatten_list returns new cells, and the old ones are freed right after.
  Node* justice = node_list_reverse(FlatHierarchy_get_justice(fh));
  FlatHierarchy_set_justice(fh, flatten_list(st, nodes, justice, context));
  NodeMgr_free_list(nodes, justice);
  Node* compassion = node_list_reverse(FlatHierarchy_get_compassion(fh));
  FlatHierarchy_set_compassion(fh, flatten_pairs(st, nodes, compassion, context));
  // These pair cells were made by instantiate_section and have been replaced by those of
  // flatten_pairs, so they are freed one by one before the list that holds them.
  for (Node* l = compassion; l != nullptr; l = cdr(l)) NodeMgr_free_node(nodes, car(l));
  NodeMgr_free_list(nodes, compassion);

  // The property lists are just put back into written order. Their formulas stay unflattened and
  // keep the context wrapper that add_spec gave them.
  FlatHierarchy_set_ctlspec(fh, node_list_reverse(FlatHierarchy_get_ctlspec(fh)));
  FlatHierarchy_set_ltlspec(fh, node_list_reverse(FlatHierarchy_get_ltlspec(fh)));
  FlatHierarchy_set_invarspec(fh, node_list_reverse(FlatHierarchy_get_invarspec(fh)));
  FlatHierarchy_set_pslspec(fh, node_list_reverse(FlatHierarchy_get_pslspec(fh)));
  FlatHierarchy_set_compute(fh, node_list_reverse(FlatHierarchy_get_compute(fh)));
  FlatHierarchy_set_property_patterns(fh, node_list_reverse(FlatHierarchy_get_property_patterns(fh)));

  flatten_assignments(env, st, fh);

  if (build_constraints) FlatHierarchy_calculate_vars_constrains(fh);

  // This return also skips the input-variable and assignment checks at the end, but the flattened
  // sections and the per-variable data are already in place.
  if (get_disable_syntactic_checks(env)) {
    StreamMgr_print_output(streams, "WARNING *** Input model well-formance check skipped ***\n");
    return;
  }
  check_next_usage(st, fh);
  type_check(env, st, layer, fh);
  if (is_process) {
    Compile_check_input_vars(st, fh);
    Compile_check_assigns(st, FlatHierarchy_get_assign(fh));
  }
}

bool Compile_has_process_selector(PellumEnv* env) { return PellumEnv_get_value(env, kProcSelector) != nullptr; }

void compileFlattenProcessRecur(PellumEnv* env, SymbTable* st, Node* assign, Node* context, Node* running,
                                FlatHierarchy* fh) {
  // The walk goes down to single assignments: CONTEXT replaces the current context, CONS and AND
  // are visited left before right, and an EQDEF leaves the switch to be recorded below. An empty
  // branch adds nothing.
  if (assign == nullptr) return;
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  CompileLineScope line(assign);
  switch (node_get_type(assign)) {
    case CONTEXT:
      compileFlattenProcessRecur(env, st, cdr(assign), car(assign), running, fh);
      return;
    case CONS:
    case AND:
      compileFlattenProcessRecur(env, st, car(assign), context, running, fh);
      compileFlattenProcessRecur(env, st, cdr(assign), context, running, fh);
      return;
    case EQDEF:
      break;
    default:
      ErrorMgr_internal_error(errmgr, "compileFlattenProcessRecur: type = %d", node_get_type(assign));
  }
  Node* target = car(assign);
  Node* value = cdr(assign);
  Node* key;
  switch (node_get_type(target)) {
    case NEXT: {
      Node* var = resolved(st, car(target), context);
      key = NodeMgr_find_node(nodes, NEXT, var, nullptr);
      Node* previous = FlatHierarchy_lookup_assign(fh, key);
      // Suppose p1 assigns a to next(x) and p2 assigns b. After p1 the value is "case p1.running:
      // a; else x"; after p2 it is "case p2.running: b; else (case p1.running: a; else x)". When
      // neither process runs, x keeps its value.
      if (PellumEnv_get_value(env, kProcSelector) != nullptr) {
        value = NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, running, value),
                                 previous != nullptr ? previous : var);
      } else if (previous != nullptr) {
        // Without a selector there is no running condition to tell two next assignments of a
        // variable apart, so the second one is an error.
        ErrorMgr_error_assigned_twice(errmgr, var);
      }
      break;
    }
    case SMALLINIT: {
      Node* var = resolved(st, car(target), context);
      key = NodeMgr_find_node(nodes, SMALLINIT, var, nullptr);
      // Initial values do not depend on which process runs, so a second init of the same variable
      // is an error even when it comes from another process.
      if (FlatHierarchy_lookup_assign(fh, key) != nullptr) ErrorMgr_error_assigned_twice(errmgr, var);
      break;
    }
    default:
      // The key here is the bare variable, distinct from the NEXT and SMALLINIT keys above. The
      // table can therefore hold both an init and a next assignment for one variable without a
      // clash.
      key = resolved(st, target, context);
      if (FlatHierarchy_lookup_assign(fh, key) != nullptr) ErrorMgr_error_assigned_twice(errmgr, key);
      break;
  }
  // For a next assignment in a further process, value already contains the earlier one as its else
  // branch, so recording it under the same key loses nothing.
  FlatHierarchy_insert_assign(fh, key, value);
}
