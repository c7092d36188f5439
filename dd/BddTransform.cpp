// BDD transformations: variable renaming (permute, swap), functional
// composition, the generalized cofactor (Coudert and Madre's constrain),
// the restrict simplification under a care set, support, essential
// literals and the containment test.  Renamings memoise in a table local to
// the call, because their permutation is not part of a computed-table key.
#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <vector>

#include "dd/dd.h"
#include "dd/internal.h"

namespace dd {

using detail::cofactors;

namespace {

bool null_arg(Manager& m, const char* fn, const char* arg, Ref r) {
  if (r) return false;
  std::fprintf(m.err(), "dd::Manager::%s: argument %s is null\n", fn, arg);
  return true;
}

// A walk of a diagram's nodes below f, children first, each node once:
// `kept(f)` tells the functions returned as they are (the leaves at least),
// `make(n, t, e)` the function of node n from its children's walked
// functions; a complemented edge gives the complement of its node's.
template <class Kept, class Make>
class NodeWalk {
 public:
  NodeWalk(Kept kept, Make make) : kept_(kept), make_(make) {}
  Ref run(Ref f) {
    if (kept_(f)) return f;
    Node* n = regular(f);
    auto it = memo_.find(n);
    Ref r;
    if (it != memo_.end()) {
      r = it->second;
    } else {
      Ref t = run(n->then_);
      Ref e = run(n->else_);
      r = make_(n, t, e);
      memo_.emplace(n, r);
    }
    return complement_if(r, is_complement(f));
  }

 private:
  Kept kept_;
  Make make_;
  std::unordered_map<Node*, Ref> memo_;
};

// Renaming by a full index map: every node becomes ite(var(map[index]), ...).
Ref renamed(Manager& m, Ref f, const std::vector<Ref>& target, bool add) {
  return NodeWalk([](Ref g) { return regular(g)->index == kLeafIndex; },
                  [&](Node* n, Ref t, Ref e) {
                    Ref v = target[n->index];
                    return add ? m.add_ite_rec(v, t, e) : m.ite_rec(v, t, e);
                  })
      .run(f);
}

}  // namespace

namespace {

// The projection functions of a renaming, by index: a table of the
// manager's size, kept from one renaming to the next on this thread with
// every entry null between renamings; a renaming sets the entries of f's
// variables and clears them when it ends (setting and clearing a table of
// every variable per renaming was most of renaming small functions, such as
// the next-state copy of one variable, in a manager of thousands).
class RenamingTargets {
 public:
  explicit RenamingTargets(unsigned n) : table_(scratch()) {
    assert(!in_use() && "RenamingTargets: a renaming inside a renaming");
    in_use() = true;
    if (table_.size() < n) table_.resize(n, nullptr);
  }
  ~RenamingTargets() {
    for (unsigned i : set_) table_[i] = nullptr;
    in_use() = false;
  }
  RenamingTargets(const RenamingTargets&) = delete;
  RenamingTargets& operator=(const RenamingTargets&) = delete;

  bool has(unsigned i) const { return table_[i] != nullptr; }
  void set(unsigned i, Ref r) {
    if (table_[i] == nullptr) set_.push_back(i);
    table_[i] = r;
  }
  const std::vector<Ref>& table() const { return table_; }

 private:
  static std::vector<Ref>& scratch() {
    thread_local std::vector<Ref> table;
    return table;
  }
  static bool& in_use() {
    thread_local bool used = false;
    return used;
  }
  std::vector<Ref>& table_;
  std::vector<unsigned> set_;
};

}  // namespace

// The projections of the targets of f's variables only: a walk of f instead
// of a projection per variable of the manager, per renaming. Every target
// read is a variable of the manager.
static void support_targets(Manager& m, std::span<const int> permutation, Ref f, RenamingTargets& target) {
  Ref roots[] = {f};
  detail::visit_nodes(roots, [&](Node* node) {
    if (node->index == kLeafIndex || target.has(node->index)) return;
    const unsigned to =
        node->index < permutation.size() ? static_cast<unsigned>(permutation[node->index]) : node->index;
    assert(to < m.size() && "support_targets: a target that is no variable of the manager");
    target.set(node->index, m.projection(to));
  });
}

// The projection functions of a renaming of f; perm entries beyond the span
// map an index to itself.  Returns false for an invalid entry.  The
// projection of an existing variable is held by the manager, so a BDD
// renaming borrows it; an ADD renaming makes the 0-1 projections of f's
// support only (a reference, or a node, per variable of the manager per
// renaming was most of renaming small functions in a large manager).
static bool renaming_targets(Manager& m, std::span<const int> permutation, bool add, Ref f, RenamingTargets& target,
                             std::vector<Ref>& held) {
  unsigned n = m.size();
  // Whether an index of the manager is renamed to a variable yet to be
  // made (made here, as every such projection is), and whether an entry is
  // out of range: the largest entry, read as unsigned (a negative one is
  // then out of range), of the entries for the manager's indices and of
  // those past them. A reduction by maximum without early exit, which the
  // compiler makes a vector loop: a renaming of a small function by the
  // encoding's map of thousands of entries was mostly this pass.
  const size_t within = std::min<size_t>(permutation.size(), n);
  const auto largest = [&](size_t from, size_t to) {
    unsigned most = 0;
    for (size_t i = from; i < to; ++i) most = std::max(most, static_cast<unsigned>(permutation[i]));
    return most;
  };
  const unsigned largest_within = largest(0, within);
  const unsigned largest_past = largest(within, permutation.size());
  if (std::max(largest_within, largest_past) >= kMaxVars) return false;
  const bool beyond = within > 0 && largest_within >= n;
  auto to_of = [&](unsigned i) { return i < permutation.size() ? static_cast<unsigned>(permutation[i]) : i; };
  if (!add && !beyond) {
    support_targets(m, permutation, f, target);
    return true;
  }
  if (add) {
    for (unsigned i : m.support_indices(f)) {
      Ref v = m.add_ithvar(to_of(i));
      held.push_back(v);
      target.set(i, v);
    }
    return true;
  }
  for (unsigned i = 0; i < n; ++i) {
    unsigned to = to_of(i);
    if (to < m.size()) {
      target.set(i, m.projection(to));
      continue;
    }
    Ref v = m.ithvar(to);
    held.push_back(v);
    target.set(i, v);
  }
  return true;
}

Ref Manager::bdd_permute(Ref f, std::span<const int> permutation) {
  if (null_arg(*this, "bdd_permute", "f", f)) return nullptr;
  std::vector<Ref> held;
  RenamingTargets target(size());
  if (!renaming_targets(*this, permutation, false, f, target, held)) {
    std::fprintf(err(), "dd::Manager::bdd_permute: invalid permutation entry\n");
    return nullptr;
  }
  Ref res = restartable([&] { return renamed(*this, f, target.table(), false); });
  for (Ref h : held) deref(h);
  return res;
}

Ref Manager::bdd_rename_within(Ref f, std::span<const int> permutation) {
  if (null_arg(*this, "bdd_rename_within", "f", f)) return nullptr;
  RenamingTargets target(size());
  support_targets(*this, permutation, f, target);
  return restartable([&] { return renamed(*this, f, target.table(), false); });
}

Ref Manager::add_permute(Ref f, std::span<const int> permutation) {
  if (null_arg(*this, "add_permute", "f", f)) return nullptr;
  std::vector<Ref> held;
  RenamingTargets target(size());
  if (!renaming_targets(*this, permutation, true, f, target, held)) {
    std::fprintf(err(), "dd::Manager::add_permute: invalid permutation entry\n");
    return nullptr;
  }
  Ref res = restartable([&] { return renamed(*this, f, target.table(), true); });
  for (Ref h : held) deref(h);
  return res;
}

Ref Manager::bdd_swap_variables(Ref f, std::span<const Ref> x, std::span<const Ref> y) {
  if (null_arg(*this, "bdd_swap_variables", "f", f)) return nullptr;
  if (x.size() != y.size()) {
    std::fprintf(err(), "dd::Manager::bdd_swap_variables: x and y differ in length\n");
    return nullptr;
  }
  std::vector<int> permutation(size());
  for (unsigned i = 0; i < size(); ++i) permutation[i] = static_cast<int>(i);
  for (size_t k = 0; k < x.size(); ++k) {
    if (!x[k] || !y[k] || is_leaf(x[k]) || is_leaf(y[k])) {
      std::fprintf(err(), "dd::Manager::bdd_swap_variables: x[%zu] or y[%zu] is not a variable\n", k, k);
      return nullptr;
    }
    unsigned a = node_index(x[k]), b = node_index(y[k]);
    permutation[a] = static_cast<int>(b);
    permutation[b] = static_cast<int>(a);
  }
  return bdd_permute(f, permutation);
}

// ----------------------------------------------------------- compose

namespace {
Ref compose_rec(Manager& m, Ref f, Ref g, Ref var, int vlevel) {
  if (m.level(f) > vlevel) return f;
  bool c = is_complement(f);
  f = regular(f);
  if (Ref r = m.cache_lookup(detail::kCompose, f, g, var)) return complement_if(r, c);
  Node* n = f;
  Ref r;
  if (m.level(f) == vlevel) {
    r = m.ite_rec(g, n->then_, n->else_);
  } else {
    Ref t = compose_rec(m, n->then_, g, var, vlevel);
    Ref e = compose_rec(m, n->else_, g, var, vlevel);
    r = m.ite_rec(m.projection(n->index), t, e);
  }
  m.cache_insert(detail::kCompose, f, g, var, r);
  return complement_if(r, c);
}
}  // namespace

Ref Manager::bdd_compose(Ref f, Ref g, unsigned index) {
  if (null_arg(*this, "bdd_compose", "f", f) || null_arg(*this, "bdd_compose", "g", g)) return nullptr;
  if (index >= size()) {
    std::fprintf(err(), "dd::Manager::bdd_compose: index %u is not a variable\n", index);
    return nullptr;
  }
  return restartable([&] { return compose_rec(*this, f, g, vars_[index], perm_[index]); });
}

// ------------------------------------------------ negated variables

Ref Manager::bdd_negate_variables(Ref f, std::span<const unsigned> indices) {
  if (null_arg(*this, "bdd_negate_variables", "f", f)) return nullptr;
  std::vector<char> listed(size(), 0);
  for (unsigned i : indices) {
    if (i >= size()) {
      std::fprintf(err(), "dd::Manager::bdd_negate_variables: index %u is not a variable\n", i);
      return nullptr;
    }
    listed[i] = 1;
  }
  return restartable([&] {
    // Levels read on each attempt: a dropped attempt reorders.
    int deepest = -1;
    for (unsigned i : indices) deepest = std::max(deepest, perm_[i]);
    // A memo local to the call (the set of variables is not part of a
    // computed-table key); below the deepest listed level f stays.
    return NodeWalk([&](Ref g) { return level(g) > deepest; },
                    [&](Node* n, Ref t, Ref e) {
                      return listed[n->index] ? unique(n->index, e, t) : unique(n->index, t, e);
                    })
        .run(f);
  });
}

// -------------------------------------------------- constrain, restrict

namespace {
Ref constrain_rec(Manager& m, Ref f, Ref c) {
  Ref one = m.one(), zero = m.logic_zero();
  if (c == one || is_leaf(f)) return f;
  if (f == c) return one;
  if (f == complement(c)) return zero;
  bool neg = is_complement(f);
  f = regular(f);
  if (Ref r = m.cache_lookup(detail::kConstrain, f, c, nullptr)) return complement_if(r, neg);
  int top = std::min(m.level(f), m.level(c));
  Ref ft, fe, ct, ce;
  cofactors(m, f, top, ft, fe);
  cofactors(m, c, top, ct, ce);
  Ref r;
  if (ce == zero) {
    r = constrain_rec(m, ft, ct);
  } else if (ct == zero) {
    r = constrain_rec(m, fe, ce);
  } else {
    Ref t = constrain_rec(m, ft, ct);
    Ref e = constrain_rec(m, fe, ce);
    r = m.unique(static_cast<unsigned>(m.invperm(top)), t, e);
  }
  m.cache_insert(detail::kConstrain, f, c, nullptr, r);
  return complement_if(r, neg);
}

Ref restrict_rec(Manager& m, Ref f, Ref c) {
  Ref one = m.one(), zero = m.logic_zero();
  if (c == one || is_leaf(f)) return f;
  if (f == c) return one;
  if (f == complement(c)) return zero;
  bool neg = is_complement(f);
  f = regular(f);
  if (Ref r = m.cache_lookup(detail::kRestrict, f, c, nullptr)) return complement_if(r, neg);
  int lf = m.level(f), lc = m.level(c);
  Ref r;
  if (lc < lf) {
    // f does not depend on c's top variable: drop it from the care set.
    Ref ct, ce;
    cofactors(m, c, lc, ct, ce);
    Ref c2 = m.or_rec(ct, ce);
    r = restrict_rec(m, f, c2);
  } else {
    Ref ft, fe, ct, ce;
    cofactors(m, f, lf, ft, fe);
    cofactors(m, c, lf, ct, ce);
    if (ce == zero) {
      r = restrict_rec(m, ft, ct);
    } else if (ct == zero) {
      r = restrict_rec(m, fe, ce);
    } else {
      Ref t = restrict_rec(m, ft, ct);
      Ref e = restrict_rec(m, fe, ce);
      r = m.unique(regular(f)->index, t, e);
    }
  }
  m.cache_insert(detail::kRestrict, f, c, nullptr, r);
  return complement_if(r, neg);
}
}  // namespace

Ref Manager::bdd_cofactor(Ref f, Ref g) {
  if (null_arg(*this, "bdd_cofactor", "f", f) || null_arg(*this, "bdd_cofactor", "g", g)) return nullptr;
  if (g == logic_zero()) {
    std::fprintf(err(), "dd::Manager::bdd_cofactor: the cofactor of an empty set\n");
    return nullptr;
  }
  return restartable([&] { return constrain_rec(*this, f, g); });
}

Ref Manager::bdd_restrict(Ref f, Ref care) {
  if (null_arg(*this, "bdd_restrict", "f", f) || null_arg(*this, "bdd_restrict", "care", care)) return nullptr;
  Scope s(*this);
  if (care == logic_zero()) return s.ret(f);
  Ref r = restrict_rec(*this, f, care);
  // Never answer with a larger diagram than the one given.
  if (dag_size(r) > dag_size(f)) r = f;
  return s.ret(r);
}

// ------------------------------------------------------- support and co

std::vector<unsigned> Manager::support_indices(Ref f) {
  std::vector<unsigned> out;
  if (!f) return out;
  std::vector<char> seen(size(), 0);
  Ref roots[] = {f};
  detail::visit_nodes(roots, [&](Node* n) {
    if (n->index != kLeafIndex && !seen[n->index]) {
      seen[n->index] = 1;
      out.push_back(n->index);
    }
  });
  std::sort(out.begin(), out.end(), [&](unsigned a, unsigned b) { return perm_[a] < perm_[b]; });
  return out;
}

Ref Manager::bdd_cube_from_indices(std::span<const unsigned> indices) {
  Scope s(*this);
  std::vector<unsigned> idx(indices.begin(), indices.end());
  for (unsigned i : idx)
    if (i >= kMaxVars) return nullptr;
  for (unsigned i : idx) ensure_var(i);
  std::sort(idx.begin(), idx.end(), [&](unsigned a, unsigned b) { return perm_[a] > perm_[b]; });
  idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
  Ref cube = one_;
  for (unsigned i : idx) cube = unique(i, cube, logic_zero());
  return s.ret(cube);
}

Ref Manager::bdd_cube_from_literals(std::span<const std::pair<unsigned, bool>> literals) {
  Scope s(*this);
  std::vector<std::pair<unsigned, bool>> lits(literals.begin(), literals.end());
  for (const auto& [i, phase] : lits)
    if (i >= kMaxVars) return nullptr;
  for (const auto& [i, phase] : lits) ensure_var(i);
  std::sort(lits.begin(), lits.end(), [&](const auto& a, const auto& b) {
    return perm_[a.first] != perm_[b.first] ? perm_[a.first] > perm_[b.first] : a.second < b.second;
  });
  Ref cube = one_;
  for (std::size_t k = 0; k < lits.size(); ++k) {
    const auto& [i, phase] = lits[k];
    if (k > 0 && lits[k - 1].first == i) {
      if (lits[k - 1].second != phase) return s.ret(logic_zero());
      continue;
    }
    cube = phase ? unique(i, cube, logic_zero()) : unique(i, logic_zero(), cube);
  }
  return s.ret(cube);
}

Ref Manager::support(Ref f) {
  if (null_arg(*this, "support", "f", f)) return nullptr;
  std::vector<unsigned> idx = support_indices(f);
  return bdd_cube_from_indices(idx);
}

bool Manager::leq_rec(Ref f, Ref g) {
  Manager& m = *this;
  Ref one = m.one(), zero = m.logic_zero();
  if (f == g || f == zero || g == one) return true;
  if (f == one || g == zero || f == complement(g)) return false;
  if (Ref r = m.cache_lookup(detail::kLeq, f, g, nullptr)) return r == one;
  int top = std::min(m.level(f), m.level(g));
  Ref ft, fe, gt, ge;
  cofactors(m, f, top, ft, fe);
  cofactors(m, g, top, gt, ge);
  bool r = leq_rec(ft, gt) && leq_rec(fe, ge);
  m.cache_insert(detail::kLeq, f, g, nullptr, r ? one : zero);
  return r;
}

bool Manager::bdd_leq(Ref f, Ref g) {
  if (null_arg(*this, "bdd_leq", "f", f) || null_arg(*this, "bdd_leq", "g", g)) return false;
  Scope s(*this);
  return leq_rec(f, g);
}

Ref Manager::bdd_essentials(Ref f) {
  if (null_arg(*this, "bdd_essentials", "f", f)) return nullptr;
  Scope s(*this);
  Ref cube = one_;
  if (f == logic_zero()) return s.ret(cube);
  std::vector<unsigned> idx = support_indices(f);
  // From the bottom up, so every step adds a node above the cube.
  for (auto it = idx.rbegin(); it != idx.rend(); ++it) {
    Ref v = vars_[*it];
    if (leq_rec(f, v))
      cube = unique(*it, cube, logic_zero());
    else if (leq_rec(f, complement(v)))
      cube = unique(*it, logic_zero(), cube);
  }
  return s.ret(cube);
}

}  // namespace dd
