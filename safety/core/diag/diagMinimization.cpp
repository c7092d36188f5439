// Minimisation of sets of sensor configurations: the minimal ones (no
// active sensor can be dropped), the minimum-cost ones, and the removal of
// the configurations cheaper than a bound. A set is a BDD over the
// activation variables; the cost of a configuration is the sum of the
// costs of its active sensors.
#include <climits>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diagInt.h"

namespace {

constexpr const char* kSource = "core/diag/diagMinimization";

// Recursions over the activation variables in their order, memoised per
// (set, level). The memo holds a reference to each set it is keyed on, so
// that no key is recycled for another diagram while the walker lives.
class ConfigWalker {
 public:
  // Costs are stored by position in the encoding, so costs_[i] belongs to avar_bdds[i] and one
  // level number serves both. A variable without a name counts as free of cost. The encoding is
  // kept as a pointer and must outlive the walker.
  ConfigWalker(PellumEnv* env, DiagActivationEncoding* enc)
      : enc_(enc), dd_(PellumEnv_get<DDMgr>(env, ENV_DD_MGR)) {
    BddEnc* benc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    for (int i = 0; i < enc->avar_count; ++i) {
      Node* name = BddEnc_get_var_name_from_dd_index(benc, bdd_get_index(dd_, enc->avar_bdds[i]));
      costs_.push_back(name != nullptr ? get_avar_cost(env, name) : 0);
    }
  }

  // The elements of f without a proper subset in f.
  BddHandle minimal(bdd_ptr f, int i) {
    if (bdd_is_false(dd_, f)) return BddHandle::zero(dd_);
    if (i == enc_->avar_count) return BddHandle::share(dd_, f);
    // The level belongs to the key because the same diagram means different sets at different
    // levels. The constant true with two variables left reduces to "both off", with one left to
    // "this one off".
    auto key = std::make_pair(f, i);
    if (auto it = min_memo_.find(key); it != min_memo_.end()) return it->second.value;
    BddHandle f0 = cofactor(f, i, false);
    BddHandle f1 = cofactor(f, i, true);
    BddHandle m0 = minimal(f0.get(), i + 1);
    BddHandle m1 = minimal(f1.get(), i + 1);
    // A configuration with sensor i is not minimal if the rest of it already contains an element
    // that works without i. For the set {b}, {a,b} and i at a, both cofactors are {b}; the upward
    // closure of f0 covers {b}, so the branch with a becomes empty and only {b} is left.
    BddHandle m1_kept = m1 & !upward(f0.get(), i + 1);
    BddHandle result(dd_, bdd_ite(dd_, enc_->avar_bdds[i], m1_kept.get(), m0.get()));
    min_memo_[key] = {BddHandle::share(dd_, f), result};
    return result;
  }

  // Every superset of an element of f.
  BddHandle upward(bdd_ptr f, int i) {
    if (bdd_is_false(dd_, f) || i == enc_->avar_count) return BddHandle::share(dd_, f);
    auto key = std::make_pair(f, i);
    if (auto it = up_memo_.find(key); it != up_memo_.end()) return it->second.value;
    BddHandle f0 = cofactor(f, i, false);
    BddHandle f1 = cofactor(f, i, true);
    BddHandle u0 = upward(f0.get(), i + 1);
    // With sensor i active, a superset may come from an element with or without i; with i
    // inactive, only from one without. Starting from {b} alone over a and b, u0 and either are
    // both {b}, giving {b} and {a,b}.
    BddHandle either = u0 | upward(f1.get(), i + 1);
    BddHandle result(dd_, bdd_ite(dd_, enc_->avar_bdds[i], either.get(), u0.get()));
    up_memo_[key] = {BddHandle::share(dd_, f), result};
    return result;
  }

  // The least cost of an element of f and the elements of that cost.
  std::pair<int, BddHandle> cheapest(bdd_ptr f, int i) {
    // INT_MAX marks an empty set, which no real configuration can match in cost. The complete walk
    // ends with cost 0, and the active sensors are added on the way back up.
    if (bdd_is_false(dd_, f)) return {INT_MAX, BddHandle::zero(dd_)};
    if (i == enc_->avar_count) return {0, BddHandle::share(dd_, f)};
    auto key = std::make_pair(f, i);
    if (auto it = best_memo_.find(key); it != best_memo_.end()) return {it->second.cost, it->second.value};
    BddHandle f0 = cofactor(f, i, false);
    BddHandle f1 = cofactor(f, i, true);
    auto [c0, b0] = cheapest(f0.get(), i + 1);
    auto [c1, b1] = cheapest(f1.get(), i + 1);
    // The marker of an empty branch is left as it is, since adding a cost to INT_MAX would
    // overflow.
    if (c1 != INT_MAX) c1 += costs_[i];
    const int c = c0 < c1 ? c0 : c1;
    BddHandle zero = BddHandle::zero(dd_);
    // A branch is kept only if it reaches the least cost, and a tie keeps both. For {a} and {b}
    // with costs 2 and 2 both stay with cost 2; with costs 3 and 2 the branch of a is replaced by
    // zero and {b} remains.
    BddHandle result(
        dd_, bdd_ite(dd_, enc_->avar_bdds[i], c1 == c ? b1.get() : zero.get(), c0 == c ? b0.get() : zero.get()));
    best_memo_[key] = {BddHandle::share(dd_, f), result, c};
    return {c, result};
  }

  // The configurations whose cost is at least bound.
  BddHandle cost_at_least(int bound, int i) {
    // The bound is what still has to be paid. Once it is used up, the remaining sensors are free
    // to choose, because costs are not negative; if the variables run out first, the configuration
    // is too cheap. With costs 2 and 3 and bound 3, {a} leaves 1 and fails, while {b} leaves 0 and
    // passes.
    if (bound <= 0) return BddHandle::one(dd_);
    if (i == enc_->avar_count) return BddHandle::zero(dd_);
    BddHandle with = cost_at_least(bound - costs_[i], i + 1);
    BddHandle without = cost_at_least(bound, i + 1);
    return BddHandle(dd_, bdd_ite(dd_, enc_->avar_bdds[i], with.get(), without.get()));
  }

 private:
  // A memo entry: the set it is keyed on (kept referenced), the result and,
  // for the cheapest elements, their cost.
  struct Entry {
    BddHandle key;
    BddHandle value;
    int cost = 0;
  };

  BddHandle cofactor(bdd_ptr f, int i, bool value) {
    // The handle drops a reference when it goes, so the positive literal is duplicated first: the
    // original belongs to the encoding. The negation already comes with its own reference.
    BddHandle lit(dd_, value ? bdd_dup(dd_, enc_->avar_bdds[i]) : bdd_not(dd_, enc_->avar_bdds[i]));
    return BddHandle(dd_, bdd_cofactor(dd_, f, lit.get()));
  }

  DiagActivationEncoding* enc_;
  DDMgr* dd_;
  std::vector<int> costs_;
  std::map<std::pair<bdd_ptr, int>, Entry> min_memo_;
  std::map<std::pair<bdd_ptr, int>, Entry> up_memo_;
  std::map<std::pair<bdd_ptr, int>, Entry> best_memo_;
};

bool is_avar_name(PellumEnv* env, Node* n) {
  return diag_find_observable(env, Diag_get_tp_params(env)->observables, n) != nullptr &&
         (node_get_type(n) == DOT || node_get_type(n) == ATOM);
}

}  // namespace

// The released result carries a reference that the caller has to give back. The memo tables end
// with the walker.
bdd_ptr Diag_minimal_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set) {
  ConfigWalker walker(env, enc);
  return walker.minimal(set, 0).release();
}

bdd_ptr Diag_minimum_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set, int* cost) {
  StreamMgr* s = streams_of(env);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "computing minimal ... ");
    StreamMgr_flush_streams(s);
  }
  ConfigWalker walker(env, enc);
  BddHandle minimal = walker.minimal(set, 0);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "done.\n");
    StreamMgr_flush_streams(s);
  }
  if (opt_verbose_level_above(env, 2)) {
    StreamMgr_print_output(s, "get_total_observables_cost(env) = %d\n", get_total_observables_cost(env));
    StreamMgr_print_output(s, "pruning non-minimum activations ... ");
    StreamMgr_flush_streams(s);
  }
  // Searching only the minimal configurations loses nothing when each sensor has a positive cost,
  // because dropping a needless sensor would make a configuration cheaper still.
  auto [c, best] = walker.cheapest(minimal.get(), 0);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "done.\n");
    StreamMgr_flush_streams(s);
  }
  // An empty set has no cheapest element, and the caller sees this as cost -1.
  if (cost != nullptr) *cost = c == INT_MAX ? -1 : c;
  return best.release();
}

// Requirement 0 selects the minimal configurations and 1 the minimum-cost ones; any other value
// gives null. The cost is written only for requirement 1, so callers can't rely on it after 0.
bdd_ptr Diag_minimize_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set, int requirement,
                                     int* cost) {
  StreamMgr* s = streams_of(env);
  if (opt_verbose_level_above(env, 1)) {
    if (requirement == 0) StreamMgr_print_output(s, "Computing minimal activations.\n");
    if (requirement == 1) StreamMgr_print_output(s, "Computing minimum activations.\n");
  }
  bdd_ptr result = nullptr;
  if (requirement == 0) result = Diag_minimal_sensor_configs(env, enc, set);
  if (requirement == 1) result = Diag_minimum_sensor_configs(env, enc, set, cost);
  if (opt_verbose_level_above(env, 1)) StreamMgr_print_output(s, "Minimization done.\n");
  return result;
}

bdd_ptr Diag_enforce_lower_cost_bound(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set, int bound) {
  DDMgr* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
  // Nothing is cheaper than a bound of zero or less, so the set stays whole. It is duplicated so
  // that the caller owns a reference on this path just as on the other.
  if (bound <= 0) return bdd_dup(dd, set);
  ConfigWalker walker(env, enc);
  BddHandle at_least = walker.cost_at_least(bound, 0);
  return bdd_and(dd, set, at_least.get());
}

// Rewrites "if c then t else e" as (c and t) or (not c and e), innermost parts first, because
// prune_rec_nocase has no case for CASE. Only names, CASE, AND, OR and NOT are handled; any other
// node, a constant included, ends in the invalid code stop.
Node* expand_ite_expressions(NodeMgr* nodes, Node* expr) {
  if (expr == nullptr) return nullptr;
  switch (node_get_type(expr)) {
    case ATOM:
    case DOT: return expr;
    case CASE: {
      Node* c = expand_ite_expressions(nodes, node_get_left(node_get_left(expr)));
      Node* t = expand_ite_expressions(nodes, node_get_right(node_get_left(expr)));
      Node* e = expand_ite_expressions(nodes, node_get_right(expr));
      Node* not_c = NodeMgr_find_node(nodes, NOT, c, nullptr);
      return NodeMgr_find_node(nodes, OR, NodeMgr_find_node(nodes, AND, c, t), NodeMgr_find_node(nodes, AND, not_c, e));
    }
    case AND:
    case OR:
      return NodeMgr_find_node(nodes, node_get_type(expr), expand_ite_expressions(nodes, node_get_left(expr)),
                               expand_ite_expressions(nodes, node_get_right(expr)));
    case NOT: return NodeMgr_find_node(nodes, NOT, expand_ite_expressions(nodes, node_get_left(expr)), nullptr);
    default:
      std::printf("Unexpected node in ite expansion (%d).\n", node_get_type(expr));
      PELLUM_INVALID_CODE(kSource);
  }
}

// Cuts alternatives that cost more than the best known total. cost_so_far is what the surrounding
// conjunction has already spent, *cost receives the cost of expr alone, and *bound is shared by
// the whole recursion and only ever lowered. A null result means that the expression was cut.
Node* prune_rec_nocase(PellumEnv* env, Node* expr, int cost_so_far, int* cost, int* bound, bool update) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  const int a = cost_so_far;
  switch (node_get_type(expr)) {
    // A negated sensor is inactive and costs nothing, so the operand isn't visited.
    case NOT: *cost = 0; return expr;
    case AND: {
      int c1 = 0;
      // The left operand alone is only part of a conjunction, so it must not lower the bound. With
      // bound 10 and operands costing 3 and 4, the bound stays 10 after the left one and drops to
      // 7 once both are known.
      Node* l = prune_rec_nocase(env, node_get_left(expr), a, &c1, bound, false);
      // The comparison is strict, so alternatives that exactly meet the bound survive as ties.
      if (*bound < a + c1) {
        *cost = c1;
        return nullptr;
      }
      int c2 = 0;
      Node* r = prune_rec_nocase(env, node_get_right(expr), a + c1, &c2, bound, update);
      *cost = c1 + c2;
      const int total = a + c1 + c2;
      if (total < *bound && update) *bound = total;
      if (total > *bound || l == nullptr || r == nullptr) return nullptr;
      return NodeMgr_find_node(nodes, AND, l, r);
    }
    case OR: {
      int c1 = 0;
      int c2 = 0;
      Node* l = prune_rec_nocase(env, node_get_left(expr), a, &c1, bound, update);
      Node* r = prune_rec_nocase(env, node_get_right(expr), a, &c2, bound, update);
      // A cut operand must lose against the other one. Half of INT_MAX is large enough for that
      // and leaves room to add the cost so far.
      if (l == nullptr) c1 = INT_MAX / 2;
      if (r == nullptr) c2 = INT_MAX / 2;
      if (update) {
        if (a + c1 < *bound) *bound = a + c1;
        if (a + c2 < *bound) *bound = a + c2;
      }
      if (*bound < a + c1 && *bound < a + c2) {
        *cost = c1;
        return nullptr;
      }
      // Equally cheap alternatives are both kept. With costs 2 and 3 only the left one is
      // returned, with cost 2.
      if (c1 == c2) {
        *cost = c1;
        return NodeMgr_find_node(nodes, OR, l, r);
      }
      if (c1 < c2) {
        *cost = c1;
        return l;
      }
      *cost = c2;
      return r;
    }
    default:
      if (is_avar_name(env, expr)) {
        *cost = get_avar_cost(env, expr);
        return expr;
      }
      std::printf("Bug: prune_rec_nocase (unexpected node)");
      PELLUM_INVALID_CODE(kSource);
  }
}

// The entry point for expressions that may contain CASE nodes. They are expanded once up front, so
// the recursion itself never meets one.
Node* prune_rec(PellumEnv* env, Node* expr, int cost_so_far, int* cost, int* bound, bool update) {
  return prune_rec_nocase(env, expand_ite_expressions(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), expr),
                          cost_so_far, cost, bound, update);
}
