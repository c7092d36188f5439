// Complement of a PSL automaton read on infinite words (alternating Buchi).
//
// Swapping the accepting states of a subset-determinised Buchi automaton is
// not a complement in general (Buchi automata do not determinise by subsets:
// "eventually! a" keeps a waiting state beside its accepting one), so the
// complement is built in one of two sound ways:
//
// - Weak automata (every strongly connected component all accepting or all
//   not; most PSL translations are): the dual alternating automaton (every
//   letter's disjunction of conjunctions turned into the conjunction of
//   disjunctions, expanded back into choices) with the other states
//   accepting. On a weak automaton co-Buchi acceptance of a set is Buchi
//   acceptance of its complement, so the dual reads the complement; the
//   breakpoint conversion makes it nondeterministic. The Buchi form of the
//   input is tried too when the input itself is not weak.
// - Otherwise: the rank-based complement of the Buchi form. A node is a
//   level ranking of the states a run can be in (ranks decrease along
//   edges, accepting states have even ranks) with the even-ranked states
//   that still owe a visit to an odd rank; a node owing nothing is
//   accepting. Its size grows fast: past a fixed number of nodes the
//   construction gives up and returns null.
#include <algorithm>
#include <map>
#include <set>

#include "engines/core/sugar/SugarAutomaton.h"
#include "engines/core/sugar/SugarCover.h"

namespace {

bool contains(const SugarStates& s, const SugarState* x) { return std::find(s.begin(), s.end(), x) != s.end(); }

// The states reachable from s by one or more transitions.
std::set<const SugarState*> successors_closure(const SugarState* s) {
  std::set<const SugarState*> seen;
  std::vector<const SugarState*> work{s};
  while (!work.empty()) {
    const SugarState* x = work.back();
    work.pop_back();
    for (const SugarTransition* t : x->outgoing)
      for (const SugarState* y : t->targets)
        if (seen.insert(y).second) work.push_back(y);
  }
  return seen;
}

// Every cycle lies within accepting states or within non-accepting ones.
bool is_weak(const SugarAutomaton* a) {
  std::map<const SugarState*, std::set<const SugarState*>> reach;
  for (const SugarState* s : a->states) reach[s] = successors_closure(s);
  for (const SugarState* s : a->states)
    for (const SugarState* y : reach[s])
      if (reach[y].count(s) != 0 &&
          SugarAutomaton_is_accepting(a, s) != SugarAutomaton_is_accepting(a, y))
        return false;
  return true;
}

// The dual of a weak alternating automaton, the other states accepting.
SugarAutomaton* weak_dual(const SugarAutomaton* a) {
  SugarAutomaton* d = SugarAutomaton_create();
  std::map<const SugarState*, SugarState*> image;
  for (SugarState* s : a->states) image[s] = SugarAutomaton_new_state(d);
  for (SugarState* s : a->states) {
    const std::vector<SugarTransition*> out(s->outgoing.begin(), s->outgoing.end());
    for (const SugarLetterClass& c : SugarLetter_cover(out)) {
      // No move under these letters: the dual has nothing left to show.
      if (c.enabled.empty()) {
        SugarAutomaton_add_transition(d, image[s], {}, c.label, 1);
        continue;
      }
      // A move that enters nothing accepts: the dual cannot refute it.
      bool refuted = false;
      std::vector<int> limits;
      for (SugarTransition* t : c.enabled) {
        refuted = refuted || t->targets.empty();
        limits.push_back(static_cast<int>(t->targets.size()));
      }
      if (refuted) continue;
      std::vector<int> counter(c.enabled.size(), 0);
      do {
        SugarStates targets;
        for (size_t i = 0; i < c.enabled.size(); ++i) {
          SugarState* y = image[c.enabled[i]->targets[static_cast<size_t>(counter[i])]];
          if (!contains(targets, y)) targets.push_back(y);
        }
        SugarStates_sort_by_id(targets);
        SugarAutomaton_add_transition(d, image[s], targets, c.label, 1);
      } while (!Sugar_counter_increment(counter, limits));
    }
    if (!SugarAutomaton_is_accepting(a, s)) d->accepting.push_back(image[s]);
  }
  // The initial condition: one state of every conjunction of the input.
  if (a->initial.empty()) {
    SugarState* all = SugarAutomaton_new_state(d);
    SugarAutomaton_add_true_loop(d, all);
    d->accepting.push_back(all);
    d->initial.push_back({all});
  } else {
    std::vector<int> limits;
    bool empty_conjunction = false;
    for (const SugarStates& k : a->initial) {
      empty_conjunction = empty_conjunction || k.empty();
      limits.push_back(static_cast<int>(k.size()));
    }
    std::vector<int> counter(a->initial.size(), 0);
    if (!empty_conjunction) do {
        SugarStates k;
        for (size_t i = 0; i < a->initial.size(); ++i) {
          SugarState* y = image[a->initial[i][static_cast<size_t>(counter[i])]];
          if (!contains(k, y)) k.push_back(y);
        }
        SugarStates_sort_by_id(k);
        if (std::find(d->initial.begin(), d->initial.end(), k) == d->initial.end()) d->initial.push_back(k);
      } while (!Sugar_counter_increment(counter, limits));
  }
  SugarAutomaton_adopt_symbols(d, a);
  return d;
}

// ---------------------------------------------------------------- ranks

constexpr size_t kMaxRankNodes = 20000;

// A node of the rank-based complement: a rank per state of the Buchi
// automaton that a run can be in (by ascending id) and the owing states.
struct Ranking {
  std::vector<std::pair<SugarState*, int>> ranks;
  SugarStates owing;

  std::string name() const {
    std::string n = "RANK";
    for (const auto& [s, r] : ranks) n.append("_").append(std::to_string(s->id)).append(":").append(std::to_string(r));
    n += "_|";
    for (SugarState* s : owing) n.append("_").append(std::to_string(s->id));
    return n;
  }
};

class RankComplement {
 public:
  explicit RankComplement(SugarAutomaton* b) : b_(b), c_(SugarAutomaton_create()) {
    max_rank_ = 2 * static_cast<int>(b->states.size());
  }

  // Null when the construction grew past its limit.
  SugarAutomaton* run() {
    Ranking r0;
    for (const SugarStates& k : b_->initial)
      if (!k.empty() && std::none_of(r0.ranks.begin(), r0.ranks.end(), [&](const auto& p) { return p.first == k.front(); }))
        r0.ranks.emplace_back(k.front(), max_rank_);
    std::sort(r0.ranks.begin(), r0.ranks.end(), [](const auto& x, const auto& y) { return x.first->id < y.first->id; });
    c_->initial.push_back({node_of(r0)});
    while (!work_.empty()) {
      if (nodes_.size() > kMaxRankNodes) {
        SugarAutomaton_destroy(c_);
        return nullptr;
      }
      SugarState* n = work_.back();
      work_.pop_back();
      expand(n);
    }
    SugarAutomaton_adopt_symbols(c_, b_);
    return c_;
  }

 private:
  SugarState* node_of(const Ranking& r) {
    const std::string name = r.name();
    auto it = by_name_.find(name);
    if (it != by_name_.end()) return it->second;
    SugarState* n = SugarAutomaton_new_state(c_);
    by_name_.emplace(name, n);
    nodes_[n] = r;
    if (r.owing.empty()) c_->accepting.push_back(n);
    work_.push_back(n);
    return n;
  }

  void expand(SugarState* n) {
    const Ranking r = nodes_[n];
    std::vector<SugarTransition*> out;
    for (const auto& [s, rank] : r.ranks) out.insert(out.end(), s->outgoing.begin(), s->outgoing.end());
    for (const SugarLetterClass& c : SugarLetter_cover(out)) {
      // The successors with the highest rank each may take, and which come
      // from owing states.
      std::map<SugarState*, int> bound;
      std::set<SugarState*> from_owing;
      for (SugarTransition* t : c.enabled) {
        if (t->targets.empty()) continue;
        SugarState* y = t->targets.front();
        int rank = 0;
        for (const auto& [s, k] : r.ranks)
          if (s == t->source) rank = k;
        auto b = bound.find(y);
        bound[y] = b == bound.end() ? rank : std::min(b->second, rank);
        if (contains(r.owing, t->source)) from_owing.insert(y);
      }
      std::vector<SugarState*> next;
      for (const auto& [y, k] : bound) next.push_back(y);
      std::sort(next.begin(), next.end(), [](SugarState* x, SugarState* y) { return x->id < y->id; });
      // Every ranking of the successors under their bounds.
      std::vector<std::vector<int>> choices;
      std::vector<int> limits;
      bool impossible = false;
      for (SugarState* y : next) {
        std::vector<int> ranks;
        for (int k = 0; k <= bound[y]; ++k)
          if (k % 2 == 0 || !SugarAutomaton_is_accepting(b_, y)) ranks.push_back(k);
        impossible = impossible || ranks.empty();
        limits.push_back(static_cast<int>(ranks.size()));
        choices.push_back(std::move(ranks));
      }
      if (impossible) continue;
      std::vector<int> counter(next.size(), 0);
      do {
        Ranking m;
        for (size_t i = 0; i < next.size(); ++i) {
          const int k = choices[i][static_cast<size_t>(counter[i])];
          m.ranks.emplace_back(next[i], k);
          if (k % 2 == 0 && (r.owing.empty() || from_owing.count(next[i]) != 0)) m.owing.push_back(next[i]);
        }
        SugarAutomaton_add_transition(c_, n, {node_of(m)}, c.label, 1);
        if (nodes_.size() > kMaxRankNodes) return;
      } while (!Sugar_counter_increment(counter, limits));
    }
  }

  SugarAutomaton* b_;
  SugarAutomaton* c_;
  int max_rank_ = 0;
  std::map<std::string, SugarState*> by_name_;
  std::map<SugarState*, Ranking> nodes_;
  SugarStates work_;
};

SugarAutomaton* buchi_of_dual(const SugarAutomaton* a) {
  SugarAutomaton* d = weak_dual(a);
  SugarAutomaton* c = SugarAutomaton_to_buchi(d);
  SugarAutomaton_destroy(d);
  return c;
}

}  // namespace

SugarAutomaton* SugarAutomaton_complement(SugarAutomaton* a) {
  SugarAutomaton* c = nullptr;
  if (is_weak(a)) {
    c = buchi_of_dual(a);
  } else {
    SugarAutomaton* b = SugarAutomaton_to_buchi(a);
    c = is_weak(b) ? buchi_of_dual(b) : RankComplement(b).run();
    SugarAutomaton_destroy(b);
  }
  if (c != nullptr) SugarAutomaton_prune(c);
  return c;
}
