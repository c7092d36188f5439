// Miniscoping and recursive structural elimination (the default path).
// Miniscoping pushes every `exists` node as low as it goes: over the
// disjuncts that do not mention its variables, optionally over a
// disjunctive normal form of its body, and over independent clusters of a
// quantifier-free conjunction. The recursive elimination then solves every
// `exists` node with its own body through the core engine and combines the
// results along the AND and OR structure.
#include <algorithm>
#include <functional>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/structural/StructuralInt.h"

namespace {

// Eliminates in two passes: structural_miniscope rewrites the formula until its quantifiers sit
// low, then structural_eliminate_recur solves them from the inside of the AND and OR structure and
// caches the results. Both passes rely on equal nodes having equal pointers: the rewriting stops
// when a step returns the same node, and the marks in miniscoped and the result cache are looked
// up by node. Variable sets come from the context's memo and are borrowed, while results of the
// recursion carry leaf references that the receiver must release.
SymbTable* symbols_of(StructuralAbstraction* ctx) { return BaseEnc_get_symb_table(ctx->bdd_enc); }

// The distinct operands of nested nodes of one operator, left to right.
void flatten_op(Node* f, int op, std::vector<Node*>* out) {
  if (node_get_type(f) == op) {
    flatten_op(node_get_left(f), op, out);
    flatten_op(node_get_right(f), op, out);
    return;
  }
  // Repeated operands are dropped by pointer, so a | (b | a) gives a, b.
  if (std::find(out->begin(), out->end(), f) == out->end()) out->push_back(f);
}

bool independent(StructuralAbstraction* ctx, Node* p, Node* q) {
  // The sets also hold the variables bound inside p or q. A disjunct with an inner quantifier over
  // the same variable therefore counts as dependent, which merely leaves it under the outer
  // quantifier.
  return !Set_intersects(structural_get_vars(ctx, p), structural_get_vars(ctx, q));
}

Node* make_exists(StructuralAbstraction* ctx, Node* vars, Node* body) {
  return NodeMgr_find_node(nodes_of(ctx->env), QE_EXISTS, vars, body);
}

// The disjuncts of a disjunction: the quantifier-free ones merged into one
// disjunction first, then the others in their order.
std::vector<Node*> split_disjuncts(StructuralAbstraction* ctx, Node* q) {
  ExprMgr* em = exprs_of(ctx->env);
  std::vector<Node*> all;
  flatten_op(q, OR, &all);
  Node* merged = ExprMgr_false(em);
  // Slot 0 is reserved for the merged quantifier-free part and is FALSE when there is none, so the
  // result always has at least one entry. For a | (exists x. p) | b it is {a | b, exists x. p}.
  std::vector<Node*> out{nullptr};
  for (Node* d : all) {
    if (structural_is_quantifier_free(d)) {
      merged = ExprMgr_or(em, merged, d);
    } else {
      out.push_back(d);
    }
  }
  out[0] = merged;
  return out;
}

bool has_disjunctive_conjunct(Node* b) {
  std::vector<Node*> conjuncts;
  flatten_op(b, AND, &conjuncts);
  return std::any_of(conjuncts.begin(), conjuncts.end(), [](Node* c) { return node_get_type(c) == OR; });
}

// exists v.(D1 & ... & Dn & c) as a disjunction over the products of the
// disjuncts, the products free of v taken out of the quantifier.
Node* distribute(StructuralAbstraction* ctx, Node* v, Node* b) {
  ExprMgr* em = exprs_of(ctx->env);
  std::vector<Node*> conjuncts;
  flatten_op(b, AND, &conjuncts);
  Node* c = ExprMgr_true(em);
  std::vector<std::vector<Node*>> disjunctions;
  for (Node* k : conjuncts) {
    if (node_get_type(k) == OR) {
      disjunctions.push_back(split_disjuncts(ctx, k));
    } else {
      c = ExprMgr_and(em, c, k);
    }
  }
  Node* free_part = ExprMgr_false(em);
  Node* quantified = ExprMgr_false(em);
  // Picks one disjunct from each disjunction and recurses. Since split_disjuncts merges the
  // quantifier-free ones, entries of 3 and 2 disjuncts give up to 6 products, while a disjunction
  // without quantifiers contributes one factor and does not multiply.
  std::function<void(size_t, Node*)> product = [&](size_t at, Node* partial) {
    if (at == disjunctions.size()) {
      Node* combination = ExprMgr_and(em, partial, c);
      if (independent(ctx, combination, v)) {
        free_part = ExprMgr_or(em, free_part, combination);
      } else {
        quantified = ExprMgr_or(em, quantified, make_exists(ctx, v, combination));
      }
      return;
    }
    for (Node* d : disjunctions[at]) {
      // Skips the FALSE that split_disjuncts puts in front when there is no quantifier-free
      // disjunct; its products would be FALSE.
      if (!ExprMgr_is_false(em, d)) product(at + 1, ExprMgr_and(em, partial, d));
    }
  };
  product(0, ExprMgr_true(em));
  return ExprMgr_or(em, free_part, quantified);
}

// The list of the bound variables occurring in the cluster, in descending
// order of node identity.
Node* cluster_vars(StructuralAbstraction* ctx, Set_t bound, Node* cluster) {
  std::vector<Node*> vars;
  Set_t in = structural_get_vars(ctx, cluster);
  for (Set_Iterator_t it = Set_first_iter(bound); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    if (Set_is_member(in, Set_get_member(bound, it))) vars.push_back(Set_get_member(bound, it));
  }
  // A fixed order makes equal variable sets produce the same list node, so the rebuilt exists can
  // be recognised by pointer.
  std::sort(vars.begin(), vars.end());
  Node* list = nullptr;
  for (Node* var : vars) list = NodeMgr_find_node(nodes_of(ctx->env), CONS, var, list);
  return list;
}

Node* split_clusters(StructuralAbstraction* ctx, Node* v, Node* b) {
  ExprMgr* em = exprs_of(ctx->env);
  Set_t bound = structural_get_vars(ctx, v);
  std::vector<Node*> clusters = structural_cluster_conjuncts(ctx, bound, b);
  // The first entry is the part free of bound variables and stays outside the quantifiers. The
  // other clusters share no bound variable, so exists x, y. (a & p(x) & q(y)) may become a &
  // (exists x. p(x)) & (exists y. q(y)).
  Node* result = clusters.front();
  clusters.erase(clusters.begin());
  std::sort(clusters.begin(), clusters.end());
  while (!clusters.empty()) {
    const size_t at = structural_pick_smallest_cluster(ctx, clusters);
    Node* d = clusters[at];
    clusters.erase(clusters.begin() + static_cast<long>(at));
    result = ExprMgr_and(em, result, make_exists(ctx, cluster_vars(ctx, bound, d), d));
  }
  return result;
}

bool marked(StructuralAbstraction* ctx, Node* r) { return ctx->miniscoped.count(r) != 0; }

}  // namespace

bool structural_is_quantifier_free(Node* e) {
  if (e == nullptr) return true;
  if (node_get_type(e) == QE_EXISTS) return false;
  if (structural_is_leaf(e)) return true;
  return structural_is_quantifier_free(node_get_left(e)) && structural_is_quantifier_free(node_get_right(e));
}

Node* structural_eliminate_low_level(StructuralAbstraction* ctx, Node* p) {
  return structural_eliminate_recur(ctx, structural_miniscope(ctx, p));
}

Node* structural_miniscope(StructuralAbstraction* ctx, Node* p) {
  ExprMgr* em = exprs_of(ctx->env);
  SymbTable* st = symbols_of(ctx);
  // The order matters: next is pushed inward before predicates are normalised, and the negation
  // normal form is built from the outcome. These steps also run on each recursive call, for the
  // operands.
  Node* r = structural_nnf(ctx->env, structural_normalise_predicates(st, structural_push_next(ctx, p, false)));
  if (ctx->params.inlining) r = structural_inline(ctx, r);
  r = structural_simplify(ctx, r);
  if (r == nullptr) return nullptr;
  // The marks are set on rewritten nodes, so the test has to follow the rewriting above.
  if (marked(ctx, r) || structural_is_quantifier_free(r) || structural_is_leaf(r)) return r;
  for (;;) {
    if (node_get_type(r) != QE_EXISTS) {
      if (marked(ctx, r)) break;
      Node* right = structural_miniscope(ctx, node_get_right(r));
      Node* left = structural_miniscope(ctx, node_get_left(r));
      // Rebuilding may simplify and give another operator, so a changed node goes round the loop
      // again. Marking the old node keeps it from being expanded a second time.
      Node* next = ExprMgr_apply_op(em, st, node_get_type(r), left, right);
      ctx->miniscoped[r] = 1;
      if (next == r) break;
      r = next;
      continue;
    }
    Node* v = node_get_left(r);
    Node* b = node_get_right(r);
    if (node_get_type(b) == OR) {
      std::vector<Node*> disjuncts;
      flatten_op(b, OR, &disjuncts);
      Node* free_part = ExprMgr_false(em);
      Node* others = ExprMgr_false(em);
      for (Node* d : disjuncts) {
        if (independent(ctx, d, v)) {
          free_part = ExprMgr_or(em, free_part, d);
        } else {
          others = ExprMgr_or(em, others, d);
        }
      }
      if (ExprMgr_is_false(em, free_part)) break;
      // The quantifier stays over the dependent disjuncts only: exists x. (a | p(x) | q(x))
      // becomes a | exists x. (p(x) | q(x)). Without an independent disjunct the loop has ended
      // above.
      r = ExprMgr_or(em, free_part, make_exists(ctx, v, others));
    } else if (ctx->params.dnf && node_get_type(b) == AND && has_disjunctive_conjunct(b)) {
      Node* next = distribute(ctx, v, b);
      if (next == r) break;
      r = next;
    } else if (ctx->params.analyze_conjuncts && node_get_type(b) == AND && structural_is_quantifier_free(b) &&
               !marked(ctx, r)) {
      Node* next = split_clusters(ctx, v, b);
      // Marked before r is replaced: a single cluster can give back the same exists node, and the
      // mark stops it from being split again.
      ctx->miniscoped[r] = 1;
      if (next == r) break;
      r = next;
    } else {
      break;
    }
  }
  ctx->miniscoped[r] = 1;
  return r;
}

Node* structural_eliminate_recur(StructuralAbstraction* ctx, Node* q) {
  auto cached = ctx->result_cache.find(q);
  // The cache keeps its reference and the caller gets its own, so each caller can release what it
  // receives.
  if (cached != ctx->result_cache.end()) return structural_copy_expr(ctx, cached->second);
  if (structural_is_quantifier_free(q)) return q;
  ExprMgr* em = exprs_of(ctx->env);
  StructuralAssertStack* stack = structural_new_stack(ctx);
  Node* result = nullptr;
  {
    ScopeExit destroy_stack([&] { StructuralAssertStack_destroy(stack); });
    const int type = node_get_type(q);
    if (type == OR) {
      std::vector<Node*> d = split_disjuncts(ctx, q);
      result = d.front();
      const bool dagostino = ctx->params.dagostino;
      if (dagostino) {
        // With the solver engine the nested eliminations use the same encoder and run under these
        // assertions. For a | E1 | E2, E1 is solved under !a, and E2 under !a and the negated
        // result of E1. The last result is not asserted, since no disjunct follows it.
        StructuralAssertStack_push(stack);
        structural_assert(ctx, stack, ExprMgr_not(em, result));
      }
      for (size_t i = 1; i < d.size(); ++i) {
        Node* e = structural_eliminate_recur(ctx, d[i]);
        if (dagostino && i + 1 < d.size()) structural_assert(ctx, stack, ExprMgr_not(em, structural_bdd_leaves_to_expr(ctx, e)));
        Node* next = structural_or(ctx, result, e);
        // structural_or took references of its own, so the operands are given up before result is
        // replaced.
        structural_release_bdd_leaves(ctx, result);
        structural_release_bdd_leaves(ctx, e);
        result = next;
      }
      if (dagostino) StructuralAssertStack_pop(stack);
    } else if (type == QE_EXISTS) {
      Set_t bound = structural_get_vars(ctx, node_get_left(q));
      Node* b = node_get_right(q);
      // The core engine takes a body free of quantifiers; directly nested
      // ones were merged into one before.
      if (!structural_is_quantifier_free(b)) {
        Qe_error(ctx->env,
                 "qe_go: the structural engine cannot eliminate a quantifier whose body holds another "
                 "one under a connective; use the qsol engine (set qe.engine qsol).\n");
      }
      // The memoized set is copied because the difference is released below, while the memo must
      // keep its entry.
      Set_t keep = Set_difference(Set_copy(structural_get_vars(ctx, b)), bound);
      {
        ScopeExit release_keep([&] { Set_release(keep); });
        StructuralAssertStack_push(stack);
        structural_assert(ctx, stack, b);
        result = structural_core_eliminate(ctx, stack, keep, bound);
      }
      // If the core engine unwinds, this pop is skipped, and destroying the stack pops the open
      // mark instead.
      StructuralAssertStack_pop(stack);
    } else if (type == AND) {
      Node* l = structural_eliminate_recur(ctx, node_get_left(q));
      if (structural_is_false(ctx, l)) {
        // A false left side settles the conjunction, so the right one is not eliminated. The
        // reference of l passes to result and is not released here.
        result = l;
      } else {
        Node* r = structural_eliminate_recur(ctx, node_get_right(q));
        result = structural_and(ctx, l, r);
        structural_release_bdd_leaves(ctx, l);
        structural_release_bdd_leaves(ctx, r);
      }
    } else {
      // A unary operator has a null right child, which counts as quantifier-free and comes back as
      // null.
      Node* l = structural_eliminate_recur(ctx, node_get_left(q));
      Node* r = structural_eliminate_recur(ctx, node_get_right(q));
      // A negated quantifier: the negation of a converted result.
      result = ExprMgr_apply_op(em, symbols_of(ctx), type, structural_bdd_leaves_to_expr(ctx, l),
                                structural_bdd_leaves_to_expr(ctx, r));
      structural_release_bdd_leaves(ctx, l);
      structural_release_bdd_leaves(ctx, r);
    }
  }
  // The cache takes over the reference in result, which StructuralAbstraction_destroy gives back;
  // the caller receives a copy.
  ctx->result_cache[q] = result;
  return structural_copy_expr(ctx, result);
}
