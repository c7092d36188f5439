// Ternary-simulation analysis, model rebuild, cone reduction, latch merging.
#include "ic3lib/Preprocess.h"

#include <cstring>
#include <iostream>
#include <unordered_set>

#include "ic3lib/TernarySim.h"

namespace zorlic3 {

namespace {
// Eight values at a time.
uint64_t state_hash(const std::vector<uint8_t>& s) {
  uint64_t h = s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  for (; i < s.size(); i++) h = (h ^ s[i]) * 0x100000001b3ull;
  return h;
}

// Whether every value of the state is unknown (2), eight at a time.
bool all_unknown(const std::vector<uint8_t>& s) {
  constexpr uint64_t unknown = 0x0202020202020202ull;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w != unknown) return false;
  }
  for (; i < s.size(); i++)
    if (s[i] != 2) return false;
  return true;
}
}  // namespace

void TsimAnalysis::run(int bound) {
  states_.clear();
  const auto& L = model_->latches();
  status_.assign(L.size(), 0);
  std::vector<uint8_t> s0(L.size());
  for (size_t i = 0; i < L.size(); i++) {
    AigEdge init = model_->init_of(L[i]);
    s0[i] = init == AigManager::true_lit ? 1 : init == AigManager::false_lit ? 0 : 2;
    status_[i] = static_cast<unsigned char>(s0[i] == 2 ? 130 : s0[i]);
  }
  // The states seen, by hash: indices into states_.
  std::unordered_multimap<uint64_t, int> seen;
  auto find_seen = [&](const std::vector<uint8_t>& s, uint64_t h) {
    auto [lo, hi] = seen.equal_range(h);
    for (auto it = lo; it != hi; ++it)
      if (states_[it->second] == s) return it->second;
    return -1;
  };
  states_.push_back(s0);
  seen.emplace(state_hash(s0), 0);
  ConeTernarySim sim(*model_);
  // `noted`: the last state the status saw (before any widening); a latch
  // whose value it repeats leaves its status as it is.
  std::vector<uint8_t> cur = s0, s, noted = s0;
  cycle_start_ = -1;
  bool widened = false;
  for (int i = 1;; i++) {
    sim.step(cur, s);
    for_each_difference(s.data(), noted.data(), s.size(), [&](size_t k) {
      noted[k] = s[k];
      unsigned char& st = status_[k];
      if (st & 0x80) return;
      if (s[k] == 2)
        st = 130;
      else if (s[k] != st)
        st = 2;
    });
    if (all_unknown(s)) {
      states_.push_back(s);
      if (verbosity_) out_ << "tsim: reached all X state" << std::endl;
      break;
    }
    uint64_t h = state_hash(s);
    if (int at = find_seen(s, h); at >= 0) {
      states_.push_back(s);
      if (!widened) cycle_start_ = at;
      break;
    }
    if (i > bound && bound >= 1 && i % 10 == 0) {
      const std::vector<uint8_t>& prev = states_.back();
      bool changed = false;
      for (size_t k = 0; k < s.size(); k++)
        if (s[k] != prev[k] && s[k] != 2) {
          s[k] = 2;
          changed = true;
        }
      if (changed) {
        widened = true;
        h = state_hash(s);
        if (find_seen(s, h) >= 0) {
          states_.push_back(s);
          break;
        }
      }
    }
    states_.push_back(s);
    seen.emplace(h, static_cast<int>(states_.size()) - 1);
    cur.swap(s);
  }
  if (verbosity_) {
    out_ << "tsim: performed " << states_.size() - 1 << " steps" << std::endl;
    if (cycle_start_ >= 0) out_ << "tsim: found cycle from " << cycle_start_ << std::endl;
  }
}

AigEdge TsimAnalysis::get_constant(size_t pos) const {
  if (pos >= status_.size()) return 0;
  unsigned char st = status_[pos];
  if (st == 0) return AigManager::false_lit;
  if (st == 1) return AigManager::true_lit;
  return 0;
}

void TsimAnalysis::get_signatures(std::vector<std::vector<bool>>& out) const {
  out.clear();
  const auto& L = model_->latches();
  for (size_t k = 0; k < L.size(); k++) {
    out.emplace_back();
    if (status_.size() <= k || status_[k] != 2) continue;
    for (const auto& s : states_) out.back().push_back(s[k] != 0);
  }
}

void rebuild_model(const Model& src, Model& dst, const std::unordered_map<AigEdge, AigEdge>& subst,
                   const std::unordered_set<unsigned>* keep, const std::vector<AigEdge>* inits) {
  // Leaves keep their labels; AND nodes are rebuilt in id order (topological),
  // a replaced latch takes the image of its replacement.
  dst.reset();
  dst.next_label = src.next_label;
  dst.max_label = src.max_label;
  const AigManager& a = src.aig();
  AigManager& b = dst.aig();
  b.reserve(a.num_nodes());
  std::vector<AigEdge> map(a.num_nodes(), 0);
  map[aig_id(AigManager::true_lit)] = AigManager::true_lit;
  for (AigEdge x : src.inputs()) map[aig_id(x)] = b.make_input(a.label(x));
  for (AigEdge x : src.latches()) map[aig_id(x)] = b.make_input(a.label(x));
  auto img = [&](AigEdge e) { return map[aig_id(e)] ^ (e & 1u); };
  // Replacements may point to other replaced latches (chains end at a kept
  // latch or a constant, since a latch is only replaced by an earlier one).
  for (AigEdge x : src.latches()) {
    AigEdge r = x;
    for (int guard = 0; guard < 1000000; guard++) {
      auto it = subst.find(aig_regular(r));
      if (it == subst.end()) break;
      r = it->second ^ (r & 1u);
    }
    if (r != x) map[aig_id(x)] = img(r);
  }
  for (uint32_t id = 2; id < a.num_nodes(); id++) {
    AigEdge e = id << 1;
    if (!a.is_and(e) || map[id]) continue;
    AigEdge l = a.left(e), r = a.right(e);
    if (!map[aig_id(l)] || !map[aig_id(r)]) continue;
    map[id] = b.make_and(img(l), img(r));
  }
  auto kept = [&](AigEdge x) { return !keep || keep->count(a.label(x)) != 0; };
  for (AigEdge x : src.inputs())
    if (kept(x)) dst.add_input(img(x));
  const auto& L = src.latches();
  for (size_t i = 0; i < L.size(); i++) {
    AigEdge x = L[i];
    AigEdge init = inits ? (*inits)[i] : src.init_of(x);
    if (!subst.count(x) && kept(x)) dst.add_latch(img(x), img(init), img(src.next_of(x)));
  }
  dst.set_constraint(img(src.get_constraint()));
  for (const Model::Property& p : src.properties()) dst.add_property(img(p.lit), p.kind);
}

void reduce_cone(const Model& src, Model& dst) {
  const AigManager& a = src.aig();
  std::unordered_set<unsigned> keep;
  std::vector<AigEdge> stack;
  std::vector<unsigned char> seen(a.num_nodes(), 0);
  auto push = [&](AigEdge e) {
    if (!seen[aig_id(e)]) {
      seen[aig_id(e)] = 1;
      stack.push_back(aig_regular(e));
    }
  };
  for (const Model::Property& p : src.properties()) push(p.lit);
  push(src.get_constraint());
  while (!stack.empty()) {
    AigEdge e = stack.back();
    stack.pop_back();
    if (a.is_and(e)) {
      push(a.left(e));
      push(a.right(e));
    } else if (src.is_latch(e)) {
      keep.insert(a.label(e));
      push(src.next_of(e));
      push(src.init_of(e));
    } else if (src.is_input(e)) {
      keep.insert(a.label(e));
    }
  }
  rebuild_model(src, dst, {}, &keep);
}

bool merge_latches(const Model& src, Model& dst, int verbosity, std::ostream& out) {
  // A latch merges into the first latch with the same initial value and
  // next-state literal (literals are compared, not functions). Latches equal
  // to another one complemented are left as they are: on the competition
  // circuits they are pairs that the temporal decomposition makes, and
  // merging them changes IC3's course enough to lose a circuit it proves
  // without the merge (bench/README.md).
  std::unordered_map<AigEdge, std::unordered_map<AigEdge, AigEdge>> first;  // next, init -> latch
  std::unordered_map<AigEdge, AigEdge> subst;
  for (AigEdge w : src.latches()) {
    const AigEdge init = src.init_of(w), next = src.next_of(w);
    if (init == next && aig_regular(next) == AigManager::true_lit) {
      subst[w] = next;  // stuck at a constant
      continue;
    }
    if (init == w) continue;  // uninitialised latches differ in their initial values
    auto [it, fresh] = first[next].emplace(init, w);
    if (!fresh) subst[w] = it->second;
  }
  if (subst.empty()) return false;
  if (verbosity) out << "seqsimpl: found " << subst.size() << " latch equivalences" << std::endl;
  rebuild_model(src, dst, subst);
  return true;
}

}  // namespace zorlic3
