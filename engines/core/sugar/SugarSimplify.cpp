// Pruning (subsumed initial conjunctions, FALSE transitions, unreachable
// states) and simplification: label normalisation, removal of transitions
// that can never be discharged and of states from which no accepting state
// is reached, merging of states that simulate each other, and removal of
// targets and transitions that others subsume.
#include <algorithm>

#include "engines/core/sugar/SugarAutomaton.h"

namespace {

// Shrinks an automaton in place, treating a transition's targets and each initial set as
// conjunctions whose states must all hold. Reachability passes share the mark field of the states,
// and removals run over copies of the lists because they change the originals. Simplification goes
// from cheap clean-up to simulation: labels and dead parts go first, then one set of simulation
// pairs drives the merging of states and the dropping of targets and transitions. Merging only
// redirects links, so a reachability pass must follow it to take the merged states out.
bool contains(const SugarStates& s, const SugarState* x) { return std::find(s.begin(), s.end(), x) != s.end(); }

// Clears the state from the accepting list only; a->initial is left to the callers.
void drop_accepting(SugarAutomaton* a, SugarState* s) {
  a->accepting.erase(std::remove(a->accepting.begin(), a->accepting.end(), s), a->accepting.end());
}

// Each removal has to unlink the transition from these lists, which is why front() is read again
// on every turn instead of iterating. A self-loop sits in both lists and is gone from the second
// once the first loop has removed it.
void remove_with_transitions(SugarAutomaton* a, SugarState* s) {
  while (!s->incoming.empty()) SugarAutomaton_remove_transition(s->incoming.front());
  while (!s->outgoing.empty()) SugarAutomaton_remove_transition(s->outgoing.front());
  drop_accepting(a, s);
  SugarAutomaton_remove_state(s);
}

// The order counts: (x, y) and (y, x) are different pairs, and callers ask for both when they need
// mutual simulation.
bool in_pairs(const std::list<SugarStatePair>& p, const SugarState* x, const SugarState* y) {
  for (const SugarStatePair& e : p)
    if (e.first == x && e.second == y) return true;
  return false;
}

// Every literal of `shorter` occurs in `longer` (merge scan over sorted labels).
bool label_within(const SugarLabel& shorter, const SugarLabel& longer) {
  // Both labels must be sorted by SugarLiteral_compare, since j never moves back. With p < q < r,
  // checking (p, r) against (p, q, r) matches p at 0, skips q and matches r at 2; checking (q, r)
  // against (p, q) runs off the end at r and fails.
  size_t j = 0;
  for (const SugarLiteral& l : shorter) {
    while (j < longer.size() && SugarLiteral_compare(longer[j], l) < 0) ++j;
    if (j == longer.size() || !SugarLiteral_same(longer[j], l)) return false;
    ++j;
  }
  return true;
}

}  // namespace

void SugarAutomaton_prune(SugarAutomaton* a) {
  a->initial = SugarInitial_drop_subsumed(a->initial);
  const std::list<SugarTransition*> transitions = a->transitions;
  for (SugarTransition* t : transitions) {
    bool has_false = false;
    // A literal without a name is a constant, and negated 1 makes it FALSE; one such literal makes
    // the whole conjunction false.
    for (const SugarLiteral& l : t->label) has_false = has_false || (l.name == nullptr && l.negated == 1);
    if (has_false) SugarAutomaton_remove_transition(t);
  }
  // Here 1 means not yet reached, the reverse of SugarAutomaton_remove_unreachable. A state drops
  // to 0 when it is queued, so it is queued at most once even on cycles, and the states kept end
  // with mark 0.
  for (SugarState* s : a->states) s->mark = 1;
  for (const SugarStates& k : a->initial) {
    std::list<SugarState*> work;
    for (SugarState* s : k)
      if (s->mark == 1) {
        work.push_back(s);
        s->mark = 0;
      }
    while (!work.empty()) {
      SugarState* s = work.front();
      work.pop_front();
      for (SugarTransition* t : s->outgoing)
        for (SugarState* x : t->targets)
          if (x->mark == 1) {
            work.push_back(x);
            x->mark = 0;
          }
    }
  }
  const std::list<SugarState*> states = a->states;
  for (SugarState* s : states)
    if (s->mark == 1) {
      drop_accepting(a, s);
      while (!s->incoming.empty()) SugarAutomaton_remove_transition(s->incoming.front());
      SugarAutomaton_remove_state(s);
    }
}

void SugarAutomaton_remove_unreachable(SugarAutomaton* a) {
  for (SugarState* s : a->states) s->mark = 0;
  SugarStates frontier;
  for (const SugarStates& k : a->initial)
    for (SugarState* s : k)
      if (s->mark == 0) {
        s->mark = 1;
        frontier.push_back(s);
      }
  while (!frontier.empty()) {
    SugarStates next;
    for (SugarState* s : frontier)
      for (SugarTransition* t : s->outgoing)
        for (SugarState* x : t->targets)
          if (x->mark == 0) {
            x->mark = 1;
            next.push_back(x);
          }
    frontier = std::move(next);
  }
  const std::list<SugarState*> states = a->states;
  // An unmarked state is in no initial set, because the members of those sets were marked first,
  // so a->initial needs no edit here.
  for (SugarState* s : states)
    if (s->mark == 0) remove_with_transitions(a, s);
  for (SugarState* s : a->states) s->mark = 0;
}

namespace {

// Transitions of a non-accepting state that keep the state among their
// targets never discharge its obligation; when every transition of the
// state does so, the state accepts nothing and those transitions can go.
// (A state that can still leave its loop keeps them: dropping them would
// lose the words read while it waits, as in a strong until.)
void drop_undischarged_loops(SugarAutomaton* a) {
  const std::list<SugarTransition*> transitions = a->transitions;
  for (SugarTransition* t : transitions) {
    SugarState* x = t->source;
    // A transition with a single target stays, even a plain self-loop. If x has {x} and {x, y},
    // only {x, y} goes; x then no longer reaches y, and remove_dead_states can drop x.
    if (t->targets.size() == 1 || SugarAutomaton_is_accepting(a, x) || !contains(t->targets, x)) continue;
    bool never_leaves = true;
    for (SugarTransition* o : x->outgoing) never_leaves = never_leaves && contains(o->targets, x);
    if (never_leaves) SugarAutomaton_remove_transition(t);
  }
}

void remove_dead_states(SugarAutomaton* a) {
  for (SugarState* s : a->states) s->mark = 0;
  for (SugarState* s : a->accepting) s->mark = 1;
  SugarStates frontier = a->accepting;
  while (!frontier.empty()) {
    SugarStates next;
    // Walks backwards from the accepting states. One live target is enough to mark the source,
    // even if the transition has further targets.
    for (SugarState* s : frontier)
      for (SugarTransition* t : s->incoming)
        if (t->source->mark == 0) {
          t->source->mark = 1;
          next.push_back(t->source);
        }
    frontier = std::move(next);
  }
  const std::list<SugarState*> states = a->states;
  for (SugarState* s : states) {
    if (s->mark != 0) continue;
    // An initial set needs all its states, so one dead member rules out the whole set. This can
    // leave a->initial empty, which the caller must handle.
    a->initial.erase(std::remove_if(a->initial.begin(), a->initial.end(),
                                    [s](const SugarStates& k) { return contains(k, s); }),
                     a->initial.end());
    remove_with_transitions(a, s);
  }
  for (SugarState* s : a->states) s->mark = 0;
}

// Replaces everything by q0 with a TRUE move to q1, which has no way on and is not accepting, so
// no infinite run exists. The automaton still has an initial state and a transition for later
// steps to work with.
void make_empty_language(SugarAutomaton* a) {
  a->accepting.clear();
  const std::list<SugarState*> states = a->states;
  for (SugarState* s : states) remove_with_transitions(a, s);
  SugarState* q0 = SugarAutomaton_new_state(a);
  SugarState* q1 = SugarAutomaton_new_state(a);
  a->initial = {{q0}};
  SugarAutomaton_add_transition(a, q0, {q1}, SugarLabel_true(), 0);
}

// b stands for a: transitions into a go to b, and so does the initial condition.
void merge_into(SugarAutomaton* a, SugarState* from, SugarState* to) {
  // Each incoming transition is rebuilt with the new target set: {from, y} becomes {y, to}, and
  // {from, to} becomes {to}. The old ones are removed afterwards.
  const std::list<SugarTransition*> incoming = from->incoming;
  for (SugarTransition* t : incoming) {
    SugarStates targets;
    for (SugarState* x : t->targets)
      if (x != from) targets.push_back(x);
    if (!contains(targets, to)) targets.push_back(to);
    SugarAutomaton_add_transition(a, t->source, targets, t->label, 0);
  }
  // A transition that names the state twice can be listed twice in incoming; without this step it
  // would be removed twice.
  std::vector<SugarTransition*> processed(incoming.begin(), incoming.end());
  std::sort(processed.begin(), processed.end());
  processed.erase(std::unique(processed.begin(), processed.end()), processed.end());
  for (SugarTransition* t : processed) SugarAutomaton_remove_transition(t);
  const SugarStates only_to{to};
  bool has_only_to = false;
  for (const SugarStates& k : a->initial) has_only_to = has_only_to || k == only_to;
  std::vector<SugarStates> initial;
  // The initial sets follow the same rule: {from, y} becomes {to, y}, {from, to} becomes {to}, and
  // a lone {from} is left out if {to} was already there.
  for (SugarStates k : a->initial) {
    if (k.size() == 1 && k[0] == from) {
      if (!has_only_to) initial.push_back(only_to);
      continue;
    }
    if (contains(k, from)) {
      if (contains(k, to)) k.erase(std::remove(k.begin(), k.end(), from), k.end());
      else *std::find(k.begin(), k.end(), from) = to;
    }
    initial.push_back(std::move(k));
  }
  a->initial = std::move(initial);
}

void drop_subsumed_targets(const std::list<SugarStatePair>& pairs, SugarAutomaton* a) {
  for (const SugarStatePair& p : pairs)
    for (SugarTransition* t : a->transitions) {
      if (!contains(t->targets, p.first) || !contains(t->targets, p.second)) continue;
      // The incoming list can hold one entry per occurrence among the targets, so as many entries
      // are erased as targets were dropped; otherwise the two sides of the link would disagree.
      size_t n = 0;
      for (SugarState* x : t->targets) n += x == p.first ? 1 : 0;
      t->targets.erase(std::remove(t->targets.begin(), t->targets.end(), p.first), t->targets.end());
      for (size_t i = 0; i < n; ++i) {
        auto it = std::find(p.first->incoming.begin(), p.first->incoming.end(), t);
        if (it != p.first->incoming.end()) p.first->incoming.erase(it);
      }
    }
}

void drop_subsumed_transitions(const std::list<SugarStatePair>& pairs, SugarAutomaton* a) {
  for (SugarState* s : a->states) {
    std::vector<SugarTransition*> marked;
    for (SugarTransition* t1 : s->outgoing)
      for (SugarTransition* t2 : s->outgoing) {
        if (t1 == t2) continue;
        // t1 is redundant when t2 asks for no more. Its label must contain the literals of t2, or
        // t2 must start with a constant, which is TRUE once unsatisfiable labels are gone. Reading
        // label[0] requires labels that are not empty.
        const bool label_ok = t2->label[0].name == nullptr ||
                              (t1->label[0].name != nullptr && t1->label.size() >= t2->label.size() &&
                               label_within(t2->label, t1->label));
        if (!label_ok) continue;
        bool target_ok = false;
        // One target of t1 must be paired with every target of t2. For example p & q to {x} is
        // dropped beside p to {y} when (y, x) is a pair.
        for (SugarState* x1 : t1->targets) {
          bool all = true;
          for (SugarState* x2 : t2->targets) all = all && in_pairs(pairs, x2, x1);
          target_ok = target_ok || all;
        }
        if (target_ok) {
          marked.push_back(t1);
          break;
        }
      }
    // Removal waits until both loops over s->outgoing are done, as it changes that list.
    for (SugarTransition* t : marked) SugarAutomaton_remove_transition(t);
  }
}

}  // namespace

void SugarAutomaton_simplify(SugarAutomaton* a) {
  std::vector<SugarTransition*> unsat;
  for (SugarTransition* t : a->transitions)
    if (!SugarLabel_normalise(t->label)) unsat.push_back(t);
  for (SugarTransition* t : unsat) SugarAutomaton_remove_transition(t);
  // Runs before the dead-state pass, because dropping these loops can cut a state's last path to
  // an accepting one.
  drop_undischarged_loops(a);
  remove_dead_states(a);
  if (a->initial.empty()) make_empty_language(a);
  SugarAutomaton_remove_unreachable(a);
  SugarAutomaton_merge_transitions(a);
  std::list<SugarStatePair> pairs = SugarAutomaton_simulation_pairs(a);
  for (const SugarStatePair& p : pairs) {
    // The id test takes a mutual pair once and merges the lower id into the higher. merge_into
    // leaves the merged state in a->states, so later pairs can still read its id.
    if (p.first->id >= p.second->id || !in_pairs(pairs, p.second, p.first)) continue;
    merge_into(a, p.first, p.second);
  }
  SugarAutomaton_remove_unreachable(a);
  SugarAutomaton_merge_transitions(a);
  // Pairs naming states removed since match nothing: keep only live ones.
  pairs.remove_if([a](const SugarStatePair& p) {
    return std::find(a->states.begin(), a->states.end(), p.first) == a->states.end() ||
           std::find(a->states.begin(), a->states.end(), p.second) == a->states.end();
  });
  drop_subsumed_targets(pairs, a);
  drop_subsumed_transitions(pairs, a);
  // Dropped targets and transitions may have been the last way into some states.
  SugarAutomaton_remove_unreachable(a);
}
