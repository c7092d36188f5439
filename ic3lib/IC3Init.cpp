// IC3: the queries of the initial states. Where they are a cube (every latch
// starts at a constant or is free) and no constraint ties the latches, the
// answer is read off the initial values; otherwise from the cores and
// states of earlier answers of the initial states' solver, else that solver
// answers (and its answer is kept).
#include "ic3lib/IC3.h"

#include <algorithm>
#include <cassert>

namespace zorlic3 {

namespace {

// Keeps `item` among the last kept ones: appended below `cap` of them, else
// in the place of the oldest (`next` says which that is).
template <class T>
void keep_in_turn(std::vector<T>& kept, size_t& next, T item, size_t cap) {
  if (kept.size() < cap) {
    kept.push_back(std::move(item));
    return;
  }
  kept[next] = std::move(item);
  next = (next + 1) % cap;
}

}  // namespace

void IC3::note_init_value(AigEdge latch) {
  AigEdge i = model_->init_of(latch);
  assert((i == latch || i == AigManager::true_lit || i == AigManager::false_lit) &&
         "note_init_value: the initial states are not a cube");
  if (aig_id(latch) >= init_values_.size()) init_values_.resize(aig_id(latch) + 1, 0);
  init_values_[aig_id(latch)] = i == latch ? 1 : i == AigManager::true_lit ? 3 : 2;
}

int IC3::meets_init_directly(const LitVec& cube) const {
  if (init_values_.empty()) return -1;
  assert(is_cube(cube) && "meets_init_directly: a cube names a latch twice");
  for (AigEdge l : cube) {
    uint32_t id = aig_id(l);
    unsigned char v = id < init_values_.size() ? init_values_[id] : 0;
    if (v == 0) return -1;
    if (v != 1 && (v == 3) == aig_is_neg(l)) return 0;
  }
  return 1;
}

int IC3::meets_init_by_facts(const LitVec& cube) {
  const InitFacts& f = init_facts_;
  if (!f.cores.empty()) {
    uint64_t sig = Cube::signature(cube);
    mark_edges(cube, 1);
    bool held = std::any_of(f.cores.begin(), f.cores.end(), [&](const Cube& d) {
      return d.lits.size() <= cube.size() && !(d.sig & ~sig) &&
             std::all_of(d.lits.begin(), d.lits.end(),
                         [&](AigEdge l) { return l < edge_marks_.size() && edge_marks_[l]; });
    });
    mark_edges(cube, 0);
    if (held) return 0;
  }
  if (f.states.empty()) return -1;
  // The cube's latches by position: a kept state lies in the cube when it
  // knows each of them and agrees with its literal.
  std::vector<std::pair<uint32_t, bool>>& pos = init_fact_scratch_;
  pos.clear();
  for (AigEdge l : cube) {
    uint32_t k = latch_index(l);
    if (k == 0) return -1;
    pos.emplace_back(k - 1, !aig_is_neg(l));
  }
  for (const InitState& st : f.states) {
    bool in = std::all_of(pos.begin(), pos.end(), [&](const std::pair<uint32_t, bool>& p) {
      uint32_t w = p.first / 64;
      uint64_t bit = uint64_t{1} << (p.first % 64);
      return w < st.known.size() && (st.known[w] & bit) && ((st.value[w] & bit) != 0) == p.second;
    });
    if (in) return 1;
  }
  return -1;
}

void IC3::keep_init_fact(const LitVec& cube, bool met) {
  InitFacts& f = init_facts_;
  FrameSolver& r = init_solver();
  if (!met) {
    std::unordered_set<int> core;
    r.solver->get_conflict(core);
    LitVec lits;
    for (size_t i = 0; i < cube.size(); i++)
      if (core.count(-assumptions_[i])) lits.push_back(cube[i]);
    keep_in_turn(f.cores, f.next_core, Cube(lits), kMaxInitFacts);
    return;
  }
  // The latches whose initial values the solver holds: the others are free
  // there, their model values no part of an initial state.
  InitState st;
  model_latch_bits(r, st.value, st.known, &init_pending_);
  keep_in_turn(f.states, f.next_state, std::move(st), kMaxInitFacts);
}

bool IC3::meets_init(const LitVec& cube, bool approx) {
  int direct = meets_init_directly(cube);
  if (direct >= 0) return direct == 1;
  if (separate_level0_) {
    int known = meets_init_by_facts(cube);
    if (known >= 0) return known == 1;
  }
  require_init(cube);
  FrameSolver& r = init_solver();
  assumptions_.clear();
  for (AigEdge l : cube) assumptions_.push_back(r.encoder->encode(l));
  // (a limited query's "yes" may be a budget run out, with no state)
  bool met = solve(r, approx, approx);
  if (separate_level0_ && (!met || !approx || options_.ic3_sat_approx == 0)) keep_init_fact(cube, met);
  return met;
}

}  // namespace zorlic3
