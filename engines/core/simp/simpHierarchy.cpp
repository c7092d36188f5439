// Hierarchy normalisation, cleanup of unused symbols, predicate clusters and
// predicate abstraction (see simpHierarchy.h).
#include "engines/core/simp/simpHierarchy.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/PredicateExtractor.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvTimers.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Copies the members out, so a caller can change the set or the hierarchy behind it while looping.
// The set itself is not released.
std::vector<Node*> members(Set_t set) {
  std::vector<Node*> out;
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it))
    out.push_back(static_cast<Node*>(Set_get_member(set, it)));
  return out;
}

// A null expression stands for an absent section and stays null, so that normalising does not
// invent a section.
Node* normalise(PredicateNormaliser* norm, Node* e) {
  return e == nullptr ? nullptr : PredicateNormaliser_normalise_expr(norm, e);
}

// The assignment left sides of a variable that exist in the hierarchy.
std::vector<Node*> assign_keys(PellumEnv* env, FlatHierarchy* fh, Node* v) {
  std::vector<Node*> out;
  for (Node* key : {NodeMgr_find_node(nodes_of(env), NEXT, v, nullptr), NodeMgr_find_node(nodes_of(env), SMALLINIT, v, nullptr), v})
    if (FlatHierarchy_lookup_assign(fh, key) != nullptr) out.push_back(key);
  return out;
}

// Every fairness element through a function (a compassion pair side by side).
template <class F> Node* map_fairness(PellumEnv* env, Node* list, F&& f) {
  // A CONS element is a compassion pair and f is applied to each half; any other element goes to f
  // whole. Since a null element is passed on as well, f must accept null. Cells are prepended, and
  // the final reversal restores the order. Some callers want only the visits and ignore the
  // returned list.
  Node* out = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* e = car(l);
    Node* r = e != nullptr && node_get_type(e) == CONS ? NodeMgr_cons(nodes_of(env), f(car(e)), f(cdr(e))) : f(e);
    out = NodeMgr_cons(nodes_of(env), r, out);
  }
  return node_list_reverse(out);
}

// Walks down through AND only, so an EQDEF below another operator stays. For (x := 1) & (y | z)
// the first conjunct becomes TRUE and the second is kept as it is.
Node* drop_assignments(PellumEnv* env, Node* e) {
  if (e == nullptr) return nullptr;
  if (node_get_type(e) == EQDEF) return ExprMgr_true(exprs_of(env));
  if (node_get_type(e) == AND)
    return ExprMgr_and(exprs_of(env), drop_assignments(env, node_get_left(e)), drop_assignments(env, node_get_right(e)));
  return e;
}

// Takes over s and releases it, so the caller must not use that set afterwards. The accumulator is
// reassigned because Set_union returns the resulting set.
void add_vars(Set_t* acc, Set_t s) {
  *acc = Set_union(*acc, s);
  Set_release(s);
}

}  // namespace

// Builds a new hierarchy over the same symbol table and leaves the given one unchanged. The caller
// destroys the result but not the table. Predicates are later looked up by node pointer, which
// works only if every section has gone through the same normaliser.
FlatHierarchy* simp_normalise_hierarchy(FlatHierarchy* fh) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  PellumEnv* env = SymbTable_get_environment(st);
  PredicateNormaliser* norm = PredicateNormaliser_create(st);
  FlatHierarchy* out = FlatHierarchy_create(st);
  for (Node* v : members(FlatHierarchy_get_vars(fh))) {
    FlatHierarchy_add_var(out, v);
    // Assignments are looked up for state and frozen variables only; an input is just added to the
    // variable list.
    if (!SymbTable_is_symbol_state_frozen_var(st, v)) continue;
    for (Node* key : assign_keys(env, fh, v))
      FlatHierarchy_insert_assign(out, key, normalise(norm, FlatHierarchy_lookup_assign(fh, key)));
  }
  FlatHierarchy_set_trans(out, normalise(norm, FlatHierarchy_get_trans(fh)));
  FlatHierarchy_set_init(out, normalise(norm, FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(out, normalise(norm, FlatHierarchy_get_invar(fh)));
  FlatHierarchy_set_input(out, normalise(norm, FlatHierarchy_get_input(fh)));
  auto n = [&](Node* e) { return normalise(norm, e); };
  FlatHierarchy_set_compassion(out, map_fairness(env, FlatHierarchy_get_compassion(fh), n));
  FlatHierarchy_set_justice(out, map_fairness(env, FlatHierarchy_get_justice(fh), n));
  FlatHierarchy_set_ctlspec(out, simp_normalise_spec_list(env, norm, FlatHierarchy_get_ctlspec(fh)));
  FlatHierarchy_set_invarspec(out, simp_normalise_spec_list(env, norm, FlatHierarchy_get_invarspec(fh)));
  FlatHierarchy_set_pslspec(out, simp_normalise_spec_list(env, norm, FlatHierarchy_get_pslspec(fh)));
  FlatHierarchy_set_ltlspec(out, simp_normalise_spec_list(env, norm, FlatHierarchy_get_ltlspec(fh)));
  FlatHierarchy_set_compute(out, simp_normalise_spec_list(env, norm, FlatHierarchy_get_compute(fh)));
  PredicateNormaliser_destroy(norm);
  return out;
}

namespace {

// A specification in normal form; the bounds of a COMPUTE (MIN/MAX) one are
// normalised each on its own.
Node* normalise_spec(PellumEnv* env, PredicateNormaliser* norm, Node* e) {
  // The context is peeled off to see whether the body is a MIN or MAX. If so, each bound is
  // wrapped in that context again before it is normalised, because the rebuilt MIN or MAX node no
  // longer carries it: MIN(a, b) in context m becomes MIN over a in m and b in m. All other
  // specifications are normalised whole, context included.
  Node* ctx = nullptr;
  Node* body = e;
  if (e != nullptr && node_get_type(e) == CONTEXT) {
    ctx = node_get_left(e);
    body = node_get_right(e);
  }
  if (body != nullptr && (node_get_type(body) == MINU || node_get_type(body) == MAXU)) {
    NodeMgr* nodes = nodes_of(env);
    Node* l = normalise_spec(env, norm, NodeMgr_find_node(nodes, CONTEXT, ctx, node_get_left(body)));
    Node* r = normalise_spec(env, norm, NodeMgr_find_node(nodes, CONTEXT, ctx, node_get_right(body)));
    return NodeMgr_find_node(nodes, node_get_type(body), l, r);
  }
  return PredicateNormaliser_normalise_specification(norm, e);
}

}  // namespace

// Rebuilds each property node around its normalised expression and keeps its kind, so that later
// passes can still tell an LTL property from an invariant. Empty entries are left out.
Node* simp_normalise_spec_list(PellumEnv* env, PredicateNormaliser* norm, Node* list) {
  Node* out = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* spec = car(l);
    if (spec == nullptr) continue;
    Node* e = normalise_spec(env, norm, node_get_left(spec));
    out = NodeMgr_cons(nodes_of(env), NodeMgr_find_node(nodes_of(env), node_get_type(spec), e, nullptr), out);
  }
  return out;
}

// Accepts a list or a single property node, because the recursion calls it on both the head and
// the tail of a cell. A null list gives an empty set. The caller owns the returned set and must
// release it.
Set_t simp_spec_list_vars(SymbTable* st, Node* list) {
  if (list == nullptr) return Set_make_empty();
  const int t = node_get_type(list);
  if (t == CONS) {
    Set_t a = simp_spec_list_vars(st, car(list));
    Set_t b = simp_spec_list_vars(st, cdr(list));
    a = Set_union(a, b);
    Set_release(b);
    return a;
  }
  if (t == SPEC || t == LTLSPEC || t == PSLSPEC || t == INVARSPEC || t == COMPUTE)
    return Compile_get_expr_vars(st, node_get_left(list), nullptr);
  // Any other node kind is an error. No value is returned after this call, so it must not come
  // back.
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(SymbTable_get_environment(st), ENV_ERROR_MANAGER),
                        "Unable to determine the dependencies of the properties obtained from FlatHierarchy.");
}

// Collects the variables still in use, then removes the others, and the DEFINEs that depend on
// them, from the hierarchy and its symbol table. The table is changed in place, which is why the
// callers here pass a hierarchy built on a copy. The used set must be complete before the first
// removal.
void simp_cleanup_hierarchy(PellumEnv* env, FlatHierarchy* fh) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  if (opt_verbose_level_above(env, 1)) Logger_log(logger_of(env), "Starting hierarchy cleanup...\n");
  std::vector<Node*> candidates = members(FlatHierarchy_get_vars(fh));
  Set_t used = Set_make_empty();
  auto use = [&](Node* e) {
    if (e != nullptr) add_vars(&used, Compile_get_expr_vars(st, e, nullptr));
  };
  for (Node* v : candidates) {
    if (!SymbTable_is_symbol_state_frozen_var(st, v)) continue;
    std::vector<Node*> keys = assign_keys(env, fh, v);
    // An assigned variable counts as used even if nothing reads it, because its assignment stays
    // in the hierarchy and needs the declaration.
    if (!keys.empty()) used = Set_add_member(used, v);
    for (Node* key : keys) use(FlatHierarchy_lookup_assign(fh, key));
  }
  use(FlatHierarchy_get_trans(fh));
  use(FlatHierarchy_get_init(fh));
  use(FlatHierarchy_get_invar(fh));
  // A compassion pair is split so that the variables of both halves are counted; a justice element
  // is taken whole.
  auto use_fairness = [&](Node* list) {
    for (Node* l = list; l != nullptr; l = cdr(l)) {
      Node* e = car(l);
      if (e != nullptr && node_get_type(e) == CONS) {
        use(car(e));
        use(cdr(e));
      } else {
        use(e);
      }
    }
  };
  use_fairness(FlatHierarchy_get_compassion(fh));
  use_fairness(FlatHierarchy_get_justice(fh));
  use(FlatHierarchy_get_input(fh));
  for (Node* list : {FlatHierarchy_get_ctlspec(fh), FlatHierarchy_get_invarspec(fh), FlatHierarchy_get_pslspec(fh),
                     FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_compute(fh)})
    add_vars(&used, simp_spec_list_vars(st, list));
  std::vector<Node*> unused;
  for (Node* v : candidates)
    if (!Set_is_member(used, v)) unused.push_back(v);
  // DEFINEs over removed variables go too.
  std::vector<Node*> defines;
  // The DEFINEs are examined while every variable is still declared, since their expanded bodies
  // may mention the ones about to go. They are collected first and removed later, so the table
  // does not change under the iterator.
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_DEFINE); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    Node* d = SymbTable_iter_get_symbol(st, &it);
    Set_t deps = Compile_get_expr_vars(st, SymbTable_get_define_expanded_body(st, d), nullptr);
    for (Node* v : unused)
      if (Set_is_member(deps, v)) {
        // One removed variable is enough. Without the break, a DEFINE over two unused variables
        // would be listed, and so removed, twice.
        defines.push_back(d);
        break;
      }
    Set_release(deps);
  }
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  for (Node* v : unused) {
    // The warning is for state variables only; other unused variables go without it and show up
    // just in the verbose log.
    if (SymbTable_is_symbol_state_var(st, v)) {
      StreamMgr_print_error(s, "WARNING! I'm going to remove '");
      StreamMgr_nprint_error(s, printer_of(env), "%N", v);
      StreamMgr_print_error(s, "' variable because it is not used any more!\n");
      StreamMgr_print_error(s, "This could be a problem for future integration ");
      StreamMgr_print_error(s, "between old and new model!\n");
    }
    // The variable leaves its layer and the hierarchy together, so that the hierarchy does not
    // list a symbol its table no longer has.
    SymbLayer_remove_var(SymbTable_get_variable_layer(st, v), v);
    FlatHierarchy_remove_var(fh, v);
    if (opt_verbose_level_above(env, 1))
      Logger_nlog(logger_of(env), printer_of(env), "Removed '%N' variable because it is not used any more.\n", v);
  }
  for (Node* d : defines) {
    SymbLayer_remove_define(SymbTable_get_define_layer(st, d), d);
    if (opt_verbose_level_above(env, 1))
      Logger_nlog(logger_of(env), printer_of(env), "Removed '%N' define because it is not used any more.\n", d);
  }
  Set_release(used);
}

// Pairs each variable cluster with the predicates over it. The caller owns the sets and hands them
// back through simp_free_pred_clusters.
std::vector<SimpCluster> simp_compute_pred_clusters(PellumEnv* env, FlatHierarchy* fh) {
  PredicateExtractor* pe = PredicateExtractor_create(FlatHierarchy_get_symb_table(fh), false);
  PredicateExtractor_extract_from_hierarchy(pe, fh);
  std::vector<SimpCluster> out;
  Set_t clusters = PredicateExtractor_get_clusters(pe);
  for (Set_Iterator_t it = Set_first_iter(clusters); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    auto* cluster = reinterpret_cast<Set_t>(Set_get_member(clusters, it));
    // Both sets are copied because the extractor is destroyed before the function returns, while
    // the clusters live on.
    out.push_back(SimpCluster{Set_copy(cluster), Set_copy(PredicateExtractor_get_predicates_of_cluster(pe, cluster))});
  }
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "\nNEW predicate computation is done:\n  computation %d preds,  %d cluster\n",
               Set_get_size(PredicateExtractor_get_predicates(pe)), static_cast<int>(out.size()));
  PredicateExtractor_destroy(pe);
  return out;
}

// Clearing the vector after the releases leaves no entry that still points to a released set, so a
// second call finds nothing to do.
void simp_free_pred_clusters(std::vector<SimpCluster>& clusters) {
  for (SimpCluster& c : clusters) {
    Set_release(c.vars);
    Set_release(c.preds);
  }
  clusters.clear();
}

namespace {

// Every occurrence of a mapped predicate replaced by its variable.
struct PredSubst {
  PellumEnv* env;
  const SimpPredMap& map;
  std::unordered_map<Node*, Node*> memo;
  Node* run(Node* e) {
    if (e == nullptr) return nullptr;
    // The map is consulted before the leaf test, so that a predicate which is itself a plain name
    // can be replaced too. A hit ends the descent: predicates nested inside it are not looked at.
    auto hit = map.var_of.find(e);
    if (hit != map.var_of.end()) return hit->second;
    const int t = node_get_type(e);
    if (t == ATOM || t == NUMBER || t == TRUEEXP || t == FALSEEXP || t == FAILURE || t == NUMBER_UNSIGNED_WORD ||
        t == NUMBER_SIGNED_WORD || t == DOT || t == BIT || t == ARRAY)
      return e;
    // Expressions share subterms; without the memo a shared node would be rewritten once for each
    // path that leads to it.
    auto m = memo.find(e);
    if (m != memo.end()) return m->second;
    Node* l = run(node_get_left(e));
    Node* r = run(node_get_right(e));
    // When neither operand changed, the old node is returned and nothing is built.
    Node* out = l == node_get_left(e) && r == node_get_right(e) ? e : NodeMgr_find_node(nodes_of(env), t, l, r);
    memo[e] = out;
    return out;
  }
  // Only the expression of a property is rewritten; its kind, its right child and its place in the
  // list stay the same.
  Node* specs(Node* list) {
    Node* out = nullptr;
    for (Node* l = list; l != nullptr; l = cdr(l)) {
      Node* spec = car(l);
      out = NodeMgr_cons(nodes_of(env),
                         NodeMgr_find_node(nodes_of(env), node_get_type(spec), run(node_get_left(spec)), node_get_right(spec)),
                         out);
    }
    return node_list_reverse(out);
  }
};

}  // namespace

// Replaces the predicates of input-only clusters by boolean state variables and adds to the
// invariant the relation those variables must obey. The new layer is declared in the caller's
// symbol table; the copy used by the result is taken afterwards, so it holds the layer as well.
// Neither the copy nor the returned hierarchy is freed here.
FlatHierarchy* simp_predicate_abstraction(PellumEnv* env, FsmBuilder* /*builder*/, FlatHierarchy* fh,
                                          const std::vector<SimpCluster>& clusters, BddEnc* enc,
                                          SimpPredMap* map_out) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  ExprMgr* em = exprs_of(env);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  FlatHierarchy* normal = simp_normalise_hierarchy(fh);
  Node* invar = FlatHierarchy_get_invar(normal);
  SimpPredMap map;
  std::vector<Node*> fresh;
  SymbLayer* layer = SymbTable_get_layer(st, "Predicate_Abstraction");
  PredicateNormaliser* norm = PredicateNormaliser_create(st);
  for (const SimpCluster& c : clusters) {
    // A cluster qualifies only if it has variables and all of them are inputs, because they are
    // quantified away below. One state variable is enough to leave the cluster as it is.
    bool inputs_only = !Set_is_empty(c.vars);
    for (Node* v : members(c.vars))
      if (!SymbTable_is_symbol_input_var(st, v)) inputs_only = false;
    if (!inputs_only) continue;
    // Created on the first qualifying cluster, so a model without one gets no extra layer. Later
    // clusters add their variables to the same layer.
    if (layer == nullptr) {
      layer = SymbTable_create_layer(st, "Predicate_Abstraction", SYMB_LAYER_POS_TOP);
      SymbTable_add_layer_to_class(st, "Predicate_Abstraction", SymbTable_get_default_layers_class_name(st));
    }
    std::vector<Node*> constraints;
    std::vector<Node*> cluster_fresh;
    for (Node* p : members(c.preds)) {
      Node* np = PredicateNormaliser_normalise_expr(norm, p);
      // An assignment-like predicate gets no variable of its own. It only restricts the inputs, so
      // it enters the relation as an equality.
      if (node_get_type(np) == EQDEF) {
        constraints.push_back(ExprMgr_equal(em, node_get_left(np), node_get_right(np), st));
        continue;
      }
      // A predicate that already has a variable keeps it; a second one would leave the first
      // without a place in the rewritten model.
      if (map.var_of.count(np) != 0) continue;
      Node* v = SymbTable_get_fresh_symbol(st, "PA_");
      SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      map.var_of[np] = v;
      map.order.push_back(np);
      cluster_fresh.push_back(v);
      // Ties the variable to its predicate, so that quantifying the inputs leaves exactly the
      // truth combinations that some input value can produce.
      constraints.push_back(ExprMgr_iff(em, v, np));
    }
    // The BDD encoding needs the new variables before a constraint can be translated. The layer
    // goes into the boolean encoding first and then into the BDD one, and is taken out below in
    // reverse order. It is committed for one cluster at a time, so the next cluster declares its
    // variables while the layer is out of both encodings.
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), "Predicate_Abstraction");
    BaseEnc_commit_layer(enc, "Predicate_Abstraction");
    // Starts from true, conjoins the constraints and then removes the inputs. Take x in 0..3 with
    // v1 for x < 1 and v2 for x < 2: x = 0 gives (1, 1), x = 1 gives (0, 1), and 2 and 3 give (0,
    // 0). What remains is v1 -> v2, so the combination (1, 0) stays excluded although x is gone.
    BddHandle rel = BddHandle::one(dd);
    for (Node* k : constraints) rel = rel & BddHandle(dd, BddEnc_expr_to_bdd(enc, k, nullptr));
    const BddHandle cube(dd, BddEnc_get_vars_cube(enc, c.vars, 4));
    // The relation is turned back into an expression here because the layer is about to leave the
    // encoding, while the invariant needs the relation for good.
    Node* relation = BddEnc_bdd_to_expr(enc, rel.exists(cube).get());
    // The relation ranges over the new variables, so its BDD is let go before their layer is
    // removed.
    rel.reset(nullptr);
    if (opt_verbose_level_above(env, 1)) {
      Logger_log(logger_of(env), "Cluster vars: ");
      for (Node* v : members(c.vars)) Logger_nlog(logger_of(env), printer_of(env), "%N ", v);
      Logger_log(logger_of(env), "\n");
      Logger_nlog(logger_of(env), printer_of(env), "%N\n", relation);
    }
    invar = ExprMgr_and_nil(em, invar, relation);
    for (Node* v : cluster_fresh) fresh.push_back(v);
    BaseEnc_remove_layer(enc, "Predicate_Abstraction");
    BaseEnc_remove_layer(BoolEncClient_get_bool_enc(enc), "Predicate_Abstraction");
  }
  PredicateNormaliser_destroy(norm);
  // Created after the loop, when the map has its final contents.
  PredSubst subst{env, map, {}};
  SymbTable* copy = SymbTable_copy(st, nullptr);
  FlatHierarchy* out = FlatHierarchy_create(copy);
  // Assignments live in the assignment table: conjuncts that repeat them go.
  FlatHierarchy_set_init(out, subst.run(drop_assignments(env, FlatHierarchy_get_init(normal))));
  FlatHierarchy_set_trans(out, subst.run(drop_assignments(env, FlatHierarchy_get_trans(normal))));
  // This is the invariant extended by the relations of all treated clusters, not the one stored in
  // the normalised hierarchy.
  FlatHierarchy_set_invar(out, subst.run(drop_assignments(env, invar)));
  FlatHierarchy_set_input(out, subst.run(FlatHierarchy_get_input(normal)));
  // Fairness and COMPUTE are carried over too: dropping them would change
  // the verdicts of the abstracted model.
  auto f = [&](Node* e) { return subst.run(e); };
  FlatHierarchy_set_justice(out, map_fairness(env, FlatHierarchy_get_justice(normal), f));
  FlatHierarchy_set_compassion(out, map_fairness(env, FlatHierarchy_get_compassion(normal), f));
  FlatHierarchy_set_ctlspec(out, subst.specs(FlatHierarchy_get_ctlspec(normal)));
  FlatHierarchy_set_ltlspec(out, subst.specs(FlatHierarchy_get_ltlspec(normal)));
  FlatHierarchy_set_invarspec(out, subst.specs(FlatHierarchy_get_invarspec(normal)));
  FlatHierarchy_set_pslspec(out, subst.specs(FlatHierarchy_get_pslspec(normal)));
  FlatHierarchy_set_compute(out, subst.specs(FlatHierarchy_get_compute(normal)));
  for (Node* v : members(FlatHierarchy_get_vars(normal))) {
    FlatHierarchy_add_var(out, v);
    if (!SymbTable_is_symbol_state_frozen_var(st, v)) continue;
    // The left side is kept as the key and only the right side is rewritten, so each variable
    // stays assigned in the same form as before.
    for (Node* key : assign_keys(env, normal, v)) FlatHierarchy_insert_assign(out, key, subst.run(FlatHierarchy_lookup_assign(normal, key)));
  }
  // The new variables have to be listed before the cleanup, which considers only listed variables.
  // The cleanup then drops inputs that occurred in nothing but replaced predicates.
  for (Node* v : fresh) FlatHierarchy_add_var(out, v);
  simp_cleanup_hierarchy(env, out);
  FlatHierarchy_destroy(normal);
  if (map_out != nullptr) *map_out = map;
  return out;
}

namespace {

// Each of the model's variables of the default layer class, in layer order.
std::vector<Node*> default_class_vars(SymbTable* st) {
  std::vector<Node*> out;
  for (char* name : *SymbTable_get_class_layer_names(st, nullptr)) {
    SymbLayer* layer = SymbTable_get_layer(st, name);
    if (layer == nullptr) continue;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it))
      out.push_back(SymbLayer_iter_get_symbol(layer, &it));
  }
  return out;
}

// Names without structure count as leaves here along with the literals, which ends the descent in
// has_operator.
bool is_leaf(Node* e) {
  switch (node_get_type(e)) {
    case FAILURE: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case TRUEEXP: case FALSEEXP:
      return true;
    default:
      return false;
  }
}

bool has_operator(Node* e, int op, std::unordered_set<Node*>& seen) {
  // A node seen before answers false without being searched again: if it had contained the
  // operator, the first visit would already have ended the search with true. The set is therefore
  // valid for one operator and one top-level call, and each caller starts with an empty one.
  if (e == nullptr || is_leaf(e) || !seen.insert(e).second) return false;
  if (node_get_type(e) == op) return true;
  return has_operator(node_get_left(e), op, seen) || has_operator(node_get_right(e), op, seen);
}

std::string to_string(PellumEnv* env, Node* e) {
  const CString s(MasterPrinter_node_to_string(printer_of(env), e));
  return s != nullptr ? s.get() : "";
}

void print_type(PellumEnv* env, std::FILE* out, SymbTable* st, Node* v) {
  const CString t(SymbType_sprint(SymbTable_get_var_type(st, v), printer_of(env)));
  std::fputs(t == nullptr ? "" : t.get(), out);
}

// The predicate section of a cluster's test model: each predicate of the
// model over the cluster's variables only, without next or init.
void write_cegar_predicates(PellumEnv* env, SymbTable* st, FlatHierarchy* fh, Set_t cluster, std::FILE* out) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  Set_t preds = simp_collect_predicates(st, fh);
  TypeChecker* tc = SymbTable_get_type_checker(st);
  // Whatever ends the loop, whether the last predicate, a break or an exception, the set of
  // predicates is released after it and the lines already written stay in the file.
  try {
    for (Node* p : members(preds)) {
      // Tested before the type check, so a predicate with next or init is passed over even if it
      // is not boolean.
      if (simp_expr_has_next(p) || simp_expr_has_init(p)) continue;
      SymbType* type = TypeChecker_get_expression_type(tc, p, nullptr);
      if (type == nullptr || !SymbType_is_boolean(type)) {
        // An error type ends the section without a message from here; a missing or other
        // non-boolean type is reported first. In both cases the remaining predicates are not
        // written.
        if (type == nullptr || !SymbType_is_error(type))
          StreamMgr_nprint_error(streams, printer_of(env), "Error: found non boolean predicate\n%N\n", p);
        break;
      }
      Set_t vars = Compile_get_expr_vars(st, p, nullptr);
      // The variables must form a subset of the cluster, so a predicate that reaches outside is
      // left out. One without any variables passes the test.
      bool inside = true;
      for (Node* v : members(vars))
        if (!Set_is_member(cluster, v)) inside = false;
      Set_release(vars);
      if (inside) std::fprintf(out, "PRED (%s);\n", to_string(env, p).c_str());
    }
  } catch (const std::exception&) {
    // An error while checking a predicate ends the cluster's section.
  }
  Set_release(preds);
}

// Builds the file names for one cluster: prefix m, number 3 and extension .smv give m_3.smv.
std::string numbered(const char* prefix, int n, const char* ext) {
  return std::string(prefix) + "_" + std::to_string(n) + ext;
}

}  // namespace

bool simp_expr_has_next(Node* e) {
  std::unordered_set<Node*> seen;
  return has_operator(e, NEXT, seen);
}

bool simp_expr_has_init(Node* e) {
  std::unordered_set<Node*> seen;
  return has_operator(e, SMALLINIT, seen);
}

// Gathers the predicates of the four sections, fairness and assignments; properties contribute
// none. Each expression is normalised first, so that equal predicates from different places become
// one node and enter the set once. The caller releases the returned set.
Set_t simp_collect_predicates(SymbTable* st, FlatHierarchy* fh) {
  PellumEnv* env = SymbTable_get_environment(st);
  PredicateNormaliser* norm = PredicateNormaliser_create(st);
  Set_t preds = Set_make_empty();
  auto add = [&](Node* e) {
    if (e != nullptr) PredicateNormaliser_get_predicates_only(norm, &preds, PredicateNormaliser_normalise_expr(norm, e));
  };
  add(FlatHierarchy_get_init(fh));
  add(FlatHierarchy_get_invar(fh));
  add(FlatHierarchy_get_trans(fh));
  add(FlatHierarchy_get_input(fh));
  // map_fairness serves as a visitor that splits compassion pairs; the list it returns is not
  // used.
  for (Node* list : {FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)})
    map_fairness(env, list, [&](Node* e) {
      add(e);
      return e;
    });
  // The assignment table is separate from the sections, so each entry is turned into an EQDEF node
  // to be searched like any other expression.
  for (Node* v : default_class_vars(st))
    for (Node* key : assign_keys(env, fh, v))
      add(NodeMgr_find_node(nodes_of(env), EQDEF, key, FlatHierarchy_lookup_assign(fh, key)));
  PredicateNormaliser_destroy(norm);
  return preds;
}

// Groups variables so that two of them share a cluster when a chain of predicates links them.
// Predicates over {a, b}, {c} and {b, c} first give two sets; the third predicate joins them into
// {a, b, c}. The caller owns each returned set.
std::vector<Set_t> simp_compute_var_clusters(FlatHierarchy* fh) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  Set_t preds = simp_collect_predicates(st, fh);
  // The owner map stores positions in this vector. Erasing a merged set would shift the later
  // positions, which is why it is only emptied.
  std::vector<std::vector<Node*>> sets;  // an emptied set stays as a hole
  std::unordered_map<Node*, std::size_t> owner;
  for (Node* p : members(preds)) {
    Set_t vars = Compile_get_expr_vars(st, p, nullptr);
    std::vector<Node*> vs = members(vars);
    Set_release(vars);
    // A predicate over constants links nothing, and vs[0] below needs at least one variable.
    if (vs.empty()) continue;
    auto first = owner.find(vs[0]);
    std::size_t current;
    if (first == owner.end()) {
      current = sets.size();
      sets.push_back({vs[0]});
      owner[vs[0]] = current;
    } else {
      current = first->second;
    }
    for (std::size_t i = 1; i < vs.size(); ++i) {
      auto other = owner.find(vs[i]);
      if (other == owner.end()) {
        sets[current].push_back(vs[i]);
        owner[vs[i]] = current;
      } else if (other->second != current) {
        // The current set moves into the other one, which becomes current.
        const std::size_t target = other->second;
        // The loop reads one vector and appends to another, as the two positions differ here. The
        // owner of each moved variable must follow, or a later predicate would find it in the
        // emptied set.
        for (Node* m : sets[current]) {
          sets[target].push_back(m);
          owner[m] = target;
        }
        sets[current].clear();
        // The remaining variables of this predicate have to join the merged set, so the position
        // moves along with the contents.
        current = target;
      }
    }
  }
  Set_release(preds);
  std::vector<Set_t> out;
  for (const std::vector<Node*>& s : sets) {
    if (s.empty()) continue;
    Set_t set = Set_make_empty();
    for (Node* v : s) set = Set_add_member(set, v);
    out.push_back(set);
  }
  return out;
}

// Cuts the model down to one cluster by way of a scalar FSM built for the cluster's variables. The
// result shares the symbol table with the given hierarchy, so the caller destroys the hierarchy
// alone. It carries no properties.
FlatHierarchy* simp_cluster_hierarchy(PellumEnv* env, FsmBuilder* builder, FlatHierarchy* fh, Set_t cluster_vars) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  SexpFsm* fsm = FsmBuilder_create_scalar_sexp_fsm(builder, fh, cluster_vars);
  FlatHierarchy* out = FlatHierarchy_create(st);
  // Assignment conjuncts are taken out of the FSM's sections because the assignments are entered
  // in the table further down; kept in both places they would be stated twice.
  FlatHierarchy_set_init(out, drop_assignments(env, SexpFsm_get_init(fsm)));
  FlatHierarchy_set_invar(out, drop_assignments(env, SexpFsm_get_invar(fsm)));
  FlatHierarchy_set_trans(out, drop_assignments(env, SexpFsm_get_trans(fsm)));
  FlatHierarchy_set_input(out, SexpFsm_get_input(fsm));
  auto same = [](Node* e) { return e; };
  FlatHierarchy_set_justice(out, map_fairness(env, SexpFsm_get_justice(fsm), same));
  FlatHierarchy_set_compassion(out, map_fairness(env, SexpFsm_get_compassion(fsm), same));
  // The variables are collected from the reduced sections, so variables outside the cluster are
  // listed too if a remaining expression mentions them.
  Set_t used = Set_make_empty();
  auto use = [&](Node* e) {
    if (e != nullptr) add_vars(&used, Compile_get_expr_vars(st, e, nullptr));
  };
  use(FlatHierarchy_get_init(out));
  use(FlatHierarchy_get_invar(out));
  use(FlatHierarchy_get_trans(out));
  use(FlatHierarchy_get_input(out));
  auto use_fairness = [&](Node* e) {
    use(e);
    return e;
  };
  map_fairness(env, FlatHierarchy_get_justice(out), use_fairness);
  map_fairness(env, FlatHierarchy_get_compassion(out), use_fairness);
  for (Node* v : members(used)) FlatHierarchy_add_var(out, v);
  Set_release(used);
  NodeMgr* nodes = nodes_of(env);
  for (Node* v : members(cluster_vars)) {
    // An assignment to the whole variable settles it, so init and next are looked up only when
    // there is none. The right sides come from the given hierarchy unchanged.
    Node* whole = FlatHierarchy_lookup_assign(fh, v);
    if (whole != nullptr) {
      FlatHierarchy_insert_assign(out, v, whole);
      continue;
    }
    for (Node* key : {NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)}) {
      Node* e = FlatHierarchy_lookup_assign(fh, key);
      if (e != nullptr) FlatHierarchy_insert_assign(out, key, e);
    }
  }
  SexpFsm_destroy(fsm);
  return out;
}

// Prints the clusters and, for the prefixes that are set, writes model files for each selected
// cluster. Cluster sets are borrowed from the extractor, which is why it is destroyed only at the
// very end.
void simp_write_pred_clusters_model(PellumEnv* env, SymbTable* st, FsmBuilder* builder, FlatHierarchy* fh,
                                    const SimpClusterReport& report) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* out = report.out != nullptr ? report.out : StreamMgr_get_output_stream(streams);
  long start = EnvTimers_cpu_time_ms();
  PredicateExtractor* pe = PredicateExtractor_create(st, false);
  PredicateExtractor_extract_from_hierarchy(pe, fh);
  const int npreds = Set_get_size(PredicateExtractor_get_predicates(pe));
  const long preds_ms = EnvTimers_cpu_time_ms() - start;
  start = EnvTimers_cpu_time_ms();
  Set_t cluster_set = PredicateExtractor_get_clusters(pe);
  const long clusters_ms = EnvTimers_cpu_time_ms() - start;
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "\nPredicateExtractor compute done:\n  %d preds (done in %.2f sec), %d cluster (done in %.2f sec)\n",
               npreds, preds_ms / 1000.0, Set_get_size(cluster_set), clusters_ms / 1000.0);
  std::fprintf(out, "------------ Predicate Clustering Information ------------\n");
  int number = 0;
  // The number advances in the loop header, so it moves on for skipped clusters too and always
  // names the position among all clusters. With numbers {0, 2}, the files end in _0 and _2.
  for (Set_Iterator_t it = Set_first_iter(cluster_set); !Set_is_end_iter(it); it = Set_next_iter(it), ++number) {
    auto* cluster = reinterpret_cast<Set_t>(Set_get_member(cluster_set, it));
    if (report.numbers != nullptr &&
        std::find(report.numbers->begin(), report.numbers->end(), number) == report.numbers->end())
      continue;
    // One variable in common with the filter is enough to select a cluster. Both selections apply,
    // so a cluster must pass the number list as well when that is given.
    if (report.filter != nullptr) {
      bool shares = false;
      for (Node* v : members(cluster))
        if (Set_is_member(report.filter, v)) shares = true;
      if (!shares) continue;
    }
    std::fprintf(out, "\n--------------------------------------------------\n---- Cluster %d \n \t [\n", number);
    for (Node* v : members(cluster)) {
      std::fprintf(out, " \t   %s : ", to_string(env, v).c_str());
      print_type(env, out, st, v);
      std::fprintf(out, "\n");
    }
    std::fprintf(out, " \t ]\n");
    if (report.print_predicates) {
      std::fprintf(out, " \t Predicates for Cluster %d\n \t (\n", number);
      for (Node* p : members(PredicateExtractor_get_predicates_of_cluster(pe, cluster)))
        std::fprintf(out, " \t   %s\n", to_string(env, p).c_str());
      std::fprintf(out, " \t )\n\n");
    }
    if (report.model_prefix != nullptr) {
      const std::string name = numbered(report.model_prefix, number, ".smv");
      std::fprintf(out, "---- Printing FSM SMV model for Cluster %d on file \"%s\"\n", number, name.c_str());
      std::FILE* model = std::fopen(name.c_str(), "w");
      // A model file that cannot be opened ends the whole loop, not just this cluster. The closing
      // line is still printed and the extractor still destroyed.
      if (model == nullptr) {
        StreamMgr_print_error(streams, "Error: unable to open file '%s'.\nFSM SVM model output is cancelled\n",
                              name.c_str());
        break;
      }
      FlatHierarchy* ch = simp_cluster_hierarchy(env, builder, fh, cluster);
      // Either flag asks for the boolean abstraction, but only the aggressive one is passed on, so
      // weak alone selects the call with false.
      if (report.weak || report.aggressive) {
        std::FILE* map = nullptr;
        if (report.map_prefix != nullptr) {
          const std::string map_name = numbered(report.map_prefix, number, ".map");
          map = std::fopen(map_name.c_str(), "w");
          // Unlike the model file, the map is optional: the failure is reported and the
          // abstraction runs with a null map.
          if (map == nullptr)
            StreamMgr_print_error(streams,
                                  "Warning: unable to open file '%s'.\nThe boolean abstraction map will not be produced.\n",
                                  map_name.c_str());
        }
        FlatHierarchy* abs = simp_boolean_abstraction(env, ch, cluster, report.aggressive, map);
        if (map != nullptr) std::fclose(map);
        // The table is fetched while the abstract hierarchy still exists, and is destroyed after
        // it. The branch below writes with the caller's table, which must stay alive.
        SymbTable* abs_st = FlatHierarchy_get_symb_table(abs);
        Compile_write_flat_fsm(env, model, abs_st, SymbTable_get_class_layer_names(abs_st, nullptr), "MODULE main", abs,
                               false);
        FlatHierarchy_destroy(abs);
        SymbTable_destroy(abs_st);
      } else {
        Compile_write_flat_fsm(env, model, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", ch, false);
      }
      FlatHierarchy_destroy(ch);
      std::fclose(model);
    }
    if (report.cegar_prefix != nullptr) {
      const std::string name = numbered(report.cegar_prefix, number, ".smv");
      std::fprintf(out, "---- Printing CEGAR test model for Cluster %d on file \"%s\"\n", number, name.c_str());
      std::FILE* model = std::fopen(name.c_str(), "w");
      if (model == nullptr) {
        StreamMgr_print_error(streams, "Error: unable to open file '%s'.\nCegar Test Model output is cancelled\n",
                              name.c_str());
        break;
      }
      // The test model declares every variable of the cluster under VAR, whatever its kind in the
      // original model, followed by the predicates and a property that is trivially true.
      std::fprintf(model, "MODULE main\nVAR\n");
      for (Node* v : members(cluster)) {
        std::fprintf(model, "%s : ", to_string(env, v).c_str());
        print_type(env, model, st, v);
        std::fprintf(model, ";\n");
      }
      std::fprintf(model, "\n");
      write_cegar_predicates(env, st, fh, cluster, model);
      std::fprintf(model, "\nINVARSPEC TRUE;\n");
      std::fclose(model);
    }
  }
  std::fprintf(out, "--------------------------------------------------\n");
  PredicateExtractor_destroy(pe);
}
