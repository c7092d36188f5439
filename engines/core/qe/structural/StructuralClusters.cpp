// Structural elimination by conjunct clusters: the negation normal form is
// walked above its `exists` nodes, and each `exists` node is solved by
// splitting its body into clusters of conjuncts linked by bound variables,
// eliminated one after the other (smallest first) with what is already
// known as context. Results are cached per body in the context.
#include <algorithm>
#include <functional>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/structural/StructuralInt.h"

namespace {

// The conjuncts through AND (positive) and OR (negative), each once.
void flatten_conjuncts(ExprMgr* em, std::vector<Node*>* out, Node* p, bool pos) {
  // The sign is carried down instead of rewriting the tree: !(a | !b) gives !a and b. A positive
  // OR or a negated AND is kept whole. Duplicates are found by comparing node pointers.
  const int type = node_get_type(p);
  if ((type == AND && pos) || (type == OR && !pos)) {
    flatten_conjuncts(em, out, node_get_left(p), pos);
    flatten_conjuncts(em, out, node_get_right(p), pos);
    return;
  }
  if (type == NOT) {
    flatten_conjuncts(em, out, node_get_left(p), !pos);
    return;
  }
  Node* c = pos ? p : ExprMgr_not(em, p);
  if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
}

}  // namespace

// Conjuncts that share bound variables, directly or through others, must be eliminated together;
// unlinked groups can be solved apart because the quantifier distributes over them. The front of
// the result is the part without bound variables, TRUE if there is none, so the list is never
// empty.
std::vector<Node*> structural_cluster_conjuncts(StructuralAbstraction* ctx, Set_t bound, Node* p) {
  ExprMgr* em = exprs_of(ctx->env);
  std::vector<Node*> conjuncts;
  flatten_conjuncts(em, &conjuncts, p, true);
  Node* free_part = ExprMgr_true(em);
  std::vector<Node*> clusters;
  for (size_t i = conjuncts.size(); i-- > 0;) {
    Node* c = conjuncts[i];
    Set_t mine = Set_intersection(Set_copy(structural_get_vars(ctx, c)), bound);
    if (Set_is_empty(mine)) {
      free_part = ExprMgr_and(em, free_part, c);
      continue;
    }
    bool joined = false;
    // c is merged into the nearest earlier conjunct that shares a bound variable, whose set then
    // covers both when the sweep reaches it. With x and y bound, p(x), q(y), r(x, y) first become
    // p and q & r, then the single cluster p & q & r.
    for (size_t j = i; j-- > 0;) {
      if (Set_intersects(structural_get_vars(ctx, conjuncts[j]), mine)) {
        conjuncts[j] = ExprMgr_and(em, conjuncts[j], c);
        joined = true;
        break;
      }
    }
    Set_release(mine);
    if (!joined) clusters.push_back(c);
  }
  clusters.insert(clusters.begin(), free_part);
  return clusters;
}

size_t structural_pick_smallest_cluster(StructuralAbstraction* ctx, const std::vector<Node*>& clusters) {
  size_t best = 0;
  int best_size = 0;
  for (size_t i = 0; i < clusters.size(); ++i) {
    // Free variables count as well as bound ones. Ties go to the earliest cluster; an empty list
    // yields 0, which is no valid position there, so callers check for emptiness first.
    const int size = Set_get_size(structural_get_vars(ctx, clusters[i]));
    if (i == 0 || size < best_size) {
      best = i;
      best_size = size;
    }
  }
  return best;
}

Node* Structural_EliminateQuantifiers(StructuralAbstraction* ctx, Node* p) {
  SymbTable* st = BaseEnc_get_symb_table(ctx->bdd_enc);
  Node* s = structural_normalise_predicates(st, structural_push_next(ctx, p, false));
  const bool trace = structural_verbose(ctx, 2);
  if (trace) structural_trace(ctx, "Structural_EliminateQuantifiers", __LINE__, "Reduced problem: ", s);
  s = structural_simplify(ctx, s);
  if (trace) structural_trace(ctx, "Structural_EliminateQuantifiers", __LINE__, "Simplified problem: ", s);
  s = structural_nnf(ctx->env, s);
  if (trace) structural_trace(ctx, "Structural_EliminateQuantifiers", __LINE__, "NNF problem: ", s);
  return structural_eliminate_nnf(ctx, s);
}

// Rebuilds the formula bottom-up with the `exists` nodes it meets replaced by their elimination.
// Null stands for the absent operand of a unary node and is passed through. The result may hold
// BDD leaves whose references pass to the caller.
Node* structural_eliminate_nnf(StructuralAbstraction* ctx, Node* p) {
  if (p == nullptr || structural_is_leaf(p)) return p;
  const int type = node_get_type(p);
  if (type == QE_EXISTS) return eliminate_problem(ctx, structural_get_vars(ctx, node_get_left(p)), node_get_right(p));
  Node* l = structural_eliminate_nnf(ctx, node_get_left(p));
  Node* r = structural_eliminate_nnf(ctx, node_get_right(p));
  if (type == AND || type == OR) {
    Node* result = type == AND ? structural_and(ctx, l, r) : structural_or(ctx, l, r);
    // The combined node has its own references to the BDD leaves, so those of the operands are
    // given back.
    structural_release_bdd_leaves(ctx, l);
    structural_release_bdd_leaves(ctx, r);
    return result;
  }
  // The second operand of these operators is put back as it stood, whatever the walk made of it.
  if (structural_is_bounded_temporal(type)) r = node_get_right(p);
  return ExprMgr_apply_op(exprs_of(ctx->env), BaseEnc_get_symb_table(ctx->bdd_enc), type, l, r);
}

std::vector<Node*> structural_get_layer_vars(StructuralAbstraction* ctx) {
  SymbTable* st = BaseEnc_get_symb_table(ctx->bdd_enc);
  std::vector<Node*> vars;
  for (const std::string& name : ctx->layer_names) {
    SymbLayer* layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  return vars;
}

// Each row shows the bound variables first, x where the cluster holds one, then, for each other
// variable it holds, the number of clusters with that variable. With x and y bound, a free and a
// in two clusters, a cluster over x and a starts with "x. 2". Counts of ten or more appear as ':'.
void structural_print_clusters(StructuralAbstraction* ctx, Set_t bound, const std::vector<Node*>& clusters) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(ctx->env, ENV_STREAM_MANAGER);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(ctx->env, ENV_WFF_PRINTER);
  const std::vector<Node*> vars = structural_get_layer_vars(ctx);
  auto occurs = [&](Node* var, Node* cluster) { return Set_is_member(structural_get_vars(ctx, cluster), var); };
  // The order of elimination: the free part, then the smallest cluster left.
  std::vector<Node*> order{clusters.front()};
  std::vector<Node*> rest(clusters.begin() + 1, clusters.end());
  while (!rest.empty()) {
    const size_t at = structural_pick_smallest_cluster(ctx, rest);
    order.push_back(rest[at]);
    rest.erase(rest.begin() + static_cast<long>(at));
  }
  for (Node* cluster : order) {
    std::string row;
    for (Node* v : vars) {
      if (Set_is_member(bound, v)) row.push_back(occurs(v, cluster) ? 'x' : '.');
    }
    row.push_back(' ');
    for (Node* v : vars) {
      if (Set_is_member(bound, v)) continue;
      if (!occurs(v, cluster)) {
        row.push_back('.');
        continue;
      }
      int count = 0;
      for (Node* c : clusters) count += occurs(v, c) ? 1 : 0;
      row.push_back(static_cast<char>('0' + std::min(count, 10)));
    }
    StreamMgr_nprint_output(streams, printer, "%s  %N\n", row.c_str(), cluster);
  }
}

namespace {

// The clusters' elimination of one body, as the switches say.
Node* eliminate_by_clusters(StructuralAbstraction* ctx, StructuralAssertStack* stack, Set_t bound, Node* p) {
  const QeStructuralParams& prm = ctx->params;
  std::vector<Node*> clusters = structural_cluster_conjuncts(ctx, bound, p);
  if (structural_verbose(ctx, 1)) {
    structural_trace(ctx, "eliminate_problem", __LINE__, "", nullptr);
    Logger_log(PellumEnv_get<Logger>(ctx->env, ENV_LOGGER), "partial problem, %d clusters\n",
               static_cast<int>(clusters.size()) - 1);
  }
  if (structural_verbose(ctx, 2)) structural_print_clusters(ctx, bound, clusters);
  Node* b = clusters.front();
  clusters.erase(clusters.begin());
  // Three ways to feed the stack: preassert_conjuncts asserts the whole body once; incrementality
  // asserts the free part and adds levels on top of it; otherwise each round asserts the known
  // part b and one cluster d, and the stack is reset before the next.
  if (prm.preassert_conjuncts) {
    structural_assert(ctx, stack, p);
  } else if (prm.incrementality) {
    structural_assert(ctx, stack, b);
  }
  // From here on b owns its BDD references, because each round releases the old b; the free part
  // taken from the body does not belong to this function.
  b = structural_copy_expr(ctx, b);
  while (!clusters.empty()) {
    const size_t at = structural_pick_smallest_cluster(ctx, clusters);
    Node* d = clusters[at];
    clusters.erase(clusters.begin() + static_cast<long>(at));
    Set_t keep = Set_difference(Set_copy(structural_get_vars(ctx, d)), bound);
    if (!prm.preassert_conjuncts) {
      if (prm.incrementality) {
        StructuralAssertStack_push(stack);
      } else {
        structural_assert(ctx, stack, b);
      }
      structural_assert(ctx, stack, d);
    }
    Node* f = nullptr;
    {
      ScopeExit release_keep([&] { Set_release(keep); });
      // b is released here only when the elimination unwinds.
      ScopeExit release_b([&] { structural_release_bdd_leaves(ctx, b); });
      f = structural_core_eliminate(ctx, stack, keep, bound);
      // The elimination returned normally, so b must outlive this scope: the conjunction below
      // still needs it.
      release_b.dismiss();
    }
    // Context is prepared only for a following cluster; after the last one the caller destroys the
    // stack anyway.
    if (!prm.preassert_conjuncts && !clusters.empty()) {
      if (prm.incrementality) {
        StructuralAssertStack_push(stack);
        structural_assert(ctx, stack, f);
      } else {
        StructuralAssertStack_reset(stack);
      }
    }
    // With free part a and clusters yielding f1 and f2, b goes from a to a & f1 and then to a & f1
    // & f2.
    Node* next = structural_and(ctx, b, f);
    structural_release_bdd_leaves(ctx, b);
    structural_release_bdd_leaves(ctx, f);
    b = next;
  }
  return b;
}

}  // namespace

Node* eliminate_problem(StructuralAbstraction* ctx, Set_t bound, Node* p) {
  auto cached = ctx->result_cache.find(p);
  Node* result;
  if (cached != ctx->result_cache.end()) {
    if (structural_verbose(ctx, 2)) {
      structural_trace(ctx, "eliminate_problem", __LINE__, "cache hit:", p);
    } else if (structural_verbose(ctx, 1)) {
      structural_trace(ctx, "eliminate_problem", __LINE__, "cache hit\n", nullptr);
    }
    ++ctx->hits;
    result = cached->second;
  } else {
    StructuralAssertStack* stack = structural_new_stack(ctx);
    {
      // Destroys the stack on normal exit and when an error unwinds; in the latter case nothing is
      // cached, as the store below is not reached.
      ScopeExit destroy_stack([&] { StructuralAssertStack_destroy(stack); });
      if (!ctx->params.analyze_conjuncts) {
        Set_t keep = Set_difference(Set_copy(structural_get_vars(ctx, p)), bound);
        ScopeExit release_keep([&] { Set_release(keep); });
        structural_assert(ctx, stack, p);
        result = structural_core_eliminate(ctx, stack, keep, bound);
      } else {
        result = eliminate_by_clusters(ctx, stack, bound, p);
      }
    }
    ctx->result_cache[p] = result;
  }
  // The cache keeps its own references to BDD leaves and the caller gets a copy to release;
  // handing out the stored node itself would leave the cache with released leaves on the next hit.
  return structural_copy_expr(ctx, result);
}
