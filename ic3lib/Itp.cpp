// Interpolants from resolution proofs and the interpolation engine.
#include "ic3lib/Itp.h"

#include <iostream>
#include <unordered_map>

#include "ic3lib/Bmc.h"
#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"

namespace zorlic3 {

namespace {

// Clauses of one partition: every clause carries the negated tag literal,
// and the tag itself is a unit of the partition, so each leaf of the proof
// names its partition. Variables are classed as they are made.
class PartitionSink : public CnfSink {
 public:
  PartitionSink(SatSolver& s, std::vector<char>& cls, char mine) : s_(s), cls_(cls), mine_(mine) {
    tag_ = new_var();
    s_.add_clause({tag_});
  }
  int new_var() override {
    int v = s_.new_var();
    if (static_cast<int>(cls_.size()) <= v) cls_.resize(v + 1, 0);
    cls_[v] = mine_;
    return v;
  }
  void add_clause(const std::vector<int>& c) override {
    scratch_ = c;
    scratch_.push_back(-tag_);
    s_.add_clause(scratch_);
  }
  void set_frozen(int, bool) override {}
  int tag() const { return tag_; }

 private:
  SatSolver& s_;
  std::vector<char>& cls_;
  char mine_;
  int tag_;
  std::vector<int> scratch_;
};

}  // namespace

bool itp_image_query(Model& model, int prop, AigEdge from, int k, AigEdge& itp, double* clausify_time) {
  SatSolver s(true);
  std::vector<char> cls(1, 0);  // by CNF variable: 'A', 'B' or 'G' (shared)
  AigManager& aig = model.aig();
  const auto& L = model.latches();
  PartitionSink sa(s, cls, 'A'), sb(s, cls, 'B');
  {
    ScopedTimer t(clausify_time);
    CnfEncoder ea(aig, sa, true, false), eb(aig, sb, true, false);
    // Shared state x1: one fresh leaf and one variable per latch.
    Unroller un(model);
    std::vector<int> g(L.size());
    std::unordered_map<int, AigEdge> latch_of_var;
    for (size_t i = 0; i < L.size(); i++) {
      g[i] = s.new_var();
      if (static_cast<int>(cls.size()) <= g[i]) cls.resize(g[i] + 1, 0);
      cls[g[i]] = 'G';
      AigEdge y = aig.make_input(model.next_label++);
      ea.set_lit(y, g[i]);
      eb.set_lit(y, g[i]);
      un.set_image(L[i], 1, y);
      latch_of_var[g[i]] = L[i];
    }
    // A: from(x0), constraint at x0, x1 = next(x0).
    sa.add_clause({ea.encode(from)});
    AigEdge c = model.get_constraint();
    if (c != AigManager::true_lit) sa.add_clause({ea.encode(c)});
    for (size_t i = 0; i < L.size(); i++) {
      int n = ea.encode(model.next_of(L[i]));
      sa.add_clause({-g[i], n});
      sa.add_clause({g[i], -n});
    }
    // B: the property fails at one of the steps 1..k, with the constraint
    // holding on every step up to that one.
    AigEdge cons = AigManager::true_lit, bad = AigManager::false_lit;
    for (int f = 1; f <= k; f++) {
      if (c != AigManager::true_lit) cons = aig.make_and(cons, un.at_time(c, f));
      bad = aig.make_or(bad, aig.make_and(cons, aig_not(un.at_time(model.properties()[prop].lit, f))));
    }
    sb.add_clause({eb.encode(bad)});
    if (s.solve({})) return true;
    // The interpolant, bottom-up over the proof with an explicit stack.
    Lumisat::Solver& core = s.core();
    Lumisat::ProofStore& store = *core.proofStore;
    Lumisat::ProofNode* root = store.root;
    std::unordered_map<Lumisat::ProofNode*, AigEdge> memo;
    std::vector<Lumisat::ProofNode*> stack{root};
    auto leaf_itp = [&](Lumisat::ProofNode* n) {
      const Lumisat::Clause* cl = store.clauseOf(n);
      bool in_a = false;
      for (int i = 0; i < cl->size(); i++)
        if (Lumisat::litVar((*cl)[i]) + 1 == sa.tag()) in_a = true;
      if (!in_a) return AigManager::true_lit;
      AigEdge d = AigManager::false_lit;
      for (int i = 0; i < cl->size(); i++) {
        int v = Lumisat::litVar((*cl)[i]) + 1;
        if (v < static_cast<int>(cls.size()) && cls[v] == 'G')
          d = aig.make_or(d, Lumisat::litSign((*cl)[i]) ? aig_not(latch_of_var[v]) : latch_of_var[v]);
      }
      return d;
    };
    while (!stack.empty()) {
      Lumisat::ProofNode* n = stack.back();
      if (memo.count(n)) {
        stack.pop_back();
        continue;
      }
      if (Lumisat::ProofStore::isLeaf(n)) {
        memo[n] = leaf_itp(n);
        stack.pop_back();
        continue;
      }
      int len = Lumisat::ProofStore::chainLength(n);
      bool ready = true;
      for (int i = 0; i < len; i++) {
        Lumisat::ProofNode* a = Lumisat::ProofStore::antecedent(n, i);
        if (!memo.count(a)) {
          stack.push_back(a);
          ready = false;
        }
      }
      if (!ready) continue;
      AigEdge acc = memo[Lumisat::ProofStore::antecedent(n, 0)];
      for (int i = 1; i < len; i++) {
        int piv = Lumisat::ProofStore::pivot(n, i - 1) + 1;
        AigEdge other = memo[Lumisat::ProofStore::antecedent(n, i)];
        bool a_local = piv < static_cast<int>(cls.size()) && cls[piv] == 'A';
        acc = a_local ? aig.make_or(acc, other) : aig.make_and(acc, other);
      }
      memo[n] = acc;
      stack.pop_back();
    }
    itp = memo[root];
  }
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
