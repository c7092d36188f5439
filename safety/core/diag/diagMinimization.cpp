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

#include "checker/core/cinit/PellumEnv.h"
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

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// Recursions over the activation variables in their order, memoised per
// (set, level). Every BDD the walker returns is referenced.
class ConfigWalker {
 public:
  ConfigWalker(PellumEnv* env, DiagActivationEncoding* enc)
      : enc_(enc), dd_(PellumEnv_get<DDMgr>(env, ENV_DD_MGR)) {
    BddEnc* benc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    for (int i = 0; i < enc->avar_count; ++i) {
      Node* name = BddEnc_get_var_name_from_dd_index(benc, bdd_get_index(dd_, enc->avar_bdds[i]));
      costs_.push_back(name != nullptr ? get_avar_cost(env, name) : 0);
    }
  }
  ~ConfigWalker() {
    for (auto& entry : min_memo_) bdd_free(dd_, entry.second);
    for (auto& entry : up_memo_) bdd_free(dd_, entry.second);
    for (auto& entry : best_memo_) bdd_free(dd_, entry.second.second);
  }

  // The elements of f without a proper subset in f.
  bdd_ptr minimal(bdd_ptr f, int i) {
    if (bdd_is_false(dd_, f)) return bdd_false(dd_);
    if (i == enc_->avar_count) return bdd_dup(dd_, f);
    auto key = std::make_pair(f, i);
    if (auto it = min_memo_.find(key); it != min_memo_.end()) return bdd_dup(dd_, it->second);
    bdd_ptr f0 = cofactor(f, i, false);
    bdd_ptr f1 = cofactor(f, i, true);
    bdd_ptr m0 = minimal(f0, i + 1);
    bdd_ptr m1 = minimal(f1, i + 1);
    bdd_ptr up0 = upward(f0, i + 1);
    bdd_ptr not_up0 = bdd_not(dd_, up0);
    bdd_ptr m1_kept = bdd_and(dd_, m1, not_up0);
    bdd_ptr result = bdd_ite(dd_, enc_->avar_bdds[i], m1_kept, m0);
    for (bdd_ptr b : {f0, f1, m0, m1, up0, not_up0, m1_kept}) bdd_free(dd_, b);
    min_memo_[key] = bdd_dup(dd_, result);
    return result;
  }

  // Every superset of an element of f.
  bdd_ptr upward(bdd_ptr f, int i) {
    if (bdd_is_false(dd_, f) || i == enc_->avar_count) return bdd_dup(dd_, f);
    auto key = std::make_pair(f, i);
    if (auto it = up_memo_.find(key); it != up_memo_.end()) return bdd_dup(dd_, it->second);
    bdd_ptr f0 = cofactor(f, i, false);
    bdd_ptr f1 = cofactor(f, i, true);
    bdd_ptr u0 = upward(f0, i + 1);
    bdd_ptr u1 = upward(f1, i + 1);
    bdd_ptr either = bdd_or(dd_, u0, u1);
    bdd_ptr result = bdd_ite(dd_, enc_->avar_bdds[i], either, u0);
    for (bdd_ptr b : {f0, f1, u0, u1, either}) bdd_free(dd_, b);
    up_memo_[key] = bdd_dup(dd_, result);
    return result;
  }

  // The least cost of an element of f and the elements of that cost.
  std::pair<int, bdd_ptr> cheapest(bdd_ptr f, int i) {
    if (bdd_is_false(dd_, f)) return {INT_MAX, bdd_false(dd_)};
    if (i == enc_->avar_count) return {0, bdd_dup(dd_, f)};
    auto key = std::make_pair(f, i);
    if (auto it = best_memo_.find(key); it != best_memo_.end()) {
      return {it->second.first, bdd_dup(dd_, it->second.second)};
    }
    bdd_ptr f0 = cofactor(f, i, false);
    bdd_ptr f1 = cofactor(f, i, true);
    auto [c0, b0] = cheapest(f0, i + 1);
    auto [c1, b1] = cheapest(f1, i + 1);
    if (c1 != INT_MAX) c1 += costs_[i];
    const int c = c0 < c1 ? c0 : c1;
    bdd_ptr zero = bdd_false(dd_);
    bdd_ptr result = bdd_ite(dd_, enc_->avar_bdds[i], c1 == c ? b1 : zero, c0 == c ? b0 : zero);
    for (bdd_ptr b : {f0, f1, b0, b1, zero}) bdd_free(dd_, b);
    best_memo_[key] = {c, bdd_dup(dd_, result)};
    return {c, result};
  }

  // The configurations whose cost is at least bound.
  bdd_ptr cost_at_least(int bound, int i) {
    if (bound <= 0) return bdd_true(dd_);
    if (i == enc_->avar_count) return bdd_false(dd_);
    bdd_ptr with = cost_at_least(bound - costs_[i], i + 1);
    bdd_ptr without = cost_at_least(bound, i + 1);
    bdd_ptr result = bdd_ite(dd_, enc_->avar_bdds[i], with, without);
    bdd_free(dd_, with);
    bdd_free(dd_, without);
    return result;
  }

 private:
  bdd_ptr cofactor(bdd_ptr f, int i, bool value) {
    bdd_ptr lit = value ? bdd_dup(dd_, enc_->avar_bdds[i]) : bdd_not(dd_, enc_->avar_bdds[i]);
    bdd_ptr r = bdd_cofactor(dd_, f, lit);
    bdd_free(dd_, lit);
    return r;
  }

  DiagActivationEncoding* enc_;
  DDMgr* dd_;
  std::vector<int> costs_;
  std::map<std::pair<bdd_ptr, int>, bdd_ptr> min_memo_;
  std::map<std::pair<bdd_ptr, int>, bdd_ptr> up_memo_;
  std::map<std::pair<bdd_ptr, int>, std::pair<int, bdd_ptr>> best_memo_;
};

bool is_avar_name(PellumEnv* env, Node* n) {
  return diag_find_observable(env, Diag_get_tp_params(env)->observables, n) != nullptr &&
         (node_get_type(n) == DOT || node_get_type(n) == ATOM);
}

}  // namespace

bdd_ptr Diag_minimal_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set) {
  ConfigWalker walker(env, enc);
  return walker.minimal(set, 0);
}

bdd_ptr Diag_minimum_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set, int* cost) {
  StreamMgr* s = streams_of(env);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "computing minimal ... ");
    StreamMgr_flush_streams(s);
  }
  ConfigWalker walker(env, enc);
  bdd_ptr minimal = walker.minimal(set, 0);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "done.\n");
    StreamMgr_flush_streams(s);
  }
  if (opt_verbose_level_above(env, 2)) {
    StreamMgr_print_output(s, "get_total_observables_cost(env) = %d\n", get_total_observables_cost(env));
    StreamMgr_print_output(s, "pruning non-minimum activations ... ");
    StreamMgr_flush_streams(s);
  }
  auto [c, best] = walker.cheapest(minimal, 0);
  bdd_free(PellumEnv_get<DDMgr>(env, ENV_DD_MGR), minimal);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "done.\n");
    StreamMgr_flush_streams(s);
  }
  if (cost != nullptr) *cost = c == INT_MAX ? -1 : c;
  return best;
}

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
  if (bound <= 0) return bdd_dup(dd, set);
  ConfigWalker walker(env, enc);
  bdd_ptr at_least = walker.cost_at_least(bound, 0);
  bdd_ptr result = bdd_and(dd, set, at_least);
  bdd_free(dd, at_least);
  return result;
}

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

Node* prune_rec_nocase(PellumEnv* env, Node* expr, int cost_so_far, int* cost, int* bound, bool update) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  const int a = cost_so_far;
  switch (node_get_type(expr)) {
    case NOT: *cost = 0; return expr;
    case AND: {
      int c1 = 0;
      Node* l = prune_rec_nocase(env, node_get_left(expr), a, &c1, bound, false);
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

Node* prune_rec(PellumEnv* env, Node* expr, int cost_so_far, int* cost, int* bound, bool update) {
  return prune_rec_nocase(env, expand_ite_expressions(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), expr),
                          cost_so_far, cost, bound, update);
}
