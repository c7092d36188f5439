// Interpolants from resolution proofs and the interpolation engine.
#include "ic3lib/Itp.h"

#include <iostream>
#include <unordered_map>

#include "ic3lib/Bmc.h"
#include "ic3lib/ItpManager.h"

namespace zorlic3 {

bool itp_image_query(Model& model, int prop, AigEdge from, int k, AigEdge& itp, double* clausify_time) {
  SatSolver s(true);
  AigManager& aig = model.aig();
  const auto& L = model.latches();
  ItpManager m(aig, s, true);
  int pa = m.new_partition(), pb = m.new_partition();
  std::unordered_map<uint32_t, AigEdge> latch_of_leaf;
  {
    ScopedTimer t(clausify_time);
    // Shared state x1: one fresh leaf per latch, the only leaves both sides see.
    Unroller un(model);
    std::vector<AigEdge> y(L.size());
    for (size_t i = 0; i < L.size(); i++) {
      y[i] = aig.make_input(model.next_label++);
      un.set_image(L[i], 1, y[i]);
      latch_of_leaf[aig_id(y[i])] = L[i];
    }
    // A: from(x0), constraint at x0, x1 = next(x0).
    AigEdge a = aig.make_and(from, model.get_constraint());
    for (size_t i = 0; i < L.size(); i++) a = aig.make_and(a, aig.make_equiv(y[i], model.next_of(L[i])));
    m.assert_lit(m.encode(a, pa), pa);
    // B: the property fails at one of the steps 1..k, with the constraint
    // holding on every step up to that one.
    AigEdge c = model.get_constraint();
    AigEdge cons = AigManager::true_lit, bad = AigManager::false_lit;
    for (int f = 1; f <= k; f++) {
      if (c != AigManager::true_lit) cons = aig.make_and(cons, un.at_time(c, f));
      bad = aig.make_or(bad, aig.make_and(cons, aig_not(un.at_time(model.properties()[prop].lit, f))));
    }
    m.assert_lit(m.encode(bad, pb), pb);
  }
  if (s.solve({})) return true;
  // The interpolant over the shared leaves, renamed to the latches.
  AigEdge over_y = m.interpolant({pb}, nullptr);
  std::unordered_map<uint32_t, AigEdge> map;
  map[aig_id(AigManager::true_lit)] = AigManager::true_lit;
  for (auto [id, l] : latch_of_leaf) map[id] = l;
  itp = aig.import_cone(aig, over_y, map);
  return false;
}

bool ItpMc::find_cex(int depth) {
  Options o = options_;
  o.maxdepth = depth > 0 ? depth : 1;  // a bound of 0 would mean none
  o.bmc_mindepth = 0;
  BMC bmc(o, model_, prop_);
  if (bmc.prove() != 0) return false;
  bmc.get_counterexample(cex_);
  return true;
}

int ItpMc::prove() {
  ScopedTimer timer(&prove_time_);
  if (model_->properties()[prop_].kind != 0) return 2;
  if (find_cex(0)) return 0;
  AigManager& aig = model_->aig();
  AigEdge init = AigManager::true_lit;
  for (AigEdge l : model_->latches()) init = aig.make_and(init, model_->latch_init_formula(l));
  for (int k = 1; options_.maxdepth <= 0 || k <= options_.maxdepth; k++) {
    depth_ = k;
    if (options_.verb > 0) std::cout << "itp: bound " << k << std::endl;
    AigEdge reach = init;
    bool first = true;
    while (true) {
      AigEdge itp;
      if (itp_image_query(*model_, prop_, reach, k, itp, &clausify_time_)) {
        if (first) return find_cex(k) ? 0 : 2;
        break;  // the over-approximation reached a violation: deepen
      }
      num_itp_++;
      first = false;
      // Fixpoint when the interpolant adds nothing to the reached states.
      SatSolver s;
      CnfEncoder e(aig, s, true, false);
      if (!s.solve({e.encode(itp), -e.encode(reach)})) return 1;
      reach = aig.make_or(reach, itp);
    }
    if (cb_) cb_->call(k);
  }
  return 2;
}

Prover::Stats ItpMc::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", depth_);
  b.add("num_interpolants", num_itp_);
  b.add("clausify_time", clausify_time_);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

}  // namespace zorlic3
