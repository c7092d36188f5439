// Avy and the IC3 frame manager it drives.
#include "ic3lib/Avy.h"
#include "ic3lib/ScopeExit.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

namespace zorlic3 {

namespace {
// Avy alternates between a SAT unrolling and an IC3 object that share one set of levels. In each
// round itp_step adds the levels' cubes to the unrolling as lemmas and either finds a
// counterexample or returns the first step the refutation needed, with interpolants from there on.
// AvyIC3::import turns those interpolants into blocked cubes and hands the levels back. prove
// stops at an empty level, or else extends the unrolling by one step and goes round again.
bool lit_less(AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }

// The initial states without the constraint: the constraint holds at every
// step through that step's transition, with the step's inputs.
AigEdge latch_init_formula(Model& m) {
  AigEdge f = AigManager::true_lit;
  for (AigEdge l : m.latches()) f = m.aig().make_and(f, m.latch_init_formula(l));
  return f;
}
// One counterexample step: the latches, then the inputs, each with its value
// in the solver's model through `lit_of` (skipped when it has no literal or
// no value), sorted by node id.
template <class LitOf>
LitVec read_step(Model& m, SatSolver& s, LitOf lit_of) {
  LitVec step;
  auto read = [&](AigEdge e) {
    int l = lit_of(e);
    // A model value of 2 is true and 1 is false.
    int v = l ? s.model_value(l) : 0;
    if (v == 2) step.push_back(e);
    if (v == 1) step.push_back(aig_not(e));
  };
  for (AigEdge e : m.latches()) read(e);
  for (AigEdge e : m.inputs()) read(e);
  std::sort(step.begin(), step.end(), lit_less);
  return step;
}
}  // namespace

// ---------------------------------------------------------------- AvyIC3

AvyIC3::AvyIC3(const Options& opts, Model* model, int prop_index) : IC3(opts, model, prop_index) {
  options_.ic3_unroll = 0;
  options_.ic3_max_solvers = 1;
  if (verbosity_ > 0) verbosity_--;
}

// Levels are stored as differences: a cube sits at the highest level it is known for and counts
// for the lower ones too. With four levels, formula 2 takes the cubes of levels 2 and 3. Level 0
// is the initial states instead.
AigEdge AvyIC3::frame_formula(int k) {
  AigManager& aig = model_->aig();
  if (k == 0) return latch_init_formula(*model_);
  AigEdge f = AigManager::true_lit;
  for (size_t j = static_cast<size_t>(k); j < frames_.size(); j++)
    for (const Cube& c : frames_[j]) {
      if (!c.active) continue;
      AigEdge cube = AigManager::true_lit;
      for (AigEdge l : c.lits) cube = aig.make_and(cube, l);
      f = aig.make_and(f, aig_not(cube));
    }
  return f;
}

// Makes "level - 1's formula or its interpolant" the property that the solver for `level` is built
// against, so that get_bad_cube looks for states outside it. The model's property literal is
// swapped just for the build, and the ScopeExit puts it back even if the build throws.
void AvyIC3::set_target(int level, const LitVec& interpolants) {
  AigEdge g = model_->aig().make_or(frame_formula(level - 1), interpolants[level - 1]);
  AigEdge& prop = model_->properties()[prop_index_].lit;
  AigEdge saved = prop;
  prop = g;
  {
    ScopeExit restore([&] { prop = saved; });
    FrameSolver& t = *solvers_.back();  // built afresh here (top() would build it first)
    build_top(t);
    for (size_t j = static_cast<size_t>(level); j < frames_.size(); j++) add_frame_clauses(t, frames_[j], t.act_lits[0]);
    t.encoder->reset_cache();
  }
  depth_ = level;
}

// Tries to move each active cube of levels a to b - 1 up by one level. Going upwards lets a cube
// that reaches i + 1 be tried again from there in the next pass.
void AvyIC3::propagate_range(int a, int b) {
  ScopedTimer t(&propagate_forward_time_);
  if (verbosity_ > 1) *options_.out << "forward propagation" << std::endl;
  depth_ = b;
  for (int i = a; i < b; i++) {
    // Gathered first and added after the scan, because add_blocked_cube may change the list being
    // walked.
    std::vector<std::pair<LitVec, int>> kept;
    for (size_t k = 0; k < frames_[i].size(); k++) {
      if (!frames_[i][k].active) continue;
      LitVec c = frames_[i][k].lits, out;
      int out_level = 0;
      if (try_block(c, i + 1, &out, out_level, false, nullptr)) kept.emplace_back(std::move(out), out_level);
    }
    if (kept.empty()) continue;
    if (verbosity_ > 1)
      *options_.out << "propagating " << kept.size() << "/" << frames_[i].size() << " cubes from " << i << " to "
                    << (i + 1) << std::endl;
    for (auto& [c, l] : kept) add_blocked_cube(c, l);
  }
}

// Loads cubes just for levels this object does not have yet; older levels are still held from the
// previous round, so the same object has to serve the whole run. Then levels k + 1 to n - 1 are
// each given their target, cleared of bad cubes and propagated.
bool AvyIC3::import(AvyFrames& levels, int k, const LitVec& interpolants) {
  int n = static_cast<int>(levels.size());
  while (static_cast<int>(frames_.size()) < n) {
    new_frame();
    depth_ = 0;
    int m = static_cast<int>(frames_.size()) - 1;
    for (const LitVec& lits : levels[m]) {
      Cube c(lits);
      add_cube_to_frame(m, c);
    }
  }
  bool ok = true;
  for (int L = k + 1; L < n; L++) {
    set_target(L, interpolants);
    LitVec c;
    while (get_bad_cube(c)) {
      if (!rec_block(c, L)) {
        ok = false;
        break;
      }
      c.clear();
    }
    propagate_range(L, n - 1);
  }
  if (n > 1)
    for (int j = 1; j < n; j++) {
      // The old list is replaced, not added to, so a cube that moved up leaves its former level.
      // That is how a level can become empty and end the proof.
      levels[j].clear();
      for (const Cube& c : frames_[j])
        if (c.active) levels[j].push_back(c.lits);
    }
  return ok;
}

// ---------------------------------------------------------------- Avy

Avy::Avy(const Options& opts, Model* model, int prop_index)
    : options_(opts), model_(model), prop_index_(prop_index), verbosity_(opts.verb) {
  solver_factory_ = solver_factory_of(options_);
  unroller_ = std::make_unique<ItpUnroller>(*model_);
  itp_solver_.reset(new_proof_solver(solver_factory_, options_.solver));
  // Made last, since it is given the unroller's graph and the solver; the destructor releases it
  // first for the same reason.
  itp_ = std::make_unique<ItpManager>(unroller_->aig(), *itp_solver_, options_.cnf_algo);
}

Avy::~Avy() {
  itp_.reset();
  itp_solver_.reset();
  unroller_.reset();
}

// Searches the cone of the initial-state formula for an input, visiting each node once. A hit
// makes prepare fail and prove answer 2.
bool Avy::init_has_inputs() {
  const AigManager& aig = model_->aig();
  std::unordered_set<uint32_t> seen;
  std::vector<AigEdge> stack{aig_regular(init_edge_)};
  while (!stack.empty()) {
    AigEdge n = stack.back();
    stack.pop_back();
    if (!seen.insert(aig_id(n)).second) continue;
    if (model_->is_input(n)) return true;
    if (aig.is_and(n)) {
      stack.push_back(aig_regular(aig.right(n)));
      stack.push_back(aig_regular(aig.left(n)));
    }
  }
  return false;
}

bool Avy::prepare() {
  if (!init_edge_) {
    init_edge_ = latch_init_formula(*model_);
    if (init_has_inputs()) {
      if (verbosity_ != 0) *options_.out << "Avy does not support inputs in init" << std::endl;
      return false;
    }
  }
  if (!trans_edge_) trans_edge_ = model_->trans_formula();
  prop_edge_ = model_->properties()[prop_index_].lit;
  return true;
}

// Asks for an initial state that meets the constraint and violates the property, in a solver of
// its own. The main loop starts with the property at step 1, so step 0 has to be settled here. A
// hit leaves a one-step counterexample.
bool Avy::check_init() {
  ScopedTimer t(&clausify_time_);
  std::unique_ptr<SatSolver> s(solver_factory_->new_solver(false));
  CnfEncoder enc(model_->aig(), *s, options_.cnf_algo, false);
  s->add_clause({enc.encode(init_edge_)});
  s->add_clause({enc.encode(model_->get_constraint())});
  s->add_clause({-enc.encode(prop_edge_)});
  bool sat;
  {
    ScopedTimer st(&solve_time_);
    sat = s->solve({});
  }
  if (!sat) return true;
  cex_.assign(1, read_step(*model_, *s, [&](AigEdge e) { return enc.lit_of(e); }));
  return false;
}

void Avy::extend() {
  // Read before the lists grow, so it is the index of the step being added.
  int n = num_frames();
  frames_.emplace_back();
  known_cubes_.emplace_back();
  int p = itp_->new_partition();
  partitions_.push_back(p);
  int a = itp_solver_->new_var();
  itp_->add_var_to_partition(a, p);
  acts_.push_back(a);
  ScopedTimer t(&clausify_time_);
  AigEdge tr = unroller_->at_frame(trans_edge_, n);
  // The step's transition holds only while its activation variable is assumed, which lets itp_step
  // leave out early steps.
  itp_solver_->add_clause({-a, itp_->encode(tr, p)});
}

// Compares literal by literal in order, so the same cube in another order counts as new and merely
// adds its clauses again.
bool Avy::cube_known(const LitVec& c, int level) {
  for (const LitVec& d : known_cubes_[level])
    if (d == c) return true;
  return false;
}

void Avy::add_lemmas() {
  ScopedTimer t(&clausify_time_);
  int n = num_frames();
  for (int L = n - 1; L >= 1; L--)
    for (const LitVec& c : frames_[L]) {
      if (cube_known(c, L)) continue;
      known_cubes_[L].push_back(c);
      // A cube blocked at level L is unreachable at steps 1 to L, so a cube of level 3 gives
      // clauses at steps 1, 2 and 3. Each goes into its own step's partition and is guarded by
      // that step's activation variable.
      for (int j = 1; j <= L; j++) {
        clause_buf_.clear();
        for (AigEdge l : c) clause_buf_.push_back(-itp_->encode(unroller_->at_frame(l, j), partitions_[j]));
        clause_buf_.push_back(-acts_[j]);
        itp_solver_->add_clause(clause_buf_);
      }
    }
}

// Assumes the bad state at the last step, then switches on transitions from the last step
// backwards until the query is unsatisfiable. With n = 3 the steps come in as 2, then 1, then 0;
// if steps 2 and 1 already refute it, k is 1 and the interpolants are {true, I1}. If even step 0
// leaves it satisfiable, the model is a real counterexample and the result is -1.
int Avy::itp_step() {
  add_lemmas();
  int n = num_frames();
  int q = partitions_[n - 1];
  int b, g;
  {
    ScopedTimer t(&clausify_time_);
    b = itp_->encode(unroller_->at_frame(prop_edge_, n - 1), q);
    // A fresh variable each round: earlier rounds' bad-state clauses stay in the solver but have
    // no effect once theirs is not assumed.
    g = itp_solver_->new_var();
    itp_->add_var_to_partition(g, q);
    itp_solver_->add_clause({-g, -b});
  }
  assumptions_.assign(1, g);
  for (int k = n - 1; k >= 0; k--) {
    assumptions_.push_back(acts_[k]);
    bool sat;
    {
      ScopedTimer t(&solve_time_);
      sat = itp_solver_->solve(assumptions_);
    }
    if (sat) continue;
    if (verbosity_ != 0) *options_.out << "[" << k << "] " << std::flush;
    // Fills indices 0 to k - 1 so that index j stays the cut after step j. import reads from index
    // k on, so it does not use these.
    interpolants_.assign(static_cast<size_t>(k), AigManager::true_lit);
    for (int j = k; j <= n - 2; j++) {
      ScopedTimer t(&itp_time_);
      num_interpolants_++;
      // Steps j + 1 and later form one side of the cut, the steps up to j the other.
      std::vector<int> b_side(partitions_.begin() + j + 1, partitions_.end());
      interpolants_.push_back(itp_->interpolant(b_side, unroller_.get()));
    }
    return k;
  }
  extract_cex();
  return -1;
}

// Uses lookup, not encode, so that literals the unrolling did not need are left out of the trace.
void Avy::extract_cex() {
  cex_.clear();
  for (int i = 0; i < num_frames(); i++)
    cex_.push_back(read_step(*model_, *itp_solver_,
                             [&](AigEdge e) { return itp_->lookup(unroller_->at_frame(e, i), partitions_[i]); }));
}

void Avy::print_frames() {
  for (const CubeList& level : frames_) *options_.out << level.size() << " ";
  *options_.out << std::flush;
}

// Returns 0 with a counterexample, 1 when the property is proved and 2 when it gives no answer.
int Avy::prove() {
  ScopedTimer timer(&prove_time_);
  if (model_->properties()[prop_index_].kind == 1) {
    if (verbosity_ != 0) *options_.out << "Avy does not support liveness properties yet" << std::endl;
    return 2;
  }
  if (!prepare()) return 2;
  if (!check_init()) return 0;
  // Two steps are needed before the first round, which asks about the property at step 1.
  extend();
  extend();
  {
    ScopedTimer t(&clausify_time_);
    // The initial states hang on step 0's activation variable, so a refutation that stops at k > 0
    // does not depend on them.
    itp_solver_->add_clause({-acts_[0], itp_->encode(unroller_->at_frame(init_edge_, 0), partitions_[0])});
  }
  status_ = 2;
  reached_depth_ = 0;
  AvyIC3 ic3(options_, model_, prop_index_);
  ic3.start();
  while (status_ == 2) {
    if (verbosity_ != 0) *options_.out << reached_depth_ << ": " << std::flush;
    if (bound_callback_) bound_callback_->call(reached_depth_);
    reached_depth_++;
    int k = itp_step();
    if (k < 0) {
      if (verbosity_ != 0) *options_.out << "*" << std::endl;
      status_ = 0;
      break;
    }
    {
      ScopedTimer t(&ic3_time_);
      ic3.import(frames_, k, interpolants_);
    }
    if (verbosity_ != 0) {
      print_frames();
      *options_.out << std::endl;
    }
    int n = num_frames();
    for (int j = 1; j < n && n > 1; j++)
      if (frames_[j].empty()) status_ = 1;
    if (status_ == 2) extend();
  }
  return status_;
}

// Gives -2 and leaves `out` alone when there is no trace, -1 when it is filled.
int Avy::get_counterexample(CubeList& out) {
  if (cex_.empty()) return -2;
  out = cex_;
  return -1;
}

// Collects the cubes above the first empty level and negates them into clauses, so a & !b becomes
// !a | b. With level sizes 0, 2, 0, 3, level 2 is the empty one and level 3 gives three clauses.
bool Avy::get_witness(CubeList& out) {
  if (!cex_.empty()) return false;
  out.clear();
  if (frames_.size() < 2) return true;
  bool passed = false;
  for (size_t j = 1; j < frames_.size(); j++) {
    if (!passed) {
      passed = frames_[j].empty();
      continue;
    }
    for (const LitVec& c : frames_[j]) {
      LitVec cl;
      for (AigEdge l : c) cl.push_back(aig_not(l));
      out.push_back(cl);
    }
  }
  return true;
}

Prover::Stats Avy::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", reached_depth_);
  b.add("num_interpolants", num_interpolants_);
  b.add("clausify_time", clausify_time_);
  b.add("solve_time", solve_time_);
  b.add("itp_time", itp_time_);
  b.add("ic3_time", ic3_time_);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

}  // namespace zorlic3
