// Small BDD machines for the model-checking tests, built directly from
// expressions over a hand-declared "model" layer: the variables are
// declared, committed to the boolean and BDD encoders, and init, invariant,
// transition relation and fairness constraints become a BddFsm (one
// monolithic cluster). Formulae are built with the node helpers and results
// compared with the BDDs of expected state sets.
//
// The standard model is a ring with a sink over s : 0..3:
//
//   0 -> 1 -> 2 -> 0        2 -> 3 -> 3 (the sink)
//
// started in s = 0, optionally with an input `i` that decides at s = 2
// whether the run goes on to 3 (i) or back to 0 (!i).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/tests/support/EncModelEnv.h"

class McTestEnv : public EncModelEnv {
 protected:
  void TearDown() override {
    if (fsm != nullptr) BddFsm_destroy(fsm);
    fsm = nullptr;
    EncModelEnv::TearDown();
  }

  // Commits the layer unless the BDD encoder has it already (machines are
  // rebuilt over the same layer).
  void commit(const char* layer_name) {
    if (enc == nullptr || !BaseEnc_layer_occurs(enc, layer_name)) EncModelEnv::commit(layer_name);
  }

  struct Fairness {
    std::vector<Node*> justice;
    std::vector<std::pair<Node*, Node*>> compassion;
  };

  // Builds the machine over the committed "model" layer.
  void build_fsm(Node* init, Node* invar, Node* trans, const Fairness& fair = {}) {
    built_ = {init, invar, trans, fair};
    commit("model");
    bdd_ptr t = bdd(trans);
    ClusterList* clusters = ClusterList_create(dd);
    Cluster* c = Cluster_create(dd);
    Cluster_set_trans(c, dd, t);
    ClusterList_append_cluster(clusters, c);
    bdd_free(dd, t);
    bdd_ptr cur = BddEnc_get_state_frozen_vars_cube(enc);
    bdd_ptr in = BddEnc_get_input_vars_cube(enc);
    bdd_ptr nxt = BddEnc_get_next_state_vars_cube(enc);
    ClusterOptions* options = ClusterOptions_create(opt_handler(env_));
    BddTrans* bt = BddTrans_create(dd, clusters, cur, in, nxt, TRANS_TYPE_MONOLITHIC, options);
    ClusterOptions_destroy(options);
    ClusterList_destroy(clusters);
    bdd_free(dd, cur);
    bdd_free(dd, in);
    bdd_free(dd, nxt);

    JusticeList* justice = JusticeList_create(dd);
    for (Node* j : fair.justice) {
      bdd_ptr p = bdd(j);
      JusticeList_append_p(justice, p);
      bdd_free(dd, p);
    }
    CompassionList* compassion = CompassionList_create(dd);
    for (auto [p_expr, q_expr] : fair.compassion) {
      bdd_ptr p = bdd(p_expr);
      bdd_ptr q = bdd(q_expr);
      CompassionList_append_p_q(compassion, p, q);
      bdd_free(dd, p);
      bdd_free(dd, q);
    }
    bdd_ptr ib = bdd(init);
    bdd_ptr v = bdd(invar);
    bdd_ptr one = bdd_true(dd);
    fsm = BddFsm_create(enc, ib, v, one, bt, justice, compassion);
    bdd_free(dd, ib);
    bdd_free(dd, v);
    bdd_free(dd, one);
  }

  // A fresh machine (empty caches) like the last one built.
  void rebuild_fsm() {
    if (fsm != nullptr) BddFsm_destroy(fsm);
    fsm = nullptr;
    Built b = built_;
    build_fsm(b.init, b.invar, b.trans, b.fair);
  }

  // ---- the ring model ----
  Node* s_is(int v) { return eq(s, num(v)); }
  Node* next_is(int v) { return eq(nxt(s), num(v)); }
  Node* implies(Node* a, Node* b) { return op(IMPLIES, a, b); }
  // A disjunction of s = v over the values.
  Node* s_in(std::vector<int> values) {
    Node* out = F();
    for (int v : values) out = out == F() ? s_is(v) : disj(out, s_is(v));
    return out;
  }

  void declare_ring(bool with_input = false) {
    s = state(model, "s", range_type(0, 3));
    if (with_input) i = input(model, "i", bool_type());
  }

  Node* ring_trans(bool with_input) {
    Node* at2 = with_input ? conj(implies(i, next_is(3)), implies(neg(i), next_is(0)))
                           : disj(next_is(3), next_is(0));
    return conj(conj(implies(s_is(0), next_is(1)), implies(s_is(1), next_is(2))),
                conj(implies(s_is(2), at2), implies(s_is(3), next_is(3))));
  }

  void build_ring(bool with_input = false) {
    declare_ring(with_input);
    build_fsm(s_is(0), T(), ring_trans(with_input));
  }
  // The ring with fairness constraints over its (already declared) s.
  void build_fair_ring(const Fairness& fair, bool with_input = false) {
    build_fsm(s_is(0), T(), ring_trans(with_input), fair);
  }

  // ---- formulae ----
  Node* u1(int type, Node* f) { return op(type, f); }
  Node* range(int lo, int hi) { return op(TWODOTS, num(lo), num(hi)); }
  Node* bounded(int type, Node* f, int lo, int hi) { return op(type, f, range(lo, hi)); }
  Node* bounded_until(int type, Node* f, Node* g, int lo, int hi) {
    return op(type, op(EU, f, g), range(lo, hi));
  }

  // The states satisfying the formula equal those of the expected expression.
  ::testing::AssertionResult evaluates_to(Node* formula, Node* expected) {
    bdd_ptr got = eval_ctl_spec(fsm, enc, formula, nullptr);
    bdd_ptr want = bdd(expected);
    const bool same_set = got == want;
    bdd_free(dd, got);
    bdd_free(dd, want);
    if (same_set) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wff(formula) << " does not evaluate to " << wff(expected);
  }

  // ---- paths (forward order) ----
  std::vector<bdd_ptr> path_bdds(Node* path) {
    std::vector<bdd_ptr> out;
    for (Node* c = path; c != nullptr; c = cdr(c)) out.push_back(node_to_ptr<dd::Node>(car(c)));
    return out;
  }

  // Whether the path alternates states and inputs, each state reached
  // from the one before under the input between them.
  ::testing::AssertionResult is_execution(Node* path) {
    std::vector<bdd_ptr> p = path_bdds(path);
    if (p.empty() || p.size() % 2 == 0) {
      return ::testing::AssertionFailure() << "path of " << p.size() << " elements";
    }
    for (std::size_t k = 2; k < p.size(); k += 2) {
      bdd_ptr image = BddFsm_get_constrained_forward_image(fsm, p[k - 2], p[k - 1]);
      const bool ok = bdd_entailed(dd, p[k], image);
      bdd_free(dd, image);
      if (!ok) return ::testing::AssertionFailure() << "no transition into state " << k / 2;
    }
    return ::testing::AssertionSuccess();
  }

  bool state_satisfies(bdd_ptr state, Node* expr) {
    bdd_ptr b = bdd(expr);
    const bool ok = bdd_entailed(dd, state, b);
    bdd_free(dd, b);
    return ok;
  }

  struct Built {
    Node* init = nullptr;
    Node* invar = nullptr;
    Node* trans = nullptr;
    Fairness fair;
  } built_;

  Node* s = nullptr;
  Node* i = nullptr;
  BddFsm* fsm = nullptr;
};
