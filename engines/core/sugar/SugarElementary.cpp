// Elementary automata (one-letter literals, loops, the empty word), the
// eventually and always wrappers, plus and star, the completion of a state,
// and the conjunction and disjunction of two automata.
#include "engines/core/sugar/SugarAutomaton.h"

namespace {

SugarAutomaton* with_symbol(const char* name) {
  SugarAutomaton* a = SugarAutomaton_create();
  if (name != nullptr) SugarAutomaton_add_symbol(a, name);
  return a;
}

// A null name stands for a constant: TRUE with negated 0, FALSE with negated 1.
SugarLabel one_literal(SugarAutomaton* a, const char* name, int negated) {
  return {SugarLiteral{name == nullptr ? nullptr : SugarAutomaton_add_symbol(a, name), negated}};
}

// Both automata have two states, one symbol and one transition.
bool one_letter(const SugarAutomaton* a) {
  // Combining two different names adds a second symbol or transition, so such a result no longer
  // passes this test and the short paths can rely on label[0].
  return a->states.size() == 2 && a->symbols.size() == 1 && a->transitions.size() == 1;
}

}  // namespace

// The trailing loop lets any letters follow the one that matched; without it only words of length
// one match.
SugarAutomaton* SugarAutomaton_literal(const char* name, int negated, int trailing_loop) {
  SugarAutomaton* a = with_symbol(name);
  SugarState* s = SugarAutomaton_new_state(a);
  SugarState* f = SugarAutomaton_new_state(a);
  SugarAutomaton_add_transition(a, s, {f}, one_literal(a, name, negated), 0);
  a->initial.push_back({s});
  a->accepting.push_back(f);
  if (trailing_loop != 0) SugarAutomaton_add_true_loop(a, f);
  return a;
}

// The single state is both initial and accepting, so the empty word matches too.
SugarAutomaton* SugarAutomaton_literal_loop(const char* name, int negated) {
  SugarAutomaton* a = with_symbol(name);
  SugarState* s = SugarAutomaton_new_state(a);
  SugarAutomaton_add_transition(a, s, {s}, one_literal(a, name, negated), 0);
  a->initial.push_back({s});
  a->accepting.push_back(s);
  return a;
}

SugarAutomaton* SugarAutomaton_empty_word() {
  SugarAutomaton* a = SugarAutomaton_create();
  SugarState* s = SugarAutomaton_new_state(a);
  a->initial.push_back({s});
  a->accepting.push_back(s);
  return a;
}

// q loops on every letter and may enter any initial conjunction on the next one. The old
// conjunctions stay initial, so a can also start at once. q is not accepting: waiting for ever
// doesn't count.
SugarAutomaton* SugarAutomaton_eventually(SugarAutomaton* a) {
  SugarState* q = SugarAutomaton_new_state(a);
  SugarAutomaton_add_transition(a, q, {q}, {}, 0);
  const std::vector<SugarStates> initial = a->initial;
  for (const SugarStates& k : initial) SugarAutomaton_add_transition(a, q, k, {}, 0);
  a->initial.push_back({q});
  return a;
}

// q starts a again on each letter. It joins k before the transition is made, so k = {s} becomes
// {s, q} and q moves to {s, q}, keeping itself alive. It is accepting because it never leaves the
// run.
SugarAutomaton* SugarAutomaton_always(SugarAutomaton* a) {
  SugarState* q = SugarAutomaton_new_state(a);
  for (SugarStates& k : a->initial) {
    k.push_back(q);
    SugarAutomaton_add_transition(a, q, k, {}, 0);
  }
  a->accepting.push_back(q);
  return a;
}

// Accepting states get copies of the first moves, so a new round can follow a match: s to f on x
// gains f to f on x. The moves are gathered first because an initial state may itself be accepting
// and would grow while being read. Each initial state counts alone, not in joint moves as in
// concatenation.
void SugarAutomaton_plus(SugarAutomaton* a) {
  std::vector<std::pair<SugarStates, SugarLabel>> moves;
  for (const SugarStates& k : a->initial)
    for (SugarState* s : k)
      for (SugarTransition* t : s->outgoing) moves.emplace_back(t->targets, t->label);
  const SugarStates accepting = a->accepting;
  for (SugarState* f : accepting)
    for (const auto& m : moves) SugarAutomaton_add_transition(a, f, m.first, m.second, 1);
}

// Making the initial states accepting adds the empty word. It comes after plus, which would
// otherwise copy the first moves onto them as well.
void SugarAutomaton_star(SugarAutomaton* a) {
  SugarAutomaton_plus(a);
  const std::vector<SugarStates> initial = a->initial;
  for (const SugarStates& k : initial)
    for (SugarState* s : k) a->accepting.push_back(s);
}

// Sends every letter that s cannot read to target. cubes holds the negation of the labels seen so
// far: a & b gives !a and !b, and a further c gives !a & !c and !b & !c. With no outgoing
// transitions the one empty cube remains, so all letters go to target.
void SugarAutomaton_complete_state(SugarAutomaton* a, SugarState* s, SugarState* target) {
  std::vector<SugarLabel> cubes(1);
  const std::list<SugarTransition*> outgoing = s->outgoing;
  for (SugarTransition* t : outgoing) {
    std::vector<SugarLabel> next;
    for (const SugarLiteral& l : t->label) {
      const SugarLabel negation{SugarLiteral{l.name, 1 - l.negated}};
      for (const SugarLabel& c : cubes) next.push_back(SugarLabel_and(c, negation));
    }
    cubes = std::move(next);
  }
  for (const SugarLabel& c : cubes) SugarAutomaton_add_transition(a, s, {target}, c, 1);
}

// Any continuation of a match is then accepted as well.
void SugarAutomaton_true_loop_accepting(SugarAutomaton* a) {
  const SugarStates accepting = a->accepting;
  for (SugarState* f : accepting) SugarAutomaton_add_true_loop(a, f);
}

void SugarAutomaton_and(SugarAutomaton* a, SugarAutomaton* b) {
  if (one_letter(a) && one_letter(b)) {
    SugarLabel& la = a->transitions.front()->label;
    SugarLiteral& x = la[0];
    const SugarLiteral y = b->transitions.front()->label[0];
    const bool y_false = y.name == nullptr && y.negated == 1;
    // FALSE on either side wins, TRUE yields to the other literal, and a & !a becomes FALSE.
    if ((x.name == nullptr && x.negated == 1) || y_false) {
      x = SugarLiteral{nullptr, 1};
    } else if (x.name == nullptr) {
      if (y.name != nullptr) x = SugarLiteral{SugarAutomaton_add_symbol(a, y.name), y.negated};
    } else if (y.name != nullptr) {
      // Names are compared by content, as each automaton has its own symbols; y's name is added to
      // a before b is destroyed.
      if (std::string(x.name) != y.name) {
        la.push_back(SugarLiteral{SugarAutomaton_add_symbol(a, y.name), y.negated});
      } else if (x.negated != y.negated) {
        x = SugarLiteral{nullptr, 1};
      }
    }
    SugarAutomaton_destroy(b);
    return;
  }
  // Both must hold, so each conjunction of a is joined with each of b: 2 and 3 give 6. If either
  // side has none, the result has none.
  std::vector<SugarStates> initial;
  for (const SugarStates& k : a->initial)
    for (const SugarStates& d : b->initial) {
      SugarStates c = k;
      c.insert(c.end(), d.begin(), d.end());
      initial.push_back(std::move(c));
    }
  a->initial = std::move(initial);
  a->accepting.insert(a->accepting.end(), b->accepting.begin(), b->accepting.end());
  SugarAutomaton_absorb(a, b);
}

void SugarAutomaton_or(SugarAutomaton* a, SugarAutomaton* b) {
  if (one_letter(a) && one_letter(b)) {
    SugarLiteral& x = a->transitions.front()->label[0];
    const SugarLiteral y = b->transitions.front()->label[0];
    // TRUE on either side wins, FALSE yields to the other literal, and a | !a becomes TRUE.
    if (x.name == nullptr && x.negated == 0) {
      // TRUE stays TRUE
    } else if (x.name == nullptr) {
      if (y.name != nullptr) x = SugarLiteral{SugarAutomaton_add_symbol(a, y.name), y.negated};
      else if (y.negated == 0) x = SugarLiteral{nullptr, 0};
    } else if (y.name == nullptr) {
      if (y.negated == 0) x = SugarLiteral{nullptr, 0};
    } else if (std::string(x.name) != y.name) {
      const char* name = SugarAutomaton_add_symbol(a, y.name);
      SugarState* first = a->initial.front().front();
      // A label is a conjunction and cannot hold a choice, so a | b becomes two transitions
      // between the same two states. The accepting list serves as the target because a literal has
      // one accepting state.
      SugarAutomaton_add_transition(a, first, a->accepting, {SugarLiteral{name, y.negated}}, 0);
    } else if (x.negated != y.negated) {
      x = SugarLiteral{nullptr, 0};
    }
    SugarAutomaton_destroy(b);
    return;
  }
  // A run picks one initial conjunction, so listing both sets side by side is the disjunction.
  a->initial.insert(a->initial.end(), b->initial.begin(), b->initial.end());
  a->accepting.insert(a->accepting.end(), b->accepting.begin(), b->accepting.end());
  SugarAutomaton_absorb(a, b);
}
