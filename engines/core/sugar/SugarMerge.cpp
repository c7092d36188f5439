// Transition merging (per state, transitions to the same set of targets are
// grouped; duplicate and subsumed labels are dropped and two labels that
// differ in the sign of one literal are joined) and the simulation pairs, a
// fixpoint over acceptance, label containment and target matching.
// Labels are expected sorted by SugarLiteral_compare.
#include <algorithm>

#include "engines/core/sugar/SugarAutomaton.h"

namespace {

// Sorts a transition's targets by id, drops repeats, keeps incoming lists in step.
void normalise_targets(SugarTransition* t) {
  for (SugarState* x : t->targets) {
    auto it = std::find(x->incoming.begin(), x->incoming.end(), t);
    if (it != x->incoming.end()) x->incoming.erase(it);
  }
  SugarStates_sort_by_id(t->targets);
  t->targets.erase(std::unique(t->targets.begin(), t->targets.end()), t->targets.end());
  for (SugarState* x : t->targets) x->incoming.push_back(t);
}

// All literals of the shorter label found in the longer one by one forward scan.
bool contained_in(const SugarLabel& shorter, const SugarLabel& longer) {
  size_t j = 0;
  for (const SugarLiteral& l : shorter) {
    while (j < longer.size() && !SugarLiteral_same(l, longer[j])) ++j;
    if (j == longer.size()) return false;
    ++j;
  }
  return true;
}

bool same_name(const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare_name(a, b) == 0; }

void remove_entry(std::vector<SugarTransition*>& g, size_t i) {
  SugarAutomaton_remove_transition(g[i]);
  g[i] = nullptr;
}

// Shrinks one group of transitions of s to the targets t. Returns after the
// group collapsed to TRUE or when a pass made no join.
void merge_group(SugarAutomaton* aut, SugarState* s, const SugarStates& targets, std::vector<SugarTransition*>& g) {
  for (size_t i = 0; i < g.size(); ++i)
    if (SugarLabel_is_true(g[i]->label)) {
      for (size_t j = 0; j < g.size(); ++j)
        if (j != i) remove_entry(g, j);
      return;
    }
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i + 1 < g.size(); ++i) {
      if (g[i] == nullptr) continue;
      for (size_t j = i + 1; j < g.size() && g[i] != nullptr; ++j) {
        if (g[j] == nullptr) continue;
        const SugarLabel& li = g[i]->label;
        const SugarLabel& lj = g[j]->label;
        if (li.size() == 1 && lj.size() == 1) {
          if (SugarLiteral_same(li[0], lj[0])) {
            remove_entry(g, i);
          } else if (same_name(li[0], lj[0])) {
            for (SugarTransition*& t : g)
              if (t != nullptr) {
                SugarAutomaton_remove_transition(t);
                t = nullptr;
              }
            g = {SugarAutomaton_add_transition(aut, s, targets, SugarLabel_true(), 0)};
            return;
          }
        } else if (li.size() < lj.size()) {
          if (contained_in(li, lj)) remove_entry(g, j);
        } else if (lj.size() < li.size()) {
          if (contained_in(lj, li)) remove_entry(g, i);
        } else {
          size_t differing = 0;
          size_t k = 0;
          bool other_name = false;
          for (size_t p = 0; p < li.size(); ++p) {
            if (!same_name(li[p], lj[p])) {
              other_name = true;
              break;
            }
            if (li[p].negated != lj[p].negated) {
              ++differing;
              k = p;
            }
          }
          if (other_name) continue;
          if (differing == 0) {
            remove_entry(g, i);
          } else if (differing == 1) {
            SugarLabel joint;
            for (size_t p = 0; p < lj.size(); ++p)
              if (p != k) joint.push_back(lj[p]);
            remove_entry(g, i);
            g[i] = SugarAutomaton_add_transition(aut, s, targets, joint, 0);
            remove_entry(g, j);
            joined = true;
          }
        }
      }
    }
  }
}

}  // namespace

void SugarAutomaton_merge_transitions(SugarAutomaton* aut) {
  const std::list<SugarState*> states = aut->states;
  for (SugarState* s : states) {
    std::vector<SugarStates> target_sets;
    std::vector<std::vector<SugarTransition*>> groups;
    const std::list<SugarTransition*> outgoing = s->outgoing;
    for (SugarTransition* t : outgoing) {
      normalise_targets(t);
      auto it = std::find(target_sets.begin(), target_sets.end(), t->targets);
      if (it != target_sets.end()) {
        groups[static_cast<size_t>(it - target_sets.begin())].push_back(t);
      } else {
        target_sets.push_back(t->targets);
        groups.push_back({t});
      }
    }
    for (size_t g = 0; g < groups.size(); ++g) merge_group(aut, s, target_sets[g], groups[g]);
    s->slot1 = nullptr;
    s->slot2 = nullptr;
  }
}

namespace {

bool in_pairs(const std::list<SugarStatePair>& r, const SugarState* x, const SugarState* y) {
  for (const SugarStatePair& p : r)
    if (p.first == x && p.second == y) return true;
  return false;
}

// t can follow u on every letter that enables u: t's label is TRUE or every
// literal of t's label occurs in u's (u's label implies t's). The converse
// test would let a state with the move !a & !b pass for one with !a and
// claim a language it does not accept.
bool covers(const std::list<SugarStatePair>& r, const SugarTransition* t, const SugarTransition* u) {
  if (!SugarLabel_is_true(t->label)) {
    if (SugarLabel_is_true(u->label)) return false;
    for (const SugarLiteral& m : t->label) {
      bool found = false;
      for (const SugarLiteral& l : u->label) found = found || SugarLiteral_same(l, m);
      if (!found) return false;
    }
  }
  // Targets are entered together: every obligation t makes must follow
  // from one that u makes (each target x of t has a target y of u with x
  // accepting at least what y accepts). The converse test let a state that
  // moves to {q0, q4} pass for one that moves to {q4} alone.
  for (SugarState* x : t->targets) {
    bool matched = false;
    for (SugarState* y : u->targets) matched = matched || x == y || in_pairs(r, x, y);
    if (!matched) return false;
  }
  return true;
}

}  // namespace

std::list<SugarStatePair> SugarAutomaton_simulation_pairs(SugarAutomaton* aut) {
  std::list<SugarStatePair> r;
  bool added = true;
  while (added) {
    added = false;
    for (SugarState* p : aut->states)
      for (SugarState* q : aut->states) {
        if (p == q || in_pairs(r, p, q)) continue;
        if (SugarAutomaton_is_accepting(aut, q) && !SugarAutomaton_is_accepting(aut, p)) continue;
        bool all = true;
        for (SugarTransition* u : q->outgoing) {
          bool covered = false;
          for (SugarTransition* t : p->outgoing) covered = covered || covers(r, t, u);
          if (!covered) {
            all = false;
            break;
          }
        }
        if (all) {
          r.push_back({p, q});
          added = true;
        }
      }
  }
  return r;
}
