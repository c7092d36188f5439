// Minimal cut sets and prime implicants on BDDs.
//
// When every failure variable is a boolean encoded by one BDD variable (the
// case of the monitors' history variables), the minimal configurations and
// the upward closure are computed by memoised recursions over the BDD:
//   up(f)  = ite(x, up(f1) | up(f0), up(f0))
//   min(f) = ite(x, min(f1) & !up(f0), min(f0))
// which stay linear in the size of the BDD whatever the number of cut sets.
// On a function of failure bits only, the minimisation builds its result as
// a zero-suppressed family of sets (a bit a set leaves out needs no node)
// and turns it into the function's form once, at the end.
// Other variables go through the primed-copy relation: a configuration is
// dropped when a different one of the set agrees with it wherever it is not
// FALSE.
#include "safety/core/sa/saPrimes.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saPlainNodes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/saPrimes";

using dd::Ref;
using sa_plain::DNode;
using sa_plain::mix;
using sa_plain::NodeTable;

PellumEnv* env_of(BddEnc* enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(enc)); }
NodeMgr* nm_of(BddEnc* enc) { return PellumEnv_get<NodeMgr>(env_of(enc), ENV_NODE_MGR); }

Ref cof1(Ref f) { return dd::complement_if(dd::Manager::then_of(f), dd::is_complement(f)); }
Ref cof0(Ref f) { return dd::complement_if(dd::Manager::else_of(f), dd::is_complement(f)); }

bool is_bool_var(BddEnc* enc, Node* v) {
  return SymbTable_is_var_bool(BaseEnc_get_symb_table(enc), node_get_type(v) == NEXT ? car(v) : v);
}

// The BDD of "v is on" (v != FALSE); TRUE for variables that cannot be FALSE.
bdd_ptr var_on_bdd(BddEnc* enc, Node* v) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  if (!is_bool_var(enc, v)) return bdd_true(dd);
  BddHandle z(dd, sa_var_equal_bdd(enc, v, sa_make_false(nm_of(enc))));
  return (!z).release();
}

// Failure variables that are single positive BDD bits, by DD index; false
// when some listed variable is not one.
bool single_bits(BddEnc* enc, NodeSeq* vars, std::unordered_map<unsigned, int>* bits) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  int pos = 0;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (!is_bool_var(enc, v)) return false;
    BddHandle held(dd, var_on_bdd(enc, v));
    bdd_ptr on = held.get();
    const bool single = !dd::is_leaf(on) && !dd::is_complement(on) &&
                        dd::Manager::then_of(on) == m.one() && dd::Manager::else_of(on) == m.logic_zero();
    const unsigned index = dd::node_index(on);
    if (!single) return false;
    (*bits)[index] = pos++;
  }
  return true;
}

// Memoised recursions over the failure bits; every stored result holds one
// reference, returned results one more.
class Recursion {
 public:
  Recursion(dd::Manager& m, const std::unordered_map<unsigned, int>& bits) : m_(m), bits_(bits) {
    for (const auto& b : bits_) order_.push_back(b.first);
    std::sort(order_.begin(), order_.end(), [&](unsigned a, unsigned b) { return m_.perm(a) < m_.perm(b); });
  }
  ~Recursion() {
    for (auto& e : up_) m_.deref(e.second);
    for (auto& e : min_) m_.deref(e.second);
    for (auto& e : pr_) m_.deref(e.second);
  }

  Ref up(Ref f) {
    if (dd::is_leaf(f)) return m_.ref_copy(f);
    if (auto it = up_.find(f); it != up_.end()) return m_.ref_copy(it->second);
    Ref u0 = up(cof0(f));
    Ref u1 = up(cof1(f));
    Ref r;
    if (is_failure_bit(f)) {
      Ref u = m_.bdd_or(u1, u0);
      r = m_.bdd_ite(m_.projection(dd::node_index(f)), u, u0);
      m_.deref(u);
    } else {
      r = m_.bdd_ite(m_.projection(dd::node_index(f)), u1, u0);
    }
    m_.deref(u0);
    m_.deref(u1);
    up_.emplace(f, m_.ref_copy(r));
    return r;
  }

  // Minimal configurations with every failure bit from position i on (in
  // level order) that f does not test forced to 0.
  Ref min(Ref f, std::size_t i) {
    while (i < order_.size() && (dd::is_leaf(f) || m_.perm(order_[i]) < m_.level(f))) {
      // f does not test bit i: a minimal configuration leaves it off.
      Ref rest = min(f, i + 1);
      Ref r = m_.bdd_and(dd::complement(m_.projection(order_[i])), rest);
      m_.deref(rest);
      return r;
    }
    if (dd::is_leaf(f)) return m_.ref_copy(f);
    const auto key = std::make_pair(f, i);
    if (auto it = min_.find(key); it != min_.end()) return m_.ref_copy(it->second);
    Ref r;
    if (is_failure_bit(f)) {
      Ref m0 = min(cof0(f), i + 1);
      Ref m1 = min(cof1(f), i + 1);
      Ref u0 = up(cof0(f));
      Ref keep = m_.bdd_and(m1, dd::complement(u0));
      m_.deref(u0);
      r = m_.bdd_ite(m_.projection(dd::node_index(f)), keep, m0);
      m_.deref(keep);
      m_.deref(m0);
      m_.deref(m1);
    } else {
      Ref m0 = min(cof0(f), i);
      Ref m1 = min(cof1(f), i);
      r = m_.bdd_ite(m_.projection(dd::node_index(f)), m1, m0);
      m_.deref(m0);
      m_.deref(m1);
    }
    min_.emplace(key, m_.ref_copy(r));
    return r;
  }

  // primes_add_aux over single bits: Lpos = x, Lneg = 0.
  Ref primes(Ref f) {
    if (dd::is_leaf(f)) return m_.ref_copy(f);
    if (auto it = pr_.find(f); it != pr_.end()) return m_.ref_copy(it->second);
    Ref e = cof0(f), t = cof1(f);
    Ref k = m_.bdd_and(e, t);
    Ref pk = primes(k);
    m_.deref(k);
    Ref x = m_.projection(dd::node_index(f));
    Ref pt = primes(t);
    Ref apos0 = m_.bdd_and(x, pt);
    m_.deref(pt);
    Ref apos = m_.bdd_and(apos0, dd::complement(pk));
    m_.deref(apos0);
    Ref r = m_.bdd_or(apos, pk);
    m_.deref(apos);
    m_.deref(pk);
    pr_.emplace(f, m_.ref_copy(r));
    return r;
  }

 private:
  bool is_failure_bit(Ref f) const { return bits_.count(dd::node_index(f)) != 0; }

  dd::Manager& m_;
  const std::unordered_map<unsigned, int>& bits_;
  struct PairHash {
    std::size_t operator()(const std::pair<Ref, std::size_t>& p) const {
      return std::hash<Ref>()(p.first) * 31u + p.second;
    }
  };
  std::vector<unsigned> order_;  // failure bits by level
  std::unordered_map<Ref, Ref> up_, pr_;
  std::unordered_map<std::pair<Ref, std::size_t>, Ref, PairHash> min_;
};

// The minimisation and the upward closure of the recursions above, run in
// a diagram of its own: plain nodes (no complement edges) over the
// manager's levels in arrays sized to the job, with direct-mapped caches of
// the disjunctions and differences; only the two results are copied into
// the manager. On a failure set of tens of thousands of cut sets the
// recursions probe the tables about a million times, and in the manager's
// tables, shared with everything else, most probes missed the processor's
// caches. The functions, hence the manager's BDDs, are the same.
class MonotoneDiagram {
 public:
  MonotoneDiagram(dd::Manager& m, const std::unordered_map<unsigned, int>& bits) : m_(m) {
    for (const auto& b : bits) bit_levels_.push_back(m_.perm(b.first));
    std::sort(bit_levels_.begin(), bit_levels_.end());
    const std::size_t levels = m_.size();
    is_bit_.assign(levels, 0);
    for (int l : bit_levels_) is_bit_[static_cast<std::size_t>(l)] = 1;
    // next_bit_[l]: the position of the first failure bit at level l or below.
    next_bit_.assign(levels + 1, bit_levels_.size());
    std::size_t k = bit_levels_.size();
    for (std::size_t l = levels; l-- > 0;) {
      if (is_bit_[l]) --k;
      next_bit_[l] = k;
    }
    or_cache_.assign(std::size_t{1} << 12, {kNone, kNone, kNone});
    diff_cache_.assign(std::size_t{1} << 12, {kNone, kNone, kNone});
    zdiff_cache_.assign(std::size_t{1} << 12, {kNone, kNone, kNone});
    leq_cache_.assign(std::size_t{1} << 12, {kNone, kNone, kNone});
  }

  // The minimal configurations and the upward closure of f, in the
  // manager; both referenced.
  void run(Ref f, Ref* min_out, Ref* up_out) {
    const std::uint32_t g = import(f);
    const std::uint32_t mn = only_bits_ ? as_bdd(0, zdd_min(g)) : min(g, 0);
    const std::uint32_t up = upward(g);
    std::vector<Ref> copies(nodes_.size(), nullptr);
    *min_out = m_.ref_copy(nodes_.copy(m_, mn, copies));
    // A function that is its own closure (one without negations) is not
    // copied back.
    *up_out = m_.ref_copy(up == g ? f : nodes_.copy(m_, up, copies));
    for (Ref c : copies)
      if (c != nullptr) m_.deref(c);
  }

 private:
  static constexpr std::uint32_t kZero = NodeTable::kZero, kOne = NodeTable::kOne, kNone = NodeTable::kNone;
  static constexpr int kLeafLevel = NodeTable::kLeafLevel;
  struct Entry {
    std::uint32_t a, b, r;
  };

  // The memo of a node by id (grown with the nodes), kNone when unknown.
  static std::uint32_t& memo(std::vector<std::uint32_t>& table, std::uint32_t id) {
    if (id >= table.size()) table.resize(std::max<std::size_t>(2 * table.size(), id + 1), kNone);
    return table[id];
  }

  std::uint32_t make(int level, std::uint32_t hi, std::uint32_t lo) {
    const std::uint32_t r = nodes_.make(level, hi, lo);
    // The operation caches keep a slot per two nodes or so.
    if (or_cache_.size() < nodes_.slots()) {
      or_cache_.assign(nodes_.slots(), {kNone, kNone, kNone});
      diff_cache_.assign(nodes_.slots(), {kNone, kNone, kNone});
      zdiff_cache_.assign(nodes_.slots(), {kNone, kNone, kNone});
      leq_cache_.assign(nodes_.slots(), {kNone, kNone, kNone});
    }
    return r;
  }

  // The diagram of a manager BDD (complement edges resolved).
  std::uint32_t import(Ref f) {
    if (f == m_.one()) return kOne;
    if (f == m_.logic_zero()) return kZero;
    const Ref r = dd::regular(f);
    std::uint32_t id = imported_.find(r);
    if (id == kNone) {
      const std::uint32_t hi = import(dd::Manager::then_of(r));
      const std::uint32_t lo = import(dd::Manager::else_of(r));
      id = make(m_.level(r), hi, lo);
      if (!is_bit(m_.level(r))) only_bits_ = false;
      imported_.insert(r, id);
    }
    return dd::is_complement(f) ? negate(id) : id;
  }

  std::uint32_t negate(std::uint32_t a) {
    if (a <= kOne) return kOne - a;
    std::uint32_t& known = memo(not_, a);
    if (known != kNone) return known;
    const DNode n = nodes_[a];
    const std::uint32_t hi = negate(n.hi), lo = negate(n.lo);
    const std::uint32_t r = make(n.level, hi, lo);
    memo(not_, a) = r;
    return r;
  }

  std::uint32_t disjoin(std::uint32_t a, std::uint32_t b) {
    if (a == kOne || b == kOne) return kOne;
    if (a == kZero || a == b) return b;
    if (b == kZero) return a;
    if (a > b) std::swap(a, b);
    if (const Entry& e = or_cache_[mix(a, b, 7) & (or_cache_.size() - 1)]; e.a == a && e.b == b) return e.r;
    const DNode na = nodes_[a], nb = nodes_[b];
    const int level = std::min(na.level, nb.level);
    const std::uint32_t hi = disjoin(na.level == level ? na.hi : a, nb.level == level ? nb.hi : b);
    const std::uint32_t lo = disjoin(na.level == level ? na.lo : a, nb.level == level ? nb.lo : b);
    const std::uint32_t r = make(level, hi, lo);
    or_cache_[mix(a, b, 7) & (or_cache_.size() - 1)] = {a, b, r};  // the cache may have grown
    return r;
  }

  // a and not b.
  std::uint32_t difference(std::uint32_t a, std::uint32_t b) {
    if (a == kZero || b == kOne || a == b) return kZero;
    if (b == kZero) return a;
    if (a == kOne) return negate(b);
    if (const Entry& e = diff_cache_[mix(a, b, 11) & (diff_cache_.size() - 1)]; e.a == a && e.b == b) return e.r;
    const DNode na = nodes_[a], nb = nodes_[b];
    const int level = std::min(na.level, nb.level);
    const std::uint32_t hi = difference(na.level == level ? na.hi : a, nb.level == level ? nb.hi : b);
    const std::uint32_t lo = difference(na.level == level ? na.lo : a, nb.level == level ? nb.lo : b);
    const std::uint32_t r = make(level, hi, lo);
    diff_cache_[mix(a, b, 11) & (diff_cache_.size() - 1)] = {a, b, r};
    return r;
  }

  bool is_bit(int level) const { return level != kLeafLevel && is_bit_[static_cast<std::size_t>(level)] != 0; }

  // Recursion::up. A node whose children are their own closures, the low
  // one below the high one, is its own (a fault tree without negations is
  // such a function throughout): the test makes no node.
  std::uint32_t upward(std::uint32_t a) {
    if (a <= kOne) return a;
    if (std::uint32_t known = memo(up_, a); known != kNone) return known;
    const DNode n = nodes_[a];
    const std::uint32_t u0 = upward(n.lo), u1 = upward(n.hi);
    std::uint32_t r;
    if (!is_bit(n.level)) {
      r = make(n.level, u1, u0);
    } else if (u0 == n.lo && u1 == n.hi && implies(u0, u1)) {
      r = a;
    } else {
      r = make(n.level, disjoin(u1, u0), u0);
    }
    memo(up_, a) = r;
    return r;
  }

  // Whether a implies b.
  bool implies(std::uint32_t a, std::uint32_t b) {
    if (a == kZero || b == kOne || a == b) return true;
    if (a == kOne || b == kZero) return false;
    const std::size_t slot = mix(a, b, 17) & (leq_cache_.size() - 1);
    if (const Entry& e = leq_cache_[slot]; e.a == a && e.b == b) return e.r != 0;
    const DNode na = nodes_[a], nb = nodes_[b];
    const int level = std::min(na.level, nb.level);
    const bool r = implies(na.level == level ? na.hi : a, nb.level == level ? nb.hi : b) &&
                   implies(na.level == level ? na.lo : a, nb.level == level ? nb.lo : b);
    leq_cache_[mix(a, b, 17) & (leq_cache_.size() - 1)] = {a, b, r ? 1u : 0u};
    return r;
  }

  // Recursion::min: the failure bits from position i on that a does not
  // test (all above it) are off in a minimal configuration.
  std::uint32_t min(std::uint32_t a, std::size_t i) {
    const std::size_t k = a <= kOne ? bit_levels_.size() : next_bit_[static_cast<std::size_t>(nodes_[a].level)];
    std::uint32_t r = own_min(a);
    for (std::size_t j = k; j-- > i;) r = make(bit_levels_[j], kZero, r);
    return r;
  }

  // min(a, k) for k the position of the first failure bit at a's level or
  // below.
  std::uint32_t own_min(std::uint32_t a) {
    if (a <= kOne) return a;
    if (std::uint32_t known = memo(min_, a); known != kNone) return known;
    const DNode n = nodes_[a];
    const std::size_t k = next_bit_[static_cast<std::size_t>(n.level)];
    std::uint32_t r;
    if (is_bit(n.level)) {
      const std::uint32_t m0 = min(n.lo, k + 1), m1 = min(n.hi, k + 1);
      const std::uint32_t keep = difference(m1, upward(n.lo));
      r = make(n.level, keep, m0);
    } else {
      const std::uint32_t m0 = min(n.lo, k), m1 = min(n.hi, k);
      r = make(n.level, m1, m0);
    }
    memo(min_, a) = r;
    return r;
  }

  // The minimal configurations as a zero-suppressed family of sets: a
  // node (x, hi, lo) is the sets of lo and those of hi with x added, a bit
  // the node does not test is off. Minimal configurations of a function
  // that reads failure bits only:
  //   zmin(ite(x, f1, f0)) = (x, zmin(f1) without up(f0), zmin(f0))
  // with no node for the bits a configuration leaves off, where the
  // function's form needs one per bit a branch skips. The families are
  // antichains, so the two children of a node differ unless both are
  // empty, and the node table's merging of equal children never applies.
  std::uint32_t zmake(int level, std::uint32_t hi, std::uint32_t lo) {
    if (hi == kZero) return lo;
    assert(hi != lo && "zmake: an antichain's node has two different children");
    return make(level, hi, lo);
  }

  std::uint32_t zdd_min(std::uint32_t a) {
    if (a <= kOne) return a;  // no set, or the empty set alone
    if (std::uint32_t known = memo(zmin_, a); known != kNone) return known;
    const DNode n = nodes_[a];
    const std::uint32_t m0 = zdd_min(n.lo), m1 = zdd_min(n.hi);
    const std::uint32_t r = zmake(n.level, zdd_without(m1, upward(n.lo)), m0);
    memo(zmin_, a) = r;
    return r;
  }

  // The sets of family z at which function b (of failure bits, the bits not
  // in a set off) is false.
  std::uint32_t zdd_without(std::uint32_t z, std::uint32_t b) {
    if (z == kZero || b == kOne) return kZero;
    if (b == kZero) return z;
    if (z == kOne) {  // the empty set: b with every bit off
      while (b > kOne) b = nodes_[b].lo;
      return b == kOne ? kZero : kOne;
    }
    const std::size_t slot = mix(z, b, 13) & (zdiff_cache_.size() - 1);
    if (const Entry& e = zdiff_cache_[slot]; e.a == z && e.b == b) return e.r;
    const DNode nz = nodes_[z], nb = nodes_[b];
    std::uint32_t r;
    if (nb.level < nz.level) {
      r = zdd_without(z, nb.lo);  // b's bit is off in every set of z
    } else if (nz.level < nb.level) {
      r = zmake(nz.level, zdd_without(nz.hi, b), zdd_without(nz.lo, b));
    } else {
      r = zmake(nz.level, zdd_without(nz.hi, nb.hi), zdd_without(nz.lo, nb.lo));
    }
    zdiff_cache_[mix(z, b, 13) & (zdiff_cache_.size() - 1)] = {z, b, r};  // the cache may have grown
    return r;
  }

  // The function of family z (every bit from position i on that z leaves
  // out off): the form the manager's results take.
  std::uint32_t as_bdd(std::size_t i, std::uint32_t z) {
    const std::size_t k = z <= kOne ? bit_levels_.size() : next_bit_[static_cast<std::size_t>(nodes_[z].level)];
    std::uint32_t r = z == kZero ? kZero : own_bdd(z);
    for (std::size_t j = k; j-- > i;) r = make(bit_levels_[j], kZero, r);
    return r;
  }

  std::uint32_t own_bdd(std::uint32_t z) {
    if (z <= kOne) return z;
    if (std::uint32_t known = memo(as_bdd_, z); known != kNone) return known;
    const DNode n = nodes_[z];
    const std::size_t k = next_bit_[static_cast<std::size_t>(n.level)];
    const std::uint32_t hi = as_bdd(k + 1, n.hi), lo = as_bdd(k + 1, n.lo);
    const std::uint32_t r = make(n.level, hi, lo);
    memo(as_bdd_, z) = r;
    return r;
  }

  dd::Manager& m_;
  bool only_bits_ = true;                // the function reads failure bits only
  std::vector<int> bit_levels_;          // the failure bits' levels, ascending
  std::vector<unsigned char> is_bit_;    // by level
  std::vector<std::size_t> next_bit_;    // by level
  NodeTable nodes_;
  std::vector<Entry> or_cache_, diff_cache_, zdiff_cache_, leq_cache_;
  std::vector<std::uint32_t> not_, up_, min_, zmin_, as_bdd_;
  sa_plain::RefMap<std::uint32_t> imported_{kNone};  // by manager node
};

// Runs one of the recursions when every listed variable is a single bit
// (true, *out set); false otherwise.
template <class F> bool with_recursion(BddEnc* enc, NodeSeq* vars, bdd_ptr* out, F&& run) {
  std::unordered_map<unsigned, int> bits;
  if (!single_bits(enc, vars, &bits)) return false;
  dd::Manager& m = *DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc));
  dd::Manager::NoReorder hold(m);
  Recursion rec(m, bits);
  *out = run(rec);
  return true;
}

// The functions below work on failure bits where 1 means failed; the
// public entry points bring the bits of nominal-TRUE variables there by
// negating them (SaNominalFlip), and their results back.

bdd_ptr closure_of(BddEnc* enc, NodeSeq* vars, bdd_ptr r) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  bdd_ptr up = nullptr;
  if (with_recursion(enc, vars, &up, [&](Recursion& rec) { return rec.up(r); })) return up;
  BddHandle acc = BddHandle::share(dd, r);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (!is_bool_var(enc, v)) continue;  // such a variable is never FALSE
    BddHandle z(dd, sa_var_equal_bdd(enc, v, sa_make_false(nm_of(enc))));
    BddHandle b(dd, bdd_support(dd, z.get()));
    BddHandle left = acc & !z;
    BddHandle right(dd, bdd_and_abstract(dd, acc.get(), z.get(), b.get()));
    acc = left | right;
  }
  return acc.release();
}

bdd_ptr relational_minimum(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  NodeMgr* nm = nm_of(enc);
  BddHandle pn(dd, BddEnc_state_var_to_next_state_var(enc, p));
  BddHandle big(dd, bdd_and(dd, pn.get(), p));
  BddHandle eq = BddHandle::one(dd);
  BddHandle le = BddHandle::one(dd);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    Node* vn = NodeMgr_find_node(nm, NEXT, v, nullptr);
    BddHandle e(dd, BddEnc_expr_to_bdd(enc, sa_make_equal(nm, vn, v), nullptr));
    // v' != FALSE -> v' = v
    BddHandle l = is_bool_var(enc, v) ? BddHandle(dd, sa_var_equal_bdd(enc, vn, sa_make_false(nm))) | e : e;
    eq = eq & e;
    le = le & l;
  }
  le = le & !eq;
  BddHandle cube_n(dd, BddEnc_state_var_to_next_state_var(enc, cube));
  BddHandle x(dd, bdd_and_abstract(dd, big.get(), le.get(), cube_n.get()));
  return bdd_and(dd, p, (!x).get());
}

// Small functions over few variables are bigger than this in no test model
// and cost little to minimise twice.
constexpr int kCheckedNodes = 400;
constexpr int kCheckedVars = 24;

// What the minimal configurations the recursions compute must satisfy: they
// are configurations of p, and for a small p they are those the relational
// formulation (independent of the recursions) finds.
[[maybe_unused]] bool is_minimisation_of(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr out) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  if (bdd_entailed(dd, out, p) == 0) return false;
  if (bdd_size(dd, p) > kCheckedNodes || NodeSeq_get_length(vars) > kCheckedVars) return true;
  const BddHandle relational(dd, relational_minimum(enc, p, vars, cube));
  return relational.get() == out;
}

void minimum_of(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr* out) {
  if (with_recursion(enc, vars, out, [&](Recursion& rec) { return rec.min(p, 0); })) {
    assert(is_minimisation_of(enc, p, vars, cube, *out) &&
           "minimal_failure_configs: the configurations kept are "
           "the minimal ones of the input");
    return;
  }
  *out = relational_minimum(enc, p, vars, cube);
}

void minimum_and_closure_of(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr* out, bdd_ptr* closure) {
  *closure = nullptr;
  std::unordered_map<unsigned, int> bits;
  if (!single_bits(enc, vars, &bits)) {
    *out = relational_minimum(enc, p, vars, cube);
    return;
  }
  dd::Manager& m = *DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc));
  {
    dd::Manager::NoReorder hold(m);
    MonotoneDiagram(m, bits).run(p, out, closure);
  }
  assert(is_minimisation_of(enc, p, vars, cube, *out) && bdd_entailed(BddEnc_get_dd_manager(enc), p, *closure) != 0 &&
         "minimal_failure_configs_and_closure: the minimal configurations of the input, and a closure above it");
}

bdd_ptr primes_of(BddEnc* enc, NodeSeq* vars, bdd_ptr f) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  bdd_ptr primes = nullptr;
  if (with_recursion(enc, vars, &primes, [&](Recursion& rec) { return rec.primes(f); })) return primes;
  // Multi-bit variables: the literal of a variable is "not FALSE", which
  // for non-boolean variables is every value; the recursion then keeps f.
  return bdd_dup(dd, f);
}

}  // namespace

bdd_ptr monotone_closure(BddEnc* enc, NodeSeq* vars, bdd_ptr r) {
  const SaNominalFlip flip(enc, vars);
  if (flip.empty()) return closure_of(enc, vars, r);
  const BddHandle up(BddEnc_get_dd_manager(enc), closure_of(enc, vars, flip(r).get()));
  return flip(up.get()).release();
}

bdd_ptr minimal_failure_configs_relational(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube) {
  const SaNominalFlip flip(enc, vars);
  if (flip.empty()) return relational_minimum(enc, p, vars, cube);
  const BddHandle min(BddEnc_get_dd_manager(enc), relational_minimum(enc, flip(p).get(), vars, cube));
  return flip(min.get()).release();
}

void minimal_failure_configs(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr* out) {
  const SaNominalFlip flip(enc, vars);
  if (flip.empty()) {
    minimum_of(enc, p, vars, cube, out);
    return;
  }
  bdd_ptr min = nullptr;
  minimum_of(enc, flip(p).get(), vars, cube, &min);
  const BddHandle held(BddEnc_get_dd_manager(enc), min);
  *out = flip(min).release();
}

void minimal_failure_configs_and_closure(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr* out,
                                         bdd_ptr* closure) {
  const SaNominalFlip flip(enc, vars);
  if (flip.empty()) {
    minimum_and_closure_of(enc, p, vars, cube, out, closure);
    return;
  }
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  bdd_ptr min = nullptr, up = nullptr;
  minimum_and_closure_of(enc, flip(p).get(), vars, cube, &min, &up);
  const BddHandle held_min(dd, min), held_up(dd, up);
  *out = flip(min).release();
  *closure = up == nullptr ? nullptr : flip(up).release();
}

bdd_ptr bdd2primes(BddEnc* enc, NodeSeq* vars, bdd_ptr f) {
  const SaNominalFlip flip(enc, vars);
  if (flip.empty()) return primes_of(enc, vars, f);
  const BddHandle primes(BddEnc_get_dd_manager(enc), primes_of(enc, vars, flip(f).get()));
  return flip(primes.get()).release();
}

add_ptr primes_add_aux(BddEnc* enc, NodeSeq* vars, add_ptr f) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  BddHandle b(dd, add_to_bdd(dd, f));
  BddHandle p(dd, bdd2primes(enc, vars, b.get()));
  return bdd_to_01_add(dd, p.get());
}

namespace {

// Whether f reads failure bits only and is monotone in each: at every node
// reached (with the parity of the edges into it) the function with the
// node's bit off lies below the one with it on, so that every function the
// diagram reaches, and f itself, only grows when a bit turns on.
bool monotone_in_bits(dd::Manager& m, Ref f, const std::unordered_map<unsigned, int>& bits) {
  std::unordered_set<Ref> seen;
  std::vector<Ref> todo{f};
  while (!todo.empty()) {
    const Ref g = todo.back();
    todo.pop_back();
    if (dd::is_leaf(g) || !seen.insert(g).second) continue;
    if (bits.count(dd::node_index(g)) == 0 || !m.bdd_leq(cof0(g), cof1(g))) return false;
    todo.push_back(cof0(g));
    todo.push_back(cof1(g));
  }
  return true;
}

// Whether f holds at the point whose bits are on where `on` says so (by DD
// index) and off elsewhere: one path down the diagram.
bool holds_at(Ref f, const std::vector<char>& on) {
  bool parity = dd::is_complement(f);
  Ref g = dd::regular(f);
  while (!dd::is_leaf(g)) {
    const Ref child = on[dd::node_index(g)] != 0 ? dd::Manager::then_of(g) : dd::Manager::else_of(g);
    parity ^= dd::is_complement(child);
    g = dd::regular(child);
  }
  return !parity;
}

// The prime of a monotone function that widening a cube of it literal by
// literal, from the top, gives (a literal goes when the cube without it
// still implies f): a negative literal always goes (the cube's points with
// that bit on lie above points of the cube), and the cube without a
// positive one implies f exactly when f holds at its least point, the bits
// of its positive literals left on and every other bit off.
BddHandle monotone_prime(DDMgr* dd, bdd_ptr cube, bdd_ptr f, std::vector<char>* on) {
  std::vector<std::pair<unsigned, bool>> literals;
  const bool is_cube = sa_cube_literals(dd, cube, &literals);
  assert(is_cube && "monotone_prime: the largest cube is a cube");
  (void)is_cube;
  for (const auto& [index, positive] : literals) {
    if (positive) (*on)[index] = 1;
  }
  std::vector<std::pair<unsigned, bool>> kept;
  for (const auto& [index, positive] : literals) {
    if (!positive) continue;
    (*on)[index] = 0;
    if (!holds_at(f, *on)) {
      (*on)[index] = 1;
      kept.emplace_back(index, true);
    }
  }
  for (const auto& l : kept) (*on)[l.first] = 0;
  return BddHandle(dd, DDMgr_get_dd_manager(dd)->bdd_cube_from_literals(kept));
}

// The largest cube not yet covered, again and again, made prime: each
// round walks the diagram of what is left, about the size of f. For a
// monotone function of failure bits each cube is widened by evaluations of
// f on points (see monotone_prime), the prime a widening by containment
// tests would give.
SaCubeSet prime_cover(DDMgr* dd, bdd_ptr f, bool monotone) {
  SaCubeSet cover;
  BddHandle rest = BddHandle::share(dd, f);
  std::vector<char> on(monotone ? DDMgr_get_dd_manager(dd)->size() : 0, 0);
  while (!rest.is_false()) {
    int length = 0;
    BddHandle cube(dd, bdd_largest_cube(dd, rest.get(), &length));
    BddHandle prime =
        monotone ? monotone_prime(dd, cube.get(), f, &on) : BddHandle(dd, bdd_make_prime(dd, cube.get(), f));
    rest = rest & !prime;
    cover.push_back(std::move(prime));
  }
  return cover;
}

// The bits on of each path to true of a diagram of minimal configurations
// (every bit off a path's sets tested off), in the order of a walk that
// goes to a node's bit on first.
std::vector<std::vector<std::pair<unsigned, bool>>> bits_on_of_paths(PellumEnv* env, dd::Manager& m, Ref minimal) {
  // The paths and the bits on along them in all, counted before they are
  // listed.
  std::unordered_map<Ref, std::pair<double, double>> counted;
  auto count = [&](auto& self, Ref g) -> std::pair<double, double> {
    if (dd::is_leaf(g)) return {g == m.one() ? 1.0 : 0.0, 0.0};
    if (const auto it = counted.find(g); it != counted.end()) return it->second;
    const auto [on_paths, on_bits] = self(self, cof1(g));
    const auto [off_paths, off_bits] = self(self, cof0(g));
    const std::pair<double, double> c{on_paths + off_paths, on_bits + on_paths + off_bits};
    counted.emplace(g, c);
    return c;
  };
  const auto [paths, bits] = count(count, minimal);
  if (bits > kSaMostPrimeLiterals) throw SaTooManyPrimes{paths};
  std::vector<std::vector<std::pair<unsigned, bool>>> sets;
  std::vector<std::pair<unsigned, bool>> on;
  auto walk = [&](auto& self, Ref g) -> void {
    if (dd::is_leaf(g)) {
      if (g == m.one()) {
        if (sets.size() % 1024 == 0) Cmd_check_interrupt(env);
        sets.push_back(on);
      }
      return;
    }
    on.push_back({dd::node_index(g), true});
    self(self, cof1(g));
    on.pop_back();
    self(self, cof0(g));
  };
  walk(walk, minimal);
  return sets;
}

// Rounds of the cover above times the nodes of f up to which the cover is
// made by those rounds (its order is the one listings have shown).
constexpr double kCoverRoundsBudget = 2e6;

// The prime cover of a monotone function of failure bits: its primes are
// exactly its minimal configurations (each the only prime that holds the
// configuration of its bits on, the others off), read as the cubes of their
// bits on off the diagram of the minimal configurations, each path once.
// A cover small enough for the rounds' budget is made by the rounds, in
// their order; a larger one is listed with the fewest bits first, as the
// rounds take the largest cube first (paths of one length in the order of
// a walk that goes to a node's bit on first): the rounds, one per prime,
// each over a diagram of what is left that grows with them, took minutes
// on trees of a few hundred events.
// False (the cover left to the rounds) for a cover within their budget.
bool monotone_prime_cubes(BddEnc* enc, dd::Manager& m, Ref f, const std::unordered_map<unsigned, int>& bits,
                          SaCubeSet* cover) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  PellumEnv* env = env_of(enc);
  Recursion rec(m, bits);
  const BddHandle minimal(dd, rec.min(f, 0));
  const std::vector<std::vector<std::pair<unsigned, bool>>> sets = bits_on_of_paths(env, m, minimal.get());
  if (static_cast<double>(sets.size()) * m.dag_size(f) <= kCoverRoundsBudget) return false;
  *cover = sa_cubes_fewest_first(dd, sets, [env] { Cmd_check_interrupt(env); });
  return true;
}

}  // namespace

SaCubeSet sa_cubes_fewest_first(DDMgr* dd, const std::vector<std::vector<std::pair<unsigned, bool>>>& sets,
                                const std::function<void()>& poll) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  // The sets by size, each size in their order (a counting sort).
  std::size_t longest = 0;
  for (const auto& set : sets) longest = std::max(longest, set.size());
  std::vector<std::size_t> start(longest + 2, 0);
  for (const auto& set : sets) ++start[set.size() + 1];
  for (std::size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
  std::vector<std::size_t> order(sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) order[start[sets[i].size()]++] = i;
  SaCubeSet cover;
  cover.reserve(sets.size());
  for (std::size_t i : order) {
    if (poll && cover.size() % 1024 == 1023) poll();
    cover.emplace_back(dd, m.bdd_cube_from_literals(sets[i]));
  }
  return cover;
}

namespace {

// The cubes of a cover made over negated bits, brought back.
SaCubeSet flipped_back(const SaNominalFlip& flip, SaCubeSet cover) {
  for (BddHandle& cube : cover) cube = flip(cube.get());
  return cover;
}

SaCubeSet prime_cubes_of(BddEnc* enc, bdd_ptr f, NodeSeq* vars) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  std::unordered_map<unsigned, int> bits;
  if (vars != nullptr && single_bits(enc, vars, &bits)) {
    dd::Manager& m = *DDMgr_get_dd_manager(dd);
    dd::Manager::NoReorder hold(m);
    SaCubeSet cover;
    const bool monotone = monotone_in_bits(m, f, bits);
    if (monotone && monotone_prime_cubes(enc, m, f, bits, &cover)) return cover;
    if (monotone) return prime_cover(dd, f, true);
  }
  return prime_cover(dd, f, false);
}

}  // namespace

SaCubeSet bdd2prime_cubes(BddEnc* enc, bdd_ptr f, NodeSeq* vars) {
  const SaNominalFlip flip(enc, vars);
  if (vars == nullptr || flip.empty()) return prime_cubes_of(enc, f, vars);
  return flipped_back(flip, prime_cubes_of(enc, flip(f).get(), vars));
}

void sa_print_too_many_primes(PellumEnv* env, const SaTooManyPrimes& too_many) {
  StreamMgr_print_error(streams_of(env),
                        "Error: the top level event has %.0f prime implicants, more than %.0f literals in all, past "
                        "what can be listed\n",
                        too_many.primes, kSaMostPrimeLiterals);
}

namespace {

// The closure reads every bit of a set, one node each at least: past the
// rounds' budget with that many nodes, its cover is listed fewest bits
// first.
bool past_the_rounds(const std::vector<std::vector<std::pair<unsigned, bool>>>& sets) {
  std::unordered_set<unsigned> read;
  for (const auto& set : sets)
    for (const auto& bit : set) read.insert(bit.first);
  return static_cast<double>(sets.size()) * static_cast<double>(read.size()) > kCoverRoundsBudget;
}

}  // namespace

namespace {

bool listed_by_bits(BddEnc* enc, bdd_ptr minimal, NodeSeq* vars) {
  dd::Manager& m = *DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc));
  std::unordered_map<unsigned, int> bits;
  if (!single_bits(enc, vars, &bits)) return false;
  dd::Manager::NoReorder hold(m);
  return past_the_rounds(bits_on_of_paths(env_of(enc), m, minimal));
}

SaCubeSet prime_cubes_of_minimum(BddEnc* enc, bdd_ptr minimal, NodeSeq* vars) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  PellumEnv* env = env_of(enc);
  std::unordered_map<unsigned, int> bits;
  if (single_bits(enc, vars, &bits)) {
    dd::Manager::NoReorder hold(m);
    const std::vector<std::vector<std::pair<unsigned, bool>>> sets = bits_on_of_paths(env, m, minimal);
    // Listed as bdd2prime_cubes would, without the closure's diagram.
    if (past_the_rounds(sets)) return sa_cubes_fewest_first(dd, sets, [env] { Cmd_check_interrupt(env); });
  }
  const BddHandle closure(dd, closure_of(enc, vars, minimal));
  return prime_cubes_of(enc, closure.get(), vars);
}

}  // namespace

bool sa_primes_listed_by_bits(BddEnc* enc, bdd_ptr minimal, NodeSeq* vars) {
  const SaNominalFlip flip(enc, vars);
  return listed_by_bits(enc, flip.empty() ? minimal : flip(minimal).get(), vars);
}

SaCubeSet sa_prime_cubes_of_minimal(BddEnc* enc, bdd_ptr minimal, NodeSeq* vars) {
  const SaNominalFlip flip(enc, vars);
  if (flip.empty()) return prime_cubes_of_minimum(enc, minimal, vars);
  return flipped_back(flip, prime_cubes_of_minimum(enc, flip(minimal).get(), vars));
}

namespace {

Node* simp_and(NodeMgr* nm, Node* a, Node* b) { return sa_make_and(nm, a, b); }
Node* simp_or(NodeMgr* nm, Node* a, Node* b) { return sa_make_or(nm, a, b); }

// The implicant of the chosen pairs (variable: value), the latest first.
Node* implicant_of_chosen(NodeMgr* nm, Node* chosen) {
  Node* result = sa_make_true(nm);
  for (Node* l = chosen; l != nullptr; l = cdr(l)) {
    result = simp_and(nm, sa_make_equal(nm, car(car(l)), cdr(car(l))), result);
  }
  if (node_get_type(result) == TRUEEXP) return result;
  return NodeMgr_find_node(nm, AND, result, sa_make_true(nm));
}

bool support_meets(BddEnc* enc, Node* v, bdd_ptr c) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  AddHandle a(dd, BddEnc_expr_to_add(enc, v, nullptr));
  BddHandle sb(dd, sa_add_support_bdd(dd, a.get()));
  BddHandle cs(dd, bdd_support(dd, c));
  return !BddHandle(dd, bdd_cube_intersection(dd, sb.get(), cs.get())).is_true();
}

Node* implicant_tree_rec(BddEnc* enc, bdd_ptr c, Node* chosen, NodeSeq* vars, NodeSeqIter it,
                         bdd_ptr g) {
  NodeMgr* nm = nm_of(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  for (; !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    Node* base = node_get_type(v) == NEXT ? car(v) : v;
    if (SymbTable_is_symbol_declared(st, base) && support_meets(enc, v, c)) break;
  }
  if (NodeSeqIter_is_end(it)) return implicant_of_chosen(nm, chosen);
  Node* v = NodeSeq_get_elem_at(vars, it);
  NodeSeqIter next = NodeSeqIter_get_next(it);
  Node* acc = sa_make_false(nm);
  NodeSeq* values = sa_var_values(enc, v);
  for (NodeSeqIter vi = NodeSeq_get_first_iter(values); !NodeSeqIter_is_end(vi); vi = NodeSeqIter_get_next(vi)) {
    Node* value = NodeSeq_get_elem_at(values, vi);
    BddHandle lit(dd, sa_var_equal_bdd(enc, v, value));
    BddHandle c2(dd, bdd_and(dd, c, lit.get()));
    if (bdd_intersected(dd, c2.get(), g) != 0) {
      Node* pair = NodeMgr_find_node(nm, COLON, v, value);
      Node* chosen2 = NodeMgr_find_node(nm, CONS, pair, chosen);
      acc = simp_or(nm, acc, implicant_tree_rec(enc, c2.get(), chosen2, vars, next, g));
    }
  }
  NodeSeq_destroy(values);
  return acc;
}

bool same_value(Node* a, Node* b) {
  if (a == b) return true;
  const int ta = node_get_type(a), tb = node_get_type(b);
  if (ta != tb) return false;
  if (ta == FALSEEXP || ta == TRUEEXP) return true;
  if (ta == ATOM) return car(a) == car(b);
  if (ta == NUMBER) return node_get_int(a) == node_get_int(b);
  return false;
}

}  // namespace

Node* cube2implicant_tree(BddEnc* enc, bdd_ptr c, Node* chosen, NodeSeq* vars, bdd_ptr g) {
  return implicant_tree_rec(enc, c, chosen, vars, NodeSeq_get_first_iter(vars), g);
}

void sa_set_insert(SaImplicantSet* set, Node* element) {
  for (Node* e : *set) {
    if (e == element) return;
  }
  set->push_back(element);
}

void insert_tree_set(NodeMgr* nm, Node* tree, SaImplicantSet* set) {
  while (true) {
    switch (node_get_type(tree)) {
      case TRUEEXP:
        set->assign(1, sa_make_true(nm));
        return;
      case FALSEEXP: return;
      case OR:
        insert_tree_set(nm, car(tree), set);
        if (set->size() == 1 && node_get_type(set->front()) == TRUEEXP) return;
        tree = cdr(tree);
        continue;
      case AND: sa_set_insert(set, tree); return;
      default: PELLUM_INVALID_CODE(kSource);
    }
  }
}

namespace {

// The implicant trees of cubes over single-bit boolean failure variables,
// read off the cubes' literals: the tree cube2implicant_tree makes under no
// constraint (each variable of the cube's support, in the list's order,
// equal to the one value whose diagram meets the cube), without testing
// every variable of the list against each cube's support.
class BitImplicants {
 public:
  // False when some listed variable is not a single bit.
  bool init(BddEnc* enc, NodeSeq* vars) {
    enc_ = enc;
    std::unordered_map<unsigned, int> bits;
    if (!single_bits(enc, vars, &bits)) return false;
    DDMgr* dd = BddEnc_get_dd_manager(enc);
    SymbTable* st = BaseEnc_get_symb_table(enc);
    std::vector<Node*> listed;
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
      listed.push_back(NodeSeq_get_elem_at(vars, it));
    for (const auto& [index, pos] : bits) {
      Node* v = listed[static_cast<std::size_t>(pos)];
      Node* base = node_get_type(v) == NEXT ? car(v) : v;
      Bit b{pos, v, nullptr, nullptr, SymbTable_is_symbol_declared(st, base)};
      // The values in the order the tree's recursion tries them; a bit's
      // literal meets the diagram of exactly one of them.
      NodeSeq* values = sa_var_values(enc, v);
      const BddHandle bit = BddHandle::share(dd, DDMgr_get_dd_manager(dd)->projection(index));
      for (NodeSeqIter vi = NodeSeq_get_first_iter(values); !NodeSeqIter_is_end(vi); vi = NodeSeqIter_get_next(vi)) {
        Node* value = NodeSeq_get_elem_at(values, vi);
        BddHandle lit(dd, sa_var_equal_bdd(enc, v, value));
        if (b.on == nullptr && bdd_intersected(dd, lit.get(), bit.get()) != 0) b.on = value;
        if (b.off == nullptr && bdd_intersected(dd, lit.get(), (!bit).get()) != 0) b.off = value;
      }
      NodeSeq_destroy(values);
      if (b.on == nullptr || b.off == nullptr) return false;
      bits_.emplace(index, b);
    }
    return true;
  }

  // The cube's tree; null when the cube reads a bit of no listed variable.
  Node* tree(bdd_ptr cube) {
    literals_.clear();
    if (!sa_cube_literals(BddEnc_get_dd_manager(enc_), cube, &literals_)) return nullptr;
    chosen_.clear();
    for (const auto& [index, positive] : literals_) {
      const auto b = bits_.find(index);
      if (b == bits_.end()) return nullptr;
      if (b->second.declared) chosen_.emplace_back(b->second.pos, &b->second, positive);
    }
    std::sort(chosen_.begin(), chosen_.end(),
              [](const Chosen& a, const Chosen& b) { return std::get<0>(a) < std::get<0>(b); });
    NodeMgr* nm = nm_of(enc_);
    Node* list = nullptr;
    for (const auto& [pos, bit, positive] : chosen_) {
      Node* pair = NodeMgr_find_node(nm, COLON, bit->var, positive ? bit->on : bit->off);
      list = NodeMgr_find_node(nm, CONS, pair, list);
    }
    return implicant_of_chosen(nm, list);
  }

 private:
  struct Bit {
    int pos;  // in the list of variables
    Node* var;
    Node* on;   // the value of the bit on
    Node* off;  // and off
    bool declared;
  };
  using Chosen = std::tuple<int, const Bit*, bool>;
  BddEnc* enc_ = nullptr;
  std::unordered_map<unsigned, Bit> bits_;
  std::vector<std::pair<unsigned, bool>> literals_;
  std::vector<Chosen> chosen_;
};

}  // namespace

SaImplicantSet cubes2primes_set(BddEnc* enc, SaCubeSet* cubes, NodeSeq* vars, bdd_ptr filter,
                                bdd_ptr constraint) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SaImplicantSet result;
  // Cubes over single failure bits under no constraint are read off their
  // literals.
  BitImplicants bit_trees;
  const bool by_bits = bdd_is_true(dd, constraint) != 0 && !cubes->empty() && bit_trees.init(enc, vars);
  std::size_t done = 0;
  for (const BddHandle& r : *cubes) {
    if (++done % 1024 == 0) Cmd_check_interrupt(env_of(enc));
    if (bdd_intersected(dd, r.get(), filter) != 0) {
      Node* tree = by_bits ? bit_trees.tree(r.get()) : nullptr;
      if (tree == nullptr) tree = cube2implicant_tree(enc, r.get(), nullptr, vars, constraint);
      insert_tree_set(nm_of(enc), tree, &result);
    }
  }
  cubes->clear();
  return result;
}

int subsumed_elem(Node* a, Node* b) {
  while (node_get_type(b) == AND) {
    if (subsumed_elem(a, car(b)) == 0) return 0;
    b = cdr(b);
  }
  switch (node_get_type(b)) {
    case TRUEEXP: return 1;
    case EQUAL:
      switch (node_get_type(a)) {
        case AND: return (subsumed_elem(car(a), b) != 0 || subsumed_elem(cdr(a), b) != 0) ? 1 : 0;
        case TRUEEXP: return 0;
        case EQUAL: return (car(a) == car(b) && same_value(cdr(a), cdr(b))) ? 1 : 0;
        default: PELLUM_INVALID_CODE(kSource);
      }
    default: PELLUM_INVALID_CODE(kSource);
  }
}

add_ptr ImplicantTree2Add(BddEnc* enc, Node* implicant) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  switch (node_get_type(implicant)) {
    case TRUEEXP: return add_true(dd);
    case AND: {
      AddHandle l(dd, ImplicantTree2Add(enc, car(implicant)));
      AddHandle r(dd, ImplicantTree2Add(enc, cdr(implicant)));
      return add_and(dd, l.get(), r.get());
    }
    case EQUAL: return BddEnc_expr_to_add(enc, implicant, nullptr);
    default: PELLUM_INVALID_CODE(kSource);
  }
}

int implicant_is_covered(BddEnc* enc, Node* p, const SaImplicantSet& s, NodeSeq* vars, bdd_ptr f) {
  for (Node* member : s) {
    if (subsumed_elem(p, member) != 0) return 1;
  }
  NodeMgr* nm = nm_of(enc);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  NodeSeqIter it = NodeSeq_get_first_iter(vars);
  Node* value = nullptr;
  for (; !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    if (retrieve_var_value(NodeSeq_get_elem_at(vars, it), p, &value) == 0) break;
  }
  if (NodeSeqIter_is_end(it)) return 0;
  Node* v = NodeSeq_get_elem_at(vars, it);
  NodeSeq* rest = NodeSeq_create();
  for (NodeSeqIter r = NodeSeqIter_get_next(it); !NodeSeqIter_is_end(r); r = NodeSeqIter_get_next(r)) {
    NodeSeq_append(rest, NodeSeq_get_elem_at(vars, r));
  }
  NodeSeq* values = sa_var_values(enc, v);
  int covered = 1;
  for (NodeSeqIter vi = NodeSeq_get_first_iter(values); !NodeSeqIter_is_end(vi) && covered != 0;
       vi = NodeSeqIter_get_next(vi)) {
    Node* p2 = sa_make_and(nm, sa_make_equal(nm, v, NodeSeq_get_elem_at(values, vi)), p);
    const bool meets = bdd_intersected(dd, BddHandle(dd, BddEnc_expr_to_bdd(enc, p2, nullptr)).get(), f) != 0;
    if (meets && implicant_is_covered(enc, p2, s, rest, f) == 0) covered = 0;
  }
  NodeSeq_destroy(values);
  NodeSeq_destroy(rest);
  return covered;
}

SaImplicantSet irredundant_primes(BddEnc* enc, const SaImplicantSet& s, NodeSeq* vars, bdd_ptr f) {
  SaImplicantSet result;
  for (std::size_t i = 0; i < s.size(); ++i) {
    SaImplicantSet others(s.begin() + static_cast<long>(i) + 1, s.end());
    for (Node* r : result) sa_set_insert(&others, r);
    if (implicant_is_covered(enc, s[i], others, vars, f) == 0) sa_set_insert(&result, s[i]);
  }
  return result;
}

namespace {

// A set of 64 bits over the variables an implicant's equalities name: b
// can subsume a only when b's bits lie within a's (subsumed_elem needs each
// equality of b in a, hence its variable).
std::uint64_t variable_bits(Node* implicant) {
  switch (node_get_type(implicant)) {
    case AND: return variable_bits(car(implicant)) | variable_bits(cdr(implicant));
    case EQUAL: {
      const auto at = reinterpret_cast<std::uintptr_t>(car(implicant));
      return std::uint64_t{1} << ((at >> 4) * 0x9E3779B97F4A7C15ull >> 58);
    }
    default: return 0;
  }
}

}  // namespace

SaImplicantSet simplify_primes_set(const SaImplicantSet& s) {
  std::vector<std::uint64_t> bits(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) bits[i] = variable_bits(s[i]);
  auto subsumed = [&](std::size_t a, std::size_t b) {
    return (bits[b] & ~bits[a]) == 0 && subsumed_elem(s[a], s[b]) != 0;
  };
  SaImplicantSet result;
  std::vector<std::size_t> kept;  // the places in s of result's members
  std::unordered_set<Node*> members;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool dropped = false;
    for (std::size_t j = i + 1; j < s.size() && !dropped; ++j) dropped = subsumed(i, j);
    for (std::size_t r = 0; r < kept.size() && !dropped; ++r) dropped = subsumed(i, kept[r]);
    if (!dropped && members.insert(s[i]).second) {
      result.push_back(s[i]);
      kept.push_back(i);
    }
  }
  return result;
}
