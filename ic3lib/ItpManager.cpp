// Partitioned clauses, interpolants from the resolution proof, and the
// time-frame unroller of the interpolation engines.
#include "ic3lib/ItpManager.h"

#include <algorithm>

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"

#include "ic3lib/Prover.h"

namespace zorlic3 {

// Gives the interpolation engines their solver helpers, time-frame copies and interpolants. An
// engine copies model literals into frames with `at_frame`, encodes them into numbered partitions
// of one proof-logging solver, asserts or assumes the results and solves. After a refutation,
// `interpolant` walks the stored proof bottom-up and, given an unroller, turns shared leaf
// variables back into model literals through `to_model`. The manager's maps tie tag variables to
// partitions and shared variables to leaves, so clauses have to enter through the manager to be
// attributed to a side.
SatSolverFactory* solver_factory_of(const Options& opts) {
  SatSolverFactory* f = zorlic3_sat_solver_factory(opts.solver);
  if (!f) throw Prover::error("unknown solver `" + opts.solver + "'");
  return f;
}

// The local owner frees the solver when the proof check throws; on success ownership passes to the
// caller through `release`.
SatSolver* new_proof_solver(SatSolverFactory* factory, const std::string& name) {
  std::unique_ptr<SatSolver> s(factory->new_solver(true));
  if (!s || !s->proof_logging()) throw Prover::error("no proof generation available for solver " + name);
  return s.release();
}

AigEdge constrained_bad(Model& model, int prop) {
  return model.aig().make_and(aig_not(model.properties()[prop].lit), model.get_constraint());
}

// The assumptions hold the negations of the elements already passed, then the one under test, so
// an unsatisfiable solve means that the tested element adds no state. For S_0, S_1, S_2 the solves
// assume (-S_0, S_1), then (-S_0, -S_1, S_2).
bool sequence_fixpoint(SatSolver& s, CnfEncoder& enc, const std::vector<AigEdge>& seq, std::vector<int>& assumptions,
                       int& num_sat_checks, double& solve_time) {
  // One element has no predecessor to be covered by, and an empty sequence has no `seq[0]` to
  // encode.
  if (seq.size() < 2) return false;
  assumptions = {-enc.encode(seq[0])};
  for (size_t i = 1; i < seq.size(); i++) {
    assumptions.push_back(enc.encode(seq[i]));
    num_sat_checks++;
    bool sat;
    {
      ScopedTimer t(&solve_time);
      sat = s.solve(assumptions);
    }
    if (!sat) return true;
    assumptions.back() = -assumptions.back();
  }
  return false;
}

std::vector<AigEdge> read_state(const Model& model, const SatSolver& s, const std::function<int(AigEdge)>& lit_of) {
  std::vector<AigEdge> step;
  auto read = [&](AigEdge v) {
    int lit = lit_of(v);
    // A value of 0 means that the variable is unassigned or has no literal; it is left out of the
    // step, so a step can be a partial assignment. 2 stands for true and other nonzero values for
    // false.
    int val = lit ? s.model_value(lit) : 0;
    if (val) step.push_back(val == 2 ? v : aig_not(v));
  };
  for (AigEdge v : model.latches()) read(v);
  for (AigEdge v : model.inputs()) read(v);
  std::sort(step.begin(), step.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
  return step;
}

// ---------------------------------------------------------------- unroller

ItpUnroller::ItpUnroller(Model& model) : model_(&model), next_label_(model.next_label) {}

AigEdge ItpUnroller::at_frame(AigEdge x, int k) {
  const AigManager& src = model_->aig();
  // Every latch and input gets a leaf of its own per frame (frame 0 keeps
  // the model's labels); a primed latch is its latch one frame later.
  return copy_into_frame(src, aig_, memo_, x, k, [&](AigEdge e, int f) {
    FrameLeaf d;
    if (model_->is_primed(e)) {
      d.via = model_->latch_of(e);
      d.via_frame = f + 1;
      return d;
    }
    // Labels for later frames count up from the model's `next_label` as it was at construction, so
    // they differ from the labels the model had then.
    d.image = aig_.make_input(f == 0 ? src.label(e) : next_label_++);
    if (origin_.size() <= aig_id(d.image)) origin_.resize(aig_id(d.image) + 1, 0);
    // Copies of one latch in different frames all record the same model literal, so `to_model`
    // forgets the frame: x at frame 1 and x at frame 3 both come back as x.
    origin_[aig_id(d.image)] = e;
    return d;
  });
}

// Translates a cone without recursion. An AND node stays on the stack until both children have an
// image, and `origin_` keeps the images across calls, so a shared node is built once. An entry of
// 0 means not yet translated.
AigEdge ItpUnroller::to_model(AigEdge x) {
  AigManager& dst = model_->aig();
  if (origin_.size() < aig_.num_nodes()) origin_.resize(aig_.num_nodes(), 0);
  origin_[aig_id(AigManager::true_lit)] = AigManager::true_lit;
  std::vector<AigEdge> stack{aig_regular(x)};
  while (!stack.empty()) {
    AigEdge e = stack.back();
    if (origin_[aig_id(e)]) {
      stack.pop_back();
      continue;
    }
    if (!aig_.is_and(e)) {  // a leaf this unroller did not make stands for itself
      origin_[aig_id(e)] = dst.make_input(aig_.label(e));
      stack.pop_back();
      continue;
    }
    AigEdge l = aig_.left(e), r = aig_.right(e);
    AigEdge li = origin_[aig_id(l)], ri = origin_[aig_id(r)];
    if (!li) stack.push_back(aig_regular(l));
    if (!ri) stack.push_back(aig_regular(r));
    if (!li || !ri) continue;
    // Images are stored for uncomplemented nodes, so the complement bit of each child edge is put
    // back here, as the root's is on return.
    origin_[aig_id(e)] = dst.make_and(li ^ (l & 1u), ri ^ (r & 1u));
    stack.pop_back();
  }
  return origin_[aig_id(x)] ^ (x & 1u);
}

// ---------------------------------------------------------------- partitions

// The clauses of one partition: each carries the negated tag of the
// partition, whose unit clause belongs to the partition too, so every leaf
// of a proof names its partition. The variables of the clauses are recorded.
struct ItpManager::Partition : public CnfSink {
  Partition(SatSolver& s, int index) : solver(&s) {
    tag = s.new_var();
    vars.insert(tag);
    // The tag's unit clause goes straight to the solver, because `add_clause` would append -tag
    // and turn it into a tautology. A clause (a or b) is stored as (a or b or -tag), which
    // together with the unit means the same as (a or b).
    solver->add_clause({tag});
    (void)index;
  }
  int new_var() override { return solver->new_var(); }
  void add_clause(const std::vector<int>& c) override {
    scratch = c;
    for (int l : c) vars.insert(l < 0 ? -l : l);
    scratch.push_back(-tag);
    solver->add_clause(scratch);
  }
  void set_frozen(int, bool) override {}

  SatSolver* solver;
  int tag = 0;
  std::unordered_set<int> vars;
  std::unique_ptr<CnfEncoder> encoder;
  std::vector<int> scratch;
};

ItpManager::ItpManager(AigManager& aig, SatSolver& solver, bool simple_cnf)
    : aig_(&aig), solver_(&solver), simple_(simple_cnf) {}

ItpManager::~ItpManager() = default;

int ItpManager::new_partition() {
  int index = static_cast<int>(parts_.size());
  // The encoder created below gets this partition as its clause sink; the heap allocation keeps
  // its address fixed when `parts_` grows.
  parts_.push_back(std::make_unique<Partition>(*solver_, index));
  Partition& p = *parts_.back();
  tag_part_[p.tag] = index;
  p.encoder = std::make_unique<CnfEncoder>(*aig_, p, simple_, false);
  return index;
}

// Has to run before the partition's encoder sees the literal: the encoder then finds the common
// variable for each leaf instead of making a private one, which would cut the link between the
// partitions.
void ItpManager::share_leaves(AigEdge lit, Partition& p) {
  std::unordered_set<uint32_t> seen;
  stack_.assign(1, aig_regular(lit));
  while (!stack_.empty()) {
    AigEdge e = stack_.back();
    stack_.pop_back();
    if (!seen.insert(aig_id(e)).second || p.encoder->lit_of(e)) continue;
    if (aig_->is_and(e)) {
      stack_.push_back(aig_regular(aig_->left(e)));
      stack_.push_back(aig_regular(aig_->right(e)));
      continue;
    }
    uint32_t id = aig_id(e);
    if (leaf_vars_.size() <= id) leaf_vars_.resize(id + 1, 0);
    if (!leaf_vars_[id]) {
      leaf_vars_[id] = solver_->new_var();
      var_leaf_[leaf_vars_[id]] = e;
    }
    p.encoder->set_lit(e, leaf_vars_[id]);
    // Recorded by hand because `set_lit` adds no clause. A leaf that is only assumed would
    // otherwise be missing from the partition's variables; `encode` records its result for the
    // same reason.
    p.vars.insert(leaf_vars_[id]);
  }
}

int ItpManager::encode(AigEdge lit, int partition) {
  Partition& p = *parts_[partition];
  if (int l = p.encoder->lit_of(lit)) return l;
  share_leaves(lit, p);
  int l = p.encoder->encode(lit);
  p.vars.insert(l < 0 ? -l : l);
  return l;
}

int ItpManager::lookup(AigEdge lit, int partition) const { return parts_[partition]->encoder->lit_of(lit); }

void ItpManager::add_var_to_partition(int var, int partition) { parts_[partition]->vars.insert(var); }

void ItpManager::assert_lit(int lit, int partition) { parts_[partition]->add_clause({lit}); }

AigEdge ItpManager::interpolant(const std::vector<int>& b_parts, ItpUnroller* unroller) {
  std::vector<char> in_b(parts_.size(), 0);
  std::vector<char> b_mark(static_cast<size_t>(solver_->num_vars()) + 1, 0);
  for (int q : b_parts) {
    in_b[q] = 1;
    for (int v : parts_[q]->vars) b_mark[v] = 1;
  }
  // Variables beyond the marks, or in no B partition, count as A variables. Solver variables start
  // at 1 here, while the proof store counts from 0, hence the + 1 at each conversion.
  auto is_b = [&](int v) { return v < static_cast<int>(b_mark.size()) && b_mark[v]; };
  AigManager& dst = unroller ? unroller->model().aig() : *aig_;
  std::unordered_map<int, AigEdge> leaf_image;
  auto image = [&](int var) -> AigEdge {
    auto it = var_leaf_.find(var);
    if (it == var_leaf_.end()) return 0;
    auto [jt, fresh] = leaf_image.emplace(var, 0);
    if (fresh) jt->second = unroller ? unroller->to_model(it->second) : it->second;
    return jt->second;
  };
  Lumisat::ProofStore& store = *solver_->core().proofStore;
  auto leaf_itp = [&](Lumisat::ProofNode* n) {
    const Lumisat::Clause* cl = store.clauseOf(n);
    int part = -1;
    bool all_b = true;
    for (int i = 0; i < cl->size(); i++) {
      int v = Lumisat::litVar((*cl)[i]) + 1;
      if (auto it = tag_part_.find(v); it != tag_part_.end()) part = it->second;
      if (!is_b(v)) all_b = false;
    }
    // A clause of no partition (a failed assumption) counts as B when all
    // its variables are B variables.
    if (part >= 0 ? in_b[part] != 0 : all_b) return AigManager::true_lit;
    AigEdge d = AigManager::false_lit;
    for (int i = 0; i < cl->size(); i++) {
      int v = Lumisat::litVar((*cl)[i]) + 1;
      // Tags only name the partition and are kept out of the result. An A clause (x or -y or -tag)
      // with x known to B and y not gives just x.
      if (!is_b(v) || tag_part_.count(v)) continue;
      AigEdge x = image(v);
      if (x) d = dst.make_or(d, Lumisat::litSign((*cl)[i]) ? aig_not(x) : x);
    }
    return d;
  };
  std::unordered_map<Lumisat::ProofNode*, AigEdge> memo;
  Lumisat::ProofNode* root = store.root;
  if (!root) return AigManager::true_lit;
  std::vector<Lumisat::ProofNode*> stack{root};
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
        // The node stays below its missing antecedents and is looked at again once they are done,
        // so each partial interpolant is ready before it is combined.
        stack.push_back(a);
        ready = false;
      }
    }
    if (!ready) continue;
    AigEdge acc = memo[Lumisat::ProofStore::antecedent(n, 0)];
    // Pivot i - 1 joins antecedent i to the result so far. With partial results P, Q, R, a first
    // pivot outside B and a second one in B, this gives (P or Q) and R. For A = {x} and B = {-x},
    // the A clause gives x, the B clause gives true, and resolving on the shared x gives x and
    // true, which is x.
    for (int i = 1; i < len; i++) {
      int piv = Lumisat::ProofStore::pivot(n, i - 1) + 1;
      AigEdge other = memo[Lumisat::ProofStore::antecedent(n, i)];
      acc = is_b(piv) ? dst.make_and(acc, other) : dst.make_or(acc, other);
    }
    memo[n] = acc;
    stack.pop_back();
  }
  return memo[root];
}

}  // namespace zorlic3
