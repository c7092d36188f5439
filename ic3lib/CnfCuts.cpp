// Advanced conversion: the unencoded cone is covered with 4-input cuts, each
// node takes the cut whose CNF is cheapest by area flow (counted in
// clauses), and each chosen node is defined by the clauses of its cut's
// function, read from a table of irredundant CNFs of all 4-input functions.
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/WorkClock.h"

namespace zorlic3 {

namespace {

// Truth tables over x0..x3: bit i is the value when xk = bit k of i.
constexpr uint16_t kVar[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

bool depends_on(uint16_t t, int k) {
  int s = 1 << k;
  return ((t >> s) & static_cast<uint16_t>(~kVar[k])) != (t & static_cast<uint16_t>(~kVar[k]));
}

uint16_t cofactor(uint16_t t, int k, bool one) {
  int s = 1 << k;
  if (one) {
    uint16_t h = t & kVar[k];
    return static_cast<uint16_t>(h | (h >> s));
  }
  uint16_t l = t & static_cast<uint16_t>(~kVar[k]);
  return static_cast<uint16_t>(l | (l << s));
}

// An irredundant sum of products of a function between `lo` and `hi`
// (Minato and Morreale); cubes as four digits: 0 positive, 1 negative,
// 2 absent. Returns the function of the cover.
uint16_t isop(uint16_t lo, uint16_t hi, int nvars, std::vector<std::array<uint8_t, 4>>& cubes) {
  if (lo == 0) return 0;
  if (hi == 0xFFFF) {
    cubes.push_back({2, 2, 2, 2});
    return 0xFFFF;
  }
  int x = nvars - 1;
  while (x >= 0 && !depends_on(lo, x) && !depends_on(hi, x)) x--;
  uint16_t l0 = cofactor(lo, x, false), l1 = cofactor(lo, x, true);
  uint16_t h0 = cofactor(hi, x, false), h1 = cofactor(hi, x, true);
  size_t b0 = cubes.size();
  uint16_t r0 = isop(l0 & static_cast<uint16_t>(~h1), h0, x, cubes);
  for (size_t i = b0; i < cubes.size(); i++) cubes[i][x] = 1;
  size_t b1 = cubes.size();
  uint16_t r1 = isop(l1 & static_cast<uint16_t>(~h0), h1, x, cubes);
  for (size_t i = b1; i < cubes.size(); i++) cubes[i][x] = 0;
  uint16_t ls = static_cast<uint16_t>((l0 & ~r0) | (l1 & ~r1));
  uint16_t rs = isop(ls, h0 & h1, x, cubes);
  return static_cast<uint16_t>((r0 & ~kVar[x]) | (r1 & kVar[x]) | rs);
}

}  // namespace

// Entry t: clause codes whose conjunction is the complement of t (each the
// negation of a cube of an irredundant cover of t); digit k has weight
// 3^(3-k): 0 positive literal, 1 negative, 2 absent. Each entry is made on
// its first use and never changes after (building all 65536 at once took
// 120 million instructions, a fixed cost of every check that met as much of
// a small circuit's search): a reader sees an entry only once its ready flag
// says it is written, and entries are written under a lock, so encoders in
// several threads read them without locking.
std::span<const uint8_t> cnf_table_entry(uint16_t t) {
  struct Entry {
    std::atomic<uint8_t> ready{0};
    uint8_t size = 0;
    uint8_t codes[kMaxCnfCodes] = {};
  };
  static Entry table[65536];
  static std::mutex writing;
  Entry& e = table[t];
  if (e.ready.load(std::memory_order_acquire) == 0) {
    std::vector<std::array<uint8_t, 4>> cubes;
    isop(t, t, 4, cubes);
    assert(cubes.size() <= kMaxCnfCodes);
    const std::lock_guard<std::mutex> lock(writing);
    if (e.ready.load(std::memory_order_relaxed) == 0) {
      for (const auto& c : cubes) {
        int code = 0;
        for (int k = 0; k < 4; k++) code = code * 3 + (c[k] == 2 ? 2 : 1 - c[k]);
        e.codes[e.size++] = static_cast<uint8_t>(code);
      }
      e.ready.store(1, std::memory_order_release);
    }
  }
  return std::span<const uint8_t>(e.codes, e.size);
}

namespace {

// The most cuts a node keeps.
constexpr size_t kMaxCuts = 10;

// Swaps inputs k and k+1 of a 4-input truth table.
uint16_t swap_adjacent(uint16_t t, int k) {
  int s = 1 << k;
  uint16_t up = kVar[k] & static_cast<uint16_t>(~kVar[k + 1]);  // xk = 1, xk+1 = 0
  uint16_t down = static_cast<uint16_t>(~kVar[k]) & kVar[k + 1];
  return static_cast<uint16_t>((t & ~(up | down)) | ((t & up) << s) | ((t & down) >> s));
}

bool leaves_subset(const Cut& a, const Cut& b) {
  if (a.size > b.size || (a.signature & ~b.signature)) return false;
  for (int i = 0; i < a.size; i++)
    if (std::find(b.leaves, b.leaves + b.size, a.leaves[i]) == b.leaves + b.size) return false;
  return true;
}

uint32_t sig_bit(AigEdge leaf) { return 1u << (aig_id(leaf) % 32); }

Cut trivial_cut(AigEdge node) {
  Cut c;
  if (aig_id(node) == aig_id(AigManager::true_lit)) {
    c.truth = 0xFFFF;
    c.size = 0;
    return c;
  }
  c.truth = 0xAAAA;
  c.size = 1;
  c.leaves[0] = aig_regular(node);
  c.signature = sig_bit(node);
  return c;
}

// Union of the leaves (at most 4, ascending node id); false when larger.
// Bit k of `from_a` (`from_b`) is set when leaf k of m is a leaf of a (b).
bool cut_merge(const Cut& a, const Cut& b, Cut& m, unsigned& from_a, unsigned& from_b) {
  // Distinct signature bits are distinct leaves: more than four bits (four
  // cleared and some left) is too many.
  uint32_t bits = a.signature | b.signature;
  for (int i = 0; i < 4; i++) bits &= bits - 1;
  if (bits) return false;
  int i = 0, j = 0, n = 0;
  unsigned fa = 0, fb = 0;
  while (i < a.size || j < b.size) {
    AigEdge x;
    if (n == 4) return false;
    if (j >= b.size || (i < a.size && aig_id(a.leaves[i]) < aig_id(b.leaves[j]))) {
      x = a.leaves[i++];
      fa |= 1u << n;
    } else if (i >= a.size || aig_id(b.leaves[j]) < aig_id(a.leaves[i])) {
      x = b.leaves[j++];
      fb |= 1u << n;
    } else {
      x = a.leaves[i++];
      j++;
      fa |= 1u << n;
      fb |= 1u << n;
    }
    m.leaves[n++] = x;
  }
  m.size = static_cast<int16_t>(n);
  m.signature = a.signature | b.signature;
  from_a = fa;
  from_b = fb;
  return true;
}

// The function of a cut over the leaves of a superset, the positions of its
// leaves there being the set bits of `at` (both leaf lists ascend, so input
// k goes to the k-th set bit): bit x of the result is bit y of t, where bit
// k of y is bit (k-th position of `at`) of x. A cut's function does not
// depend on the inputs above its size, so each bit of t spreads to a fixed
// set of result bits; the sets are tabled per position set and per byte of t
// (two look-ups instead of a chain of input swaps per cut).
class Stretcher {
 public:
  Stretcher() {
    for (unsigned at = 0; at < 16; at++) {
      int pos[4] = {0, 0, 0, 0}, n = 0;
      for (int p = 0; p < 4; p++)
        if (at >> p & 1u) pos[n++] = p;
      uint16_t spread[16] = {};  // spread[y]: the x whose inputs at `at` read y
      for (unsigned x = 0; x < 16; x++) {
        unsigned y = 0;
        for (int k = 0; k < n; k++) y |= (x >> pos[k] & 1u) << k;
        spread[y] = static_cast<uint16_t>(spread[y] | 1u << x);
      }
      for (unsigned half = 0; half < 2; half++)
        for (unsigned v = 0; v < 256; v++) {
          uint16_t r = 0;
          for (unsigned b = 0; b < 8; b++)
            if (v >> b & 1u) r = static_cast<uint16_t>(r | spread[8 * half + b]);
          table_[at][half][v] = r;
        }
    }
  }
  uint16_t operator()(uint16_t t, unsigned at) const {
    return static_cast<uint16_t>(table_[at][0][t & 0xFFu] | table_[at][1][t >> 8]);
  }

 private:
  uint16_t table_[16][2][256];
};

const Stretcher& stretcher() {
  static const Stretcher s;
  return s;
}

// The inputs a 4-input function depends on, as a mask (bit k: input k),
// tabled per thread as functions are met (0xFF: not known yet).
uint8_t support_of(uint16_t t) {
  thread_local std::unique_ptr<uint8_t[]> masks;
  if (!masks) {
    masks.reset(new uint8_t[65536]);
    std::fill(masks.get(), masks.get() + 65536, uint8_t{0xFF});
  }
  uint8_t& mask = masks[t];
  if (mask == 0xFF) {
    mask = 0;
    for (int k = 0; k < 4; k++)
      if (depends_on(t, k)) mask = static_cast<uint8_t>(mask | 1u << k);
  }
  return mask;
}

// Drops the leaves the function does not depend on (moving each such input
// to the top); true when any went.
bool cut_minimize(Cut& c) {
  // Most merged functions depend on every leaf.
  const unsigned all = (1u << c.size) - 1u;
  if ((support_of(c.truth) & all) == all) return false;
  bool changed = false;
  for (int k = c.size - 1; k >= 0; k--) {
    if (depends_on(c.truth, k)) continue;
    for (int j = k; j + 1 < 4; j++) c.truth = swap_adjacent(c.truth, j);
    for (int i = k; i + 1 < c.size; i++) c.leaves[i] = c.leaves[i + 1];
    c.size--;
    changed = true;
  }
  if (changed) {
    c.signature = 0;
    for (int i = 0; i < c.size; i++) c.signature |= sig_bit(c.leaves[i]);
  }
  return changed;
}

// A node's cut list in the workspace's store.
struct CutList {
  Cut* cuts;
  uint8_t& count;
  Cut* begin() const { return cuts; }
  Cut* end() const { return cuts + count; }
  size_t size() const { return count; }
  Cut& operator[](size_t i) const { return cuts[i]; }
  void push_back(const Cut& c) { cuts[count++] = c; }
};

// True when a cut of the list has a subset of m's leaves; otherwise removes
// the cuts whose leaves include m's. One pass over the list.
bool cut_is_dominated(const Cut& m, CutList& list) {
  uint32_t drop = 0;  // bit i: cut i includes m's leaves
  for (size_t i = 0; i < list.size(); i++) {
    const Cut& c = list[i];
    if ((c.signature & ~m.signature) == 0 && leaves_subset(c, m)) return true;
    if ((m.signature & ~c.signature) == 0 && leaves_subset(m, c)) drop |= 1u << i;
  }
  if (drop) {
    size_t j = 0;
    for (size_t i = 0; i < list.size(); i++)
      if (!(drop >> i & 1u)) list[j++] = list[i];
    list.count = static_cast<uint8_t>(j);
  }
  return false;
}

// The cut each node takes, by node id, per thread: the selection fills it,
// the cover and the clauses read it there.
std::vector<Cut>& chosen_cuts() {
  thread_local std::vector<Cut> chosen;
  return chosen;
}

}  // namespace

// The advanced conversion in its four steps: the workspace is sized and the
// fanouts in the cone counted, every node of the cone gets its cuts and takes
// the cheapest, the cover of chosen cuts is collected from the root, and each
// covered node is defined by the clauses of its cut's function.
void CnfEncoder::advanced_convert(AigEdge root) {
  prepare_cut_workspace(root);
  AigEdge r = aig_regular(root);
  select_cuts(r);
  collect_cover(r);
  emit_cover_clauses(r);
  zorlic3_work.encoded += workspace().touched.size();
}

void CnfEncoder::touch(uint32_t id, unsigned char m) {
  CnfWorkspace& w = workspace();
  if (w.marks[id] == 0) w.touched.push_back(id);
  w.marks[id] = m;
}

void CnfEncoder::prepare_cut_workspace(AigEdge root) {
  CnfWorkspace& w = workspace();
  for (uint32_t id : w.touched) {
    w.marks[id] = 0;
    if (id < w.flow.size()) w.flow[id] = 0;
  }
  w.touched.clear();
  count_refs(root);
  size_t n_nodes = aig_->num_nodes() + 1;
  if (w.cut_base.size() < n_nodes) {
    w.cut_base.resize(n_nodes, 0);
    w.cut_count.resize(n_nodes, 0);
    w.fanouts.resize(n_nodes, 0);
  }
  if (w.flow.size() < n_nodes) w.flow.resize(n_nodes, 0);
  if (w.marks.size() < n_nodes) {
    w.marks.resize(n_nodes, 0);
    w.refs.resize(n_nodes, 0);
  }
  for (uint32_t id : w.touched) w.fanouts[id] = 0;
  for (uint32_t id : w.touched) {
    const AigEdge e = id << 1;
    if (!open_and(e)) continue;
    w.fanouts[aig_id(aig_->left(e))]++;
    w.fanouts[aig_id(aig_->right(e))]++;
  }
}

// Cut enumeration and selection (mark 3), children first.
void CnfEncoder::select_cuts(AigEdge r) {
  CnfWorkspace& w = workspace();
  const size_t n_nodes = aig_->num_nodes() + 1;
  // A node's cut list is needed until its last fanout in the cone has
  // merged it; its block then goes back to the pool. Cuts are chosen as
  // soon as a node's list is complete (the flows of its leaves, nodes below
  // it, are known by then), so that only the lists of the nodes still
  // waiting for a fanout are alive: a few hundred blocks that stay in the
  // caches, where a store of every list of a large cone was megabytes
  // touched once.
  thread_local std::vector<Cut> pool;  // blocks of kMaxCuts cuts
  thread_local std::vector<uint32_t> free_blocks;
  pool.clear();
  free_blocks.clear();
  Cut buffer[kMaxCuts];
  uint8_t buffer_count = 0;
  auto cuts_of = [&](uint32_t id) { return CutList{pool.data() + w.cut_base[id], w.cut_count[id]}; };
  // The cut each node takes, by node id: the cover and the clauses read it
  // there.
  std::vector<Cut>& chosen = chosen_cuts();
  if (chosen.size() < n_nodes) chosen.resize(n_nodes);
  auto keep_list = [&](uint32_t id, const Cut* cuts, uint8_t count) {
    uint32_t base;
    if (!free_blocks.empty()) {
      base = free_blocks.back();
      free_blocks.pop_back();
    } else {
      base = static_cast<uint32_t>(pool.size());
      pool.resize(pool.size() + kMaxCuts);
    }
    w.cut_base[id] = base;
    w.cut_count[id] = count;
    std::copy(cuts, cuts + count, pool.begin() + base);
  };
  auto merged = [&](uint32_t id) {
    if (--w.fanouts[id] == 0) free_blocks.push_back(w.cut_base[id]);
  };
  // The number of clauses of a function and of its complement, kept per
  // truth table (0xFF: not known yet).
  thread_local std::unique_ptr<uint8_t[]> clauses_of;
  if (!clauses_of) {
    clauses_of.reset(new uint8_t[65536]);
    std::fill(clauses_of.get(), clauses_of.get() + 65536, uint8_t{0xFF});
  }
  // A node's flow is kept shared among its references (the share every
  // cut with it as a leaf adds).
  auto set_flow = [&](uint32_t id, unsigned flow) {
    w.flow[id] = flow / static_cast<unsigned>(std::max(1, w.refs[id]));
  };
  // A cut's cost by area flow: ten per clause of its function and its
  // complement, plus each leaf's share of its flow.
  auto cost_of = [&](const Cut& c, unsigned& ref_sum) {
    uint8_t& known = clauses_of[c.truth];
    if (known == 0xFF)
      known = static_cast<uint8_t>(cnf_table_entry(c.truth).size() +
                                   cnf_table_entry(static_cast<uint16_t>(~c.truth)).size());
    unsigned cost = 10u * static_cast<unsigned>(known);
    ref_sum = 0;
    for (int i = 0; i < c.size; i++) {
      uint32_t l = aig_id(c.leaves[i]);
      cost += w.flow[l];
      ref_sum += static_cast<unsigned>(w.refs[l]);
    }
    return cost;
  };
  w.work.assign(1, r);
  while (!w.work.empty()) {
    AigEdge n = w.work.back();
    uint32_t id = aig_id(n);
    if (w.marks[id] == 3) {
      w.work.pop_back();
      continue;
    }
    if (!open_and(n)) {
      w.work.pop_back();
      touch(id, 3);
      Cut c = trivial_cut(n);
      keep_list(id, &c, 1);
      set_flow(id, 1);
      chosen[id] = c;
      continue;
    }
    AigEdge le = aig_->left(n), re = aig_->right(n);
    bool lready = w.marks[aig_id(le)] == 3, rready = w.marks[aig_id(re)] == 3;
    if (!lready) w.work.push_back(aig_regular(le));
    if (!rready) w.work.push_back(aig_regular(re));
    if (!lready || !rready) continue;
    w.work.pop_back();
    touch(id, 3);
    buffer_count = 0;
    CutList list{buffer, buffer_count};
    list.push_back(trivial_cut(n));
    const CutList lc = cuts_of(aig_id(le)), rc = cuts_of(aig_id(re));
    bool full = false;
    Cut m;  // cut_merge sets the leaves it keeps, their count and signature
    unsigned at_a = 0, at_b = 0;
    const Stretcher& stretch = stretcher();
    for (size_t a = 0; a < lc.size() && !full; a++)
      for (size_t b = 0; b < rc.size() && !full; b++) {
        if (!cut_merge(lc[a], rc[b], m, at_a, at_b)) continue;
        if (cut_is_dominated(m, list)) continue;
        uint16_t t1 = stretch(lc[a].truth, at_a), t2 = stretch(rc[b].truth, at_b);
        if (aig_is_neg(le)) t1 = static_cast<uint16_t>(~t1);
        if (aig_is_neg(re)) t2 = static_cast<uint16_t>(~t2);
        m.truth = t1 & t2;
        if (cut_minimize(m)) cut_is_dominated(m, list);
        list.push_back(m);
        full = list.size() >= kMaxCuts;
      }
    if (list.size() == 1) {
      set_flow(id, 1);
      chosen[id] = list[0];
    } else {
      size_t best = 1;
      unsigned best_refs = 0, best_cost = cost_of(list[1], best_refs);
      for (size_t k = 2; k < list.size(); k++) {
        unsigned refs = 0, cost = cost_of(list[k], refs);
        if (cost < best_cost || (cost == best_cost && refs > best_refs)) {
          best = k;
          best_cost = cost;
          best_refs = refs;
        }
      }
      chosen[id] = list[best];
      set_flow(id, best_cost + 1);
    }
    keep_list(id, buffer, buffer_count);
    merged(aig_id(le));
    merged(aig_id(re));
  }
}

// Cover collection (mark 2).
void CnfEncoder::collect_cover(AigEdge r) {
  CnfWorkspace& w = workspace();
  const std::vector<Cut>& chosen = chosen_cuts();
  w.aux.clear();
  w.work.assign(1, r);
  while (!w.work.empty()) {
    AigEdge n = w.work.back();
    w.work.pop_back();
    uint32_t id = aig_id(n);
    if (w.marks[id] == 2) continue;
    touch(id, 2);
    if (!open_and(n)) continue;
    w.aux.push_back(n);
    const Cut& c = chosen[id];
    for (int i = 0; i < c.size; i++) w.work.push_back(c.leaves[i]);
  }
  std::sort(w.aux.begin(), w.aux.end(), [](AigEdge a, AigEdge b) { return aig_id(a) > aig_id(b); });
}

// Clause generation, ascending node id.
void CnfEncoder::emit_cover_clauses(AigEdge r) {
  CnfWorkspace& w = workspace();
  const std::vector<Cut>& chosen = chosen_cuts();
  auto leaf_lit = [&](AigEdge leaf) {
    if (int l = lit_of(leaf)) return l;
    return new_var_for(aig_id(leaf));
  };
  auto emit = [&](int v, uint8_t code, const Cut& c) {
    clause_.assign(1, v);
    int digits[4];
    for (int k = 3; k >= 0; k--) {
      digits[k] = code % 3;
      code = static_cast<uint8_t>(code / 3);
    }
    for (int k = 3; k >= 0; k--) {
      if (digits[k] == 2) continue;
      int l = leaf_lit(c.leaves[k]);
      clause_.push_back(digits[k] == 1 ? -l : l);
    }
    sink_->add_clause(clause_);
  };
  for (size_t i = w.aux.size(); i-- > 0;) {
    AigEdge n = w.aux[i];
    if (lit_of(n)) continue;
    const Cut c = chosen[aig_id(n)];
    int v = new_var_for(aig_id(n));
    if (c.size == 0) {
      clause_.assign(1, c.truth ? v : -v);
      sink_->add_clause(clause_);
      continue;
    }
    for (uint8_t code : cnf_table_entry(static_cast<uint16_t>(~c.truth))) emit(-v, code, c);
    for (uint8_t code : cnf_table_entry(c.truth)) emit(v, code, c);
    if (leaves_decided_) sink_->set_defined(v);
  }
  if (!lit_of(r)) new_var_for(aig_id(r));
}

}  // namespace zorlic3
