// Ternary-simulation analysis, model rebuild, cone reduction, latch merging.
#include "ic3lib/Preprocess.h"

#include <bit>
#include <cstring>
#include <iostream>
#include <unordered_set>

#include "ic3lib/TernarySim.h"

namespace zorlic3 {

namespace {
// A state packed two bits a value, 32 values a word (the last word padded
// with zeros).
constexpr size_t kPerWord = 32;

uint64_t packed_hash(const uint64_t* s, size_t words) {
  uint64_t h = words;
  for (size_t w = 0; w < words; w++) {
    h = (h ^ s[w]) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  return h;
}

uint8_t field(const uint64_t* s, size_t k) {
  return static_cast<uint8_t>((s[k / kPerWord] >> (2 * (k % kPerWord))) & 3u);
}

void set_field(uint64_t* s, size_t k, uint8_t v) {
  const unsigned shift = 2 * (k % kPerWord);
  s[k / kPerWord] = (s[k / kPerWord] & ~(uint64_t{3} << shift)) | (uint64_t{v} << shift);
}

// Whether every value of the packed state of n values is unknown (2).
bool all_unknown(const uint64_t* s, size_t n) {
  constexpr uint64_t unknown = 0xaaaaaaaaaaaaaaaaull;
  const size_t full = n / kPerWord;
  for (size_t w = 0; w < full; w++)
    if (s[w] != unknown) return false;
  const size_t rest = n % kPerWord;
  return rest == 0 || s[full] == (unknown & ((uint64_t{1} << (2 * rest)) - 1));
}

// Calls f(k) for every value k where the packed states a and b differ, in
// ascending order.
template <class F>
void for_each_difference(const uint64_t* a, const uint64_t* b, size_t words, F&& f) {
  for (size_t w = 0; w < words; w++)
    for (uint64_t x = a[w] ^ b[w]; x != 0;) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(x)) / 2;
      x &= ~(uint64_t{3} << (2 * at));  // both bits of the value
      f(w * kPerWord + at);
    }
}
}  // namespace

void TsimAnalysis::run(int bound) {
  const auto& L = model_->latches();
  const size_t n = L.size();
  words_ = (n + kPerWord - 1) / kPerWord;
  states_.clear();
  count_ = 0;
  status_.assign(n, 0);
  ConeTernarySim sim(*model_);
  // `cur`: the last state recorded; `noted`: the last state the status saw
  // (the last next values, before any widening); a latch whose value it
  // repeats leaves its status as it is.
  std::vector<uint64_t> cur(words_, 0), noted, s(words_);
  for (size_t i = 0; i < n; i++) {
    AigEdge init = model_->init_of(L[i]);
    const uint8_t v = init == AigManager::true_lit ? 1 : init == AigManager::false_lit ? 0 : 2;
    set_field(cur.data(), i, v);
    status_[i] = static_cast<unsigned char>(v == 2 ? 130 : v);
    sim.set_latch(i, v);
  }
  noted = cur;
  // The states seen, by hash: indices of recorded states.
  std::unordered_multimap<uint64_t, int> seen;
  auto find_seen = [&](const uint64_t* x, uint64_t h) {
    auto [lo, hi] = seen.equal_range(h);
    for (auto it = lo; it != hi; ++it)
      if (std::memcmp(state(it->second), x, words_ * sizeof(uint64_t)) == 0) return it->second;
    return -1;
  };
  auto record = [&](const std::vector<uint64_t>& x) {
    states_.insert(states_.end(), x.begin(), x.end());
    return count_++;
  };
  seen.emplace(packed_hash(cur.data(), words_), record(cur));
  cycle_start_ = -1;
  bool widened = false;
  for (int i = 1;; i++) {
    sim.evaluate();
    const std::vector<uint8_t>& next = sim.next();
    for (uint32_t k : sim.moved()) {
      const uint8_t v = next[k];
      if (v == field(noted.data(), k)) continue;
      set_field(noted.data(), k, v);
      unsigned char& st = status_[k];
      if (st & 0x80) continue;
      if (v == 2)
        st = 130;
      else if (v != st)
        st = 2;
    }
    s = noted;
    if (all_unknown(s.data(), n)) {
      record(s);
      if (verbosity_) out_ << "tsim: reached all X state" << std::endl;
      break;
    }
    uint64_t h = packed_hash(s.data(), words_);
    if (int at = find_seen(s.data(), h); at >= 0) {
      record(s);
      if (!widened) cycle_start_ = at;
      break;
    }
    if (i > bound && bound >= 1 && i % 10 == 0) {
      bool changed = false;
      for_each_difference(s.data(), cur.data(), words_, [&](size_t k) {
        if (field(s.data(), k) == 2) return;
        set_field(s.data(), k, 2);
        changed = true;
      });
      if (changed) {
        widened = true;
        h = packed_hash(s.data(), words_);
        if (find_seen(s.data(), h) >= 0) {
          record(s);
          break;
        }
      }
    }
    seen.emplace(h, record(s));
    for_each_difference(s.data(), cur.data(), words_, [&](size_t k) { sim.set_latch(k, field(s.data(), k)); });
    cur.swap(s);
  }
  if (verbosity_) {
    out_ << "tsim: performed " << count_ - 1 << " steps" << std::endl;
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
    for (size_t j = 0; j < count_; j++) out.back().push_back(field(state(j), k) != 0);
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
  // A latch merges into the first latch whose next-state function is on the
  // same node and whose initial value agrees in the same phase: with the
  // same next-state literal and initial value it is that latch, with the
  // complemented literal and the complemented initial value it is that latch
  // complemented (literals are compared, not functions). Latches that start
  // free (their initial value is themselves) never agree with another one.
  std::unordered_map<uint32_t, AigEdge> first;  // next-state node -> first latch, complemented as its next
  std::unordered_map<AigEdge, AigEdge> subst;
  for (AigEdge w : src.latches()) {
    const AigEdge init = src.init_of(w), next = src.next_of(w);
    if (init == next && aig_regular(next) == AigManager::true_lit) {
      subst[w] = next;  // stuck at a constant
      continue;
    }
    auto [it, fresh] = first.emplace(aig_id(next), w ^ (next & 1u));
    if (fresh) continue;
    const AigEdge j = it->second;  // (the latch, complemented when its next is)
    const AigEdge phase = (j ^ next) & 1u;
    if ((src.init_of(aig_regular(j)) ^ phase) == init) subst[w] = aig_regular(j) ^ phase;
  }
  if (subst.empty()) return false;
  if (verbosity) out << "seqsimpl: found " << subst.size() << " latch equivalences" << std::endl;
  rebuild_model(src, dst, subst);
  return true;
}

}  // namespace zorlic3
