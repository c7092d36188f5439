// Cubes, minterms and measures of BDDs: the largest cube (a shortest path
// to true, which has the fewest literals), expansion of a cube to a prime
// implicant (greedy literal removal), minterm counting (fractions with
// their own exponents, so the count of n variables neither overflows nor
// vanishes before the final scaling), node counts, minterm picking (random and deterministic), enumeration of all
// minterms over a list of variables, the difference of positive cubes and
// the deepest variable of a diagram.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dd/dd.h"
#include "dd/internal.h"

namespace dd {

namespace {
bool null_arg(Manager& m, const char* fn, const char* arg, Ref r) {
  if (r) return false;
  std::fprintf(m.err(), "dd::Manager::%s: argument %s is null\n", fn, arg);
  return true;
}
constexpr int kInf = INT_MAX / 4;
}  // namespace

// ------------------------------------------------------------- measures

int Manager::dag_size(Ref f) {
  Ref roots[] = {f};
  return dag_size_many(roots);
}

int Manager::dag_size_many(std::span<const Ref> roots) {
  int count = 0;
  detail::visit_nodes(roots, [&](Node*) { ++count; });
  return count;
}

namespace {
// A non-negative number m * 2^e kept with its own exponent, m in [0.5, 1) or
// 0: a fraction of 2^-n of the assignments stays exact for any n, where a
// double reaches zero below 2^-1074.
struct Scaled {
  double m = 0.0;
  int e = 0;

  static Scaled of(double x) {
    Scaled s;
    s.m = std::frexp(x, &s.e);
    return s;
  }
  Scaled half() const { return m == 0.0 ? *this : Scaled{m, e - 1}; }
  friend Scaled operator+(Scaled a, Scaled b) {
    if (a.m == 0.0) return b;
    if (b.m == 0.0) return a;
    if (a.e < b.e) std::swap(a, b);
    // Below 2^-60 of the larger term the smaller one is not seen.
    if (a.e - b.e > 60) return a;
    Scaled s = of(a.m + std::ldexp(b.m, b.e - a.e));
    s.e += a.e;
    return s;
  }
  double times_power_of_two(int n) const { return std::ldexp(m, e + n); }
};
}  // namespace

double Manager::count_minterm(Ref f, int nvars) {
  if (null_arg(*this, "count_minterm", "f", f)) return -1;
  // For every regular node, the fractions of the assignments that reach a
  // counted leaf from it and from its complement.  Both are sums of
  // positive terms, so tiny counts survive next to huge ones; each carries
  // its own exponent, so the fraction of one assignment of thousands of
  // variables does not vanish.
  // The memo is an open-addressing table of nodes (a node-based map made
  // an allocation per node of the diagram).
  using Pair = std::pair<Scaled, Scaled>;
  struct Slot {
    Node* node;
    Pair p;
  };
  std::vector<Slot> memo(64, Slot{nullptr, {}});
  size_t used = 0;
  auto slot_of = [&](Node* n) -> Slot& {
    const size_t mask = memo.size() - 1;
    size_t at = (reinterpret_cast<uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull >> 20;
    for (at &= mask; memo[at].node != nullptr && memo[at].node != n; at = (at + 1) & mask) {
    }
    return memo[at];
  };
  auto remember = [&](Node* n, Pair p) {
    if (2 * (used + 1) > memo.size()) {
      std::vector<Slot> old(2 * memo.size(), Slot{nullptr, {}});
      old.swap(memo);
      for (const Slot& e : old)
        if (e.node != nullptr) slot_of(e.node) = e;
    }
    slot_of(n) = Slot{n, p};
    ++used;
  };
  auto frac = [&](auto& self, Ref g) -> Pair {
    Node* n = regular(g);
    Pair p;
    if (n->index == kLeafIndex) {
      p = (n == add_false_ && n != one_) ? Pair{Scaled{}, Scaled::of(1.0)} : Pair{Scaled::of(1.0), Scaled{}};
    } else if (Slot& known = slot_of(n); known.node == n) {
      p = known.p;
    } else {
      auto t = self(self, n->then_);
      auto e = self(self, n->else_);
      p = {(t.first + e.first).half(), (t.second + e.second).half()};
      remember(n, p);
    }
    if (is_complement(g)) std::swap(p.first, p.second);
    return p;
  };
  return frac(frac, f).first.times_power_of_two(nvars);
}

unsigned Manager::bdd_lowest_index(Ref f) {
  int deepest = 0;
  if (f) {
    Ref roots[] = {f};
    detail::visit_nodes(roots, [&](Node* n) {
      if (n->index != kLeafIndex) deepest = std::max(deepest, perm_[n->index]);
    });
  }
  int idx = invperm(deepest);
  return idx < 0 ? 0u : static_cast<unsigned>(idx);
}

// ---------------------------------------------------------------- cubes

Ref Manager::bdd_largest_cube(Ref f, int* length) {
  if (null_arg(*this, "bdd_largest_cube", "f", f)) return nullptr;
  Scope s(*this);
  if (length) *length = 0;
  if (f == logic_zero() || f == one_) return s.ret(f);
  // dist[n] = (literals to reach true from n, literals to reach false).
  std::unordered_map<Node*, std::pair<int, int>> dist;
  auto d = [&](auto& self, Ref g) -> std::pair<int, int> {
    Node* n = regular(g);
    std::pair<int, int> r;
    if (n->index == kLeafIndex) {
      r = (n == one_) ? std::pair{0, kInf} : std::pair{kInf, kInf};
    } else {
      auto it = dist.find(n);
      if (it != dist.end()) {
        r = it->second;
      } else {
        auto t = self(self, n->then_);
        auto e = self(self, n->else_);
        r = {1 + std::min(t.first, e.first), 1 + std::min(t.second, e.second)};
        dist.emplace(n, r);
      }
    }
    if (is_complement(g)) std::swap(r.first, r.second);
    return r;
  };
  // Walk the shortest path, collecting literals.
  std::vector<std::pair<unsigned, bool>> lits;
  Ref g = f;
  while (g != one_) {
    Node* n = regular(g);
    bool c = is_complement(g);
    Ref t = complement_if(n->then_, c), e = complement_if(n->else_, c);
    if (d(d, t).first <= d(d, e).first) {
      lits.push_back({n->index, true});
      g = t;
    } else {
      lits.push_back({n->index, false});
      g = e;
    }
  }
  Ref cube = one_;
  for (auto it = lits.rbegin(); it != lits.rend(); ++it)
    cube = it->second ? unique(it->first, cube, logic_zero()) : unique(it->first, logic_zero(), cube);
  if (length) *length = static_cast<int>(lits.size());
  return s.ret(cube);
}

namespace {
// The literals of a cube from the top; false when f is not a cube.
bool cube_literals(const Manager& m, Ref f, std::vector<std::pair<unsigned, bool>>& lits) {
  Ref zero = m.logic_zero();
  while (f != m.one()) {
    if (f == zero) return false;
    Node* n = regular(f);
    bool c = is_complement(f);
    Ref t = complement_if(n->then_, c), e = complement_if(n->else_, c);
    if (e == zero) {
      lits.push_back({n->index, true});
      f = t;
    } else if (t == zero) {
      lits.push_back({n->index, false});
      f = e;
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

Ref Manager::bdd_make_prime(Ref cube, Ref f) {
  if (null_arg(*this, "bdd_make_prime", "cube", cube) || null_arg(*this, "bdd_make_prime", "f", f))
    return nullptr;
  std::vector<std::pair<unsigned, bool>> lits;
  if (!cube_literals(*this, cube, lits)) {
    std::fprintf(err(), "dd::Manager::bdd_make_prime: the first argument is not a cube\n");
    return nullptr;
  }
  if (!bdd_leq(cube, f)) {
    std::fprintf(err(), "dd::Manager::bdd_make_prime: the cube does not imply the function\n");
    return nullptr;
  }
  Scope s(*this);
  Ref current = cube;
  for (auto [index, positive] : lits) {
    (void)positive;
    Ref v = vars_[index];
    Ref wider = exist_rec(current, v);
    if (bdd_leq(wider, f)) current = wider;
  }
  return s.ret(current);
}

Ref Manager::bdd_cube_diff(Ref a, Ref b) {
  if (null_arg(*this, "bdd_cube_diff", "a", a) || null_arg(*this, "bdd_cube_diff", "b", b)) return nullptr;
  if (!is_positive_cube(a)) {
    std::fprintf(err(), "Error: (arg_1) Can only abstract positive cubes\n");
    return nullptr;
  }
  if (!is_positive_cube(b)) {
    std::fprintf(err(), "Error: (arg_2) Can only abstract positive cubes\n");
    return nullptr;
  }
  Scope s(*this);
  Ref zero = logic_zero();
  auto rec = [&](auto& self, Ref f, Ref g) -> Ref {
    if (f == zero || g == zero) {
      report_fatal("cudd_bddCubeDiff: f == FALSE || g == FALSE");
      return nullptr;
    }
    if (f == one_) return one_;
    int lf = level(f), lg = level(g);
    if (lf < lg) {
      Ref d = self(self, f->then_, g);
      if (!d) return nullptr;
      return d == zero ? zero : unique(f->index, d, zero);
    }
    if (lf == lg) return self(self, f->then_, g->then_);
    return self(self, f, g->then_);
  };
  return s.ret(rec(rec, a, b));
}

// -------------------------------------------------------------- picking

Ref Manager::bdd_pick_one_minterm(Ref f, std::span<const Ref> vars) {
  if (null_arg(*this, "bdd_pick_one_minterm", "f", f)) return nullptr;
  for (Ref v : vars)
    if (!v || is_leaf(v)) {
      std::fprintf(err(), "dd::Manager::bdd_pick_one_minterm: an entry of vars is not a variable\n");
      return nullptr;
    }
  Scope s(*this);
  Ref zero = logic_zero();
  if (f == zero) return s.ret(zero);
  std::vector<char> entry(size(), 2);
  Ref g = f;
  while (g != one_) {
    Node* n = regular(g);
    bool c = is_complement(g);
    Ref t = complement_if(n->then_, c), e = complement_if(n->else_, c);
    bool take_then = (e == zero) ? true : (t == zero) ? false : (random_next() >> 63) != 0;
    entry[n->index] = take_then ? 1 : 0;
    g = take_then ? t : e;
  }
  for (Ref v : vars)
    if (entry[node_index(v)] == 2) entry[node_index(v)] = static_cast<char>((random_next() >> 62) & 1u);
  Ref r = one_;
  for (size_t i = vars.size(); i-- > 0;) {
    Ref v = vars[i];
    r = and_rec(r, entry[node_index(v)] ? v : complement(v));
  }
  return s.ret(r);
}

Ref Manager::bdd_pick_one_minterm_det(Ref f, std::span<const Ref> vars) {
  if (null_arg(*this, "bdd_pick_one_minterm_det", "f", f)) return nullptr;
  for (Ref v : vars)
    if (!v || is_leaf(v)) {
      std::fprintf(err(), "dd::Manager::bdd_pick_one_minterm_det: an entry of vars is not a variable\n");
      return nullptr;
    }
  Scope s(*this);
  Ref zero = logic_zero();
  if (f == zero) return s.ret(zero);
  std::vector<char> entry(size(), 2);
  Ref g = f;
  while (g != one_) {
    Node* n = regular(g);
    bool c = is_complement(g);
    Ref t = complement_if(n->then_, c), e = complement_if(n->else_, c);
    if (t == one_) {
      entry[n->index] = 1;
      break;
    }
    if (e == one_) {
      entry[n->index] = 0;
      break;
    }
    if (t == zero) {
      entry[n->index] = 0;
      g = e;
    } else {
      entry[n->index] = 1;
      g = t;
    }
  }
  Ref r = one_;
  for (Ref v : vars) r = ite_rec(r, entry[node_index(v)] == 1 ? v : complement(v), zero);
  if (!leq_rec(r, f)) return nullptr;
  return s.ret(r);
}

bool Manager::bdd_pick_all_terms(Ref f, std::span<const Ref> vars, std::vector<Ref>& out) {
  if (null_arg(*this, "bdd_pick_all_terms", "f", f)) return false;
  for (Ref v : vars)
    if (!v || is_leaf(v)) {
      std::fprintf(err(), "dd::Manager::bdd_pick_all_terms: an entry of vars is not a variable\n");
      return false;
    }
  NoReorder hold(*this);
  size_t first = out.size();
  size_t n = vars.size();
  bool ok = true;
  // Collect the cubes first: the enumeration must not see new nodes.
  std::vector<std::vector<int>> cubes;
  foreach_cube(f, [&](const std::vector<int>& cube, Value) { cubes.push_back(cube); });
  for (const std::vector<int>& cube : cubes) {
    std::vector<int> free_pos;
    for (size_t j = 0; j < n; ++j)
      if (cube[node_index(vars[j])] == 2) free_pos.push_back(static_cast<int>(j));
    size_t rows = size_t(1) << free_pos.size();
    for (size_t r = 0; r < rows; ++r) {
      // The t-th free variable alternates in blocks of 2^(t-1) rows, 1s first.
      std::vector<int> row(n);
      for (size_t j = 0; j < n; ++j) row[j] = cube[node_index(vars[j])];
      for (size_t t = 0; t < free_pos.size(); ++t) row[free_pos[t]] = ((r >> t) & 1u) ? 0 : 1;
      Ref minterm = one_;
      ref(minterm);
      for (size_t j = n; j-- > 0;) {
        Ref lit = row[j] ? vars[j] : complement(vars[j]);
        Ref next = bdd_and(minterm, lit);
        deref(minterm);
        minterm = next;
        if (!minterm) break;
      }
      if (!minterm) {
        ok = false;
        break;
      }
      out.push_back(minterm);
    }
    if (!ok) break;
  }
  if (!ok) {
    for (size_t i = first; i < out.size(); ++i) deref(out[i]);
    out.resize(first);
  }
  return ok;
}

}  // namespace dd
