// Partitioned CNF, the relational unroller and interpolants from proofs.
#include "ic3lib/ItpManager.h"

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"

namespace zorlic3 {

// ---------------------------------------------------------------- unroller

ItpUnroller::ItpUnroller(Model& model) : model_(&model), next_label_(model.next_label) {}

AigEdge ItpUnroller::to_model(AigEdge leaf) const {
  uint32_t id = aig_id(leaf);
  if (id >= origin_.size() || origin_[id] == 0) return 0;
  return origin_[id] ^ (leaf & 1u);
}

AigEdge ItpUnroller::at_frame(AigEdge x, int k) {
  const AigManager& src = model_->aig();
  auto key = [](uint32_t id, int f) { return (static_cast<uint64_t>(id) << 32) | static_cast<uint32_t>(f); };
  auto cached = [&](AigEdge e, int f, AigEdge& out) {
    auto it = memo_.find(key(aig_id(e), f));
    if (it == memo_.end()) return false;
    out = it->second ^ (e & 1u);
    return true;
  };
  auto leaf = [&](AigEdge model_var, unsigned label) {
    AigEdge v = aig_.make_input(label);
    if (origin_.size() <= aig_id(v)) origin_.resize(aig_id(v) + 1, 0);
    origin_[aig_id(v)] = model_var;
    return v;
  };
  std::vector<std::pair<uint32_t, int>> stack{{aig_id(x), k}};
  while (!stack.empty()) {
    auto [n, f] = stack.back();
    if (memo_.count(key(n, f))) {
      stack.pop_back();
      continue;
    }
    AigEdge e = n << 1, img = 0;
    if (model_->is_latch(e) || model_->is_input(e)) {
      img = leaf(e, f == 0 ? src.label(e) : next_label_++);
    } else if (model_->is_primed(e)) {
      AigEdge l = model_->latch_of(e);
      if (!cached(l, f + 1, img)) {
        stack.push_back({aig_id(l), f + 1});
        continue;
      }
    } else if (e == AigManager::true_lit) {
      img = AigManager::true_lit;
    } else if (src.is_and(e)) {
      AigEdge l = src.left(e), r = src.right(e), li, ri;
      bool have_r = cached(r, f, ri), have_l = cached(l, f, li);
      if (!have_r) stack.push_back({aig_id(r), f});
      if (!have_l) stack.push_back({aig_id(l), f});
      if (!have_l || !have_r) continue;
      img = aig_.make_and(li, ri);
    } else {
      img = aig_.make_input(next_label_++);  // a leaf of no model variable: free
    }
    memo_[key(n, f)] = img;
    stack.pop_back();
  }
  return memo_[key(aig_id(x), k)] ^ (x & 1u);
}

// ---------------------------------------------------------------- partitions

// The sink of one partition: clauses go to the shared solver, and every
// variable they use is recorded as the partition's.
struct ItpManager::Partition : public CnfSink {
  Partition(SatSolver& s) : solver(&s) {}
  int new_var() override { return solver->new_var(); }
  void add_clause(const std::vector<int>& c) override {
    solver->add_clause(c);
    for (int l : c) {
      int v = l < 0 ? -l : l;
      vars.insert(v);
      if (v > max_var) max_var = v;
    }
  }
  void set_frozen(int, bool) override {}

  SatSolver* solver;
  std::unordered_set<int> vars;
  int max_var = 0;
  std::unique_ptr<CnfEncoder> encoder;
};

ItpManager::ItpManager(AigManager& aig, SatSolver& solver, bool simple_cnf)
    : aig_(&aig), solver_(&solver), simple_cnf_(simple_cnf) {}

ItpManager::~ItpManager() = default;

int ItpManager::new_partition() {
  parts_.push_back(std::make_unique<Partition>(*solver_));
  Partition& p = *parts_.back();
  p.encoder = std::make_unique<CnfEncoder>(*aig_, p, simple_cnf_, false);
  if (p.max_var > max_var_) max_var_ = p.max_var;
  return num_partitions() - 1;
}

void ItpManager::share_leaves(AigEdge e, Partition& p) {
  std::unordered_set<uint32_t> visited;
  std::vector<AigEdge> stack{aig_regular(e)};
  while (!stack.empty()) {
    AigEdge n = stack.back();
    stack.pop_back();
    if (!visited.insert(aig_id(n)).second || p.encoder->lit_of(n) != 0) continue;
    if (aig_->is_and(n)) {
      stack.push_back(aig_regular(aig_->left(n)));
      stack.push_back(aig_regular(aig_->right(n)));
      continue;
    }
    uint32_t id = aig_id(n);
    if (leaf_vars_.size() <= id) leaf_vars_.resize(id + 1, 0);
    if (leaf_vars_[id] == 0) {
      leaf_vars_[id] = solver_->new_var();
      var_leaf_[leaf_vars_[id]] = n;
    }
    p.encoder->set_lit(n, leaf_vars_[id]);
  }
}

int ItpManager::encode(AigEdge e, int part) {
  Partition& p = *parts_[part];
  if (int l = p.encoder->lit_of(e)) return l;
  share_leaves(e, p);
  int l = p.encoder->encode(e);
  add_var_to_partition(l < 0 ? -l : l, part);
  if (p.max_var > max_var_) max_var_ = p.max_var;
  return l;
}

int ItpManager::lookup(AigEdge e, int part) const { return parts_[part]->encoder->lit_of(e); }

void ItpManager::add_var_to_partition(int var, int part) {
  parts_[part]->vars.insert(var);
  if (var > max_var_) max_var_ = var;
}

AigEdge ItpManager::aig_of_cnf(int lit, ItpUnroller* un) const {
  auto it = var_leaf_.find(lit < 0 ? -lit : lit);
  if (it == var_leaf_.end()) return 0;
  AigEdge e = it->second;
  if (un) e = un->to_model(e);
  if (e == 0) return 0;
  return lit < 0 ? aig_not(e) : e;
}

AigEdge ItpManager::interpolant(const std::vector<int>& b_parts, ItpUnroller* un) {
  b_vars_.assign(static_cast<size_t>(std::max(max_var_, solver_->num_vars())) + 1, 0);
  for (int q : b_parts)
    for (int v : parts_[q]->vars) b_vars_[v] = 1;
  auto is_b = [&](int v) { return v >= 0 && static_cast<size_t>(v) < b_vars_.size() && b_vars_[v]; };
  AigManager& target = un ? un->model().aig() : *aig_;
  auto leaf = [&](const std::vector<int>& cl) {
    bool a_clause = false;
    AigEdge d = AigManager::false_lit;
    for (int l : cl) {
      int v = l < 0 ? -l : l;
      if (!is_b(v)) {
        a_clause = true;
      } else if (AigEdge x = aig_of_cnf(l, un)) {
        d = target.make_or(d, x);
      }
    }
    return a_clause ? d : AigManager::true_lit;
  };
  return proof_interpolant(*solver_, target, leaf, is_b);
}

AigEdge proof_interpolant(SatSolver& s, AigManager& aig, const std::function<AigEdge(const std::vector<int>&)>& leaf,
                          const std::function<bool(int)>& b_var) {
  Lumisat::ProofStore& store = *s.core().proofStore;
  Lumisat::ProofNode* root = store.root;
  std::unordered_map<Lumisat::ProofNode*, AigEdge> memo;
  std::vector<Lumisat::ProofNode*> stack{root};
  std::vector<int> lits;
  while (!stack.empty()) {
    Lumisat::ProofNode* n = stack.back();
    if (memo.count(n)) {
      stack.pop_back();
      continue;
    }
    if (Lumisat::ProofStore::isLeaf(n)) {
      const Lumisat::Clause* cl = store.clauseOf(n);
      lits.clear();
      for (int i = 0; i < cl->size(); i++) {
        Lumisat::SatLit x = (*cl)[i];
        int v = Lumisat::litVar(x) + 1;
        lits.push_back(Lumisat::litSign(x) ? -v : v);
      }
      memo[n] = leaf(lits);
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
      acc = b_var(piv) ? aig.make_and(acc, other) : aig.make_or(acc, other);
    }
    memo[n] = acc;
    stack.pop_back();
  }
  return memo[root];
}

}  // namespace zorlic3
