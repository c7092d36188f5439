// Parameter synthesis with IC3, BMC, both, in layers and on the
// liveness-to-safety model.
#include "ic3lib/Param.h"
#include "ic3lib/ScopeExit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zorlic3 {

namespace {

bool by_node(AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }

// The parameter latches of a list of variable indices; the reading stops at
// the first item that is no integer.
LitVec read_params(Model& m, const std::string& text, bool reject_duplicates, std::unordered_set<AigEdge>& set) {
  LitVec out;
  std::istringstream in(text);
  long long i;
  while (in >> i) {
    AigEdge v = 0;
    for (AigEdge l : m.latches())
      if (static_cast<long long>(m.aig().label(l)) == i) v = l;
    if (!v) throw Prover::error("parameter is not a state var");
    if (m.next_of(v) != v) throw Prover::error("parameter is not a frozen var");
    if (!set.insert(v).second) {
      if (reject_duplicates) throw Prover::error("duplicate parameter");
      continue;
    }
    out.push_back(v);
  }
  return out;
}

// The clause of a region as one edge: the OR of its literals.
AigEdge region_clause(AigManager& aig, const LitVec& region) {
  AigEdge o = AigManager::false_lit;
  for (AigEdge e : region) o = aig.make_or(o, e);
  return o;
}

AigEdge regions_constraint(AigManager& aig, const CubeList& regions) {
  AigEdge w = AigManager::true_lit;
  for (const LitVec& r : regions) w = aig.make_and(w, region_clause(aig, r));
  return w;
}

// The learnt clauses of the bounded solver of minimal regions are shrunk
// by the reasons of their literals alone: a conflict on a fault tree of a
// thousand events runs back through chains of gates, where the deep
// shrinking walked those chains again for every literal (a fifth to a
// quarter of the engine's time) and saved fewer conflicts than it cost.
// Its regions are minimal whatever its course; the frame solvers and the
// bounded solver of other modes, whose course shapes what they answer, keep
// the deep shrinking.
constexpr int kClauseMinimisation = 1;

// The bounded check's solver backtracks chronologically past this many
// levels: a conflict, a region's clause or a region of one parameter
// undoes only the levels it must, where the plain backjump undid some
// dozens of parameters' levels (and a region of one all of them) that the
// search then decided again in the same order with the same propagations.
// On a thousand faults (4,407 regions) the search then propagates 6.5
// million literals where it propagated 10.6 million.
constexpr int kChronologicalAbove = 10;

// The conflicts allowed to the query that tells whether the bounded check
// answers the top frame's queries (on fault trees of a thousand events with
// frozen failures it takes about a thousand; past the budget the top solver
// is asked as before).
constexpr int64_t kBridgeConflicts = 10000;

// The conflicts an image path check takes with its image's property as an
// assumption (a satisfiable answer, where the image misses a violation,
// takes a few), before it is asked as a unit.
constexpr int64_t kImageAssumedConflicts = 100;

// The images of one region recorded at most (more, and it records none:
// the search finds them).
constexpr size_t kImageLimit = 20000;

LitVec negated(const LitVec& v) {
  LitVec out;
  for (AigEdge e : v) out.push_back(aig_not(e));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- ParamIC3

ParamIC3::ParamIC3(const Options& opts, Model* model, int prop_index)
    : IC3(opts, model, prop_index),
      steps_unroller_(*model),
      prefer_positive_(opts.paramic3_params_monotonic_preferred) {
  options_.ic3_max_solvers = 1;
  separate_level0_ = false;       // the bad regions are added to the solver of level 0 alone
  reuse_push_witnesses_ = false;  // region clauses join the solvers beside the lemmas
  if (!options_.paramic3_params_list.empty()) {
    params_ = read_params(*model_, options_.paramic3_params_list, true, param_set_);
    if (!options_.paramic3_params_prob.empty()) {
      std::istringstream in(options_.paramic3_params_prob);
      double x;
      size_t i = 0;
      while (in >> x) {
        if (i >= params_.size()) throw Prover::error("too many probabilities");
        if (x < 0 || x > 1) throw Prover::error("invalid probability value");
        param_probs_[model_->aig().label(params_[i])] = x;
        i++;
      }
      if (i != params_.size()) throw Prover::error("too few probabilities");
    }
  }
  std::sort(params_.begin(), params_.end(), by_node);
  for (AigEdge l : model_->latches()) {
    const AigEdge v = model_->init_of(l);
    if ((v == AigManager::true_lit || v == AigManager::false_lit) && param_set_.count(l) == 0)
      steps_unroller_.set_image(l, 0, v);
  }
  latest_region_.assign(params_.size(), 0);
  if (monotonic()) {
    if (options_.paramic3_monotonic_layering != 0)
      layer_ = 1;
    else if (options_.paramic3_monotonic_atmost > 0)
      card_constraint_ = model_->at_most(negated(params_), static_cast<unsigned>(options_.paramic3_monotonic_atmost),
                                         options_.paramic3_card_adder);
  }
}

double ParamIC3::estimate_probability() { throw Prover::error("probability estimation requires CuDD support"); }

int ParamIC3::prove() {
  if (property_kind() == 1) {
    // Liveness: the same synthesis on the liveness-to-safety model.
    ScopedTimer timer(&prove_time_);
    live_ = std::make_unique<ParamIC3L2S>(options_, model_, prop_index_);
    if (bound_callback_) live_->set_search_bound_callback(bound_callback_);
    return live_->prove();
  }
  if (monotonic() && options_.paramic3_monotonic_layering != 0) return prove_layers();
  return IC3::prove();
}

void ParamIC3::add_region_clause(FrameSolver& r, const LitVec& region, int act, bool at_next_use) {
  // (one buffer for every clause: each region joins two or three solvers,
  // thousands of them, and a fresh vector grew five times for each)
  std::vector<int>& cl = region_clause_;
  cl.clear();
  if (act) cl.push_back(-act);
  for (AigEdge e : region) cl.push_back(r.encoder->encode(e));
  if (at_next_use)
    r.solver->add_clause_at_next_use(cl);
  else
    r.solver->add_clause(cl);
}

void ParamIC3::add_init(FrameSolver& r, int act) {
  IC3::add_init(r, act);
  for (const LitVec& reg : regions_) add_region_clause(r, reg, act);
}

void ParamIC3::reset_solver(FrameSolver& r, int level) {
  IC3::reset_solver(r, level);
  for (const LitVec& reg : regions_) add_region_clause(r, reg, 0);
}

void ParamIC3::prefer_params(FrameSolver& r) {
  if (!monotonic()) return;
  for (AigEdge p : params_) {
    int v = std::abs(r.encoder->encode(p));
    if (prefer_positive_) r.solver->set_preferred_var(v, 2);
    r.solver->set_frozen(v, true);
  }
  if (card_constraint_ != AigManager::true_lit) {
    int w = r.encoder->encode(card_constraint_);
    r.solver->set_frozen(std::abs(w), true);
    r.solver->add_clause({w});
  }
}

void ParamIC3::new_frame() {
  IC3::new_frame();
  if (top_answered_ < 0) top_answered_ = bounded_check_answers_top(0) ? 1 : 0;
  // (where the bounded check answers the top frame's queries from the
  // first frame on, the top solver is built at its first use, if any:
  // build_top; one built before the answer keeps its course)
  if (top_answered_ == 1 && !solvers_.back()->solver && top_frames_.empty()) return;
  // Where it does not, after an image path check (which has unrolled the
  // top query's property: making the top solver makes no graph node), the
  // top solver is made at its first use too, as it would stand had it been
  // made here: build_top replays what this frame and each later one would
  // have given it. On fault trees whose failures are permanent or are
  // histories the bounded check answers at the second frame, and the top
  // solver, its property's cone and every region twice, went unasked.
  if (!solvers_.back()->solver && (num_image_queries_ > 0 || !top_frames_.empty())) {
    top_frames_.push_back(regions_.size());
    return;
  }
  FrameSolver& t = top();
  if (monotonic()) t.solver->clear_preferred_vars();
  prefer_params(t);
  for (const LitVec& reg : regions_) add_region_clause(t, reg, 0);
}

void ParamIC3::build_top(FrameSolver& r) {
  IC3::build_top(r);
  if (!top_frames_.empty()) {
    // The frames since the one that would have made it: each retired the
    // old top frame (from the second on) and gave the parameters and every
    // region known then; the regions found between two frames joined one
    // by one, in their order.
    const std::vector<size_t> frames = std::move(top_frames_);
    top_frames_.clear();
    size_t joined = 0;
    for (size_t k = 0; k < frames.size(); k++) {
      if (k > 0) {
        for (; joined < frames[k]; joined++) add_region_clause(r, regions_[joined], 0);
        retire_top_frame();
      }
      if (monotonic()) r.solver->clear_preferred_vars();
      prefer_params(r);
      for (size_t i = 0; i < frames[k]; i++) add_region_clause(r, regions_[i], 0);
      joined = frames[k];
    }
    for (; joined < regions_.size(); joined++) add_region_clause(r, regions_[joined], 0);
    return;
  }
  if (top_answered_ != 1) return;  // (new_frame gives it the parameters and regions)
  prefer_params(r);
  for (const LitVec& reg : regions_) add_region_clause(r, reg, 0);
}

void ParamIC3::build_steps_solver() {
  steps_ = std::make_unique<FrameSolver>();
  steps_param_lits_.clear();
  steps_constrained_ = -1;
  steps_spent_ = false;
  FrameSolver& q = *steps_;
  q.solver.reset(solver_factory_->new_solver(false));
  q.solver->set_seed(options_.seed);
  q.encoder = std::make_unique<CnfEncoder>(model_->aig(), *q.solver, false, false);
  add_init(q, 0);
  prefer_params(q);
  if (minimal_regions()) {
    // Every parameter is decided before any other variable, true first:
    // a parameter is false in a model only when the ones decided true
    // before it leave no violation with it true too. So the false
    // parameters of each violation found are a minimal region at its step,
    // found by one query, which blocks nothing beyond itself, in either
    // order of the decisions (see prefer_params_first). They are decided
    // by activity among them, and the solver keeps its trail after a
    // model: the next query (the same assumptions, one region clause more)
    // keeps the decisions it would take again instead of deciding every
    // parameter anew from level 0, which on a thousand faults costs some
    // 1,000 decisions and 7,000 propagations per region.
    q.solver->set_preferred_by_activity(true);
    q.solver->keep_trail(true);
    q.solver->set_lazy_decision_heap(true);
    q.solver->set_chronological_backtracking(kChronologicalAbove);
    q.solver->set_clause_minimisation(kClauseMinimisation);
    prefer_params_first(q, recent_regions_last());
  }
}

bool ParamIC3::check_init() {
  build_steps_solver();
  FrameSolver& q = *steps_;
  int K = options_.ic3_unroll;
  if (minimal_regions() && monotonic()) {
    // Whether the initial states with every parameter true meet the
    // constraints, asked before any region: when they do, no region can
    // leave the solver of the initial states without a model, and the
    // regions of the initial check join the frame solvers at its end, in
    // the order of their literals (so that the frames' course does not
    // depend on the order in which the bounded search met them).
    FrameSolver& r = init_solver();
    assumptions_.clear();
    if (!r.act_lits.empty()) assumptions_.push_back(r.act_lits[0]);
    for (AigEdge p : params_) assumptions_.push_back(r.encoder->encode(p));
    all_true_initial_ = solve(r, false, false) ? 1 : 0;
  }
  const ScopeExit join([this] { join_deferred_regions(); });
  defer_regions_ = minimal_regions() && all_true_initial_ == 1;
  if (verbosity_ > 0) *options_.out << "   0 : 0 [0]" << std::endl;
  int pass = 0;
  for (int i = 0; i <= K;) {
    // A violation at step i needs the constraint up to step i only.
    constrain_steps(i);
    const int bad = -encode_property(q, steps_unrolling(), i, false);
    if (minimal_regions() && i == K) {
      // The last step's violation is a unit of the solver, not an
      // assumption: what follows from it stays at level 0, and the search
      // learns shorter clauses. The solver then answers no other step
      // (its last query leaves it without a model); it is made again if a
      // later step is asked.
      if (!steps_spent_) q.solver->add_clause({bad});
      steps_spent_ = true;
      assumptions_.clear();
    } else {
      assumptions_.assign(1, bad);
    }
    if (!(minimal_regions() ? minimal_violation(q) : solve(q, false, false))) {
      i++;
    } else if (!handle_init_cex(q)) {
      build_init_cex(q, steps_unrolling(), i);
      return false;
    }
    if (verbosity_ > 0 && ++pass % 100 == 0) {
      *options_.out << " ... : 0";
      print_frame_info();
      *options_.out << std::endl;
    }
  }
  if (!minimal_regions()) steps_.reset();
  return true;
}

void ParamIC3::join_deferred_regions() {
  defer_regions_ = false;
  const auto n = static_cast<std::ptrdiff_t>(deferred_regions_);
  deferred_regions_ = 0;
  if (n == 0) return;
  const auto first = regions_.end() - n;
  std::sort(first, regions_.end(), [](const LitVec& a, const LitVec& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  });
  for (auto it = first; it != regions_.end(); ++it) join_region(*it);
}

void ParamIC3::constrain_steps(int i) {
  AigEdge c = model_->get_constraint();
  for (; steps_constrained_ < i; steps_constrained_++)
    if (c != AigManager::true_lit)
      steps_->solver->add_clause({steps_->encoder->encode(steps_unrolling().at_time(c, steps_constrained_ + 1))});
}

void ParamIC3::prefer_params_first(FrameSolver& q, bool recent_last) {
  for (AigEdge p : params_) {
    const int l = q.encoder->encode(p);
    q.solver->set_preferred_var(std::abs(l), l > 0 ? 2 : 1);
  }
  if (!recent_last || steps_regions_ == 0) return;
  // The order handle_init_cex left: the parameters of no region by
  // activity, then those of regions by their latest one, oldest first (a
  // region's own in the order of params_).
  std::vector<size_t> held;
  for (size_t j = 0; j < params_.size(); j++)
    if (latest_region_[j] != 0) held.push_back(j);
  std::stable_sort(held.begin(), held.end(), [&](size_t a, size_t b) { return latest_region_[a] < latest_region_[b]; });
  std::vector<int> vars;
  for (size_t j : held) vars.push_back(std::abs(q.encoder->encode(params_[j])));
  q.solver->defer_preferred_vars(vars);
}

void ParamIC3::count_steps(FrameSolver& q) {
  num_steps_queries_++;
  num_steps_decisions_ += q.solver->num_decisions();
  num_steps_conflicts_ += q.solver->num_conflicts();
  num_steps_propagations_ += q.solver->num_propagations();
}

bool ParamIC3::minimal_violation(FrameSolver& q) {
  // The parameters decided first make the query a search for a set of
  // true parameters that no other one holds, which can take many conflicts
  // once many regions are blocked, above all the last query of a step,
  // which has no violation left to find. Past a budget the query is
  // answered without the preference; a violation it finds is made minimal
  // by the same search confined to its false parameters (the others held
  // true by assumptions), which decides those few only.
  // (The conflicts allowed, 50 by default: most regions take none, a few
  // take hundreds, and the last query of a step thousands, which the search
  // without the preference refutes in a fraction of those.)
  const int64_t budget = 16 * static_cast<int64_t>(params_.size()) + 4096;
  double t0 = zorlic3_timer_clock();
  int r = q.solver->solve_limited(assumptions_, budget, options_.paramic3_preferred_conflicts);
  count_steps(q);
  if (r == 2) num_steps_past_budget_++;
  if (r == 2 && recent_regions_last()) {
    // With the latest regions' parameters decided last, a query past the
    // budget is mostly one whose regions lie away from the latest ones:
    // it is asked again with the parameters by activity alone (which the
    // conflicts of the first try have just raised), the order of the
    // latest regions restored after it.
    q.solver->clear_preferred_vars();
    prefer_params_first(q, false);
    r = q.solver->solve_limited(assumptions_, budget, options_.paramic3_preferred_conflicts);
    count_steps(q);
    q.solver->clear_preferred_vars();
    prefer_params_first(q, true);
  }
  if (r != 2) {
    count_solve(q, t0, r == 0);
    return r == 0;
  }
  const std::vector<int> bad = assumptions_;
  q.solver->clear_preferred_vars();
  const bool sat = solve(q, false, false);
  count_steps(q);
  prefer_params_first(q, recent_regions_last());
  if (sat) {
    num_confined_regions_++;
    for (AigEdge p : params_) {
      const int l = q.encoder->encode(p);
      if (q.solver->model_value(l) == 2) assumptions_.push_back(l);
    }
    t0 = zorlic3_timer_clock();
    [[maybe_unused]] const int confined = q.solver->solve_limited(assumptions_, -1);
    count_solve(q, t0, confined == 0);
    count_steps(q);
    assert(confined == 0 && "a violation's own parameters leave it no model");
  }
  assumptions_ = bad;
  return sat;
}

int ParamIC3::regions_at_step(int i, bool unit) {
  if (steps_spent_) build_steps_solver();
  FrameSolver& q = *steps_;
  constrain_steps(i);
  int found = 0;
  const ScopeExit join([this] { join_deferred_regions(); });
  defer_regions_ = all_true_initial_ == 1;
  if (unit) {
    q.solver->add_clause({-encode_property(q, steps_unrolling(), i, false)});
    steps_spent_ = true;
  }
  while (true) {
    if (unit)
      assumptions_.clear();
    else
      assumptions_.assign(1, -encode_property(q, steps_unrolling(), i, false));
    if (!minimal_violation(q)) {
      if (i > options_.ic3_unroll) ruled_out_.push_back(i);
      return found;
    }
    if (!handle_init_cex(q)) return -1;
    found++;
  }
}

void ParamIC3::note_region_size(size_t s) {
  if (!monotonic()) return;
  uint32_t n = static_cast<uint32_t>(s);
  if (min_region_size_ == 0 || n < min_region_size_) min_region_size_ = n;
  if (n > max_region_size_) max_region_size_ = n;
}

bool ParamIC3::handle_init_cex(FrameSolver& q) {
  assert(&q == steps_.get() && "regions come from the bounded solver");
  regions_.emplace_back();
  LitVec r;
  const bool recent_last = recent_regions_last();
  std::vector<int> members;  // the variables of the region's parameters
  std::vector<uint32_t> indices;  // and their indices
  if (recent_last) steps_regions_++;
  if (steps_param_lits_.empty())
    for (AigEdge p : params_) steps_param_lits_.push_back(q.encoder->encode(p));
  q.solver->model_values(steps_param_lits_, steps_param_values_);
  for (size_t j = 0; j < params_.size(); j++) {
    const AigEdge p = params_[j];
    const int l = steps_param_lits_[j];
    const int x = steps_param_values_[j];
    if (monotonic()) {
      if (x != 1) continue;
      r.push_back(p);
      indices.push_back(static_cast<uint32_t>(j));
      if (recent_last) {
        latest_region_[j] = steps_regions_;
        members.push_back(std::abs(l));
      }
    } else if (x == 2) {
      r.push_back(aig_not(p));
    } else if (x == 1) {
      r.push_back(p);
    }
  }
  regions_.back() = r;
  if (r.empty()) return false;
  std::vector<int> cl;
  for (AigEdge e : r) cl.push_back(q.encoder->lit_of(e));
  // The next region mostly shares most of this one's parameters: they are
  // decided last, so that its clause, which undoes the trail from the
  // level of its second latest parameter on, undoes few levels, and the
  // parameters of older regions (and of none) are decided again as they
  // were. The regions found do not depend on the order.
  if (!record_region(q, r, cl, recent_last ? &members : nullptr)) return false;
  return !minimal_regions() || record_images(q, indices);
}

bool ParamIC3::record_region(FrameSolver& q, const LitVec& region, const std::vector<int>& clause,
                             const std::vector<int>* decided_last) {
  q.solver->add_clause(clause);
  if (decided_last != nullptr) q.solver->defer_preferred_vars(*decided_last);
  num_bad_regions_++;
  note_region_size(region.size());
  return block_region(region);
}

namespace {

uint64_t param_hash(uint32_t j) {
  uint64_t x = j + 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A region less one parameter: the sum of its parameters' hashes and its size.
uint64_t region_key(uint64_t sum, size_t size) { return sum * 31 + size; }

}  // namespace

size_t ParamIC3::RegionHash::operator()(const std::vector<uint32_t>& v) const {
  uint64_t h = v.size();
  for (uint32_t j : v) h = h * 1000003 + param_hash(j);
  return static_cast<size_t>(h);
}

bool ParamIC3::record_images(FrameSolver& q, const std::vector<uint32_t>& region) {
  // A minimal region's image under a symmetry of the model (a swap of two
  // parameters with the latches and inputs their structure holds) is a
  // minimal region of the same step: found by the search it would cost a
  // query of its own. On fault trees, where the events under one gate are
  // alike, each region is one of a family of tens (a choice of events per
  // gate); the search then finds one region per family, and the queries
  // that find the first few of each (one event swapped for another)
  // suggest the swaps.
  if (!symmetry_) {
    symmetry_ = std::make_unique<ParamSymmetry>(*model_, params_, property_lit());
    // (the events of a gate are mostly declared one after another: their
    // swaps, checked before the first images, make the classes whole
    // before the search would suggest them one region at a time)
    symmetry_->join_neighbours(1);
  }
  // (once no swap is checked and none was a symmetry, no region has an
  // image: nothing is kept)
  if (!symmetry_->checking() && !symmetry_->found()) return true;
  auto note = [&](const std::vector<uint32_t>& v, bool suggest) {
    if (!symmetry_->checking()) return;
    uint64_t sum = 0;
    for (uint32_t j : v) sum += param_hash(j);
    for (uint32_t j : v) {
      const uint64_t key = FlatMap64::storable(region_key(sum - param_hash(j), v.size()));
      const uint32_t* first = region_neighbours_.find(key);
      if (first == nullptr)
        region_neighbours_[key] = j;
      else if (suggest && *first != j)
        symmetry_->join(*first, j);
    }
  };
  minimal_regions_known_.insert(region);
  note(region, true);
  std::vector<std::vector<uint32_t>> images;
  symmetry_->images(region, kImageLimit, images);
  for (const std::vector<uint32_t>& image : images) {
    if (!minimal_regions_known_.insert(image).second) continue;
    note(image, false);
    // (the parameters' literals were encoded at the first region)
    LitVec r;
    std::vector<int> cl;
    for (uint32_t j : image) {
      r.push_back(params_[j]);
      cl.push_back(steps_param_lits_[j]);
    }
    regions_.push_back(r);
    if (!record_region(q, r, cl, nullptr)) return false;
  }
  return true;
}

bool ParamIC3::block_region(const LitVec& region) {
  if (verbosity_ > 1) *options_.out << "R: " << zorlic3_lits_to_text(model_->aig(), region) << std::endl;
  if (defer_regions_) {
    deferred_regions_++;
    return true;
  }
  return join_region(region);
}

bool ParamIC3::join_region(const LitVec& region) {
  // Each solver takes the clause at its next use: on fault trees the
  // bounded check answers every query of the frames, and the solvers of
  // the initial states and of the frames, made before the initial check,
  // are mostly never asked again (thousands of regions, two clauses each).
  add_region_clause(init_solver(), region, 0, true);
  if (monotonic() && all_true_initial_ < 0) {
    FrameSolver& r = init_solver();
    assumptions_.clear();
    if (!r.act_lits.empty()) assumptions_.push_back(r.act_lits[0]);
    for (AigEdge p : params_) assumptions_.push_back(r.encoder->encode(p));
    all_true_initial_ = solve(r, false, false) ? 1 : 0;
  }
  assumptions_.clear();
  const bool positive = std::none_of(region.begin(), region.end(), [](AigEdge e) { return aig_is_neg(e); });
  if (!(monotonic() && positive && all_true_initial_ == 1) && !solve(init_solver(), false, false)) return false;
  // The region's parameters never change, so its clause holds in every
  // frame: each frame solver takes it at once. (With level 0 alone, the
  // solver of the frames below the top, built before the initial check,
  // lacked its regions, and IC3 met them again as counterexamples; the top
  // one answered bad cubes from them until the next frame.)
  for (size_t k = 1; k < solvers_.size(); k++)
    if (solvers_[k]->solver) add_region_clause(*solvers_[k], region, 0, true);
  if (level0_ && level0_->solver) add_region_clause(*level0_, region, 0, true);
  return true;
}

bool ParamIC3::get_bad_cube(LitVec& out) {
  // Before the first frame's first query, the bounded solver takes the
  // regions of the step that a counterexample of that query would reach
  // (one past the initial check's): on a circuit whose violations come a
  // step late (each step's transition validated by a latch at the next),
  // the top query would decide thousands of gates to find one of them,
  // which then leads to that step's regions all the same. The step's
  // violation is a unit of the solver, as at the initial check's last
  // step: the search learns shorter clauses (a later step asked makes the
  // solver again).
  if (depth_ == 1 && !early_step_asked_ && steps_ && top_answered_ != 1) {
    early_step_asked_ = true;
    // (a violation outside every region, the property failing whatever
    // the parameters, is left to the search, which finds it as a
    // counterexample)
    if (regions_at_step(depth_ + options_.ic3_unroll, true) < 0) regions_.pop_back();
  }
  // A later step the bounded solver has ruled out may answer them too,
  // reached from the initial image by steps whose inputs are all false.
  while (top_answered_ != 1 && !ruled_out_.empty()) {
    const int i = ruled_out_.back();
    ruled_out_.pop_back();
    if (std::find(bridged_.begin(), bridged_.end(), i) != bridged_.end()) continue;
    bridged_.push_back(i);
    if (bounded_check_answers_top(i - options_.ic3_unroll)) top_answered_ = 1;
  }
  if (top_answered_ == 1) {
    // (the query's answer: no bad state in the top frame)
    num_top_answered_++;
    return false;
  }
  return IC3::get_bad_cube(out);
}

void ParamIC3::find_tied_inputs() {
  // Each conjunction among the disjuncts of a latch's next-state function:
  // its conjuncts that are latches (its guards) and the inputs it ties,
  // an input n tied to g where it holds both !(n & !g) and !(!n & g).
  // (each node is walked once per conjunction holding it, and the walk
  // ends past a few times the graph's nodes: the ties only spare queries)
  const AigManager& aig = model_->aig();
  std::vector<unsigned char> seen(aig.num_nodes(), 0);  // 1: a disjunct, 2: a conjunction
  std::vector<uint32_t> stamp(aig.num_nodes(), 0);      // the last conjunction walking the node
  uint32_t conjunction = 0;
  uint64_t walked = 0;
  const uint64_t walk_limit = 4 * static_cast<uint64_t>(aig.num_nodes());
  for (AigEdge l : model_->latches()) {
    std::vector<AigEdge> disjuncts{model_->next_of(l)};
    while (!disjuncts.empty()) {
      const AigEdge x = disjuncts.back();
      disjuncts.pop_back();
      if (!aig.is_and(x)) continue;
      if (aig_is_neg(x)) {
        // !(a & b): the disjuncts !a and !b
        if (seen[aig_id(x)] & 1) continue;
        seen[aig_id(x)] |= 1;
        disjuncts.push_back(aig_not(aig.left(x)));
        disjuncts.push_back(aig_not(aig.right(x)));
        continue;
      }
      if (seen[aig_id(x)] & 2) continue;
      seen[aig_id(x)] |= 2;
      TiedConjunction c;
      std::map<std::pair<AigEdge, AigEdge>, int> halves;  // (n, g): 1 n -> g, 2 g -> n
      std::vector<AigEdge> stack{x};
      ++conjunction;
      while (!stack.empty()) {
        const AigEdge y = stack.back();
        stack.pop_back();
        if (stamp[aig_id(y)] == conjunction) continue;
        stamp[aig_id(y)] = conjunction;
        if (++walked > walk_limit) return;
        if (!aig_is_neg(y) && aig.is_and(y)) {
          stack.push_back(aig.left(y));
          stack.push_back(aig.right(y));
        } else if (model_->is_latch(aig_regular(y))) {
          c.guards.push_back(y);
        } else if (aig_is_neg(y) && aig.is_and(y)) {
          const AigEdge kids[2] = {aig.left(y), aig.right(y)};
          for (int k = 0; k < 2; k++) {
            const AigEdge u = kids[k], w = kids[1 - k];
            if (!model_->is_input(aig_regular(u))) continue;
            if (aig_is_neg(u))
              halves[{aig_regular(u), w}] |= 2;  // !(!n & g)
            else
              halves[{u, aig_not(w)}] |= 1;  // !(n & !g)
          }
        }
      }
      for (const auto& [tie, bits] : halves)
        if (bits == 3 && aig_regular(tie.second) != tie.first) c.ties.push_back(tie);
      if (!c.ties.empty()) tied_conjunctions_.push_back(std::move(c));
    }
  }
}

template <class Leaf>
std::unordered_map<AigEdge, AigEdge> ParamIC3::inputs_tied_at(int f, FrameMemo& memo, Leaf& leaf) {
  if (!tied_found_) {
    tied_found_ = true;
    find_tied_inputs();
  }
  AigManager& aig = model_->aig();
  // The ties of the conjunctions whose guards are not false at the frame,
  // an input tied to one function only.
  std::unordered_map<AigEdge, AigEdge> out;
  std::unordered_set<AigEdge> ambiguous;
  for (const TiedConjunction& c : tied_conjunctions_) {
    if (std::any_of(c.guards.begin(), c.guards.end(),
                    [&](AigEdge g) { return copy_into_frame(aig, aig, memo, g, f, leaf) == AigManager::false_lit; }))
      continue;
    for (const auto& [n, g] : c.ties) {
      auto [it, fresh] = out.emplace(n, g);
      if (!fresh && it->second != g) ambiguous.insert(n);
    }
  }
  for (AigEdge n : ambiguous) out.erase(n);
  // A function that reads a tied input (within its frame) is left out, so
  // that no input stands for itself.
  std::vector<AigEdge> reads_tied;
  std::vector<uint32_t> stamp(aig.num_nodes(), 0);
  uint32_t now = 0;
  for (const auto& [n, g] : out) {
    ++now;
    std::vector<AigEdge> stack{g};
    bool tied_read = false;
    while (!stack.empty() && !tied_read) {
      const AigEdge y = stack.back();
      stack.pop_back();
      if (stamp[aig_id(y)] == now) continue;
      stamp[aig_id(y)] = now;
      if (aig.is_and(y)) {
        stack.push_back(aig.left(y));
        stack.push_back(aig.right(y));
      } else if (out.count(aig_regular(y))) {
        tied_read = true;
      }
    }
    if (tied_read) reads_tied.push_back(n);
  }
  for (AigEdge n : reads_tied) out.erase(n);
  return out;
}

bool ParamIC3::bounded_check_answers_top(int prefix) {
  // A violation from a state s of the top frame maps onto the path of the
  // same inputs from s's initial image, which the bounded check ruled out
  // at step K with the regions known then (a parameter, free, keeps its
  // value, so the image lies outside the regions as s does): the top
  // query is unsatisfiable whatever its frame, and stays so as regions are
  // added. On a fault tree whose failures are frozen the top query asks
  // for a set of failures that no region covers from any history, which
  // takes the top solver thousands of conflicts; the bridge below is a
  // matter of the history variables only.
  if (property_kind() != 0 || model_->get_constraint() != AigManager::true_lit) return false;
  const AigManager& aig = model_->aig();
  auto is_free = [&](AigEdge l) { return model_->init_of(l) == l; };
  for (AigEdge p : params_)
    if (!is_free(p)) return false;
  std::vector<AigEdge> inits;
  for (AigEdge l : model_->latches())
    if (!is_free(l)) inits.push_back(model_->init_of(l));
  // A latch of fixed initial value read there: the image would not be an
  // initial state.
  if (any_cone_leaf(aig, std::move(inits), [&](AigEdge e) { return model_->is_latch(e) && !is_free(e); })) return false;
  // The property at step prefix + K on the path from the initial image,
  // the inputs false for the first `prefix` steps, then the top query's.
  const int K = options_.ic3_unroll;
  const AigEdge p = property_lit();
  auto image_leaf = [&](AigEdge e, int f) {
    FrameLeaf d;
    if (model_->is_latch(e) && f > 0) {
      d.via = model_->next_of(e);
      d.via_frame = f - 1;
    } else if (model_->is_latch(e) && !is_free(e)) {
      d.via = model_->init_of(e);
    } else if (model_->is_input(e)) {
      d.image = f < prefix ? AigManager::false_lit : unroller_.at_time(e, f - prefix);
    } else {
      d.image = unroller_.at_time(e, 0);  // a free latch: the top query's own
    }
    return d;
  };
  FrameMemo memo;
  if (image_answers_top(copy_into_frame(aig, model_->aig(), memo, p, prefix + K, image_leaf))) return true;
  // Where a step's next values are inputs that a conjunction of a latch's
  // next-state function ties to functions of the state (a relational
  // transition, validated by that latch), the image may take those
  // functions of its own states in place of the top query's inputs: a top
  // frame state outside the reachable ones (a latch that follows others
  // set apart from them) then still has the image of its successor, which
  // the top query's inputs would leave invalid. Any inputs make a path
  // from the initial image, so the answer stays sound whatever they are.
  std::vector<std::unordered_map<AigEdge, AigEdge>> tied(static_cast<size_t>(K));
  for (int j = 0; j < K; j++) tied[static_cast<size_t>(j)] = inputs_tied_at(prefix + j, memo, image_leaf);
  if (std::all_of(tied.begin(), tied.end(), [](const auto& t) { return t.empty(); })) return false;
  FrameMemo tied_memo;
  const AigEdge tied_image = copy_into_frame(aig, model_->aig(), tied_memo, p, prefix + K, [&](AigEdge e, int f) {
    if (model_->is_input(e) && f >= prefix && f < prefix + K) {
      const auto& t = tied[static_cast<size_t>(f - prefix)];
      if (auto it = t.find(e); it != t.end()) {
        FrameLeaf d;
        d.via = it->second;
        d.via_frame = f;
        return d;
      }
    }
    return image_leaf(e, f);
  });
  return image_answers_top(tied_image);
}

bool ParamIC3::image_answers_top(AigEdge from_image) {
  // The top query's violation (its earlier steps' property as units, as
  // the top solver holds them) with the property holding on the image path.
  // The violation is the same in every such check: one solver holds it as
  // units, propagated once at the root (asked as assumptions they were
  // propagated again after every backjump, and where each conjunct of the
  // image's violation takes a conflict (permanent failures) that was a
  // thousand decisions per conflict). Each check asks its image's property
  // first as an assumption, for a few conflicts, which answer where the
  // image misses a violation; then as a unit too, a refutation taking a
  // conflict per failure on fault trees. The solver then answers no other
  // image: the next check makes it again, which it seldom needs (a
  // refutation ends the checks). (A solver per check encoded the
  // violation's cone each time: on fault trees whose failures are
  // permanent or are histories, two or three checks, the encoding more
  // than the searches.)
  if (!image_) {
    const int K = options_.ic3_unroll;
    const AigEdge p = property_lit();
    image_ = std::make_unique<FrameSolver>();
    FrameSolver& b = *image_;
    b.solver.reset(solver_factory_->new_solver(false));
    b.solver->set_seed(options_.seed);
    // (it decides the latches and inputs only: a satisfiable answer, where
    // the image misses a violation, then takes a few decisions, not one per
    // gate)
    b.encoder = std::make_unique<CnfEncoder>(model_->aig(), *b.solver, false, false, true);
    if (options_.ic3_relind)
      for (int i = 0; i < K; i++) b.solver->add_clause({b.encoder->encode(unroller_.at_time(p, i))});
    b.solver->add_clause({-b.encoder->encode(unroller_.at_time(p, K))});
  }
  FrameSolver& b = *image_;
  const int image = b.encoder->encode(from_image);
  assumptions_.assign(1, image);
  num_image_queries_++;
  double t0 = zorlic3_timer_clock();
  int r = b.solver->solve_limited(assumptions_, -1, kImageAssumedConflicts);
  count_solve(b, t0, r == 0);
  const bool as_unit = r == 2;
  if (as_unit) {
    b.solver->add_clause({image});
    assumptions_.clear();
    t0 = zorlic3_timer_clock();
    r = b.solver->solve_limited(assumptions_, -1, kBridgeConflicts);
    count_solve(b, t0, r == 0);
  }
  num_image_vars_ += static_cast<uint64_t>(b.solver->num_vars()) - image_vars_counted_;
  image_vars_counted_ = static_cast<uint64_t>(b.solver->num_vars());
  if (as_unit) {
    image_.reset();
    image_vars_counted_ = 0;
  }
  return r == 1;
}

bool ParamIC3::is_cex(const Obligation& o, bool& drop) {
  drop = false;
  if (o.level != 0) return false;
  bool real = handle_cex(o);
  drop = !real;
  return real;
}

bool ParamIC3::handle_cex(const Obligation& o) {
  const LitVec& cube = *o.cube;
  if (verbosity_ > 1) *options_.out << "C: " << zorlic3_lits_to_text(model_->aig(), cube) << std::endl;
  if (steps_) {
    // The counterexample violates the property at the step its chain
    // reaches: the bounded solver of the initial check takes every minimal
    // region of that step, the counterexample's among them. Without any
    // (a chain whose step is not exact), the cube's own region follows.
    const int found = regions_at_step(o.chain_length() + options_.ic3_unroll - 1);
    if (found < 0) return true;
    if (found > 0) return false;
  }
  LitVec r;
  for (AigEdge l : cube) {
    if (!param_set_.count(aig_regular(l))) continue;
    if (!monotonic() || aig_is_neg(l)) r.push_back(aig_not(l));
  }
  regions_.push_back(r);
  if (r.empty() || !block_region(r)) return true;
  if (steps_ && !steps_spent_) add_region_clause(*steps_, r, 0);
  num_bad_regions_++;
  note_region_size(r.size());
  int n = options_.paramic3_params_prob_interval;
  if (driver_regions_ && n > 0 && num_bad_regions_ % static_cast<uint32_t>(n) == 0 &&
      !options_.paramic3_params_prob.empty())
    estimate_probability();
  return false;
}

void ParamIC3::print_frame_info() {
  *options_.out << " [" << num_bad_regions_;
  if (monotonic()) *options_.out << "<" << min_region_size_ << "," << max_region_size_ << ">";
  *options_.out << "]";
}

bool ParamIC3::get_witness(CubeList& out) {
  if (live_) return live_->get_witness(out);
  // The search is over: the tables it kept of the regions it found (their
  // symmetries, the regions recorded, their neighbours) go before the
  // witness is copied, whose memory then reuses theirs instead of growing
  // the heap. (A search asked again would make them afresh.)
  symmetry_.reset();
  minimal_regions_known_ = {};
  region_neighbours_ = FlatMap64();
  out = regions_;
  if (options_.paramic3_monotonic_layering != 0 || driver_regions_ || out.size() < 2) return true;
  std::stable_sort(out.begin(), out.end(), [](const LitVec& a, const LitVec& b) { return a.size() < b.size(); });
  // A region is covered by a kept one whose literals it all holds. Each
  // kept region is listed under its literal that the fewest regions hold (a
  // literal most regions hold would list most of them under it): only those
  // listed under one of the region's literals can lie inside it, and each
  // is tested by a merge of the two sorted lists, once its variables' bits
  // (their numbers modulo 64) are among the region's. The kept regions'
  // distinct sorted literals lie in one array, a run per region; the
  // tables per literal are indexed by its rank among the regions' literals
  // (a few hundred parameters' literals in a graph of many thousand nodes:
  // a table per literal number would be mostly empty).
  AigEdge top = 0;
  for (const LitVec& r : out)
    for (AigEdge e : r) top = std::max(top, e);
  constexpr uint32_t kNone = ~uint32_t{0};
  std::vector<uint32_t> rank(size_t{top} + 1, kNone);
  std::vector<size_t> holding;
  for (const LitVec& r : out)
    for (AigEdge e : r) {
      if (rank[e] == kNone) {
        rank[e] = static_cast<uint32_t>(holding.size());
        holding.push_back(0);
      }
      ++holding[rank[e]];
    }
  std::vector<std::vector<size_t>> listed_under(holding.size());
  CubeList kept;
  kept.reserve(out.size());
  LitVec sorted;
  std::vector<size_t> sorted_at{0};
  std::vector<uint64_t> bits;  // each kept region's bits
  bool empty_kept = false;
  LitVec lits;
  for (LitVec& r : out) {
    lits.assign(r.begin(), r.end());
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    uint64_t mine = 0;
    for (AigEdge e : lits) mine |= uint64_t{1} << (aig_id(e) % 64);
    // (the empty region, once kept, covers every later one)
    bool covered = empty_kept;
    for (size_t i = 0; i < lits.size() && !covered; i++) {
      for (size_t k : listed_under[rank[lits[i]]]) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(sorted_at[k]);
        const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(sorted_at[k + 1]);
        if ((bits[k] & ~mine) == 0 && std::includes(lits.begin(), lits.end(), first, last)) {
          covered = true;
          break;
        }
      }
    }
    if (covered) continue;
    if (lits.empty()) {
      empty_kept = true;
    } else {
      AigEdge key = lits.front();
      for (AigEdge e : lits)
        if (holding[rank[e]] < holding[rank[key]]) key = e;
      listed_under[rank[key]].push_back(bits.size());
    }
    sorted.insert(sorted.end(), lits.begin(), lits.end());
    sorted_at.push_back(sorted.size());
    bits.push_back(mine);
    kept.push_back(std::move(r));
  }
  out = std::move(kept);
  return true;
}

int ParamIC3::get_counterexample(CubeList& out) {
  return live_ ? live_->get_counterexample(out) : IC3::get_counterexample(out);
}

Prover::Stats ParamIC3::get_stats() {
  if (live_) return live_->get_stats();
  Stats s = IC3::get_stats();
  s.emplace_back("num_steps_queries", std::to_string(num_steps_queries_));
  s.emplace_back("num_steps_past_budget", std::to_string(num_steps_past_budget_));
  s.emplace_back("num_steps_decisions", std::to_string(num_steps_decisions_));
  s.emplace_back("num_steps_conflicts", std::to_string(num_steps_conflicts_));
  s.emplace_back("num_steps_propagations", std::to_string(num_steps_propagations_));
  s.emplace_back("num_confined_regions", std::to_string(num_confined_regions_));
  s.emplace_back("num_top_answered", std::to_string(num_top_answered_));
  s.emplace_back("top_solver_made", !solvers_.empty() && solvers_.back()->solver ? "1" : "0");
  s.emplace_back("num_image_queries", std::to_string(num_image_queries_));
  s.emplace_back("num_image_vars", std::to_string(num_image_vars_));
  s.emplace_back("num_bad_regions", std::to_string(num_bad_regions_));
  return s;
}

// ---------------------------------------------------------------- layers

int ParamIC3::prove_layers() {
  solver_factory_ = zorlic3_sat_solver_factory(options_.solver);
  AigEdge saved = model_->get_constraint();
  CubeList carry;
  std::unique_ptr<ParamIC3> e;
  int result = 2;
  {
    ScopeExit restore([&] {
      e.reset();
      model_->set_constraint(saved);
    });
    while (true) {
      Options o = options_;
      o.paramic3_monotonic_layering = 0;
      o.paramic3_monotonic_atmost = layer_;
      // The bound of the layer and the completeness of the layers below it
      // already make every region found minimal. Branching on parameters
      // with positive phase first would only steer the solvers, and in the
      // frame solvers it makes the proof that the layer is complete
      // exponential on some trees (fifty frozen faults under threshold
      // gates: the layer of six did not end in two minutes; without the
      // preference the whole tree takes 0.1 s).
      o.paramic3_params_monotonic_preferred = false;
      e = std::make_unique<ParamIC3>(o, model_, prop_index_);
      e->driver_regions_ = &regions_;
      if (options_.paramic3_monotonic_layering == 1) e->set_initial_clauses(carry);
      int r = e->prove();
      add_stats(*e);
      if (r != 1) {
        result = r;
        break;
      }
      CubeList found;
      e->get_witness(found);
      for (const LitVec& reg : found) {
        regions_.push_back(reg);
        model_->add_constraint(region_clause(model_->aig(), reg));
      }
      if (layer_ == options_.paramic3_monotonic_atmost || layers_complete(*e, carry)) {
        result = 1;
        break;
      }
      layer_++;
      if (!options_.paramic3_params_prob.empty()) estimate_probability();
      e.reset();
    }
  }
  if (!options_.paramic3_params_prob.empty() && verbosity_ > 0) estimate_probability();
  return result;
}

bool ParamIC3::layers_complete(ParamIC3& e, CubeList& carry) {
  carry.clear();
  if (options_.paramic3_monotonic_layering != 1) {
    IC3 plain(options_, model_, prop_index_);
    return plain.prove() == 1;
  }
  int unroll = e.options_.ic3_unroll;
  e.options_.ic3_unroll = 0;
  e.IC3::get_witness(carry);
  e.options_.ic3_unroll = unroll;
  FrameSolver d;
  d.solver.reset(solver_factory_->new_solver(false));
  d.solver->set_seed(options_.seed);
  d.encoder = std::make_unique<CnfEncoder>(model_->aig(), *d.solver, false, false);
  int p = encode_property(d, unroller_, options_.ic3_unroll, true);
  for (const LitVec& reg : regions_) add_region_clause(d, reg, 0);
  for (const LitVec& cl : carry) add_region_clause(d, cl, 0);
  d.solver->add_clause({-p});
  assumptions_.clear();
  return !solve(d, false, false);
}

void ParamIC3::add_stats(const ParamIC3& e) {
  for (auto [mine, theirs] : {std::pair{&num_solve_calls_, &e.num_solve_calls_},
                              {&num_solve_sat_calls_, &e.num_solve_sat_calls_},
                              {&num_solve_unsat_calls_, &e.num_solve_unsat_calls_},
                              {&num_solve_approx_calls_, &e.num_solve_approx_calls_},
                              {&num_solve_approx_unsat_calls_, &e.num_solve_approx_unsat_calls_},
                              {&num_added_cubes_, &e.num_added_cubes_},
                              {&num_subsumed_cubes_, &e.num_subsumed_cubes_},
                              {&num_reset_, &e.num_reset_},
                              {&num_gc_frame_, &e.num_gc_frame_},
                              {&num_try_blocking_, &e.num_try_blocking_},
                              {&num_added_ctgs_, &e.num_added_ctgs_},
                              {&num_mic_down_calls_, &e.num_mic_down_calls_},
                              {&num_mic_down_good_, &e.num_mic_down_good_},
                              {&num_mic_up_calls_, &e.num_mic_up_calls_},
                              {&num_mic_up_good_, &e.num_mic_up_good_},
                              {&num_mic_abort_, &e.num_mic_abort_},
                              {&num_confined_regions_, &e.num_confined_regions_},
                              {&num_top_answered_, &e.num_top_answered_},
                              {&num_bad_regions_, &e.num_bad_regions_}})
    *mine += *theirs;
  num_solve_conflicts_ += e.num_solve_conflicts_;
  num_solve_decisions_ += e.num_solve_decisions_;
  num_solve_propagations_ += e.num_solve_propagations_;
  for (auto [mine, theirs] : {std::pair{&solve_time_, &e.solve_time_},
                              {&solve_sat_time_, &e.solve_sat_time_},
                              {&solve_unsat_time_, &e.solve_unsat_time_},
                              {&get_bad_cube_time_, &e.get_bad_cube_time_},
                              {&rec_block_cube_time_, &e.rec_block_cube_time_},
                              {&propagate_forward_time_, &e.propagate_forward_time_},
                              {&generalize_model_time_, &e.generalize_model_time_},
                              {&generalize_and_push_time_, &e.generalize_and_push_time_},
                              {&mic_up_time_, &e.mic_up_time_},
                              {&ctg_time_, &e.ctg_time_},
                              {&try_blocking_time_, &e.try_blocking_time_},
                              {&reset_time_, &e.reset_time_},
                              {&clausify_time_, &e.clausify_time_},
                              {&preprocess_time_, &e.preprocess_time_},
                              {&prove_time_, &e.prove_time_}})
    *mine += *theirs;
}

// ---------------------------------------------------------------- ParamBMC

ParamBMC::ParamBMC(const Options& opts, Model* model, int prop_index) : BMC(opts, model, prop_index) {
  int d = options_.maxdepth, q = options_.parambmc_maxdepth;
  if (d <= 0 || d > q) options_.maxdepth = q;
  if (!options_.paramic3_params_list.empty()) read_params(*model_, options_.paramic3_params_list, false, param_set_);
  params_.assign(param_set_.begin(), param_set_.end());
  std::sort(params_.begin(), params_.end(), by_node);
}

bool ParamBMC::block_model_region(SatSolver& s, BmcUnroller& un) {
  LitVec r;
  for (AigEdge p : params_) {
    int l = un.lit_at(p, 0, false);
    int x = l ? s.model_value(l) : 0;
    if (x != 0 && (!options_.paramic3_monotonic || x == 1)) r.push_back(x == 2 ? aig_not(p) : p);
  }
  regions_.push_back(r);
  if (options_.verb > 1) *options_.out << "R: " << zorlic3_lits_to_text(model_->aig(), r) << std::endl;
  if (r.empty()) return false;
  result_ = 2;
  num_bad_regions_++;
  std::vector<int> cl;
  for (AigEdge e : r) cl.push_back(un.lit_at(e, 0, true));
  s.add_clause(cl);
  return true;
}

int ParamBMC::prove() {
  ScopedTimer timer(&prove_time_);
  if (model_->properties()[prop_].kind != 0) return 2;
  std::unique_ptr<SatSolver> s(zorlic3_sat_solver_factory(options_.solver)->new_solver(false));
  s->set_seed(options_.seed);
  BmcUnroller un(*model_, *s, options_.cnf_algo);
  {
    ScopedTimer t(&clausify_time_);
    s->add_clause({un.encode_init()});
  }
  depth_ = 0;
  bool first = options_.paramic3_monotonic, show = true;
  int n = 0;
  while (true) {
    if (options_.maxdepth > 0 && options_.maxdepth < depth_) return result_;
    if (result_ != 2) return result_;
    if (depth_ >= options_.bmc_mindepth && options_.verb > 0 && show) {
      *options_.out << "checking bound " << depth_ << " [" << num_bad_regions_ << "]" << std::endl;
      show = false;
    }
    int p;
    {
      ScopedTimer t(&clausify_time_);
      p = un.encode_property(prop_, depth_);
    }
    bool sat = depth_ >= options_.bmc_mindepth && s->solve({-p});
    if (!sat) {
      if (depth_ >= options_.bmc_mindepth) {
        if (cb_) cb_->call(depth_);
        s->add_clause({p});
      }
      depth_++;
      show = true;
      if (!first) continue;
    } else if (!first) {
      result_ = 0;
      if (!block_model_region(*s, un)) break;
      if (++n == 100) {
        show = true;
        n = 0;
      }
      continue;
    }
    // First pass in monotonic mode: parameters are decided true first, and
    // the valuations searched have at most the allowed false parameters.
    for (AigEdge q : params_) s->set_preferred_var(std::abs(un.lit_at(q, 0, true)), 2);
    if (options_.paramic3_monotonic_atmost > 0) {
      AigEdge w =
          model_->at_most(negated(params_), static_cast<unsigned>(options_.paramic3_monotonic_atmost), false);
      CnfEncoder enc(model_->aig(), *s, true, false);
      for (AigEdge q : params_) enc.set_lit(q, un.lit_at(q, 0, true));
      s->add_clause({enc.encode(w)});
    }
    first = false;
  }
  for (int i = 0; i <= depth_; i++) {
    cex_.emplace_back();
    un.read_step(i, cex_.back());
  }
  return result_;
}

Prover::Stats ParamBMC::get_stats() {
  Stats s = BMC::get_stats();
  s.emplace_back("num_bad_regions", std::to_string(num_bad_regions_));
  return s;
}

// ---------------------------------------------------------------- BMC then IC3

ParamBMCIC3::ParamBMCIC3(const Options& opts, Model* model, int prop_index)
    : options_(opts),
      model_(model),
      prop_index_(prop_index),
      bmc_(std::make_unique<ParamBMC>(opts, model, prop_index)),
      saved_constraint_(model->get_constraint()) {}

int ParamBMCIC3::prove() {
  int r = bmc_->prove();
  if (r != 2) return r;
  CubeList regs;
  bmc_->get_witness(regs);
  region_constraint_ = regions_constraint(model_->aig(), regs);
  model_->add_constraint(region_constraint_);
  ScopeExit restore([this] { model_->set_constraint(saved_constraint_); });
  ic3_ = std::make_unique<ParamIC3>(options_, model_, prop_index_);
  return ic3_->prove();
}

Prover::Stats ParamBMCIC3::get_stats() {
  Stats out;
  for (auto& [n, v] : bmc_->get_stats()) out.emplace_back("bmc_" + n, v);
  if (ic3_)
    for (auto& [n, v] : ic3_->get_stats()) out.emplace_back("ic3_" + n, v);
  return out;
}

int ParamBMCIC3::get_counterexample(CubeList& out) {
  if (!ic3_) return bmc_->get_counterexample(out);
  model_->add_constraint(region_constraint_);
  ScopeExit restore([this] { model_->set_constraint(saved_constraint_); });
  return ic3_->get_counterexample(out);
}

bool ParamBMCIC3::get_witness(CubeList& out) {
  bmc_->get_witness(out);
  if (ic3_) {
    CubeList more;
    if (!ic3_->get_witness(more)) return false;
    out.insert(out.end(), more.begin(), more.end());
  }
  return true;
}

}  // namespace zorlic3
